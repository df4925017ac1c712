// The sorter of the tree model: puts one node's child list or pet list into an order and relinks it in the
// tree, so that the views, which draw lists in link order, show it sorted; or, as a custom list, collects
// handles, sorts them and hands them back one by one without touching the tree. The base compares names byte
// by byte; the views' comparators derive from it and compare by the column the user chose.
#pragma once
#include "common/ut/vrktypes.h"
#include <cstdint>

class DcgBaseTree;
struct DcgBaseNode;

struct SortBaseMode {
    uint32_t direction; // 1 descending, any other value ascending
    uint32_t key;       // the sort column, read by derived comparators
};

class SortBaseClass {
public:
    vrBool_t customList; // bTrue: entries are compared through CompareElements(void*, void*, DcgBaseTree*)
    uint32_t count;
    uint32_t capacity; // 0 when the array could not be allocated: nothing is ever added
    uint32_t cursor;
    void **array;
    SortBaseMode *mode;
    DcgBaseTree *tree;

    // A capacity below 2 becomes 2.
    explicit SortBaseClass(unsigned int capacity);
    virtual ~SortBaseClass();
    SortBaseClass(const SortBaseClass &) = delete;
    SortBaseClass &operator=(const SortBaseClass &) = delete;

    // Sorts first and its following siblings and relinks them in the tree; with recursive the child and pet
    // lists of every entry too.
    virtual void Sort(DcgBaseTree *tree, SortBaseMode *mode, void *first, vrBool_t recursive);
    // Negative when a goes first, 0 when equal, positive when b goes first.
    virtual int16_t CompareElements(DcgBaseNode *a, DcgBaseNode *b);
    virtual int16_t CompareElements(void *a, void *b, DcgBaseTree *tree);

    // Appends an entry; the array grows threefold when full, and an entry that finds no room is dropped.
    void cgAddNode(void *entry);
    // Sorts the collected entries without touching the tree; the cursor returns to the first entry.
    void cgSortCustomList(DcgBaseTree *tree, SortBaseMode *mode);
    // The entry at the cursor, advancing it; after the last one null, and the list is emptied.
    void *cgGetNextNode();

    void getAllSiblings(DcgBaseTree *tree, void *first);
    void putAllSiblings(DcgBaseTree *tree, void *first);
    void clearList() { count = 0; }
    void quicksort(unsigned int low, unsigned int high);

private:
    bool add(void *entry);
    int compare(void *a, void *b);
};
