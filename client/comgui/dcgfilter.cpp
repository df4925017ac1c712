// The filter engine: the single tests of a node, the walk that marks visibility (filter) or matches (search)
// over the entries below a start node, and the re-derivation of directory states after a filter is removed.
#include "client/comgui/dcgfilter.h"
#include "client/comgui/dcgfstree.h"
#include "common/ba/pathstr.h"
#include "common/nls/nlmsg.h"
#include "common/cu/codepage.h"
#include "common/fio/fioattr.h"
#include "common/unx/psextp.h"
#include "common/ut/dates.h"
#include "common/ut/hooks.h"
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// Each row pairs a message number with the value that the matching setter takes as its kind, in
// ascending order of the values. cgGetCriteria hands out the bare pointer without a row count, so
// adding or removing a row changes how far its callers may read.
constexpr cgCriteriaRow_t kNameTable[] = {{NLMSG(15694), maskAny},      {NLMSG(15695), maskPattern},
                                          {NLMSG(15696), maskBegins},   {NLMSG(15697), maskEnds},
                                          {NLMSG(15698), maskContains}, {NLMSG(15699), maskEquals}};
constexpr cgCriteriaRow_t kSizeTable[] = {
    {NLMSG(15700), sizeAtLeast}, {NLMSG(15701), sizeExactly}, {NLMSG(15702), sizeAtMost}};
constexpr cgCriteriaRow_t kKindTable[] = {
    {NLMSG(15705), kindAny}, {NLMSG(15706), kindNotSpecial}, {NLMSG(15707), kindSpecialOnly}};
constexpr cgCriteriaRow_t kDateTable[] = {{NLMSG(15723), dateAny},
                                          {NLMSG(15724), dateBefore},
                                          {NLMSG(15725), dateAfter},
                                          {NLMSG(15726), dateOnDay},
                                          {NLMSG(15727), dateBetween}};
constexpr cgCriteriaRow_t kAmPmTable[] = {{NLMSG(15735), 1}, {NLMSG(15736), 2}};

// Entries between two calls of the activity callback or the yield hook.
constexpr uint32_t kActivityEvery = 10;
// Length the walk path is shortened to for the activity callback.
constexpr uint16_t kActivityPathLength = 50;

// A name or pattern given by the caller, cut to its field.
void copyCut(char *out, size_t size, const char *text) { snprintf(out, size, "%s", text ? text : ""); }

// The id of a user or group name: the database's, else an all-digit name's number, else -2; empty: -1.
int32_t resolveId(const char *name, bool user)
{
    // The database is asked before the digits are looked at, so a user who is named 1001 wins over
    // the id 1001. The answers -1 and -2 are markers that MatchesUser and MatchesGroup check
    // before they look at a node.
    if (!name || !*name) return -1;
    if (user) {
        if (const passwd *pw = getpwnam(name)) return static_cast<int32_t>(pw->pw_uid);
    } else if (const group *gr = getgrnam(name)) {
        return static_cast<int32_t>(gr->gr_gid);
    }
    // One character that is no digit settles it: "12a" gives -2 and matches nobody, while "1201"
    // goes on to become the id 1201.
    for (const char *c = name; *c; ++c)
        if (!isdigit(static_cast<unsigned char>(*c))) return -2;
    return static_cast<int32_t>(atol(name));
}

// The high word counts units of 2 to the 32nd: hi 1 and lo 5 give 4294967301.
uint64_t asU64(vrUint64_t v) { return (static_cast<uint64_t>(v.hi) << 32) | v.lo; }

// The type is checked before the cast because a volume, a group or the machine has a record of
// another class; these give null. So does an object created without attributes, and each test
// below decides for itself what a null means.
const Attrib *attribOf(DcgBaseNode *node)
{
    if (!node || (node->type != nodeDirectory && node->type != nodeFile)) return nullptr;
    return static_cast<DcgObjectNode *>(node)->attrib;
}

const ServerAttrib *serverAttribOf(DcgBaseNode *node)
{
    if (!node || (node->type != nodeDirectory && node->type != nodeFile)) return nullptr;
    return static_cast<DcgObjectNode *>(node)->serverAttrib;
}

void localDate(int32_t seconds, nfDate *out)
{
    time_t t = seconds;
    struct tm tm;
    localtime_r(&t, &tm);
    dateConvert(&tm, out);
}

vrBool_t asBool(bool b) { return b ? bTrue : bFalse; }

} // namespace

// ---- DFilterExtension

DFilterExtension::DFilterExtension(DcgBaseTree *tree)
    : callerUid(static_cast<uint32_t>(getuid())), baseTree(tree),
      extOperation(tree ? tree->cgGetOperationType() : cliFuncNone), ownerId(-1), groupId(-1), modFrom{}, modTo{},
      modKind(dateAny), accFrom{}, accTo{}, accKind(dateAny), ownerName{}, groupName{}
{
    // All range ends start at the present local time. While a kind is dateAny its range is not
    // looked at, so these values matter once a setter changes the kind alone.
    dateLocal(&modFrom);
    modTo = accFrom = accTo = modFrom;
    // Without password access a user browses the local trees as owner of what he may send.
    if (psGetpswdA() == 0 && (extOperation == cliFuncBackup || extOperation == cliFuncSelective))
        ownerId = static_cast<int32_t>(callerUid);
}

// MatchesModDate and MatchesAccDate call this virtually and land in DcgFilterEngine's override.
// Arriving here means that a derived class supplies no date test, and then nothing matches.
vrBool_t DFilterExtension::MatchesDate(nfDate *, nfDate *, nfDate *, unsigned char)
{
    DCG_ASSERT(bFalse);
    return bFalse;
}

void DFilterExtension::cgSetSpecUser(const char *name)
{
    copyCut(ownerName, sizeof ownerName, name);
    ownerId = resolveId(ownerName, true);
}

void DFilterExtension::cgSetSpecGroup(const char *name)
{
    copyCut(groupName, sizeof groupName, name);
    groupId = resolveId(groupName, false);
}

void DFilterExtension::cgSetModDates(nfDate *from, nfDate *to, unsigned char kind)
{
    // A null pointer keeps that end of the range, so the kind can be changed alone. The ends may
    // come in either order, since MatchesDate sorts them for dateBetween.
    if (from) modFrom = *from;
    if (to) modTo = *to;
    modKind = kind;
}

void DFilterExtension::cgSetAccDates(nfDate *from, nfDate *to, unsigned char kind)
{
    if (from) accFrom = *from;
    if (to) accTo = *to;
    accKind = kind;
}

void DFilterExtension::cgGetModDates(nfDate *from, nfDate *to, unsigned char *kind)
{
    if (from) *from = modFrom;
    if (to) *to = modTo;
    if (kind) *kind = modKind;
}

void DFilterExtension::cgGetAccDates(nfDate *from, nfDate *to, unsigned char *kind)
{
    if (from) *from = accFrom;
    if (to) *to = accTo;
    if (kind) *kind = accKind;
}

vrBool_t DFilterExtension::MatchesUser(DcgBaseNode *node)
{
    // The two markers are settled before the node is read. With a real id, a node without
    // attributes passes, as there is no owner to compare.
    if (ownerId == -1) return bTrue;
    if (ownerId == -2) return bFalse;
    const Attrib *a = attribOf(node);
    return asBool(!a || a->plat.uid == static_cast<uint32_t>(ownerId));
}

vrBool_t DFilterExtension::MatchesGroup(DcgBaseNode *node)
{
    if (groupId == -1) return bTrue;
    if (groupId == -2) return bFalse;
    const Attrib *a = attribOf(node);
    return asBool(!a || a->plat.gid == static_cast<uint32_t>(groupId));
}

vrBool_t DFilterExtension::MatchesModDate(DcgBaseNode *node)
{
    const Attrib *a = attribOf(node);
    if (modKind == dateAny || !a) return bTrue;
    nfDate d;
    localDate(a->plat.mtime, &d);
    return MatchesDate(&d, &modFrom, &modTo, modKind);
}

vrBool_t DFilterExtension::MatchesAccDate(DcgBaseNode *node)
{
    const Attrib *a = attribOf(node);
    if (accKind == dateAny || !a) return bTrue;
    nfDate d;
    localDate(a->plat.atime, &d);
    return MatchesDate(&d, &accFrom, &accTo, accKind);
}

vrBool_t DFilterExtension::MatchesExtendedSpec(DcgBaseNode *node)
{
    // One failure rejects the node. The chain stops there, so times are converted to dates just
    // for nodes that passed the owner and group tests.
    return asBool(MatchesUser(node) && MatchesGroup(node) && MatchesModDate(node) && MatchesAccDate(node));
}

vrBool_t DFilterExtension::MatchImplicit(DcgBaseNode *node) { return MatchesUser(node); }

vrBool_t DFilterExtension::ExtIsFullyWildcarded()
{
    bool datesAny = modKind == dateAny && accKind == dateAny;
    // For an archive an owner or group setting counts as a filter in any case. With another
    // operation and no password access, an owner id leaves this answer bTrue, and MatchImplicit
    // still applies that id during the walks.
    if (extOperation == cliFuncArchive) return asBool(ownerId == -1 && groupId == -1 && datesAny);
    // Without password access the implicit owner test is no filter of the user's.
    bool noAccess = psGetpswdA() == 0;
    return asBool((ownerId == -1 || noAccess) && (groupId == -1 || noAccess) && datesAny);
}

// ---- DcgFilterEngine

DcgFilterEngine::DcgFilterEngine(DcgFileSystemTree *owner)
    : DFilterExtension(owner), operation(owner ? owner->cgGetOperationType() : cliFuncNone), nameTable(kNameTable),
      sizeTable(kSizeTable), kindTable(kKindTable), dateTable(kDateTable),
      ampmTable(kAmPmTable), workingMask{"*"}, givenMask{}, maskKind(maskAny), size{0, 0}, sizeKind(sizeAtLeast),
      objectKind(kindAny), dateFrom{}, dateTo{}, dateKind(dateAny), tree(owner), startNode(nullptr),
      lastFiltered(nullptr), mode(0), anyName(bTrue), wasFullyWildcarded(bTrue), ownerTestOnly(bFalse),
      activityCallback(nullptr), callbackContext(nullptr), walkPath{}, visited(0), matched(0), goOn(bTrue)
{
    dateLocal(&dateFrom);
    dateTo = dateFrom;
}

const cgCriteriaRow_t *DcgFilterEngine::cgGetCriteria(unsigned char kind)
{
    switch (kind) {
    case 0: return kNameTable;
    case 1: return kSizeTable;
    case 2: return kKindTable;
    case 3: return kDateTable;
    case 4: return kAmPmTable;
    default: return nullptr;
    }
}

// givenMask keeps the caller's text for cgGetFileMask, while the name tests read workingMask; both
// are cut to 255 characters. While anyName is set, MatchesMask passes each name without looking at
// either.
void DcgFilterEngine::cgSetFileMask(const char *mask, unsigned char kind)
{
    maskKind = kind;
    anyName = bFalse;
    copyCut(givenMask, sizeof givenMask, mask);
    if (kind == maskAny) {
        strcpy(workingMask, "*");
        anyName = bTrue;
    } else {
        copyCut(workingMask, sizeof workingMask, givenMask);
    }
    // An empty mask passes each name whatever its kind. Without this line "begins with nothing"
    // would reject everything, because MatchesStringFront answers bFalse for an empty mask.
    if (workingMask[0] == '\0') anyName = bTrue;
}

char *DcgFilterEngine::cgGetFileMask(unsigned char *kind)
{
    if (kind) *kind = maskKind;
    return givenMask;
}

void DcgFilterEngine::cgSetSpecSize(vrUint64_t kilobytes, unsigned char kind)
{
    size = kilobytes;
    sizeKind = kind;
}

vrUint64_t DcgFilterEngine::cgGetSpecSize(unsigned char *kind)
{
    if (kind) *kind = sizeKind;
    return size;
}

void DcgFilterEngine::cgSetInsDates(nfDate *from, nfDate *to, unsigned char kind)
{
    if (from) dateFrom = *from;
    if (to) dateTo = *to;
    dateKind = kind;
}

void DcgFilterEngine::cgGetInsDates(nfDate *from, nfDate *to, unsigned char *kind)
{
    if (from) *from = dateFrom;
    if (to) *to = dateTo;
    if (kind) *kind = dateKind;
}

void DcgFilterEngine::cgActivityCallback(cgActivityCallback_t callback, void *context)
{
    activityCallback = callback;
    callbackContext = context;
}

char *DcgFilterEngine::cgGetStartDir(char *buffer, vrBool_t emptyWithoutFs)
{
    buffer[0] = '\0';
    if (!startNode || !tree) return buffer;
    char fs[DCG_FS_SIZE] = "", path[DCG_PATH_SIZE] = "", name[DCG_NAME_SIZE] = "";
    tree->cgGetFilespacePath(startNode, bTrue, fs, path, name, nullptr);
    // On the root file space the path stands alone, or "/" for the volume itself, which avoids a
    // doubled delimiter. Elsewhere the two are joined: "/home" and "/work" give "/home/work".
    if (strcmp(fs, "/") == 0) cgJoinText(buffer, DCG_PATH_SIZE, path[0] ? path : "/", "");
    else if (fs[0]) cgJoinText(buffer, DCG_PATH_SIZE, fs, path);
    else if (emptyWithoutFs != bTrue) cgJoinText(buffer, DCG_PATH_SIZE, tree->cgGetNodeName(startNode), "");
    return buffer;
}

vrBool_t DcgFilterEngine::cgIsFullyWildcarded()
{
    // The size criterion is off just as "at least 0 KB"; "exactly 0" and "at most 0" still reject
    // files, so both the number and the kind are checked.
    return asBool(anyName == bTrue && asU64(size) == 0 && sizeKind == sizeAtLeast && dateKind == dateAny &&
                  objectKind == kindAny && ExtIsFullyWildcarded() == bTrue);
}

bool DcgFilterEngine::isAtOrBelowStart(void *node)
{
    for (void *n = node; n; n = tree->cgGetParent(n))
        if (n == startNode) return true;
    return false;
}

vrBool_t DcgFilterEngine::cgNodeIsFiltered(void *node)
{
    if (!startNode || !node || !isAtOrBelowStart(node)) return bFalse;
    // Nothing is to be done when no criterion is set now and none was at the last walk. If the
    // last walk hid files and the criteria were removed since, the answer is still bTrue, so that
    // cgDoFilter walks once more and brings them back.
    if (wasFullyWildcarded == bTrue && cgIsFullyWildcarded() == bTrue) return bFalse;
    return bTrue;
}

vrBool_t DcgFilterEngine::MatchesDate(nfDate *date, nfDate *from, nfDate *to, unsigned char kind)
{
    switch (kind) {
    case dateAny: return bTrue;
    case dateBefore: return asBool(dateCmp(date, from) < 0);
    case dateAfter: return asBool(dateCmp(date, from) > 0);
    case dateOnDay:
        return asBool(memcmp(date->year, from->year, 2) == 0 && date->mon == from->mon && date->day == from->day);
    case dateBetween: {
        // The ends are sorted first, so from 20 March to 5 March means the same as from 5 to 20
        // March; both ends belong to the range.
        const nfDate *low = dateCmp(from, to) <= 0 ? from : to;
        const nfDate *high = low == from ? to : from;
        return asBool(dateCmp(date, low) >= 0 && dateCmp(date, high) <= 0);
    }
    default: return bFalse;
    }
}

vrBool_t DcgFilterEngine::MatchesStringFront(const char *name, const char *mask)
{
    size_t nl = strlen(name), ml = strlen(mask);
    // The length check comes before memcmp, which would otherwise read past the end of a name
    // shorter than the mask.
    return asBool(nl > 0 && ml > 0 && nl >= ml && memcmp(name, mask, ml) == 0);
}

vrBool_t DcgFilterEngine::MatchesStringEnd(const char *name, const char *mask)
{
    size_t nl = strlen(name), ml = strlen(mask);
    // For "notes.txt" and ".txt" the lengths are 9 and 4, so the comparison starts at offset 5; nl
    // >= ml keeps that offset from falling before the name.
    return asBool(nl > 0 && ml > 0 && nl >= ml && memcmp(name + nl - ml, mask, ml) == 0);
}

// strstr compares byte by byte, so "Doc" is not found in "mydoc.txt".
vrBool_t DcgFilterEngine::CaseStrStr(const char *name, const char *mask) { return asBool(strstr(name, mask)); }

vrBool_t DcgFilterEngine::MatchesMask(const char *name)
{
    if (anyName == bTrue) return bTrue;
    if (!name) return bFalse;
    while (*name == '/') ++name;
    // Leading delimiters of the node name are skipped by now, so the mask "rep" begins "/report".
    // maskAny needs no case, since cgSetFileMask sets anyName for it and the method has returned
    // above.
    switch (maskKind) {
    case maskPattern: {
        int length = static_cast<int>(strlen(workingMask));
        EncodePattern(reinterpret_cast<unsigned char *>(workingMask), length);
        return asBool(Match(name, static_cast<int>(strlen(name)), workingMask, length) != 0);
    }
    case maskBegins: return MatchesStringFront(name, workingMask);
    case maskEnds: return MatchesStringEnd(name, workingMask);
    case maskContains: return CaseStrStr(name, workingMask);
    case maskEquals: return asBool(strcmp(name, workingMask) == 0);
    default: return bFalse;
    }
}

vrBool_t DcgFilterEngine::MatchesFileType(DcgBaseNode *node)
{
    const Attrib *a = attribOf(node);
    // A node without attributes counts as a plain file: it passes kindNotSpecial and fails
    // kindSpecialOnly.
    unsigned k = a ? a->kind & ATTR_TYPE_MASK : ATTR_TYPE_FILE;
    switch (objectKind) {
    case kindAny: return bTrue;
    case kindNotSpecial: return asBool(k != ATTR_TYPE_SPECIAL);
    case kindSpecialOnly: return asBool(k == ATTR_TYPE_SPECIAL);
    default: return bFalse;
    }
}

vrBool_t DcgFilterEngine::MatchesSize(DcgBaseNode *node)
{
    const Attrib *a = attribOf(node);
    // Bytes are cut down to whole KB: 1023 bytes are 0 KB and 2047 are 1 KB, so "exactly 1" takes
    // sizes from 1024 to 2047 and "at most 0" takes what is below 1024. A node without attributes
    // has size 0.
    uint64_t kb = a ? asU64(a->size) >> 10 : 0, want = asU64(size);
    switch (sizeKind) {
    case sizeAtLeast: return asBool(kb >= want);
    case sizeExactly: return asBool(kb == want);
    case sizeAtMost: return asBool(kb <= want);
    default: return bFalse;
    }
}

vrBool_t DcgFilterEngine::MatchesInsDate(DcgBaseNode *node)
{
    if (operation != cliFuncRestore && operation != cliFuncRetrieve) return bTrue;
    const ServerAttrib *s = serverAttribOf(node);
    // An object without server attributes has no date to test: it passes while the kind is dateAny
    // and fails any other kind.
    if (!s) return asBool(dateKind == dateAny);
    nfDate inserted = s->date1;
    return MatchesDate(&inserted, &dateFrom, &dateTo, dateKind);
}

vrBool_t DcgFilterEngine::NodeMatches(DcgBaseNode *node, vrBool_t ownerOnly)
{
    // Either flag leaves just the owner test: ownerOnly applies to one level, ownerTestOnly to a
    // whole walk, when no criterion is set or an old filter is being undone.
    if (ownerOnly == bTrue || ownerTestOnly == bTrue) return MatchImplicit(node);
    return asBool(MatchesExtendedSpec(node) && MatchesFileType(node) && MatchesSize(node) && MatchesInsDate(node) &&
                  MatchesMask(node->name));
}

void DcgFilterEngine::ModifyNode(void *node, vrBool_t nodeMatched, vrBool_t ownerOnly)
{
    // A file that stayed selected while hidden would still be found by cgFindSelectionInPets and
    // go into the operation. Deselecting comes before hiding, because
    // cgPropagateSelectionChangeDown passes over a node that is neither visible nor a match. A
    // search, or an owner-only level, leaves the selection as it is.
    if (mode == 0 && nodeMatched != bTrue && ownerOnly != bTrue) tree->cgSetSelectionState(node, selNone, bFalse);
    if (mode == 1) tree->cgSetMatch(node, nodeMatched);
    else tree->cgSetVisibility(node, nodeMatched);
}

void DcgFilterEngine::ActivityInit()
{
    cgGetStartDir(walkPath, bTrue);
    visited = 0;
    matched = 0;
    goOn = bTrue;
}

// Appends a node's name to the walk path when it is a path piece, within the path's field.
static void appendPiece(char *walkPath, size_t size, const char *name)
{
    if (!name || name[0] != '/') return;
    size_t used = strlen(walkPath);
    if (used < size) snprintf(walkPath + used, size - used, "%s", name);
}

int DcgFilterEngine::TraverseTree(void *node, vrBool_t ownerOnly)
{
    // The files of a node are tested first, then its subtree, then its siblings. RC_NOT_FOUND
    // turns into RC_OK at the first match here or below; another code is a load error and ends the
    // walk on all levels.
    int rc = RC_NOT_FOUND;
    const char *slash = strrchr(walkPath, '/');
    // With a callback, walkPath ends with this node's name on entry, and each sibling replaces
    // that last piece: in "/usr/lib" the cut is at 4, which leaves "/usr" for "/share" to be
    // added.
    size_t siblingCut = slash ? static_cast<size_t>(slash - walkPath) : strlen(walkPath);
    for (void *cur = node; cur;) {
        bool anyMatch = false;
        // A search reads each directory before testing it. The filter walk keeps to the entries
        // already there, which is what lets cgLoadNode call it while a load is still running.
        if (mode == 1) {
            int r = tree->cgLoadNode(cur, bTrue, bFalse);
            if (r != RC_OK) return r;
        }
        for (void *pet = tree->cgGetPet(cur); pet; pet = tree->cgGetSibling(pet)) {
            if (NodeMatches(tree->cgGetDataItem(pet), ownerOnly) == bTrue) {
                ++matched;
                ModifyNode(pet, bTrue, bFalse);
                anyMatch = true;
                rc = RC_OK;
            } else {
                ModifyNode(pet, bFalse, ownerOnly);
            }
            if (++visited % kActivityEvery != 0) continue;
            if (!activityCallback) {
                SwitchProcess(0);
                continue;
            }
            // The path is shortened in a copy, since walkPath itself goes on being cut and
            // extended.
            char shown[sizeof walkPath];
            snprintf(shown, sizeof shown, "%s", walkPath);
            strCompressPathName(shown, kActivityPathLength);
            goOn = activityCallback(shown, visited, matched, callbackContext);
            if (goOn != bTrue) break;
        }
        // A stopped walk returns what it found so far, RC_OK after a match and else RC_NOT_FOUND;
        // the stop has no code of its own.
        if (activityCallback && goOn != bTrue) return rc;
        if (void *child = tree->cgGetChild(cur)) {
            size_t before = strlen(walkPath);
            if (activityCallback) appendPiece(walkPath, sizeof walkPath, tree->cgGetNodeName(child));
            // The child level is walked with ownerOnly off, so that flag holds for the files of
            // the first node alone.
            int r = TraverseTree(child, bFalse);
            if (r != RC_OK && r != RC_NOT_FOUND) return r;
            if (r == RC_OK) {
                rc = RC_OK;
                anyMatch = true;
            }
            if (activityCallback) walkPath[before] = '\0';
        }
        // In a search a directory is marked when a file in it or anything below it matched; bFalse
        // also takes away the mark of an earlier search.
        if (mode == 1) ModifyNode(cur, asBool(anyMatch), bFalse);
        // At the start node the walk must not go on to the siblings, which lie outside the subtree
        // asked for.
        if (cur == startNode || ownerOnly == bTrue || goOn != bTrue) return rc;
        cur = tree->cgGetSibling(cur);
        if (cur && activityCallback) {
            walkPath[siblingCut] = '\0';
            appendPiece(walkPath, sizeof walkPath, tree->cgGetNodeName(cur));
        }
    }
    return rc;
}

int DcgFilterEngine::cgDoFilter(void *node)
{
    if (!startNode) startNode = node;
    if (!node) node = startNode;
    if (!DCG_ASSERT(node != nullptr)) return RC_OK;
    // No filter applies to this node and none has to be undone, so its own files are shown or
    // hidden by owner without touching their selection. RC_NOT_FOUND just means that no file
    // passed, which is no failure for a filter.
    if (cgNodeIsFiltered(node) != bTrue) {
        mode = 0;
        ActivityInit();
        int r = TraverseTree(node, bTrue);
        return r == RC_NOT_FOUND ? RC_OK : r;
    }
    // The last walk began outside the present start node's subtree. Its files get their visibility
    // back by the owner test alone before the new walk, and ownerTestOnly is restored ahead of the
    // error check.
    if (lastFiltered && cgNodeIsFiltered(lastFiltered) != bTrue) {
        vrBool_t saved = ownerTestOnly;
        ownerTestOnly = bTrue;
        mode = 0;
        ActivityInit();
        int r = TraverseTree(lastFiltered, bFalse);
        ownerTestOnly = saved;
        if (r != RC_OK && r != RC_NOT_FOUND) return r;
    }
    ownerTestOnly = cgIsFullyWildcarded();
    if (wasFullyWildcarded == bTrue && ownerTestOnly == bTrue) return RC_OK;
    // This flag and lastFiltered describe the walk about to start; the next call reads them to see
    // whether something has to be undone, and where.
    wasFullyWildcarded = ownerTestOnly;
    lastFiltered = node;
    mode = 0;
    ActivityInit();
    int r = TraverseTree(node, bFalse);
    if (r != RC_OK && r != RC_NOT_FOUND) return r;
    // The filter has just been removed: the directories whose files it deselected get their states back.
    if (ownerTestOnly == bTrue) ChangeSelState(node);
    return RC_OK;
}

int DcgFilterEngine::cgDoSearch()
{
    mode = 1;
    ActivityInit();
    // With no criterion set, a search matches by owner alone. Without a start node the walk has
    // nothing to do and the answer is RC_NOT_FOUND.
    ownerTestOnly = cgIsFullyWildcarded();
    return TraverseTree(startNode, bFalse);
}

int DcgFilterEngine::cgReset()
{
    givenMask[0] = '\0';
    maskKind = maskAny;
    anyName = bTrue;
    size = vrUint64_t{0, 0};
    sizeKind = sizeAtLeast;
    objectKind = kindAny;
    dateLocal(&dateFrom);
    dateTo = dateFrom;
    dateKind = dateAny;
    // With both flags set, and no criterion left in the base class either, cgDoFilter takes its
    // first branch, and the walk shows each file that passes the owner test. Base-class criteria
    // are not cleared here; one that still counts as a filter leads to the full walk instead.
    wasFullyWildcarded = bTrue;
    ownerTestOnly = bTrue;
    return startNode ? cgDoFilter(startNode) : RC_OK;
}

void DcgFilterEngine::ChangeSelState(void *node) { ChangeSelStateInSubTree(node); }

void DcgFilterEngine::ChangeSelStateInSubTree(void *node)
{
    for (void *cur = node; cur; cur = tree->cgGetSibling(cur)) {
        // Subdirectories come first, since the state worked out for a directory depends on theirs.
        if (void *child = tree->cgGetChild(cur)) ChangeSelStateInSubTree(child);
        vrSelState_t state = tree->cgGetSelectionState(cur);
        if ((state == selContents || state == selWhole) && tree->cgIsNodeLoaded(cur) == bTrue) {
            bool hasSelected = false, hasUnselected = false;
            for (void *pet = tree->cgGetPet(cur); pet && !(hasSelected && hasUnselected);
                 pet = tree->cgGetSibling(pet)) {
                if (tree->cgGetSelectionState(pet) != selNone) hasSelected = true;
                else hasUnselected = true;
            }
            vrSelState_t next = state;
            // One selected file out of three makes the directory selPartly. With no file selected
            // it becomes selNone, or selPartly when a subdirectory still holds a selection. If all
            // files are selected, or there are none, the state stays.
            if (hasSelected && hasUnselected) {
                next = selPartly;
            } else if (hasUnselected) {
                next = selNone;
                for (void *c = tree->cgGetChild(cur); c; c = tree->cgGetSibling(c))
                    if (tree->cgGetSelectionState(c) != selNone) next = selPartly;
            }
            if (next != state) {
                tree->cgSetSelectionState(cur, next, bFalse);
                tree->cgSetSelectionState(cur, next, bTrue);
            }
        }
        // The siblings of the node where the filter walk began are not part of this repair.
        if (cur == lastFiltered) break;
    }
}
