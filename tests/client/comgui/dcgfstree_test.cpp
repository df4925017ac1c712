// The file-system tree over a scripted reader: what node creation stores, the paths and names built for the
// engine and their limits, the load with its guard against nested loads, a failed or stopped load that takes
// back what it added (no entry twice after the next open), the lookup of a typed path, and the directories
// added along a path.
#include <gtest/gtest.h>
#include "tests/client/comgui/treefixture.h"
#include "tests/support/tracecapture.h"
#include "common/filem/filespec.h"
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace treefixture;

class FsTreeTest : public ::testing::Test {
protected:
    tracecapture::TraceCapture messages;
    ScriptedTree tree;
    void *machine = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(messages.openMessages());
        machine = tree.cgInsSibling(nullptr, tree.cgCreateMachineNode(const_cast<char *>("m"), selNone));
        ASSERT_NE(machine, nullptr);
    }
    void *add(void *parent, DcgBaseNode *n) { return tree.cgInsChild(parent, n); }
    void *addVolume(void *parent, const char *name)
    {
        return add(parent, tree.cgCreateVolNode(const_cast<char *>(name), selNone));
    }
    void *addDirectory(void *parent, const char *name)
    {
        return add(parent, tree.cgCreateDirNode(const_cast<char *>(name), nullptr, nullptr, bTrue, selNone));
    }
    void *addFile(void *parent, const char *name)
    {
        return tree.cgInsPet(parent, tree.cgCreateFileNode(const_cast<char *>(name), nullptr, nullptr, selNone));
    }
    struct Parts {
        int rc;
        std::string fs, path, name;
    };
    Parts parts(void *node)
    {
        char fs[DCG_FS_SIZE] = "x", path[DCG_PATH_SIZE] = "x", name[DCG_NAME_SIZE] = "x";
        int rc = tree.cgGetFilespacePath(node, bTrue, fs, path, name, nullptr);
        return {rc, fs, path, name};
    }
};

TEST_F(FsTreeTest, CreationStoresOnlyTheUsersStates)
{
    struct {
        vrSelState_t asked, stored;
    } cases[] = {{selNone, selNone}, {selPartly, selNone}, {selContents, selNone}, {selWhole, selWhole}};
    for (auto &c : cases) {
        DcgBaseNode *d = tree.cgCreateDirNode(const_cast<char *>("/d"), nullptr, nullptr, bFalse, c.asked);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->selection, c.stored) << c.asked;
        EXPECT_EQ(d->marks, markVisible);
        cgDeleteNodeRecord(d);
    }
    EXPECT_EQ(tree.cgCreateDirNode(const_cast<char *>("/"), nullptr, nullptr, bTrue, selNone), nullptr);

    Attrib a{};
    a.plat.mtime = 42;
    DcgBaseNode *f = tree.cgCreateFileNode(const_cast<char *>("/f"), &a, nullptr, selWhole);
    auto *object = static_cast<DcgObjectNode *>(f);
    ASSERT_NE(object->attrib, nullptr);
    EXPECT_NE(object->attrib, &a) << "a copy of its own";
    EXPECT_EQ(object->attrib->plat.mtime, 42);
    EXPECT_EQ(object->serverAttrib, nullptr);
    EXPECT_EQ(f->marks, markVisible);
    cgDeleteNodeRecord(f);

    EXPECT_EQ(tree.cgGetDataItem(machine)->marks, markVisible | markCollapsable);
}

TEST_F(FsTreeTest, PathsOfNodes)
{
    void *local = add(machine, tree.cgCreateLocalNode(const_cast<char *>("Local"), selNone));
    void *root = addVolume(local, "/");
    void *etc = addDirectory(root, "/etc");
    void *home = addVolume(local, "/home");
    void *user = addDirectory(home, "/user");
    void *profile = addFile(user, "/.profile");

    struct {
        void *node;
        std::string fs, path, name;
    } cases[] = {
        {etc, "/", "/etc", ""}, {user, "/home", "/user", ""}, {profile, "/home", "/user", "/.profile"},
        {local, "", "", ""},    {machine, "", "", ""},
    };
    for (auto &c : cases) {
        Parts p = parts(c.node);
        EXPECT_EQ(p.rc, 0);
        EXPECT_EQ(p.fs, c.fs);
        EXPECT_EQ(p.path, c.path);
        EXPECT_EQ(p.name, c.name) << c.fs << c.path;
    }

    char buf[DCG_QUALIFIED_SIZE];
    struct Relevant {
        void *node;
        const char *path;
    } relevant[] = {{profile, "/home/user"}, {user, "/home/user"}, {etc, "/etc"}}; // no "//etc" under /
    for (const Relevant &r : relevant) {
        tree.cgGetNodeRelevantPath(r.node, buf);
        EXPECT_STREQ(buf, r.path);
    }
    ASSERT_EQ(tree.cgGetQualifiedName(profile, bTrue, buf), 0);
    EXPECT_STREQ(buf, "mLocal/home/user/.profile");

    int marker;
    static_cast<DcgVolumeNode *>(tree.cgGetDataItem(home))->volumeId = &marker;
    void *id = nullptr;
    tree.cgGetVolIdentifier(profile, &id);
    EXPECT_EQ(id, &marker);
    tree.cgGetVolIdentifier(local, &id);
    EXPECT_EQ(id, nullptr);

    unsigned char type = 0;
    fileSpec_t *spec = fmNewFileSpec("", "", "");
    ASSERT_EQ(tree.cgGetAsFileSpec(profile, spec, &type, &id), 0);
    EXPECT_EQ(type, nodeFile);
    EXPECT_EQ(id, &marker);
    fmDeleteFileSpec(spec);
}

TEST_F(FsTreeTest, PathLimits)
{
    void *root = addVolume(machine, "/");
    // 1024 bytes in all with the reserve of 4: each directory name is "/" and 99 letters.
    std::vector<void *> dirs;
    void *parent = root;
    std::string name = "/" + std::string(99, 'a');
    for (int i = 0; i < 11; ++i) dirs.push_back(parent = addDirectory(parent, name.c_str()));
    EXPECT_EQ(parts(dirs[9]).rc, 0); // 1000 bytes
    EXPECT_EQ(parts(dirs[10]).rc, 128);
    // The one that crosses: 1000 + 20 + 4 fits exactly, 21 does not.
    void *fits = addDirectory(dirs[9], ("/" + std::string(19, 'b')).c_str());
    void *over = addDirectory(dirs[9], ("/" + std::string(20, 'b')).c_str());
    EXPECT_EQ(parts(fits).rc, 0);
    EXPECT_EQ(parts(over).rc, 128);
    EXPECT_EQ(parts(addFile(dirs[10], "/f")).rc, 128) << "a failure on the way fails the node";

    char buf[DCG_QUALIFIED_SIZE];
    void *deep = dirs[10];
    for (int i = 0; i < 10; ++i) deep = addDirectory(deep, name.c_str());
    EXPECT_EQ(tree.cgGetQualifiedName(deep, bTrue, buf), 128);
}

TEST_F(FsTreeTest, LoadMarksAndTheNestedLoadGuard)
{
    tree.contents["m"] = {volume("/")};
    tree.contents["m/"] = {dir("/a"), dir("/empty"), file("/f1"), file("/f2")};
    ASSERT_EQ(tree.cgLoadNode(machine, bTrue, bFalse), 0);
    void *root = at(tree, {"/"});
    ASSERT_NE(root, nullptr);

    // A load started from inside a load is refused.
    static int nested = -1;
    static ScriptedTree *self = nullptr;
    static void *other = nullptr;
    self = &tree;
    other = machine;
    tree.cgRegisterCallback(
        [](char *, int count, void *) {
            if (count == 1) nested = self->cgLoadNode(other, bTrue, bFalse);
            return 0;
        },
        nullptr);
    ASSERT_EQ(tree.cgLoadNode(root, bTrue, bFalse), 0);
    EXPECT_EQ(nested, 144);
    tree.cgRegisterCallback(nullptr, nullptr);
    EXPECT_EQ(children(tree, root), (std::vector<std::string>{"/a", "/empty"}));
    EXPECT_EQ(pets(tree, root), (std::vector<std::string>{"/f1", "/f2"}));
    EXPECT_EQ(tree.cgIsNodeLoaded(root), bTrue);

    // Loaded once, read once; an empty directory loses its expand symbol, also on a later call.
    tree.reads.clear();
    void *empty = at(tree, {"/", "/empty"});
    EXPECT_EQ(tree.cgIsCollapsable(empty), bTrue);
    ASSERT_EQ(tree.cgLoadNode(empty, bTrue, bFalse), 0);
    EXPECT_EQ(tree.cgIsCollapsable(empty), bFalse);
    tree.cgSetCollapsable(empty, bTrue);
    ASSERT_EQ(tree.cgLoadNode(empty, bTrue, bFalse), 0);
    EXPECT_EQ(tree.reads, (std::vector<std::string>{"m//empty"}));
    EXPECT_EQ(tree.cgIsCollapsable(empty), bFalse);
    tree.cgSetStyleFlags(tree.cgGetStyleFlags() | cgStyleAlwaysExpandable);
    tree.cgSetCollapsable(empty, bTrue);
    ASSERT_EQ(tree.cgLoadNode(empty, bTrue, bFalse), 0);
    EXPECT_EQ(tree.cgIsCollapsable(empty), bTrue);
}

TEST_F(FsTreeTest, AFailedOrStoppedLoadTakesBackWhatItAdded)
{
    tree.contents["m"] = {volume("/")};
    tree.contents["m/"] = {dir("/a"), dir("/b"), file("/f1"), file("/f2"), file("/f3")};
    ASSERT_EQ(tree.cgLoadNode(machine, bTrue, bFalse), 0);
    void *root = at(tree, {"/"});

    // A read error after four entries, then the user stopping after two.
    tree.failAt = "m/";
    tree.failAfter = 4;
    EXPECT_EQ(tree.cgLoadNode(root, bTrue, bFalse), 104);
    EXPECT_TRUE(children(tree, root).empty());
    EXPECT_TRUE(pets(tree, root).empty());
    EXPECT_EQ(tree.cgIsNodeLoaded(root), bFalse);
    tree.failAt.clear();
    tree.cgRegisterCallback([](char *, int count, void *) { return count == 2 ? 101 : 0; }, nullptr);
    EXPECT_EQ(tree.cgLoadNode(root, bTrue, bFalse), 101);
    EXPECT_TRUE(children(tree, root).empty());
    EXPECT_EQ(tree.cgIsNodeLoaded(root), bFalse);

    // The next open reads everything once.
    tree.cgRegisterCallback(nullptr, nullptr);
    ASSERT_EQ(tree.cgLoadNode(root, bTrue, bFalse), 0);
    EXPECT_EQ(children(tree, root), (std::vector<std::string>{"/a", "/b"}));
    EXPECT_EQ(pets(tree, root), (std::vector<std::string>{"/f1", "/f2", "/f3"}));
    EXPECT_EQ(tree.cgIsNodeLoaded(root), bTrue);
}

TEST_F(FsTreeTest, NodeFromTypedPath)
{
    // As the local tree lists them: network, removable, local.
    tree.contents["m"] = {group(nodeNetworkGroup, "Network"), group(nodeRemovableGroup, "Removable"),
                          group(nodeLocalGroup, "Local")};
    tree.contents["mLocal"] = {volume("/home"), volume("/")};
    tree.contents["mLocal/"] = {dir("/usr")};
    tree.contents["mLocal//usr"] = {dir("/lib")};
    tree.contents["mLocal/home"] = {dir("/user")};

    struct {
        std::string text;
        std::vector<std::string> path; // from the root; empty: the root itself, or not found
        bool found;
    } cases[] = {
        {"m", {}, true},
        {"Local", {"Local"}, true},
        {"/home", {"Local", "/home"}, true},
        {"/home/user", {"Local", "/home", "/user"}, true},
        {"/usr/lib", {"Local", "/", "/usr", "/lib"}, true},
        {"/usr/lib/", {"Local", "/", "/usr", "/lib"}, true},
        {"{/home}:/user", {"Local", "/home", "/user"}, true},
        {"/usr/none", {}, false},
        {"/homeless", {}, false}, // under "/", not under /home
    };
    for (auto &c : cases) {
        std::vector<char> text(c.text.begin(), c.text.end());
        text.resize(DCG_PATH_SIZE, '\0');
        void *found = tree.cgGetNodeFromDir(text.data(), nullptr);
        void *expected = !c.found ? nullptr : c.path.empty() ? tree.cgGetRoot() : at(tree, c.path);
        EXPECT_EQ(found, expected) << c.text;
        if (c.found) { EXPECT_NE(found, nullptr) << c.text; }
    }
}

TEST_F(FsTreeTest, MissingDirectoriesAlongAPath)
{
    void *vol = addVolume(machine, "/u");
    void *x = addDirectory(vol, "/x");
    vrBool_t added = bTrue;
    char existing[] = "/x";
    EXPECT_EQ(tree.cgAddMissingDirs(vol, existing, &added, bTrue), x);
    EXPECT_EQ(added, bFalse);

    char none[] = "";
    EXPECT_EQ(tree.cgAddMissingDirs(vol, none, &added, bTrue), vol);
    EXPECT_EQ(added, bTrue);

    char deeper[] = "/x/y/z";
    void *z = tree.cgAddMissingDirs(vol, deeper, &added, bTrue);
    EXPECT_EQ(added, bTrue);
    EXPECT_EQ(z, at(tree, {"/u", "/x", "/y", "/z"}));
    void *y = at(tree, {"/u", "/x", "/y"});
    EXPECT_EQ(tree.cgIsNodeLoaded(y), bTrue);
    EXPECT_EQ(tree.cgGetDataItem(y)->marks & (markDirsLoaded | markFilesLoaded), markDirsLoaded | markFilesLoaded);

    char unmarked[] = "/w";
    void *w = tree.cgAddMissingDirs(vol, unmarked, &added, bFalse);
    EXPECT_EQ(tree.cgIsNodeLoaded(w), bFalse);
    EXPECT_EQ(children(tree, vol), (std::vector<std::string>{"/w", "/x"}));
}

} // namespace
