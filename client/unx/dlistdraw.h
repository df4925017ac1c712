// The row drawing engines of the tree and file list views: a window creates one engine per node type and
// registers it with its tree, which hands it to the views and deletes it with the tree. An engine draws one
// row of a node (directories and file spaces, file spaces of the server's trees, machines and groups, files
// column by column) into the row's rectangle with the options the view filled, and answers where the row's
// clickable symbols lie, so that drawing and hit testing share one geometry. The module also paints column
// headers and holds the clipping and filling helpers that the list boxes use too.
//
// Geometry of a row at X, Y of height h, with u the font's height (ascent plus descent) and L the node's
// level: the selection symbol at (X, Y, h, h), the tree symbol at X + h + u(L - 1), the folder picture two h
// wide at X + 2h + u(L - 1), the name of a tree row from X + 3h + uL. Symbols are 80 per cent of h, made
// 12 x 12 (and centred) for sizes between 12 and 24.
#pragma once
#include "client/comgui/dcgcolumn.h"
#include "client/comgui/dcgtree.h"
#include <X11/Xlib.h>
#include <cstdint>

class Range;
struct MotifDrawingContext;

// Which data a column shows.
enum : cgColItemType_t {
    COL_NAME = 1,
    COL_SIZE = 2,
    COL_MODIFIED = 3,
    COL_CHANGED = 4,
    COL_MGMTCLASS = 6,
    COL_REASON = 8, // the first text of a list box row
    COL_PATH = 9,
    COL_DATE = 10, // backup date of a version, archive date, session date
    COL_FURTHER = 13,
    COL_ACCESSED = 14,
};

// The picture a tree row shows at its folder position.
enum : int32_t {
    FOLDER_MACHINE = 0,
    FOLDER_DRIVE = 1,
    FOLDER_NETWORK = 2,
    FOLDER_DESCRIPTION = 3,
    FOLDER_CLOSED = 4,
    FOLDER_OPEN = 5,
};

constexpr unsigned DDRAW_LINE_LEVELS = 32 * 8;

// What a view knows about the row it hands to an engine. Every field 0 but the operation.
struct DDrawOptions {
    int32_t highlighted = 0;
    int32_t flatList = 0; // the file list: no tree geometry
    int32_t collapsable = 0;
    int32_t expanded = 0;
    int32_t hasVisibleChild = 0;
    int32_t loaded = 0;
    int32_t shownInFileList = 0; // the directory whose contents the file list shows
    int32_t excluded = 0;        // the object is excluded from the operation (file list)
    int32_t activeSymbolEnabled = 0;
    int32_t nestingLevel = 0;
    int32_t operationType = cliFuncNone;
    // Bit k (bit k % 8 of byte k / 8) set: a vertical tree line passes this row at level k.
    uint8_t lineLevels[DDRAW_LINE_LEVELS / 8] = {};
    int32_t folderSymbolKind = 0;

    void setLineLevel(unsigned level, bool on);
    bool lineLevel(unsigned level) const;
};

class DListDrawingEngineBase : public DcgDrawingEngine {
public:
    vrBool_t displayPath;
    char *pathText; // the caller's; shown in the name and path columns of the find results
    int selectionLoaded;
    Pixmap selectionPictures[4]; // for the states 2, 1, 0, 3
    int inactiveLoaded;
    Pixmap inactivePictures[2]; // normal, highlighted
    int folderLoaded;
    Pixmap folderPictures[12]; // closed, open, machine, drive, network, description; each normal and highlighted
    Display *display;
    int pictureSize; // the size the pictures were made at

    DListDrawingEngineBase();
    DListDrawingEngineBase(const DListDrawingEngineBase &) = delete;
    DListDrawingEngineBase &operator=(const DListDrawingEngineBase &) = delete;
    // Frees the pictures that were made.
    ~DListDrawingEngineBase() override;

    virtual void ciDrawCellContents(void *node, Range &row, DDrawOptions *options, MotifDrawingContext *ctx,
                                    DcgColumnHeaderList *columns);
    // The width the row needs, -1 when the columns decide.
    virtual int ciGetCellWidth(void *node, Range &row, DDrawOptions *options, MotifDrawingContext *ctx);
    virtual void ciChangeDirSymbol(void *node, Range row, vrBool_t open);
    virtual int ciGetTreeSymRect(void *node, Range *row, Range *out, MotifDrawingContext *ctx, int level);
    virtual int ciGetFolderSymRect(void *node, Range *row, Range *out, MotifDrawingContext *ctx, int level);
    virtual int ciGetSelSymRect(void *node, Range *row, Range *out);
    virtual int ciGetNameRect(void *node, Range *row, Range *out);
    virtual void ciDrawSelectionSymbol(Range *row, MotifDrawingContext *ctx, vrSelState_t state);
    virtual void ciDrawHierSymbol(Range *row, MotifDrawingContext *ctx, vrBool_t collapsable, vrBool_t expanded);
    virtual void ciDrawDirectoryLines(Range &row, MotifDrawingContext *ctx, DDrawOptions *options);
    // The inactive-version picture at *x when active is 0; *x moves on by the row's height in every case.
    virtual void ciDrawActiveSymbol(Range *row, DDrawOptions *options, MotifDrawingContext *ctx, int *x,
                                    vrBool_t active);

    void ciDisplayPath(vrBool_t on, char *path);
    int ciGetIndendOffset(Range &row, MotifDrawingContext *ctx, unsigned short n);
    static void FillRect(Range *area, unsigned int pixel, MotifDrawingContext *ctx);
    // Clips to the rectangle, its negative part cut off; nothing is drawn when nothing is left of it.
    static void ciSetClipRectangle(MotifDrawingContext *ctx, Range *area);
    static void ciSetClipRectangle(MotifDrawingContext *ctx);
    void DrawBackground(Range *area, MotifDrawingContext *ctx);

protected:
    // A tree row of a directory, volume or other node: background, text, symbols and lines.
    void drawTreeRow(void *node, Range &row, DDrawOptions *options, MotifDrawingContext *ctx, bool directoryRules);
    int treeRowWidth(void *node, Range &row, MotifDrawingContext *ctx);
    void makePictures(MotifDrawingContext *ctx, int rowHeight);
    void freePictures();
};

// A tree's engine as the views draw with it: every engine a window installs in a tree is a list engine.
inline DListDrawingEngineBase *ciListEngine(DcgDrawingEngine *engine)
{
    return static_cast<DListDrawingEngineBase *>(engine);
}

class DListDrawingDirectory : public DListDrawingEngineBase {
public:
    void ciDrawCellContents(void *node, Range &row, DDrawOptions *options, MotifDrawingContext *ctx,
                            DcgColumnHeaderList *columns) override;
    int ciGetCellWidth(void *node, Range &row, DDrawOptions *options, MotifDrawingContext *ctx) override;
};

// File spaces of the restore, archive-delete and file-space delete windows; drawn as directories.
class DListDrawingVolume : public DListDrawingEngineBase {
public:
    void ciDrawCellContents(void *node, Range &row, DDrawOptions *options, MotifDrawingContext *ctx,
                            DcgColumnHeaderList *columns) override;
    int ciGetCellWidth(void *node, Range &row, DDrawOptions *options, MotifDrawingContext *ctx) override;
};

// Machines, groups and archive descriptions: the whole name, no pointer and no inactive-version picture.
class DListDrawingBaseNode : public DListDrawingEngineBase {
public:
    void ciDrawCellContents(void *node, Range &row, DDrawOptions *options, MotifDrawingContext *ctx,
                            DcgColumnHeaderList *columns) override;
    int ciGetCellWidth(void *node, Range &row, DDrawOptions *options, MotifDrawingContext *ctx) override;
};

class DListDrawingFile : public DListDrawingEngineBase {
public:
    void ciDrawCellContents(void *node, Range &row, DDrawOptions *options, MotifDrawingContext *ctx,
                            DcgColumnHeaderList *columns) override;
    int ciGetCellWidth(void *node, Range &row, DDrawOptions *options, MotifDrawingContext *ctx) override;
    // The text of a column of the row, as drawn (empty for a column that shows a picture or nothing).
    void ciColumnText(void *node, DDrawOptions *options, cgColItemType_t type, bool firstName, char *out, size_t size);
};

void FillRect(Range *area, unsigned int pixel, MotifDrawingContext *ctx);
// The column header of a view: titles with separating lines and, in sorted mode, the sort arrow of the sorted
// column. The first and third arguments are not used.
void ciDrawColumnHeaderContents(void *, Range &header, unsigned int, MotifDrawingContext *ctx,
                                DcgColumnHeaderList *columns);
// A text's baseline in a rectangle of the given top and height: centred by the font's ascent and descent.
int ciCentredBaseline(MotifDrawingContext *ctx, int top, int height);
// The name as tree rows show it: a leading "/" dropped from a name of two or more characters.
const char *ciShownName(const char *name);
