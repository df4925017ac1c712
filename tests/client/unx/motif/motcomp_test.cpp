// The root class and the component base over real widgets on a private X server: the name copy, the widget
// handle, the guarded operations with and without a widget, and the ownership rule (a deleted component leaves
// its widget alive; a widget goes with its shell, and its component can still be deleted or given a new one).
// GoogleTest before the X headers, whose None and Bool macros clash with its names.
#include <gtest/gtest.h>
#include "client/unx/motif/motapp.h"
#include "client/unx/motif/motbasic.h"
#include "client/unx/motif/motcomp.h"
#include "motiftest.h"
#include <Xm/Xm.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <X11/Shell.h>
#include <cstring>
#include <map>
#include <string>

namespace {

MotifApplication *app = nullptr;

// How often each widget's destroy callbacks ran. A destroyed widget's address may come back for a new one,
// so tests clear the record once they have checked it.
std::map<Widget, int> destroyed;
void countDestroy(Widget w, XtPointer, XtPointer) { ++destroyed[w]; }

// A subclass that stops at the root class, to see the root destructor at work.
struct RootOnly : MotifBasic {
    explicit RootOnly(const char *name) : MotifBasic(name) {}
};

// A component class of its own, as the toolkit's controls are.
struct Control : MotifComponent {
    Control(Widget parent, const char *name) : MotifComponent(name)
    {
        setWidget(XmCreatePushButton(parent, const_cast<char *>(name), nullptr, 0));
    }
};

class ComponentTest : public ::testing::Test {
protected:
    Widget shell = nullptr;

    void SetUp() override
    {
        vrktest::XvfbDisplay &x = vrktest::XvfbDisplay::get({24});
        if (!x.ok()) GTEST_SKIP() << x.problem();
        if (!app) app = vrktest::startApplication({"vrktest"});
        ASSERT_NE(app, nullptr);
        shell = makeShell();
        destroyed.clear();
    }
    void TearDown() override
    {
        if (shell) XtDestroyWidget(shell);
    }

    static Widget makeShell()
    {
        Widget s = XtCreatePopupShell("testShell", topLevelShellWidgetClass, app->toplevelWidget, nullptr, 0);
        XtVaSetValues(s, XtNwidth, 200, XtNheight, 100, nullptr);
        return s;
    }

    // A label under the shell whose destruction is counted.
    static Widget label(Widget parent, const char *name = "label")
    {
        Widget w = XmCreateLabel(parent, const_cast<char *>(name), nullptr, 0);
        XtAddCallback(w, XmNdestroyCallback, countDestroy, nullptr);
        return w;
    }

    static bool windowExists(Window w)
    {
        XWindowAttributes attributes;
        return w && XGetWindowAttributes(app->display, w, &attributes) != 0;
    }
};

TEST_F(ComponentTest, NameIsAnOwnCopy)
{
    struct Case {
        const char *name;
    } cases[] = {{nullptr}, {""}, {"okButton"}, {"a rather longer widget name with blanks"}};
    for (const Case &c : cases) {
        char given[64] = {};
        if (c.name) strcpy(given, c.name);
        MotifComponent component(c.name ? given : nullptr);
        RootOnly root(c.name ? given : nullptr);
        if (!c.name) {
            EXPECT_EQ(component._name, nullptr);
            EXPECT_EQ(root._name, nullptr);
            continue;
        }
        memset(given, 'z', sizeof given - 1);
        ASSERT_NE(component._name, nullptr);
        EXPECT_NE(component._name, given);
        EXPECT_STREQ(component._name, c.name);
        ASSERT_NE(root._name, nullptr);
        EXPECT_STREQ(root._name, c.name);
    }
    MotifComponent unnamed;
    EXPECT_EQ(unnamed._name, nullptr);
    EXPECT_EQ(unnamed.getWidget(), nullptr);
}

TEST_F(ComponentTest, WithoutAWidgetEveryOperationDoesNothing)
{
    MotifComponent *c = new MotifComponent("empty");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getWidget(), nullptr);
    EXPECT_EQ(c->isManaged(), 0);
    c->manage();
    c->unmanage();
    c->map();
    c->unmap();
    c->sensitive();
    c->insensitive();
    c->activate();
    c->setShadowThickness(3);
    c->setPosition(4, 5);
    c->widgetDestroyed();
    EXPECT_EQ(c->getWidget(), nullptr);
    EXPECT_STREQ(c->className(), "MotifComponent");
    delete c; // frees the name; the sanitizer build reports anything left
}

TEST_F(ComponentTest, OperationsReachTheWidget)
{
    XtRealizeWidget(shell);
    Widget w = XmCreatePushButton(shell, const_cast<char *>("push"), nullptr, 0);
    MotifComponent c("push");
    c.setWidget(w);
    EXPECT_EQ(c.getWidget(), w);
    EXPECT_EQ(c.isManaged(), 0);
    c.manage();
    EXPECT_TRUE(XtIsManaged(w));
    EXPECT_EQ(c.isManaged(), 1);
    ASSERT_TRUE(XtIsRealized(w));

    XWindowAttributes attributes;
    c.unmap();
    XSync(app->display, False);
    ASSERT_TRUE(XGetWindowAttributes(app->display, XtWindow(w), &attributes));
    EXPECT_EQ(attributes.map_state, IsUnmapped);
    c.map();
    XSync(app->display, False);
    ASSERT_TRUE(XGetWindowAttributes(app->display, XtWindow(w), &attributes));
    EXPECT_NE(attributes.map_state, IsUnmapped);

    c.insensitive();
    EXPECT_FALSE(XtIsSensitive(w));
    c.sensitive();
    EXPECT_TRUE(XtIsSensitive(w));

    c.setShadowThickness(5);
    c.setPosition(12, 34);
    Dimension thickness = 0;
    Position x = 0, y = 0;
    XtVaGetValues(w, XmNshadowThickness, &thickness, XtNx, &x, XtNy, &y, nullptr);
    EXPECT_EQ(thickness, 5);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 34);

    XtPopup(shell, XtGrabNone);
    XSync(app->display, False);
    c.activate();
    app->ProcessAllEventsAndReturn();
    EXPECT_EQ(XmGetFocusWidget(shell), w);

    c.unmanage();
    EXPECT_FALSE(XtIsManaged(w));
    EXPECT_EQ(c.isManaged(), 0);
}

// A widget that is not realized has no window: map and unmap leave it alone instead of sending window 0.
TEST_F(ComponentTest, MapOfAnUnrealizedWidgetIsSkipped)
{
    MotifComponent c("label");
    c.setWidget(label(shell));
    c.map();
    c.unmap();
    XSync(app->display, False);
    EXPECT_EQ(XtWindow(c.getWidget()), 0ul);
}

TEST_F(ComponentTest, DeletingAComponentLeavesItsWidgetAlive)
{
    XtRealizeWidget(shell);
    Widget w = label(shell);
    XtManageChild(w);
    Window window = XtWindow(w);
    ASSERT_TRUE(windowExists(window));
    Control *other = new Control(shell, "button");
    ASSERT_NE(other, nullptr);
    Widget button = other->getWidget();
    XtAddCallback(button, XmNdestroyCallback, countDestroy, nullptr);

    MotifComponent *c = new MotifComponent("label");
    ASSERT_NE(c, nullptr);
    c->setWidget(w);
    delete c;
    delete other;
    EXPECT_EQ(destroyed[w], 0);
    EXPECT_EQ(destroyed[button], 0);
    EXPECT_TRUE(XtIsManaged(w));
    XSync(app->display, False);
    EXPECT_TRUE(windowExists(window));

    // The widgets go with their shell.
    XtDestroyWidget(shell);
    shell = nullptr;
    EXPECT_EQ(destroyed[w], 1);
    EXPECT_EQ(destroyed[button], 1);
}

TEST_F(ComponentTest, AComponentOutlivesItsShell)
{
    Widget w = label(shell);
    MotifComponent *c = new MotifComponent("label");
    ASSERT_NE(c, nullptr);
    c->setWidget(w);
    XtDestroyWidget(shell);
    shell = nullptr;
    EXPECT_EQ(destroyed[w], 1);
    EXPECT_EQ(c->getWidget(), w) << "nothing tells the component; the handle is stale";

    // It can be given a new widget and used again, and deleted without touching the old one.
    destroyed.clear();
    shell = makeShell();
    Widget fresh = label(shell);
    c->setWidget(fresh);
    c->manage();
    EXPECT_TRUE(XtIsManaged(fresh));
    delete c;
    EXPECT_EQ(destroyed[fresh], 0);
}

TEST_F(ComponentTest, SetWidgetReplacesWithoutDestroying)
{
    Widget first = label(shell, "first");
    Widget second = label(shell, "second");
    MotifComponent c("c");
    c.setWidget(first);
    c.setWidget(second);
    EXPECT_EQ(c.getWidget(), second);
    EXPECT_EQ(destroyed[first], 0);
    c.manage();
    EXPECT_TRUE(XtIsManaged(second));
    EXPECT_FALSE(XtIsManaged(first));
    c.setWidget(nullptr);
    EXPECT_EQ(c.getWidget(), nullptr);
    EXPECT_EQ(c.isManaged(), 0);
    c.unmanage();
    EXPECT_TRUE(XtIsManaged(second));
    EXPECT_EQ(destroyed[second], 0);
}

TEST_F(ComponentTest, AfterWidgetDestroyedNothingReachesTheWidget)
{
    Widget w = label(shell);
    XtManageChild(w);
    MotifComponent c("c");
    c.setWidget(w);
    c.widgetDestroyed();
    EXPECT_EQ(c.getWidget(), nullptr);
    EXPECT_EQ(c.isManaged(), 0);
    c.unmanage();
    c.insensitive();
    c.setPosition(50, 60);
    EXPECT_TRUE(XtIsManaged(w));
    EXPECT_TRUE(XtIsSensitive(w));
    Position x = 0;
    XtVaGetValues(w, XtNx, &x, nullptr);
    EXPECT_NE(x, 50);
    EXPECT_EQ(destroyed[w], 0);

    // The Xt callback form, for code that registers it itself, clears the handle when the widget goes.
    MotifComponent watched("watched");
    Widget other = label(shell, "other");
    watched.setWidget(other);
    XtAddCallback(other, XmNdestroyCallback, MotifComponent::widgetDestroyedCallback, &watched);
    XtDestroyWidget(other);
    EXPECT_EQ(watched.getWidget(), nullptr);
}

TEST_F(ComponentTest, RootDestructorDestroysAWidgetStillSet)
{
    Widget w = label(shell);
    RootOnly *root = new RootOnly("root");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getWidget(), nullptr);
    root->setWidget(w);
    EXPECT_EQ(root->getWidget(), w);
    root->manage();
    EXPECT_TRUE(XtIsManaged(w));
    root->unmanage();
    EXPECT_FALSE(XtIsManaged(w));
    delete root;
    EXPECT_EQ(destroyed[w], 1);

    destroyed.clear();
    Widget kept = label(shell, "kept");
    RootOnly *cleared = new RootOnly("cleared");
    ASSERT_NE(cleared, nullptr);
    cleared->setWidget(kept);
    cleared->widget = nullptr;
    delete cleared;
    EXPECT_EQ(destroyed[kept], 0);
}

TEST_F(ComponentTest, ClassNameIsTheSameForEveryComponent)
{
    Control *control = new Control(shell, "button");
    ASSERT_NE(control, nullptr);
    MotifComponent *asBase = control;
    EXPECT_STREQ(asBase->className(), "MotifComponent");
    EXPECT_STREQ(control->className(), "MotifComponent");
    EXPECT_STREQ(app->className(), "MotifComponent");
    delete asBase;
}

} // namespace
