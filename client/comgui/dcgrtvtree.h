// The tree of the archive copies the server holds for one node, behind the retrieve and archive-delete
// windows. Archive copies carry a description, which the tree shows as a level of its own. With capability 6
// of the server: machine, one description node per description, the file spaces holding copies with it, then
// directories and files (one level per query with the description as a filter, or a whole file space at
// once). Without it: machine, file spaces, then, built at once when a file space is opened, one description
// node per description found in it, each with its directory levels made from the paths of its copies.
#pragma once
#include "client/comgui/dcgsrvtree.h"

struct LinkedList_t;

// The record of an archive description node (type 8).
struct DcgDescriptionNode : DcgBaseNode {
    uint8_t flag; // as the server sends it with the description; 0 from the whole-file-space build
    nfDate date;  // likewise; all zero from the whole-file-space build
};

struct serverRtrvTreeQueryAttr_t {
    nfDate insertFrom, insertTo;
    nfDate expireFrom, expireTo;
    char description[DCG_DESCRIPTION_SIZE]; // replaced before each query by the node's description
};

// One archived object of the whole-file-space build, in the build's pool.
struct DcgArchiveItem {
    char *description; // interned
    char *path;        // below the file space, interned
    char *name;
    Attrib attrib;
    ServerAttrib serverAttrib;
};

class DcgServerRtrvFileSystemTree : public DcgServerFileSystemTree {
public:
    serverRtrvTreeQueryAttr_t rtrvAttr;
    vrBool_t capability6; // read once at construction

    DcgServerRtrvFileSystemTree(Sess_o *session, cliFuncState_t operation);
    ~DcgServerRtrvFileSystemTree() override = default;

    int cgGetNodeEntries(void *node, unsigned char what) override;
    // Readies wholly selected machine and description nodes, so that their file spaces are the items.
    int cgPrepareNodesForOperation() override;
    int cgGetFileEntries(void *node, unsigned char what) override;

    // The description nodes below the machine (capability 6 only).
    virtual int cgGetDescrFilespaceEntries(void *description);
    virtual int cgGetDescriptionEntries(void *machine);
    // Every archive copy of a volume's file space at once (with useDescription only those of the volume's
    // description).
    virtual int cgBuildV2DescrTree(void *volume, vrBool_t useDescription);
    virtual void cgSetQueryRtrvAttributes(serverRtrvTreeQueryAttr_t attributes);
    virtual DcgBaseNode *cgCreateDescriptionNode(char *description, vrSelState_t state, unsigned char flag,
                                                 nfDate *date);
    virtual int cgAddArchiveItemsToTree(void *volume, LinkedList_t *items, vrSelState_t state, vrBool_t useDescription);
    // The description of the nearest description node at or above the node into buf ("*" when there is
    // none; buf may be null), its flag into *flag when there is one -> 0.
    virtual int cgGetDescription(void *node, char *buf, unsigned char *flag);

    vrBool_t UseV2Query();
    // Orders two list entries of archive items by description, then path, byte by byte.
    static int cgArchiveItemCmp(const void *a, const void *b, const void *context);
};
