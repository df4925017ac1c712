// The local tree over scratch directories named by a mount-table file: the machine's three groups, each
// group's file spaces in the reverse of the table's order (read from the table once however often the group
// is opened), a directory's entries in name order as children and files with their expand symbols by the
// style bits, an unreadable directory, a load stopped by the callback, a file space whose name is not unique,
// the status text of a read, and the preparation of a machine selected as a whole. A failed or stopped read
// leaves no entry and no memory pool behind.
#include <gtest/gtest.h>
#include "client/comgui/dcgcltree.h"
#include "tests/client/comgui/treefixture.h"
#include "tests/support/extcmd.h"
#include "tests/support/tracecapture.h"
#include "common/ba/corrctab.h"
#include "common/filem/filespec.h"
#include "common/fs/fslist.h"
#include "common/opt/optobj.h"
#include <algorithm>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace treefixture;

// Reads as an ordinary user while it lives, when the test runs as the super-user (who may read anything).
class AsOrdinaryUser {
public:
    // The second call is made only for the super-user, so switched_ is true only when the identity
    // really changed. Only the effective user changes, which lets the destructor go back to 0.
    AsOrdinaryUser() : switched_(geteuid() == 0 && seteuid(65534) == 0) {}
    ~AsOrdinaryUser()
    {
        // A non-fatal check is needed here, because the fatal assertions of the test library
        // return from the function and cannot be used in a destructor.
        if (switched_) { EXPECT_EQ(seteuid(0), 0); }
    }

private:
    bool switched_;
};

class LocalTreeTest : public ::testing::Test {
protected:
    vrktest::TempDir dir;
    tracecapture::TraceCapture messages;
    optionObject *options = nullptr;
    DcgClientFileSystemTree *tree = nullptr;
    std::string base, local, second, remote, cdrom;
    void *machine = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(dir.ok());
        ASSERT_TRUE(messages.openMessages());
        base = dir.file("");
        base.pop_back();
        // Others must be able to pass through the scratch directory. Without this, a read as an
        // ordinary user could fail on the way, and the error would prove nothing about /locked.
        chmod(base.c_str(), 0755);
        local = dir.file("local");
        second = dir.file("second");
        remote = dir.file("remote");
        cdrom = dir.file("cdrom");
        for (auto &d : {local, second, remote, cdrom}) ASSERT_EQ(mkdir(d.c_str(), 0755), 0);
        // The order matters: mkdir makes no parents, so /c has to come before /c/deeper.
        for (const char *d : {"/B", "/a", "/c", "/onlyfiles", "/empty", "/locked", "/c/deeper"})
            ASSERT_EQ(mkdir((local + d).c_str(), 0755), 0);
        for (const char *f : {"/.dot", "/x", "/Y", "/onlyfiles/f", "/c/g"}) std::ofstream(local + f) << "data";
        chmod((local + "/locked").c_str(), 0);
        // Two ext4 lines fill the Local group, the nfs line Network and the iso9660 line Removable
        // media. Local stands before second here, and the tests expect the reverse, so moving a
        // line changes their results.
        std::ofstream(dir.file("mounts")) << "/dev/sda1 " << local << " ext4 rw 0 0\n"
                                          << "/dev/sda2 " << second << " ext4 rw 0 0\n"
                                          << "host:/x " << remote << " nfs rw 0 0\n"
                                          << "/dev/sr0 " << cdrom << " iso9660 ro 0 0\n";
        options = new_optionObject(CLIENT_BACKUP, nullptr);
        // The global pointer is set before the tree is made and cleared again in TearDown, so that
        // no later test sees options that are already deleted.
        optionObjectP = options;
        fsSetMountTablePath(dir.file("mounts").c_str());
        tree = new DcgClientFileSystemTree(cliFuncBackup);
    }
    void TearDown() override
    {
        delete tree;
        // The mode is restored while the scratch directory still exists; the dir member is
        // destroyed after TearDown. An ordinary user could not list a directory of mode 0 in order
        // to clear it.
        chmod((local + "/locked").c_str(), 0755);
        fsSetMountTablePath(nullptr);
        delete_optionObject(options);
        optionObjectP = nullptr;
    }
    void makeMachine(vrSelState_t state)
    {
        // The selection state is given before the node is loaded, because loading creates the
        // groups and a whole selection is passed on to them then.
        machine = tree->cgInsSibling(nullptr, tree->cgCreateMachineNode(const_cast<char *>("NODE1"), state));
        ASSERT_NE(machine, nullptr);
        ASSERT_EQ(tree->cgLoadNode(machine, bTrue, bFalse), 0);
    }
    void *localGroup() { return at(*tree, {"Local"}); }
    // The local file space opened, the tree's style bits as given.
    void *openLocal(unsigned style)
    {
        // The style is set before anything is read, so the expand symbols of the entries are
        // decided with it in force.
        tree->cgSetStyleFlags(style);
        makeMachine(selNone);
        EXPECT_EQ(tree->cgLoadNode(localGroup(), bTrue, bFalse), 0);
        void *vol = at(*tree, {"Local", local});
        EXPECT_NE(vol, nullptr);
        EXPECT_EQ(tree->cgLoadNode(vol, bTrue, bFalse), 0);
        return vol;
    }
};

TEST_F(LocalTreeTest, MachineGroupsAndVolumes)
{
    makeMachine(selWhole);
    EXPECT_EQ(children(*tree, machine), (std::vector<std::string>{"Network", "Removable media", "Local"}));
    for (void *g = tree->cgGetChild(machine); g; g = tree->cgGetSibling(g))
        EXPECT_EQ(tree->cgGetSelectionState(g), selWhole) << "the machine's state passes on";

    // Twice opened (the first time stopped by the user), the table is asked once: each volume shows once.
    tree->cgRegisterCallback([](char *, int count, void *) { return count == 1 ? 101 : 0; }, nullptr);
    EXPECT_EQ(tree->cgLoadNode(localGroup(), bTrue, bFalse), 101);
    EXPECT_TRUE(children(*tree, localGroup()).empty());
    tree->cgRegisterCallback(nullptr, nullptr);
    ASSERT_EQ(tree->cgLoadNode(localGroup(), bTrue, bFalse), 0);
    EXPECT_EQ(children(*tree, localGroup()), (std::vector<std::string>{second, local})) << "reverse of the table";
    // The state has come down two levels, from the machine to its group and from the group to the
    // file space.
    EXPECT_EQ(tree->cgGetSelectionState(at(*tree, {"Local", local})), selWhole);
    ASSERT_EQ(tree->cgLoadNode(at(*tree, {"Network"}), bTrue, bFalse), 0);
    EXPECT_EQ(children(*tree, at(*tree, {"Network"})), std::vector<std::string>{remote});
    // The three are second, local and remote. The removable group has not been opened, so cdrom is
    // not entered yet, and the stopped first load has left no double entries.
    EXPECT_EQ(tree->cgGetCorrTable()->ctGetNumEntries(tree->cgGetCorrTable()), 3u);

    // A machine in state 1 or 2 passes nothing on.
    delete tree;
    tree = new DcgClientFileSystemTree(cliFuncBackup);
    machine = tree->cgInsSibling(nullptr, tree->cgCreateMachineNode(const_cast<char *>("NODE1"), selNone));
    tree->cgSetSelectionState(machine, selPartly, bFalse);
    ASSERT_EQ(tree->cgLoadNode(machine, bTrue, bFalse), 0);
    EXPECT_EQ(tree->cgGetSelectionState(localGroup()), selNone);
}

TEST_F(LocalTreeTest, DirectoryEntriesInNameOrder)
{
    void *vol = openLocal(cgStyleAnyEntryExpands);
    // Names sort by character code, so capitals come before small letters: /B before /a, and among
    // the files /.dot, /Y, /x. Directories become children and files become pets, each list sorted
    // by itself.
    EXPECT_EQ(children(*tree, vol), (std::vector<std::string>{"/B", "/a", "/c", "/empty", "/locked", "/onlyfiles"}));
    EXPECT_EQ(pets(*tree, vol), (std::vector<std::string>{"/.dot", "/Y", "/x"}));
    EXPECT_EQ(tree->cgIsCollapsable(at(*tree, {"Local", local, "/onlyfiles"})), bTrue) << "any entry expands";
    EXPECT_EQ(tree->cgIsCollapsable(at(*tree, {"Local", local, "/c"})), bTrue);
    EXPECT_EQ(tree->cgIsCollapsable(at(*tree, {"Local", local, "/empty"})), bFalse);

    auto *x = static_cast<DcgObjectNode *>(tree->cgGetDataItem(at(*tree, {"Local", local, "/x"})));
    ASSERT_NE(x->attrib, nullptr);
    // The attributes come with the directory read; the four bytes are the word "data" written in
    // SetUp.
    EXPECT_EQ(x->attrib->size.lo, 4u);

    void *c = at(*tree, {"Local", local, "/c"});
    // Reading the file space has only found out whether /c has entries. Its own nodes appear with
    // this second load.
    ASSERT_EQ(tree->cgLoadNode(c, bTrue, bFalse), 0);
    EXPECT_EQ(children(*tree, c), std::vector<std::string>{"/deeper"});
    EXPECT_EQ(pets(*tree, c), std::vector<std::string>{"/g"});

    // The engine gets the file space through which the file system is reached.
    fileSpec_t *spec = fmNewFileSpec("", "", "");
    unsigned char type = 0;
    void *entry = nullptr;
    // The node's path is split into three parts: the file space, the directory below it and the
    // last name, the latter two keeping their leading slash. The entry handed back is the one the
    // correlation table holds for that file space.
    ASSERT_EQ(tree->cgGetAsFileSpec(at(*tree, {"Local", local, "/c", "/g"}), spec, &type, &entry), 0);
    EXPECT_STREQ(spec->fs, local.c_str());
    EXPECT_STREQ(spec->hl, "/c");
    EXPECT_STREQ(spec->ll, "/g");
    EXPECT_EQ(type, nodeFile);
    EXPECT_EQ(entry, tree->cgGetCorrTable()->ctFindItem(tree->cgGetCorrTable(), nullptr, nullptr, local.c_str()));
    fmDeleteFileSpec(spec);
}

TEST_F(LocalTreeTest, ExpandSymbolsWithoutTheStyleBit)
{
    void *vol = openLocal(0);
    EXPECT_EQ(tree->cgIsCollapsable(at(*tree, {"Local", local, "/onlyfiles"})), bFalse) << "files alone do not";
    // /c holds both /deeper and the file /g; here it is the directory that earns the symbol.
    EXPECT_EQ(tree->cgIsCollapsable(at(*tree, {"Local", local, "/c"})), bTrue);
    EXPECT_EQ(tree->cgIsCollapsable(vol), bTrue);
}

TEST_F(LocalTreeTest, UnreadableAndStoppedReadsLeaveNothingBehind)
{
    openLocal(cgStyleAnyEntryExpands);
    void *locked = at(*tree, {"Local", local, "/locked"});
    // Taken after the file space is open, so pools that belong to the tree itself are already in
    // the figure and only a leftover of the reads below would change it.
    int pools = poolsInUse();
    {
        // The scope ends the changed identity right after the one read that needs it; the later
        // loads run as the original user.
        AsOrdinaryUser user;
        EXPECT_EQ(tree->cgLoadNode(locked, bTrue, bFalse), 106);
    }
    // A failed node stays unloaded, so a later attempt reads the directory again.
    EXPECT_EQ(tree->cgIsNodeLoaded(locked), bFalse);
    EXPECT_EQ(poolsInUse(), pools);

    void *c = at(*tree, {"Local", local, "/c"});
    tree->cgRegisterCallback([](char *, int count, void *) { return count == 1 ? 101 : 0; }, nullptr);
    EXPECT_EQ(tree->cgLoadNode(c, bTrue, bFalse), 101);
    EXPECT_TRUE(children(*tree, c).empty());
    EXPECT_EQ(poolsInUse(), pools);
    // /c has one directory and one file. Stopping at count 2 means /deeper has already been read,
    // and it must be dropped along with /g.
    tree->cgRegisterCallback([](char *, int count, void *) { return count == 2 ? 101 : 0; }, nullptr);
    EXPECT_EQ(tree->cgLoadNode(c, bTrue, bFalse), 101) << "stopped among the files";
    EXPECT_TRUE(children(*tree, c).empty());
    EXPECT_TRUE(pets(*tree, c).empty());
    EXPECT_EQ(poolsInUse(), pools);

    tree->cgRegisterCallback(nullptr, nullptr);
    ASSERT_EQ(tree->cgLoadNode(c, bTrue, bFalse), 0);
    EXPECT_EQ(children(*tree, c), std::vector<std::string>{"/deeper"});
    EXPECT_EQ(pets(*tree, c), std::vector<std::string>{"/g"});
    // The figure also holds after a successful read, so a load gives back any pool it takes before
    // it returns.
    EXPECT_EQ(poolsInUse(), pools);
}

TEST_F(LocalTreeTest, AFileSpaceNameThatIsNotUnique)
{
    makeMachine(selNone);
    ASSERT_EQ(tree->cgLoadNode(localGroup(), bTrue, bFalse), 0);
    void *vol = at(*tree, {"Local", local});
    // The volume node's volumeId points at its entry in the correlation table. Setting the flag
    // there makes the name count as ambiguous without a second file space of that name.
    auto *entry = static_cast<_CorrCInfo *>(static_cast<DcgVolumeNode *>(tree->cgGetDataItem(vol))->volumeId);
    entry->duplicateName = 1;
    // The refusal is not an error to the caller: the load returns 0, with no children and no
    // expand symbol.
    EXPECT_EQ(tree->cgLoadNode(vol, bTrue, bFalse), 0);
    EXPECT_EQ(tree->cgIsNodeLoaded(vol), bTrue) << "refused once, then marked loaded";
    EXPECT_TRUE(children(*tree, vol).empty());
    EXPECT_EQ(tree->cgIsCollapsable(vol), bFalse);
}

TEST_F(LocalTreeTest, StatusTextOfARead)
{
    RecordingController controller;
    // The controller has to be attached before the loads, since the texts are sent while they run.
    tree->cgSetController(&controller);
    openLocal(0);
    ASSERT_FALSE(controller.texts.empty());
    EXPECT_NE(std::find(controller.texts.begin(), controller.texts.end(), "Reading " + local), controller.texts.end());
}

TEST_F(LocalTreeTest, AMachineSelectedAsAWholeYieldsItsVolumes)
{
    makeMachine(selWhole);
    // The groups exist, but their file spaces have not been read. Preparing loads them, hands the
    // whole selection down to them and leaves the machine and its groups at selContents.
    ASSERT_EQ(tree->cgPrepareNodesForOperation(), 0);
    EXPECT_EQ(tree->cgGetSelectionState(machine), selContents);
    std::vector<std::string> items;
    // A null cursor starts the walk, and each call moves it to the next selected node until the
    // result is no longer bTrue.
    for (void *cursor = nullptr; tree->cgGetNextSelection(&cursor, bFalse) == bTrue;) {
        EXPECT_EQ(tree->cgGetNodeType(cursor), nodeVolume);
        items.push_back(tree->cgGetNodeName(cursor));
    }
    // The file spaces follow the order of the groups, Network, Removable media, Local, and within
    // Local the reverse of the table. Neither the machine nor a group is yielded itself, so
    // nothing is processed twice.
    EXPECT_EQ(items, (std::vector<std::string>{remote, cdrom, second, local}));
    for (void *g = tree->cgGetChild(machine); g; g = tree->cgGetSibling(g))
        EXPECT_EQ(tree->cgGetSelectionState(g), selContents);
    EXPECT_EQ(tree->cgIsNodeLoaded(at(*tree, {"Local", local})), bFalse) << "a whole volume is not read";
}

} // namespace
