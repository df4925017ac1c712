// The base window: geometry kept in the settings store as per-mille of the screen under the window's name,
// and the inform entry that every window may override.
#include "client/unx/dbasewin.h"
#include "client/comgui/dcgbase.h"
#include "client/unx/motif/motapp.h"
#include <cstdio>
#include <cstring>

namespace {

// The keys are the window name and one of these suffixes; the buffer holds the longest name and suffix.
constexpr const char *kWidth = ".Width";
constexpr const char *kHeight = ".Height";
constexpr const char *kPositionX = ".PositionX";
constexpr const char *kPositionY = ".PositionY";
// The longest key is 99 characters of geometryKey, 10 of ".PositionX" and the terminator, 110
// bytes in all.
constexpr int kKeyBuffer = 152;

// Null without an application. A store that is not null therefore proves that app is set, and
// manageAtPosition and unmanage rely on that when they read app->screen.
DcgBaseDataServer *storeOf(MotifApplication *app)
{
    return app ? static_cast<DcgBaseDataServer *>(app->getBaseDataServer()) : nullptr;
}

// Returns the caller's buffer so that the call can stand inside getInt and setInt. The buffer must
// have kKeyBuffer bytes, and the next key built in it replaces the last.
const char *keyOf(char *buffer, const char *name, const char *suffix)
{
    snprintf(buffer, kKeyBuffer, "%s%s", name, suffix);
    return buffer;
}

// Both keys of a pair -> true with their values.
bool readPair(DcgBaseDataServer *store, const char *name, const char *first, const char *second, int *a, int *b)
{
    char key[kKeyBuffer];
    // Locals take the values first, so *a and *b keep theirs when the second key is missing.
    int va = 0, vb = 0;
    if (!store->getInt(keyOf(key, name, first), &va)) return false;
    if (!store->getInt(keyOf(key, name, second), &vb)) return false;
    *a = va;
    *b = vb;
    return true;
}

} // namespace

int Round(float value) { return static_cast<int>(value + 0.5f); }

// A window 640 pixels wide on a 1280 pixel screen gives 500. The inputs are passed by value, so
// callers may name the same variables as input and output, as unmanage does.
void calculatePromilleFromPixel(Screen *screen, int x, int y, int *outX, int *outY)
{
    if (!screen) {
        *outX = x;
        *outY = y;
        return;
    }
    *outX = Round(static_cast<float>(x * 1000.0 / WidthOfScreen(screen)));
    *outY = Round(static_cast<float>(y * 1000.0 / HeightOfScreen(screen)));
}

// The way back: 500 on a 1280 pixel screen gives 640. A size of 5 would be 6.4 pixels and is
// raised to 20; a position of 0 becomes 1; 1500 ends at 1280.
void calculatePixelFromPromille(Screen *screen, int x, int y, int *outX, int *outY, vrBool_t isPosition)
{
    if (!screen) {
        *outX = x;
        *outY = y;
        return;
    }
    // The stored values come from the user's settings file: they are held within the screen before they are
    // rounded, so that no value is too large for the conversion.
    const double least = isPosition == bTrue ? 1 : 20;
    auto pixels = [least](int extent, int perMille) {
        double v = extent * static_cast<double>(perMille) / 1000.0;
        if (v < least) v = least;
        // Checked last, so the screen's extent wins over the minimum.
        if (v > extent) v = extent;
        return Round(static_cast<float>(v));
    };
    *outX = pixels(WidthOfScreen(screen), x);
    *outY = pixels(HeightOfScreen(screen), y);
}

DBaseWindow::DBaseWindow(MotifComponent *parent, MotifApplication *application, const char *name)
    : MotifDialogShell(parent, name, application, 'C'), controller(nullptr)
{
    // An empty key keeps unmanage from writing geometry until manageAt or manageAtPosition has
    // given a name.
    geometryKey[0] = '\0';
}

DBaseWindow::DBaseWindow(MotifComponent *parent, const char *name)
    : MotifDialogShell(parent, name, nullptr, 'C'), controller(nullptr)
{
    geometryKey[0] = '\0';
}

DBaseWindow::~DBaseWindow() {}

void DBaseWindow::rememberName(const char *name) { snprintf(geometryKey, sizeof geometryKey, "%s", name ? name : ""); }

void DBaseWindow::manageAt(const char *name)
{
    rememberName(name);
    DcgBaseDataServer *store = storeOf(app);
    Screen *screen = app ? app->screen : nullptr;
    int width = 0, height = 0, x = 0, y = 0;
    bool haveSize = false, havePosition = false;
    // The position is looked up inside this branch, so a stored position without a stored size is
    // ignored and the window is shown by plain manage.
    if (store && readPair(store, geometryKey, kWidth, kHeight, &width, &height)) {
        calculatePixelFromPromille(screen, width, height, &width, &height, bFalse);
        haveSize = true;
        if (readPair(store, geometryKey, kPositionX, kPositionY, &x, &y)) {
            calculatePixelFromPromille(screen, x, y, &x, &y, bTrue);
            havePosition = true;
        }
    }
    if (haveSize && havePosition) MotifDialogShell::manageAt(x, y, width, height);
    else if (haveSize) MotifDialogShell::manageAt(-1, -1, width, height);
    else MotifDialogShell::manage();
}

void DBaseWindow::manageAtPosition(const char *name)
{
    rememberName(name);
    DcgBaseDataServer *store = storeOf(app);
    int x = 0, y = 0;
    if (store && readPair(store, geometryKey, kPositionX, kPositionY, &x, &y)) {
        calculatePixelFromPromille(app->screen, x, y, &x, &y, bTrue);
        MotifDialogShell::manageAt(x, y, -1, -1);
    } else {
        MotifDialogShell::manage();
    }
}

void DBaseWindow::unmanage()
{
    DcgBaseDataServer *store = storeOf(app);
    if (geometryKey[0] && store) {
        int x = 0, y = 0, width = 0, height = 0;
        // The geometry is read before the base class hides the shell.
        MotifDialogShell::getPosition(&x, &y, &width, &height);
        Screen *screen = app->screen;
        calculatePromilleFromPixel(screen, width, height, &width, &height);
        calculatePromilleFromPixel(screen, x, y, &x, &y);
        char key[kKeyBuffer];
        // All four keys are written together, so a later manageAt finds both pairs.
        store->setInt(keyOf(key, geometryKey, kWidth), width);
        store->setInt(keyOf(key, geometryKey, kHeight), height);
        store->setInt(keyOf(key, geometryKey, kPositionX), x);
        store->setInt(keyOf(key, geometryKey, kPositionY), y);
    }
    MotifDialogShell::unmanage();
}

void DBaseWindow::ciHideWindow() { unmanage(); }

void DBaseWindow::ciShowWindow() { manage(); }

void DBaseWindow::ciWindowToFront()
{
    Widget shell = getShell();
    // An Xt widget has no X window before it is realized, so there would be nothing to raise.
    if (shell && XtIsRealized(shell)) XRaiseWindow(XtDisplay(widget), XtWindow(shell));
}

void DBaseWindow::ciListenToInforms(unsigned short, void *) {}
