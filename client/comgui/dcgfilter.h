// The filter engine of the file-system trees. As a tree's own filter it walks the entries already read below
// its start node and hides (and deselects) the files that fail the criteria; as a search engine it walks the
// whole subtree, reading every directory it reaches, and marks each matching file and every directory above a
// match. The criteria are a name mask, a size, an object kind and an insert-date range, and in the base class
// an owner, a group and modification- and access-date ranges; each has a setting that passes everything.
#pragma once
#include "client/comgui/dcgtree.h"
#include "common/ut/nfdate.h"
#include "common/ut/vruint64.h"
#include <cstdint>

class DcgFileSystemTree;

// Values of the criteria.
enum : unsigned char {
    maskAny = 1,
    maskPattern = 2,
    maskBegins = 3,
    maskEnds = 4,
    maskContains = 5,
    maskEquals = 6,
};
enum : unsigned char { sizeAtLeast = 1, sizeExactly = 2, sizeAtMost = 3 };
enum : unsigned char { kindAny = 1, kindNotSpecial = 2, kindSpecialOnly = 3 };
enum : unsigned char { dateAny = 1, dateBefore = 2, dateAfter = 3, dateOnDay = 4, dateBetween = 5 };

// One row of a criteria table: a text by message number and its value.
struct cgCriteriaRow_t {
    uint32_t messageNumber;
    uint16_t value;
};

constexpr unsigned DCG_FILTER_NAME_SIZE = 64;
constexpr unsigned DCG_FILTER_MASK_SIZE = 256;

class DFilterExtension {
public:
    uint32_t callerUid;
    DcgBaseTree *baseTree;
    cliFuncState_t extOperation;
    int32_t ownerId; // -1 any owner, -2 a name that names no user
    int32_t groupId;
    nfDate modFrom, modTo;
    uint8_t modKind;
    nfDate accFrom, accTo;
    uint8_t accKind;
    char ownerName[DCG_FILTER_NAME_SIZE];
    char groupName[DCG_FILTER_NAME_SIZE];

    explicit DFilterExtension(DcgBaseTree *tree);
    virtual ~DFilterExtension() = default;
    DFilterExtension(const DFilterExtension &) = delete;
    DFilterExtension &operator=(const DFilterExtension &) = delete;

    // The date test of every date criterion; the engine supplies it.
    virtual vrBool_t MatchesDate(nfDate *date, nfDate *from, nfDate *to, unsigned char kind);

    // An empty name passes everyone; a name that is no user but all digits is taken as the id.
    void cgSetSpecUser(const char *name);
    void cgSetSpecGroup(const char *name);
    char *cgGetSpecUser() { return ownerName; }
    char *cgGetSpecGroup() { return groupName; }
    void cgSetModDates(nfDate *from, nfDate *to, unsigned char kind);
    void cgSetAccDates(nfDate *from, nfDate *to, unsigned char kind);
    void cgGetModDates(nfDate *from, nfDate *to, unsigned char *kind);
    void cgGetAccDates(nfDate *from, nfDate *to, unsigned char *kind);
    vrBool_t MatchesExtendedSpec(DcgBaseNode *node);
    vrBool_t MatchImplicit(DcgBaseNode *node);
    vrBool_t ExtIsFullyWildcarded();
    vrBool_t MatchesUser(DcgBaseNode *node);
    vrBool_t MatchesGroup(DcgBaseNode *node);
    vrBool_t MatchesModDate(DcgBaseNode *node);
    vrBool_t MatchesAccDate(DcgBaseNode *node);
};

// Called every tenth entry of a walk with the path being walked and the counts; bFalse stops the walk.
typedef vrBool_t (*cgActivityCallback_t)(char *path, unsigned int visited, unsigned int matched, void *context);

class DcgFilterEngine : public DFilterExtension {
public:
    cliFuncState_t operation;
    const cgCriteriaRow_t *nameTable, *sizeTable, *kindTable, *dateTable, *ampmTable;
    char workingMask[DCG_FILTER_MASK_SIZE];
    char givenMask[DCG_FILTER_MASK_SIZE];
    uint8_t maskKind;
    vrUint64_t size; // KB
    uint8_t sizeKind;
    uint16_t objectKind;
    nfDate dateFrom, dateTo;
    uint8_t dateKind;
    DcgFileSystemTree *tree;
    void *startNode;
    void *lastFiltered;
    uint32_t mode; // 0 filter, 1 search
    vrBool_t anyName;
    vrBool_t wasFullyWildcarded;
    vrBool_t ownerTestOnly;
    cgActivityCallback_t activityCallback;
    void *callbackContext;
    char walkPath[1024];
    uint32_t visited;
    uint32_t matched;
    vrBool_t goOn;

    explicit DcgFilterEngine(DcgFileSystemTree *tree);
    ~DcgFilterEngine() override = default;

    // Removes the engine's own criteria and filters the start node's subtree again.
    int cgReset();
    // A table by kind: 0 name (6 rows), 1 size (3), 2 object kind (3), 3 date (5), 4 am/pm (2); else null.
    static const cgCriteriaRow_t *cgGetCriteria(unsigned char kind);
    void cgSetFileMask(const char *mask, unsigned char kind);
    char *cgGetFileMask(unsigned char *kind);
    void cgSetSpecSize(vrUint64_t kilobytes, unsigned char kind);
    vrUint64_t cgGetSpecSize(unsigned char *kind);
    void cgSetSpecType(unsigned char kind) { objectKind = kind; }
    unsigned char cgGetSpecType() { return static_cast<unsigned char>(objectKind); }
    void cgSetInsDates(nfDate *from, nfDate *to, unsigned char kind);
    void cgGetInsDates(nfDate *from, nfDate *to, unsigned char *kind);
    void cgSetStartNode(void *node) { startNode = node; }
    void *cgGetStartNode() { return startNode; }
    DcgFileSystemTree *cgGetBaseTree() { return tree; }
    // The start node's path (1024 bytes); a node above the file spaces gives empty text or its own name.
    char *cgGetStartDir(char *buffer, vrBool_t emptyWithoutFs);
    vrBool_t cgIsFullyWildcarded();
    vrBool_t cgNodeIsFiltered(void *node);
    // Filters the entries already read below node (null: the start node) -> 0 or a load error.
    int cgDoFilter(void *node);
    // Searches from the start node -> 0 when something matched, 104 when nothing did, or a load error.
    int cgDoSearch();
    void cgActivityCallback(cgActivityCallback_t callback, void *context);

    vrBool_t MatchesDate(nfDate *date, nfDate *from, nfDate *to, unsigned char kind) override;
    vrBool_t NodeMatches(DcgBaseNode *node, vrBool_t ownerOnly);
    vrBool_t MatchesMask(const char *name);
    vrBool_t MatchesFileType(DcgBaseNode *node);
    vrBool_t MatchesSize(DcgBaseNode *node);
    vrBool_t MatchesInsDate(DcgBaseNode *node);
    vrBool_t MatchesStringFront(const char *name, const char *mask);
    vrBool_t MatchesStringEnd(const char *name, const char *mask);
    vrBool_t CaseStrStr(const char *name, const char *mask);
    int TraverseTree(void *node, vrBool_t ownerOnly);
    void ModifyNode(void *node, vrBool_t matched, vrBool_t ownerOnly);
    void ChangeSelState(void *node);
    void ChangeSelStateInSubTree(void *node);
    void ActivityInit();

private:
    bool isAtOrBelowStart(void *node);
};
