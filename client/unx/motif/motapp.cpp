// The application object: start-up of the X Toolkit and the display, the colour model and palette, the
// default font, the main, modal and drain event loops, the busy cursor over the registered shells, the shell
// registry; the colour helpers of the palette; the drawing context.
#include "client/unx/motif/motapp.h"
#include "client/unx/motif/motalloc.h"
#include "client/unx/motif/palette.h"
#include "client/unx/motif/uihook.h"
#include <Xm/Xm.h>
#include <Xm/Label.h>
#include <Xm/MessageB.h>
#include <X11/Shell.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// Slots below firstColor are not standard colours: the constructor fills slots 0 and 1 last, from
// the colours of a temporary dialog. The loops over the standard colours therefore start at
// firstColor and run for colorCount slots.
constexpr int firstColor = kFirstColorSlot;
constexpr int colorCount = kStandardColorCount;

// Calls of Update, counted over the whole process.
unsigned long updateCalls = 0;

// Allocates the cells one by one and reports how many it got, so that exactly those are released later.
int allocColorCells(Display *display, Colormap colormap, int n, unsigned long *pixels, unsigned char rgb[][3],
                    int *allocated)
{
    *allocated = 0;
    // The pixel and colour tables hold 256 entries and filling starts at firstColor, so a larger
    // request is cut down to what still fits behind that slot.
    if (n > 256 - firstColor) n = 256 - firstColor;
    for (int k = 0; k < n; ++k) {
        unsigned long pixel;
        // The first refusal ends the loop with 0, but *allocated already holds the number of cells
        // obtained, which is what the destructor needs to give back.
        if (!XAllocColorCells(display, colormap, False, nullptr, 0, &pixel, 1)) return 0;
        pixels[k + firstColor] = pixel;
        ++*allocated;
        // Colours are stored only into the first 20 cells; cells beyond that are allocated and
        // left without a colour from rgb.
        if (k < 20) {
            XColor color{};
            color.pixel = pixel;
            // X wants 16-bit components, so the 8-bit value moves into the high byte: 255 becomes
            // 65280.
            color.red = static_cast<unsigned short>(rgb[k + firstColor][0] * 256);
            color.green = static_cast<unsigned short>(rgb[k + firstColor][1] * 256);
            color.blue = static_cast<unsigned short>(rgb[k + firstColor][2] * 256);
            color.flags = DoRed | DoGreen | DoBlue;
            XStoreColor(display, colormap, &color);
        }
    }
    return 1;
}

// One 8-bit colour component moved into a visual's mask.
unsigned long placeComponent(unsigned char value, unsigned long mask)
{
    // getShift may return a negative value, and shifting by a negative count is undefined, hence
    // the two branches. With a red mask of 0xF800 the shift is 8, and 0xFF becomes 0xFF00; with a
    // blue mask of 0x1F it is -3, and 0xFF becomes 0x1F.
    int shift = getShift(mask);
    unsigned long v = shift >= 0 ? static_cast<unsigned long>(value) << shift
                                 : static_cast<unsigned long>(value) >> -shift;
    // The mask cuts off low bits the visual has no room for, so they cannot spill into the
    // neighbouring component: 0xFF00 & 0xF800 leaves 0xF800.
    return v & mask;
}

// The first font of a font list and whether the list's first entry is a font set.
void readFontList(XmFontList list, XFontStruct **font, XFontSet *fontSet)
{
    *font = nullptr;
    *fontSet = nullptr;
    if (!list) return;
    XmFontContext context;
    if (XmFontListInitFontContext(&context, list)) {
        XmStringCharSet charset = nullptr;
        XFontStruct *first = nullptr;
        if (XmFontListGetNextFont(context, &charset, &first)) *font = first;
        // The charset string is the caller's to free; the font structure still belongs to the font
        // list and must not be freed here.
        XtFree(charset);
        XmFontListFreeFontContext(context);
    }
    // Reading a font has moved the first context past the first entry, so a second context is
    // started to look at that same entry again, this time for its type.
    if (XmFontListInitFontContext(&context, list)) {
        XmFontListEntry entry = XmFontListNextEntry(context);
        if (entry) {
            XmFontType type;
            XtPointer value = XmFontListEntryGetFont(entry, &type);
            if (type == XmFONT_IS_FONTSET) *fontSet = static_cast<XFontSet>(value);
        }
        XmFontListFreeFontContext(context);
    }
}

// Average width of the characters space to "z"; codes the font does not hold count for nothing.
int averageWidth(const XFontStruct *font)
{
    if (!font) return 10;
    // A null per_char means that every glyph has the same metrics, so the minimum width is already
    // the average.
    if (!font->per_char) return font->min_bounds.width;
    // In a font whose rows do not start at 0, a plain character code is no valid index into
    // per_char, so the minimum width stands in.
    if (font->min_byte1 != 0) return font->min_bounds.width;
    long sum = 0;
    int counted = 0;
    for (unsigned code = 32; code <= 122; ++code) {
        if (code < font->min_char_or_byte2 || code > font->max_char_or_byte2) continue;
        // per_char begins at the font's first code, not at 0: in a font that starts at 32, code 65
        // reads entry 33.
        sum += font->per_char[code - font->min_char_or_byte2].width;
        ++counted;
    }
    // The full range 32 to 122 has 91 codes. When some are absent the sum is divided by those
    // found, and when none is found the minimum width avoids a division by zero.
    if (counted < 91) return counted ? static_cast<int>(sum / counted) : font->min_bounds.width;
    return static_cast<int>(sum / 91);
}

// Every widget with a window from w up to the root of its tree.
template <typename Fn> void forEachWindowUp(Widget w, Fn fn)
{
    // Gadgets have no window of their own and unrealized widgets have none yet; both are passed
    // over, but the climb goes on through their parents.
    for (; w; w = XtParent(w))
        if (XtIsWidget(w) && XtWindow(w)) fn(XtWindow(w));
}

} // namespace

MotifApplication::MotifApplication(int *argc, char **argv, const char *name) : MotifApplication(argc, argv, name, "vrk")
{
}

MotifApplication::MotifApplication(int *argc, char **argv, const char *name, const char *applicationClass)
    : MotifComponent(name)
{
    terminateFlag = 0;
    debugFlags = 0;
    // This scan comes before the display is opened, because XtOpenDisplay may shorten and reorder
    // the argument vector. Entry 0, the program name, is not examined.
    for (int i = 1; i < *argc; ++i)
        if (argv[i] && strcmp(argv[i], "poff") == 0) debugFlags |= 1;

    colormap = None;
    colorCellCount = 0;
    // Null arguments install the toolkit's default language procedure, which sets the locale when
    // the display is opened. It has to be in place before that, since font sets and text input
    // depend on the locale.
    XtSetLanguageProc(nullptr, nullptr, nullptr);

    // The steps of XtAppInitialize, with the display opened separately so that a display that cannot be
    // opened gets the client's own message instead of the toolkit's error exit.
    static String fallbackResources[] = {nullptr};
    int savedArgc = *argc;
    // XtOpenDisplay removes the options it recognises from argv, so the complete command line is
    // kept here for the shell's argc and argv resources. Only the pointers are copied, plus a
    // terminating null; the strings remain those of argv.
    String *savedArgv = reinterpret_cast<String *>(XtMalloc(static_cast<Cardinal>((savedArgc + 1) * sizeof(String))));
    for (int i = 0; i < savedArgc; ++i) savedArgv[i] = argv[i];
    savedArgv[savedArgc] = nullptr;

    XtToolkitInitialize();
    applicationContext = XtCreateApplicationContext();
    XtAppSetFallbackResources(applicationContext, fallbackResources);
    // The null display name leaves the choice to the -display option or the DISPLAY variable.
    display = XtOpenDisplay(applicationContext, nullptr, nullptr, const_cast<char *>(applicationClass), nullptr, 0,
                            argc, argv);
    if (!display) {
        fputs("+-----------------------------+\n", stdout);
        fputs("| ZOMA: Can't open display !! |\n", stdout);
        fputs("+-----------------------------+\n", stdout);
        exit(1);
    }
    Arg shellArgs[3];
    Cardinal n = 0;
    XtSetArg(shellArgs[n], XtNscreen, DefaultScreenOfDisplay(display));
    ++n;
    XtSetArg(shellArgs[n], XtNargc, savedArgc);
    ++n;
    XtSetArg(shellArgs[n], XtNargv, savedArgv);
    ++n;
    toplevelWidget = XtAppCreateShell(nullptr, const_cast<char *>(applicationClass), applicationShellWidgetClass,
                                      display, shellArgs, n);
    XtFree(reinterpret_cast<char *>(savedArgv));
    setWidget(toplevelWidget);

    screenNumber = DefaultScreen(display);
    screen = ScreenOfDisplay(display, screenNumber);
    rootWindow = RootWindowOfScreen(screen);
    screenBitsize = DefaultDepthOfScreen(screen);

    // A root depth below 9 always means palette mode, even where the server also offers a 24-bit
    // visual. From 9 upward is24BitPossible answers 1 from the root depth alone.
    trueColorBit = screenBitsize < 9 ? 0 : is24BitPossible(display, screenNumber);

    // Both colour models below read rgbTable, so it is filled before the branch.
    for (int slot = firstColor; slot < firstColor + colorCount; ++slot)
        memcpy(rgbTable[slot], standard_colors[slot], 3);

    if (!trueColorBit) {
        visual = GetIndexColorVisual(display, screenNumber);
        colormap = GetIndexColorXMap(display, screenNumber);
        allocColorCells(display, colormap, colorCount, indexPixels, rgbTable, &colorCellCount);
    } else {
        visual = GetTrueColorVisual(display, screenNumber);
        colormap = GetTrueColorXMap(display, screenNumber);
        if (!visual) {
            // No TrueColor or DirectColor visual at the root depth: the standard colours stay pixel 0, and
            // components get the screen's own colormap instead of none.
            colormap = DefaultColormapOfScreen(screen);
        } else {
            // These pixels are computed from the visual's masks without asking the server, so no
            // cells are allocated and the destructor has none to release in this mode.
            for (int slot = firstColor; slot < firstColor + colorCount; ++slot)
                trueColorPixels[slot] = placeComponent(rgbTable[slot][0], visual->red_mask) |
                                        placeComponent(rgbTable[slot][1], visual->green_mask) |
                                        placeComponent(rgbTable[slot][2], visual->blue_mask);
        }
    }

    // Slots 0 and 1 and the default font come from widgets made for the purpose and dropped again.
    Widget label = XmCreateLabel(toplevelWidget, const_cast<char *>(""), nullptr, 0);
    // The create function returns the message box, not the dialog shell it makes around it; that
    // is why the cleanup below destroys the box's parent.
    Widget errorDialog = XmCreateErrorDialog(toplevelWidget, const_cast<char *>(""), nullptr, 0);
    Pixel foreground = 0, background = 0;
    XtVaGetValues(errorDialog, XmNforeground, &foreground, XmNbackground, &background, nullptr);
    unsigned long *pixels = trueColorBit ? trueColorPixels : indexPixels;
    // These two pixels belong to the widgets' own colours. They lie below firstColor, outside the
    // range that releaseColors stores black into and frees.
    pixels[0] = background;
    pixels[1] = foreground;

    XmFontList fontList = nullptr;
    // The list is read while the label still exists, since it is the label's own resource.
    XtVaGetValues(label, XmNfontList, &fontList, nullptr);
    readFontList(fontList, &defaultFont, &fontSet);

    XtDestroyWidget(label);
    XtDestroyWidget(XtParent(errorDialog));

    averageCharWidth = averageWidth(defaultFont);

    baseDataServer = nullptr;
    waitingCursorCount = 0;
    shellList = nullptr;
    shellCount = 0;
    shellCapacity = 0;
    // The hook receives this object, so it starts only after all the members above have their
    // values.
    MotifUiHookStart(this);
}

MotifApplication::~MotifApplication()
{
    // The hook is stopped first, while the display, the palette and the shell list are still
    // intact.
    MotifUiHookStop(this);
    // colorCellCount may be smaller than colorCount when the server ran out of cells; releasing by
    // this count touches only cells that were really obtained.
    if (!trueColorBit && colorCellCount > 0) {
        releaseColors(display, colormap, colorCellCount, indexPixels);
        XFlush(display);
    }
    colorCellCount = 0;
    // Only the array is freed; the registered shells are not owned by the registry.
    delete[] shellList;
    shellList = nullptr;
    shellCount = shellCapacity = 0;
}

void MotifApplication::Run()
{
    XEvent event;
    // The flag is tested between events, so Terminate called from a callback ends the loop once
    // that dispatch has returned.
    while (!terminateFlag) {
        XtAppNextEvent(applicationContext, &event);
        XtDispatchEvent(&event);
    }
}

void MotifApplication::Terminate() { terminateFlag = 1; }

void MotifApplication::ProcessEventAndWaitFor(int *flag)
{
    XEvent event;
    // Some callback dispatched in here has to set *flag. terminateFlag is not looked at, so a
    // Terminate during a modal loop takes effect only when control is back in Run.
    while (*flag == 0) {
        XtAppNextEvent(applicationContext, &event);
        XtDispatchEvent(&event);
    }
}

void MotifApplication::ProcessAllEventsAndReturn()
{
    XEvent event;
    // QueuedAlready counts events already read into the client's queue and does not touch the
    // connection. As the queue is not empty when XtAppNextEvent is called, that call does not
    // block.
    while (XEventsQueued(display, QueuedAlready) > 0) {
        XtAppNextEvent(applicationContext, &event);
        XtDispatchEvent(&event);
    }
    MotifUiHookServe();
}

void MotifApplication::Update(int n)
{
    ++updateCalls;
    // A step below 1 would divide by zero; it repaints on every call instead.
    unsigned long step = n >= 1 ? static_cast<unsigned long>(n) : 1;
    // The counter is shared by all callers, whatever their n: with n = 5 a repaint comes when the
    // total reaches 5, 10, 15, including calls made with another n.
    if (updateCalls % step == 0) XmUpdateDisplay(toplevelWidget);
}

void MotifDrawExposed(Display *display)
{
    if (!display) return;
    XEvent event;
    // Each search reads what the server has sent meanwhile and, when it finds nothing, flushes the requests.
    while (XCheckMaskEvent(display, ExposureMask, &event)) XtDispatchEvent(&event);
}

bool MotifDisplayClock::due()
{
    timespec t;
    // The monotonic clock is unaffected by changes to the system time, which could otherwise
    // stretch or cut the interval.
    clock_gettime(CLOCK_MONOTONIC, &t);
    const long now = static_cast<long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
    // After a true answer at 1000 ms, a call at 1079 gets false and one at 1080 gets true, and the
    // interval restarts from 1080. The initial -1 skips the comparison.
    if (lastMs >= 0 && now - lastMs < kIntervalMs) return false;
    lastMs = now;
    return true;
}

void MotifApplication::StartWaitingCursor(MotifComponent *)
{
    // Only the step from 0 to 1 changes the cursor; nested starts merely count.
    if (++waitingCursorCount != 1) return;
    Cursor watch = XCreateFontCursor(display, XC_watch);
    for (int i = 0; i < shellCount; ++i)
        forEachWindowUp(shellList[i]->getWidget(), [&](Window w) {
            XDefineCursor(display, w, watch);
            // The caller usually goes on with long work and does not return to the event loop, so
            // the request is sent at once or the cursor would show too late.
            XFlush(display);
        });
    // Freeing drops only the client's handle; the server keeps the cursor as long as a window uses
    // it.
    XFreeCursor(display, watch);
}

void MotifApplication::EndWaitingCursor(MotifComponent *)
{
    // A surplus end is ignored, so the count never goes negative and the next start still shows
    // the cursor.
    if (waitingCursorCount == 0) return;
    if (--waitingCursorCount != 0) return;
    for (int i = 0; i < shellCount; ++i)
        forEachWindowUp(shellList[i]->getWidget(), [&](Window w) { XUndefineCursor(display, w); });
    XFlush(display);
}

void MotifApplication::addShell(MotifComponent *shell)
{
    // The list grows by ten entries when full. The old array is released only after the copy, and
    // if the allocation fails it stays as it was and the new shell is not registered.
    if (shellCount == shellCapacity) {
        MotifComponent **larger = new ("MotifApplication::addShell", "MotifComponent *", "larger list")
            MotifComponent *[shellCapacity + 10];
        if (!larger) return;
        for (int i = 0; i < shellCount; ++i) larger[i] = shellList[i];
        delete[] shellList;
        shellList = larger;
        shellCapacity += 10;
    }
    shellList[shellCount++] = shell;
}

void MotifApplication::removeShell(MotifComponent *shell)
{
    for (int i = 0; i < shellCount; ++i) {
        // Only the first match is removed, so a shell added twice needs two removals; an unknown
        // shell changes nothing. Later entries move down one place, which keeps the registration
        // order.
        if (shellList[i] != shell) continue;
        for (int j = i + 1; j < shellCount; ++j) shellList[j - 1] = shellList[j];
        shellList[--shellCount] = nullptr;
        return;
    }
}

unsigned long MotifApplication::getPixelForIndex(int i) { return trueColorBit ? trueColorPixels[i] : indexPixels[i]; }

int MotifApplication::getAverageCharWidth() { return averageCharWidth; }

void MotifApplication::setBaseDataServer(void *p) { baseDataServer = p; }

void *MotifApplication::getBaseDataServer() { return baseDataServer; }

void MotifApplication::printInfoNumber(const char *name, int value)
{
    if (!(debugFlags & 1)) return;
    FILE *f = fopen("zoma.info", "a");
    if (!f) f = fopen("zoma.info", "w");
    if (!f) return;
    // The file is opened and closed on each call, so every line is written out even if the process
    // ends abruptly afterwards.
    fprintf(f, "%s = %d\n", name ? name : "", value);
    fclose(f);
}

void MotifApplication::print()
{
    auto word = [](const void *p) { return reinterpret_cast<unsigned long>(p); };
    fprintf(stderr, "MotifApplication: toplevelWidget = %lx\n ", word(toplevelWidget));
    fprintf(stderr, "MotifApplication: Display = %lx\n ", word(display));
    fprintf(stderr, "MotifApplication: Screen = %lx\n ", word(screen));
    fprintf(stderr, "MotifApplication: ScreenNumber = %d\n ", screenNumber);
    fprintf(stderr, "MotifApplication: ApplicationContext= %lx\n ", word(applicationContext));
    fprintf(stderr, "MotifApplication: RootWindow= %lx\n ", static_cast<unsigned long>(rootWindow));
    fprintf(stderr, "MotifApplication: ScreenBitsize= %d\n ", screenBitsize);
    fprintf(stderr, "MotifApplication: Visual= %lx\n ", word(visual));
    fprintf(stderr, "MotifApplication: Colormap= %lx %lx\n ", static_cast<unsigned long>(colormap),
            static_cast<unsigned long>(DefaultColormapOfScreen(screen)));
    fprintf(stderr, "MotifApplication: TrueColorBit= %d\n ", trueColorBit);
}

MotifDrawingContext::MotifDrawingContext()
    : application(nullptr), font(nullptr), fontSet(nullptr), display(nullptr), drawable(0), gc(nullptr)
{
}

// A null application gives the same empty record as the default constructor. Drawable and gc stay
// empty in either case, because they depend on the component that draws.
MotifDrawingContext::MotifDrawingContext(MotifApplication *app)
    : application(app), font(app ? app->defaultFont : nullptr), fontSet(app ? app->fontSet : nullptr),
      display(app ? app->display : nullptr), drawable(0), gc(nullptr)
{
}

int GetMaxDepth(Display *display, int screen)
{
    XVisualInfo templ{};
    templ.screen = screen;
    templ.depth = 24;
    int count = 0;
    XVisualInfo *list = XGetVisualInfo(display, VisualScreenMask | VisualDepthMask, &templ, &count);
    // The result is only ever 8 or 24: 8 is the answer when no 24-bit PseudoColor, TrueColor or
    // DirectColor visual turns up, whatever the real depth.
    int depth = 8;
    for (int i = 0; i < count; ++i)
        if (list[i].c_class == PseudoColor || list[i].c_class == TrueColor || list[i].c_class == DirectColor)
            depth = 24;
    if (list) XFree(list);
    return depth;
}

int is24BitPossible(Display *display, int screen)
{
    if (DefaultDepth(display, screen) >= 9) return 1;
    return GetMaxDepth(display, screen) == 24 ? 1 : 0;
}

Visual *GetTrueColorVisual(Display *display, int screen)
{
    XVisualInfo templ{};
    templ.screen = screen;
    templ.depth = DefaultDepth(display, screen);
    int count = 0;
    XVisualInfo *list = XGetVisualInfo(display, VisualScreenMask | VisualDepthMask, &templ, &count);
    Visual *found = nullptr;
    // Two passes make TrueColor win over DirectColor regardless of the order in which the server
    // lists them.
    for (int i = 0; i < count && !found; ++i)
        if (list[i].c_class == TrueColor) found = list[i].visual;
    for (int i = 0; i < count && !found; ++i)
        if (list[i].c_class == DirectColor) found = list[i].visual;
    // Only the array of descriptions is freed; the Visual it pointed to belongs to the display and
    // stays valid for the caller.
    if (list) XFree(list);
    return found;
}

Visual *GetIndexColorVisual(Display *display, int screen)
{
    XVisualInfo templ{};
    templ.screen = screen;
    templ.depth = 8;
    int count = 0;
    XVisualInfo *list = XGetVisualInfo(display, VisualScreenMask | VisualDepthMask, &templ, &count);
    Visual *found = nullptr;
    // The first PseudoColor or TrueColor visual in the server's order is taken; with neither at
    // depth 8 the result is null.
    for (int i = 0; i < count && !found; ++i)
        if (list[i].c_class == PseudoColor || list[i].c_class == TrueColor) found = list[i].visual;
    if (list) XFree(list);
    return found;
}

Colormap GetTrueColorXMap(Display *display, int screen)
{
    Visual *visual = GetTrueColorVisual(display, screen);
    if (!visual) return None;
    // Each call creates a new colormap on the server, so the result should be kept rather than
    // asked for again.
    Colormap map = XCreateColormap(display, RootWindow(display, screen), visual, AllocNone);
    // A TrueColor map is fixed by its visual and needs no filling. A DirectColor map starts
    // without colours, so greys from 0 to 65280 in steps of 256 are allocated until the server
    // refuses one.
    if (visual->c_class == DirectColor) {
        for (int i = 0; i < 256; ++i) {
            XColor grey{};
            grey.red = grey.green = grey.blue = static_cast<unsigned short>(i * 256);
            grey.flags = DoRed | DoGreen | DoBlue;
            if (!XAllocColor(display, map, &grey)) break;
        }
    }
    return map;
}

Colormap GetIndexColorXMap(Display *display, int screen) { return DefaultColormap(display, screen); }

int getShift(unsigned long mask)
{
    // Without this guard the loop below would never end, as a zero mask has no set bit to find.
    if (mask == 0) return 0;
    int trailing = 0;
    while (!(mask & 1)) {
        mask >>= 1;
        ++trailing;
    }
    int widen = 0;
    // A mask narrower than 8 bits is widened until its top bit sits at bit 7, where the
    // component's top bit is. For 0x7E0, trailing is 5 and 0x3F needs 2 steps, so the shift is 3.
    while (!(mask & 0x80)) {
        mask <<= 1;
        ++widen;
    }
    return trailing - widen;
}

int allocColors(Display *display, Colormap colormap, int n, unsigned long *pixels, unsigned char rgb[][3])
{
    int allocated;
    // The count of cells obtained is dropped here; the constructor calls allocColorCells directly
    // because it has to keep that number.
    return allocColorCells(display, colormap, n, pixels, rgb, &allocated);
}

void releaseColors(Display *display, Colormap colormap, int n, unsigned long *pixels)
{
    for (int k = 0; k < n && k + firstColor < 256; ++k) {
        XColor black{};
        black.pixel = pixels[k + firstColor];
        black.flags = DoRed | DoGreen | DoBlue;
        // The colour must be stored before the cell is freed, since afterwards the client no
        // longer has the right to write to it.
        XStoreColor(display, colormap, &black);
        XFreeColors(display, colormap, &pixels[k + firstColor], 1, 0);
    }
}
