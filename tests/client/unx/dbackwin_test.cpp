// The backup and archive windows over a local tree of scratch file spaces, under mwm and clicked as a user
// does, with a controller that records the informs and answers them as the real one does (it closes the
// window on 3205 and 3402, and may close it while it handles the run). Run and Estimate follow the tree's
// selection; the backup type menu and the options dialog reach the options the controller reads; the
// archive description is read as typed, the selector fills the field and is insensitive when the server
// cannot list descriptions; Cut, Copy and Paste are enabled in the archive window only; the column widths
// are read within their bounds and written back when the window goes; the filter button shows the filter
// state, at once after the find dialog's Filter, and, with none, opens the find dialog; View > Column layout
// opens the layout of the file list.
#include "wintest.h"
#include "client/comgui/dcgbasec.h"
#include "client/comgui/dcgcltree.h"
#include "client/comgui/dcgopui.h"
#include "client/unx/dbackwin.h"
#include "client/comgui/dcgfilter.h"
#include "client/unx/dfinddlg.h"
#include "client/unx/dlayout.h"
#include "client/unx/dlistdraw.h"
#include "client/unx/motif/motdraw.h"
#include "client/unx/motif/motmenu.h"
#include "client/unx/motif/motoption.h"
#include "client/unx/motif/mottext.h"
#include "common/fs/fslist.h"
#include "common/opt/optobj.h"
#include "common/ut/linklist.h"
#include <Xm/TextF.h>
#include <fstream>
#include <sys/stat.h>

namespace {

using vrktest::UiTree;
using vrktest::UiWidget;

struct Recorder : DcgBaseController {
    std::vector<unsigned short> informs;
    DBackupByTree *backup = nullptr;
    DArchiveByTree *archive = nullptr;
    DcgBaOptions backupOptions{};
    DcgArOptions archiveOptions{};
    bool closeOnRun = false;

    int32_t cgListenToInforms(unsigned short inform, void *data) override
    {
        informs.push_back(inform);
        if (inform == 3201 && backup) backupOptions = backup->ciGetOptions();
        if (inform == 3401 && archive) archiveOptions = archive->ciGetOptions();
        if (inform == 3603 && data) {
            if (backup) backup->ciStatusMessage(static_cast<const char *>(data));
            if (archive) archive->ciStatusMessage(static_cast<const char *>(data));
        }
        if (inform == 3610 && data && backup) backup->ciUpdateFilterStatusButton(*static_cast<int *>(data));
        if (inform == 3205 || inform == 3402 || ((inform == 3201 || inform == 3401) && closeOnRun)) close();
        return 0;
    }
    void close()
    {
        if (backup) dcgViews.destroyBackupByTree(backup);
        if (archive) dcgViews.destroyArchiveByTree(archive);
        backup = nullptr;
        archive = nullptr;
    }
    int count(unsigned short inform) const
    {
        return static_cast<int>(std::count(informs.begin(), informs.end(), inform));
    }
};

class LocalWindowTest : public wintest::WinTest {
protected:
    vrktest::TempDir dir;
    optionObject *savedOptions = nullptr;
    DcgClientFileSystemTree *model = nullptr;
    Recorder controller;
    std::string local;

    void SetUp() override
    {
        WinTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(dir.ok());
        local = dir.file("local");
        ASSERT_EQ(mkdir(local.c_str(), 0755), 0);
        ASSERT_EQ(mkdir((local + "/docs").c_str(), 0755), 0);
        std::ofstream(local + "/docs/a.txt") << "alpha";
        std::ofstream(dir.file("mounts")) << "/dev/sda1 " << local << " ext4 rw 0 0\n";
        fsSetMountTablePath(dir.file("mounts").c_str());
        savedOptions = optionObjectP;
        optionObjectP = new_optionObject(CLIENT_GUIBACKUP, nullptr);
        ASSERT_NE(optionObjectP, nullptr);
        DInstallLocalTreeWindows();
    }
    void TearDown() override
    {
        controller.close();
        settle();
        delete model;
        fsSetMountTablePath(nullptr);
        if (optionObjectP != savedOptions) {
            delete_optionObject(optionObjectP);
            optionObjectP = savedOptions;
        }
        WinTest::TearDown();
    }
    // The tree as the controllers build it: the machine at the root, loaded and expanded.
    DcgClientFileSystemTree *makeTree(cliFuncState_t operation)
    {
        model = new DcgClientFileSystemTree(operation);
        void *root = model->cgInsSibling(nullptr, model->cgCreateMachineNode(const_cast<char *>("NODE1"), selNone));
        EXPECT_NE(root, nullptr);
        model->cgLoadNode(root, bTrue, bFalse);
        model->cgSetExpand(root, bTrue);
        return model;
    }
    // The backup window over the tree, with every backup type, shown and settled -> null when it does not show.
    DBackupByTree *openBackupWindow()
    {
        auto *window = static_cast<DBackupByTree *>(dcgViews.createBackupByTree(app, nullptr));
        if (!window) return nullptr;
        controller.backup = window;
        window->ciSetController(&controller);
        DcgBaOptions options{};
        for (unsigned i = 0; i < DCG_BACKUP_TYPES; ++i) options.backupTypes[i] = dcgBackupTypes[i];
        window->ciInitializeOptions(options);
        window->ciInitializeWindowItems();
        window->ciInitializeListboxes(makeTree(cliFuncBackup));
        if (!session->waitForWindow("\\[15287\\]", pump())) return nullptr;
        settle(300);
        return window;
    }
    // A click on the selection square of a row of the tree view.
    void selectRow(DHierArrayView *view, int cell)
    {
        Range row, r;
        view->getRangeForCellIndex(cell, &row);
        ASSERT_FALSE(row.isEmpty());
        void *handle = view->cellListPP[cell]->data;
        model->cgGetDrawingEngine(model->cgGetDataItem(handle))->ciGetSelSymRect(handle, &row, &r);
        Position rx = 0, ry = 0;
        XtTranslateCoords(view->cellArea->getWidget(),
                          static_cast<Position>(r.x1 + r.width / 2 - view->horizontalOffset),
                          static_cast<Position>(r.y1 + r.height / 2), &rx, &ry);
        ASSERT_TRUE(session->click(rx, ry, 1, pump()));
        settle();
    }
    const UiWidget *named(const UiTree &t, const std::string &title, const std::string &name)
    {
        const UiWidget *shell = shellTitled(t, title);
        if (!shell) return nullptr;
        for (const UiWidget *w : t.byPath(name))
            if (w->visible && w->shell == shell->shell) return w;
        return nullptr;
    }
    bool sensitive(const std::string &title, const std::string &name)
    {
        UiTree t = tree();
        const UiWidget *w = named(t, title, name);
        EXPECT_NE(w, nullptr) << name;
        return w && w->sensitive;
    }
    void press(const std::string &title, const std::string &name)
    {
        UiTree t = tree();
        const UiWidget *w = named(t, title, name);
        ASSERT_NE(w, nullptr) << name;
        ASSERT_TRUE(clickAt(w));
    }
};

} // namespace

TEST_F(LocalWindowTest, BackupWindowFollowsTheSelectionAndHandsOverTheOptions)
{
    store()->setInt("BackupWindow.Dirview.Directory.Width", 0);
    store()->setInt("BackupWindow.Fileview.Name.Width", 150);
    store()->setInt("BackupWindow.Fileview.Management.Visible", 0);
    const std::string title = "[15287]";
    auto *window = static_cast<DBackupByTree *>(dcgViews.createBackupByTree(app, nullptr));
    ASSERT_NE(window, nullptr);
    controller.backup = window;
    window->ciSetController(&controller);
    DcgBaOptions options{};
    options.forcedMask = BAOPT_MEMORYEFFICIENT_FORCED;
    options.memoryEfficient = 1;
    for (unsigned i = 0; i < DCG_BACKUP_TYPES; ++i) options.backupTypes[i] = dcgBackupTypes[i];
    window->ciInitializeOptions(options);
    window->ciInitializeWindowItems();
    window->ciInitializeListboxes(makeTree(cliFuncBackup));
    ASSERT_TRUE(session->waitForWindow("\\[15287\\]", pump()));
    settle(300);
    EXPECT_EQ(controller.count(3603), 1) << "the idle status text goes through the controller";
    const int cw = app->getAverageCharWidth();
    window->treeView->columns->cgPrimeIterator();
    EXPECT_EQ(window->treeView->columns->cgGetNextColumn()->width, 1u * cw) << "a stored 0 is read as 1";
    window->fileView->columns->cgPrimeIterator();
    EXPECT_EQ(window->fileView->columns->cgGetNextColumn()->width, 99u * cw) << "a stored 150 is read as 99";

    // Nothing selected: Backup and Estimate are insensitive; the machine selected makes both sensitive.
    EXPECT_FALSE(sensitive(title, "res20005"));
    EXPECT_FALSE(sensitive(title, "res20006"));
    selectRow(window->treeView, 0);
    EXPECT_TRUE(sensitive(title, "res20005"));
    EXPECT_TRUE(sensitive(title, "res20006"));
    EXPECT_FALSE(XtIsSensitive(window->menuBar->getWidget(0))) << "no Cut in the backup window";

    // The third backup type chosen in the menu, compression turned on in the options dialog.
    {
        UiTree t = tree();
        const UiWidget *menu = named(t, title, "res20003");
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->value(), "[15004]");
        ASSERT_TRUE(clickAt(menu));
        settle(300);
        ASSERT_TRUE(clickAt(tree().withLabel("[15006]")));
    }
    UiTree t = tree();
    const UiWidget *optionsButton = named(t, title, "res20004");
    ASSERT_NE(optionsButton, nullptr);
    int status = whileModal([&] { clickAt(optionsButton); },
                            [&](const std::string &socket) {
                                UiTree c;
                                const UiWidget *toggle = find(c, socket, [&](const UiTree &tr) {
                                    const UiWidget *s = shellTitled(tr, "[15292]");
                                    for (const UiWidget *w : tr.byPath("res22101"))
                                        if (s && w->visible && w->shell == s->shell) return w;
                                    return static_cast<const UiWidget *>(nullptr);
                                });
                                if (childClick(toggle)) return 2;
                                usleep(200000);
                                return childClick(
                                    find(c, socket, [](const UiTree &tr) { return tr.withLabel("[15290]"); }));
                            });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(session->waitForNoWindow("\\[15292\\]", pump()));

    press(title, "res20005");
    ASSERT_EQ(controller.count(3201), 1);
    EXPECT_EQ(controller.backupOptions.chosenType, 2);
    EXPECT_EQ(controller.backupOptions.compression, 1u);
    EXPECT_EQ(controller.backupOptions.memoryEfficient, 1u);
    EXPECT_EQ(controller.backupOptions.forcedMask, BAOPT_MEMORYEFFICIENT_FORCED);
    press(title, "res20006");
    EXPECT_EQ(controller.count(3206), 1);

    // The controller closes the window while it handles the run: the window touches nothing afterwards.
    controller.closeOnRun = true;
    press(title, "res20005");
    EXPECT_EQ(controller.backup, nullptr);
    EXPECT_TRUE(session->waitForNoWindow("\\[15287\\]", pump()));
    int value = -1;
    store()->getInt("BackupWindow.Dirview.Directory.Width", &value);
    EXPECT_EQ(value, 1);
    store()->getInt("BackupWindow.Fileview.Name.Width", &value);
    EXPECT_EQ(value, 99);
    store()->getInt("BackupWindow.Fileview.Management.Visible", &value);
    EXPECT_EQ(value, 0);
    store()->getInt("BackupWindow.Fileview.Size.Visible", &value);
    EXPECT_EQ(value, 1);
}

TEST_F(LocalWindowTest, ArchiveWindowDescriptionAsTypedOrChosenAndTheCloseRequest)
{
    const std::string title = "[15014]";
    LinkedList_t *descriptions = new_LinkedList(nullptr);
    char d1[] = "Archive Date: 01/02/2027", d2[] = "old mail";
    for (char *d : {d1, d2}) descriptions->llInsertAtBottom(descriptions, d);
    auto open = [&](uint32_t query) {
        auto *window = static_cast<DArchiveByTree *>(dcgViews.createArchiveByTree(app, nullptr));
        controller.archive = window;
        window->ciSetController(&controller);
        DcgArOptions options{};
        options.descriptions = descriptions;
        options.descriptionQuery = query;
        window->ciInitializeOptions(options);
        window->ciInitializeWindowItems();
        delete model;
        window->ciInitializeListboxes(makeTree(cliFuncArchive));
        EXPECT_TRUE(session->waitForWindow("\\[15014\\]", pump()));
        settle(300);
        return window;
    };
    // The description row's widget of that class (all three carry the row's name).
    auto ofClass = [](const UiTree &t, const std::string &cls) -> const UiWidget * {
        for (const UiWidget *w : t.byPath("res22003"))
            if (w->visible && w->cls == cls) return w;
        return nullptr;
    };
    auto field = [&] {
        UiTree t = tree();
        const UiWidget *w = ofClass(t, "XmTextField");
        return w ? w->value() : std::string("missing");
    };

    // Without the server's list the selector is insensitive; the first description fills the field.
    DArchiveByTree *window = open(0);
    EXPECT_EQ(field(), d1);
    UiTree t = tree();
    ASSERT_NE(ofClass(t, "XmPushButton"), nullptr);
    EXPECT_FALSE(ofClass(t, "XmPushButton")->sensitive);
    EXPECT_TRUE(XtIsSensitive(window->menuBar->getWidget(0))) << "Cut acts on the field in the archive window";
    selectRow(window->treeView, 0);
    EXPECT_TRUE(sensitive(title, "res22005"));

    // What the user typed is what the controller reads, trailing blanks and all.
    XmTextFieldSetString(window->descriptionField->getWidget(), const_cast<char *>(""));
    t = tree();
    ASSERT_TRUE(clickAt(ofClass(t, "XmTextField")));
    ASSERT_TRUE(session->type("tax 2026  ", pump()));
    settle();
    press(title, "res22005");
    ASSERT_EQ(controller.count(3401), 1);
    EXPECT_STREQ(controller.archiveOptions.description, "tax 2026  ");

    // The window manager's close request closes through the controller.
    ASSERT_TRUE(session->key({"alt+F4"}, pump()));
    EXPECT_TRUE(session->waitForNoWindow("\\[15014\\]", pump()));
    EXPECT_EQ(controller.count(3402), 1);
    EXPECT_EQ(controller.archive, nullptr);

    // With the server's list the selector opens, and the chosen description fills the field.
    window = open(1);
    t = tree();
    const UiWidget *button = ofClass(t, "XmPushButton");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->sensitive);
    int status = whileModal([&] { clickAt(button); },
                            [&](const std::string &socket) {
                                UiTree c;
                                const UiWidget *list = find(c, socket, [&](const UiTree &tr) {
                                    for (const UiWidget &w : tr.widgets)
                                        if (w.visible && w.cls == "XmList" && w.rows.size() == 2) return &w;
                                    return static_cast<const UiWidget *>(nullptr);
                                });
                                if (!list) return 2;
                                int frame = 4, line = (list->height - 2 * frame) / 11;
                                return session->click(list->centreX(), list->y + frame + line + line / 2) ? 0 : 3;
                            });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(session->waitForNoWindow("\\[15896\\]", pump()));
    EXPECT_EQ(field(), d2);
    controller.close();
    delete_LinkedList(descriptions);
}

TEST_F(LocalWindowTest, TheFilterButtonShowsTheFilterOrOpensFindAndTheLayoutEntryOpensTheLayout)
{
    const std::string title = "[15287]";
    DBackupByTree *window = openBackupWindow();
    ASSERT_NE(window, nullptr);
    auto filterIcon = [&] {
        UiTree t = tree();
        const UiWidget *b = nullptr;
        for (const UiWidget *w : t.byPath("res20004"))
            if (w->visible && w->has("icon") && w->get("icon").rfind("f", 0) == 0) b = w;
        return b ? b->get("icon") : std::string("missing");
    };
    EXPECT_EQ(filterIcon(), "fltoff24");

    // A filter in force shows on the button.
    window->ciUpdateFilterStatusButton(1);
    settle();
    EXPECT_EQ(filterIcon(), "filton24");
    window->ciUpdateFilterStatusButton(0);
    settle();
    EXPECT_EQ(filterIcon(), "fltoff24");

    // A filter in force is cleared by the button, and the file list shows everything again.
    window->ciUpdateFilterStatusButton(1);
    settle();
    {
        UiTree t = tree();
        const UiWidget *b = nullptr;
        for (const UiWidget *w : t.byPath("res20004"))
            if (w->visible && w->get("icon") == "filton24") b = w;
        ASSERT_TRUE(clickAt(b));
    }
    settle(300);
    EXPECT_EQ(filterIcon(), "fltoff24");

    // No filter: the same button opens the find dialog.
    {
        UiTree t = tree();
        const UiWidget *b = nullptr;
        for (const UiWidget *w : t.byPath("res20004"))
            if (w->visible && w->get("icon") == "fltoff24") b = w;
        ASSERT_TRUE(clickAt(b));
    }
    settle(300);
    ASSERT_NE(window->findDialog, nullptr);
    EXPECT_TRUE(window->findDialog->isManaged());
    window->findDialog->unmanage();

    // View > Column layout opens the layout of the file list.
    ASSERT_TRUE(clickAt(tree().withLabel("[15205]")));
    settle(300);
    {
        UiTree t = tree();
        const UiWidget *entry = nullptr;
        for (const UiWidget *w : t.byPath("res1053"))
            if (w->visible) entry = w;
        ASSERT_TRUE(clickAt(entry));
    }
    EXPECT_TRUE(session->waitForWindow("\\[15605\\]", pump()));
    ASSERT_NE(window->layoutWindow, nullptr);
    EXPECT_TRUE(window->layoutWindow->isManaged());
}

TEST_F(LocalWindowTest, TheFilterButtonShowsAFilterAtOnceAfterFilter)
{
    DBackupByTree *window = openBackupWindow();
    ASSERT_NE(window, nullptr);
    auto filterButton = [&](UiTree &t) -> const UiWidget * {
        t = tree();
        for (const UiWidget *w : t.byPath("res20004"))
            if (w->visible && w->has("icon") && w->get("icon").rfind("f", 0) == 0) return w;
        return nullptr;
    };
    UiTree t;
    ASSERT_NE(filterButton(t), nullptr);
    EXPECT_EQ(filterButton(t)->get("icon"), "fltoff24");
    ASSERT_TRUE(clickAt(filterButton(t)));
    ASSERT_TRUE(session->waitForWindow("\\[15708\\]", pump()));
    ASSERT_NE(window->findDialog, nullptr);
    // A filter on the file space's files, started from the find dialog; no folder is opened afterwards.
    window->findDialog->startDir->setText(local.c_str());
    window->findDialog->mask->setText("a*");
    window->findDialog->nameMenu->setActualOption(maskPattern);
    press("[15708]", "res2911");
    EXPECT_TRUE(session->waitForNoWindow("\\[15708\\]", pump()));
    settle(300);
    ASSERT_NE(filterButton(t), nullptr);
    EXPECT_EQ(filterButton(t)->get("icon"), "filton24") << "the filter in force shows at once";
    // Pressed now, the button clears the filter.
    ASSERT_TRUE(clickAt(filterButton(t)));
    settle(300);
    ASSERT_NE(filterButton(t), nullptr);
    EXPECT_EQ(filterButton(t)->get("icon"), "fltoff24");
    EXPECT_FALSE(window->findDialog->isManaged());
}

TEST_F(LocalWindowTest, EveryToolBarButtonShowsItsOwnPicture)
{
    // Information, find, select and deselect carry nothing but their pictures: a user tells them apart by sight.
    DBackupByTree *backup = openBackupWindow();
    ASSERT_NE(backup, nullptr);
    expectToolBarButtonsDiffer(backup->toolbar, 4);
    controller.close();
    settle();
    delete model;
    model = nullptr;

    auto *archive = static_cast<DArchiveByTree *>(dcgViews.createArchiveByTree(app, nullptr));
    ASSERT_NE(archive, nullptr);
    controller.archive = archive;
    archive->ciSetController(&controller);
    archive->ciInitializeOptions(DcgArOptions{});
    archive->ciInitializeWindowItems();
    archive->ciInitializeListboxes(makeTree(cliFuncArchive));
    ASSERT_TRUE(session->waitForWindow("\\[15014\\]", pump()));
    expectToolBarButtonsDiffer(archive->toolbar, 4);
}
