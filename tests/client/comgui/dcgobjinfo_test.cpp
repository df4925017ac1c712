// The object information of tree nodes, with the session's policy set from the loopback test server: a file
// of a restore tree (size, dates, the backup date of its version, its class), a server file space that never
// completed a backup (also in the file-space delete tree), a machine, a local file with and without a binding,
// a local file space's figures, and a node without a tree.
#include <gtest/gtest.h>
#include "client/comgui/dcgappst.h"
#include "client/comgui/dcgcltree.h"
#include "client/comgui/dcgobjinfo.h"
#include "client/comgui/dcgsoup.h"
#include "client/comgui/dcgsrvtree.h"
#include "tests/client/comgui/srvtreefixture.h"
#include "common/ba/corrctab.h"
#include "common/pol/polset.h"
#include "common/ut/dates.h"
#include <string>

namespace {

using namespace treefixture;

// The text is copied out of the local buffer into the returned string, so a caller may keep it.
std::string dateText(const nfDate &d)
{
    char text[40];
    return dateNfDateToString(&d, text);
}

// Expected text for a date that holds no moment. It goes through the same formatter as the real
// dates, so the tests need no literal for it.
std::string minusInfinityText()
{
    nfDate d;
    dateSetMinusInfinite(&d);
    return dateText(d);
}

class ObjectInfoTest : public srvtreefixture::PolicyClassFixture {
protected:
    // Stores a file version whose attribute block carries the size and modification time; the tree
    // later reads both back from that block. The block must outlive the transaction, because the
    // lambda takes it by reference, and must stay below 65536 bytes, because its length is passed
    // in 16 bits. Returns the transaction's result, 0 on success.
    int storeFile(const char *hl, const char *ll, uint32_t bytes, int32_t mtime)
    {
        auto block = bafixture::wireBlock(bafixture::objectAttrib(ATTR_TYPE_FILE, bytes, mtime));
        return txn([&] {
            return cuBackIns(sess, name(hl, ll), CU_OBJ_FILE, classId, bafixture::kCopyGroup, "", block.data(),
                             static_cast<uint16_t>(block.size()), 0, 0, CU_MOUNTWAIT_NO);
        });
    }
};

TEST_F(ObjectInfoTest, RestoreTreeFileFileSpaceAndMachine)
{
    ASSERT_EQ(storeBackup("", "/d", CU_OBJ_DIR, 1), 0);
    ASSERT_EQ(storeFile("/d", "/f", 2048, 1000000000), 0);
    DcgServerFileSystemTree tree(sess, cliFuncRestore);
    void *machine = tree.cgInsSibling(nullptr, tree.cgCreateMachineNode(const_cast<char *>("ALPHA"), selNone));
    // Machine, file space and directory are loaded in turn, each before a node below it is looked
    // up.
    ASSERT_EQ(tree.cgLoadNode(machine, bTrue, bFalse), 0);
    void *vol = at(tree, {fsName});
    ASSERT_EQ(tree.cgLoadNode(vol, bTrue, bFalse), 0);
    void *d = at(tree, {fsName, "/d"});
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(tree.cgLoadNode(d, bTrue, bFalse), 0);
    void *f = at(tree, {fsName, "/d", "/f"});
    ASSERT_NE(f, nullptr);

    auto *record = static_cast<DcgObjectNode *>(tree.cgGetDataItem(f));
    DcgObjectInformation info(record, f, &tree);
    EXPECT_EQ(info.operationType, static_cast<uint32_t>(cliFuncRestore));
    // The name is the last part alone, while the path joins the file space and the directory and
    // leaves the file's own name out.
    EXPECT_STREQ(info.name, "/f");
    EXPECT_STREQ(info.path, "/fs/d");
    EXPECT_STREQ(info.kind, "File");
    // 2048 bytes / 1024 = 2.00 KB.
    EXPECT_STREQ(info.size, "2.00 KB");
    EXPECT_STREQ(info.managementClass, "OTHER");
    nfDate mtime;
    // The expected date is decoded from the node's own attributes, so the check doesn't depend on
    // how 1000000000 is written as text.
    fioAttrToNfdate(record->attrib, &mtime, ATTR_DATE_MTIME);
    EXPECT_EQ(info.modified, dateText(mtime));
    EXPECT_EQ(info.accessed, dateText(mtime));
    // A server file without a creation date shows the formatted minus-infinite date, not the "-"
    // that stands for a field that doesn't apply.
    EXPECT_EQ(info.created, minusInfinityText());
    // The backup date comes from the server's entry for the version, not from the file's
    // attributes.
    EXPECT_EQ(info.backup, dateText(record->serverAttrib->date1));

    DcgObjectInformation space(tree.cgGetDataItem(vol), vol, &tree);
    EXPECT_STREQ(space.kind, "File space (EXT4)");
    EXPECT_STREQ(space.backup, "-") << "never completed a backup";
    EXPECT_STREQ(space.size, "-");

    // The file-space delete tree is a server tree too: its volumes are server entries.
    DcgServerFileSystemTree deleting(sess, cliFuncFsDelete);
    void *top = deleting.cgInsSibling(nullptr, deleting.cgCreateMachineNode(const_cast<char *>("ALPHA"), selNone));
    ASSERT_EQ(deleting.cgLoadNode(top, bFalse, bFalse), 0);
    void *deletingVol = at(deleting, {fsName});
    DcgObjectInformation toDelete(deleting.cgGetDataItem(deletingVol), deletingVol, &deleting);
    EXPECT_STREQ(toDelete.kind, "File space (EXT4)");
    EXPECT_STREQ(toDelete.size, "-");

    DcgObjectInformation node(tree.cgGetDataItem(machine), machine, &tree);
    EXPECT_STREQ(node.name, "ALPHA");
    EXPECT_STREQ(node.kind, "Machine");
    // A machine node has only a name and a kind; the other text fields must fall back to "-".
    const char *others[] = {node.path,     node.size,   node.created,        node.modified,
                            node.accessed, node.backup, node.managementClass};
    for (const char *t : others) EXPECT_STREQ(t, "-");
}

TEST_F(ObjectInfoTest, LocalTreesAndNoTree)
{
    DcgClientFileSystemTree backup(cliFuncBackup), archive(cliFuncArchive);
    // Both local trees get the same nodes and the same checks; only the class shown for the
    // unbound file differs between them.
    for (DcgClientFileSystemTree *t : {&backup, &archive}) {
        void *vol = t->cgInsSibling(nullptr, t->cgCreateVolNode(const_cast<char *>("/v"), selNone));
        Attrib bound{}, unbound{};
        // The bound entry has both the flag and the class id set, while the unbound one leaves
        // both at zero.
        bound.flags = 0x20;
        bound.mcId = classId;
        // The second member holds the low part of the size. 10 bytes stay below 1 KB, so the text
        // is the bare number without a unit.
        bound.size = {0, 10};
        void *b = t->cgInsPet(vol, t->cgCreateFileNode(const_cast<char *>("/bound"), &bound, nullptr, selNone));
        void *u = t->cgInsPet(vol, t->cgCreateFileNode(const_cast<char *>("/free"), &unbound, nullptr, selNone));
        DcgObjectInformation withClass(t->cgGetDataItem(b), b, t);
        EXPECT_STREQ(withClass.managementClass, "OTHER");
        EXPECT_STREQ(withClass.size, "10");
        EXPECT_STREQ(withClass.backup, "-") << "a local tree has no server version";
        DcgObjectInformation without(t->cgGetDataItem(u), u, t);
        // Unbound, an archive takes the default class (the policy set names it DEFAULT); a backup shows none.
        EXPECT_STREQ(without.managementClass, t == &archive ? "DEFAULT" : "-");
    }

    // The volume node is pointed at this local entry, so the entry has to be in scope while the
    // information is built. 3 * 1024 * 1024 bytes give "3.00 MB", and the used percentage is
    // appended as it stands.
    _CorrCInfo entry{};
    entry.type = const_cast<char *>("EXT4");
    entry.fsCapacity = {0, 3 * 1024 * 1024};
    entry.fsPercntUsed = 25;
    // "/v" was the first node inserted at the top level, so it is the root.
    void *vol = backup.cgGetRoot();
    static_cast<DcgVolumeNode *>(backup.cgGetDataItem(vol))->volumeId = &entry;
    DcgObjectInformation space(backup.cgGetDataItem(vol), vol, &backup);
    EXPECT_STREQ(space.kind, "File space (EXT4)");
    EXPECT_STREQ(space.size, "3.00 MB, 25% in use");

    // Without a tree the operation is unknown and no kind can be told, but the name still comes
    // from the record.
    DcgObjectInformation alone(backup.cgGetDataItem(vol), vol, nullptr);
    EXPECT_EQ(alone.operationType, static_cast<uint32_t>(cliFuncNone));
    EXPECT_STREQ(alone.name, "/v");
    EXPECT_STREQ(alone.kind, "-");
    // With no record either, even the name falls back to "-".
    DcgObjectInformation empty(nullptr, nullptr, nullptr);
    EXPECT_STREQ(empty.name, "-");
}

} // namespace
