// The row drawing engines. Pictures come from the icon library once per engine, at the size of the first row
// drawn, as server-side pixmaps (each row picture twice: as stored, and with its background slot drawn in the
// highlight colour); a row is then pixmap copies, lines and one string per column.
#include "client/unx/dlistdraw.h"
#include "client/comgui/dcgappst.h"
#include "client/comgui/dcgfstree.h"
#include "client/comgui/dcgsoup.h"
#include "client/unx/motif/geometry.h"
#include "client/unx/motif/icon.h"
#include "client/unx/motif/motapp.h"
#include "common/com/sessobj.h"
#include "common/fio/fioattr.h"
#include "common/pol/polset.h"
#include "common/ut/dates.h"
#include "common/ut/numfmt.h"
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// Indexes into the application's colour table, turned into X pixels by pixel(). Red marks excluded
// files and the pointer of the directory shown in the file list; blue fills the sort arrows.
constexpr int kBackground = 0, kForeground = 1, kRed = 4, kBlue = 6;
// The inactive state of a stored version.
constexpr uint8_t kVersionInactive = 2;

// The position here, not the state's value, is the index into selectionPictures.
// ciDrawSelectionSymbol maps states to these positions, so a change of order has to be made in
// both places.
constexpr const char *kSelectionNames[4] = {"selectf", "selectp", "selectn", "selecta"}; // states 2, 1, 0, 3
// Name i fills folderPictures[2 * i] (normal) and [2 * i + 1] (highlighted). This order differs
// from the FOLDER_ values; kFolderIndex in ciDrawDirectoryLines translates between the two.
constexpr const char *kFolderNames[6] = {"qumfold1", "qumfold2", "machine", "drive", "network", "descrip"};

// Null for a missing context as well as a missing application. The helpers built on it then fall
// back to pixel 0, make no pictures and print no trace.
MotifApplication *appOf(MotifDrawingContext *ctx) { return ctx && ctx->application ? ctx->application : nullptr; }

unsigned long pixel(MotifDrawingContext *ctx, int index)
{
    MotifApplication *app = appOf(ctx);
    return app ? app->getPixelForIndex(index) : 0;
}

// The font's height doubles as the horizontal indent per tree level. Without a font it is 0, so
// rows of every level start at the same x.
int unit(MotifDrawingContext *ctx) { return ctx && ctx->font ? ctx->font->ascent + ctx->font->descent : 0; }

// Sets the font together with the foreground, so text drawn afterwards does not depend on what the
// graphics context last held. The context must not be null here.
void setColour(MotifDrawingContext *ctx, int index)
{
    XSetForeground(ctx->display, ctx->gc, pixel(ctx, index));
    if (ctx->font) XSetFont(ctx->display, ctx->gc, ctx->font->fid);
}

void text(MotifDrawingContext *ctx, int x, int y, const char *s)
{
    if (s && *s) MotUtilDrawString(ctx, x, y, s);
}

void debug(MotifDrawingContext *ctx, const char *label, int value)
{
    if (MotifApplication *app = appOf(ctx)) app->printInfoNumber(label, value);
}

// The picture's size for a row height and how far it is moved to stay centred.
void symbolSize(int h, int *size, int *offset)
{
    // Integer arithmetic throughout. A row height of 20 gives 16, which becomes size 12 with
    // offset 2; a height of 30 gives 24, which is kept with offset 0; a height of 10 gives 8, also
    // kept.
    int s = h * 80 / 100;
    if (s > 12 && s < 24) {
        *size = 12;
        *offset = (s - 12) / 2;
    } else {
        *size = s;
        *offset = 0;
    }
}

void copyPicture(MotifDrawingContext *ctx, Pixmap p, int size, int x, int y)
{
    // A picture that could not be made is 0 and is skipped, so the row just shows its background
    // at that place.
    if (p && size > 0) XCopyArea(ctx->display, p, ctx->drawable, ctx->gc, 0, 0, size, size, x, y);
}

// Background and text colour of a row.
int rowColours(Range &row, DDrawOptions *o, MotifDrawingContext *ctx)
{
    // Highlighting swaps the two colours: the row is filled with the foreground colour and the
    // returned text colour is the background one. Null options count as not highlighted. The fill
    // covers the whole row, so it has to come before any other drawing in it.
    const bool lit = o && o->highlighted == 1;
    DListDrawingEngineBase::FillRect(&row, pixel(ctx, lit ? kForeground : kBackground), ctx);
    return lit ? kBackground : kForeground;
}

DcgObjectNode *objectNode(void *node)
{
    auto *n = static_cast<DcgBaseNode *>(node);
    if (!n) return nullptr;
    // The downcast is done for these three types only. Other nodes give null, and callers then
    // treat them as having no attributes.
    switch (n->type) {
    case nodeVolume:
    case nodeDirectory:
    case nodeFile: return static_cast<DcgObjectNode *>(n);
    default: return nullptr;
    }
}

// 0 when the node's stored version is inactive (the inactive-version picture is shown), else 1.
vrBool_t activeOf(void *node)
{
    DcgObjectNode *n = objectNode(node);
    // A node that is no object node, or has no server attributes, counts as active, so only a
    // known inactive version gets the picture.
    return n && n->serverAttrib && n->serverAttrib->state == kVersionInactive ? bFalse : bTrue;
}

void fillTriangle(MotifDrawingContext *ctx, XPoint (&points)[3], int colour)
{
    // The fill colour stays set in the graphics context afterwards; callers call setColour again
    // before they draw text.
    XSetForeground(ctx->display, ctx->gc, pixel(ctx, colour));
    XFillPolygon(ctx->display, ctx->drawable, ctx->gc, points, 3, Convex, CoordModeOrigin);
}

void drawLine(MotifDrawingContext *ctx, int x1, int y1, int x2, int y2)
{
    XDrawLine(ctx->display, ctx->drawable, ctx->gc, x1, y1, x2, y2);
}

} // namespace

void DDrawOptions::setLineLevel(unsigned level, bool on)
{
    if (level >= DDRAW_LINE_LEVELS) return;
    // Level 10, for example, is bit 2 of byte 1, so the mask is 0x04. Levels from
    // DDRAW_LINE_LEVELS on were dropped above, which keeps the index inside the array.
    const uint8_t bit = static_cast<uint8_t>(1u << (level % 8));
    if (on) lineLevels[level / 8] |= bit;
    else lineLevels[level / 8] &= static_cast<uint8_t>(~bit);
}

bool DDrawOptions::lineLevel(unsigned level) const
{
    // A level out of range reads as no line, matching the setter that ignores it. The shift binds
    // tighter than the mask, so the wanted bit is moved to position 0 and then tested.
    return level < DDRAW_LINE_LEVELS && (lineLevels[level / 8] >> (level % 8) & 1) != 0;
}

int ciCentredBaseline(MotifDrawingContext *ctx, int top, int height)
{
    const int ascent = ctx && ctx->font ? ctx->font->ascent : 0;
    const int descent = ctx && ctx->font ? ctx->font->descent : 0;
    // With top 100, height 20, ascent 12 and descent 4 the baseline is 100 + 28 / 2 = 114: the
    // text reaches from 102 to 118, two pixels from either edge. Without a font the result is the
    // middle of the rectangle.
    return top + (height + ascent - descent) / 2;
}

const char *ciShownName(const char *name)
{
    if (!name) return "";
    // The result points into the caller's string and lives only as long as it does. "/home" is
    // shown as "home", while the root "/" stays, as it would otherwise be empty.
    return name[0] == '/' && name[1] ? name + 1 : name;
}

// ---- The base: pictures, geometry, symbols and lines

DListDrawingEngineBase::DListDrawingEngineBase()
    : displayPath(bFalse), pathText(nullptr), selectionLoaded(0), selectionPictures{},
      inactiveLoaded(0), inactivePictures{}, folderLoaded(0), folderPictures{}, display(nullptr), pictureSize(0)
{
}

// Freeing goes through the stored display, so that connection must still be open when an engine is
// deleted after it has made pictures.
DListDrawingEngineBase::~DListDrawingEngineBase() { freePictures(); }

void DListDrawingEngineBase::freePictures()
{
    // The display is stored by makePictures, so an engine that never got that far has nothing to
    // free.
    if (!display) return;
    auto release = [this](Pixmap *pictures, int count, int &loaded) {
        if (!loaded) return;
        for (int i = 0; i < count; ++i)
            if (pictures[i]) XFreePixmap(display, pictures[i]);
        // Clearing the flag keeps a second call from freeing the same pixmaps again, and lets
        // makePictures fill the set anew. pictureSize is kept, so a new set would get the old
        // size.
        loaded = 0;
    };
    release(selectionPictures, 4, selectionLoaded);
    release(inactivePictures, 2, inactiveLoaded);
    release(folderPictures, 12, folderLoaded);
}

void DListDrawingEngineBase::makePictures(MotifDrawingContext *ctx, int rowHeight)
{
    // Called before pictures are drawn, so this test makes all calls but the first successful one
    // cheap. The flags tell that a set was attempted, not that each picture exists: a failed
    // picture stays 0 and is not tried again.
    if (selectionLoaded && inactiveLoaded && folderLoaded) return;
    MotifApplication *app = appOf(ctx);
    // Leaves the flags at 0, so a later call with an application can still make the pictures.
    if (!app) return;
    display = ctx->display;
    int offset = 0;
    // The size is fixed by the first row that gives a positive one. Rows of another height later
    // reuse these pictures and only work out their own offset; the offset found here is dropped.
    if (!pictureSize) symbolSize(rowHeight, &pictureSize, &offset);
    // A row height of 1 gives size 0. Nothing is marked as loaded then, and the next row tries
    // again.
    if (pictureSize <= 0) return;
    // The same pixel rowColours fills a highlighted row with, so the background slot of a
    // highlighted picture blends into its row.
    const unsigned long highlight = app->getPixelForIndex(kForeground);
    auto make = [&](const char *name, bool highlighted) {
        return MotUtilIconToPixmap(name, app, app->screenBitsize, pictureSize, pictureSize, kIconExact, nullptr,
                                   nullptr, highlighted ? 1 : 0, highlight);
    };
    if (!selectionLoaded) {
        for (int i = 0; i < 4; ++i) selectionPictures[i] = make(kSelectionNames[i], false);
        selectionLoaded = 1;
    }
    if (!inactiveLoaded) {
        inactivePictures[0] = make("inact12", false);
        inactivePictures[1] = make("inact12", true);
        inactiveLoaded = 1;
    }
    if (!folderLoaded) {
        for (int i = 0; i < 6; ++i) {
            folderPictures[2 * i] = make(kFolderNames[i], false);
            folderPictures[2 * i + 1] = make(kFolderNames[i], true);
        }
        folderLoaded = 1;
    }
}

void DListDrawingEngineBase::ciDrawCellContents(void *, Range &, DDrawOptions *, MotifDrawingContext *,
                                                DcgColumnHeaderList *)
{
}

int DListDrawingEngineBase::ciGetCellWidth(void *, Range &, DDrawOptions *, MotifDrawingContext *) { return -1; }

void DListDrawingEngineBase::ciChangeDirSymbol(void *, Range, vrBool_t) {}

// This must agree with where ciDrawDirectoryLines puts the expand box, or clicks miss it. With h
// 20, u 16 and level 3 the square starts at 20 + 16 * 2 = 52 from the row's left edge.
int DListDrawingEngineBase::ciGetTreeSymRect(void *, Range *row, Range *out, MotifDrawingContext *ctx, int level)
{
    const int h = row->height;
    out->setXYWH(row->x1 + h + unit(ctx) * (level - 1), row->y1, h, h);
    return 1;
}

// Shares its origin with the folder picture in ciDrawDirectoryLines, so both must be changed
// together. With h 20, u 16 and level 3 it starts at 40 + 32 = 72 and is 40 wide.
int DListDrawingEngineBase::ciGetFolderSymRect(void *, Range *row, Range *out, MotifDrawingContext *ctx, int level)
{
    const int h = row->height;
    out->setXYWH(row->x1 + 2 * h + unit(ctx) * (level - 1), row->y1, 2 * h, h);
    return 1;
}

int DListDrawingEngineBase::ciGetSelSymRect(void *, Range *row, Range *out)
{
    out->setXYWH(row->x1, row->y1, row->height, row->height);
    return 1;
}

int DListDrawingEngineBase::ciGetNameRect(void *, Range *row, Range *out)
{
    const int h = row->height;
    // Takes all of the row to the right of 2h, whatever the node's level; no indent is added as in
    // the symbol rectangles.
    out->setXYWH(row->x1 + 2 * h, row->y1, row->width - 2 * h, h);
    return 1;
}

void DListDrawingEngineBase::ciDrawSelectionSymbol(Range *row, MotifDrawingContext *ctx, vrSelState_t state)
{
    const int h = row->height;
    makePictures(ctx, h);
    int size = 0, offset = 0;
    symbolSize(h, &size, &offset);
    // The pictures are held in the order of the states 2, 1, 0 and 3.
    int index = 2;
    // Whole, partly and contents pick their own picture; any other value keeps index 2, the
    // picture for nothing selected.
    switch (state) {
    case selContents: index = 0; break;
    case selPartly: index = 1; break;
    case selWhole: index = 3; break;
    default: break;
    }
    // With h 20 the margin is 2 and the offset 2, so a 12 pixel picture covers 4 to 16 and sits in
    // the middle of the square that ciGetSelSymRect reports. The size copied is the one the
    // pictures were made at, not the one worked out for this row.
    copyPicture(ctx, selectionPictures[index], pictureSize, row->x1 + h * 10 / 100 + offset,
                row->y1 + h * 10 / 100 + offset);
}

// Empty because ciDrawDirectoryLines draws the expand box. drawTreeRow still calls it, so a
// derived engine can override it to add a symbol.
void DListDrawingEngineBase::ciDrawHierSymbol(Range *, MotifDrawingContext *, vrBool_t, vrBool_t) {}

void DListDrawingEngineBase::ciDrawActiveSymbol(Range *row, DDrawOptions *options, MotifDrawingContext *ctx, int *x,
                                                vrBool_t active)
{
    const int h = row->height;
    // An active row draws nothing but still gives up the space, so the names of active and
    // inactive rows start at the same x.
    if (active == bFalse) {
        makePictures(ctx, h);
        int size = 0, offset = 0;
        symbolSize(h, &size, &offset);
        const int variant = options && options->highlighted == 1 ? 1 : 0;
        copyPicture(ctx, inactivePictures[variant], pictureSize, *x + h * 10 / 100 + offset,
                    row->y1 + h * 10 / 100 + offset);
    }
    *x += h;
}

void DListDrawingEngineBase::ciDrawDirectoryLines(Range &row, MotifDrawingContext *ctx, DDrawOptions *o)
{
    // The line of level k runs at X + h + u * k - u / 2, half a unit left of that level's symbol.
    // The options must not be null.
    const int X = row.x1, Y = row.y1, h = row.height, u = unit(ctx), L = o->nestingLevel;
    const int textColour = o->highlighted == 1 ? kBackground : kForeground;
    setColour(ctx, textColour);
    // Lines of the ancestors' levels, passing through at full height so that the pieces drawn by
    // neighbouring rows join up.
    for (int k = 0; k <= L - 2; ++k)
        if (o->lineLevel(static_cast<unsigned>(k))) {
            const int x = X + h + u * k - u / 2;
            drawLine(ctx, x, Y, x, Y + h);
        }
    const int own = L - 1;
    if (own >= 0) {
        const int x = X + h + u * own - u / 2;
        // The node's own level. With the bit set the line goes on to the row below and a branch
        // leaves it at half height. With h 20, u 16 and L 2 it stands at X + 28 and the branch
        // ends at X + 36, the left edge of the tree symbol.
        if (o->lineLevel(static_cast<unsigned>(own))) {
            drawLine(ctx, x, Y, x, Y + h);
            drawLine(ctx, x, Y + h / 2, x + u / 2, Y + h / 2);
        } else if (own > 0) {
            // The line ends at this row: it stops at half height and turns into the branch,
            // forming a corner. Level 0 without its bit gets no line at all.
            drawLine(ctx, x, Y, x, Y + h / 2);
            drawLine(ctx, x, Y + h / 2, x + u / 2, Y + h / 2);
        }
    }
    // A short piece below the symbols down to the row's bottom. Its x is the one a child at level
    // L + 1 uses for its own line, so it meets the first child's line in the next row.
    if (o->expanded && o->hasVisibleChild) {
        const int x = X + h + u * L - u / 2;
        drawLine(ctx, x, Y + u * 10 / 100 + h * 80 / 100, x, Y + h);
    }
    // The expand box: a minus for a node that can be expanded, a plus while it is collapsed.
    const int bx = X + h + u * (L - 1) + u * 20 / 100, by = Y + u * 20 / 100, b = h * 60 / 100;
    XDrawRectangle(ctx->display, ctx->drawable, ctx->gc, bx, by, b, b);
    if (o->collapsable) {
        drawLine(ctx, bx + b * 20 / 100, by + b * 50 / 100, bx + b * 80 / 100, by + b * 50 / 100);
        if (!o->expanded) drawLine(ctx, bx + b * 50 / 100, by + b * 20 / 100, bx + b * 50 / 100, by + b * 80 / 100);
    }
    // The folder picture of the row's kind: machine, drive, network, description, closed or open folder.
    static constexpr int kFolderIndex[6] = {2, 3, 4, 5, 0, 1};
    // Bounds the index into kFolderIndex; a kind outside 0 to 5 draws no picture.
    if (o->folderSymbolKind >= 0 && o->folderSymbolKind <= 5) {
        makePictures(ctx, h);
        int size = 0, offset = 0;
        symbolSize(h, &size, &offset);
        // An open folder (5) maps to name 1, so its highlighted picture is 2 * 1 + 1 = 3.
        const int picture = 2 * kFolderIndex[o->folderSymbolKind] + (o->highlighted == 1 ? 1 : 0);
        copyPicture(ctx, folderPictures[picture], pictureSize, X + 2 * h + u * (L - 1) + u * 5 / 100 + offset,
                    Y + u * 10 / 100 + offset);
    }
}

// Only the pointer is kept, so the string must stay valid as long as the engine may draw.
// ciColumnText reads both values.
void DListDrawingEngineBase::ciDisplayPath(vrBool_t on, char *path)
{
    displayPath = on;
    pathText = path;
}

int DListDrawingEngineBase::ciGetIndendOffset(Range &, MotifDrawingContext *ctx, unsigned short n)
{
    debug(ctx, "Nesting Offset", unit(ctx));
    return unit(ctx) * n;
}

void DListDrawingEngineBase::FillRect(Range *area, unsigned int colour, MotifDrawingContext *ctx)
{
    // Xlib takes unsigned sizes, so a negative width or height would turn into a huge one; such
    // areas are skipped. The colour stays set as the foreground afterwards.
    if (!area || !ctx || area->width <= 0 || area->height <= 0) return;
    XSetForeground(ctx->display, ctx->gc, colour);
    XFillRectangle(ctx->display, ctx->drawable, ctx->gc, area->x1, area->y1, static_cast<unsigned>(area->width),
                   static_cast<unsigned>(area->height));
}

void FillRect(Range *area, unsigned int colour, MotifDrawingContext *ctx)
{
    DListDrawingEngineBase::FillRect(area, colour, ctx);
}

void DListDrawingEngineBase::ciSetClipRectangle(MotifDrawingContext *ctx, Range *area)
{
    if (!ctx || !area) return;
    int x = area->x1, y = area->y1, w = area->width, h = area->height;
    // The part left of 0 is cut from the width, so the right edge stays put: x -5 with width 20
    // becomes x 0 with width 15. The same is done for y and the height.
    if (x < 0) {
        w += x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        y = 0;
    }
    // An area wholly left of or above the origin ends up negative here. It has to become 0 before
    // the cast to unsigned short, which would make it a large rectangle.
    if (w < 0) w = 0;
    if (h < 0) h = 0;
    XRectangle r{static_cast<short>(x), static_cast<short>(y), static_cast<unsigned short>(w),
                 static_cast<unsigned short>(h)};
    // An empty rectangle clips everything away.
    XSetClipRectangles(ctx->display, ctx->gc, 0, 0, &r, w > 0 && h > 0 ? 1 : 0, Unsorted);
}

void DListDrawingEngineBase::ciSetClipRectangle(MotifDrawingContext *ctx)
{
    // The clip stays in the graphics context until it is removed, so a caller that set a rectangle
    // has to call this before drawing outside it.
    if (ctx) XSetClipMask(ctx->display, ctx->gc, None);
}

void DListDrawingEngineBase::DrawBackground(Range *area, MotifDrawingContext *ctx)
{
    FillRect(area, pixel(ctx, kBackground), ctx);
}

// The background is painted first as it covers everything else. directoryRules turns on the
// shortened name, the pointer and the inactive-version picture. The options must not be null,
// although rowColours would accept that.
void DListDrawingEngineBase::drawTreeRow(void *node, Range &row, DDrawOptions *o, MotifDrawingContext *ctx,
                                         bool directoryRules)
{
    auto *n = static_cast<DcgBaseNode *>(node);
    const int textColour = rowColours(row, o, ctx);
    const int X = row.x1, Y = row.y1, h = row.height, u = unit(ctx), L = o->nestingLevel;
    const char *name = n && n->name ? n->name : "";
    if (directoryRules) name = ciShownName(name);
    // Without a name the text, pointer and version picture are left out; the selection symbol,
    // lines and folder picture are still drawn.
    if (*name) {
        setColour(ctx, textColour);
        int x = X + 3 * h + u * L;
        if (directoryRules) {
            if (o->shownInFileList) {
                // The pointer fills the h wide space before the name, with a margin of 30 per
                // cent: for h 20 it reaches from x - 14 to its tip at x - 6. It is placed before
                // ciDrawActiveSymbol moves x.
                const int d = h * 30 / 100;
                XPoint points[3] = {{static_cast<short>(x - h + d), static_cast<short>(Y + d)},
                                    {static_cast<short>(x - h + d), static_cast<short>(Y + h - d)},
                                    {static_cast<short>(x - d), static_cast<short>(Y + h / 2)}};
                fillTriangle(ctx, points, kRed);
                setColour(ctx, textColour);
            }
            // Moves x on by h, so the name has to be drawn after it.
            if (o->activeSymbolEnabled) ciDrawActiveSymbol(&row, o, ctx, &x, activeOf(node));
        }
        text(ctx, x, ciCentredBaseline(ctx, Y, h), name);
    }
    ciDrawSelectionSymbol(&row, ctx, n ? n->selection : selNone);
    ciDrawHierSymbol(&row, ctx, o->collapsable ? bTrue : bFalse, o->expanded ? bTrue : bFalse);
    ciDrawDirectoryLines(row, ctx, o);
}

int DListDrawingEngineBase::treeRowWidth(void *node, Range &row, MotifDrawingContext *ctx)
{
    auto *n = static_cast<DcgBaseNode *>(node);
    // The 3h stand for the symbols in front of the name; callers add the indent of the level,
    // which gives the start of the name in drawTreeRow plus its text. The stored name is measured,
    // including a leading "/".
    return MotUtilTextWidth(ctx, n && n->name ? n->name : "") + 3 * row.height;
}

// ---- Directories, volumes and other nodes

void DListDrawingDirectory::ciDrawCellContents(void *node, Range &row, DDrawOptions *o, MotifDrawingContext *ctx,
                                               DcgColumnHeaderList *)
{
    debug(ctx, "diroffset without nesting level", 3 * row.height);
    drawTreeRow(node, row, o, ctx, true);
}

int DListDrawingDirectory::ciGetCellWidth(void *node, Range &row, DDrawOptions *o, MotifDrawingContext *ctx)
{
    return treeRowWidth(node, row, ctx) + unit(ctx) * (o ? o->nestingLevel : 0);
}

void DListDrawingVolume::ciDrawCellContents(void *node, Range &row, DDrawOptions *o, MotifDrawingContext *ctx,
                                            DcgColumnHeaderList *)
{
    drawTreeRow(node, row, o, ctx, true);
}

int DListDrawingVolume::ciGetCellWidth(void *node, Range &row, DDrawOptions *o, MotifDrawingContext *ctx)
{
    return treeRowWidth(node, row, ctx) + unit(ctx) * (o ? o->nestingLevel : 0);
}

void DListDrawingBaseNode::ciDrawCellContents(void *node, Range &row, DDrawOptions *o, MotifDrawingContext *ctx,
                                              DcgColumnHeaderList *)
{
    drawTreeRow(node, row, o, ctx, false);
}

int DListDrawingBaseNode::ciGetCellWidth(void *node, Range &row, DDrawOptions *o, MotifDrawingContext *ctx)
{
    return treeRowWidth(node, row, ctx) + unit(ctx) * (o ? o->nestingLevel : 0);
}

// ---- Files

namespace {

// The management class a file's column shows, or null.
const char *managementClass(const Attrib *attrib, int operation)
{
    // The policy is reached through the current session. If any link of that chain is missing, the
    // result is null and the column stays empty.
    Sess_o *s = gSoup.appState ? gSoup.appState->cgGetCurrentSession() : nullptr;
    PolicyObject *policy = s ? s->sessGetPolicy(s) : nullptr;
    if (!policy || !attrib) return nullptr;
    // Any one of the bits 0x80, 0x40 and 0x20 is enough.
    const bool bound = (attrib->flags & 0xE0) != 0;
    switch (operation) {
    case cliFuncBackup:
    case cliFuncSelective:
    case cliFuncArchive:
        if (bound) return psqGetMCName(policy, attrib->mcId, 0);
        // An unbound object shows a class only for an archive, taken from a lookup without a class
        // id. For the two backup operations its column stays empty.
        if (operation == cliFuncArchive) {
            pmMgmtClass *mc = psqGetMC(policy, nullptr, 0);
            return mc ? mc->name : nullptr;
        }
        return nullptr;
    // Other operations look the name up by the stored id whether or not the object is bound.
    default: return psqGetMCName(policy, attrib->mcId, 1);
    }
}

void timeText(int32_t seconds, char *out, size_t size)
{
    char buffer[64] = "";
    // The conversion function takes a pointer to time_t, which can be wider than the stored 32-bit
    // value, so a copy is passed and not the address of the field.
    const time_t t = seconds;
    dateTimeToString(&t, buffer);
    snprintf(out, size, "%s", buffer);
}

} // namespace

void DListDrawingFile::ciColumnText(void *node, DDrawOptions *options, cgColItemType_t type, bool firstName, char *out,
                                    size_t size)
{
    // Cleared first, so a column without data or of an unknown type yields an empty string. The
    // size must be at least 1.
    out[0] = '\0';
    auto *n = static_cast<DcgBaseNode *>(node);
    DcgObjectNode *object = objectNode(node);
    // Nodes other than volumes, directories and files have no attributes here, which leaves their
    // size and time columns empty.
    const Attrib *a = object ? object->attrib : nullptr;
    switch (type) {
    case COL_NAME:
        // With the path display on, only the first name column shows the name; a further one shows
        // the path set by ciDisplayPath.
        if (displayPath == bTrue && !firstName) snprintf(out, size, "%s", pathText ? pathText : "");
        else snprintf(out, size, "%s", ciShownName(n ? n->name : ""));
        break;
    case COL_PATH: snprintf(out, size, "%s", pathText ? pathText : ""); break;
    case COL_SIZE:
        if (a) {
            char field[32] = "";
            const char *shown = numFormatUint64ToMegKB(a->size, field, 12);
            snprintf(out, size, "%s", shown ? shown : "");
        }
        break;
    case COL_MODIFIED:
        if (a) timeText(a->plat.mtime, out, size);
        break;
    case COL_CHANGED:
        if (a) timeText(a->plat.ctime, out, size);
        break;
    case COL_ACCESSED:
        if (a) timeText(a->plat.atime, out, size);
        break;
    case COL_MGMTCLASS: {
        const char *mc = managementClass(a, options ? options->operationType : cliFuncNone);
        snprintf(out, size, "%s", mc ? mc : "");
        break;
    }
    case COL_DATE:
        // This date comes from the server attributes, unlike the size and times above, so an
        // object can have one without the other.
        if (object && object->serverAttrib) {
            char buffer[64] = "";
            dateNfDateToString(&object->serverAttrib->date1, buffer);
            snprintf(out, size, "%s", buffer);
        }
        break;
    default: break;
    }
}

void DListDrawingFile::ciDrawCellContents(void *node, Range &row, DDrawOptions *o, MotifDrawingContext *ctx,
                                          DcgColumnHeaderList *columns)
{
    auto *n = static_cast<DcgBaseNode *>(node);
    const int textColour = rowColours(row, o, ctx);
    const int X = row.x1, Y = row.y1, h = row.height, u = unit(ctx), L = o->nestingLevel;
    const int baseline = ciCentredBaseline(ctx, Y, h);
    int offset = 0;
    bool nameDrawn = false;
    if (columns) {
        // The position of the walk is held in the column list itself, so it has to be reset before
        // each pass, and nothing called inside the loop may walk the same list.
        columns->cgPrimeIterator();
        for (DcgColHeadItem *c = columns->cgGetNextColumn(); c; c = columns->cgGetNextColumn()) {
            // A hidden column takes no space. With widths 100, 70 (hidden) and 80 the third column
            // starts at X + 100.
            if (!c->visible) continue;
            const int left = X + offset, width = static_cast<int>(c->width);
            setColour(ctx, o->excluded ? kRed : textColour);
            Range clip;
            clip.setXYWH(left, Y, width, h);
            // Keeps a long text from running into the next column.
            ciSetClipRectangle(ctx, &clip);
            char shown[1280];
            switch (c->itemType) {
            case COL_NAME:
            case COL_PATH: {
                // The flag is true until a COL_NAME column has been drawn, which is how
                // ciColumnText tells the first name column from a later one.
                ciColumnText(node, o, c->itemType, !nameDrawn, shown, sizeof shown);
                if (c->itemType == COL_NAME) nameDrawn = true;
                // A flat list leaves only the square of the selection symbol free, a tree row also
                // its indent: with h 20, u 16 and L 2 the text starts at left + 20 or at left +
                // 72.
                int x = o->flatList ? left + h : left + 2 * h + u * L;
                if (!o->flatList) debug(ctx, "fileoffset", x - left);
                if (o->activeSymbolEnabled) ciDrawActiveSymbol(&row, o, ctx, &x, activeOf(node));
                setColour(ctx, o->excluded ? kRed : textColour);
                text(ctx, x, baseline, shown);
                // Placed by the row's left edge, not the column's, so the clip lets it show only
                // where this column covers that edge.
                ciDrawSelectionSymbol(&row, ctx, n ? n->selection : selNone);
                break;
            }
            case COL_SIZE:
            case COL_MODIFIED:
            case COL_CHANGED:
            case COL_ACCESSED:
            case COL_DATE:
            case COL_MGMTCLASS:
                ciColumnText(node, o, c->itemType, false, shown, sizeof shown);
                // The same indent as the header titles have outside sorted mode, so text and title
                // line up.
                text(ctx, left + h / 3, baseline, shown);
                break;
            default: break;
            }
            // Columns of a type not handled above still take up their width.
            offset += width;
        }
    }
    // Runs without columns too, so the next row or view does not inherit the clip of the last
    // cell.
    ciSetClipRectangle(ctx);
}

int DListDrawingFile::ciGetCellWidth(void *, Range &, DDrawOptions *, MotifDrawingContext *) { return -1; }

// ---- The column header

void ciDrawColumnHeaderContents(void *, Range &header, unsigned int, MotifDrawingContext *ctx,
                                DcgColumnHeaderList *columns)
{
    DListDrawingEngineBase::FillRect(&header, pixel(ctx, kBackground), ctx);
    setColour(ctx, kForeground);
    const int h = header.height, top = header.y1, bottom = header.y1 + header.height - 1;
    const int baseline = ciCentredBaseline(ctx, top, h);
    if (!columns) return;
    const bool sortedMode = columns->getSortedMode() == bTrue;
    // Sorted mode needs more room for the arrow. With h 20 the title starts at left + 10, while
    // the arrow covers left + 2 to left + 6.
    const int indent = sortedMode ? h / 2 : h / 3;
    int offset = 0;
    bool first = true;
    columns->cgPrimeIterator();
    for (DcgColHeadItem *c = columns->cgGetNextColumn(); c; c = columns->cgGetNextColumn()) {
        if (!c->visible) continue;
        const int left = header.x1 + offset, width = static_cast<int>(c->width);
        // Separators stand between visible columns only, so the first one gets none at its left.
        if (!first) drawLine(ctx, left, top, left, bottom);
        first = false;
        drawLine(ctx, header.x1, bottom, header.x1 + header.width - 1, bottom);
        // A column without a title gets no sort arrow either.
        if (c->title[0]) {
            Range clip;
            clip.setXYWH(left, top, width, h);
            DListDrawingEngineBase::ciSetClipRectangle(ctx, &clip);
            if (sortedMode && c->sorted) {
                int a = h / 3 - 1;
                // Made even so that the tip at half the width falls on a whole pixel. With h 20, a
                // is 5 and then 4.
                a -= a % 2;
                const short x0 = static_cast<short>(left + 2), ym = static_cast<short>(top + h / 2);
                const short sa = static_cast<short>(a);
                // y grows downwards, so ascending has its flat side on top and points down, and
                // descending points up. Any other sort type draws no arrow.
                if (c->sortType == sortTypeAscending) {
                    XPoint p[3] = {{x0, static_cast<short>(ym - sa)},
                                   {static_cast<short>(x0 + sa / 2), static_cast<short>(ym + sa)},
                                   {static_cast<short>(x0 + sa), static_cast<short>(ym - sa)}};
                    fillTriangle(ctx, p, kBlue);
                } else if (c->sortType == sortTypeDescending) {
                    XPoint p[3] = {{x0, static_cast<short>(ym + sa)},
                                   {static_cast<short>(x0 + sa), static_cast<short>(ym + sa)},
                                   {static_cast<short>(x0 + sa / 2), static_cast<short>(ym - sa)}};
                    fillTriangle(ctx, p, kBlue);
                }
                // The triangle left blue as the foreground; without this the title would be drawn
                // in blue.
                setColour(ctx, kForeground);
            }
            text(ctx, left + indent, baseline, c->title);
            // Must be undone before the next pass, whose separator and bottom line lie outside
            // this column's rectangle.
            DListDrawingEngineBase::ciSetClipRectangle(ctx);
        }
        offset += width;
    }
}
