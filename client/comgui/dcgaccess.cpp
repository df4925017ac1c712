// The access rule list. The rules belong to the node the user signed on as, whichever node's data the windows
// show: the file spaces the patterns are parsed against and the server's check that a pattern matches stored
// objects are always those of the own node and owner.
#include "client/comgui/dcgaccess.h"
#include "client/comgui/dcgappst.h"
#include "client/comgui/dcgsoup.h"
#include "client/unx/dguiutil.h"
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/cu/cuauth.h"
#include "common/cu/cuobjverb.h"
#include "common/cu/curtrv.h"
#include "common/filem/filespec.h"
#include "common/filem/fmparse.h"
#include "common/fs/corrtab.h"
#include "common/opt/optsrc.h"
#include "common/mem/vrkmem.h"
#include "common/nls/nlmsg.h"
#include "common/ut/strutil.h"
#include "common/ut/vrkrc.h"
#include <cstring>
#include <string>

const char gStrDirDelimiter[] = "/";

namespace {

constexpr int kFirstCapacity = 10;
constexpr int kGrowBy = 10;
constexpr size_t kNameSize = 68;

// Messages of the rule list.
constexpr unsigned short MSG_NO_OWNER = NLMSG(15526); // the owner shown for a rule without one
constexpr unsigned short MSG_DUPLICATE = NLMSG(15790);
constexpr unsigned short MSG_NO_FS_BACKUP = NLMSG(15791), MSG_NO_FS_ARCHIVE = NLMSG(15792);
constexpr unsigned short MSG_CHECK_FAILED = NLMSG(15793);
constexpr unsigned short MSG_NOTHING_BACKUP = NLMSG(15794), MSG_NOTHING_ARCHIVE = NLMSG(15795);
constexpr unsigned short MSG_NO_NODE = NLMSG(15796);
constexpr unsigned short MSG_BAD_PATTERN = NLMSG(5082);

void warn(unsigned short message) { msgAlertBoxNLS(message, MSGBOX_WARNING, nullptr); }

Sess_o *appSession() { return gSoup.appState ? gSoup.appState->cgGetCurrentSession() : nullptr; }

const char *sessionText(Sess_o *s, uint16_t id)
{
    const char *text = s ? s->sessGetString(s, id) : nullptr;
    return text ? text : "";
}

uint8_t repositoryOf(const DcgAuthorisationAccessEntry *e) { return e->archive ? CU_REPOS_ARCHIVE : CU_REPOS_BACKUP; }

char *copyOf(const char *text) { return text ? VRK_STRDUP(text) : nullptr; }

void replace(char *&field, const char *text)
{
    char *copy = copyOf(text);
    if (field) VRK_FREE(field);
    field = copy;
}

const char *orEmpty(const char *s) { return s ? s : ""; }

// While it lives, the session's access node and owner are its own node and owner: the server check of a
// pattern queries the objects of the access node.
class OwnNodeScope {
public:
    explicit OwnNodeScope(Sess_o *s) : sess(s)
    {
        if (!sess) return;
        savedNode = sessionText(sess, SESS_STR_ACCESSNODE);
        savedOwner = sessionText(sess, SESS_STR_ACCESSOWNER);
        const std::string node = sessionText(sess, SESS_STR_NODENAME);
        const std::string owner = sessionText(sess, SESS_STR_OWNER);
        sess->sessSetString(sess, SESS_STR_ACCESSNODE, node.c_str());
        sess->sessSetString(sess, SESS_STR_ACCESSOWNER, owner.c_str());
    }
    ~OwnNodeScope()
    {
        if (!sess) return;
        sess->sessSetString(sess, SESS_STR_ACCESSNODE, savedNode.c_str());
        sess->sessSetString(sess, SESS_STR_ACCESSOWNER, savedOwner.c_str());
    }
    OwnNodeScope(const OwnNodeScope &) = delete;
    OwnNodeScope &operator=(const OwnNodeScope &) = delete;

private:
    Sess_o *sess;
    std::string savedNode, savedOwner;
};

// Makes room for one more entry in the array: grows by kGrowBy when count + 1 reaches the capacity.
bool roomFor(DcgAuthorisationAccessEntry **&array, int count, int &capacity)
{
    if (count + 1 < capacity) return true;
    const int grown = capacity + kGrowBy;
    void *bigger = array ? VRK_REALLOC(array, static_cast<int32_t>(sizeof(*array) * grown))
                         : VRK_CALLOC(static_cast<size_t>(grown), sizeof(*array));
    if (!bigger) return false;
    array = static_cast<DcgAuthorisationAccessEntry **>(bigger);
    capacity = grown;
    return true;
}

DcgAuthorisationAccessEntry **newArray(int &capacity)
{
    auto *a = static_cast<DcgAuthorisationAccessEntry **>(
        VRK_CALLOC(kFirstCapacity, sizeof(DcgAuthorisationAccessEntry *)));
    capacity = a ? kFirstCapacity : 0;
    return a;
}

// The pattern of a rule as the server takes it: the rule for every object has no file space, the match-all
// path and name, and file-space id 0; any other is parsed against the own node's file spaces. -> null when
// the text names nothing the parser accepts.
fileSpec_t *specOf(Sess_o *sess, corrSTable_t *table, const char *text)
{
    if (strcmp(text, gStrOSAnyMatch) == 0) {
        const std::string name = std::string(gStrDirDelimiter) + gStrOSAnyMatch;
        fileSpec_t *all = fmNewFileSpec("", gStrOSAnyMatch, name.c_str());
        if (all) fmSetfsID(all, 0);
        return all;
    }
    char matched[FM_PATH_BUF];
    return parseRestOperand(text, sessionText(sess, SESS_STR_NODENAME), matched, table, sess);
}

} // namespace

// ---- One rule

DcgAuthorisationAccessEntry::DcgAuthorisationAccessEntry()
    : archive(0), ruleNumber(0), stored(0), node(nullptr), user(nullptr), path(nullptr), fileName(nullptr),
      drive(nullptr), label(nullptr)
{
}

DcgAuthorisationAccessEntry::~DcgAuthorisationAccessEntry()
{
    for (char *text : {node, user, path, fileName, drive, label})
        if (text) VRK_FREE(text);
}

void DcgAuthorisationAccessEntry::cgSetNode(const char *text) { replace(node, text); }
void DcgAuthorisationAccessEntry::cgSetDrive(const char *text) { replace(drive, text); }
void DcgAuthorisationAccessEntry::cgSetLabel(const char *text) { replace(label, text); }
void DcgAuthorisationAccessEntry::cgSetUser(const char *text) { replace(user, text && !*text ? gStrOSAnyMatch : text); }
void DcgAuthorisationAccessEntry::cgSetPath(const char *text) { replace(path, text && !*text ? gStrOSAnyMatch : text); }
void DcgAuthorisationAccessEntry::cgSetFileName(const char *text)
{
    replace(fileName, text && !*text ? gStrOSAnyMatch : text);
}

// ---- The rule list

DcgAuthorisationAccess::DcgAuthorisationAccess()
    : deleted(nullptr), entries(nullptr), entryCount(0), entryCapacity(0), deletedCount(0), deletedCapacity(0),
      session(appSession()), fileSpaces(nullptr)
{
    entries = newArray(entryCapacity);
    deleted = newArray(deletedCapacity);
    if (session) fileSpaces = new_CorrSTable(session, sessionText(session, SESS_STR_NODENAME));
}

DcgAuthorisationAccess::~DcgAuthorisationAccess()
{
    for (int i = 0; i < entryCount; ++i) delete entries[i];
    for (int i = 0; i < deletedCount; ++i) delete deleted[i];
    if (entries) VRK_FREE(entries);
    if (deleted) VRK_FREE(deleted);
    if (fileSpaces) delete_CorrSTable(fileSpaces);
}

int DcgAuthorisationAccess::stringEqual(const char *a, const char *b)
{
    if (!a || !b) return !a && !b ? 1 : 0;
    return strcmp(a, b) == 0 ? 1 : 0;
}

void DcgAuthorisationAccess::MakeFileString(const DcgAuthorisationAccessEntry *entry, char *out)
{
    std::string text = entry->path && *entry->path ? entry->path : gStrOSAnyMatch;
    const char *name = entry->fileName;
    if (!name || !*name) {
        if (text != gStrOSAnyMatch) text += std::string(gStrDirDelimiter) + gStrOSAnyMatch;
    } else if (!(text == gStrOSAnyMatch && strcmp(name, gStrOSAnyMatch) == 0)) {
        if (name[0] != gStrDirDelimiter[0]) text += gStrDirDelimiter;
        text += name;
    }
    utCopyText(std::span<char>(out, DCG_AUTH_PATTERN_SIZE), text.c_str());
}

int DcgAuthorisationAccess::cgReadEntries()
{
    const std::string all = std::string(gStrDirDelimiter) + gStrOSAnyMatch;
    int rc = CheckSession(session, 0);
    if (rc != RC_OK) return rc;
    if (fileSpaces) fileSpaces->ctGetTable(fileSpaces);
    if ((rc = cuAuthQry(session)) != RC_OK) return rc;

    fileSpec_t *spec = fmNewFileSpec("", "", "");
    if (!spec) {
        cuFlushServerStream(session);
        return RC_NO_MEMORY;
    }
    const std::string noOwner = DGuiUtil::ciGetNLSMessage(MSG_NO_OWNER);
    for (;;) {
        uint32_t number = 0;
        uint8_t repository = 0;
        char node[kNameSize] = "", owner[kNameSize] = "";
        if (cuGetAuthQryResp(session, &number, &repository, node, owner, spec) != RC_OK) break;
        const char *user = owner[0] ? owner : noOwner.c_str();
        std::string fs;
        const char *path = orEmpty(spec->hl);
        const char *name = orEmpty(spec->ll);
        bool noPath = false;
        if (spec->fsID == 0 && strcmp(path, gStrOSAnyMatch) == 0 && all == name) {
            name = "";
        } else {
            if (spec->fsID == 0) {
                path = "";
            } else if (fileSpaces) {
                fs = orEmpty(fileSpaces->ctGetFilespaceName(fileSpaces,
                                                            fileSpaces->ctFindItem(fileSpaces, spec->fsID, nullptr)));
            }
            if (strcmp(path, gStrOSAnyMatch) == 0) path = "";
            else if (strcmp(path, gStrDirDelimiter) == 0) noPath = true;
        }
        std::string pathText;
        if (noPath) pathText = fs;
        else if (fs == gStrDirDelimiter && path[0] == gStrDirDelimiter[0]) pathText = path;
        else pathText = fs + path;
        if (name[0] == gStrDirDelimiter[0]) ++name;

        auto *entry = new DcgAuthorisationAccessEntry();
        if (!entry) continue;
        entry->archive = repository == CU_REPOS_ARCHIVE ? 1 : 0;
        entry->ruleNumber = number;
        entry->cgSetNode(node);
        entry->cgSetUser(user);
        entry->cgSetPath(pathText.c_str());
        entry->cgSetFileName(name);
        entry->stored = 1;
        cgAddEntry(entry, bFalse);
    }
    fmDeleteFileSpec(spec);
    return RC_OK;
}

int DcgAuthorisationAccess::cgWriteEntries()
{
    int rc = CheckSession(session, 0);
    if (rc != RC_OK) return rc;
    if (fileSpaces) fileSpaces->ctGetTable(fileSpaces);
    const std::string noOwner = DGuiUtil::ciGetNLSMessage(MSG_NO_OWNER);
    for (int i = 0; i < entryCount; ++i) {
        DcgAuthorisationAccessEntry *entry = entries[i];
        if (entry->stored) continue;
        char text[DCG_AUTH_PATTERN_SIZE];
        MakeFileString(entry, text);
        fileSpec_t *spec = specOf(session, fileSpaces, text);
        if (!spec) continue;
        const char *user = orEmpty(entry->user);
        if (noOwner == user) user = "";
        rc = cuAuthDef(session, repositoryOf(entry), orEmpty(entry->node), user, spec);
        fmDeleteFileSpec(spec);
        if (rc != RC_OK) return rc;
        entry->stored = 1;
    }
    return cgDeleteList();
}

int DcgAuthorisationAccess::cgDeleteList()
{
    int rc = CheckSession(session, 0);
    if (rc != RC_OK) return rc;
    int done = 0;
    for (; done < deletedCount; ++done) {
        rc = cuAuthDel(session, deleted[done]->ruleNumber);
        if (rc != RC_OK) break;
        delete deleted[done];
    }
    // The rules removed on the server are no longer kept; the rest wait for the next write.
    memmove(deleted, deleted + done, sizeof(*deleted) * static_cast<size_t>(deletedCount - done));
    deletedCount -= done;
    return rc;
}

int DcgAuthorisationAccess::cgAddEntry(DcgAuthorisationAccessEntry *entry, vrBool_t check)
{
    if (!entry) return 0;
    for (int i = 0; i < entryCount; ++i) {
        const DcgAuthorisationAccessEntry *e = entries[i];
        if (e->archive == entry->archive && stringEqual(e->node, entry->node) && stringEqual(e->user, entry->user) &&
            stringEqual(e->path, entry->path) && stringEqual(e->fileName, entry->fileName) &&
            stringEqual(e->drive, entry->drive) && stringEqual(e->label, entry->label)) {
            warn(MSG_DUPLICATE);
            delete entry;
            return 0;
        }
    }
    if ((check && CheckEntry(entry) != 0) || !roomFor(entries, entryCount, entryCapacity)) {
        delete entry;
        return 0;
    }
    entries[entryCount++] = entry;
    return 1;
}

int DcgAuthorisationAccess::cgChangeEntry(int index, DcgAuthorisationAccessEntry *entry)
{
    if (!entry) return 0;
    if (index < 0 || index >= entryCount || CheckEntry(entry) != 0) {
        delete entry;
        return 0;
    }
    DcgAuthorisationAccessEntry *old = entries[index];
    if (!old->stored) {
        delete old;
    } else if (!cgAddToDeleted(old)) {
        // The old rule could not be kept for its removal: the change would leave it on the server unseen.
        delete entry;
        return 0;
    }
    entries[index] = entry;
    return 1;
}

int DcgAuthorisationAccess::cgDeleteEntry(int index)
{
    if (index < 0 || index >= entryCount) return 0;
    DcgAuthorisationAccessEntry *e = entries[index];
    // A stored rule that cannot be kept for removal stays in the list: dropping it would lose the deletion.
    if (e->stored) {
        if (!cgAddToDeleted(e)) return 0;
    } else {
        delete e;
    }
    memmove(entries + index, entries + index + 1, sizeof(*entries) * static_cast<size_t>(entryCount - index - 1));
    --entryCount;
    return 0;
}

DcgAuthorisationAccessEntry *DcgAuthorisationAccess::cgGetEntry(int index) const
{
    return index >= 0 && index < entryCount ? entries[index] : nullptr;
}

int DcgAuthorisationAccess::cgAddToDeleted(DcgAuthorisationAccessEntry *entry)
{
    if (!roomFor(deleted, deletedCount, deletedCapacity)) return 0;
    deleted[deletedCount++] = entry;
    return 1;
}

int DcgAuthorisationAccess::CheckEntry(DcgAuthorisationAccessEntry *entry)
{
    if (!entry->node || !*entry->node) {
        warn(MSG_NO_NODE);
        return -1;
    }
    char text[DCG_AUTH_PATTERN_SIZE];
    MakeFileString(entry, text);
    fileSpec_t *spec = nullptr;
    int rc;
    {
        OwnNodeScope own(session);
        rc = buValidateAccess(session, repositoryOf(entry), &spec, fileSpaces, text);
    }
    // The parsed pattern is freed whatever the check found.
    if (spec) fmDeleteFileSpec(spec);
    const bool archive = entry->archive != 0;
    switch (rc) {
    case 0: return 0;
    case 1: warn(archive ? MSG_NO_FS_ARCHIVE : MSG_NO_FS_BACKUP); break;
    case 2: warn(archive ? MSG_NOTHING_ARCHIVE : MSG_NOTHING_BACKUP); break;
    case 3: warn(MSG_CHECK_FAILED); break;
    case 4: warn(MSG_BAD_PATTERN); break;
    default: break;
    }
    return -1;
}
