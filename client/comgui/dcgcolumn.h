// Value classes shared by the selection windows and their list views: the columns of a view (title, width,
// visibility, which column is sorted and in which direction) and one date and time with its display text.
#pragma once
#include "common/ut/dates.h"
#include "common/ut/vrktypes.h"
#include <cstdint>

struct LinkedList_t;
struct llNode_t;

// Which data a column shows (the views give the values); it identifies the column in its list.
typedef int32_t cgColItemType_t;
// Direction of a column's sort marker.
enum vrSortType_t : int32_t { sortTypeNone = 0, sortTypeAscending = 1, sortTypeDescending = 2 };
// Alignment of a column's text.
typedef int32_t cgColJustification_t;

constexpr unsigned DCG_COLUMN_TITLE_SIZE = 64;

class DcgColHeadItem {
public:
    cgColItemType_t itemType;
    vrSortType_t sortType;
    uint32_t width; // pixels
    uint32_t visible;
    uint32_t sorted;
    cgColJustification_t justification;
    char title[DCG_COLUMN_TITLE_SIZE]; // at most 63 characters; a longer title is cut

    DcgColHeadItem();
    DcgColHeadItem(const char *title, unsigned int width, vrSortType_t sortType, cgColItemType_t itemType,
                   cgColJustification_t justification);
    virtual ~DcgColHeadItem() = default;
};

class DcgColumnHeaderList {
public:
    uint32_t totalWidth;   // of every column, shown or not
    LinkedList_t *columns; // made by the first cgAddColumn; owns the columns
    llNode_t *iterator;    // the column last handed out; null before the first
    vrBool_t sortedMode;   // the header shows the sort marker

    DcgColumnHeaderList();
    virtual ~DcgColumnHeaderList();
    DcgColumnHeaderList(const DcgColumnHeaderList &) = delete;
    DcgColumnHeaderList &operator=(const DcgColumnHeaderList &) = delete;

    // Takes ownership and appends -> 0, or 102 with the list as it was (the column is then the caller's).
    int cgAddColumn(DcgColHeadItem *column);
    void cgPrimeIterator() { iterator = nullptr; }
    // The next column, null at the end. The searches below reset the iterator.
    DcgColHeadItem *cgGetNextColumn();
    // The first column of the item type gets the width; no such column: nothing.
    void cgSetColumnWidth(cgColItemType_t itemType, unsigned int width);
    // 0 when there is no such column.
    unsigned int cgGetColumnWidth(cgColItemType_t itemType);
    // Marks every column of the item type sorted and every other one not.
    void setSortedItem(cgColItemType_t itemType);
    void setSortedMode(vrBool_t mode) { sortedMode = mode; }
    vrBool_t getSortedMode() const { return sortedMode; }
};

class DcgDateTime {
public:
    vrDate_t dateTime;
    char *dateTimeString; // owned; null until a date is set

    DcgDateTime();
    explicit DcgDateTime(vrDate_t date);
    virtual ~DcgDateTime();
    DcgDateTime(const DcgDateTime &) = delete;
    DcgDateTime &operator=(const DcgDateTime &) = delete;

    // Stores the date and makes its display text: date and time in the user's formats, one blank between.
    virtual void cgSetDateTime(vrDate_t date);
    virtual vrDate_t cgGetDateTime();
    virtual char *cgGetDateTimeString();
};
