// The window client's application object: the settings file, the message lookup of the toolkit, start-up
// through the application controller, and the commands of the main window's menu that are not informs.
#include "client/comgui/dvrkapp.h"
#include "client/comclc/clutil.h"
#include "client/comgui/dcgappc.h"
#include "client/comgui/dcgbase.h"
#include "client/comgui/dcginform.h"
#include "client/comgui/dcginit.h"
#include "client/unx/dguiutil.h"
#include "client/unx/dprefdlg.h"
#include "client/unx/motif/motmsg.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

Widget applicationBaseWidget = nullptr;

namespace {

constexpr size_t kHomeMax = 1022;

char *lookupMessage(void *, int id) { return DGuiUtil::ciGetNLSMessage(id); }

} // namespace

void DVrkApplication::cgSettingsPath(const char *home, char *out, size_t size)
{
    const size_t n = home ? strlen(home) : 0;
    if (n >= 1 && n <= kHomeMax) snprintf(out, size, "%s/.zomarc", home);
    else snprintf(out, size, ".zomarc");
}

DVrkApplication::DVrkApplication(int *argc, char **argv)
    : DHubApplication(argc, argv, "ZOMA", "ZOMA"), settingsStore(nullptr), applicationController(nullptr),
      argumentCount(*argc), argumentVector(argv)
{
    RegisterClasses();
    SetUpMenus();
    char path[DVRK_SETTINGS_PATH_SIZE];
    cgSettingsPath(getenv("HOME"), path, sizeof path);
    settingsStore = new DcgBaseDataServer(path);
    setBaseDataServer(settingsStore);
    MotifMessageSetFunction(lookupMessage, this);
    applicationBaseWidget = toplevelWidget;
}

DVrkApplication::~DVrkApplication()
{
    // The controllers go with the application, whether the start succeeded or not.
    delete applicationController;
    applicationController = nullptr;
    if (settingsStore) settingsStore->saveAllData();
    setBaseDataServer(nullptr);
    delete settingsStore;
    settingsStore = nullptr;
    MotifMessageSetFunction(nullptr, nullptr);
    applicationBaseWidget = nullptr;
}

void DVrkApplication::RegisterClasses() {}

void DVrkApplication::SetUpMenus() {}

void DVrkApplication::DoQuit() {}

int DVrkApplication::StartUp()
{
    applicationController = new DcgApplicationController(this);
    int rc = DcgAppInitAndCleanup::cgInitializeApplication(argumentCount, argumentVector, nullptr);
    if (rc != 0) return rc;
    if (applicationController) applicationController->cgListenToInforms(INFORM_START, this);
    return 0;
}

int DVrkApplication::ObeyCommand(int command, void *)
{
    switch (command) {
    case CMD_OPEN_BACKUP:
        if (applicationController) applicationController->cgListenToInforms(INFORM_BACKUP, this);
        break;
    case CMD_CHANGE_PASSWORD:
        if (applicationController) applicationController->cgListenToInforms(INFORM_CHANGE_PASSWORD, this);
        break;
    case CMD_PREFERENCES: DPreferencesDialog::CreatePreferencesDialog(this); break;
    default: break;
    }
    return 1;
}

void DVrkApplication::ciExitApplication(int status)
{
    DcgAppInitAndCleanup::cgPrepareToExitApplication();
    // A process reports 0 to 255 only: the code goes through the table of the client's exit statuses, so that
    // no failure comes out as success.
    exit(clUtExitStatus(status));
}
