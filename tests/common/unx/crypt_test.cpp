// Traditional crypt and the password-file key: results of the classic transform (those with ordinary salts
// agree with the C library's), salts outside the usual alphabet, and the key derived from known host names.
#include "common/unx/pscrypt.h"
#include "common/unx/pswdf.h"
#include "common/ut/des.h"
#include <cstring>
#include <gtest/gtest.h>
#include <sched.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(TradCrypt, ClassicResults)
{
    const struct {
        const char *key;
        const char *salt;
        const char *expected;
    } cases[] = {
        {"test", "ab", "abgOeLfPimXQo"},
        {"", "..", "..X8NBuQ4l6uQ"},
        {"12345678", "zz", "zzRtj6pNdfpLE"},
        {"abcdefghij", "./", "./GLbXuBxqD4c"}, // only 8 characters count
        {"hello", "9Z", "9ZAbYjOpCHq82"},
        {"\x7f\x01xyz", "Zz", "ZzE3.g7PkftB2"},
        // Blank and "-" map to the bits of "m" and "z", as the classic arithmetic gives them.
        {"   12345", "  ", "  G5yr3haDBwY"},
        {"-1234567", "-1", "-1m8/8NTaF/Kk"},
    };
    for (const auto &c : cases) {
        char out[PS_CRYPT_SIZE];
        psTradCrypt(c.key, c.salt, out);
        EXPECT_STREQ(out, c.expected) << c.key << " / " << c.salt;
    }
}

TEST(TradCrypt, WithoutSaltIsPlainDes)
{
    const unsigned char key[8] = {0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1};
    unsigned char salted[8];
    desSaltedZeroBlock25(key, 0, salted);

    CryptObj *obj = new_CryptObj();
    ASSERT_NE(obj, nullptr);
    const unsigned char iv[8] = {};
    unsigned char block[8] = {};
    for (int i = 0; i < 25; ++i) desCipherData(obj, 1, key, iv, block, 8);
    delete_CryptObj(obj);
    EXPECT_EQ(memcmp(salted, block, 8), 0);

    unsigned char other[8];
    desSaltedZeroBlock25(key, 1, other);
    EXPECT_NE(memcmp(salted, other, 8), 0);
}

// The file key computed in a child with its own host name (a new UTS namespace). -> the key, or "" when the
// namespace cannot be made here.
std::string keyOnHost(const std::string &host)
{
    int fds[2];
    if (pipe(fds) != 0) return "";
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        if (unshare(CLONE_NEWUTS) != 0 || sethostname(host.data(), host.size()) != 0) _exit(1);
        unsigned char key[8];
        psSetUpDesKey(key);
        _exit(write(fds[1], key, 8) == 8 ? 0 : 1);
    }
    close(fds[1]);
    char key[8];
    ssize_t n = read(fds[0], key, 8);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return n == 8 ? std::string(key, 8) : "";
}

TEST(PasswordFileKey, DependsOnTheHostNameOnly)
{
    const struct {
        const char *host;
        const char *key; // "%8d" of the folded name is the key text and the salt
    } cases[] = {
        {"abc", ".psxcZLM"},                       // "  941094": blank salt
        {"h\xe9te", "J8LyS2dJ"},                   // "-2802467": negative product
        {"backup-server.example.org", "aTReFmCO"}, // "60783790"
    };
    for (const auto &c : cases) {
        std::string key = keyOnHost(c.host);
        if (key.empty()) GTEST_SKIP() << "no UTS namespace here";
        EXPECT_EQ(key, c.key) << c.host;
    }
    unsigned char a[8], b[8];
    psSetUpDesKey(a);
    psSetUpDesKey(b);
    EXPECT_EQ(memcmp(a, b, 8), 0);
}

} // namespace
