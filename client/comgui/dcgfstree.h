// The tree common to every tree of file-system objects: the node kinds and their records, node creation, the
// lazy load of a node's entries through the entry reader each derived tree supplies, the path of a node for
// the engine, the lookup of a typed path, the directories added along a path, and the selection rules: how a
// click travels down and up, and the iterator that turns the marked tree into the items of an operation.
// Node names and attribute copies live in the tree's name pool; the tree owns its filter engine.
#pragma once
#include "client/comgui/dcgtree.h"
#include "common/fs/fsrc.h"
#include <cstdint>

struct Attrib;
struct ServerAttrib;
struct fileSpec_t;
struct fsMountEntry;
class DcgBaseController;

// Node records after DcgBaseNode. Directory and file nodes point to copies of their attribute records (or
// hold null); a volume's attribute pointers stay null and its identifier is the derived tree's file-space
// record.
struct DcgObjectNode : DcgBaseNode {
    Attrib *attrib;
    ServerAttrib *serverAttrib;
};
struct DcgVolumeNode : DcgObjectNode {
    void *volumeId;
};
struct DcgMachineNode : DcgBaseNode {
    fsMountEntry *mountList;
};

// Progress of a load: count 0 before the entries are read (text: the node's path or a group's name), then
// 1, 2, ... after each entry added; 101 stops the read.
typedef int (*cgLoadCallback_t)(char *text, int count, void *context);

// Bits of the entry request of cgGetNodeEntries.
enum : unsigned char { cgWantDirs = 1, cgWantFiles = 2 };
// Style bits read by the local loader.
enum : unsigned int {
    cgStyleAnyEntryExpands = 1, // a directory holding only files is expandable too
    cgStyleAlwaysExpandable = 2,
};

// Return codes of the trees beyond those of the file layer (a path too long for its buffer is its 128).
enum : int {
    RC_NOT_PROVIDED = 131, // the tree has no such operation
    RC_LOAD_RUNNING = 144, // another load of the tree is running
};

// Sizes of the path buffers the callers use.
constexpr unsigned DCG_FS_SIZE = 1024;
constexpr unsigned DCG_PATH_SIZE = 1024;
constexpr unsigned DCG_NAME_SIZE = 260;
constexpr unsigned DCG_QUALIFIED_SIZE = 2048;

// first followed by second in out (size bytes), cut to fit.
void cgJoinText(char *out, unsigned size, const char *first, const char *second);

class DcgFileSystemTree : public DcgBaseTree {
public:
    cliFuncState_t operation;
    int namePool;
    uint32_t loading;
    cgLoadCallback_t loadCallback;
    void *callbackContext;
    DcgBaseController *controller;

    explicit DcgFileSystemTree(cliFuncState_t operation);
    ~DcgFileSystemTree() override;

    // File space and directory path of a node, without a file name.
    void cgGetNodeRelevantPath(void *node, char *buffer) override;
    // Reads the node's entries unless it is loaded -> 0, 144 while another load runs, or the reader's code.
    // A read that fails or is stopped leaves the node as it was before it: no entry of it stays.
    int cgLoadNode(void *node, vrBool_t filter, vrBool_t dirsOnly) override;
    // Every name from the root down joined -> 0, or 128 when it would reach 2048 bytes.
    int cgGetQualifiedName(void *node, vrBool_t flag, char *buffer) override;
    void cgPropagateSelectionChangeDown(void *node, vrSelState_t state) override;
    void cgPropagateSelectionChangeUp(void *node, vrSelState_t state) override;

    virtual vrBool_t cgNodeIsFiltered(void *node);
    // fs (1024 bytes), path (1024) and name (260) of a node, each skipped when null; volId receives the
    // identifier of the volume on the way -> 0, or 128 for a part that does not fit.
    virtual int cgGetFilespacePath(void *node, vrBool_t flag, char *fs, char *path, char *name, void **volId);
    virtual int cgGetAsFileSpec(void *node, fileSpec_t *spec, unsigned char *type, void **volId);
    virtual void cgGetVolIdentifier(void *node, void **out);
    // The entry reader: adds the node's entries; what holds cgWantDirs and cgWantFiles.
    virtual int cgGetNodeEntries(void *node, unsigned char what);
    virtual DcgBaseNode *cgCreateVolNode(char *name, vrSelState_t state);
    virtual DcgBaseNode *cgCreateDirNode(char *name, Attrib *attrib, ServerAttrib *serverAttrib, vrBool_t collapsable,
                                         vrSelState_t state);
    virtual DcgBaseNode *cgCreateFileNode(char *name, Attrib *attrib, ServerAttrib *serverAttrib, vrSelState_t state);
    virtual DcgBaseNode *cgCreateLocalNode(char *name, vrSelState_t state);
    virtual DcgBaseNode *cgCreateRemovableNode(char *name, vrSelState_t state);
    virtual DcgBaseNode *cgCreateNetworkNode(char *name, vrSelState_t state);
    virtual DcgBaseNode *cgCreateMachineNode(char *name, vrSelState_t state);
    // bTrue with the next item of the selection in *cursor (start with null), else bFalse, *cursor unchanged.
    virtual vrBool_t cgGetNextSelection(void **cursor, vrBool_t resolve);
    // The node of a typed path (the text may be rewritten), or null.
    virtual void *cgGetNodeFromDir(char *text, void *hint);
    virtual vrBool_t cgIsNodeExcluded(void *node);
    virtual void cgRegisterCallback(cgLoadCallback_t callback, void *context);
    virtual void cgSetController(DcgBaseController *controller);
    // Creates the directories of path missing below parent -> the deepest directory on the path.
    virtual void *cgAddMissingDirs(void *parent, char *path, vrBool_t *added, vrBool_t asLoaded);
    // Readies the selection before an operation -> 0 or a load's code; the generic tree has nothing: -1.
    virtual int cgPrepareNodesForOperation();
    virtual int cgSetMountListP(DcgMachineNode *machine, int pool);
    virtual fsMountEntry *cgGetMountListP();
    virtual vrBool_t cgFindSelectionInChildren(void **cursor, vrBool_t withPets, vrBool_t resolve);
    virtual vrBool_t cgFindSelectionInPets(void **cursor);
    virtual int cgAppendVol(void *node, char *fs, void **volId);
    virtual int cgAppendDir(void *node, char *path);
    virtual int cgAppendFile(void *node, char *name);
    // The child of that name under the file system's case rule, or null.
    virtual void *cgIsDirUnique(void *node, char *name);

    // bTrue when the selection yields an item (or no controller is set); else warns with message 15124.
    vrBool_t cgIsSelMatching();

protected:
    // The file-space name of a volume's identifier record; the generic tree has none and gives the node's name.
    virtual const char *volumeIdName(void *volume);
    // Whether an entry counts for the iterator, and the item it yields (itself or one below it).
    vrBool_t yieldEntry(void *entry, vrBool_t filtered, vrBool_t resolve, void **item);
    vrBool_t filterInForce();
    // The display text of a node's path: the path alone under the root file space ("/" for its top), else fs and
    // path.
    static void displayPath(const char *fs, const char *path, char *out, unsigned size);
    // A copy of the text in the name pool, or null.
    char *poolName(const char *text);
    // Calls the load callback when one is registered; -> its answer, 0 without one.
    int report(char *text, int count);
    // The start of a node's read: its file space, path and display text, the volume identifier on the way,
    // and the callback told with count 0. -> 0, or the path builder's code.
    struct ReadStart {
        char fs[DCG_FS_SIZE];
        char path[DCG_PATH_SIZE];
        char display[DCG_FS_SIZE + DCG_PATH_SIZE];
        void *entry;
    };
    int startRead(void *node, ReadStart &start);

private:
    DcgBaseNode *finishNode(DcgBaseNode *node, uint8_t type, const char *name, bool collapsable, vrSelState_t state);
    bool copyAttribs(DcgObjectNode *node, const Attrib *attrib, const ServerAttrib *serverAttrib);
};
