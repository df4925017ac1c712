// The tree of the local machine behind the backup and archive windows: the machine at the root, the local,
// removable and network groups below it, their file spaces from the client file-space table as volumes,
// then directories and files read from the file system with their attributes and include/exclude verdicts.
// The tree owns the file-space table, which the controllers reuse to match file spaces with the server's ids.
#pragma once
#include "client/comgui/dcgfstree.h"

struct CorrCTable;
struct _CorrCInfo;

class DcgClientFileSystemTree : public DcgFileSystemTree {
public:
    CorrCTable *corrTable; // owned

    explicit DcgClientFileSystemTree(cliFuncState_t operation);
    ~DcgClientFileSystemTree() override;

    int cgGetNodeEntries(void *node, unsigned char what) override;
    // Readies a machine or group node selected as a whole, so that its volumes are the items.
    int cgPrepareNodesForOperation() override;
    // fs receives the volume's access name; volId its file-space table entry.
    int cgAppendVol(void *node, char *fs, void **volId) override;

    virtual CorrCTable *cgGetCorrTable();
    // Reads one directory (or a volume's top directory): what holds cgWantDirs and cgWantFiles.
    virtual int cgGetFileEntries(void *node, unsigned char what);
    // Adds the volumes of one group.
    virtual int cgGetFilespaceEntries(void *group);
    using DcgFileSystemTree::cgCreateVolNode;
    virtual DcgBaseNode *cgCreateVolNode(_CorrCInfo *entry, vrSelState_t state);

protected:
    const char *volumeIdName(void *volume) override;
};
