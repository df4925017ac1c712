// Process set-up and clean-up of the programming interface: vrkSetUp, vrkCleanUp and the set-up and final
// clean-up routines that vrkInit, vrkTerminate and vrkQueryCliOptions share.
#include "api/apisetup.h"
#include <cstring>
#include "api/apianchor.h"
#include "api/apiopt.h"
#include "api/apisess.h"
#include "common/fs/fslist.h"
#include "common/nls/nllog.h"
#include "common/nls/nlmsg.h"
#include "common/nls/nlsopt.h"
#include "common/opt/optobj.h"
#include "common/opt/optsrc.h"
#include "common/unx/psos.h"
#include "common/ut/instr.h"
#include "common/ut/trace.h"
#include "common/ut/vrcore.h"
#include "common/ut/vrktypes.h"

uint32_t globalSetup = 0;

namespace {

constexpr uint32_t kClientTypeApi = 5;

// The one-entry argument vector made from the library directory when the application gives none; the
// platform layer keeps a pointer to it for the life of the set-up.
char defaultProgram[OPT_DIR_LEN + 2];
char *defaultArgv[2] = {defaultProgram, nullptr};

// The repository file of the last attempt to open one, for the text of a failure to open it.
char repositoryTried[sizeof(clientOptions::language)];

// A set-up text field: empty (take it from the environment), or copied whole into its option field. A text that
// does not fit would name another directory or file.
bool fits(const char *text, size_t textSize, size_t fieldSize) { return strnlen(text, textSize) < fieldSize; }

// Copies a text checked by fits() into its field.
void takeField(char *field, size_t fieldSize, const char *text, size_t textSize)
{
    size_t n = strnlen(text, textSize);
    if (n == 0 || n >= fieldSize) return;
    memcpy(field, text, n);
    field[n] = '\0';
}

// Everything the set-up made, in the opposite order; pieces that were never made are passed over.
void tearDown()
{
    psCleanUpatExit();
    psUnInitialization();
    trClose();
    nlterm();
    FileSubsystemTerm();
    if (optionObjectP) delete_optionObject(optionObjectP);
    optionObjectP = nullptr;
    delete_TraceObject();
    anMutexDestroy();
    vrCoreCleanUp();
}

// Opens the message repository the options name, noting which file that is.
int openRepository(const clientOptions *o)
{
    snprintf(repositoryTried, sizeof repositoryTried, "%s", o->language);
    return nlinit(o->language, 10, o->error_log);
}

int failSetUp(int rc)
{
    ApiCleanUp(nullptr, rc);
    return rc;
}

// The core, the trace, the option object with its defaults (and the set-up record's directories) and the
// message repository; the whole set-up also starts the file layer and the platform's process record -> 0 or the
// failing step's code, with everything made undone.
int standUp(const setUpRec *setUp, bool whole)
{
    int rc = vrCoreInit();
    if (rc != RC_OK) return rc;
    anMutexInit();
    new_TraceObject();
    trReset();
    trSetNoStdout();
    if (whole) FileSubsystemInit();

    optionObjectP = new_optionObject(CLIENT_API, nullptr);
    if (!optionObjectP) {
        tearDown();
        return RC_NO_MEMORY;
    }
    nlsOptSetClientType(kClientTypeApi);
    clientOptions *o = optionObjectP->optP;
    if (setUp) {
        takeField(o->vr_dir, sizeof o->vr_dir, setUp->vrkiDir, sizeof setUp->vrkiDir);
        takeField(o->vr_config, sizeof o->vr_config, setUp->vrkiConfig, sizeof setUp->vrkiConfig);
        takeField(o->vr_log, sizeof o->vr_log, setUp->vrkiLog, sizeof setUp->vrkiLog);
        if (setUp->version >= 2) takeField(o->error_log, sizeof o->error_log, setUp->logName, sizeof setUp->logName);
    }
    optEnvVarInit(optionObjectP);

    if (whole) {
        vrGetSystemInfo();
        char **argv = setUp && setUp->argv ? setUp->argv : nullptr;
        if (!argv) {
            snprintf(defaultProgram, sizeof defaultProgram, "%s/", o->vr_dir);
            argv = defaultArgv;
        }
        if (psInitialization(argv) != 0) TRACE(TR_API, "ApiSetUp: the program path of >%s< is not known.\n", argv[0]);
    }

    // Every message the library prints by number goes to the error log, never to a terminal.
    NlsGlobalObject_t *messages = getNlsGlobalObjectHandle();
    for (nlOutputFunc_t &output : messages->output) output = LogMsg;

    rc = openRepository(o);
    return rc == RC_OK ? RC_OK : failSetUp(rc);
}

} // namespace

int ApiSetUp(uint32_t mtFlag, const setUpRec *setUp, const char *configFile, const char *optString)
{
    // The record is checked before anything is started, so its refusal leaves the process as it was.
    if (setUp) {
        if (setUp->version < 1) return VRK_RC_UNSUPPORTED_VERSION;
        if (!fits(setUp->vrkiDir, sizeof setUp->vrkiDir, OPT_DIR_LEN) ||
            !fits(setUp->vrkiConfig, sizeof setUp->vrkiConfig, OPT_DIR_LEN) ||
            !fits(setUp->vrkiLog, sizeof setUp->vrkiLog, OPT_DIR_LEN) ||
            (setUp->version >= 2 && !fits(setUp->logName, sizeof setUp->logName, OPT_PATH_LEN)))
            return RC_INVALID_ARG;
    }
    int rc = standUp(setUp, true);
    if (rc != RC_OK) return rc;
    clientOptions *o = optionObjectP->optP;
    char **argv = setUp && setUp->argv ? setUp->argv : defaultArgv;
    rc = SetAPIConfigOptions(optionObjectP, configFile, optString);
    if (rc != RC_OK) return failSetUp(rc);

    if (Trace[TR_API]) {
        trPrintf(__FILE__, __LINE__, "ApiSetUp entered mtFlag is %d \n", static_cast<int>(mtFlag));
        trPrintf(__FILE__, __LINE__, "vrkiDir is    >%s< \n", o->vr_dir);
        trPrintf(__FILE__, __LINE__, "vrkiConfig is >%s< \n", o->vr_config);
        trPrintf(__FILE__, __LINE__, "vrkiLog is    >%s< \n", o->vr_log);
        trPrintf(__FILE__, __LINE__, "logName is    >%s< \n", o->error_log);
        if (argv[0]) trPrintf(__FILE__, __LINE__, "argv[0] is >%s< \n", argv[0]);
    }
    // Again, now that the options (LANGUAGE among them) are read.
    rc = openRepository(o);
    if (rc != RC_OK) return failSetUp(rc);
    TRACE(TR_API, "ApiSetUp : completed successfully\n");
    apiTraceExit("vrkSetUp", RC_OK);
    return RC_OK;
}

int ApiMessageSetUp() { return standUp(nullptr, false); }

const char *apiRepositoryTried() { return repositoryTried; }

int apiProcessCleanUp()
{
    if (!optionObjectP) return RC_OK;
    if (globalSetup) return RC_OK;
    TRACE(TR_API, "ApiCleanUp : Final exit \n");
    if (Trace[TR_INSTR_API]) trPrintInstrAPI(11);
    tearDown();
    return RC_OK;
}

int ApiCleanUp(uint32_t *handle, int cause)
{
    int rc = apiEndHandle(handle, cause);
    if (rc != RC_OK) return rc;
    return apiProcessCleanUp();
}

extern "C" int16_t vrkSetUp(uint32_t mtFlag, setUpRec *setUp)
{
    int rc = psIsEntryAllowed(1);
    if (rc != RC_OK) return static_cast<int16_t>(rc);
    if (globalSetup || optionObjectP) return VRK_RC_BAD_CALL_SEQUENCE;
    rc = ApiSetUp(mtFlag, setUp, nullptr, nullptr);
    if (rc != RC_OK) return static_cast<int16_t>(rc);
    globalSetup = 1;
    TRACE(TR_API, "vrkSetup : completed successfully\n");
    return RC_OK;
}

extern "C" int16_t vrkCleanUp(uint32_t mtFlag)
{
    TRACE(TR_API, "vrkCleanUp ENTRY: mtFlag = %d. \n", static_cast<int>(mtFlag));
    int rc = psIsEntryAllowed(0);
    if (rc != RC_OK) return static_cast<int16_t>(rc);
    if (globalAnchor) return VRK_RC_BAD_CALL_SEQUENCE;
    TRACE(TR_API, "vrkCleanUp entered. \n");
    globalSetup = 0;
    ApiCleanUp(nullptr, RC_OK);
    return RC_OK;
}
