// The object information window. The texts come from the tree's object information record; the window adds
// the node's icon and, for files and directories, the owner and group names and the inode change time.
#include "client/unx/dobjinfo.h"
#include "client/comgui/dcgfstree.h"
#include "client/comgui/dcgobjinfo.h"
#include "client/comgui/dcgsoup.h"
#include "client/unx/motif/motapp.h"
#include "client/unx/dguiutil.h"
#include "client/unx/dlistdraw.h"
#include "client/unx/dunxhelp.h"
#include "client/unx/motif/motaction.h"
#include "client/unx/motif/motlabel.h"
#include "common/fio/fioattr.h"
#include "common/nls/nlmsg.h"
#include "common/unx/pssec.h"
#include "common/ut/dates.h"
#include "common/ut/strutil.h"
#include <Xm/Xm.h>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

constexpr int kCaptions[DOBJINFO_LINES - 1] = {NLMSG(15358), NLMSG(15364), NLMSG(15357), NLMSG(15367), NLMSG(15369),
                                               NLMSG(15368), NLMSG(15670), NLMSG(15677), NLMSG(15365), NLMSG(15366)};
// The line whose caption depends on the operation. It holds info.backup, and its caption is entry
// 6 of the table above.
constexpr int kStoredLine = 7;
constexpr const char *kNone = "-";

// Compared with the type of a tree node, so the numbers must stay equal to those the tree stores.
enum : uint8_t {
    kFileSpace = 1,
    kDirectory = 2,
    kFile = 3,
    kLocal = 4,
    kRemovable = 5,
    kNetwork = 6,
    kMachine = 7,
    kDescription = 8
};
enum : uint32_t { kArchive = 3, kArchiveDelete = 4, kRetrieve = 6, kNoTree = 10 };

const char *iconOf(const DcgBaseNode *node)
{
    // No node gets the general information icon; a type without a case of its own, such as
    // kMachine, gets the description icon.
    if (!node) return "info32";
    switch (node->type) {
    case kFileSpace:
    case kLocal:
    case kRemovable: return "drive32";
    case kDirectory: return "qumfld32";
    case kFile: return "file32";
    case kNetwork: return "netwrk32";
    default: return "descrp32";
    }
}

} // namespace

DObjInformation::DObjInformation(MotifComponent *parent, DcgFileSystemTree *)
    : DBaseWindow(parent, gSoup.application, "res2700"), owner(nullptr), captions{}, values{}, icon(nullptr),
      name(nullptr), volume(0), ownerText{}, groupText{}, changeText{}, node(nullptr)
{
    MotifDialogBoxActionArea *buttons = getActionArea();
    buttons->AddButton("res1041", DGuiUtil::ciGetNLSMessage(NLMSG(15377)), close_cb, this, 1);
    buttons->AddButton("res2700", NLMSG(15820), DUnxHelp::HelpButtonCb, this, 0);
    buttons->setDefaultButton(0);
    buttons->Arrange();

    MotifLineForm *form = getForm();
    form->setBorderAndMargin(0, 4);
    MotifLineForm *left = nullptr, *right = nullptr;
    form->addColumnForm(left, "information captions");
    form->addColumnForm(right, "information values");
    icon = new MotifIcon(left, "InfoIcon", "info32", gSoup.application);
    *left += icon;
    char widgetName[16];
    // Starts at 1 so that the widget names carry the line number: left1 is captions[0] and stands
    // beside right1, while right0 stands beside the icon.
    for (int i = 1; i < DOBJINFO_LINES; ++i) {
        snprintf(widgetName, sizeof widgetName, "left%d", i);
        captions[i - 1] = new MotifLabel(left, widgetName, widgetName, 'R');
        *left += captions[i - 1];
    }
    for (int i = 0; i < DOBJINFO_LINES; ++i) {
        snprintf(widgetName, sizeof widgetName, "right%d", i);
        values[i] = new MotifLabel(right, widgetName, widgetName, 'L');
        *right += values[i];
    }
    left->Arrange('C', -1);
    right->Arrange('C', -1);
    form->Arrange('R', -2);

    DUnxHelp::InstallHelpCallback(getWidget());
    setTitel(DGuiUtil::ciGetNLSMessage(NLMSG(15361)));
    setWMStyle(0, 0, 0, 0);
    // Replaces the widget names that served as the first texts of the captions. The values get
    // theirs from ciSetData.
    for (int i = 0; i < DOBJINFO_LINES - 1; ++i) captions[i]->setLabel(kCaptions[i]);
}

DObjInformation::~DObjInformation() {}

DObjInformation *DObjInformation::CreateObjInformation(MotifComponent *parent, DcgFileSystemTree *tree)
{
    return new DObjInformation(parent, tree);
}

DObjInformation *DObjInformation::ciCreateObjInformation(MotifComponent *parent, DBaseWindow *ownerWindow,
                                                         DcgFileSystemTree *tree)
{
    DObjInformation *w = CreateObjInformation(parent, tree);
    if (!w) return nullptr;
    w->owner = ownerWindow;
    w->manage();
    return w;
}

void DObjInformation::ciSetData(DcgBaseNode *shown, void *row, DcgFileSystemTree *tree)
{
    // Must live until the labels are set, because the table of lines below takes its pointers from
    // this record.
    DcgObjectInformation info(shown, row, tree);
    node = shown;
    volume = 0;
    // Reset on each call, so a node without attributes does not show the owner, group or change
    // time of the node before it.
    utCopyText(ownerText, kNone);
    utCopyText(groupText, kNone);
    utCopyText(changeText, kNone);
    if (icon) icon->setIcon(iconOf(shown));
    if (shown && shown->type == kFileSpace) volume = 1;
    // Checked before the cast: only directories and files are treated as DcgObjectNode here. Their
    // attributes may still be null, and then the dashes stay.
    if (shown && (shown->type == kDirectory || shown->type == kFile)) {
        const Attrib *a = static_cast<DcgObjectNode *>(shown)->attrib;
        if (a) {
            GetSingleIDName(a->plat.uid, ownerText, ID_KIND_USER);
            GetSingleIDName(a->plat.gid, groupText, ID_KIND_GROUP);
            // A time_t of its own, since dateTimeToString takes the time by address.
            const time_t changed = a->plat.ctime;
            char text[DOBJINFO_TEXT] = "";
            utCopyText(changeText, dateTimeToString(&changed, text));
        }
    }
    const char *lines[DOBJINFO_LINES] = {info.name ? ciShownName(info.name) : kNone,
                                         info.kind,
                                         info.size,
                                         info.path,
                                         info.modified,
                                         info.accessed,
                                         changeText,
                                         info.backup,
                                         info.managementClass,
                                         ownerText,
                                         groupText};
    // A null or empty text is shown as "-", so no line is left blank.
    for (int i = 0; i < DOBJINFO_LINES; ++i) values[i]->setLabel(lines[i] && *lines[i] ? lines[i] : kNone);
    if (info.operationType != kNoTree) {
        // Worked out afresh for each node, so a caption set for an earlier one does not stay. A
        // file space takes 15676 whatever the operation; otherwise archive, archive delete and
        // retrieve take 15671, and the rest 15670.
        int caption = NLMSG(15670);
        if (volume) caption = NLMSG(15676);
        else if (info.operationType == kArchive || info.operationType == kArchiveDelete ||
                 info.operationType == kRetrieve)
            caption = NLMSG(15671);
        captions[kStoredLine - 1]->setLabel(caption);
    }
    // Handles the pending expose events at once, so the new texts appear even if the caller works
    // on before returning to the event loop.
    if (getWidget()) XmUpdateDisplay(getWidget());
}

// Only hides the window; the object is not deleted here. The qualified name calls the shell's
// unmanage directly, past any override in a class derived from it.
void DObjInformation::CloseButton() { MotifDialogShell::unmanage(); }

void DObjInformation::close_cb(Widget, void *clientData, void *)
{
    static_cast<DObjInformation *>(clientData)->CloseButton();
}
