// Demonstration client: brings the client core up as every program does (core, trace object, options, message
// repository, session), signs on to the server the option files name and runs the job as far as the core
// carries it: Ping, a look over the sample tree through the file system layer, a server transaction, sign-off.
// tools/demo.sh (make demo) runs it against the loopback test server; it is also the plainest example of how
// a program drives the core.
#include "common/com/sessobj.h"
#include "common/cu/cusess.h"
#include "common/cu/cutxn.h"
#include "common/filem/filespec.h"
#include "common/fio/fioattr.h"
#include "common/fio/fiodir.h"
#include "common/mem/mempool.h"
#include "common/nls/nlmsg.h"
#include "common/opt/optobj.h"
#include "common/opt/optsrc.h"
#include "common/ut/numfmt.h"
#include "common/ut/trace.h"
#include "common/ut/vrcore.h"
#include "common/ut/vrktypes.h"
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One object of the sample tree as the file system layer read it.
struct TreeObject {
    std::string name;   // below the tree's root, beginning with "/"
    Attrib attr;
};

// What the run did, for the summary and the exit status.
struct Totals {
    unsigned files = 0;        // files and symbolic links
    unsigned directories = 0;
    vrUint64_t bytes = pkMake64(0);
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

const char *kindName(const Attrib &attr)
{
    if ((attr.kind & ATTR_CLASS_MASK) == ATTR_CLASS_SYMLINK) return "link";
    switch (attr.kind & ATTR_TYPE_MASK) {
    case ATTR_TYPE_FILE: return "file";
    case ATTR_TYPE_DIR: return "dir";
    default: return "other";
    }
}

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

    rc = nlinit(o->language, 10, o->error_log, 0);
    if (rc != 0) return failed("opening the message repository again", rc);
    printf("vrkdemo: server %s at %s port %d, node %s\n", o->serverName, o->tcpServerAddr, o->tcpPortNum,
           o->machineName);
    return 0;
}

// ---- The session

// The sign-on as far as the session verbs carry it: the start-up values from the options, open, Identify,
// SignOn (and SignOnEnhanced when the server offers it), the server's answers and its AuthResult. -> 0 or the
// first failure.
int signOn(Sess_o *sess)
{
    clientOptions *o = sess->sessGetOptions(sess);
    sess->sessFillSCBstartUp(sess, o->tcpServerAddr, static_cast<uint32_t>(o->tcpPortNum), o->machineName,
                             static_cast<uint16_t>(o->commMethod), o->useExtendedDataVerb, o->language);
    int rc = sess->sessInit(sess);
    if (rc == 0) rc = sess->sessOpen(sess);
    if (rc == 0) rc = cuIdentify(sess);
    if (rc == 0) rc = cuIdentifyResp(sess);
    if (rc == 0) rc = cuSignOn(sess);
    if (rc == 0 && sess->sessTestFuncMap(sess, SESS_FUNC_ENHANCED)) {
        rc = cuSignOnEnhanced(sess);
        if (rc == 0) rc = cuSignOnEResp(sess);
    }
    if (rc == 0) rc = cuSignOnResp(sess);
    if (rc == 0) rc = cuGetAuthResult(sess);
    if (rc != 0) return failed("signing on", rc);

    uint16_t version, release, level, sublevel;
    sess->sessGetServerLevel(sess, &version, &release, &level, &sublevel);
    char levelText[NL_MSG_MAX];
    nlsprintf(levelText, 11371, version, release, level, sublevel);
    printf("vrkdemo: signed on to %s (%s), %s, as node %s: %s\n", sess->sessGetString(sess, SESS_STR_SERVERNAME),
           sess->sessGetString(sess, SESS_STR_SERVERTYPE), levelText, sess->sessGetString(sess, SESS_STR_NODENAME),
           sess->sessGetString(sess, SESS_STR_SIGNONREPLY));
    return 0;
}

int ping(Sess_o *sess)
{
    int rc = cuPing(sess);
    if (rc != 0) return failed("Ping", rc);
    printf("vrkdemo: Ping answered\n");
    return 0;
}

// One server transaction with nothing in it, committed. -> 0 when both sides voted commit.
int emptyTransaction(Sess_o *sess)
{
    int rc = cuBeginTxn(sess);
    uint8_t vote = TXN_VOTE_COMMIT, reason = 0;
    if (rc == 0) rc = cuEndTxn(sess, &vote, &reason);
    if (rc != 0) return failed("the transaction", rc);
    if (vote != TXN_VOTE_COMMIT) return failed("the transaction (server voted abort)", reason);
    printf("vrkdemo: transaction committed\n");
    return 0;
}

// Ends the session: a signed-on session signs off (sessClose sends SignOff), then it is terminated. A session
// left in the error state is reset first, so that the close is allowed.
void endSession(Sess_o *sess)
{
    bool signedOn = sess->sessIsSignedOn(sess);
    if (sess->sessIsTransErr(sess)) sess->sessInit(sess);
    int rc = sess->sessClose(sess);
    if (rc != 0) failed("signing off", rc);
    else if (signedOn) printf("vrkdemo: signed off\n");
    sess->sessTerminate(sess);
}

// ---- The sample tree

// Reads the directory hl of the tree (the tree is the file space) into objects, subdirectories first in
// name order, each directory followed by what it holds. -> 0 or the file system layer's code.
int scanDirectory(PolicyObject *policy, const std::string &root, const std::string &hl,
                  std::vector<TreeObject> &objects)
{
    int32_t pool = mpCreate(32);
    if (pool == MEMPOOL_INVALID) return RC_NO_MEMORY;
    fileSpec_t *spec = fmNewFileSpec(root.c_str(), hl.c_str(), "");
    fioDirEntry_t *dirs = nullptr, *objs = nullptr;
    int rc = fioGetDirEntries2(policy, pool, pool, spec, &dirs, &objs, FIO_OP_NO_BINDING, 1, 1, 1, nullptr);
    fmDeleteFileSpec(spec);
    for (const fioDirEntry_t *e = objs; rc == 0 && e; e = e->next) objects.push_back({hl + "/" + e->name, e->attr});
    for (const fioDirEntry_t *e = dirs; rc == 0 && e; e = e->next) {
        objects.push_back({hl + "/" + e->name, e->attr});
        rc = scanDirectory(policy, root, hl + "/" + e->name, objects);
    }
    mpDestroy(pool);
    return rc;
}

int examineTree(Sess_o *sess, const char *root)
{
    std::vector<TreeObject> objects;
    int rc = scanDirectory(sess->sessGetPolicy(sess), root, "", objects);
    if (rc != 0) return failed("reading the sample tree", rc);
    printf("vrkdemo: sample tree %s\n", root);
    for (const TreeObject &object : objects) {
        if ((object.attr.kind & ATTR_TYPE_MASK) == ATTR_TYPE_DIR) {
            printf("  examined %-5s %s\n", kindName(object.attr), object.name.c_str());
            ++totals.directories;
            continue;
        }
        printf("  examined %-5s %-28s %12s bytes\n", kindName(object.attr), object.name.c_str(),
               sizeText(object.attr.size).c_str());
        ++totals.files;
        totals.bytes = Add64(totals.bytes, object.attr.size);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: vrkdemo TREE\n  signs on to the server of the option files and works on TREE\n");
        return 2;
    }
    const char *tree = argv[1];

    vrCoreInit();
    new_TraceObject();
    if (readOptions() == 0) {
        Sess_o *sess = new_SessionObject(optionObjectP->optP);
        if (!sess) {
            nlprintf(1075);
            failed("creating the session", RC_NO_MEMORY);
        } else {
            if (signOn(sess) == 0) {
                ping(sess);
                examineTree(sess, tree);
                emptyTransaction(sess);
            }
            endSession(sess);
            delete_SessionObject(sess);
        }
    }
    printf("vrkdemo: summary: %u files (%s bytes) and %u directories examined, %u failed steps\n", totals.files,
           sizeText(totals.bytes).c_str(), totals.directories, totals.failures);

    delete_optionObject(optionObjectP);
    nlterm();
    delete_TraceObject();
    vrCoreCleanUp();
    return totals.failures == 0 ? 0 : 1;
}
