// One option file held as the list of its text lines, for the preferences notebook: the line that sets an
// option is found through the core's keyword table (in the system option file only inside one server's
// stanza), replaced with its indentation and trailing comment kept, or a new option line is added; every other
// line is written back as it was read. The file is rewritten whole under a temporary name beside it and
// renamed over it, so that a failed write leaves the old file as it was.
#pragma once
#include <cstdio>
#include "common/ut/vrktypes.h"

struct optionObject;

// Bytes of the path buffers of the option readers.
constexpr int OPTFILE_PATH_SIZE = 1280;

// One line of the file. A null text marks a line that was removed: it stays in the list and is not written.
struct optionElement {
    optionElement *nextP;
    char *stringP; // owned, without its line end
};

class optionFileClass {
public:
    FILE *fileP; // open from getFile until setFile, unGetFile or the destructor
    optionElement *firstElementP;
    optionElement *lastElementP;
    int stringCount; // lines read by getFile; lines added later are not counted
    char pathFileName[OPTFILE_PATH_SIZE];
    optionElement *currentElementP; // cursor of getFirstString/getNextString
    optionObject *optObjectP;       // not owned: its file rules, keyword table and validation are used
    int writeErrno;                 // errno of the last failed setFile, 0 after one that succeeded

    explicit optionFileClass(optionObject *options);
    ~optionFileClass();
    optionFileClass(const optionFileClass &) = delete;
    optionFileClass &operator=(const optionFileClass &) = delete;

    // Finds the file by the option object's rules and opens it with the fopen mode -> the stream or null; the
    // path found is kept in pathFileName.
    virtual FILE *openFile(const char *mode) = 0;

    void freeResources();
    // Drops the list and reads the file into it; the stream stays open. -> 1, or 0 when the file cannot be
    // opened or memory runs out (the list is then empty).
    int getFile(const char *mode);
    // Writes every line that has a text, each ended by a newline, in list order, replacing the file whole:
    // the file keeps its mode and owner, and when anything fails it is left unchanged. -> 1, or 0 when the
    // file cannot be found, opened for update or replaced (the list is kept).
    int setFile();
    int unGetFile();

    FILE *getFileP() { return fileP; }
    vrBool_t getPathFileName(char *buffer);
    int getStringCount() { return stringCount; }
    char *getFirstString();
    char *getNextString();
    optionElement *newElement(const char *text);

    // The last line that sets the option named by the (upper-case) keyword or an abbreviation of it; *known
    // tells whether the keyword names an option at all.
    optionElement *locateOption(const char *keyword, vrBool_t *known);
    char *getOptionString(const char *keyword);
    // Sets one option line "KEYWORD value": the line that sets the option is replaced, else the line is added
    // at the end. "NODENAME " removes the NODENAME line and adds none. -> 1, or 0 for a line that is no valid
    // option line or when memory runs out.
    int setOptionString(const char *line);
    // Replaces the text of one line with `line`, keeping the old text's indentation and trailing comment.
    // -> 0 only when memory runs out (the text is then null).
    int replaceOptionString(char **stringP, const char *line);

protected:
    // Steps shared by both files' setOptionString: the line's resolved keyword -> false when the line is no
    // valid option line.
    bool acceptLine(const char *line, char *keyword);
    // Appends a new line -> it, or null when memory runs out.
    optionElement *append(const char *text);
    // Inserts a new line after `after` -> it, or null when memory runs out.
    optionElement *insertAfter(optionElement *after, const char *text);
    // Whether the line's first word (upper-cased) sets the option of the keyword row.
    bool lineSets(const char *text, const char *keyword, unsigned minimum);
};

class optionUserFileClass final : public optionFileClass {
public:
    explicit optionUserFileClass(optionObject *options) : optionFileClass(options) {}
    FILE *openFile(const char *mode) override;
};

class optionSystemFileClass final : public optionFileClass {
public:
    explicit optionSystemFileClass(optionObject *options) : optionFileClass(options) {}
    FILE *openFile(const char *mode) override;

    using optionFileClass::getOptionString;
    using optionFileClass::locateOption;
    using optionFileClass::setOptionString;

    // The SERVERNAME line that begins the stanza of the server (named whole, in any case), or null.
    optionElement *locateServer(const char *server);
    // As the user file's operations, bounded to the stanza of the server. A new option line goes directly
    // under the stanza's SERVERNAME line; a missing stanza is added at the end of the file first.
    optionElement *locateOption(const char *server, const char *keyword, vrBool_t *known);
    char *getOptionString(const char *server, const char *keyword);
    int setOptionString(const char *server, const char *line);
};
