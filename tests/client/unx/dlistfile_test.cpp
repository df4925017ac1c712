// The texts of the file engine's columns against a session whose policy set comes from the loopback test
// server: the management class by the object's binding and the tree's operation, and the name columns of
// the find results, which show the path after the first.
#include <gtest/gtest.h>
#include "client/comgui/dcgappst.h"
#include "client/comgui/dcgcltree.h"
#include "client/comgui/dcgsoup.h"
#include "client/unx/dlistdraw.h"
#include "tests/client/comgui/srvtreefixture.h"
#include "common/fio/fioattr.h"
#include "common/pol/polset.h"
#include <string>

namespace {

class FileColumnTest : public srvtreefixture::PolicyClassFixture {};

TEST_F(FileColumnTest, TheManagementClassFollowsTheBindingAndTheOperation)
{
    Attrib bound{}, unbound{};
    bound.flags = 0x20;
    bound.mcId = classId;
    unbound.mcId = classId; // not bound: the id alone does not count where the operation sends data
    struct Case {
        cliFuncState_t operation;
        bool bound;
        const char *shown;
    } cases[] = {
        {cliFuncBackup, true, "OTHER"},   {cliFuncBackup, false, ""},         {cliFuncSelective, false, ""},
        {cliFuncArchive, true, "OTHER"},  {cliFuncArchive, false, "DEFAULT"}, // an unbound file is archived under the default class
        {cliFuncRestore, false, "OTHER"}, // a stored object shows the class it is bound to on the server
    };
    for (const Case &c : cases) {
        DcgClientFileSystemTree tree(c.operation);
        void *vol = tree.cgInsSibling(nullptr, tree.cgCreateVolNode(const_cast<char *>("/v"), selNone));
        void *file = tree.cgInsPet(
            vol, tree.cgCreateFileNode(const_cast<char *>("/f"), c.bound ? &bound : &unbound, nullptr, selNone));
        DListDrawingFile engine;
        DDrawOptions options;
        options.operationType = c.operation;
        char text[256];
        engine.ciColumnText(tree.cgGetDataItem(file), &options, COL_MGMTCLASS, true, text, sizeof text);
        EXPECT_STREQ(text, c.shown) << c.operation << " bound " << c.bound;
    }
}

TEST(FileColumns, InPathDisplayTheNameColumnsAfterTheFirstShowThePath)
{
    Attrib attrib{};
    DcgObjectNode node{};
    node.type = nodeFile;
    node.name = const_cast<char *>("/x");
    node.attrib = &attrib;
    DListDrawingFile engine;
    DDrawOptions options;
    char path[] = "/v/dir/";
    char first[64], second[64];
    engine.ciDisplayPath(bTrue, path);
    engine.ciColumnText(&node, &options, COL_NAME, true, first, sizeof first);
    engine.ciColumnText(&node, &options, COL_NAME, false, second, sizeof second);
    EXPECT_STREQ(first, "x");
    EXPECT_STREQ(second, "/v/dir/");
    engine.ciDisplayPath(bFalse, nullptr);
    engine.ciColumnText(&node, &options, COL_NAME, false, second, sizeof second);
    EXPECT_STREQ(second, "x");
}

} // namespace
