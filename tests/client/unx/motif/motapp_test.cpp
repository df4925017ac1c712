// The application object on a 24-bit TrueColor screen of a private X server: start-up (arguments, display,
// screen, colour model, palette pixels, Motif default colours, default font), the main, modal and drain
// loops, Update's process-wide count, the busy cursor over the registered shells, the shell registry, the
// debug output, the drawing context, the colour helpers, and the exit when no display can be opened.
// Calls into Xlib and Motif that the application object makes are observed by interposing the functions here.
// GoogleTest before the X headers, whose None and Bool macros clash with its names.
#include <gtest/gtest.h>
#include "client/unx/motif/motapp.h"
#include "motiftest.h"
#include "support/extcmd.h"
#include <Xm/Xm.h>
#include <X11/Shell.h>
#include <X11/cursorfont.h>
#include <dlfcn.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Recorded calls of the interposed functions, while recording is on.
struct CursorCall {
    char kind; // 'D' define, 'U' undefine, 'C' create, 'F' free
    // For 'C' this holds the cursor shape number and for 'F' it is 0; only 'D' and 'U' store a
    // real window here.
    Window window;
    Cursor cursor;
};
// Gates only the cursor records. XmUpdateDisplay is recorded whether this is set or not.
bool recording = false;
// Besides being the log, this is where XFreeCursor looks up which cursors were created under
// recording. Emptying it between a create and its free would drop the 'F' entry.
std::vector<CursorCall> cursorCalls;
std::vector<Widget> updateCalls;

// RTLD_NEXT looks up the definition that follows this program's own in the search order, which is
// the library's. Calling the function by its plain name inside its replacement would recurse
// without end.
template <typename Fn> Fn next(const char *name) { return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name)); }

} // namespace

extern "C" {
int XDefineCursor(Display *d, Window w, Cursor c)
{
    if (recording) cursorCalls.push_back({'D', w, c});
    return next<int (*)(Display *, Window, Cursor)>("XDefineCursor")(d, w, c);
}
int XUndefineCursor(Display *d, Window w)
{
    if (recording) cursorCalls.push_back({'U', w, 0});
    return next<int (*)(Display *, Window)>("XUndefineCursor")(d, w);
}
Cursor XCreateFontCursor(Display *d, unsigned int shape)
{
    // The real call comes first because the record needs the cursor it returns.
    Cursor c = next<Cursor (*)(Display *, unsigned int)>("XCreateFontCursor")(d, shape);
    if (recording) cursorCalls.push_back({'C', shape, c});
    return c;
}
// Only the release of a recorded cursor: the cursor library frees cursors of its own while making one.
int XFreeCursor(Display *d, Cursor c)
{
    bool ours = false;
    for (const CursorCall &call : cursorCalls) ours = ours || (call.kind == 'C' && call.cursor == c);
    // The entry is appended after the search loop, since push_back inside it could invalidate the
    // iterators the loop runs on.
    if (recording && ours) cursorCalls.push_back({'F', 0, c});
    return next<int (*)(Display *, Cursor)>("XFreeCursor")(d, c);
}
void XmUpdateDisplay(Widget w)
{
    // With no recording flag here, a test has to clear the list just before the call it wants to
    // observe.
    updateCalls.push_back(w);
    next<void (*)(Widget)>("XmUpdateDisplay")(w);
}
}

namespace {

// Created once and then shared by the fixture tests of the process, so whatever a test changes in
// it (flags, registered shells, base data server) is seen by the tests after it unless put back.
MotifApplication *app = nullptr;
// Filled by startApplication. Its argc and argv show what is left after Xt has taken out its own
// options.
vrktest::AppArgs *appArgs = nullptr;

// A component over a widget made by the test.
struct Wrapped : MotifComponent {
    explicit Wrapped(Widget w) : MotifComponent("wrapped") { setWidget(w); }
};

// The first test that gets a display starts the application and later ones reuse it. Without a
// usable display the test is skipped before the application is touched, so app can still be null
// in TearDown.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vrktest::XvfbDisplay &x = vrktest::XvfbDisplay::get({24});
        if (!x.ok()) GTEST_SKIP() << x.problem();
        if (!app)
            app = vrktest::startApplication({"vrktest", "-name", "vrkname", "poff", "-xrm", "*foo: bar", "last"},
                                            &appArgs);
        ASSERT_NE(app, nullptr);
        // A loop that never ends fails the test instead of hanging it.
        alarm(60);
    }
    // Cancels the pending alarm so that its 60 seconds do not run on into the next test. It does
    // no harm if SetUp skipped before setting one.
    void TearDown() override { alarm(0); }

    static Window realizedWindow()
    {
        // Xt ignores the call for a widget that is already realized, so this can be used whenever
        // the window is needed.
        XtRealizeWidget(app->toplevelWidget);
        return XtWindow(app->toplevelWidget);
    }

    // A client message to the top-level shell, as an event that the loops dispatch.
    static void sendMessage(long value)
    {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = realizedWindow();
        // False lets the server create the atom if it does not exist yet.
        e.xclient.message_type = XInternAtom(app->display, "VRK_TEST", False);
        // Format 32 makes the data an array of longs; messageHandler drops client messages of
        // other formats.
        e.xclient.format = 32;
        e.xclient.data.l[0] = value;
        // With an empty event mask the server delivers the event to the client that created the
        // window, here this program itself. The message thus makes a round trip through the server
        // and arrives like a real event.
        XSendEvent(app->display, e.xclient.window, False, NoEventMask, &e);
        // Sends the request off but does not wait for the event to come back. Tests that need it
        // in the local queue call XSync as well.
        XFlush(app->display);
    }
};

// The messages the top-level shell has received, in order, with an optional action for each.
std::vector<long> received;
// A plain function pointer, so the lambdas assigned to it cannot capture; what they share with a
// test lives in namespace variables such as innerDone.
void (*onMessage)(long) = nullptr;

// Installed for nonmaskable events, which include more than client messages, hence the type check
// before the union member is read.
void messageHandler(Widget, XtPointer, XEvent *event, Boolean *)
{
    if (event->type != ClientMessage || event->xclient.format != 32) return;
    long value = event->xclient.data.l[0];
    // Recorded before the action runs: an action may enter a nested loop, and its own message must
    // stand ahead of those the nested loop receives.
    received.push_back(value);
    if (onMessage) onMessage(value);
}

class LoopTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // A skip in the base SetUp returns only from that function. Without this check the lines
        // below would use a null app.
        if (IsSkipped()) return;
        realizedWindow();
        XtAddEventHandler(app->toplevelWidget, NoEventMask, True, messageHandler, nullptr);
        received.clear();
        onMessage = nullptr;
    }
    void TearDown() override
    {
        // Xt removes a handler only if procedure and client data match the registration, so these
        // arguments mirror those in SetUp. The null check covers a skipped test.
        if (app) XtRemoveEventHandler(app->toplevelWidget, NoEventMask, True, messageHandler, nullptr);
        onMessage = nullptr;
        AppTest::TearDown();
    }
};

TEST_F(AppTest, StartUpOpensTheDisplayAndTakesItsArguments)
{
    ASSERT_NE(app->display, nullptr);
    EXPECT_EQ(app->toplevelWidget, app->getWidget());
    EXPECT_STREQ(app->_name, "ZOMA");
    EXPECT_STREQ(XtName(app->toplevelWidget), "vrkname") << "the -name option did not reach Xt";
    EXPECT_TRUE(XtIsApplicationShell(app->toplevelWidget));
    // Seven arguments went in; "-name vrkname" and "-xrm" with its value account for four, which
    // leaves the program name, "poff" and "last".
    ASSERT_EQ(appArgs->argc, 3) << "Xt should have removed its own options";
    EXPECT_STREQ(appArgs->argv[1], "poff");
    EXPECT_STREQ(appArgs->argv[2], "last");
    EXPECT_EQ(app->debugFlags & 1, 1);
    String appName, appClass;
    XtGetApplicationNameAndClass(app->display, &appName, &appClass);
    EXPECT_STREQ(appClass, "vrk");

    EXPECT_EQ(app->screenNumber, DefaultScreen(app->display));
    EXPECT_EQ(app->screen, DefaultScreenOfDisplay(app->display));
    EXPECT_EQ(app->rootWindow, DefaultRootWindow(app->display));
    EXPECT_EQ(app->screenBitsize, 24);
    EXPECT_EQ(app->trueColorBit, 1);
    ASSERT_NE(app->visual, nullptr);
    EXPECT_EQ(app->visual->c_class, TrueColor);
    EXPECT_NE(app->colormap, static_cast<Colormap>(None));
    EXPECT_NE(app->applicationContext, nullptr);
    // These start values also hold after other tests have run, because those tests reset the flag,
    // balance the cursor count and empty the registry.
    EXPECT_EQ(app->terminateFlag, 0);
    EXPECT_EQ(app->waitingCursorCount, 0);
    EXPECT_EQ(app->shellCount, 0);
    EXPECT_EQ(app->baseDataServer, nullptr);

    // The shell keeps the whole command line for the session manager.
    int argc = 0;
    String *argv = nullptr;
    XtVaGetValues(app->toplevelWidget, XtNargc, &argc, XtNargv, &argv, nullptr);
    ASSERT_EQ(argc, 7);
    EXPECT_STREQ(argv[1], "-name");
    EXPECT_STREQ(argv[6], "last");
}

TEST_F(AppTest, TrueColorPaletteFollowsTheVisualMasks)
{
    // The expected table is written as 0xRRGGBB, which equals the pixel value only with these
    // three masks, so a different visual stops the test here.
    ASSERT_EQ(app->visual->red_mask, 0xFF0000ul);
    ASSERT_EQ(app->visual->green_mask, 0x00FF00ul);
    ASSERT_EQ(app->visual->blue_mask, 0x0000FFul);
    // The first two entries are fillers that the loop skips; those slots depend on Motif's colours
    // and are checked further down. Slot 13, 0xFF8080, is the same colour as the 255 and 128 read
    // from rgbTable[13] below.
    static const unsigned long expected[20] = {
        0,        0,        0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0x00FFFF, 0xFF00FF, 0xFFFF00,
        0x505050, 0x808080, 0xAAAAAA, 0xFF8080, 0x80FF80, 0x8080FF, 0x80FFFF, 0xFFFF80, 0xFF80FF, 0x000080,
    };
    for (int slot = 2; slot < 20; ++slot) EXPECT_EQ(app->getPixelForIndex(slot), expected[slot]) << "slot " << slot;
    EXPECT_EQ(app->getPixelForIndex(19), 128ul);
    EXPECT_EQ(app->getPixelForIndex(3), 16777215ul);
    EXPECT_EQ(app->rgbTable[13][0], 255);
    EXPECT_EQ(app->rgbTable[13][1], 128);
    // The OR of the three components is 0 only if each of them is 0, so slot 20 is black.
    EXPECT_EQ(app->rgbTable[20][0] | app->rgbTable[20][1] | app->rgbTable[20][2], 0);
    EXPECT_EQ(app->getPixelForIndex(20), 0ul);
    EXPECT_EQ(app->colorCellCount, 0);

    // Slots 0 and 1 are the colours Motif gives an error dialog.
    Pixel fg = 0, bg = 0;
    vrktest::motifDialogColours(app, &fg, &bg);
    EXPECT_EQ(app->getPixelForIndex(0), bg);
    EXPECT_EQ(app->getPixelForIndex(1), fg);
    // If both colours were equal, the two checks above could not detect swapped slots.
    EXPECT_NE(bg, fg);
}

TEST_F(AppTest, DefaultFontAndItsAverageWidth)
{
    ASSERT_NE(app->defaultFont, nullptr) << "Motif's default font list yielded no font";
    XFontStruct *font = app->defaultFont;
    EXPECT_GT(font->ascent + font->descent, 0);
    // The server's fixed font: every character as wide as the narrowest.
    ASSERT_EQ(font->min_bounds.width, font->max_bounds.width);
    EXPECT_EQ(app->averageCharWidth, font->min_bounds.width);
    EXPECT_EQ(app->getAverageCharWidth(), app->averageCharWidth);
    EXPECT_EQ(app->fontSet, nullptr) << "a single font, not a font set, in the C locale";

    MotifDrawingContext empty;
    EXPECT_EQ(empty.application, nullptr);
    EXPECT_EQ(empty.font, nullptr);
    EXPECT_EQ(empty.fontSet, nullptr);
    EXPECT_EQ(empty.display, nullptr);
    EXPECT_EQ(empty.drawable, 0ul);
    EXPECT_EQ(empty.gc, nullptr);
    // Built from the application, the context takes over its fonts and display, while drawable and
    // gc stay empty.
    MotifDrawingContext context(app);
    EXPECT_EQ(context.application, app);
    EXPECT_EQ(context.font, app->defaultFont);
    EXPECT_EQ(context.fontSet, app->fontSet);
    EXPECT_EQ(context.display, app->display);
    EXPECT_EQ(context.drawable, 0ul);
    EXPECT_EQ(context.gc, nullptr);
}

TEST_F(LoopTest, RunDispatchesUntilTerminate)
{
    // Terminate is called from inside the dispatch of the third message, so Run has to notice the
    // flag once that handler returns.
    onMessage = [](long value) {
        if (value == 3) app->Terminate();
    };
    sendMessage(1);
    sendMessage(2);
    sendMessage(3);
    app->Run();
    EXPECT_EQ(received, (std::vector<long>{1, 2, 3}));
    EXPECT_EQ(app->terminateFlag, 1);
    // Nothing resets the flag: a second Run returns at once.
    app->Run();
    // Left at 1, the flag would make Run return at once in any later test of this shared
    // application.
    app->terminateFlag = 0;
}

int outerDone = 0;
int innerDone = 0;

// Message 1 starts the inner wait from within the outer one. The inner loop dispatches 2, which
// sets innerDone; it returns and -1 is noted. The outer loop then dispatches 3 and stops, leaving
// 4 queued, which gives 1, 2, -1, 3.
TEST_F(LoopTest, ModalWaitsNestAndEachEndsOnItsOwnFlag)
{
    outerDone = innerDone = 0;
    onMessage = [](long value) {
        if (value == 1) {
            app->ProcessEventAndWaitFor(&innerDone);
            received.push_back(-1); // the inner wait has returned
        } else if (value == 2) {
            innerDone = 1;
        } else if (value == 3) {
            outerDone = 1;
        }
    };
    sendMessage(1);
    sendMessage(2);
    sendMessage(3);
    sendMessage(4);
    app->ProcessEventAndWaitFor(&outerDone);
    EXPECT_EQ(received, (std::vector<long>{1, 2, -1, 3}));

    // A flag already set returns at once and leaves the queue alone.
    XSync(app->display, False);
    // After the XSync the sent events are in Xlib's own queue, and QueuedAlready counts that queue
    // without reading from the connection.
    EXPECT_GT(XEventsQueued(app->display, QueuedAlready), 0);
    app->ProcessEventAndWaitFor(&outerDone);
    EXPECT_EQ(received.size(), 4u);
    // Shows that message 4 was still waiting, and takes it out of the queue before the next test.
    app->ProcessAllEventsAndReturn();
    EXPECT_EQ(received.back(), 4);
}

TEST_F(LoopTest, DrainHandlesWhatIsQueuedAndNeverWaits)
{
    // Handles leftovers from start-up or earlier tests, so that the exact comparison below sees
    // only the five new messages.
    app->ProcessAllEventsAndReturn();
    received.clear();
    for (long v = 10; v < 15; ++v) sendMessage(v);
    // The drain does not wait, so without this round trip it could return before the server has
    // sent the messages back.
    XSync(app->display, False);
    app->ProcessAllEventsAndReturn();
    EXPECT_EQ(received, (std::vector<long>{10, 11, 12, 13, 14}));
    EXPECT_EQ(XEventsQueued(app->display, QueuedAlready), 0);
    // An empty queue: returns at once (the alarm of the fixture would end a wait).
    app->ProcessAllEventsAndReturn();
    EXPECT_EQ(received.size(), 5u);
}

// The count rises by one per call and a repaint happens when it is divisible by the argument: call
// 4 with 5 does nothing, call 6 with 3, call 7 with 7 and call 8 with 4 repaint. A count that
// restarted after each repaint would fail at call 7, so the order of the steps matters.
TEST_F(AppTest, UpdateRepaintsOnEveryNthCallOfTheProcess)
{
    // The count is process-wide; no other test of this program calls Update.
    struct Step {
        int n;
        bool repaints;
    } steps[] = {{3, false}, {3, false}, {3, true}, {5, false}, {3, false},
                 {3, true},  {7, true},  {4, true}, {3, true},  {1, true}};
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        updateCalls.clear();
        app->Update(steps[i].n);
        EXPECT_EQ(updateCalls.size(), steps[i].repaints ? 1u : 0u) << "call " << i + 1;
        if (!updateCalls.empty()) { EXPECT_EQ(updateCalls[0], app->toplevelWidget); }
    }
    updateCalls.clear();
    app->Update(0);
    EXPECT_EQ(updateCalls.size(), 1u) << "a step below 1 repaints every time";
}

// Popup shells under the top level, realized (so with windows) or not.
Widget makeShell(const char *name, bool realize)
{
    Widget shell = XtCreatePopupShell(name, topLevelShellWidgetClass, app->toplevelWidget, nullptr, 0);
    // Xt refuses to realize a shell of zero size, and these have no child to give them one.
    XtVaSetValues(shell, XtNwidth, 50, XtNheight, 40, nullptr);
    if (realize) XtRealizeWidget(shell);
    return shell;
}

std::vector<CursorCall> takeCalls()
{
    std::vector<CursorCall> calls;
    // The swap also empties the log, so each call returns only what happened since the last one.
    calls.swap(cursorCalls);
    return calls;
}

// Seven calls are expected at the start: one create, two defines each for shells A and B (the
// shell and its parent), one for the parent of the unrealized shell, and one free. The cursor can
// be freed right away because the server keeps it while a window uses it.
TEST_F(AppTest, BusyCursorCoversEveryShellAndItsAncestorsOnce)
{
    Window top = realizedWindow();
    Widget shellA = makeShell("busyA", true);
    Widget shellB = makeShell("busyB", true);
    Widget unrealized = makeShell("busyC", false);
    Wrapped a(shellA), b(shellB), c(unrealized), late(makeShell("busyD", true));
    app->addShell(&a);
    app->addShell(&c);
    app->addShell(&b);

    recording = true;
    app->StartWaitingCursor(nullptr);
    std::vector<CursorCall> calls = takeCalls();
    ASSERT_EQ(calls.size(), 7u);
    EXPECT_EQ(calls[0].kind, 'C');
    EXPECT_EQ(calls[0].window, static_cast<Window>(XC_watch));
    Cursor watch = calls[0].cursor;
    std::vector<Window> defined;
    for (size_t i = 1; i < 6; ++i) {
        EXPECT_EQ(calls[i].kind, 'D');
        EXPECT_EQ(calls[i].cursor, watch);
        defined.push_back(calls[i].window);
    }
    // Registration order; the unrealized shell has no window, its parent still gets the cursor.
    EXPECT_EQ(defined, (std::vector<Window>{XtWindow(shellA), top, top, XtWindow(shellB), top}));
    EXPECT_EQ(calls[6].kind, 'F');
    EXPECT_EQ(calls[6].cursor, watch);

    app->StartWaitingCursor(nullptr);
    // Registered while the cursor is already showing, this shell never had it defined, yet the
    // closing EndWaitingCursor still undefines it there; that accounts for two of the seven
    // windows expected below.
    app->addShell(&late);
    app->EndWaitingCursor(nullptr);
    EXPECT_TRUE(takeCalls().empty()) << "a nested pair must not touch the cursor";
    EXPECT_EQ(app->waitingCursorCount, 1);

    app->EndWaitingCursor(nullptr);
    calls = takeCalls();
    std::vector<Window> undefined;
    for (const CursorCall &call : calls) {
        EXPECT_EQ(call.kind, 'U');
        undefined.push_back(call.window);
    }
    EXPECT_EQ(undefined, (std::vector<Window>{XtWindow(shellA), top, top, XtWindow(shellB), top,
                                              XtWindow(late.getWidget()), top}));
    EXPECT_EQ(app->waitingCursorCount, 0);

    // One call more than was started: it must neither touch a window nor push the count to -1,
    // which would unbalance the next pair.
    app->EndWaitingCursor(nullptr);
    EXPECT_TRUE(takeCalls().empty());
    EXPECT_EQ(app->waitingCursorCount, 0) << "the count went below 0";
    recording = false;

    // The registry holds pointers to these local objects and outlives the test, so they must be
    // taken out before they go out of scope.
    for (MotifComponent *s : {&a, &b, &c, &late}) app->removeShell(s);
    EXPECT_EQ(app->shellCount, 0);
    for (Widget w : {shellA, shellB, unrealized, late.getWidget()}) XtDestroyWidget(w);
}

TEST_F(AppTest, ShellRegistryGrowsByTenAndKeepsOrder)
{
    // One element more than is registered, to try the removal of an unknown shell. The vector is
    // not resized, so the registered addresses stay valid.
    std::vector<MotifComponent> shells(26);
    for (int i = 0; i < 25; ++i) app->addShell(&shells[i]);
    EXPECT_EQ(app->shellCount, 25);
    EXPECT_EQ(app->shellCapacity, 30);
    for (int i = 0; i < 25; ++i) ASSERT_EQ(app->shellList[i], &shells[i]) << i;

    // Removing the first and the last entry leaves 23, and each remaining one has moved down by
    // one: index 0 now holds shells[1].
    app->removeShell(&shells[0]);
    app->removeShell(&shells[25]); // never registered
    app->removeShell(&shells[24]);
    ASSERT_EQ(app->shellCount, 23);
    for (int i = 0; i < 23; ++i) ASSERT_EQ(app->shellList[i], &shells[i + 1]) << i;

    // shells[5] sits at index 4 and is added again at index 23. Removal drops index 4, shells[6]
    // moves into its place, and the second entry ends up at index 22.
    app->addShell(&shells[5]); // twice: the first entry goes first
    app->removeShell(&shells[5]);
    ASSERT_EQ(app->shellCount, 23);
    EXPECT_EQ(app->shellList[3], &shells[4]);
    EXPECT_EQ(app->shellList[4], &shells[6]);
    EXPECT_EQ(app->shellList[22], &shells[5]);

    // Some of these are no longer registered, and removing them changes nothing. The capacity
    // stays at 30 because removal does not shrink the list.
    for (MotifComponent &s : shells) app->removeShell(&s);
    EXPECT_EQ(app->shellCount, 0);
    EXPECT_EQ(app->shellCapacity, 30);

    int store = 0;
    app->setBaseDataServer(&store);
    EXPECT_EQ(app->getBaseDataServer(), &store);
    // The address of a local variable must not stay behind, and the start-up test expects a null
    // pointer here.
    app->setBaseDataServer(nullptr);
}

TEST_F(AppTest, InfoNumbersOnlyWithPoff)
{
    vrktest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    // The numbers are written to zoma.info in the current directory, so the test moves into a
    // temporary one and returns before reading the file.
    ASSERT_EQ(chdir(dir.file("").c_str()), 0);
    app->printInfoNumber("rowHeight", 17);
    app->printInfoNumber("columns", -3);
    int flags = app->debugFlags;
    // Clears the bit that the start-up test checks after passing "poff". The "hidden" line must
    // then be missing from the file; the saved flags are put back for later tests.
    app->debugFlags = 0;
    app->printInfoNumber("hidden", 1);
    app->debugFlags = flags;
    ASSERT_EQ(chdir(here), 0);
    std::vector<unsigned char> text;
    ASSERT_TRUE(vrktest::readFile(dir.file("zoma.info"), text));
    EXPECT_EQ(std::string(text.begin(), text.end()), "rowHeight = 17\ncolumns = -3\n");
}

TEST_F(AppTest, PrintListsTheMainMembers)
{
    testing::internal::CaptureStderr();
    app->print();
    std::string out = testing::internal::GetCapturedStderr();
    const char *labels[] = {
        "toplevelWidget = ", "Display = ",      "Screen = ", "ScreenNumber = ", "ApplicationContext= ",
        "RootWindow= ",      "ScreenBitsize= ", "Visual= ",  "Colormap= ",      "TrueColorBit= "};
    std::istringstream lines(out);
    std::string line;
    for (const char *label : labels) {
        ASSERT_TRUE(std::getline(lines, line)) << label;
        // One leading space is tolerated, so the check is on the label and its order, not on that
        // indentation.
        if (!line.empty() && line[0] == ' ') line.erase(0, 1);
        // rfind with position 0 can match only at the very start of the line, which makes it a
        // prefix test.
        EXPECT_EQ(line.rfind(std::string("MotifApplication: ") + label, 0), 0u) << line;
    }
    // The newline in the pattern rules out a longer number that merely begins with 24.
    EXPECT_NE(out.find("ScreenBitsize= 24\n"), std::string::npos);
    EXPECT_NE(out.find("TrueColorBit= 1\n"), std::string::npos);
    std::ostringstream root;
    root << "RootWindow= " << std::hex << app->rootWindow << "\n";
    EXPECT_NE(out.find(root.str()), std::string::npos);
}

TEST_F(AppTest, ColourHelpersOnATrueColorScreen)
{
    int s = app->screenNumber;
    EXPECT_EQ(is24BitPossible(app->display, s), 1);
    EXPECT_EQ(GetMaxDepth(app->display, s), 24);
    Visual *visual = GetTrueColorVisual(app->display, s);
    ASSERT_NE(visual, nullptr);
    EXPECT_EQ(visual->c_class, TrueColor);
    EXPECT_EQ(GetIndexColorXMap(app->display, s), DefaultColormap(app->display, s));
    Colormap map = GetTrueColorXMap(app->display, s);
    EXPECT_NE(map, static_cast<Colormap>(None));
    // The true colour map is released by the caller. The index colour map above is the screen's
    // default one and must not be freed.
    XFreeColormap(app->display, map);
}

// The expected shift is the mask's lowest bit, less the number of bits by which the mask is
// narrower than eight. 0xF800 starts at bit 11 and has five bits, so 11 - 3 = 8; 0x1F gives 0 - 3
// = -3, a shift to the right. Masks wider than eight bits use the lowest bit alone, as 0x3FF00000
// with 20, and an empty mask gives 0.
TEST(ColourShift, MovesAnEightBitValueIntoTheMask)
{
    struct Case {
        unsigned long mask;
        int shift;
    } cases[] = {
        {0, 0},      {0xFF0000, 16}, {0x00FF00, 8}, {0x0000FF, 0},    {0x1F, -3}, {0xF800, 8},
        {0x07E0, 3}, {0x7C00, 7},    {0x3FF, 0},    {0x3FF00000, 20}, {0x1, -7},  {0x80000000ul, 24},
    };
    for (const Case &c : cases) EXPECT_EQ(getShift(c.mask), c.shift) << std::hex << c.mask;
}

// No display: the framed message on standard output and exit status 1.
TEST(ApplicationDeathTest, NoDisplayEndsTheProgram)
{
    // The threadsafe style runs the program anew for the child, so it does not inherit the display
    // connection and Xt state of the earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // X servers keep a lock file of this name for their display number; with a server there,
    // opening the display could succeed and the expected exit would not come.
    if (access("/tmp/.X65534-lock", F_OK) == 0) GTEST_SKIP() << "display 65534 exists here";
    // The block runs in the child process, so the changed DISPLAY and the redirected standard
    // output do not reach the other tests.
    EXPECT_EXIT(
        {
            setenv("DISPLAY", ":65534", 1);
            dup2(2, 1); // the message goes to standard output; the death test reads standard error
            vrktest::startApplication({"vrktest"});
        },
        testing::ExitedWithCode(1),
        "\\+-----------------------------\\+\n\\| ZOMA: Can't open display !! \\|\n\\+-----------------------------\\+\n");
}

} // namespace
