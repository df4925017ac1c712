// The file-system tree: node records and their creation, the lazy load of a node's entries, paths, the
// lookup of a typed path, directories added along a path, and selection propagation and iteration.
#include "client/comgui/dcgfstree.h"
#include "client/comgui/dcgfilter.h"
#include "client/comgui/dcgsoup.h"
#include "client/comgui/dcgstatus.h"
#include "client/unx/dcursor.h"
#include "client/unx/dguiutil.h"
#include "common/ba/pathstr.h"
#include "common/nls/nlmsg.h"
#include "common/filem/filespec.h"
#include "common/filem/fmparse.h"
#include "common/fio/fioattr.h"
#include "common/fs/fslist.h"
#include "common/mem/mempool.h"
#include <cstdio>
#include <cstring>

namespace {

// Warning shown when an operation is started with nothing selected.
constexpr unsigned short MSG_NOTHING_SELECTED = NLMSG(15124);

vrBool_t asBool(bool b) { return b ? bTrue : bFalse; }

bool isGroup(unsigned char type)
{
    return type == nodeLocalGroup || type == nodeRemovableGroup || type == nodeNetworkGroup;
}

} // namespace

void cgJoinText(char *out, unsigned size, const char *first, const char *second)
{
    // With size 0 there is no room even for the terminator, and size - 1 below would wrap around.
    if (size == 0) return;
    // The second text gets what the first leaves over, and the result is cut without notice: size
    // 8 with "/home" and "/user" takes 5 and then 2 characters, giving "/home/u". The output must
    // not overlap either input, as memcpy is used.
    size_t a = strnlen(first, size - 1);
    size_t b = strnlen(second, size - 1 - a);
    memcpy(out, first, a);
    memcpy(out + a, second, b);
    out[a + b] = '\0';
}

DcgFileSystemTree::DcgFileSystemTree(cliFuncState_t op)
    : DcgBaseTree(op), operation(op), namePool(mpCreate(8)), loading(0), loadCallback(nullptr),
      callbackContext(nullptr), controller(nullptr)
{
    // The engine's constructor asks this tree for its operation type, so it is created once the
    // base and the members stand. A failed allocation leaves null; the methods here that use the
    // engine check for that and then work unfiltered.
    filterEngine = new (std::nothrow) DcgFilterEngine(this);
}

DcgFileSystemTree::~DcgFileSystemTree()
{
    delete filterEngine;
    filterEngine = nullptr;
    // The node records go with the base; their names and copies go with the pool.
    if (namePool != MEMPOOL_INVALID) mpDestroy(namePool);
    namePool = MEMPOOL_INVALID;
}

char *DcgFileSystemTree::poolName(const char *text)
{
    // The copy lives as long as the tree, so a caller may reuse its buffer. Null text is stored as
    // an empty name; a null answer means failure, and finishNode then gives up the node.
    return namePool == MEMPOOL_INVALID ? nullptr : mpStrDup(namePool, text ? text : "");
}

int DcgFileSystemTree::report(char *text, int count)
{
    return loadCallback ? loadCallback(text, count, callbackContext) : 0;
}

int DcgFileSystemTree::startRead(void *node, ReadStart &start)
{
    // Everything is emptied before the path is built, so the fields hold valid text on failure
    // too. The entry must be preset because cgGetFilespacePath does not touch it when no volume
    // lies at or above the node.
    start.fs[0] = start.path[0] = start.display[0] = '\0';
    start.entry = nullptr;
    int rc = cgGetFilespacePath(node, bTrue, start.fs, start.path, nullptr, &start.entry);
    if (rc != RC_OK) return rc;
    displayPath(start.fs, start.path, start.display, sizeof start.display);
    report(start.display, 0);
    return RC_OK;
}

void DcgFileSystemTree::displayPath(const char *fs, const char *path, char *out, unsigned size)
{
    if (strcmp(fs, "/") == 0) cgJoinText(out, size, path[0] ? path : "/", "");
    else cgJoinText(out, size, fs, path);
}

// ---- Node creation

DcgBaseNode *DcgFileSystemTree::finishNode(DcgBaseNode *node, uint8_t type, const char *name, bool collapsable,
                                           vrSelState_t state)
{
    // A failed allocation may be passed straight in. From here on this method is responsible for
    // the record: it comes back complete or is deleted, so the creators have nothing to release
    // when they get null.
    if (!node) return nullptr;
    node->name = poolName(name);
    if (!node->name) {
        cgDeleteNodeRecord(node);
        return nullptr;
    }
    node->type = type;
    node->marks = static_cast<uint8_t>(markVisible | (collapsable ? markCollapsable : 0));
    // Only the user's two states are inherited: entries below a node chosen as a whole are chosen too.
    node->selection = state == selNone || state == selWhole ? state : selNone;
    return node;
}

bool DcgFileSystemTree::copyAttribs(DcgObjectNode *node, const Attrib *attrib, const ServerAttrib *serverAttrib)
{
    if (attrib) {
        // The copies come from the tree's pool and are not freed one by one. On failure the caller
        // deletes the record, while a copy already made stays in the pool until the tree goes.
        node->attrib = static_cast<Attrib *>(mpAlloc(namePool, sizeof(Attrib)));
        if (!node->attrib) return false;
        *node->attrib = *attrib;
    }
    if (serverAttrib) {
        node->serverAttrib = static_cast<ServerAttrib *>(mpAlloc(namePool, sizeof(ServerAttrib)));
        if (!node->serverAttrib) return false;
        *node->serverAttrib = *serverAttrib;
    }
    return true;
}

DcgBaseNode *DcgFileSystemTree::cgCreateVolNode(char *name, vrSelState_t state)
{
    return finishNode(cgNewNodeRecord<DcgVolumeNode>(), nodeVolume, name, true, state);
}

DcgBaseNode *DcgFileSystemTree::cgCreateDirNode(char *name, Attrib *attrib, ServerAttrib *serverAttrib,
                                                vrBool_t collapsable, vrSelState_t state)
{
    // The root directory of a file space is its volume node.
    if (!name || strcmp(name, "/") == 0) return nullptr;
    // The cast down is valid because the record passed in was created as a DcgObjectNode;
    // finishNode just hands the same pointer back as its base type.
    auto *node = static_cast<DcgObjectNode *>(
        finishNode(cgNewNodeRecord<DcgObjectNode>(), nodeDirectory, name, collapsable == bTrue, state));
    if (node && !copyAttribs(node, attrib, serverAttrib)) {
        cgDeleteNodeRecord(node);
        return nullptr;
    }
    return node;
}

DcgBaseNode *DcgFileSystemTree::cgCreateFileNode(char *name, Attrib *attrib, ServerAttrib *serverAttrib,
                                                 vrSelState_t state)
{
    auto *node = static_cast<DcgObjectNode *>(
        finishNode(cgNewNodeRecord<DcgObjectNode>(), nodeFile, name, false, state));
    if (node && !copyAttribs(node, attrib, serverAttrib)) {
        cgDeleteNodeRecord(node);
        return nullptr;
    }
    return node;
}

DcgBaseNode *DcgFileSystemTree::cgCreateLocalNode(char *name, vrSelState_t state)
{
    return finishNode(cgNewNodeRecord<DcgBaseNode>(), nodeLocalGroup, name, true, state);
}

DcgBaseNode *DcgFileSystemTree::cgCreateRemovableNode(char *name, vrSelState_t state)
{
    return finishNode(cgNewNodeRecord<DcgBaseNode>(), nodeRemovableGroup, name, true, state);
}

DcgBaseNode *DcgFileSystemTree::cgCreateNetworkNode(char *name, vrSelState_t state)
{
    return finishNode(cgNewNodeRecord<DcgBaseNode>(), nodeNetworkGroup, name, true, state);
}

DcgBaseNode *DcgFileSystemTree::cgCreateMachineNode(char *name, vrSelState_t state)
{
    auto *node = static_cast<DcgMachineNode *>(
        finishNode(cgNewNodeRecord<DcgMachineNode>(), nodeMachine, name, true, state));
    // The mount list is part of a usable machine node, so a failed read of the list discards the
    // node. The entries come from the tree's pool and need no release of their own.
    if (node && cgSetMountListP(node, namePool) != RC_OK) {
        cgDeleteNodeRecord(node);
        return nullptr;
    }
    return node;
}

int DcgFileSystemTree::cgSetMountListP(DcgMachineNode *machine, int pool)
{
    return fsGetMountEntries(&machine->mountList, pool);
}

fsMountEntry *DcgFileSystemTree::cgGetMountListP()
{
    void *root = cgGetRoot();
    if (!root || cgGetNodeType(root) != nodeMachine) return nullptr;
    return static_cast<DcgMachineNode *>(cgGetDataItem(root))->mountList;
}

// ---- Loading

int DcgFileSystemTree::cgGetNodeEntries(void *, unsigned char) { return RC_NOT_PROVIDED; }

int DcgFileSystemTree::cgLoadNode(void *node, vrBool_t filter, vrBool_t dirsOnly)
{
    // A callback or event that asks for another load during a running one gets RC_LOAD_RUNNING and
    // its node stays unread. The flag is cleared at one place near the end, so the code in between
    // must not return early.
    if (loading) return RC_LOAD_RUNNING;
    loading = 1;
    int rc = RC_OK;
    if (!hasMark(node, markLoaded)) {
        DCursor *cursor = gSoup.cursor;
        vrBool_t saved = cursor ? cursor->ciGetCursorState() : bFalse;
        if (cursor) cursor->ciSpinCursor(bTrue);

        // Just the parts still missing are requested. After a load with dirsOnly, a full load asks
        // for the files alone, so directories already in the tree are not added twice.
        unsigned char request = 0;
        if (!hasMark(node, markDirsLoaded)) request |= cgWantDirs;
        if (!hasMark(node, markFilesLoaded) && dirsOnly != bTrue) request |= cgWantFiles;
        // What the node held before: a read that does not complete takes back all it added.
        void *oldChild = cgGetChild(node), *oldPet = cgGetPet(node);
        rc = cgGetNodeEntries(node, request);
        if (rc == RC_OK && filter == bTrue) {
            if (controller) {
                char fs[DCG_FS_SIZE] = "", path[DCG_PATH_SIZE] = "";
                rc = cgGetFilespacePath(node, bTrue, fs, path, nullptr, nullptr);
                char text[DCG_FS_SIZE + DCG_PATH_SIZE];
                displayPath(fs, path, text, sizeof text);
                MessageSpec_t spec{0, text, nullptr, 0};
                // A node without a path of its own (the machine, a group) names nothing to filter.
                if (rc == RC_OK && text[0]) DcgStatusBar::cgCustomMessage(controller, msgTypeFiltering, &spec);
            }
            // The filter runs while the load is still marked as running, and its failure counts as
            // a failure of the load: the entries just read are dropped again.
            if (rc == RC_OK && filterEngine) rc = filterEngine->cgDoFilter(node);
            // The status line does not go on saying it filters once the filter is done.
            if (controller) DcgStatusBar::cgCustomMessage(controller, msgTypeLoadEnd, nullptr);
        }
        // The marks are set after reading and filtering have both succeeded. markLoaded needs both
        // parts, so a load of directories alone leaves the node open for a later request for its
        // files.
        if (rc == RC_OK) {
            if (request & cgWantDirs) setMark(node, markDirsLoaded, true);
            if (request & cgWantFiles) setMark(node, markFilesLoaded, true);
            setMark(node, markLoaded, hasMark(node, markDirsLoaded) && hasMark(node, markFilesLoaded));
        } else {
            // The marks stay unset here, so the next load requests the same parts again.
            cgDropEntriesBefore(node, oldChild, oldPet);
        }
        if (cursor) {
            // The state saved before the cursor began to spin is put back on success and on
            // failure.
            cursor->ciSetCursorState(saved);
            cursor->ciSpinCursorIfSpun();
        }
    }
    loading = 0;
    if (!(styleFlags & cgStyleAlwaysExpandable) && !cgGetChild(node) && !cgGetPet(node))
        setMark(node, markCollapsable, false);
    return rc;
}

// ---- Paths

int DcgFileSystemTree::cgAppendVol(void *node, char *fs, void **volId)
{
    auto *volume = static_cast<DcgVolumeNode *>(cgGetDataItem(node));
    if (fs) {
        // An overlong name is refused, not cut, because a cut name would point to another file
        // space. The check also makes the strcpy below fit.
        if (strlen(volume->name) > DCG_FS_SIZE - 1) return RC_PATH_TOO_LONG;
        strcpy(fs, volume->name);
    }
    if (volId) *volId = volume->volumeId;
    return RC_OK;
}

int DcgFileSystemTree::cgAppendDir(void *node, char *path)
{
    if (!path) return RC_OK;
    const char *name = cgGetNodeName(node);
    size_t used = strlen(path), length = strlen(name);
    // The text may reach DCG_PATH_SIZE - 4 characters. The check comes before the copy, so on
    // failure path still holds the directories above.
    if (used + length + 4 > DCG_PATH_SIZE) return RC_PATH_TOO_LONG;
    memcpy(path + used, name, length + 1);
    return RC_OK;
}

int DcgFileSystemTree::cgAppendFile(void *node, char *name)
{
    if (!name) return RC_OK;
    const char *own = cgGetNodeName(node);
    if (strlen(own) >= DCG_NAME_SIZE) return RC_PATH_TOO_LONG;
    strcpy(name, own);
    return RC_OK;
}

int DcgFileSystemTree::cgGetFilespacePath(void *node, vrBool_t, char *fs, char *path, char *name, void **volId)
{
    // The recursion climbs to the root, which clears the buffers, and each node adds its part on
    // the way back down. A volume "/home" with directories "/work" and "/doc" and a file "/a.txt"
    // gives fs "/home", path "/work/doc" and name "/a.txt". A null buffer skips its part.
    void *parent = cgGetParent(node);
    if (!parent) {
        if (fs) fs[0] = '\0';
        if (path) path[0] = '\0';
        if (name) name[0] = '\0';
    } else if (cgGetFilespacePath(parent, bFalse, fs, path, name, volId) != RC_OK) {
        return RC_PATH_TOO_LONG;
    }
    switch (cgGetNodeType(node)) {
    case nodeVolume: return cgAppendVol(node, fs, volId);
    case nodeDirectory: return cgAppendDir(node, path);
    case nodeFile: return cgAppendFile(node, name);
    // The machine, groups and other node types add nothing, so a node above the volumes succeeds
    // with empty texts.
    default: return RC_OK;
    }
}

void DcgFileSystemTree::cgGetNodeRelevantPath(void *node, char *buffer)
{
    char fs[DCG_FS_SIZE] = "", path[DCG_PATH_SIZE] = "";
    buffer[0] = '\0';
    // On failure the buffer stays empty. No name buffer is passed, so a file gives the path of its
    // directory.
    if (cgGetFilespacePath(node, bTrue, fs, path, nullptr, nullptr) != RC_OK) return;
    // Under the root file space the path begins with its own delimiter: "/etc", not "//etc".
    if (strcmp(fs, "/") == 0 && path[0] == '/') cgJoinText(buffer, DCG_PATH_SIZE, path, "");
    else cgJoinText(buffer, DCG_PATH_SIZE, fs, path);
}

int DcgFileSystemTree::cgGetQualifiedName(void *node, vrBool_t flag, char *buffer)
{
    void *parent = cgGetParent(node);
    // Unlike cgGetFilespacePath this joins the names of all nodes from the root down, the machine
    // and groups included, into one text. The root starts the buffer off empty, so its old
    // contents do not matter.
    if (!parent) buffer[0] = '\0';
    else if (cgGetQualifiedName(parent, flag, buffer) != RC_OK) return RC_PATH_TOO_LONG;
    const char *name = cgGetNodeName(node);
    size_t used = strlen(buffer), length = strlen(name);
    if (used + length + 4 >= DCG_QUALIFIED_SIZE) return RC_PATH_TOO_LONG;
    memcpy(buffer + used, name, length + 1);
    return RC_OK;
}

int DcgFileSystemTree::cgGetAsFileSpec(void *node, fileSpec_t *spec, unsigned char *type, void **volId)
{
    char fs[DCG_FS_SIZE] = "", path[DCG_PATH_SIZE] = "", name[DCG_NAME_SIZE] = "";
    int rc = cgGetFilespacePath(node, bTrue, fs, path, name, volId);
    if (rc != RC_OK) return rc;
    // The three parts are set one after another, so a failure can leave the spec partly filled; it
    // is usable after RC_OK. With a null spec just the type and the volume id are fetched.
    if (spec &&
        (fmSetFileSpace(spec, fs) != RC_OK || fmSetPathName(spec, path) != RC_OK || fmSetFileName(spec, name) != RC_OK))
        return RC_NO_MEMORY;
    if (type) *type = cgGetNodeType(node);
    return RC_OK;
}

void DcgFileSystemTree::cgGetVolIdentifier(void *node, void **out)
{
    *out = nullptr;
    // The climb starts at the node itself, so a volume gives its own id. A node above the volumes
    // leaves the null set at the start.
    for (void *n = node; n; n = cgGetParent(n))
        if (cgGetNodeType(n) == nodeVolume) {
            *out = static_cast<DcgVolumeNode *>(cgGetDataItem(n))->volumeId;
            return;
        }
}

vrBool_t DcgFileSystemTree::cgIsNodeExcluded(void *node)
{
    unsigned char type = cgGetNodeType(node);
    if (type != nodeDirectory && type != nodeFile) return bFalse;
    const Attrib *a = static_cast<DcgObjectNode *>(cgGetDataItem(node))->attrib;
    // An object whose attributes lack the binding flag counts as excluded. Without attributes, as
    // for a directory added by cgAddMissingDirs, nothing is known and the answer is bFalse.
    return asBool(a && (a->flags & ATTR_FLAG_BINDING) == 0);
}

void *DcgFileSystemTree::cgIsDirUnique(void *node, char *name)
{
    // The answer is the existing child with that name, or null when there is none. Files are not
    // compared, since they hang on the node as pets.
    for (void *c = cgGetChild(node); c; c = cgGetSibling(c))
        if (strStrCmpFS(cgGetNodeName(c), name) == 0) return c;
    return nullptr;
}

vrBool_t DcgFileSystemTree::cgNodeIsFiltered(void *node)
{
    return filterEngine ? filterEngine->cgNodeIsFiltered(node) : bFalse;
}

void DcgFileSystemTree::cgRegisterCallback(cgLoadCallback_t callback, void *context)
{
    loadCallback = callback;
    callbackContext = context;
}

void DcgFileSystemTree::cgSetController(DcgBaseController *owner) { controller = owner; }

int DcgFileSystemTree::cgPrepareNodesForOperation() { return -1; }

const char *DcgFileSystemTree::volumeIdName(void *volume) { return cgGetNodeName(volume); }

void *DcgFileSystemTree::cgGetNodeFromDir(char *text, void *hint)
{
    // The text must be a writable buffer of DCG_PATH_SIZE bytes, because the form with braces is
    // rewritten in place. The search has three steps: choose where volumes can hang, find the
    // volume whose name is the longest fitting start of the text, then go down one directory at a
    // time, loading on the way.
    void *root = cgGetRoot();
    if (!root || !text) return nullptr;
    if (strStrCmpFS(text, cgGetNodeName(root)) == 0) return root;

    // "{file space}:path" names the file space itself.
    char wanted[DCG_FS_SIZE] = "";
    const char *afterBraces = nullptr;
    if (text[0] == '{' && (afterBraces = strstr(text, "}:")) != nullptr) {
        const char *close = strchr(text, '}');
        // For "{srv}:/x" the closing brace is at offset 4, so 3 characters are copied and wanted
        // is "srv"; afterBraces then points to "/x".
        snprintf(wanted, sizeof wanted, "%.*s", static_cast<int>(close - text - 1), text + 1);
        afterBraces += 2;
    }

    cgLoadNode(root, bTrue, bFalse);
    void *first = cgGetChild(root);
    if (!first) return nullptr;
    void *starts[3] = {nullptr, nullptr, nullptr};
    unsigned char firstType = cgGetNodeType(first);
    if (firstType == nodeLocalGroup || firstType == nodeRemovableGroup || firstType == nodeNetworkGroup) {
        void *second = cgGetSibling(first), *third = second ? cgGetSibling(second) : nullptr;
        // The starts are searched in array order, and on equal names the volume found first wins.
        // When the network group comes first in the tree the order is turned round, so that it is
        // searched last.
        if (firstType == nodeNetworkGroup) {
            starts[0] = third;
            starts[1] = second;
            starts[2] = first;
        } else {
            starts[0] = first;
            starts[1] = second;
            starts[2] = third;
        }
        for (void *s : starts)
            if (s && strStrCmpFS(text, cgGetNodeName(s)) == 0) return s;
    } else if (firstType == nodeDescription) {
        // Below descriptions the same volume name can occur several times, so the search keeps to
        // one description: the one at or above the hint, or the first without a hint.
        void *d = hint && hint != root ? hint : first;
        while (d && cgGetNodeType(d) != nodeDescription) d = cgGetParent(d);
        if (!DCG_ASSERT(d != nullptr)) return nullptr;
        if (strStrCmpFS(text, cgGetNodeName(d)) == 0) return d;
        starts[0] = d;
    } else {
        starts[0] = first;
    }

    char work[DCG_FS_SIZE + DCG_PATH_SIZE];
    void *best = nullptr;
    size_t bestLength = 0;
    for (void *s : starts) {
        if (!s) continue;
        void *scan = s;
        unsigned char type = cgGetNodeType(s);
        if (isGroup(type) || type == nodeDescription) {
            // The volumes of a group or description may not have been read yet; without this load
            // there would be no children to scan.
            cgLoadNode(s, bTrue, bFalse);
            scan = cgGetChild(s);
        }
        for (void *vol = scan; vol; vol = cgGetSibling(vol)) {
            if (cgGetNodeType(vol) != nodeVolume) continue;
            const char *volName = cgGetNodeName(vol);
            // If the volume identified by "srv" is named "/home", then "{srv}:/x" becomes
            // "/home/x" and goes on like a typed path. Clearing wanted afterwards keeps later
            // volumes from rewriting the text again.
            if (wanted[0] && strStrCmpFS(volumeIdName(vol), wanted) == 0) {
                snprintf(work, sizeof work, "%s%s", volName, afterBraces && *afterBraces == '/' ? afterBraces : "");
                // The rest of the text lies inside it: it was copied out first.
                size_t length = strnlen(work, DCG_PATH_SIZE - 1);
                memcpy(text, work, length);
                text[length] = '\0';
                wanted[0] = '\0';
            }
            if (strStrCmpFS(text, volName) == 0) return vol;
            size_t length = strlen(volName);
            // The longest name wins, and it must end at a delimiter. "/home/x" fits both "/" and
            // "/home" and goes to "/home"; "/homework" is not inside "/home", as a "w" follows,
            // and falls to "/". A name of length 1 is let through because its delimiter is the
            // name itself.
            if (length > bestLength && strStrnCmpFS(text, volName, static_cast<int>(length)) == 0 &&
                (text[length] == '/' || length == 1)) {
                best = vol;
                bestLength = length;
            }
        }
    }
    if (!best) return nullptr;

    // Directory names carry their leading delimiter, so the rest has to begin with one. "/home/x"
    // leaves "/x" under "/home", while under "/" the whole text is the rest.
    const char *rest = strcmp(cgGetNodeName(best), "/") == 0 ? text : text + bestLength;
    void *current = best;
    while (rest[0] == '/') {
        const char *next = strchr(rest + 1, '/');
        size_t length = next ? static_cast<size_t>(next - rest) : strlen(rest);
        if (length == 1) break; // a trailing delimiter
        char component[DCG_NAME_SIZE];
        if (length >= sizeof component) return nullptr;
        memcpy(component, rest, length);
        component[length] = '\0';
        // The directory is read before its children are compared, since a path may lead into parts
        // of the tree nobody has opened. The result is not checked: if the read fails, the entries
        // present decide.
        cgLoadNode(current, bTrue, bFalse);
        void *child = cgIsDirUnique(current, component);
        if (!child) return nullptr;
        current = child;
        rest += length;
    }
    return current;
}

void *DcgFileSystemTree::cgAddMissingDirs(void *parent, char *path, vrBool_t *added, vrBool_t asLoaded)
{
    *added = bFalse;
    parsePathCtx_t walk;
    // The call with a text just sets up the walk; each call with null then gives the next
    // component. The first loop follows directories that exist, the second creates the remaining
    // ones from the same position in the walk.
    parsePath(&walk, path ? path : "");
    char *component = parsePath(&walk, nullptr);
    bool anyComponent = component != nullptr;
    void *current = parent;
    while (component) {
        void *match = nullptr;
        for (void *c = cgGetChild(current); c; c = cgGetSibling(c))
            if (strStrCmpFS(cgGetNodeName(c), component) == 0) {
                match = c;
                break;
            }
        if (!match) break;
        current = match;
        component = parsePath(&walk, nullptr);
    }
    if (anyComponent && !component) return current; // every directory of the path exists
    for (; component; component = parsePath(&walk, nullptr)) {
        DcgBaseNode *dir = cgCreateDirNode(component, nullptr, nullptr, bTrue, selNone);
        if (!dir) continue;
        // With all three marks set, cgLoadNode does not read this directory, so it keeps exactly
        // the entries that are added by hand.
        if (asLoaded == bTrue) dir->marks |= markFilesLoaded | markDirsLoaded | markLoaded;
        void *link = cgInsChild(current, dir);
        // A record that was not linked does not belong to the tree yet, so it has to be deleted
        // here.
        if (!link) {
            cgDeleteNodeRecord(dir);
            continue;
        }
        current = link;
    }
    *added = bTrue;
    return current;
}

// ---- Selection

void DcgFileSystemTree::cgPropagateSelectionChangeDown(void *node, vrSelState_t state)
{
    // These two states sum up what lies below a node and cannot be handed to its entries; selNone
    // and selWhole can.
    if (state == selPartly || state == selContents) return;
    if (!hasMark(node, markVisible) && !hasMark(node, markMatch)) return;
    DcgBaseNode *record = cgGetDataItem(node);
    // The descent ends at a node that has the state already, which relies on its entries agreeing
    // with it. Code that sets a directory's selection directly must keep to that, or the entries
    // below are not reached.
    if (record->selection == state) return;
    record->selection = state;
    if (record->type == nodeFile) return;
    for (void *child = cgGetChild(node); child; child = cgGetSibling(child))
        if (hasMark(child, markVisible)) cgPropagateSelectionChangeDown(child, state);
    // Files have nothing below them and get the state directly. Those hidden by the filter are
    // passed over, so choosing a directory does not choose files the user cannot see.
    for (void *pet = cgGetPet(node); pet; pet = cgGetSibling(pet))
        if (hasMark(pet, markVisible) || hasMark(pet, markMatch)) cgGetDataItem(pet)->selection = state;
}

void DcgFileSystemTree::cgPropagateSelectionChangeUp(void *node, vrSelState_t state)
{
    for (; node; node = cgGetParent(node)) {
        // The state passed in is that of the entry that changed below, and each turn hands its
        // result on to the parent. Once a node is selPartly, all nodes above it become selPartly
        // without a look at their entries.
        bool partly = state == selPartly;
        if (!partly) {
            bool wantSelected = state == selContents || state == selWhole;
            for (void *c = cgGetChild(node); c && !partly; c = cgGetSibling(c)) {
                vrSelState_t s = cgGetSelectionState(c);
                // After a selection one unselected or partly selected child is enough for
                // selPartly; after a deselection, one child with any selection left is. Of three
                // files, two selected and one not give selPartly either way.
                partly = wantSelected ? s == selNone || s == selPartly : s != selNone;
            }
            for (void *p = cgGetPet(node); p && !partly; p = cgGetSibling(p)) {
                vrSelState_t s = cgGetSelectionState(p);
                partly = wantSelected ? s == selNone : s == selContents || s == selWhole;
            }
        }
        // A node whose entries are all selected becomes selContents and not selWhole, because its
        // entries were chosen and not the node itself.
        vrSelState_t next = partly ? selPartly : state == selContents || state == selWhole ? selContents : selNone;
        cgGetDataItem(node)->selection = next;
        state = next;
    }
}

vrBool_t DcgFileSystemTree::filterInForce()
{
    return asBool(filterEngine && filterEngine->cgIsFullyWildcarded() != bTrue);
}

vrBool_t DcgFileSystemTree::yieldEntry(void *entry, vrBool_t filtered, vrBool_t resolve, void **item)
{
    vrSelState_t state = cgGetSelectionState(entry);
    // A directory chosen as a whole stands for everything in it, so it is given out as one item.
    // With a filter in force or resolve set it is opened instead, since hidden files must stay out
    // or single files are wanted. A file is given out in either case.
    if (state == selWhole && ((filtered != bTrue && resolve != bTrue) || cgGetNodeType(entry) == nodeFile)) {
        *item = entry;
        return bTrue;
    }
    if (state == selNone) return bFalse;
    void *below = entry;
    // The search works on a copy of the cursor, so item is written just when something was found.
    // A directory with nothing selected below it is passed over.
    if (cgFindSelectionInChildren(&below, bTrue, resolve) != bTrue) return bFalse;
    *item = below;
    return bTrue;
}

vrBool_t DcgFileSystemTree::cgFindSelectionInPets(void **cursor)
{
    for (void *pet = cgGetPet(*cursor); pet; pet = cgGetSibling(pet))
        if (cgGetSelectionState(pet) == selWhole) {
            *cursor = pet;
            return bTrue;
        }
    return bFalse;
}

vrBool_t DcgFileSystemTree::cgFindSelectionInChildren(void **cursor, vrBool_t withPets, vrBool_t resolve)
{
    vrBool_t filtered = filterInForce();
    // A node that cannot be read is searched with the entries it has.
    if (filtered == bTrue || resolve == bTrue) cgLoadNode(*cursor, bTrue, bFalse);
    // Files come before subdirectories. cgGetNextSelection relies on this order: when it resumes
    // from a file, it turns to the parent's children with withPets off, so that the files are not
    // given out again.
    if (withPets == bTrue && cgFindSelectionInPets(cursor) == bTrue) return bTrue;
    for (void *child = cgGetChild(*cursor); child; child = cgGetSibling(child)) {
        void *item;
        if (yieldEntry(child, filtered, resolve, &item) == bTrue) {
            *cursor = item;
            return bTrue;
        }
    }
    return bFalse;
}

vrBool_t DcgFileSystemTree::cgGetNextSelection(void **cursor, vrBool_t resolve)
{
    // The cursor is the item given out last, so it must still be in the tree; null starts at the
    // root. For a directory with selected files f1 and f2 and a whole subdirectory d, the calls
    // give f1, f2 and d, then go on with the directory's siblings. When nothing is left the cursor
    // stays as it was.
    vrBool_t filtered = filterInForce();
    void *origin = *cursor ? *cursor : cgGetRoot();
    if (!origin) return bFalse;
    void *entry = *cursor ? cgGetSibling(origin) : origin;
    for (;;) {
        for (; entry; entry = cgGetSibling(entry)) {
            void *item;
            if (yieldEntry(entry, filtered, resolve, &item) == bTrue) {
                *cursor = item;
                return bTrue;
            }
        }
        // The siblings are used up, so the walk moves one level up; without a parent it is
        // finished.
        void *parent = cgGetParent(origin);
        if (!parent) return bFalse;
        // The walk came from a file: the parent's children follow its pets.
        if (cgGetNodeType(origin) == nodeFile) {
            void *below = parent;
            if (cgFindSelectionInChildren(&below, bFalse, resolve) == bTrue) {
                *cursor = below;
                return bTrue;
            }
        }
        // The parent itself is not given out: its entries were already visited one by one, and
        // giving it out would cover them twice.
        origin = parent;
        entry = cgGetSibling(parent);
    }
}

vrBool_t DcgFileSystemTree::cgIsSelMatching()
{
    // Without a controller the selection is not examined and no message appears. Otherwise finding
    // the first selected item is enough; the local cursor starts at null, so no iteration of a
    // caller is disturbed.
    if (!controller) return bTrue;
    void *cursor = nullptr;
    if (cgGetNextSelection(&cursor, bFalse) == bTrue) return bTrue;
    msgAlertBoxString(DGuiUtil::ciGetNLSMessage(MSG_NOTHING_SELECTED), MSGBOX_WARNING, nullptr);
    DcgStatusBar::cgCustomMessage(controller, msgTypeLoadEnd, nullptr);
    return bFalse;
}
