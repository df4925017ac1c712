// The window client's test hook: with VRK_UITEST naming a socket path whose directory is private to the user
// (mode 0700, owned by the process's user), the application listens there and answers one request, "tree",
// with a description of every widget: shell, name path, class, root geometry, sensitivity, label text or icon
// name, toggle and option values, text values (masked for password fields) and list rows. The hook only reads:
// it performs no action. Without the variable nothing is set up and every call here does nothing.
#pragma once
#include <X11/Intrinsic.h>

class MotifApplication;

// Reads VRK_UITEST and, when the path is acceptable, listens on it; the socket is served through the
// application context, so by the main loop and by modal loops alike. 1 when the hook listens, else 0.
int MotifUiHookStart(MotifApplication *app);
// Closes the socket and removes it when this application started the hook; called when the application
// object goes.
void MotifUiHookStop(MotifApplication *app);
// Whether a socket path may be used: its directory is a directory (not a link), owned by the process's user
// and of mode 0700, and the path fits a socket address. 1 or 0.
int MotifUiHookPrivatePath(const char *socketPath);
// Whether the hook listens.
int MotifUiHookActive();
// Answers the requests already waiting, without waiting for any; for loops that wait on something other than
// the application context (the server during a backup). Does nothing when the hook is off.
void MotifUiHookServe();

// Remembers which icon-library picture a pixmap shows, so that the tree names icons instead of pixmap ids.
void MotifUiHookNoteIcon(Pixmap pixmap, const char *iconName);
// Marks a text widget whose value the tree shows masked, one '*' per character.
void MotifUiHookMarkSecret(Widget w);

// A drawn widget's own description: `emit` adds one "key=value" field to the widget's line (the key "row" may
// come any number of times). Installed by owner-drawn components such as the cell list.
typedef void (*MotifUiHookEmit)(void *sink, const char *key, const char *value);
typedef void (*MotifUiHookDescriber)(Widget w, void *data, MotifUiHookEmit emit, void *sink);
// A null describer removes the one installed for the widget.
void MotifUiHookSetDescriber(Widget w, MotifUiHookDescriber describer, void *data);

// The tree text itself, as the socket sends it (also used by the tests of the hook).
// The first line is "vrk-ui-tree 1", the last "end"; one line per widget between them.
char *MotifUiHookTreeText(MotifApplication *app); // freed with XtFree
