// The panels both families of progress windows are built from (see dactpanel.h), laid out from the shared
// label, column and failed-row helpers of dactwin.h.
#include "client/unx/dactpanel.h"
#include "client/unx/dactwin.h"
#include "client/unx/motif/motdraw.h"
#include "client/unx/motif/motfixlabel.h"
#include "client/unx/motif/motlabel.h"
#include "client/unx/motif/motscroll.h"

// Lays out three panels, each with titles in one column and values in another, taking the texts
// from a layout structure and handing the created widgets back through the members of a second
// one, so that the caller can update them later. A title belongs to the value at the same
// position, so both columns are filled in the same order and with the same number of rows. Inner
// forms are arranged before the form that holds them.
void ciBuildSummaryRow(MotifLineForm *form, const DSummaryLayout &layout, void (*callback)(Widget, void *, void *),
                       void *data, MotifApplication *app, const DSummaryRow &r)
{
    MotifLineForm *row = nullptr, *titles = nullptr, *values = nullptr;
    form->addRowForm(row, layout.rowName);
    ciAddColumns(row, titles, values);
    r.objectTitle = ciAddTitleLabel(titles, layout.objectTitle);
    r.failedTitle = ciAddTitleLabel(titles, layout.failedTitle);
    r.statusTitle = ciAddTitleLabel(titles, layout.statusTitle);
    r.object = ciAddValueLabel(values, "pathname", "the-pathname", 'L');
    // The middle row yields two widgets: the helper is given r.failedCount for the count and
    // returns the button, which is tied to the caller's callback and data.
    r.failedButton = ciAddFailedRow(values, r.failedCount, layout.failedButton, callback, data, app);
    r.status = ciAddValueLabel(values, "statusMessage", "---------------", 'L');
    ciArrangeColumns(row, titles, values, 2);
}

// The left block nests its table inside a column form, so that the transfer lights can stand
// outside the title and value rows; the right block is a table by itself. The texts set here are
// placeholders until the caller updates the widgets.
void ciBuildTimesPanel(MotifLineForm *panel, const DTimesLayout &layout, MotifApplication *app, const DTimesPanel &p)
{
    MotifLineForm *left = nullptr, *leftTable = nullptr, *leftTitles = nullptr, *leftValues = nullptr;
    panel->addColumnForm(left, layout.leftName);
    left->addRowForm(leftTable, layout.leftTableName);
    ciAddColumns(leftTable, leftTitles, leftValues);
    p.elapsedTitle = ciAddTitleLabel(leftTitles, layout.elapsedTitle);
    p.statusTitle = ciAddTitleLabel(leftTitles, layout.statusTitle);
    p.elapsed = new MotifTimeDisplay(leftValues, layout.elapsedName, layout.elapsedDigits, 'L');
    *leftValues += p.elapsed;
    p.status = ciAddValueLabel(leftValues, "statusMessage", layout.statusPlaceholder, 'L');
    ciArrangeColumns(leftTable, leftTitles, leftValues, 2);
    p.lights = new MotifMultiIcon(left, "modemlightsdrawingarea", ciTransferLights, 3, app);
    *left += p.lights;
    left->Arrange('C', 0);
    panel->addCharSpace(1);
    panel->addSeparator('S');
    panel->addCharSpace(1);
    MotifLineForm *right = nullptr, *rightTitles = nullptr, *rightValues = nullptr;
    panel->addRowForm(right, layout.rightName);
    ciAddColumns(right, rightTitles, rightValues);
    p.rateTitle = ciAddTitleLabel(rightTitles, layout.rateTitle);
    p.aggregateTitle = ciAddTitleLabel(rightTitles, layout.aggregateTitle);
    p.bytesTitle = ciAddTitleLabel(rightTitles, layout.bytesTitle);
    // The compression row is optional and the layout's title alone decides it. Its two targets are
    // pointers followed only under this test, so a layout with this title needs both
    // compressionTitle and compression to be set.
    if (layout.compressionTitle) *p.compressionTitle = ciAddTitleLabel(rightTitles, layout.compressionTitle);
    p.rate = ciAddValueLabel(rightValues, "transferRate", "  0 Kb/sec", 'L');
    p.aggregate = ciAddValueLabel(rightValues, "aggregateRate", "  0 Kb/sec", 'L');
    p.bytes = ciAddValueLabel(rightValues, layout.bytesName, "0 KBytes", 'L');
    // Tests the same condition as the title did, so the two columns end up with four rows each, or
    // three each.
    if (layout.compressionTitle) {
        *p.compression = new MotifFixedLabel(rightValues, "commpressionRatio", "^0^0^0 %", "  0 %", 'L');
        *rightValues += *p.compression;
    }
    ciArrangeColumns(right, rightTitles, rightValues, 2);
    panel->Arrange('R', 4);
}

void ciBuildObjectPanel(MotifLineForm *panel, const DObjectLayout &layout, const DObjectPanel &p)
{
    MotifLineForm *titles = nullptr, *values = nullptr;
    ciAddColumns(panel, titles, values);
    p.pathTitle = ciAddTitleLabel(titles, layout.pathTitle);
    p.nameTitle = ciAddTitleLabel(titles, layout.nameTitle);
    // A blank title keeps the columns level: the third value row holds the bar and the size, which
    // have no title of their own.
    ciAddValueLabel(titles, "", " ", 'R');
    p.path = ciAddValueLabel(values, "pathname", " ", 'L');
    p.name = ciAddValueLabel(values, "filename", " ", 'L');
    MotifLineForm *barRow = nullptr;
    values->addRowForm(barRow, layout.barRowName);
    p.bar = new MotifScale(barRow, layout.barName, 'R', 0, 1);
    *barRow += p.bar;
    barRow->addCharSpace(2);
    p.size = ciAddValueLabel(barRow, "fileSize", "MMMMMMMMMMMM", 'L');
    // The order matters: the label is created with twelve wide letters, its size is then frozen,
    // and only then is the text blanked. Blanking it first would let the label shrink, leaving no
    // room reserved for the size shown later.
    p.size->allowRecomputeSize(0);
    p.size->setLabel(" ");
    barRow->Arrange('R', 0);
    ciArrangeColumns(panel, titles, values, layout.spacing);
}
