// Test support of the window client's tree model: a file-system tree whose entries come from a script held in
// memory (and can fail or stop at a chosen entry), a controller that records the informs it receives, the
// count of memory-pool handles in use, and small helpers to walk and describe a tree.
#pragma once
#include "client/comgui/dcgbasec.h"
#include "client/comgui/dcgfstree.h"
#include "client/comgui/dcginform.h"
#include "common/fio/fioattr.h"
#include "common/mem/mempool.h"
#include <deque>
#include <unistd.h>
#include <map>
#include <string>
#include <vector>

namespace treefixture {

// Memory-pool handles in use, counted by taking every free one and giving it back.
inline int poolsInUse()
{
    std::vector<int> taken;
    for (int h; (h = mpCreate(2)) != MEMPOOL_INVALID;) taken.push_back(h);
    for (int h : taken) mpDestroy(h);
    return MP_POOL_ENTRIES - 1 - static_cast<int>(taken.size());
}

// A controller that keeps every status text and filter indicator it is sent.
class RecordingController : public DcgBaseController {
public:
    std::vector<std::string> texts;
    std::vector<int> indicator;
    int32_t cgListenToInforms(unsigned short inform, void *data) override
    {
        if (inform == INFORM_STATUS_TEXT) texts.push_back(static_cast<char *>(data));
        if (inform == INFORM_FILTER_STATE) indicator.push_back(*static_cast<int *>(data));
        return 0;
    }
};

// One entry of the script: its type, name and the attribute values the filter tests read.
struct Entry {
    uint8_t type;
    std::string name;
    uint32_t size = 0;
    int32_t mtime = 0;
    uint32_t uid = 0;
    uint16_t kind = ATTR_TYPE_FILE;
};
inline Entry dir(const std::string &name) { return {nodeDirectory, name, 0, 0, 0, ATTR_TYPE_DIR}; }
// Files belong to the user running the test unless told otherwise: the local trees' implicit owner test.
inline Entry file(const std::string &name, uint32_t size = 0, int32_t mtime = 0,
                  uint32_t uid = static_cast<uint32_t>(getuid()))
{
    return {nodeFile, name, size, mtime, uid, ATTR_TYPE_FILE};
}
inline Entry volume(const std::string &name) { return {nodeVolume, name}; }
inline Entry group(uint8_t type, const std::string &name) { return {type, name}; }

// A tree read from a script: contents[qualified name of a node] lists its entries in order (containers
// become children and files pets, each list in script order). Every read is recorded; a node whose
// qualified name is failAt fails with failCode once failAfter of its entries are in.
class ScriptedTree : public DcgFileSystemTree {
public:
    std::map<std::string, std::vector<Entry>> contents;
    std::vector<std::string> reads;
    std::string failAt;
    int failAfter = 0;
    int failCode = 104;

    explicit ScriptedTree(cliFuncState_t op = cliFuncBackup) : DcgFileSystemTree(op) {}

    std::string qualified(void *node)
    {
        char buf[DCG_QUALIFIED_SIZE];
        cgGetQualifiedName(node, bTrue, buf);
        return buf;
    }

    int cgGetNodeEntries(void *node, unsigned char what) override
    {
        std::string key = qualified(node);
        reads.push_back(key);
        vrSelState_t s = cgGetSelectionState(node);
        void *lastChild = nullptr, *lastPet = nullptr;
        int added = 0;
        for (Entry &e : contents[key]) {
            if (key == failAt && added == failAfter) return failCode;
            bool isFile = e.type == nodeFile;
            if (isFile ? !(what & cgWantFiles) : !(what & cgWantDirs)) continue;
            DcgBaseNode *n = create(e, s);
            if (!n) continue;
            void *&last = isFile ? lastPet : lastChild;
            last = last ? cgInsSibling(last, n) : isFile ? cgInsPet(node, n) : cgInsChild(node, n);
            ++added;
            if (loadCallback && loadCallback(const_cast<char *>(key.c_str()), added, callbackContext) == 101)
                return 101;
        }
        if (key == failAt && added == failAfter) return failCode;
        return 0;
    }

private:
    DcgBaseNode *create(Entry &e, vrSelState_t s)
    {
        Attrib a{};
        a.size = {0, e.size};
        a.kind = e.kind;
        a.flags = 0x20; // bound by include/exclude
        a.plat.mtime = e.mtime;
        a.plat.atime = e.mtime;
        a.plat.uid = e.uid;
        char *name = e.name.data();
        switch (e.type) {
        case nodeVolume: return cgCreateVolNode(name, s);
        case nodeDirectory: return cgCreateDirNode(name, &a, nullptr, bTrue, s);
        case nodeFile: return cgCreateFileNode(name, &a, nullptr, s);
        case nodeLocalGroup: return cgCreateLocalNode(name, s);
        case nodeRemovableGroup: return cgCreateRemovableNode(name, s);
        case nodeNetworkGroup: return cgCreateNetworkNode(name, s);
        default: return nullptr;
        }
    }
};

// The names of a node's children (containers) and of its pets (files), in list order.
inline std::vector<std::string> children(DcgBaseTree &t, void *node)
{
    std::vector<std::string> out;
    for (void *c = t.cgGetChild(node); c; c = t.cgGetSibling(c)) out.push_back(t.cgGetNodeName(c));
    return out;
}
inline std::vector<std::string> pets(DcgBaseTree &t, void *node)
{
    std::vector<std::string> out;
    for (void *c = t.cgGetPet(node); c; c = t.cgGetSibling(c)) out.push_back(t.cgGetNodeName(c));
    return out;
}

// The entry named name among a node's children or pets, or null.
inline void *find(DcgBaseTree &t, void *node, const std::string &name)
{
    for (void *c = t.cgGetChild(node); c; c = t.cgGetSibling(c))
        if (name == t.cgGetNodeName(c)) return c;
    for (void *c = t.cgGetPet(node); c; c = t.cgGetSibling(c))
        if (name == t.cgGetNodeName(c)) return c;
    return nullptr;
}

// The node reached from the root through the names, or null.
inline void *at(DcgBaseTree &t, const std::vector<std::string> &names)
{
    void *n = t.cgGetRoot();
    for (const std::string &name : names)
        if (!n || !(n = find(t, n, name))) return nullptr;
    return n;
}

} // namespace treefixture
