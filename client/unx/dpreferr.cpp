// The option-file error dialog: a heading, then captions and values in two columns of eight equal cells so
// that each caption stands level with its value.
#include "client/unx/dpreferr.h"
#include "client/comgui/dcgsoup.h"
#include "client/unx/motif/motapp.h"
#include "client/unx/dunxhelp.h"
#include "client/unx/motif/motaction.h"
#include "client/unx/motif/motlabel.h"
#include "common/nls/nlmsg.h"

namespace {

constexpr const char *kPlaceholder = "XXXXXXXXXXXXXXXXXXXXX";
// These index both values and the texts array in ciSetTextFields, so the two stay matched by name.
// The order follows neither the rows of the table nor the parameters of ciSetTextFields, where the
// line number comes last.
enum { kFileName, kKeyword, kLineNumber, kLine, kMessage };

} // namespace

DPreferencesError::DPreferencesError(MotifComponent *parent, MotifApplication *app)
    : DBaseWindow(parent, app, "res3900"), values{}, done(0)
{
    MotifDialogBoxActionArea *buttons = getActionArea();
    buttons->AddButton("", NLMSG(15857), ok_cb, this, 1);
    buttons->AddButton("res3900", NLMSG(15820), DUnxHelp::HelpButtonCb, this, 0);
    buttons->setDefaultButton(0);
    buttons->Arrange();

    MotifLineForm *form = getForm();
    form->setMargin(5);
    MotifLineForm *row = nullptr, *content = nullptr;
    form->addRowForm(row, "DPreferencesError row");
    row->addCharSpace(1);
    row->addColumnForm(content, "DPreferencesError content");
    row->addCharSpace(1);
    row->Arrange('R', 1);

    MotifLineForm *heading = nullptr;
    content->addRowForm(heading, "DPreferencesError heading");
    heading->setBorderAndMargin(2, 3);
    *heading += new MotifLabel(heading, "", NLMSG(15851), 'C');
    heading->Arrange(0);
    content->addCharSpace(1);

    MotifLineForm *table = nullptr, *captions = nullptr, *texts = nullptr;
    content->addRowForm(table, "DPreferencesError table");
    table->setBorderAndMargin(2, 3);
    table->addColumnForm(captions, "DPreferencesError captions");
    table->addColumnForm(texts, "DPreferencesError values");
    // Rows: the caption's message (0 for a blank row) and the value shown beside it (-1 for none).
    struct Row {
        int caption;
        int value;
    };
    // Each entry adds one label to captions and one to texts, blank cells included, so both
    // columns get eight cells and a caption keeps the same position as its value. The third entry,
    // for example, puts its caption in the third cell on the left and values[kKeyword], which is
    // values[1], in the third cell on the right.
    constexpr Row rows[8] = {{NLMSG(15852), kFileName},
                             {0, -1},
                             {NLMSG(15853), kKeyword},
                             {NLMSG(15854), kLineNumber},
                             {NLMSG(15855), kLine},
                             {0, -1},
                             {0, -1},
                             {NLMSG(15856), kMessage}};
    for (const Row &r : rows) {
        if (r.caption) *captions += new MotifLabel(captions, "", r.caption, 'R');
        else *captions += new MotifLabel(captions, "", " ", 'R');
        if (r.value >= 0) {
            // The pointer is kept so that ciSetTextFields can replace the placeholder once the
            // layout is built.
            values[r.value] = new MotifLabel(texts, "", kPlaceholder, 'L');
            *texts += values[r.value];
        } else {
            *texts += new MotifLabel(texts, "", " ", 'L');
        }
    }
    captions->Arrange(-1);
    texts->Arrange(-1);
    table->Arrange('R', 1);
    content->addCharSpace(1);
    content->Arrange('C', 0);
    form->Arrange(0);

    setWMStyle(0, 0, 0, 0);
    setTitel(NLMSG(15850));
    DUnxHelp::InstallHelpCallback(getWidget());
}

DPreferencesError::~DPreferencesError() {}

// A null argument becomes an empty label, so the placeholder never stays visible for a text the
// caller does not have.
void DPreferencesError::ciSetTextFields(const char *fileName, const char *keyword, const char *line,
                                        const char *message, const char *lineNumber)
{
    const char *texts[5] = {};
    texts[kFileName] = fileName;
    texts[kKeyword] = keyword;
    texts[kLine] = line;
    texts[kMessage] = message;
    texts[kLineNumber] = lineNumber;
    for (int i = 0; i < 5; ++i)
        if (values[i]) values[i]->setLabel(texts[i] ? texts[i] : "");
}

// Blocks until OK is pressed, handling events meanwhile, then destroys the dialog. The result is 0
// on every path, so a caller cannot tell from it whether the message was shown; without a parent
// or an application nothing appears.
int DPreferencesError::ciDoPreferencesError(const char *fileName, const char *keyword, const char *line,
                                            const char *message, const char *lineNumber, MotifComponent *parent)
{
    MotifApplication *app = gSoup.application;
    if (!parent || !app) return 0;
    DPreferencesError *dialog = new DPreferencesError(parent, app);
    if (!dialog) return 0;
    dialog->ciSetTextFields(fileName, keyword, line, message, lineNumber);
    dialog->setApplicationModal();
    dialog->manage();
    dialog->done = 0;
    // The wait watches a member of the dialog, so the dialog has to exist until this call returns;
    // the delete therefore comes after it.
    app->ProcessEventAndWaitFor(&dialog->done);
    dialog->unmanage();
    delete dialog;
    return 0;
}

void DPreferencesError::ok_cb(Widget, void *clientData, void *)
{
    // Only the flag is set here, because ciDoPreferencesError is still waiting on it and does the
    // unmanaging and deleting itself. The cast relies on the constructor having passed this as the
    // button's client data.
    static_cast<DPreferencesError *>(clientData)->done = 1;
}
