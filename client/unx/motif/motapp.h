// The window client's one application object: it starts the X Toolkit, opens the display and creates the
// top-level shell, chooses the colour model and builds the 20-colour palette, finds the default font, and owns
// the event loops, the busy cursor over all registered shells and the registry of shells. Every component that
// needs the display, a palette colour, the default font or the application context reads it from here.
// Also the colour helpers of the palette and the drawing record through which owner-drawn components draw text.
#pragma once
#include "client/unx/motif/motcomp.h"
#include <X11/Xlib.h>

class MotifApplication : public MotifComponent {
public:
    // All members are public: components read them directly. The order is kept.
    unsigned long indexPixels[256];  // palette mode: pixel of each palette slot
    unsigned char rgbTable[256][3];  // red, green, blue of each palette slot (slots 2 to 19 filled)
    XtAppContext applicationContext; // for the event loops and the components' timers
    XFontStruct *defaultFont;        // first font of the default font list, or null
    XFontSet fontSet;                // font set of the list's first entry when it is one, else null
    Colormap colormap;               // the colormap the palette lives in
    Display *display;
    Widget toplevelWidget; // the top-level application shell, also the component's widget
    Screen *screen;        // the default screen
    Window rootWindow;
    Visual *visual;                     // the visual of the colour model; may be null
    unsigned long trueColorPixels[256]; // TrueColor mode: pixel value of each palette slot
    int trueColorBit;                   // 1 TrueColor mode, 0 palette mode
    int screenBitsize;                  // root depth of the default screen
    int screenNumber;
    MotifComponent **shellList; // registered shells, in registration order
    void *baseDataServer;       // the settings store, set by the window client
    int averageCharWidth;
    int terminateFlag;      // set by Terminate; ends Run
    int waitingCursorCount; // nesting depth of the busy cursor
    int debugFlags;         // bit 0: "poff" was on the command line
    int shellCount;
    int shellCapacity;
    int colorCellCount; // palette mode: colour cells actually allocated (slots 2 upward)

    // Ends the process with status 1 after a framed message when the display cannot be opened. Xt removes
    // the options it recognises from the argument count and vector. The X application class is "vrk".
    MotifApplication(int *argc, char **argv, const char *name);
    // The same with the X application class given, under which the X resources of the program are found.
    MotifApplication(int *argc, char **argv, const char *name, const char *applicationClass);
    // Releases the palette's colour cells; the top-level shell stays.
    ~MotifApplication() override;

    // Main loop: waits for and dispatches events until Terminate.
    void Run();
    void Terminate();
    // Modal loop: waits for and dispatches events for as long as *flag is 0.
    void ProcessEventAndWaitFor(int *flag);
    // Dispatches what is already queued and returns; never waits.
    void ProcessAllEventsAndReturn();
    // Repaints exposed windows on every n-th call of the process.
    void Update(int n);
    // Busy cursor over every registered shell and its ancestors; nested pairs show it from the outermost start
    // to the outermost end. The argument is not used.
    void StartWaitingCursor(MotifComponent *c);
    void EndWaitingCursor(MotifComponent *c);
    void addShell(MotifComponent *shell);
    void removeShell(MotifComponent *shell);
    // Pixel of a palette slot (0 background, 1 foreground, 2 to 19 the standard colours); no range check.
    unsigned long getPixelForIndex(int i);
    int getAverageCharWidth();
    void setBaseDataServer(void *p);
    void *getBaseDataServer();
    // Appends "name = value" to zoma.info in the current directory when "poff" was given.
    void printInfoNumber(const char *name, int value);
    // The main members on standard error, one line each.
    void print();
};

// The clock of long work that would otherwise bring the display up to date on every call (every engine
// callback, every verb): due() answers true at most once per interval, the first time at once, and then starts
// the interval again. Each bringing-up-to-date waits for the X server; on the clock it happens a dozen times a
// second whatever the number of calls.
class MotifDisplayClock {
public:
    static constexpr long kIntervalMs = 80;
    bool due();

private:
    long lastMs = -1; // monotonic milliseconds of the last due answer; -1 before the first
};

// Brings the display up to date without waiting for the X server, as XmUpdateDisplay does with a round trip:
// the requests that wait are sent, and the windows whose exposures have arrived are redrawn; other events that
// have arrived wait in the queue.
void MotifDrawExposed(Display *display);

// The drawing record of owner-drawn components: the user fills drawable and gc and may replace font.
struct MotifDrawingContext {
    MotifApplication *application;
    XFontStruct *font;
    XFontSet fontSet;
    Display *display;
    Drawable drawable;
    GC gc;

    MotifDrawingContext();
    explicit MotifDrawingContext(MotifApplication *app);
};

// Colour helpers of the palette.
int is24BitPossible(Display *display, int screen);
int GetMaxDepth(Display *display, int screen);
Visual *GetTrueColorVisual(Display *display, int screen);
Visual *GetIndexColorVisual(Display *display, int screen);
Colormap GetTrueColorXMap(Display *display, int screen);
Colormap GetIndexColorXMap(Display *display, int screen);
// Shift that moves an 8-bit colour component into the mask (negative: to the right).
int getShift(unsigned long mask);
// Allocates n read/write cells into pixels[2] upward and stores rgb[2] upward into the first 20 of them;
// 1, or 0 when a cell cannot be had (the cells already allocated stay allocated).
int allocColors(Display *display, Colormap colormap, int n, unsigned long *pixels, unsigned char rgb[][3]);
// Stores black into the cells pixels[2] .. pixels[n+1] and frees them.
void releaseColors(Display *display, Colormap colormap, int n, unsigned long *pixels);
