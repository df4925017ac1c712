// The settings store over a real settings file: lookup by whole key with blanks and a missing "=", the
// typed getters with defaults and limits, setters that keep a setting's line and append new ones, deletion,
// and saving only after a change, with the lines that are not settings kept in place.
#include <gtest/gtest.h>
#include "client/comgui/dcgbase.h"
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class SettingsTest : public ::testing::Test {
protected:
    std::string dir, file;
    void SetUp() override
    {
        char templ[] = "/tmp/dcgbase_test.XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
        file = dir + "/.zomarc";
    }
    void TearDown() override
    {
        unlink(file.c_str());
        rmdir(dir.c_str());
    }
    void write(const std::string &content) { std::ofstream(file, std::ios::binary) << content; }
    std::string read()
    {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(SettingsTest, LookupByWholeKey)
{
    write("# window positions\n"
          "Width = 120\n"
          "Col.WidthX=5\n"
          "Col.Width=7\n"
          "Bare\n"
          "Tab\t=3\n"
          "Name=  two words \n"
          "Rate=2.5e3\n"
          "Junk=abc\n");
    DcgBaseDataServer d(file.c_str());
    EXPECT_EQ(d.dataLoaded, 1);
    EXPECT_EQ(d.changed, 0);

    struct Case {
        const char *key;
        int found;
        int value;
        const char *text;
        int index;
    } cases[] = {
        {"Width", 1, 120, " 120", 1}, // blanks after the "=" belong to the value
        {"Col.Width", 1, 7, "7", 3},  // a longer key that begins with this one is another key
        {"Col", 0, -9, nullptr, -1},
        {"Bare", 1, 0, "", 4},
        {"Tab", 1, 3, "3", 5}, // a tab ends the key like a space
        {"Name", 1, 0, "  two words ", 6},
        {"Junk", 1, 0, "abc", 8},
        {"width", 0, -9, nullptr, -1}, // keys are case-sensitive
        {"Missing", 0, -9, nullptr, -1},
        {"", 0, -9, nullptr, -1},
    };
    for (const Case &c : cases) {
        int index = 42;
        char *value = d.locateLine(c.key, &index);
        EXPECT_EQ(index, c.index) << c.key;
        if (c.text) EXPECT_STREQ(value, c.text) << c.key;
        else EXPECT_EQ(value, nullptr) << c.key;
        int v = -9;
        EXPECT_EQ(d.getInt(c.key, &v), c.found) << c.key;
        EXPECT_EQ(v, c.value) << c.key;
        char buffer[DCG_VALUE_BUFFER] = "untouched";
        EXPECT_EQ(d.getString(c.key, buffer), c.found) << c.key;
        EXPECT_STREQ(buffer, c.text ? c.text : "untouched") << c.key;
    }
    EXPECT_EQ(d.locateLine(nullptr, nullptr), nullptr);
    double r = -1;
    EXPECT_EQ(d.getDouble("Rate", &r), 1);
    EXPECT_DOUBLE_EQ(r, 2500.0);
    EXPECT_EQ(d.getDouble("Junk", &r), 1);
    EXPECT_DOUBLE_EQ(r, 0.0);
    r = -1;
    EXPECT_EQ(d.getDouble("Missing", &r), 0);
    EXPECT_DOUBLE_EQ(r, -1.0);
    EXPECT_EQ(d.getInt(nullptr, nullptr), 0);
    EXPECT_EQ(d.getString("Width", nullptr), 0);
    EXPECT_EQ(d.changed, 0);
}

TEST_F(SettingsTest, DefaultsAndLimits)
{
    write("High=150\nLow=0\nMid=42\n");
    DcgBaseDataServer d(file.c_str());
    struct Case {
        const char *key;
        int rc, value;
    } cases[] = {{"High", 1, 99}, {"Low", 1, 1}, {"Mid", 1, 42}, {"Absent", 0, 50}};
    for (const Case &c : cases) {
        int v = -1;
        EXPECT_EQ(d.getInt(c.key, &v, 50, 1, 99), c.rc) << c.key;
        EXPECT_EQ(v, c.value) << c.key;
    }
    int v = -1;
    EXPECT_EQ(d.getInt("Absent", &v, 500, 1, 99), 0);
    EXPECT_EQ(v, 500); // the default is not held within the limits
    v = -1;
    EXPECT_EQ(d.getInt("Absent", &v, 7), 0);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(d.getInt("High", &v, 7), 1);
    EXPECT_EQ(v, 150);
    EXPECT_EQ(d.getInt(nullptr, &v, 7, 1, 2), 0);
    EXPECT_EQ(v, 150);
}

TEST_F(SettingsTest, SettersKeepLinesInPlaceAndSaveOnlyChanges)
{
    write("# comment\n"
          "Width = 120\n"
          "\n"
          "Old=1\n"
          "Keep=x\n");
    {
        DcgBaseDataServer d(file.c_str());
        d.saveAllData(); // only reads so far: nothing is written
        EXPECT_EQ(read(), "# comment\nWidth = 120\n\nOld=1\nKeep=x\n");

        EXPECT_EQ(d.setInt("Width", 130), 1);
        EXPECT_EQ(d.changed, 1);
        EXPECT_EQ(d.setDouble("Server.dataBaseTime", 0.1234567), 1);
        EXPECT_EQ(d.setString("Title", "a b"), 1);
        EXPECT_EQ(d.cgDeleteItem("Old"), 1);
        EXPECT_EQ(d.cgDeleteItem("Never"), 1);
        EXPECT_EQ(d.cgDeleteItem(nullptr), 0);
        EXPECT_EQ(d.setInt(nullptr, 1), 0);
        EXPECT_EQ(d.setString("Title", nullptr), 0);
        d.saveAllData();
        EXPECT_EQ(d.changed, 0);
    }
    EXPECT_EQ(read(), "# comment\nWidth=130\n\nKeep=x\nServer.dataBaseTime=0.123457\nTitle=a b\n");

    DcgBaseDataServer d(file.c_str());
    int v = 0;
    EXPECT_EQ(d.getInt("Width", &v), 1);
    EXPECT_EQ(v, 130);
    // Deleting an absent key changes nothing; setting a value it already has still counts as a change.
    EXPECT_EQ(d.cgDeleteItem("Never"), 1);
    EXPECT_EQ(d.changed, 0);
    EXPECT_EQ(d.setInt("Width", 130), 1);
    EXPECT_EQ(d.changed, 1);
    d.saveAllData((dir + "/no/such/dir").c_str()); // a failed save is silent and clears the change
    EXPECT_EQ(d.changed, 0);
}

// Two windows whose keys begin alike keep their own lines, read and written.
TEST_F(SettingsTest, AKeyThatBeginsAnotherKeepsItsOwnLine)
{
    write("FindStartPath.ArchiveDelete=/\n");
    DcgBaseDataServer d(file.c_str());
    char buffer[DCG_VALUE_BUFFER] = "";
    EXPECT_EQ(d.getString("FindStartPath.Archive", buffer), 0);
    EXPECT_EQ(d.setString("FindStartPath.Archive", "/home/a"), 1);
    EXPECT_EQ(d.cgDeleteItem("FindStartPath.Arch"), 1);
    d.saveAllData();
    EXPECT_EQ(read(), "FindStartPath.ArchiveDelete=/\nFindStartPath.Archive=/home/a\n");
    ASSERT_EQ(d.getString("FindStartPath.Archive", buffer), 1);
    EXPECT_STREQ(buffer, "/home/a");
    ASSERT_EQ(d.getString("FindStartPath.ArchiveDelete", buffer), 1);
    EXPECT_STREQ(buffer, "/");
}

TEST_F(SettingsTest, LongValuesAreRefusedUnlessTheyReadBackWhole)
{
    DcgBaseDataServer d(file.c_str());
    EXPECT_EQ(d.dataLoaded, 0);
    std::string key(200, 'k');
    // Key, "=" and value make the line; 489 characters is the longest line the file reads back as one.
    EXPECT_EQ(d.setString(key.c_str(), std::string(289, 'v').c_str()), 0);
    EXPECT_EQ(d.changed, 0);
    EXPECT_EQ(d.setString(key.c_str(), std::string(288, 'v').c_str()), 1);
    EXPECT_EQ(d.setInt(std::string(487, 'i').c_str(), 7), 1);
    EXPECT_EQ(d.setInt(std::string(487, 'j').c_str(), 77), 0);
    EXPECT_EQ(d.setDouble(std::string(487, 'd').c_str(), 1.5), 0);
    d.saveAllData();

    DcgBaseDataServer back(file.c_str());
    EXPECT_EQ(back.dataLoaded, 1);
    EXPECT_EQ(back.store->getNumberOfLines(), 2);
    char buffer[DCG_VALUE_BUFFER];
    EXPECT_EQ(back.getString(key.c_str(), buffer), 1);
    EXPECT_EQ(std::string(buffer), std::string(288, 'v'));
}

TEST_F(SettingsTest, StoreWithoutFile)
{
    DcgBaseDataServer d(nullptr);
    EXPECT_EQ(d.fileName, nullptr);
    EXPECT_EQ(d.setInt("A", 1), 1);
    d.saveAllData(); // no file to write to: the change stays pending
    EXPECT_EQ(d.changed, 1);
    d.saveAllData(file.c_str());
    EXPECT_EQ(read(), "A=1\n");
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u); // a new settings file is the user's own
}

} // namespace
