// SET ACCESS and DELETE FILESPACE of vrkc. SET ACCESS checks the rule's file specification against what the
// server keeps before it defines the rule; DELETE FILESPACE lets the user pick one file space from the listing
// and asks once more before anything is deleted, so that an answer of no sends nothing to the server.
#include "client/comclc/cldelset.h"
#include "client/comclc/clcmain.h"
#include "client/comclc/clerrmsg.h"
#include "client/comclc/clprompt.h"
#include "client/comclc/clquery.h"
#include "client/comclc/clrest.h"
#include "common/ba/restobj.h"
#include "common/ba/rsverb.h"
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/cu/cuauth.h"
#include "common/cu/cufs.h"
#include "common/cu/cuobjverb.h"
#include "common/filem/filespec.h"
#include "common/fs/corrtab.h"
#include "common/mem/vrkmem.h"
#include "common/nls/nlmsg.h"
#include "common/nls/nlsstr.h"
#include "common/opt/optobj.h"
#include "common/unx/psextp.h"
#include "common/ut/strutil.h"
#include "common/ut/vrktypes.h"
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace {

// Results of buValidateAccess.
enum : int { kValid = 0, kNoFilespace = 1, kNothingMatches = 2, kQueryFailed = 3 };
// The server's refusal of an access rule.
constexpr int kRuleRefused = 28;
// The server's reasons for not deleting a file space that have a message of their own.
constexpr int kFsNotFound = 20, kFsDeleteNotAllowed = 27;

// Building a std::string from a null pointer is undefined, so parts that may be missing pass
// through here first.
const char *nz(const char *s) { return s ? s : ""; }

} // namespace

int isADirectory(const char *text, const fileSpec_t *spec)
{
    // The test for empty text also protects the index below, which would otherwise wrap around
    // below zero.
    if (!text || !*text || !spec) return 0;
    // A specification that carries no delimiter of its own is judged by the slash.
    const char delimiter = spec->dirDelimiter ? spec->dirDelimiter : '/';
    return text[strlen(text) - 1] == delimiter ? 1 : 0;
}

int SetAccess()
{
    vrkcCB_t *cb = &vrkcCB;
    Sess_o *sess = cb->sess;
    int rc = CheckSession(sess, 1);
    if (rc != RC_OK) {
        ProcessError2(rc, sess, "", "", "", 0, __FILE__, __LINE__);
        return rc;
    }
    // Type, pattern and node are read from indexes 1 to 3, which takes a count of at least 4; the
    // user at index 4 may be left out.
    if (cb->operandCount < 4) {
        nlfprintf(stderr, 1140);
        return 1;
    }
    // Upper-cased in a copy, so the operand itself stays as typed. The cast to unsigned char keeps
    // bytes above 127 from turning negative where char is signed.
    std::string type = cb->operands[1];
    for (char &c : type) c = static_cast<char>(nls.ToUpper(static_cast<unsigned char>(c)));
    uint8_t kind;
    if (Abbrev(type.c_str(), "BACKUP", 1)) kind = CU_REPOS_BACKUP;
    else if (Abbrev(type.c_str(), "ARCHIVE", 1)) kind = CU_REPOS_ARCHIVE;
    else {
        nlfprintf(stderr, 1140);
        return 1;
    }
    const bool backup = kind == CU_REPOS_BACKUP;
    const char *pattern = cb->operands[2];
    const char *node = cb->operands[3];
    const char *user = cb->operandCount > 4 ? cb->operands[4] : "*";
    // Without a fifth operand the user is *, and exactly "root" in lower case is sent as an empty
    // name.
    if (strcmp(user, "root") == 0) user = "";
    // A name the rule cannot hold is refused here: the server would drop the session over it.
    for (const auto &[what, name] : {std::pair{"node", node}, std::pair{"user", user}}) {
        // A name of exactly CU_AUTH_NAME_MAX bytes still passes; one byte more is refused.
        if (strlen(name) > CU_AUTH_NAME_MAX) {
            nlfprintf(stderr, 22421, what, static_cast<unsigned>(CU_AUTH_NAME_MAX));
            return 1;
        }
    }

    fileSpec_t *spec = nullptr;
    // Hands back the specification that the rule is then defined with. It belongs to this function
    // from here on, so the cases below break out of the switch instead of returning, and reach the
    // release at the end.
    const int valid = buValidateAccess(sess, kind, &spec, cb->fsTable, pattern);
    switch (valid) {
    case kValid:
        rc = cuAuthDef(sess, kind, node, user, spec);
        if (rc == kRuleRefused) {
            nlfprintf(stderr, 1132, backup ? "Backup" : "Archive", node);
            rc = 1;
        } else if (rc == RC_OK) {
            nlprintf(1148, "Set Access");
        } else {
            ProcessError2(rc, sess, "", "", "", 0, __FILE__, __LINE__);
        }
        break;
    case kNoFilespace:
        nlfprintf(stderr, backup ? 1084 : 1083, pattern);
        rc = 1;
        break;
    case kNothingMatches: {
        const std::string full = std::string(nz(spec->fs)) + nz(spec->hl) + nz(spec->ll);
        // A pattern that ends in the delimiter gets the same message numbers as a missing file
        // space, but with the full name put together from the specification.
        if (isADirectory(pattern, spec)) nlfprintf(stderr, backup ? 1084 : 1083, full.c_str());
        else nlfprintf(stderr, backup ? 1100 : 1099, full.c_str());
        rc = 1;
        break;
    }
    case kQueryFailed:
        nlfprintf(stderr, 1091);
        rc = 1;
        break;
    default:
        nlfprintf(stderr, 1140);
        rc = 1;
        break;
    }
    if (spec) fmDeleteFileSpec(spec);
    return rc;
}

int DeleteFilespace()
{
    vrkcCB_t *cb = &vrkcCB;
    Sess_o *sess = cb->sess;
    const clientOptions *o = optionObjectP ? optionObjectP->optP : nullptr;
    if (!psGetpswdA() && !(o && o->virtualMachine)) {
        nlfprintf(stderr, 1507);
        return 1;
    }
    _CorrServerInfo **order = nullptr;
    uint32_t entries = 0;
    int rc = clcLoadFilespaceTable(&order, &entries);
    if (rc != 0 || entries == 0) return rc;
    corrSTable_t *table = cb->fsTable;
    // Frees the order array on each return from here on, of which the selection loop alone has
    // two.
    struct OrderGuard {
        _CorrServerInfo **order;
        ~OrderGuard() { VRK_FREE(order); }
    } guard{order};

    _CorrServerInfo *chosen = nullptr;
    while (!chosen) {
        int listed = PrintFilespaceTable(table, order);
        // Ending the listing early at the page prompt is no failure: the user may already have
        // seen the wanted number and is still asked for it.
        if (listed != RC_OK && listed != RC_ABORT_BY_USER) return -1;
        nlfprintf(stderr, 11004, entries);
        const int answer = CheckResp(11004);
        // Has to come before the range test, which treats the value as a selection.
        if (answer == 1 || answer == CL_NO_ANSWER) {
            // Only a real answer is a user's stop; at the end of input nobody stopped anything.
            if (answer == CL_NO_ANSWER) messageLine(stderr, 1116);
            else messageLine(stdout, 1074);
            return 1;
        }
        // Selections arrive negated: with 5 entries, -3 picks order[2], while 0 or -6 brings
        // message 1118 and the listing again. Widening before the negation avoids overflow for the
        // smallest int and a mixed signed and unsigned comparison with entries.
        if (answer <= 0 && -static_cast<long long>(answer) >= 1 && -static_cast<long long>(answer) <= entries)
            chosen = order[-answer - 1];
        else nlfprintf(stderr, 1118);
    }

    const char *name = nz(table->ctGetFilespaceName(table, chosen));
    nlfprintf(stderr, 11317, name);
    if (!PromptYN()) {
        messageLine(stdout, 1074);
        return 0;
    }
    nlprintf(1119, name);
    // Pushes the progress message out of the buffer before the call to the server, which may take
    // a while.
    fflush(stdout);
    rc = cuFSDel(sess, table->ctGetfsID(table, chosen), CU_REPOS_ALL);
    if (rc == RC_OK) {
        nlprintf(1121, name);
        return 0;
    }
    // The general failure message comes first, then the reason: two server codes have their own
    // text and the rest go to ProcessError2. The caller gets the server's code unchanged.
    nlfprintf(stderr, 1120, name);
    if (rc == kFsDeleteNotAllowed) nlfprintf(stderr, 1126);
    else if (rc == kFsNotFound) nlfprintf(stderr, 1122, name);
    else ProcessError2(rc, sess, name, "", "", 0, __FILE__, __LINE__);
    return rc;
}

int CancelRestore()
{
    Sess_o *sess = vrkcCB.sess;
    int rc = CheckSession(sess, 1);
    if (rc != RC_OK) {
        ProcessError2(rc, sess, "", "", "", 0, __FILE__, __LINE__);
        return rc;
    }
    RestartList_t *list = new_RestartList();
    if (list == nullptr) return RC_NO_MEMORY;
    rc = rmGetRestartList(sess, sessGetString(sess, SESS_STR_ACCESSNODE), sessGetString(sess, SESS_STR_ACCESSOWNER),
                          list);
    // Having no restartable restore is reported on standard output as information, but the code
    // returned is still not 0.
    if (rc == RC_NOTHING_MATCHED) {
        nlprintf(11046);
        rc = RC_MORE_DATA_END;
    } else if (rc != RC_OK) {
        ProcessError2(rc, sess, "", "", "", 0, __FILE__, __LINE__);
    } else {
        RestartEntry_t *entry = nullptr;
        // The entry is used only after RC_OK. Other results, such as the user's stop, are passed
        // on without a further message.
        rc = ChooseRestartSession(list, &entry, CL_RESTART_TO_CANCEL);
        if (rc == RC_OK) {
            rc = cuCancelRestore(sess, entry);
            if (rc != RC_OK) ProcessError2(rc, sess, entry->source, "", "", 0, __FILE__, __LINE__);
        }
    }
    // Must come after the last use of entry, which was chosen from this list.
    delete_RestartList(list);
    return rc;
}
