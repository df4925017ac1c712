// Column descriptions of the list views and the date value with its display text.
#include "client/comgui/dcgcolumn.h"
#include "common/mem/vrkmem.h"
#include "common/ut/linklist.h"
#include <cstdio>
#include <cstring>
#include <new>

DcgColHeadItem::DcgColHeadItem()
    : itemType(0), sortType(sortTypeNone), width(0), visible(1), sorted(0), justification(1), title{}
{
}

DcgColHeadItem::DcgColHeadItem(const char *text, unsigned int columnWidth, vrSortType_t sort, cgColItemType_t item,
                               cgColJustification_t justify)
    : itemType(item), sortType(sort), width(columnWidth), visible(1), sorted(0), justification(justify), title{}
{
    snprintf(title, sizeof title, "%s", text ? text : "");
}

static void deleteColumn(void *data) { delete static_cast<DcgColHeadItem *>(data); }

DcgColumnHeaderList::DcgColumnHeaderList() : totalWidth(0), columns(nullptr), iterator(nullptr), sortedMode(bFalse) {}

DcgColumnHeaderList::~DcgColumnHeaderList()
{
    delete_LinkedList(columns);
    columns = nullptr;
}

int DcgColumnHeaderList::cgAddColumn(DcgColHeadItem *column)
{
    if (!column) return RC_INVALID_ARG;
    if (!columns && !(columns = new_LinkedList(deleteColumn))) return RC_NO_MEMORY;
    if (!columns->llInsertAtBottom(columns, column)) return RC_NO_MEMORY;
    totalWidth += column->width;
    return RC_OK;
}

DcgColHeadItem *DcgColumnHeaderList::cgGetNextColumn()
{
    if (!columns) return nullptr;
    iterator = columns->llGetNextItem(columns, iterator);
    return iterator ? static_cast<DcgColHeadItem *>(columns->llGetData(columns, iterator)) : nullptr;
}

void DcgColumnHeaderList::cgSetColumnWidth(cgColItemType_t itemType, unsigned int width)
{
    cgPrimeIterator();
    for (DcgColHeadItem *c; (c = cgGetNextColumn()) != nullptr;)
        if (c->itemType == itemType) {
            totalWidth = totalWidth - c->width + width;
            c->width = width;
            break;
        }
    cgPrimeIterator();
}

unsigned int DcgColumnHeaderList::cgGetColumnWidth(cgColItemType_t itemType)
{
    unsigned int width = 0;
    cgPrimeIterator();
    for (DcgColHeadItem *c; (c = cgGetNextColumn()) != nullptr;)
        if (c->itemType == itemType) {
            width = c->width;
            break;
        }
    cgPrimeIterator();
    return width;
}

void DcgColumnHeaderList::setSortedItem(cgColItemType_t itemType)
{
    cgPrimeIterator();
    for (DcgColHeadItem *c; (c = cgGetNextColumn()) != nullptr;) c->sorted = c->itemType == itemType ? 1 : 0;
    cgPrimeIterator();
}

DcgDateTime::DcgDateTime() : dateTime{}, dateTimeString(nullptr) {}

DcgDateTime::DcgDateTime(vrDate_t date) : dateTime{}, dateTimeString(nullptr) { DcgDateTime::cgSetDateTime(date); }

DcgDateTime::~DcgDateTime()
{
    if (dateTimeString) VRK_FREE(dateTimeString);
    dateTimeString = nullptr;
}

void DcgDateTime::cgSetDateTime(vrDate_t date)
{
    dateTime = date;
    if (dateTimeString) VRK_FREE(dateTimeString);
    dateTimeString = nullptr;
    nfDate network;
    dateVrdateToNfdate(&dateTime, &network);
    char dateText[16] = "", timeText[16] = "";
    dateFmt(&network, dateText, timeText);
    char joined[40];
    snprintf(joined, sizeof joined, "%s %s", dateText, timeText);
    dateTimeString = VRK_STRDUP(joined);
}

vrDate_t DcgDateTime::cgGetDateTime() { return dateTime; }

char *DcgDateTime::cgGetDateTimeString() { return dateTimeString; }
