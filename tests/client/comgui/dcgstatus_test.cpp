// The status line's texts and informs: the load callback's progress every fifth entry and its end with the
// busy cursor, the text after opening a machine, the root of "/", a directory under "/" and under another
// file space, a long path shortened, the filter indicator, each custom message type, and a null target that
// only builds the text.
#include <gtest/gtest.h>
#include "client/comgui/dcgfilter.h"
#include "client/comgui/dcgsoup.h"
#include "client/comgui/dcgstatus.h"
#include "client/unx/dcursor.h"
#include "tests/client/comgui/treefixture.h"
#include "tests/support/tracecapture.h"
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace treefixture;

class StatusTest : public ::testing::Test {
protected:
    tracecapture::TraceCapture messages;
    RecordingController controller;
    DCursor cursor;
    ScriptedTree tree;
    void *machine = nullptr, *root = nullptr, *home = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(messages.openMessages());
        gSoup.cursor = &cursor;
        tree.contents["NODE1"] = {volume("/"), volume("/home")};
        tree.contents["NODE1/"] = {dir("/etc")};
        tree.contents["NODE1/home"] = {dir("/user")};
        machine = tree.cgInsSibling(nullptr, tree.cgCreateMachineNode(const_cast<char *>("NODE1"), selNone));
        ASSERT_EQ(tree.cgLoadNode(machine, bTrue, bFalse), 0);
        root = at(tree, {"/"});
        home = at(tree, {"/home"});
        ASSERT_EQ(tree.cgLoadNode(root, bTrue, bFalse), 0);
        ASSERT_EQ(tree.cgLoadNode(home, bTrue, bFalse), 0);
    }
    void TearDown() override { gSoup.cursor = nullptr; }
};

TEST_F(StatusTest, LoadProgressEveryFifthEntry)
{
    char path[] = "/home/user";
    for (int count = 1; count <= 15; ++count) EXPECT_EQ(DcgStatusBar::cgLoadTreeCallback(path, count, &controller), 0);
    EXPECT_EQ(controller.texts,
              (std::vector<std::string>{"Reading /home/user: 5 objects", "Reading /home/user: 10 objects",
                                        "Reading /home/user: 15 objects"}));
    EXPECT_EQ(cursor.ciGetCursorState(), bTrue);
    EXPECT_EQ(DcgStatusBar::cgLoadTreeCallback(path, -1, &controller), 0);
    EXPECT_EQ(controller.texts.back(), "Ready");
    EXPECT_EQ(cursor.ciGetCursorState(), bFalse);
    EXPECT_EQ(DcgStatusBar::cgLoadTreeCallback(path, 0, &controller), 0);
    EXPECT_EQ(controller.texts.size(), 4u);
}

TEST_F(StatusTest, TextAfterOpening)
{
    struct {
        void *node;
        const char *text;
    } cases[] = {
        {machine, "Opened NODE1"},
        {root, "Opened /"},
        {at(tree, {"/", "/etc"}), "Opened /etc"},
        {at(tree, {"/home", "/user"}), "Opened /home/user"},
    };
    for (auto &c : cases) {
        EXPECT_STREQ(DcgStatusBar::cgMessageAfterOpen(&tree, c.node), c.text);
        EXPECT_STREQ(DcgStatusBar::cgMessageAfterOpen(&controller, &tree, c.node), c.text);
    }
    EXPECT_TRUE(controller.texts.empty()) << "the text is returned, not sent";
    EXPECT_EQ(controller.indicator, (std::vector<int>{0, 0, 0, 0}));

    tree.cgGetFilterEngine()->cgSetFileMask("*.c", maskPattern);
    DcgStatusBar::cgMessageAfterOpen(&controller, &tree, at(tree, {"/home", "/user"}));
    EXPECT_EQ(controller.indicator.back(), 1);

    // Type 1 sends the same text.
    MessageSpec_t spec{0, &tree, root, 0};
    EXPECT_STREQ(DcgStatusBar::cgCustomMessage(&controller, msgTypeAfterOpen, &spec), "Opened /");
    EXPECT_EQ(controller.texts.back(), "Opened /");
}

TEST_F(StatusTest, CustomMessages)
{
    std::string longPath = "/first";
    while (longPath.size() < 200) longPath += "/directory";
    std::vector<char> path(longPath.begin(), longPath.end());
    path.push_back('\0');

    MessageSpec_t spec{0, path.data(), nullptr, 42};
    std::string counted = DcgStatusBar::cgCustomMessage(&controller, msgTypeLoadCount, &spec);
    EXPECT_EQ(counted.rfind("Reading /first/...", 0), 0u) << counted;
    std::string shown = counted.substr(strlen("Reading "), counted.find(':') - strlen("Reading "));
    EXPECT_LE(shown.size(), 60u);
    EXPECT_NE(counted.find(": 42 objects"), std::string::npos);
    spec.count = 1;
    counted = DcgStatusBar::cgCustomMessage(&controller, msgTypeLoadCount, &spec);
    EXPECT_EQ(counted.substr(counted.find(':')), ": 1 object");
    spec.count = 42;
    EXPECT_EQ(cursor.ciGetCursorState(), bTrue);

    char etc[] = "/etc";
    spec.pathOrTree = etc;
    EXPECT_STREQ(DcgStatusBar::cgCustomMessage(&controller, msgTypeReading, &spec), "Reading /etc");
    EXPECT_STREQ(DcgStatusBar::cgCustomMessage(&controller, msgTypeFiltering, &spec), "Filtering /etc");
    EXPECT_STREQ(DcgStatusBar::cgCustomMessage(&controller, msgTypeLoadEnd, nullptr), "Ready");
    EXPECT_EQ(cursor.ciGetCursorState(), bFalse);
    spec.messageNumber = 15370;
    EXPECT_STREQ(DcgStatusBar::cgCustomMessage(&controller, static_cast<MessageType_t>(7), &spec), "Directory");
    spec.messageNumber = 9; // no such message
    EXPECT_STREQ(DcgStatusBar::cgCustomMessage(&controller, static_cast<MessageType_t>(-1), &spec), "??00009??");
    EXPECT_EQ(controller.texts.size(), 7u);

    // No target: the text is built and returned only.
    spec.pathOrTree = etc;
    EXPECT_STREQ(DcgStatusBar::cgCustomMessage(static_cast<DcgBaseController *>(nullptr), msgTypeReading, &spec),
                 "Reading /etc");
    DcgStatusBar::cgUpdateFilterButton(static_cast<DcgBaseController *>(nullptr), 1);
    EXPECT_EQ(controller.texts.size(), 7u);
}

TEST_F(StatusTest, TheTreeReportsReadingAndFiltering)
{
    tree.cgSetController(&controller);
    tree.contents["NODE1//etc"] = {file("/passwd")};
    ASSERT_EQ(tree.cgLoadNode(at(tree, {"/", "/etc"}), bTrue, bFalse), 0);
    EXPECT_EQ(controller.texts, (std::vector<std::string>{"Filtering /etc", "Ready"}))
        << "no doubled delimiter under /, and the filtering text goes when the filter is done";
    ASSERT_EQ(tree.cgLoadNode(at(tree, {"/home", "/user"}), bTrue, bFalse), 0);
    EXPECT_EQ(controller.texts, (std::vector<std::string>{"Filtering /etc", "Ready", "Filtering /home/user", "Ready"}));

    // A machine names no path: no filtering text with nothing after it.
    controller.texts.clear();
    tree.contents["NODE2"] = {volume("/")};
    void *other = tree.cgInsSibling(machine, tree.cgCreateMachineNode(const_cast<char *>("NODE2"), selNone));
    ASSERT_EQ(tree.cgLoadNode(other, bTrue, bFalse), 0);
    for (const std::string &text : controller.texts) EXPECT_NE(text.rfind("Filtering", 0), 0u) << text;
}

} // namespace
