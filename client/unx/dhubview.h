// The main window of the window client in its two forms, between which the hub controller switches: the normal
// form with a menu bar, the splash picture and five large task buttons, and the small form, a row of four icon
// buttons with bubble help. Both send informs to their controller (the hub) with the application as datum,
// and a few commands straight to the application (exit, preferences, password change).
#pragma once
#include "client/unx/dbasewin.h"
#include "client/unx/motif/motapp.h"

class MotifMenu;

// The commands the main window gives the application straight, besides its informs.
enum : int { CMD_OPEN_BACKUP = 2001, CMD_PREFERENCES = 2011, CMD_CHANGE_PASSWORD = 2021 };

// The application as the main window sees it: the toolkit's application that also obeys those commands. The
// component a main window is made for is one: the window client's application object (client/comgui/dvrkapp.h).
class DHubApplication : public MotifApplication {
public:
    using MotifApplication::MotifApplication;
    // -> always 1; a command without an action does nothing.
    virtual int ObeyCommand(int command, void *data) = 0;
};

// Informs the main window sends; their handling is the application controller's (client/comgui/dcgappc.h).
class DHubNormalView : public DBaseWindow {
public:
    MotifComponent *application; // the datum of every inform; Terminate and ObeyCommand go to it

    explicit DHubNormalView(MotifComponent *application);
    ~DHubNormalView() override;

    // The normal form, built and shown at the place remembered under "HubWindow".
    static DHubNormalView *ciCreateHubNormalView(MotifComponent *application);
    virtual void ListenToMessage(int message, void *data);

    void CreateMenu(MotifLineForm *form);
    void MenuChosen(int entry);
    void inform(unsigned short code);

    static void menu_cb(Widget w, void *clientData, void *callData);
    static void backup_cb(Widget w, void *clientData, void *callData);
    static void restore_cb(Widget w, void *clientData, void *callData);
    static void archive_cb(Widget w, void *clientData, void *callData);
    static void retrieve_cb(Widget w, void *clientData, void *callData);
    static void getting_started_cb(Widget w, void *clientData, void *callData);
    static void small_window_cb(Widget w, void *clientData, void *callData);
    static void exit_cb(Widget w, void *clientData, void *callData);
};

class DHubSmallView : public DBaseWindow {
public:
    MotifComponent *application;

    explicit DHubSmallView(MotifComponent *application);
    ~DHubSmallView() override;

    // The small form, built and shown.
    static DHubSmallView *ciCreateHubSmallView(MotifComponent *application);
    // The backup window, through the application's command.
    virtual void ciDoCmd_Backup();

    void inform(unsigned short code);

    static void backup_cb(Widget w, void *clientData, void *callData);
    static void restore_cb(Widget w, void *clientData, void *callData);
    static void archive_cb(Widget w, void *clientData, void *callData);
    static void retrieve_cb(Widget w, void *clientData, void *callData);
    static void large_window_cb(Widget w, void *clientData, void *callData);
    static void exit_cb(Widget w, void *clientData, void *callData);
};
