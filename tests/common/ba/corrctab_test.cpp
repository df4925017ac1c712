// The client file-space table over a mount-table file naming scratch directories: the fill by kind, the
// selection masks (and the cluster-node rule), lookups by identifier, name and access, the addition of one
// operand's file space only once, a file space that cannot be examined, and the release of the table.
#include "common/ba/corrctab.h"
#include "common/filem/filespec.h"
#include "common/fs/fslist.h"
#include "common/nls/nlmsg.h"
#include "common/opt/optobj.h"
#include "tests/support/extcmd.h"
#include "tests/support/tracecapture.h"
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Fills a client file-space table from a private mount-table file and checks what it selects,
// finds and adds. SetUp makes three scratch directories and names them in that file as an ext4, an
// nfs and an iso9660 mount, so the expected names don't come from the host's own mounts. The tests
// call the table through its function pointers with the table itself as first argument, and
// selected() turns a mask into a list of names. The options pointer and the mount-table path are
// global, so TearDown resets both.
class CorrCTableTest : public ::testing::Test {
protected:
    vrktest::TempDir dir;
    tracecapture::TraceCapture messages;
    optionObject *options = nullptr;
    CorrCTable *table = nullptr;
    std::string local, remote, cdrom;

    void SetUp() override
    {
        ASSERT_TRUE(dir.ok());
        ASSERT_TRUE(messages.openMessages());
        local = dir.file("local");
        remote = dir.file("remote");
        cdrom = dir.file("cdrom");
        for (auto &d : {local, remote, cdrom}) ASSERT_EQ(mkdir(d.c_str(), 0700), 0);
        std::ofstream(dir.file("mounts")) << "/dev/sda1 " << local << " ext4 rw 0 0\n"
                                          << "host:/x " << remote << " nfs rw 0 0\n"
                                          << "/dev/sr0 " << cdrom << " iso9660 ro 0 0\n";
        options = new_optionObject(CLIENT_BACKUP, nullptr);
        optionObjectP = options;
        fsSetMountTablePath(dir.file("mounts").c_str());
        table = new_CorrCTable();
        ASSERT_NE(table, nullptr);
    }
    void TearDown() override
    {
        // gtest runs TearDown even after a fatal failure in SetUp; the table is then still null,
        // which delete_CorrCTable accepts.
        delete_CorrCTable(table);
        fsSetMountTablePath(nullptr);
        delete_optionObject(options);
        optionObjectP = nullptr;
    }
    std::vector<std::string> selected(uint16_t mask)
    {
        std::vector<std::string> names;
        // Null starts the walk, the previous entry continues it, and null coming back ends it.
        for (_CorrCInfo *e = table->ctGetNextItem(table, nullptr, mask); e; e = table->ctGetNextItem(table, e, mask))
            names.push_back(table->ctGetFilespaceName(table, e));
        return names;
    }
};

TEST_F(CorrCTableTest, FillSelectAndFind)
{
    ASSERT_EQ(table->ctGetTable(table, CT_SEL_LOCAL | CT_SEL_REMOTE | CT_SEL_REMOVABLE), 0);
    ASSERT_EQ(table->ctGetNumEntries(table), 3u);

    struct {
        uint16_t mask;
        std::vector<std::string> names;
    } cases[] = {
        {CT_SEL_LOCAL, {local}},
        {CT_SEL_REMOTE, {remote}},
        {CT_SEL_REMOVABLE, {cdrom}},
        {CT_SEL_LOCAL | CT_SEL_REMOVABLE, {local, cdrom}},
        {CT_SEL_ALL, {local, remote, cdrom}},
        {0, {}},
    };
    // A mask is a set of kinds: local and removable together give the first and third entries, and
    // a zero mask selects nothing.
    for (auto &c : cases) EXPECT_EQ(selected(c.mask), c.names) << "mask " << c.mask;

    _CorrCInfo *r = table->ctFindItem(table, nullptr, remote.c_str(), nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(table->ctGetFilespaceAccess(table, r), remote.c_str());
    EXPECT_STREQ(table->ctGetFilespaceType(table, r), "NFS");
    EXPECT_EQ(r->remote, 1u);
    EXPECT_EQ(r->driveType, 2u);
    EXPECT_EQ(table->ctGetcorrCID(table, r), r);
    // An entry passed as identifier decides the lookup before the name is looked at: "ignored"
    // matches nothing, yet r comes back.
    EXPECT_EQ(table->ctFindItem(table, r, "ignored", nullptr), r);
    EXPECT_EQ(table->ctFindItem(table, nullptr, nullptr, cdrom.c_str())->removable, 1u);
    EXPECT_EQ(table->ctFindItem(table, nullptr, "/no/such", nullptr), nullptr);
    // The name, when given, is the key even when the access would match.
    EXPECT_EQ(table->ctFindItem(table, nullptr, "/no/such", local.c_str()), nullptr);
    // Without a key, or with empty ones, the lookup finds nothing instead of falling back to some
    // first entry.
    EXPECT_EQ(table->ctFindItem(table, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(table->ctFindItem(table, nullptr, "", ""), nullptr);

    EXPECT_EQ(table->ctGetAssociatedFsID(table, r), 0u);
    table->ctSetAssociatedFsID(table, r, 42);
    EXPECT_EQ(table->ctGetAssociatedFsID(table, r), 42u);
    EXPECT_EQ(table->ctIsClusterDisk(table, r), 0u);
    char drive[3] = {'x', 'x', 'x'};
    table->ctGetDriveLetter(table, r, drive);
    EXPECT_EQ(drive[1], ':');
    EXPECT_EQ(drive[2], '\0');

    // On a cluster node only cluster disks are offered, and none of these is one.
    options->optP->bClusterNode = 1;
    // The table was filled before the flag was set, so the rule is applied at selection time and
    // not during the fill.
    EXPECT_TRUE(selected(CT_SEL_ALL).empty());
    options->optP->bClusterNode = 0;

    EXPECT_EQ(table->ctRemTable(table), 0);
    EXPECT_EQ(table->ctGetNumEntries(table), 0u);
    EXPECT_EQ(table->ctGetNextItem(table, nullptr, CT_SEL_ALL), nullptr);
}

TEST_F(CorrCTableTest, FillByKind)
{
    ASSERT_EQ(table->ctGetTable(table, CT_SEL_REMOTE), 0);
    // Selecting with CT_SEL_ALL shows that the fill itself left out the other two mounts.
    EXPECT_EQ(selected(CT_SEL_ALL), std::vector<std::string>{remote});
    // A second fill adds what it finds, in order.
    ASSERT_EQ(table->ctGetTable(table, CT_SEL_LOCAL), 0);
    // The order is that of the fills: the remote entry stays first although the local mount stands
    // above it in the file.
    EXPECT_EQ(selected(CT_SEL_ALL), (std::vector<std::string>{remote, local}));
}

TEST_F(CorrCTableTest, CheckAddOncePerAccess)
{
    fileSpec_t *spec = fmNewFileSpec(local.c_str(), "/a", "/b");
    _CorrCInfo *first = nullptr;
    ASSERT_EQ(table->ctCheckAddFileSpace(table, spec, &first), 0);
    ASSERT_NE(first, nullptr);
    // The call also links the specification to its entry, besides returning the entry through the
    // last argument.
    EXPECT_EQ(spec->corrEntry, first);
    EXPECT_STREQ(first->name, local.c_str());
    EXPECT_STREQ(first->access, local.c_str());
    EXPECT_STREQ(first->type, "EXT4");
    EXPECT_EQ(first->namePresent, 1u);
    EXPECT_EQ(first->duplicateName, 0u);
    EXPECT_STREQ(first->label, local.c_str());

    _CorrCInfo *again = nullptr;
    ASSERT_EQ(table->ctCheckAddFileSpace(table, spec, &again), 0);
    EXPECT_EQ(again, first);
    EXPECT_EQ(table->ctGetNumEntries(table), 1u);

    // A file space that cannot be examined adds nothing and leaves the identifier alone.
    fileSpec_t *gone = fmNewFileSpec(dir.file("gone").c_str(), "", "");
    // Starts from a real entry instead of null, so that a failing call that wrote to it would be
    // noticed.
    _CorrCInfo *untouched = first;
    EXPECT_EQ(table->ctCheckAddFileSpace(table, gone, &untouched), CT_RC_FS_NOT_EXAMINED);
    EXPECT_EQ(untouched, first);
    EXPECT_EQ(table->ctGetNumEntries(table), 1u);

    fileSpec_t *other = fmNewFileSpec(remote.c_str(), "", "");
    _CorrCInfo *second = nullptr;
    ASSERT_EQ(table->ctCheckAddFileSpace(table, other, &second), 0);
    EXPECT_NE(second, first);
    EXPECT_EQ(selected(CT_SEL_ALL), (std::vector<std::string>{local, remote}));
    fmDeleteFileSpec(spec);
    fmDeleteFileSpec(gone);
    fmDeleteFileSpec(other);
}

TEST(CorrCTableLife, DeleteNullAndEmpty)
{
    // This test has no fixture: creating, asking and deleting an empty table needs no fill first.
    delete_CorrCTable(nullptr);
    CorrCTable *t = new_CorrCTable();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->ctGetNumEntries(t), 0u);
    EXPECT_EQ(t->ctFindItem(t, nullptr, "/x", nullptr), nullptr);
    delete_CorrCTable(t);
}

} // namespace
