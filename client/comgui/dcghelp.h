// The window client's help without any desktop help system: the help interface every help viewer implements
// (DcgHelp), where its files are, and the parts of the built-in viewer that need no display: the help
// language taken from LANG, and the reading of a language's two help files. The key file lists one section a
// line, "first line:RESnumber:level: title"; the text file is the whole help text, shown as it is. A widget
// named "res" and a number shows the section of that number.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int DCG_HELP_NAME_SIZE = 257;
constexpr int DCG_HELP_PATH_SIZE = 1280;
constexpr int DCG_HELP_SECTION_PATH_SIZE = 1282;
constexpr int DCG_HELP_LANGUAGE_SIZE = 64;
// A listed title: four blanks per level below the top and the title, at most this many characters.
constexpr int DCG_HELP_TITLE_MAX = 255;
// The language whose files stand in for a language that has none.
inline constexpr const char *DCG_HELP_FALLBACK_LANGUAGE = "en_US";

// One section of the key file. A list holds the sections last one first.
struct HelpKeyList {
    uint32_t line;       // first line of the section in the text file, counted from 1
    uint32_t resourceId; // the section's number
    char *title;         // owned: the indented title as listed
    HelpKeyList *next;   // the section read before this one
};

class DcgHelp {
public:
    char volumeName[DCG_HELP_NAME_SIZE];          // may hold one "%s" for the language
    char sectionName[DCG_HELP_NAME_SIZE];         // empty by default
    char volumePath[DCG_HELP_PATH_SIZE];          // help directory and volumeName
    char sectionPath[DCG_HELP_SECTION_PATH_SIZE]; // help directory and sectionName

    // A null section gives an empty name. Names longer than the fields are cut.
    DcgHelp(const char *volume, const char *section);
    virtual ~DcgHelp();
    DcgHelp(const DcgHelp &) = delete;
    DcgHelp &operator=(const DcgHelp &) = delete;

    // The base shows nothing; every operation but cgReInitialize is empty.
    virtual void cgDisplayHelpSection(const char *name);
    virtual void cgDisplayHelpSection(unsigned short id);
    virtual void cgDisplayHelp(const char *name);
    virtual void cgDisplayHelp(unsigned short id);
    virtual void cgDisplayHelpOnHelp();
    virtual void cgDisplayHelpOnItem(void *widget);
    virtual void cgDisplayHelpPickItem(void *widget);
    // Computes the paths again (start-up calls it once the options are read).
    virtual void cgReInitialize();
    virtual void cgQuitHelp();
    virtual void cgDisplayGettingStarted();

    void cgUpdateVolumePath();

    // The help directory: the client directory of the options when the options object exists, else VRK_DIR,
    // else "/usr/zoma"; a "/" is appended to a directory that does not end in one; empty stays empty.
    static void cgHelpDirectory(char *out, size_t size);
    // The help language of a LANG value (null: unset); out holds DCG_HELP_LANGUAGE_SIZE bytes.
    static void cgLanguageFromLang(const char *lang, char *out);
    // The pattern with its first "%s" replaced by the language. Nothing else in the pattern is interpreted:
    // a directory name holding '%' stays as it is.
    static void cgFormatVolume(const char *pattern, const char *language, char *out, size_t size);
    // Reads the sections of a key file into *list (last one first) -> their number; 0 with an empty list
    // when the file cannot be read. Lines whose three numbers are not all there are skipped.
    static int cgReadKeyFile(const char *path, HelpKeyList **list);
    static void cgFreeKeys(HelpKeyList *list);
    // The whole file, terminated after its last byte, in a new[] buffer; null when it cannot be read.
    static char *cgReadTextFile(const char *path);
    // The section a name "res<number>" stands for: of the sections with that number the last one of the
    // file; its place in the file (counted from 1) goes to *position. Null when none has the number, and for
    // a name that does not begin with "res".
    static HelpKeyList *cgFindSection(HelpKeyList *list, int count, const char *name, int *position);
    // The section at a place in the file counted from 0, or null.
    static HelpKeyList *cgSectionAt(HelpKeyList *list, int count, int index);
};
