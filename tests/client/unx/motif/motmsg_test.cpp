// The toolkit's message-number hook: the fallback text without a lookup and for numbers the lookup lacks,
// the context handed to the lookup, replacing and removing the lookup, and the one shared fallback buffer.
#include "client/unx/motif/motmsg.h"
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace {

// Texts by number, and how often the lookup was asked.
struct Repository {
    std::map<int, std::string> texts;
    int calls = 0;
};

char *lookup(void *context, int id)
{
    auto *repo = static_cast<Repository *>(context);
    ++repo->calls;
    auto it = repo->texts.find(id);
    return it == repo->texts.end() ? nullptr : it->second.data();
}

char *otherLookup(void *, int) { return const_cast<char *>("other"); }

class MessageHookTest : public ::testing::Test {
protected:
    // The hook outlives a test but the repository is a local of it, so the hook is removed before
    // another test could reach the dead one.
    void TearDown() override { MotifMessageSetFunction(nullptr, nullptr); }
};

TEST_F(MessageHookTest, FallbackWithoutLookup)
{
    struct Case {
        // The sign is kept, and the largest int has to fit the buffer.
        int id;
        const char *text;
    } cases[] = {{7, "?7?"}, {42, "?42?"}, {-1, "?-1?"}, {0, "?0?"}, {2147483647, "?2147483647?"}};
    for (const Case &c : cases) EXPECT_STREQ(MotifMessage(c.id), c.text);
}

TEST_F(MessageHookTest, LookupGetsItsContextAndUnknownNumbersFallBack)
{
    Repository repo;
    repo.texts = {{1000, "Backup"}, {1001, "Restore"}};
    MotifMessageSetFunction(lookup, &repo);
    EXPECT_STREQ(MotifMessage(1000), "Backup");
    EXPECT_STREQ(MotifMessage(1001), "Restore");
    EXPECT_STREQ(MotifMessage(1002), "?1002?");
    // The lookup was asked for 1002 too; its null answer led to the fallback.
    EXPECT_EQ(repo.calls, 3);

    MotifMessageSetFunction(otherLookup, nullptr);
    EXPECT_STREQ(MotifMessage(1000), "other");
    EXPECT_EQ(repo.calls, 3) << "the replaced lookup was still called";

    // A context without a function counts as no lookup.
    MotifMessageSetFunction(nullptr, &repo);
    EXPECT_STREQ(MotifMessage(1000), "?1000?");
    EXPECT_EQ(repo.calls, 3);
}

TEST_F(MessageHookTest, FallbacksShareOneBuffer)
{
    char *first = MotifMessage(5);
    EXPECT_STREQ(first, "?5?");
    char *second = MotifMessage(123456);
    // The pointers are equal, so a fallback text has to be copied if it is needed beyond the next
    // one.
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "?123456?") << "the first text should be gone after the second fallback";
}

} // namespace
