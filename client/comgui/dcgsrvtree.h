// The tree of what the server holds for one node, behind the restore and file-space delete windows: the
// machine at the root, the node's file spaces from the server file-space table, then the backed-up
// directories and files, each level asked of the server when it is first opened (one query for the
// directories, one for the files, each in a transaction of its own). When another node's or owner's data is
// browsed, or an ordinary user works with a server without capability 6, a file space's directory levels come
// at once from the engine's server directory walk. The query attributes fix which versions are shown.
#pragma once
#include "client/comgui/dcgfstree.h"
#include "common/fio/fioattr.h"
#include "common/ut/dates.h"
#include <cstdint>
#include <functional>

struct Sess_o;
struct corrSTable_t;
struct _CorrServerInfo;

// Object states of the queries.
enum : uint8_t { qryStateActive = 1, qryStateAll = 255 };

struct serverTreeQueryAttr_t {
    uint8_t objState;     // 1 active versions only, 255 active and inactive
    vrDate_t pointInTime; // all zero: none
};

// Longest description of an archive copy the trees keep, with its terminator.
// Declared the same in the server trees and the option records, so that both headers can be included.
#ifndef DCG_DESCRIPTION_SIZE_DEFINED
#define DCG_DESCRIPTION_SIZE_DEFINED
constexpr unsigned DCG_DESCRIPTION_SIZE = 256;
#endif

// One record of a backup or archive query's answer.
struct DcgQueryRecord {
    uint32_t fsID;
    char path[1280];
    char name[1280];
    char description[1024];
    Attrib attrib;
    ServerAttrib serverAttrib;
};

class DcgServerFileSystemTree : public DcgFileSystemTree {
public:
    Sess_o *session; // not owned
    serverTreeQueryAttr_t queryAttr;
    corrSTable_t *corrTable; // the from-node's file spaces; owned

    DcgServerFileSystemTree(Sess_o *session, cliFuncState_t operation);
    ~DcgServerFileSystemTree() override;

    int cgGetNodeEntries(void *node, unsigned char what) override;
    // Readies a machine selected as a whole, so that its file spaces are the items.
    int cgPrepareNodesForOperation() override;
    // fs receives the file-space name; volId the table entry.
    int cgAppendVol(void *node, char *fs, void **volId) override;

    virtual corrSTable_t *cgGetCorrTable();
    // Queries the directories and files directly below a volume or directory.
    virtual int cgGetFileEntries(void *node, unsigned char what);
    // Adds one volume per file space of the table below the machine.
    virtual int cgGetFilespaceEntries(void *machine);
    using DcgFileSystemTree::cgCreateVolNode;
    virtual DcgBaseNode *cgCreateVolNode(_CorrServerInfo *entry, vrSelState_t state);
    virtual void cgSetQueryAttributes(serverTreeQueryAttr_t attributes);

protected:
    const char *volumeIdName(void *volume) override;
    // The node whose objects are shown and their owner, as the session holds them ("" when unset).
    const char *fromNode();
    const char *fromOwner();
    // The directory levels of a file space come from the server directory walk.
    bool walkCondition(bool capability6);
    // Reads the answer of the backup (archive false) or archive query just sent, calling each per record
    // (a record whose names the reader refuses is passed over). each answers 0 to go on; any other code ends
    // the read, and the rest of the answer is read off so that the session stays in step.
    // -> 0 when the answer ended normally or found nothing, each's code, or the reader's.
    int readAnswers(bool archive, DcgQueryRecord &record, const std::function<int()> &each);
    // Puts a directory under node unless one of its name is there; a later version of an existing one
    // replaces its records. prev is the last directory added. -> the new link, or null.
    void *addOrMergeDir(void *node, void **prev, DcgQueryRecord &record, vrSelState_t state);
    // The start of a node's read with the server id of its file space (0 when the volume has no table entry).
    int startLevel(void *node, ReadStart &start, uint32_t *fsID);
    // Reads the answer of the directory (or file) query just sent into node's child (or pet) list, in the
    // answer's order; count runs on over both. -> as readAnswers.
    int readDirectories(bool archive, void *node, vrSelState_t state, char *display, int *count);
    int readFiles(bool archive, void *node, vrSelState_t state, char *display, int *count);

private:
    int walkDirectories(void *node, uint32_t fsID, const nfDate *pointInTime, vrSelState_t state, char *display,
                        int *count);
};
