// Demonstration client: brings the client core up as every program does (core, trace object, options, message
// repository, session), signs on to the server the option files name and takes its option set and policy set,
// registers the sample tree as a file space, backs up every object that include/exclude leaves through the
// object data sender, each bound to its management class, queries the copies back and compares their
// attributes with the local objects, and signs off. tools/demo.sh (make demo) runs it against the
// loopback test server; it is also the plainest example of how a program drives the core.
#include "common/ba/txnblock.h"
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/cu/confirm.h"
#include "common/cu/cuback.h"
#include "common/cu/cufs.h"
#include "common/cu/cuobjverb.h"
#include "common/cu/cuqryresp.h"
#include "common/cu/cusess.h"
#include "common/cu/cutxn.h"
#include "common/cu/sdsend.h"
#include "common/filem/filespec.h"
#include "common/fio/fioattr.h"
#include "common/fio/fiodir.h"
#include "common/fs/fslist.h"
#include "common/mem/mempool.h"
#include "common/pol/polbind.h"
#include "common/pol/polset.h"
#include "common/nls/nlmsg.h"
#include "common/opt/optobj.h"
#include "common/opt/optsrc.h"
#include "common/unx/psextp.h"
#include "common/unx/psos.h"
#include "common/unx/pssec.h"
#include "common/ut/numfmt.h"
#include "common/ut/trace.h"
#include "common/ut/vrcore.h"
#include "common/ut/vrktypes.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The compression byte of compressed items: the first byte of their data.
constexpr uint8_t kCompressed = 1;

// One object of the sample tree: its name in the file space and its attributes as the file system layer
// read them.
struct TreeObject {
    std::string hl; // directory inside the file space: "" or "/dir/sub"
    std::string ll; // "/name"
    Attrib attr;
    bool plain = false;   // compression made it larger: it is sent as it is
    bool stored = false;  // a backup copy of it was committed
    bool queried = false; // the query gave a copy of it back
    bool matched = false; // ... with the same attributes
};

// What the run did, for the summary and the exit status.
struct Totals {
    unsigned backedUp = 0;
    unsigned matched = 0;
    vrUint64_t bytesRead = pkMake64(0);
    vrUint64_t bytesSent = pkMake64(0);
    unsigned failures = 0;
};
Totals totals;

// A step that failed: its name and code on standard error, counted for the exit status. -> rc.
int failed(const char *step, int rc)
{
    fprintf(stderr, "vrkdemo: %s failed with code %d\n", step, rc);
    ++totals.failures;
    return rc;
}

std::string sizeText(vrUint64_t bytes)
{
    char text[40];
    const char *shown = numFormatUint64ToString(bytes, text, sizeof text);
    return shown ? shown : "?";
}

bool same64(vrUint64_t a, vrUint64_t b) { return a.hi == b.hi && a.lo == b.lo; }

bool isDirectory(const Attrib &attr) { return (attr.kind & ATTR_TYPE_MASK) == ATTR_TYPE_DIR; }
bool isLink(const Attrib &attr) { return (attr.kind & ATTR_CLASS_MASK) == ATTR_CLASS_SYMLINK; }

const char *className(const Attrib &attr) { return attr.mcP && attr.mcP->name ? attr.mcP->name : "-"; }

const char *kindName(const Attrib &attr)
{
    if (isLink(attr)) return "link";
    if (isDirectory(attr)) return "dir";
    return "file";
}

} // namespace

// The sign-on hook of this program (the core calls it by this name): nobody is asked anything; a password the
// server wants is read as one line from standard input, and the server's greeting is shown.
int gsLoginCallback(uint16_t code, void *record)
{
    switch (code) {
    case LOGIN_PASSWORD: {
        auto *form = static_cast<loginPassword_t *>(record);
        char line[LOGIN_TEXT_CAP + 2];
        if (!fgets(line, sizeof line, stdin)) return RC_AUTH_FAILURE;
        line[strcspn(line, "\r\n")] = '\0';
        snprintf(form->password, form->passwordCap + 1u, "%s", line);
        memset(line, 0, sizeof line);
        return RC_OK;
    }
    case LOGIN_PASSWORD_EXPIRED:
    case LOGIN_NEW_PASSWORD: return RC_AUTH_FAILURE;
    case LOGIN_REGISTER: return RC_ABORT_BY_USER;
    case LOGIN_SIGNED_ON: {
        const auto *on = static_cast<const loginSignedOn_t *>(record);
        char level[NL_MSG_MAX];
        nlsprintf(level, 11371, on->version, on->release, on->level, on->sublevel);
        printf("vrkdemo: signed on to %s (%s), %s\n", on->serverName, on->serverType, level);
        return RC_OK;
    }
    default: return RC_OK;
    }
}

namespace {

// ---- Start-up

// The options of the run: the defaults, the environment (VRK_DIR, VRK_CONFIG, VRK_LOG), the message repository
// in the directory VRK_DIR names, then the user option file and the system option file with its server
// stanza; the repository is opened again in the language the files chose. -> 0 or the first failure.
int readOptions()
{
    optionObjectP = new_optionObject(CLIENT_BACKUP, nullptr);
    if (!optionObjectP) return failed("creating the options object", RC_NO_MEMORY);
    clientOptions *o = optionObjectP->optP;
    optEnvVarInit(optionObjectP);
    trReset();

    int rc = nlinit(o->language, 10, o->error_log, 0);
    if (rc != 0) {
        fprintf(stderr, "vrkdemo: the message repository %s cannot be opened\n", o->language);
        return failed("opening the message repository", rc);
    }

    optError *error = new_optError();
    if (!error) {
        nlprintf(1075);
        return failed("creating the option error record", RC_NO_MEMORY);
    }
    char path[OPT_PATH_LEN] = "";
    rc = optProcessOptions(optionObjectP, OPT_SOURCE_USER, path, OPT_SRC_FILE, error);
    if (rc == 0) rc = nlinit(o->language, 10, o->error_log, 0);
    if (rc == 0) {
        optErrorReset(error);
        path[0] = '\0';
        rc = optProcessOptions(optionObjectP, OPT_SOURCE_SYSTEM, path, OPT_SRC_FILE, error);
    }
    if (rc != 0) {
        fprintf(stderr, "vrkdemo: option file %s, line %u: %s\n", error->fileName, error->lineNumber, error->line);
        failed("reading the option files", rc);
    }
    delete_optError(error);
    if (rc != 0) return rc;
    printf("vrkdemo: server %s at %s port %d, node %s\n", o->serverName, o->tcpServerAddr, o->tcpPortNum,
           o->machineName);
    return 0;
}

// The session of the run, with the sign-on owner (the real user; "root" is sent as no owner) and a failed
// password ending the sign-on at once instead of asking again.
Sess_o *newSession()
{
    Sess_o *sess = new_SessionObject(optionObjectP->optP);
    if (!sess) {
        nlprintf(1075);
        failed("creating the session", RC_NO_MEMORY);
        return nullptr;
    }
    char owner[ID_NAME_SIZE] = "";
    if (psGetOwner(owner) == 0 && strcmp(owner, "root") != 0) sess->sessSetString(sess, SESS_STR_OWNER, owner);
    sess->sessSetBool(sess, SESS_BOOL_GIVEUPAUTH, 1);
    return sess;
}

// ---- The sample tree

// Reads the directory hl of the tree (the tree is the file space) into objects, each bound by include/exclude
// to its management class: each directory's objects in name order, then each subdirectory followed by what it
// holds. Excluded objects are shown and left out. -> 0 or the file system layer's code.
int scanDirectory(PolicyObject *policy, const std::string &root, const std::string &hl,
                  std::vector<TreeObject> &objects)
{
    int32_t pool = mpCreate(32);
    if (pool == MEMPOOL_INVALID) return RC_NO_MEMORY;
    fileSpec_t *spec = fmNewFileSpec(root.c_str(), hl.c_str(), "");
    fioDirEntry_t *dirs = nullptr, *objs = nullptr;
    int rc = fioGetDirEntries2(policy, pool, pool, spec, &dirs, &objs, PB_OP_BACKUP_SEL, 1, 1, 1, nullptr);
    fmDeleteFileSpec(spec);
    for (const fioDirEntry_t *e = objs; rc == 0 && e; e = e->next) {
        if (pbIsConsideredExcluded(&e->attr, PB_OP_BACKUP_SEL)) printf("  excluded %s/%s\n", hl.c_str(), e->name);
        else objects.push_back({hl, std::string("/") + e->name, e->attr});
    }
    for (const fioDirEntry_t *e = dirs; rc == 0 && e; e = e->next) {
        objects.push_back({hl, std::string("/") + e->name, e->attr});
        rc = scanDirectory(policy, root, hl + "/" + e->name, objects);
    }
    mpDestroy(pool);
    return rc;
}

// ---- The file space

// The server's id of the node's file space of this name -> 0 with *fsID, 2 when the server has none, or a code.
int findFileSpace(Sess_o *sess, const char *name, uint32_t *fsID)
{
    int rc = cuFSQry(sess, nullptr, name);
    *fsID = NULL_FSID;
    while (rc == 0) {
        char found[1025];
        uint32_t id = 0;
        rc = cuGetFSQryResp(sess, found, &id, {}, {}, nullptr, nullptr, nullptr, nullptr, nullptr);
        if (rc == 0 && strcmp(found, name) == 0) *fsID = id;
    }
    if (rc == RC_MORE_DATA_END) rc = *fsID != NULL_FSID ? 0 : RC_NOTHING_MATCHED;
    return rc;
}

// Registers the tree as a file space unless the server knows it already: its type, capacity and occupancy as
// the file system layer examines them. -> 0 with *fsID, or a code.
int registerFileSpace(Sess_o *sess, const char *root, uint32_t *fsID)
{
    int rc = findFileSpace(sess, root, fsID);
    if (rc != RC_NOTHING_MATCHED) {
        if (rc != 0) return failed("querying the file spaces", rc);
        printf("vrkdemo: file space %s known to the server, id %u\n", root, *fsID);
        return 0;
    }
    fsStatInfo info{};
    rc = GetFSInfo(root, &info);
    if (rc != 0) return failed("examining the file system of the sample tree", rc);
    rc = cuFSAdd(sess, root, info.fsType, nullptr, 0, '/', info.fsWord, info.fsCapacity.hi, info.fsCapacity.lo,
                 info.fsOccupancy.hi, info.fsOccupancy.lo);
    if (rc != 0) return failed("registering the file space", rc);
    rc = findFileSpace(sess, root, fsID);
    if (rc != 0) return failed("finding the registered file space", rc);
    printf("vrkdemo: file space %s (%s, %s bytes in use) registered, id %u\n", root, info.fsType,
           sizeText(info.fsOccupancy).c_str(), *fsID);
    return 0;
}

// ---- Backup

// The file specification of an object: the tree is the file space, with the server's id.
fileSpec_t *objectSpec(const char *root, uint32_t fsID, const TreeObject &object)
{
    fileSpec_t *spec = fmNewFileSpec(root, object.hl.c_str(), object.ll.c_str());
    fmSetfsID(spec, fsID);
    return spec;
}

// Sends objects [first, end) in one server transaction, commits it and shows what each object took. compress:
// files are sent compressed, but for those marked plain. -> 0 when the server committed, 155 when a compressed
// file grew after part of it was sent (the transaction is aborted and the file marked plain, to send the
// transaction again), or a code.
int backUpTransaction(Sess_o *sess, const char *root, uint32_t fsID, std::vector<TreeObject> &objects, size_t first,
                      size_t end, bool compress, vrConfirmSettings_t *confirm, idObject_t *ids)
{
    vrInitNumberOfConfirmsDone(confirm);
    vrStartTxnConfirmTimer(confirm);
    int rc = cuBeginTxn(sess);
    if (rc != 0) return failed("opening the backup transaction", rc);

    std::vector<TxnBlock> sent;
    for (size_t i = first; i < end && rc == 0; ++i) {
        TreeObject &object = objects[i];
        TxnBlock item;
        memset(&item, 0, sizeof item);
        item.kind = isDirectory(object.attr) ? TXN_BACK_DIR : isLink(object.attr) ? TXN_BACK_LINK : TXN_BACK_FILE;
        item.fileSpec = objectSpec(root, fsID, object);
        item.attrib = object.attr;
        item.compress = compress && item.kind == TXN_BACK_FILE && !object.plain ? kCompressed : 0;
        item.mountWait = CU_MOUNTWAIT_NO;
        rc = sdSendObj(sess, &item, nullptr, nullptr, confirm, 0, ids);
        fmDeleteFileSpec(item.fileSpec);
        if (rc == 0) {
            sent.push_back(item);
        } else if (rc == RC_COMPRESS_GREW) {
            printf("vrkdemo: %s%s grew when compressed; the transaction is sent again with it as it is\n",
                   object.hl.c_str(), object.ll.c_str());
            object.plain = true;
        } else {
            fprintf(stderr, "vrkdemo: %s%s could not be sent\n", object.hl.c_str(), object.ll.c_str());
        }
    }

    uint8_t vote = rc == 0 ? TXN_VOTE_COMMIT : TXN_VOTE_ABORT, reason = 0;
    int endRc = cuEndTxn(sess, &vote, &reason);
    if (rc == RC_COMPRESS_GREW) return rc;
    if (rc != 0) return failed("sending an object", rc);
    if (endRc != 0) return failed("ending the backup transaction", endRc);
    if (vote != TXN_VOTE_COMMIT) return failed("the backup transaction (the server voted abort)", reason);
    printf("vrkdemo: backup transaction of %zu objects committed (%u Confirms)\n", sent.size(),
           vrGetNumberOfConfirmsDone(confirm));
    for (size_t i = first; i < end; ++i) {
        TreeObject &object = objects[i];
        const TxnBlock &item = sent[i - first];
        const bool packed = item.compress && !same64(item.bytesSent, item.bytesRead);
        printf("  sent %-5s %-24s %-8s %10s bytes read, %10s sent%s\n", kindName(object.attr),
               (object.hl + object.ll).c_str(), className(object.attr), sizeText(item.bytesRead).c_str(),
               sizeText(item.bytesSent).c_str(), packed ? " (compressed)" : "");
        object.stored = true;
        totals.bytesRead = Add64(totals.bytesRead, item.bytesRead);
        totals.bytesSent = Add64(totals.bytesSent, item.bytesSent);
    }
    totals.backedUp += static_cast<unsigned>(sent.size());
    return 0;
}

// Backs up every object in transactions of at most the server's objects per transaction. A transaction in
// which a compressed file grew is sent again with that file uncompressed, as the backup engine does.
int backUp(Sess_o *sess, const char *root, uint32_t fsID, std::vector<TreeObject> &objects)
{
    clientOptions *o = sess->sessGetOptions(sess);
    const uint8_t serverSays = sess->sessGetUint8(sess, SESS_U8_COMPRESSION);
    const bool compress = serverSays == 1 || (serverSays != 2 && o->compression != 0);
    size_t perTxn = sess->sessGetUint16(sess, SESS_U16_MAXOBJECTS);
    if (perTxn == 0) perTxn = 1;

    vrConfirmSettings_t *confirm = vrCreateConfirmSettings(compress, sess->sessGetUint32(sess, SESS_U32_COMMTIMEOUT),
                                                           sess->sessGetBool(sess, SESS_BOOL_LARGEBUFFERS));
    idObject_t *ids = new_idObject();
    if (!confirm || !ids) {
        vrDestroyConfirmSettings(confirm);
        delete_idObject(ids);
        nlprintf(1075);
        return failed("preparing the backup", RC_NO_MEMORY);
    }
    vrSetupConfirmThresholds(confirm);
    printf("vrkdemo: backing up %zu objects, %s\n", objects.size(), compress ? "compressed" : "not compressed");

    int rc = 0;
    for (size_t first = 0; first < objects.size() && rc == 0; first += perTxn) {
        size_t end = std::min(objects.size(), first + perTxn);
        // Each repetition marks one more file plain, so there are at most as many as files.
        for (size_t tries = 0; tries <= end - first; ++tries) {
            rc = backUpTransaction(sess, root, fsID, objects, first, end, compress, confirm, ids);
            if (rc != RC_COMPRESS_GREW) break;
        }
        if (rc == RC_COMPRESS_GREW) failed("the backup transaction", rc);
    }
    delete_idObject(ids);
    vrDestroyConfirmSettings(confirm);
    return rc;
}

// ---- Query

// Asks the server for the active backup copies of the file space and compares each copy's attributes with the
// local object's: every object stored must come back once, unchanged, and nothing else may.
int queryBack(Sess_o *sess, const char *root, uint32_t fsID, std::vector<TreeObject> &objects)
{
    fileSpec_t *pattern = fmNewFileSpec(root, "*", "/*");
    fmSetfsID(pattern, fsID);
    int rc = cuBeginTxn(sess);
    if (rc == 0)
        rc = cuBackQry(sess, sess->sessGetString(sess, SESS_STR_NODENAME), pattern, CU_OBJ_ANY, 0, 0, nullptr,
                       CU_STATE_ACTIVE, CU_QRY_FALSE, nullptr);
    fmDeleteFileSpec(pattern);
    if (rc != 0) return failed("sending the backup query", rc);

    printf("vrkdemo: backup copies on the server\n");
    unsigned strays = 0;
    for (;;) {
        char hl[1025], ll[260];
        uint32_t id = 0;
        Attrib stored{};
        ServerAttrib server{};
        rc = cuGetBackQryResp(sess, &id, hl, ll, &stored, &server);
        if (rc != 0) break;
        TreeObject *local = nullptr;
        for (TreeObject &object : objects)
            if (object.hl == hl && object.ll == ll) local = &object;
        if (!local || local->queried || id != fsID) {
            fprintf(stderr, "vrkdemo: the server holds %s%s, which was not backed up\n", hl, ll);
            ++strays;
            continue;
        }
        const bool same = fioCmpAttribs(&local->attr, &stored) == ATTRIBS_EQUAL &&
                          same64(local->attr.size, stored.size);
        printf("  copy %-5s %-24s %-8s %10s bytes, %s\n", kindName(stored), (local->hl + local->ll).c_str(),
               className(stored), sizeText(stored.size).c_str(), same ? "attributes match" : "ATTRIBUTES DIFFER");
        local->queried = true;
        local->matched = same;
        if (same) ++totals.matched;
    }
    if (rc != RC_MORE_DATA_END && rc != RC_NOTHING_MATCHED) return failed("reading the backup query", rc);

    unsigned missing = 0;
    for (const TreeObject &object : objects) {
        if (object.stored && !object.matched) {
            fprintf(stderr, "vrkdemo: %s%s did not come back as it was sent\n", object.hl.c_str(), object.ll.c_str());
            ++missing;
        }
    }
    if (missing + strays != 0) return failed("comparing the backup copies", static_cast<int>(missing + strays));
    return 0;
}

// ---- The job

// Ends the session: a signed-on session signs off, then it is terminated. A session left in the error state
// is reset first, so that the close is allowed; it has nothing to sign off, nor has a session whose link broke.
void endSession(Sess_o *sess)
{
    if (sess->sessIsTransErr(sess)) sess->sessInit(sess);
    const bool signedOn = sess->sessIsSignedOn(sess);
    int rc = Logoff(sess);
    if (rc != 0) failed("signing off", rc);
    else if (signedOn && !sess->sessGetUint8(sess, SESS_U8_LINKBROKEN)) printf("vrkdemo: signed off\n");
    Disconnect(sess);
}

// The signed-on part of the run: Ping, the tree read, its file space, the backup and the query.
void runJob(Sess_o *sess, const char *root)
{
    int rc = cuPing(sess);
    if (rc != 0) failed("Ping", rc);
    else printf("vrkdemo: Ping answered\n");

    std::vector<TreeObject> objects;
    rc = scanDirectory(sess->sessGetPolicy(sess), root, "", objects);
    if (rc != 0) {
        failed("reading the sample tree", rc);
        return;
    }
    printf("vrkdemo: sample tree %s: %zu objects\n", root, objects.size());

    uint32_t fsID = NULL_FSID;
    if (registerFileSpace(sess, root, &fsID) != 0) return;
    if (backUp(sess, root, fsID, objects) != 0) return;
    queryBack(sess, root, fsID, objects);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2 || argv[1][0] != '/') {
        fprintf(stderr, "usage: vrkdemo TREE\n  backs up the directory TREE (a full path) to the server of the "
                        "option files and queries it back\n");
        return 2;
    }
    const char *tree = argv[1];

    // The core first, then the platform layer's view of this program: its path, the node's identity, and the
    // right to keep the node's password file itself (no trusted agent).
    vrCoreInit();
    new_TraceObject();
    psInitialization(argv);
    vrGetSystemInfo();
    psSetpswdA();
    FileSubsystemInit();

    if (readOptions() == 0) {
        if (Sess_o *sess = newSession()) {
            // Sign-on, then the server's option set (merged into the options) and the node's policy set.
            int rc = CheckSession(sess, 1);
            if (rc == 0) runJob(sess, tree);
            else failed("signing on", rc);
            endSession(sess);
            delete_SessionObject(sess);
        }
    }
    printf("vrkdemo: summary: %u objects backed up (%s bytes read, %s bytes sent), %u copies matched, "
           "%u failed steps\n",
           totals.backedUp, sizeText(totals.bytesRead).c_str(), sizeText(totals.bytesSent).c_str(), totals.matched,
           totals.failures);

    FileSubsystemTerm();
    delete_optionObject(optionObjectP);
    nlterm();
    psCleanUpatExit();
    delete_TraceObject();
    vrCoreCleanUp();
    return totals.failures == 0 ? 0 : 1;
}
