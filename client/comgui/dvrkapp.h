// The window client's application object: the toolkit's application under the X application class "ZOMA",
// owner of the per-user settings file (.zomarc in the home directory) and of the application controller. It
// starts the client (DcgAppInitAndCleanup, dcginit.h), then creates the main window through the controller,
// and it turns the few menu commands that are not informs into informs or dialogs.
#pragma once
#include "client/unx/dhubview.h"
#include <cstddef>

class DcgBaseDataServer;
class DcgApplicationController;

// The application's top-level widget, on which the display is brought up to date during long work.
extern Widget applicationBaseWidget;

// The settings file: "$HOME/.zomarc" when HOME holds 1 to 1022 characters, else ".zomarc" in the current
// directory.
constexpr size_t DVRK_SETTINGS_PATH_SIZE = 1032;

class DVrkApplication : public DHubApplication {
public:
    DcgBaseDataServer *settingsStore;                // owned
    DcgApplicationController *applicationController; // created by StartUp, deleted with the application
    int argumentCount;
    char **argumentVector;

    DVrkApplication(int *argc, char **argv);
    // Saves the settings store when it changed, then frees it.
    ~DVrkApplication() override;

    virtual void RegisterClasses();
    virtual void SetUpMenus();
    // Creates the application controller, runs the start-up sequence and creates the main window -> 0, or
    // the code with which the first sign-on failed.
    virtual int StartUp();
    // The commands of the main window (CMD_*, dhubview.h) -> always 1.
    int ObeyCommand(int command, void *data) override;
    virtual void DoQuit();

    // The shut-down sequence, then the end of the process with the given exit status (-1 gives 255).
    [[noreturn]] static void ciExitApplication(int status);
    static void cgSettingsPath(const char *home, char *out, size_t size);
};
