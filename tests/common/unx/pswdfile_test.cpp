// Password file: the chunk layout and round trip for several lengths, the file's mode and safe replacement,
// damaged and missing files, where the file lives for each kind of installation, and generated passwords.
#include "common/unx/psextp.h"
#include "common/unx/psos.h"
#include "common/unx/pswdf.h"
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char kHeader[] = "Node password file, do not edit.\n";

class PasswordDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/vrk-pswd-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        psSetUpDesKey(key_);
    }
    void TearDown() override
    {
        std::string cmd = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
    std::string contents(const std::string &path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::vector<std::string> entries()
    {
        std::vector<std::string> names;
        DIR *d = opendir(dir_.c_str());
        while (dirent *e = readdir(d))
            if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) names.push_back(e->d_name);
        closedir(d);
        return names;
    }
    std::string dir_;
    unsigned char key_[8];
};

TEST_F(PasswordDir, RoundTripAndChunkLayout)
{
    const struct {
        size_t length;
        std::string digits; // the chunk digits in file order
    } cases[] = {
        {1, "1"}, {3, "3"}, {8, "8"}, {9, "81"}, {16, "88"}, {64, "88888888"},
    };
    const std::string path = dir_ + "/node.PWD";
    for (const auto &c : cases) {
        std::string password;
        for (size_t i = 0; i < c.length; ++i) password += static_cast<char>('A' + (i * 7) % 26);
        ASSERT_EQ(pswdWriteFile(path.c_str(), kHeader, password.c_str(), key_, 0, 0, 0), 0) << c.length;

        std::string file = contents(path);
        ASSERT_EQ(file.compare(0, strlen(kHeader), kHeader), 0);
        ASSERT_EQ(file.size(), strlen(kHeader) + 9 * c.digits.size()) << c.length;
        std::string digits;
        for (size_t at = strlen(kHeader); at < file.size(); at += 9) digits += file[at];
        EXPECT_EQ(digits, c.digits);
        EXPECT_EQ(file.find(password.substr(0, 3)), std::string::npos); // not stored in the clear

        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);

        char read[PS_PSWD_MAX + 1];
        ASSERT_EQ(pswdReadFile(path.c_str(), key_, read), 0);
        EXPECT_EQ(std::string(read), password);
    }
    EXPECT_EQ(entries(), std::vector<std::string>{"node.PWD"}); // no temporary file stays behind

    unsigned char otherKey[8];
    memcpy(otherKey, key_, 8);
    otherKey[0] ^= 0x40;
    char read[PS_PSWD_MAX + 1];
    ASSERT_EQ(pswdReadFile(path.c_str(), otherKey, read), 0);
    EXPECT_NE(std::string(read).substr(0, 8), "AHOVCJQX");
}

TEST_F(PasswordDir, DamagedAndMissingFiles)
{
    const std::string path = dir_ + "/bad.PWD";
    ASSERT_EQ(pswdWriteFile(path.c_str(), kHeader, "secret99", key_, 0, 0, 0), 0);
    std::string good = contents(path);
    const size_t first = strlen(kHeader);

    const struct {
        const char *what;
        std::string file;
        std::string expected;
    } cases[] = {
        {"first digit 0", good.substr(0, first) + "0" + good.substr(first + 1), ""},
        {"first digit 9", good.substr(0, first) + "9" + good.substr(first + 1), ""},
        {"chunk cut short", good.substr(0, good.size() - 1), ""},
        {"header only", std::string(kHeader), ""},
        {"no header newline", std::string(300, 'x'), ""},
        {"digit smaller than the chunk", good.substr(0, first) + "3" + good.substr(first + 1), "sec"},
    };
    for (const auto &c : cases) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.file;
        char read[PS_PSWD_MAX + 1];
        ASSERT_EQ(pswdReadFile(path.c_str(), key_, read), 0) << c.what;
        EXPECT_EQ(std::string(read), c.expected) << c.what;
    }
    char read[PS_PSWD_MAX + 1];
    EXPECT_EQ(pswdReadFile((dir_ + "/none.PWD").c_str(), key_, read), PS_PSWD_NO_FILE);
    EXPECT_STREQ(read, "");
}

TEST_F(PasswordDir, ReplacesFilesAndLinksWithANewPrivateFile)
{
    const std::string path = dir_ + "/node.PWD";
    std::ofstream(path) << "old";
    chmod(path.c_str(), 0644);
    ASSERT_EQ(pswdWriteFile(path.c_str(), kHeader, "abc", key_, 0, 0, 0), 0);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // A link planted at the name is replaced, and what it pointed to is left alone.
    const std::string target = dir_ + "/target";
    std::ofstream(target) << "keep";
    unlink(path.c_str());
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
    ASSERT_EQ(pswdWriteFile(path.c_str(), kHeader, "abc", key_, 0, 0, 0), 0);
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(contents(target), "keep");

    // Nothing is written where the directory is missing, and an over-long password is refused.
    errno = 0;
    EXPECT_EQ(pswdWriteFile((dir_ + "/no/dir.PWD").c_str(), kHeader, "abc", key_, 0, 0, 0), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(pswdWriteFile(path.c_str(), kHeader, std::string(PS_PSWD_MAX + 1, 'x').c_str(), key_, 0, 0, 0), -1);
    char read[PS_PSWD_MAX + 1];
    ASSERT_EQ(pswdReadFile(path.c_str(), key_, read), 0);
    EXPECT_STREQ(read, "abc");
}

TEST_F(PasswordDir, OwnerGivenToTheWrittenFile)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs the super-user to give files away";
    const std::string path = dir_ + "/owned.PWD";
    ASSERT_EQ(pswdWriteFile(path.c_str(), kHeader, "abc", key_, 1, 1234, 4321), 0);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 4321u);
}

TEST_F(PasswordDir, FileNameFromOptionsAndRights)
{
    psExtP_t *savedAccess = gosSystemInfo.pswdAccess;
    char *savedIdentity = gosSystemInfo.identity;
    std::string programDir = dir_ + "/bin/";
    setenv("VRK_DIR", (dir_ + "/vrk").c_str(), 1);

    const struct {
        const char *what;
        psExtP_t rights;
        bool vrkDir;
        const char *passwordDir;
        const char *serverName;
        std::string expected;
        uint32_t needAgent;
    } cases[] = {
        {"super-user", {0, 0, 0, 0, 0, 0, 1}, true, nullptr, "srv1", "/etc/zoma/srv1", 0},
        {"user, plain program", {1000, 0, 0, 0, 0, 0, 0}, true, nullptr, "srv1", "/etc/zoma/srv1", 1},
        {"user, set-user-id super-user", {1000, 0, 0, 0, 1, 1, 1}, true, nullptr, "", "/etc/zoma/", 0},
        {"user, set-user-id other", {1000, 77, 0, 0, 1, 1, 0}, true, nullptr, "srv1", dir_ + "/vrk/srv1", 0},
        {"super-user, set-user-id other", {0, 77, 0, 0, 1, 0, 1}, false, nullptr, nullptr, programDir, 0},
        {"PASSWORDDIR wins", {1000, 0, 0, 0, 0, 0, 0}, true, "PDIR", "srv1", dir_ + "/srv1", 1},
        {"PASSWORDDIR with its slash", {0, 0, 0, 0, 0, 0, 1}, true, "PDIR/", "", dir_ + "/", 0},
    };
    for (const auto &c : cases) {
        psExtP_t rights = c.rights;
        gosSystemInfo.pswdAccess = &rights;
        gosSystemInfo.identity = programDir.data();
        if (c.vrkDir) setenv("VRK_DIR", (dir_ + "/vrk").c_str(), 1);
        else unsetenv("VRK_DIR");
        std::string passwordDir = c.passwordDir ? std::string(c.passwordDir).replace(0, 4, dir_) : "";
        char name[PS_PSWD_PATH_MAX + 1];
        uint32_t needAgent = 9;
        ASSERT_EQ(
            pswdFileName(c.passwordDir ? passwordDir.c_str() : nullptr, c.serverName, name, sizeof name, &needAgent), 0)
            << c.what;
        EXPECT_EQ(std::string(name), c.expected) << c.what;
        EXPECT_EQ(needAgent, c.needAgent) << c.what;
    }
    gosSystemInfo.pswdAccess = savedAccess;
    gosSystemInfo.identity = savedIdentity;
    unsetenv("VRK_DIR");

    // Without SERVERNAME the server's own name completes the file name once it is known.
    char name[PS_PSWD_PATH_MAX + 1];
    uint32_t needAgent = 0;
    ASSERT_EQ(pswdFileName((dir_ + "/").c_str(), "", name, sizeof name, &needAgent), 0);
    EXPECT_EQ(pswdAddServerName(name, "abc"), 1);
    EXPECT_EQ(std::string(name), dir_ + "/39226566.PWD");
    EXPECT_EQ(pswdAddServerName(name, "abc"), 0); // already complete

    std::string tooLong(PS_PSWD_PATH_MAX, 'd');
    EXPECT_EQ(pswdFileName(tooLong.c_str(), "", name, sizeof name, &needAgent), 109);
    EXPECT_EQ(pswdFileName(dir_.c_str(), "x", name, 4, &needAgent), 109);
}

TEST(GeneratedPassword, EightCharactersOfTheAlphabet)
{
    char first[9], second[9];
    ASSERT_EQ(pswdFGeneratePswd(first), 0);
    ASSERT_EQ(pswdFGeneratePswd(second), 0);
    EXPECT_EQ(strlen(first), 8u);
    EXPECT_EQ(strspn(first, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.-+&"), 8u);
    EXPECT_STRNE(first, second);
}

} // namespace
