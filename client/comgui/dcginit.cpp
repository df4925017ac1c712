// Start-up and shut-down of the window client: the process-wide objects, the hooks of the heap and the message
// layer, the splash with its progress texts, the options read in the window client's order, the message
// repository, the session and its first sign-on; and the reverse on the way out.
#include "client/comgui/dcginit.h"
#include "client/comclc/clutil.h"
#include "client/comgui/dcgappst.h"
#include "client/comgui/dcghelp.h"
#include "client/comgui/dcgopui.h"
#include "client/comgui/dcgsoup.h"
#include "client/comgui/dcgtrace.h"
#include "client/comgui/dvrkapp.h"
#include "client/unx/daboutdlg.h"
#include "client/unx/dcursor.h"
#include "client/unx/dguiutil.h"
#include "client/unx/dpreferr.h"
#include "client/unx/dpsinit.h"
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/fs/fslist.h"
#include "common/mem/vrkmem.h"
#include "common/nls/nlmsg.h"
#include "common/opt/optobj.h"
#include "common/opt/optsrc.h"
#include "common/opt/opttable.h"
#include "common/opt/optvalid.h"
#include "common/unx/psos.h"
#include "common/unx/pssec.h"
#include "common/ut/hooks.h"
#include "common/ut/strutil.h"
#include "common/ut/trace.h"
#include <cstdio>
#include <cstring>
#include <string>

char User_Opt_File_Path[DCG_OPTFILE_PATH_SIZE];
int16_t is_Opt_File_Specified = 0;

namespace {

// The output mode that the QUIET and VERBOSE options share: the window client always runs verbose.
constexpr int32_t kVerbose = 4;
// The sign-on client type of the window client.
constexpr uint8_t kSignOnClientType = 4;
// Caches of the message repository: while the options are read, and afterwards.
constexpr uint32_t kFirstCache = 10, kLaterCache = 30;
// The option source flag of the command line.
constexpr uint8_t kCommandLineSource = 8;
// How much of a password option word a parameter must give: PAS.
constexpr unsigned kPasswordMinimum = 3;

bool shutDownDone = false;

// The password of the command line between its two readings: reading the user option file resets the options,
// and the second reading finds the value blanked in the argument vector.
char commandLinePassword[OPT_VALUE_MAX + 1];

void cursor(vrBool_t on)
{
    if (gSoup.cursor) gSoup.cursor->ciSpinCursor(on);
}

// Standard error, message 11314, with the argument as the user typed it but its password values hidden.
int refuseArgument(const char *argument, int rc)
{
    char shown[1024];
    utHidePasswords(argument, shown, sizeof shown, kPasswordMinimum);
    nlfprintf(stderr, 11314, shown);
    return rc;
}

// Reads one option source; an error is reported and ends the process with the error's code.
void processOptions(uint32_t source, char *path, optError *error)
{
    int rc = optionObjectP->optProcessOptions(optionObjectP, source, path, 1, error);
    if (rc == 0) return;
    if (!error->fileName[0]) snprintf(error->fileName, sizeof error->fileName, "%s", path);
    if (!error->rc) error->rc = static_cast<uint32_t>(rc);
    DcgAppInitAndCleanup::cgReportOptionError(error);
    DVrkApplication::ciExitApplication(static_cast<int>(error->rc));
}

int abortAdapter() { return cgNoMemAbortHandler(); }
void abortHook() { abortAdapter(); }

} // namespace

int DcgAppInitAndCleanup::cgInitializeApplication(int argc, char **argv, const char *configuration)
{
    NlsGlobalObject_t *nls = getNlsGlobalObjectHandle();
    gSoup.appState = new DcgAppState();
    gSoup.cursor = new DCursor();
    vrkSetNoMemHandler(cgNoMemAlertHandler);
    vrkSetAbortHandler(abortHook);
    for (int i = 0; i < NL_NUM_OUTPUTS; ++i) nls->output[i] = i < 4 ? msgInfoString : msgAlertString;

    DAboutDialog *splash = DAboutDialog::ciDoAboutBox(bFalse);
    SwitchProcess(0);
    if (splash) splash->ciChangeMsgLine("Starting Up...");
    psInitialization(argv);
    cursor(bTrue);
    FileSubsystemInit();
    DpsAppInitAndCleanup::ciPreInitialize();
    if (splash) splash->ciChangeMsgLine("Reading Options...");
    cursor(bTrue);
    cgInitializeOptions(CLIENT_GUIBACKUP, configuration, argc, argv);
    clientOptions *o = optionObjectP->optP;
    o->msgMode = kVerbose;
    DpsAppInitAndCleanup::ciPostInitialize();
    if (splash) splash->ciChangeMsgLine(DGuiUtil::ciGetNLSMessage(NLMSG(15123)));
    cursor(bTrue);

    Sess_o *s = new_SessionObject(o);
    if (!s) {
        cursor(bFalse);
        msgAlertBoxNLS(NLMSG(1030), MSGBOX_WARNING, nullptr);
        DVrkApplication::ciExitApplication(-1);
    }
    s->sessSetUint8(s, SESS_U8_CLIENTTYPE, kSignOnClientType);
    char owner[SESS_NAME_SIZE] = "";
    psGetOwner(owner);
    s->sessSetString(s, SESS_STR_OWNER, strcmp(owner, "root") == 0 ? "" : owner);
    gSoup.appState->cgSetCurrentSession(s);

    int rc = CheckSession(s, 1);
    if (rc != 0) dcgBoxRc(rc);
    gSoup.appState->cgSetFromNodeOwner(s->sessGetString(s, SESS_STR_NODENAME), s->sessGetString(s, SESS_STR_OWNER));
    DAboutDialog::ciDestroyAboutDialog(splash);
    cursor(bFalse);
    return rc;
}

int DcgAppInitAndCleanup::cgInitializeOptions(int clientType, const char *configuration, int argc, char **argv)
{
    optionObjectP = new_optionObject(static_cast<cliType_t>(clientType), nullptr);
    if (!optionObjectP) cgAbend(102);
    clientOptions *o = optionObjectP->optP;
    if (int rc = optionObjectP->optEnvVarInit(optionObjectP)) cgAbend(rc);
    if (int rc = new_TraceObject()) cgAbend(rc);
    gSoup.traceController = new DcgTraceController(nullptr);
    trInstallConsoleCallback(DcgTraceController::cgTraceCallbackInterface, gSoup.traceController);
    trReset();
    if (int rc = nlinit(o->language, kFirstCache, o->error_log, 0)) cgAbend(rc);
    optError *error = new_optError();
    if (!error) cgAbend(102);

    char path[OPT_PATH_LEN] = {};
    if (configuration && *configuration) snprintf(path, sizeof path, "%s", configuration);
    if (int rc = cgParseCommandLine(argc, argv)) cgAbend(rc);
    if (is_Opt_File_Specified) {
        snprintf(path, sizeof path, "%s", User_Opt_File_Path);
        snprintf(o->optFileName, sizeof o->optFileName, "%s", User_Opt_File_Path);
    }
    processOptions(OPT_SOURCE_USER, path, error);
    vrGetSystemInfo();
    if (int rc = nlinit(o->language, kLaterCache, o->error_log, 0)) cgAbend(rc);
    if (int rc = cgParseCommandLine(argc, argv)) cgAbend(rc);
    memset(path, 0, sizeof path);
    error->optErrorReset(error);
    processOptions(OPT_SOURCE_SYSTEM, path, error);
    delete_optError(error);
    utWipe(commandLinePassword, sizeof commandLinePassword);
    if (optionObjectP->optCheckUser(optionObjectP) != RC_OPT_USER_OK) cgAbend(RC_OPT_USER_DENIED);
    return 0;
}

int DcgAppInitAndCleanup::cgParseCommandLine(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        char *argument = argv[i];
        if (!argument) continue;
        if (strlen(argument) >= DCG_ARGUMENT_SIZE) return refuseArgument(argument, RC_INVALID_OPTION);
        char work[DCG_ARGUMENT_SIZE];
        snprintf(work, sizeof work, "%s", argument);
        char *equals = strchr(work, '=');
        char *value = equals ? equals + 1 : work + strlen(work);
        if (equals) *equals = '\0';
        char *name = work;
        StrUpper(name);
        const bool isPassword = name[0] == '-' && Abbrev(name + 1, "PASSWORD", kPasswordMinimum);
        if (Trace[TR_GENERAL]) {
            trPrintf(__FILE__, __LINE__, "Argument %d is: '%s'", i, name);
            if (*value) trPrintf(__FILE__, __LINE__, "   value: %s\n", isPassword ? "********" : value);
            else trPrintf(__FILE__, __LINE__, "\n");
        }
        if (name[0] != '-') return refuseArgument(argument, RC_INVALID_OPTION);
        char *keyword = name + 1;
        if (Abbrev(keyword, "NOTRACE", 3)) {
            trReset();
            continue;
        }
        if (isPassword) {
            // The value leaves the argument vector at once, so that no process listing shows it. The second
            // reading of the command line finds it blanked and takes the password of the first again.
            if (equals) utWipe(argument + (equals - work) + 1, strlen(argument + (equals - work) + 1));
            if (*value) snprintf(commandLinePassword, sizeof commandLinePassword, "%s", value);
            else if (commandLinePassword[0]) value = commandLinePassword;
            else continue;
        }
        char token[OPT_TOKEN_SIZE];
        char valueText[OPT_VALUE_MAX + 1];
        snprintf(token, sizeof token, "%s", keyword);
        snprintf(valueText, sizeof valueText, "%s", value);
        int rc = optionObjectP->optValidateOption(optionObjectP, valueText, token, 0, 1, kCommandLineSource);
        utWipe(valueText, sizeof valueText);
        utWipe(token, sizeof token);
        if (isPassword) utWipe(work, sizeof work);
        if (rc == RC_OPT_OPTFILE) {
            snprintf(User_Opt_File_Path, sizeof User_Opt_File_Path, "%s", value);
            is_Opt_File_Specified = 1;
            continue;
        }
        if (rc != 0 && rc != RC_OPT_NODENAME_SAME) return refuseArgument(argument, rc);
        if (Abbrev(keyword, "CLUSTERNODE", 7)) optionObjectP->optSetPreparsedClusterNode(optionObjectP);
        if (Abbrev(keyword, "NODENAME", 3)) return refuseArgument(argument, RC_INVALID_OPTION);
    }
    return 0;
}

void DcgAppInitAndCleanup::cgReportOptionError(optError *error)
{
    cursor(bFalse);
    if (!error) return;
    const int code = static_cast<int>(error->rc);
    char message[NL_MSG_MAX] = "";
    // Every report passes the file name; a text that takes no insert leaves it out.
    if (nlsprintf(message, DpsRCMap::ciMap(code), error->fileName) == 0)
        snprintf(message, sizeof message, "%s", DGuiUtil::ciGetNLSMessage(DpsRCMap::ciMap(code)));
    // A missing option file beside the installation's sample: the box says which file to copy.
    char sample[OPT_PATH_LEN], copy[NL_MSG_MAX];
    if (code == RC_OPT_FILE_OPEN && optSampleOf(error->fileName, sample, sizeof sample) &&
        nlsprintf(copy, NLMSG(1068), sample, error->fileName) != 0) {
        std::string both = std::string(message) + "\n" + copy;
        utCopyText({message, sizeof message}, both.c_str());
    }
    switch (code) {
    case RC_OPT_FILE_OPEN:
    case RC_OPT_IEFILE_OPEN:
    case 421:
    case 422: msgAlertBoxString(message, MSGBOX_WARNING, nullptr); return;
    default: break;
    }
    char line[16];
    snprintf(line, sizeof line, "%u", static_cast<unsigned>(error->lineNumber));
    DPreferencesError::ciDoPreferencesError(error->fileName, error->keyword, error->line, message, line,
                                            gSoup.application);
}

void DcgAppInitAndCleanup::cgAbend(int rc)
{
    if (rc != NL_RC_OPEN && rc != NL_RC_HEADER && rc != NL_RC_CONTROL)
        msgAlertBoxNLS(DpsRCMap::ciMap(rc), MSGBOX_WARNING, nullptr);
    DVrkApplication::ciExitApplication(rc);
}

int DcgAppInitAndCleanup::cgPrepareToExitApplication()
{
    if (shutDownDone) return 0;
    shutDownDone = true;
    // What the last action showed (the small main window when the window manager closed the large one) is on
    // the screen while the session signs off.
    SwitchProcess(0);
    if (gSoup.help) gSoup.help->cgQuitHelp();
    if (gSoup.appState && gSoup.appState->cgGetCurrentSession()) {
        Sess_o *s = gSoup.appState->cgGetCurrentSession();
        s->sessClose(s);
        s->sessTerminate(s);
        delete_SessionObject(s);
        gSoup.appState->cgSetCurrentSession(nullptr);
    }
    FileSubsystemTerm();
    psCleanUpatExit();
    delete_TraceObject();
    delete gSoup.appState;
    gSoup.appState = nullptr;
    delete gSoup.cursor;
    gSoup.cursor = nullptr;
    delete gSoup.traceController;
    gSoup.traceController = nullptr;
    return 0;
}

int cgNoMemAlertHandler()
{
    int answer = msgAlertBoxString("Memory is running low (allocation failure).  Do you wish to abort the program?",
                                   MSGBOX_QUESTION, nullptr);
    return answer == 1 ? 2 : 1;
}

int cgNoMemAbortHandler() { DVrkApplication::ciExitApplication(102); }
