// The shared helpers: case-insensitive and length-aware comparisons, decimal text, signal installation.
#include "common/ut/clmisc.h"
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>

namespace {

int sign(int n) { return (n > 0) - (n < 0); }

TEST(ClientMisc, CaseInsensitiveCompare)
{
    struct Case {
        const char *a, *b;
        int sign;
    } cases[] = {
        {"Abc", "aBC", 0}, {"", "", 0}, {"ab", "abc", -1}, {"abc", "ab", 1},
        {"abc", "ABD", -1}, {"b", "A", 1}, {"a_", "A^", 1}, // '_' is above '^'; upper-casing the letters alone
    };
    for (const Case &c : cases) EXPECT_EQ(sign(stricmp(c.a, c.b)), c.sign) << c.a << " / " << c.b;
    EXPECT_EQ(stricmp("ab", "abc"), -'C');
}

TEST(ClientMisc, UnsignedToText)
{
    char buf[16];
    EXPECT_EQ(ul2a(buf, 0), buf);
    EXPECT_STREQ(buf, "0");
    EXPECT_STREQ(ul2a(buf, 4294967295u), "4294967295");
}

TEST(ClientMisc, LengthAwareCompare)
{
    EXPECT_EQ(clmMemCmpN("abc", 3, "abc", 3), 0);
    EXPECT_EQ(clmMemCmpN("abc", 3, "abcd", 4), 1);
    EXPECT_EQ(clmMemCmpN("abcd", 4, "abc", 3), 1);
    EXPECT_EQ(clmMemCmpN("", 0, "x", 0), 0);
    EXPECT_LT(clmMemCmpN("abc", 3, "abd", 3), 0);
    EXPECT_GT(clmMemCmpN("a\x80", 2, "a\x01", 2), 0) << "bytes compare unsigned";
}

volatile sig_atomic_t gotSignal = 0;
void onSignal(int sig) { gotSignal = sig; }

TEST(ClientMisc, InstallsSignalHandler)
{
    struct sigaction old;
    ASSERT_EQ(sigaction(SIGUSR1, nullptr, &old), 0);
    ASSERT_EQ(install_sig_handler(SIGUSR1, onSignal), 0);

    struct sigaction now;
    ASSERT_EQ(sigaction(SIGUSR1, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, onSignal);
    EXPECT_TRUE(now.sa_flags & SA_NOCLDSTOP);
    EXPECT_FALSE(now.sa_flags & SA_RESETHAND);
    for (int s = 1; s < NSIG; ++s)
        if (sigismember(&now.sa_mask, s) == 1) ADD_FAILURE() << "signal " << s << " is masked";

    raise(SIGUSR1);
    EXPECT_EQ(gotSignal, SIGUSR1);
    EXPECT_EQ(install_sig_handler(-1, onSignal), -1);
    sigaction(SIGUSR1, &old, nullptr);
}

} // namespace
