// The object information window: name, kind, size, path, dates, management class, owner and group of one
// node of a file-system tree, beside the node's icon. The selection windows and the find results window open
// it for their highlighted node, keep it, and refill it while it is shown whenever the highlight changes.
#pragma once
#include "client/unx/dbasewin.h"

struct DcgBaseNode;
class DcgFileSystemTree;
class MotifIcon;
class MotifLabel;

constexpr int DOBJINFO_LINES = 11;
constexpr int DOBJINFO_TEXT = 256;

class DObjInformation : public DBaseWindow {
public:
    DBaseWindow *owner;
    MotifLabel *captions[DOBJINFO_LINES - 1]; // caption lines 1 to 10
    MotifLabel *values[DOBJINFO_LINES];       // value lines 0 to 10
    MotifIcon *icon;
    char *name;
    int volume; // 1 while a file-space node is shown
    char ownerText[DOBJINFO_TEXT];
    char groupText[DOBJINFO_TEXT];
    char changeText[DOBJINFO_TEXT];
    DcgBaseNode *node;

    DObjInformation(MotifComponent *parent, DcgFileSystemTree *tree);
    ~DObjInformation() override;

    // Builds the window with parent as parent, records the owner and shows it; the tree is not used.
    static DObjInformation *ciCreateObjInformation(MotifComponent *parent, DBaseWindow *owner, DcgFileSystemTree *tree);
    static DObjInformation *CreateObjInformation(MotifComponent *parent, DcgFileSystemTree *tree);
    // Shows the node (the caller's view row and tree); all null shows the empty state.
    void ciSetData(DcgBaseNode *node, void *row, DcgFileSystemTree *tree);
    void CloseButton();
    static void close_cb(Widget, void *clientData, void *);
};
