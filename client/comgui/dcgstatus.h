// The texts of a selection window's status line (what was opened, how far a load has come, what is being
// read or filtered) and the filter indicator, delivered to the window or to its controller as informs. Every
// operation that reports comes in a window form and a controller form; a null target only builds the text.
// Returned texts live in static buffers that the next call of the same operation overwrites.
#pragma once
#include <cstdint>

class DBaseWindow;
class DcgBaseController;
class DcgFileSystemTree;

// Kinds of custom status message.
enum MessageType_t : int32_t {
    msgTypeLoadEnd = 0,   // message 15783; switches the busy cursor off
    msgTypeAfterOpen = 1, // the text after opening a node (tree, node)
    msgTypeLoadCount = 2, // message 15782 with the path and the count; switches the busy cursor on
    msgTypeFiltering = 3, // message 15785 with the path: a node's new entries are being filtered
    msgTypeReading = 4,   // message 15784 with the path: a directory is being read
};

struct MessageSpec_t {
    uint16_t messageNumber; // the message of any other type
    void *pathOrTree;       // the path text (types 2 to 4, shortened in place) or the DcgFileSystemTree (type 1)
    void *node;             // type 1
    int32_t count;          // type 2
};

// Longest path a status text shows; longer ones are shortened in the middle.
constexpr uint16_t DCG_STATUS_PATH_LENGTH = 60;

class DcgStatusBar {
public:
    static char *cgMessageAfterOpen(DcgFileSystemTree *tree, void *node);
    // The same text; the target's filter indicator is set from whether a filter is in force for the node.
    static char *cgMessageAfterOpen(DBaseWindow *window, DcgFileSystemTree *tree, void *node);
    static char *cgMessageAfterOpen(DcgBaseController *controller, DcgFileSystemTree *tree, void *node);
    // Builds the text of the type and shows it in the target's status line.
    static char *cgCustomMessage(DBaseWindow *window, MessageType_t type, MessageSpec_t *spec);
    static char *cgCustomMessage(DcgBaseController *controller, MessageType_t type, MessageSpec_t *spec);
    static void cgUpdateFilterButton(DBaseWindow *window, int on);
    static void cgUpdateFilterButton(DcgBaseController *controller, int on);
    // The load callback the selection windows register: progress every fifth entry, the end at count -1.
    // context is the DcgBaseController. -> always 0.
    static int cgLoadTreeCallback(char *path, int count, void *context);
};
