// The display-free half of the window client's help: the language taken from LANG, the help directory, the
// help volume's name, and the key file read into sections found by widget name, without any X server.
#include "client/comgui/dcghelp.h"
#include "common/opt/optobj.h"
#include "tests/support/extcmd.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

void write(const std::string &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }

// Restores an environment variable at the end of the scope.
class EnvGuard {
public:
    explicit EnvGuard(const char *name) : name_(name)
    {
        const char *v = getenv(name);
        if (v) saved_ = v, had_ = true;
    }
    ~EnvGuard()
    {
        if (had_) setenv(name_, saved_.c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char *name_;
    std::string saved_;
    bool had_ = false;
};

} // namespace

TEST(HelpLanguage, LangGivesTheLanguageDirectory)
{
    struct Case {
        const char *lang, *language;
    } cases[] = {
        {nullptr, "en_US"}, {"de_DE.ISO8859-1", "de_DE"},
        {"fr", "fr_FR"},    {"Ja", "Ja_JP"},
        {"zh", "zh_CN"},    {"pt", "pt_BR"},
        {"xx", "xx"},       {"d", "d"},
        {"de.UTF-8", "de"}, {"C", "C"},
        {"en_GB", "en_GB"}, {"", ""},
    };
    for (const Case &c : cases) {
        char out[DCG_HELP_LANGUAGE_SIZE];
        DcgHelp::cgLanguageFromLang(c.lang, out);
        EXPECT_STREQ(out, c.language) << (c.lang ? c.lang : "(unset)");
    }
    // Only the first 63 characters are taken.
    std::string longLang(100, 'a');
    char out[DCG_HELP_LANGUAGE_SIZE];
    DcgHelp::cgLanguageFromLang(longLang.c_str(), out);
    EXPECT_EQ(std::string(out), std::string(63, 'a'));
}

TEST(HelpVolume, OnlyTheLanguagePlaceIsReplaced)
{
    char out[256];
    DcgHelp::cgFormatVolume("/usr/zoma/%s/vrkhelp", "de_DE", out, sizeof out);
    EXPECT_STREQ(out, "/usr/zoma/de_DE/vrkhelp");
    // A directory holding '%' (from VRK_DIR or the options) is a name, not a format.
    DcgHelp::cgFormatVolume("/tmp/100%n%d/%s/vrkhelp", "en_US", out, sizeof out);
    EXPECT_STREQ(out, "/tmp/100%n%d/en_US/vrkhelp");
    DcgHelp::cgFormatVolume("/plain/name", "en_US", out, sizeof out);
    EXPECT_STREQ(out, "/plain/name");
}

TEST(HelpVolume, TheDirectoryComesFromTheOptionsElseFromVrkDir)
{
    EnvGuard dirGuard("VRK_DIR");
    optionObject *saved = optionObjectP;
    optionObjectP = nullptr;
    char dir[DCG_HELP_PATH_SIZE];
    unsetenv("VRK_DIR");
    DcgHelp::cgHelpDirectory(dir, sizeof dir);
    EXPECT_STREQ(dir, "/usr/zoma/");
    setenv("VRK_DIR", "/opt/client", 1);
    DcgHelp help("%s/vrkhelp", nullptr);
    EXPECT_STREQ(help.volumePath, "/opt/client/%s/vrkhelp");
    EXPECT_STREQ(help.sectionPath, "/opt/client/");
    setenv("VRK_DIR", "/opt/client/", 1);
    DcgHelp::cgHelpDirectory(dir, sizeof dir);
    EXPECT_STREQ(dir, "/opt/client/");
    setenv("VRK_DIR", "", 1);
    DcgHelp::cgHelpDirectory(dir, sizeof dir);
    EXPECT_STREQ(dir, ""); // relative to the working directory

    // With an options object its client directory counts, and cgReInitialize takes it up.
    optionObjectP = new_optionObject(CLIENT_GUIBACKUP, nullptr);
    ASSERT_NE(optionObjectP, nullptr);
    snprintf(optionObjectP->optP->vr_dir, sizeof optionObjectP->optP->vr_dir, "/from/options");
    help.cgReInitialize();
    EXPECT_STREQ(help.volumePath, "/from/options/%s/vrkhelp");
    delete_optionObject(optionObjectP);
    optionObjectP = saved;
}

TEST(HelpKeys, SectionsAreListedIndentedAndFoundByWidgetName)
{
    vrktest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    std::string longTitle(300, 't');
    write(dir.file("help.key"), "1:RES30006:1: The main window\n"
                                "12:RES20000:2: A control\n"
                                "not a key line\n"
                                "14:RES5:: level missing\n"
                                "20:RES30007:3:No blank\n"
                                "30:RES20000:1: Again, later\n"
                                "40:RES1:0: " +
                                    longTitle + "\n" + "50:RES2:1: " + std::string(1100, 'x') +
                                    "\n51:RES3:1: after a long line\n");
    HelpKeyList *keys = nullptr;
    int count = DcgHelp::cgReadKeyFile(dir.file("help.key").c_str(), &keys);
    ASSERT_EQ(count, 7);

    struct Place {
        int index;
        unsigned line, id;
        std::string title;
    } places[] = {
        {0, 1, 30006, "The main window"},
        {1, 12, 20000, "    A control"},
        {2, 20, 30007, "        No blank"},
        {3, 30, 20000, "Again, later"},
        {4, 40, 1, longTitle.substr(0, 255)},
        {6, 51, 3, "after a long line"}, // the rest of the over-long line is no line of its own
    };
    for (const Place &p : places) {
        HelpKeyList *k = DcgHelp::cgSectionAt(keys, count, p.index);
        ASSERT_NE(k, nullptr) << p.index;
        EXPECT_EQ(k->line, p.line) << p.index;
        EXPECT_EQ(k->resourceId, p.id) << p.index;
        EXPECT_EQ(std::string(k->title), p.title) << p.index;
    }
    EXPECT_EQ(DcgHelp::cgSectionAt(keys, count, 7), nullptr);
    EXPECT_EQ(DcgHelp::cgSectionAt(keys, count, -1), nullptr);

    int position = 0;
    HelpKeyList *found = DcgHelp::cgFindSection(keys, count, "res20000", &position);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->line, 30u); // of two sections with one number, the later one
    EXPECT_EQ(position, 4);
    found = DcgHelp::cgFindSection(keys, count, "res30006", &position);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(position, 1);
    EXPECT_EQ(DcgHelp::cgFindSection(keys, count, "res99999", &position), nullptr);
    EXPECT_EQ(DcgHelp::cgFindSection(keys, count, "button30006", &position), nullptr);
    EXPECT_EQ(DcgHelp::cgFindSection(keys, count, nullptr, &position), nullptr);
    DcgHelp::cgFreeKeys(keys);

    EXPECT_EQ(DcgHelp::cgReadKeyFile(dir.file("missing.key").c_str(), &keys), 0);
    EXPECT_EQ(keys, nullptr);
}

TEST(HelpText, TheWholeFileIsReadAndTerminated)
{
    vrktest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    write(dir.file("help.text"), std::string("line one\nline two\n"));
    char *text = DcgHelp::cgReadTextFile(dir.file("help.text").c_str());
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "line one\nline two\n");
    delete[] text;
    EXPECT_EQ(DcgHelp::cgReadTextFile(dir.file("missing.text").c_str()), nullptr);
}
