// The entry of vrkadmc. Options are read in this order: the user option file, the command line, the system
// option file; a word on the command line that is no option starts the command to run (batch mode), and every
// word after it belongs to that command.
#include "admin/admstart.h"
#include "admin/admglob.h"
#include "admin/admloop.h"
#include "admin/admresp.h"
#include "client/comclc/clutil.h"
#include "common/com/sessobj.h"
#include "common/nls/nlmsg.h"
#include "common/nls/nlsstr.h"
#include "common/opt/optobj.h"
#include "common/opt/optsrc.h"
#include "common/opt/opttable.h"
#include "common/opt/optvalid.h"
#include "common/unx/psextp.h"
#include "common/unx/psos.h"
#include "common/ut/strutil.h"
#include "common/ut/trace.h"
#include "common/ut/vrcore.h"
#include "common/ut/vrktypes.h"
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr size_t kMaxArgument = 1000;
constexpr size_t kWorkBufferSize = 1280;
// The source code of the option processor for options given on the command line.
constexpr uint8_t kSourceCommandLine = 8;
constexpr int kNameMax = 32, kPasswordMax = 64, kLayoutMax = 6;
// PASSWORD may be abbreviated to two letters.
constexpr unsigned kPasswordAbbrev = 2;
// The result of an option file that cannot be used: a failure, whatever the option processor's code.
constexpr int kOptionFileRefused = -1;

// The value after "=" of an option word, upper-cased outside quotes, without enclosing quotes.
std::string optionValue(const char *word)
{
    const char *equals = strchr(word, '=');
    std::string value = equals ? equals + 1 : "";
    UpperCase(value.data());
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        value = value.substr(1, value.size() - 2);
    return value;
}


bool matches(const char *option, unsigned msgno, int minimum, int wantsValue = 0, int maxValue = 0)
{
    return ValidateParam(option, admMessageText(msgno).c_str(), minimum, wantsValue, maxValue) == 1;
}

// An abbreviation of LANGUAGE of at least four letters: the language is chosen before the command line.
bool isLanguage(const char *option)
{
    std::string key(option, strcspn(option, "="));
    UpperCase(key.data());
    static const std::string language = "LANGUAGE";
    return key.size() >= 4 && key.size() <= language.size() && language.compare(0, key.size(), key) == 0;
}

// An option of this program's own table -> true when it was one (and is applied).
bool ownOption(const char *option)
{
    clientOptions *o = optionObjectP->optP;
    if (matches(option, NLMSG(18007), 2, 1, kNameMax)) {
        utCopyText(o->machineName, optionValue(option).c_str());
    } else if (matches(option, NLMSG(18008), 2, 1, kPasswordMax)) {
        utCopyText(o->curVerifier, optionValue(option).c_str());
    } else if (matches(option, NLMSG(18009), 3)) {
        justdoit = 1;
    } else if (matches(option, NLMSG(18010), 3)) {
        trReset();
    } else if (matches(option, NLMSG(18011), 3)) {
        mode = ADM_MODE_CONSOLE;
    } else if (matches(option, NLMSG(18016), 5)) {
        mode = ADM_MODE_MOUNT;
    } else if (matches(option, NLMSG(18012), 1)) {
        itemcommit = 1;
    } else if (matches(option, NLMSG(18013), 3, 1, ADM_FILENAME_SIZE - 1)) {
        const char *equals = strchr(option, '=');
        utCopyText(outfile, equals + 1);
        fileout = 1;
        fileopenrc = OpenOutputFile(outfile);
    } else if (matches(option, NLMSG(18013), 3)) {
        batchRedirectOutput = 1;
    } else if (matches(option, NLMSG(18014), 1)) {
        quietmode = 1;
    } else if (matches(option, NLMSG(18015), 4)) {
        echoall = 1;
    } else if (matches(option, NLMSG(18018), 5)) {
        commadelim = 1;
    } else if (matches(option, NLMSG(18019), 3)) {
        tabdelim = 1;
    } else if (matches(option, NLMSG(18052), 5, 1, kLayoutMax)) {
        const char *value = strchr(option, '=') + 1;
        if (ValidateParam(value, admMessageText(NLMSG(18050)).c_str(), 3, 0, 0)) displayMode = ADM_DISPLAY_TABLE;
        else if (ValidateParam(value, admMessageText(NLMSG(18051)).c_str(), 3, 0, 0)) displayMode = ADM_DISPLAY_LIST;
        else return false;
    } else {
        return false;
    }
    return true;
}

// An option for the option processor: KEYWORD=value, the keyword upper-cased outside quotes -> 0 or its code.
int generalOption(const char *option)
{
    std::string keyword(option, strcspn(option, "="));
    const char *equals = strchr(option, '=');
    std::string value = equals ? equals + 1 : "";
    UpperCase(keyword.data());
    std::string token(OPT_TOKEN_SIZE, '\0');
    utCopyText(token, keyword.c_str());
    return optValidateOption(optionObjectP, value.data(), token.data(), 0, 1, kSourceCommandLine);
}

} // namespace

int InitializeEnvironment()
{
    signal(SIGPIPE, SIG_IGN);
    signal(SIGUSR1, SIG_IGN);
    return RC_OK;
}

int OpenOutputFile(const char *name)
{
    outlist = fopen(name, "w");
    if (!outlist) {
        fileout = 0;
        OutMsg(NLMSG(8020), 0, name);
        return ADM_RC_ARG_TOO_LONG;
    }
    setvbuf(outlist, nullptr, _IONBF, 0);
    return RC_OK;
}

namespace {

// The arguments -> 0 or the code of the first refusal; *commandAt the index of the command's first word, or 0.
int parseArguments(int argc, char **argv, int *commandAt)
{
    int result = RC_OK;
    bool command = false;
    *commandAt = 0;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        char shown[kMaxArgument + 16];
        if (strlen(arg) > kMaxArgument) {
            OutMsg(NLMSG(8016), 0, i, utHidePasswords(arg, shown, sizeof shown, kPasswordAbbrev));
            result = ADM_RC_ARG_TOO_LONG;
            continue;
        }
        if (command) {
            if (strlen(fullcmd) + strlen(arg) + 2 > ADM_CMD_SIZE) {
                OutMsg(NLMSG(8028), 0, static_cast<int>(ADM_CMD_SIZE));
                return ADM_RC_ARG_TOO_LONG;
            }
            strcat(fullcmd, " ");
            strcat(fullcmd, arg);
            continue;
        }
        if (arg[0] == '/' || arg[0] == '-') {
            const char *option = arg + 1;
            if (ownOption(option)) continue;
            if (arg[0] != '-' || isLanguage(option) || generalOption(option) != RC_OK) {
                OutMsg(NLMSG(8017), 0, i, utHidePasswords(option, shown, sizeof shown, kPasswordAbbrev));
                result = ADM_RC_OPTION_REFUSED;
            }
            continue;
        }
        const clientOptions *o = optionObjectP->optP;
        if (mode == ADM_MODE_CONSOLE) {
            OutMsg(NLMSG(8018), 0);
            result = ADM_RC_COMMAND_IN_MODE;
        } else if (mode == ADM_MODE_MOUNT) {
            OutMsg(NLMSG(8036), 0);
            result = ADM_RC_COMMAND_IN_MODE;
        } else if (o->machineName[0] == '\0' || o->curVerifier[0] == '\0') {
            OutMsg(NLMSG(8019), 0);
            result = ADM_RC_NO_CREDENTIALS;
        }
        mode = ADM_MODE_BATCH;
        command = true;
        *commandAt = i;
        snprintf(fullcmd, sizeof fullcmd, "%s", arg);
    }
    return result;
}

} // namespace

int ParseCommandLine(int argc, char **argv)
{
    int commandAt = 0;
    int result = parseArguments(argc, argv, &commandAt);
    // The passwords are kept in the options and in the command now; the process list and the command line no
    // longer show them.
    clUtBlankPasswordArgs(commandAt ? commandAt : argc, argv, kPasswordAbbrev);
    // The command is its arguments joined by blanks, so the password's place in it leads back to the argument
    // that holds it, whether the command came as separate words or as one quoted argument.
    size_t offset = 0, length = 0;
    if (commandAt && admPasswordSpan(fullcmd, &offset, &length)) {
        for (int i = commandAt; i < argc && length > 0; ++i) {
            const size_t size = strlen(argv[i]);
            if (offset < size) {
                utWipe(argv[i] + offset, std::min(length, size - offset));
                break;
            }
            offset -= size + 1; // the argument and the blank after it
        }
    }
    return result;
}

void DisplayOptionErrMsg(int rc, uint32_t lineNumber, const char *keyword, const char *lineText, const char *fileName)
{
    switch (rc) {
    case RC_OK: break;
    case RC_NO_MEMORY: OutMsg(NLMSG(8012), 0); break;
    case 148: OutMsg(NLMSG(1042), 0); break;
    case 149: OutMsg(NLMSG(1041), 0); break;
    case RC_INVALID_OPTION:
        // A statement of an option file is named as vrkc names it: the keyword, the file and the line.
        if (lineNumber > 0 && fileName && *fileName) OutMsg(NLMSG(1036), 0, keyword, fileName, lineNumber, lineText);
        OutMsg(NLMSG(1038), 0);
        break;
    case RC_OPT_NO_SERVER_ADDR: OutMsg(NLMSG(8014), 0); break;
    case RC_OPT_FILE_OPEN: {
        OutMsg(NLMSG(1035), 0, fileName);
        char sample[OPT_PATH_LEN];
        if (optSampleOf(fileName, sample, sizeof sample)) OutMsg(NLMSG(1068), 0, sample, fileName);
        break;
    }
    case RC_OPT_NO_STANZA: OutMsg(NLMSG(1217), 0); break;
    case RC_OPT_NOT_GLOBAL: OutMsg(NLMSG(1036), 0, keyword, fileName, lineNumber, lineText); break;
    case 411: OutMsg(NLMSG(1039), 0); break;
    case 412: OutMsg(NLMSG(1040), 0); break;
    default: OutMsg(NLMSG(8015), 0, fileName, rc); break;
    }
}

int ProcessAllOptions(int argc, char **argv)
{
    optError *error = new_optError();
    if (!error) return RC_NO_MEMORY;
    char work[kWorkBufferSize] = {};
    int rc = optProcessOptions(optionObjectP, OPT_SOURCE_USER, work, 1, error);
    if (rc == RC_OK) {
        rc = ParseCommandLine(argc, argv);
        if (rc != RC_OK) {
            delete_optError(error);
            return rc;
        }
        optErrorReset(error);
        memset(work, 0, sizeof work);
        rc = optProcessOptions(optionObjectP, OPT_SOURCE_SYSTEM, work, 1, error);
    }
    if (rc != RC_OK) DisplayOptionErrMsg(rc, error->lineNumber, error->keyword, error->line, error->fileName);
    delete_optError(error);
    // An option file that cannot be used ends the run as a failure (-1), apart from an option refused on the
    // command line (the option processor's code, 400 to 499) and from a lack of memory.
    if (rc != RC_OK && rc != RC_NO_MEMORY) rc = kOptionFileRefused;
    return rc;
}

void DisplayProcessingOptions()
{
    const unsigned modeText = mode == ADM_MODE_BATCH     ? NLMSG(18037)
                              : mode == ADM_MODE_CONSOLE ? NLMSG(18038)
                              : mode == ADM_MODE_MOUNT   ? NLMSG(18048)
                                                         : NLMSG(18039);
    OutMsg(NLMSG(18036), 1, admMessageText(modeText).c_str());
    OutMsg(NLMSG(18040), 1, admMessageText(itemcommit ? NLMSG(18041) : NLMSG(18042)).c_str());
    OutMsg(NLMSG(18043), 1, admMessageText(justdoit == 0 ? NLMSG(11088) : NLMSG(11089)).c_str());
    OutMsg(NLMSG(18044), 1, admMessageText(quietmode == 0 ? NLMSG(11089) : NLMSG(11088)).c_str());
    if (fileout) OutMsg(NLMSG(18045), 1, outfile);
    char shown[ADM_CMD_SIZE + 16];
    if (fullcmd[0]) OutMsg(NLMSG(18046), 1, admHidePassword(fullcmd, shown, sizeof shown));
    OutMsg(NLMSG(11281), 1);
}

void admMain(int argc, char **argv)
{
    // Without the core there is not even a message to show.
    int rc = vrCoreInit();
    if (rc != RC_OK) exit(clUtExitStatus(rc));
    new_TraceObject();
    rc = InitializeEnvironment();
    if (rc != RC_OK) ExitProgram(rc);

    optionObjectP = new_optionObject(CLIENT_ADMIN, nullptr);
    if (!optionObjectP) ExitProgram(RC_NO_MEMORY);
    clientOptions *o = optionObjectP->optP;
    vrGetSystemInfo();
    // The program's identity: without it the sign-on could not ask for an expired password's replacement.
    psInitialization(argv);
    optEnvVarInit(optionObjectP);
    trReset();

    rc = nlinitAtStartup(o->language, 10, o->error_log, "VRK_DIR");
    if (rc != RC_OK) ExitClient2(nullptr, rc);
    rc = ProcessAllOptions(argc, argv);
    if (rc != RC_OK) ExitClient(nullptr, rc);
    rc = nlinitAtStartup(o->language, 10, o->error_log, "VRK_DIR");
    if (rc != RC_OK) ExitClient2(nullptr, rc);

    Sess_o *sess = new_SessionObject(o);
    if (!sess) {
        DisplayErrorMessage(RC_NO_MEMORY);
        ExitClient(nullptr, RC_NO_MEMORY);
    }
    if (mode == ADM_MODE_BATCH) sess->sessSetBool(sess, SESS_BOOL_GIVEUPAUTH, 1);
    staticSessP = sess;
    psSetpswdA();

    OutMsg(NLMSG(18000), 0, 3, 1, 0, 8);
    if (fileopenrc != RC_OK) {
        if (mode == ADM_MODE_BATCH) {
            OutMsg(NLMSG(8021), 0);
            ExitClient(sess, fileopenrc);
        }
        batchRedirectOutput = 0;
        OutMsg(NLMSG(8022), 0);
    }
    trNlsTracePoint(__FILE__, __LINE__, TR_GENERAL, 18030);
    SetBreakHandler();
    if (echoall) DisplayProcessingOptions();

    rc = EstablishServerSession(sess);
    clUtCheckInterrupt();
    if (rc != RC_OK) {
        OutMsg(NLMSG(8023), 0);
        ExitClient(sess, rc);
    }
    maxrc = fileopenrc;
    admFormatUowCommand(CommitCmd, NLMSG(18001));
    admFormatUowCommand(RollbackCmd, NLMSG(18002));

    // Console and mount mode only wait for what the server pushes: an interrupt may end those waits.
    clUtInterruptWhileWaiting(mode == ADM_MODE_CONSOLE || mode == ADM_MODE_MOUNT);
    if (mode == ADM_MODE_CONSOLE) ConsoleModeProcessing(sess);
    else if (mode == ADM_MODE_MOUNT) MountModeProcessing(sess);
    else CommandModeProcessing(sess);
    clUtInterruptWhileWaiting(false);
    clUtCheckInterrupt();

    nlsTerm();
    ExitClient(sess, maxrc);
}
