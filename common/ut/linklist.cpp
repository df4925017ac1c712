// Linked list record with its operation slots, the ready-made comparisons and destructor, and the in-place
// natural merge sort used for lists and for any chain of elements that begin with their next pointer.
#include "common/ut/linklist.h"
#include "common/mem/vrkmem.h"
#include "common/ut/hooks.h"
#include <cstring>

namespace {

llNode_t *llNodeAlloc(void *data)
{
    auto *node = static_cast<llNode_t *>(VRK_MALLOC(sizeof(llNode_t)));
    if (node != nullptr) {
        node->next = nullptr;
        node->data = data;
    }
    return node;
}

void llNodeFree(LinkedList_t *list, llNode_t *node)
{
    if (list->destructor != nullptr) list->destructor(node->data);
    VRK_FREE(node);
}

int llIsEmpty(LinkedList_t *list) { return list->count == 0 ? 1 : 0; }

llNode_t *llInsertAtTop(LinkedList_t *list, void *data)
{
    llNode_t *node = llNodeAlloc(data);
    if (node == nullptr) return nullptr;
    node->next = list->head;
    list->head = node;
    if (list->tail == nullptr) list->tail = node;
    list->count++;
    return node;
}

llNode_t *llInsertAtBottom(LinkedList_t *list, void *data)
{
    llNode_t *node = llNodeAlloc(data);
    if (node == nullptr) return nullptr;
    if (list->tail != nullptr) list->tail->next = node;
    list->tail = node;
    if (list->head == nullptr) list->head = node;
    list->count++;
    return node;
}

int llDeleteItem(LinkedList_t *list, llNode_t *node)
{
    llNode_t *prev = nullptr;
    for (llNode_t *cur = list->head; cur != nullptr; prev = cur, cur = cur->next) {
        if (cur != node) continue;
        if (prev != nullptr) prev->next = cur->next;
        else list->head = cur->next;
        if (list->tail == cur) list->tail = prev;
        llNodeFree(list, cur);
        if (--list->count == 0) list->head = list->tail = nullptr;
        return 1;
    }
    return 0;
}

void llDeleteAllItems(LinkedList_t *list)
{
    llNode_t *cur = list->head;
    while (cur != nullptr) {
        llNode_t *next = cur->next;
        llNodeFree(list, cur);
        cur = next;
    }
    list->head = list->tail = nullptr;
    list->count = 0;
}

llNode_t *llFindItem(LinkedList_t *list, const void *key, llCompare_t compare)
{
    for (llNode_t *cur = list->head; cur != nullptr; cur = cur->next)
        if (compare(cur->data, key) == 0) return cur;
    return nullptr;
}

uint32_t llGetNumItems(LinkedList_t *list) { return list->count; }

void *llGetData(LinkedList_t *, llNode_t *node) { return node != nullptr ? node->data : nullptr; }

llNode_t *llGetNextItem(LinkedList_t *list, llNode_t *node) { return node == nullptr ? list->head : node->next; }

llNode_t *llGetItemAt(LinkedList_t *list, uint32_t index)
{
    if (index >= list->count) return nullptr;
    llNode_t *cur = list->head;
    while (index-- > 0) cur = cur->next;
    return cur;
}

llNode_t *llSortList(LinkedList_t *list, sortCompare_t compare, void *arg)
{
    list->head = static_cast<llNode_t *>(sortBinMerge(list->head, compare, arg));
    llNode_t *last = list->head;
    while (last != nullptr && last->next != nullptr) last = last->next;
    list->tail = last;
    return list->head;
}

// The chain's elements are arbitrary records whose first member is the next pointer.
void *nextOf(void *elem)
{
    void *next;
    memcpy(&next, elem, sizeof next);
    return next;
}

void setNext(void *elem, void *next) { memcpy(elem, &next, sizeof next); }

// The last element of the ascending run that starts at first.
void *runEnd(void *first, sortCompare_t compare, void *arg)
{
    void *cur = first;
    for (void *next = nextOf(cur); next != nullptr && compare(cur, next, arg) <= 0; next = nextOf(cur)) cur = next;
    return cur;
}

// Merges two terminated ascending chains a..aEnd and b..bEnd; on equal elements the one of a comes first.
// Returns the merged chain's first element and its last one in *last.
void *mergeRuns(void *a, void *aEnd, void *b, void *bEnd, sortCompare_t compare, void *arg, void **last)
{
    void *head = nullptr;
    void *tail = nullptr;
    auto append = [&](void *elem) {
        if (tail != nullptr) setNext(tail, elem);
        else head = elem;
        tail = elem;
    };
    while (a != nullptr && b != nullptr) {
        SwitchProcess(0);
        if (compare(a, b, arg) > 0) {
            void *next = nextOf(b);
            append(b);
            b = next;
        } else {
            void *next = nextOf(a);
            append(a);
            a = next;
        }
    }
    if (a != nullptr) {
        setNext(tail, a);
        *last = aEnd;
    } else {
        setNext(tail, b);
        *last = bEnd;
    }
    return head;
}

} // namespace

LinkedList_t *new_LinkedList(llDestructor_t destructor)
{
    auto *list = static_cast<LinkedList_t *>(VRK_MALLOC(sizeof(LinkedList_t)));
    if (list == nullptr) return nullptr;
    list->llIsEmpty = llIsEmpty;
    list->llInsertAtTop = llInsertAtTop;
    list->llInsertAtBottom = llInsertAtBottom;
    list->llDeleteItem = llDeleteItem;
    list->llDeleteAllItems = llDeleteAllItems;
    list->llFindItem = llFindItem;
    list->llGetNumItems = llGetNumItems;
    list->llGetData = llGetData;
    list->llGetNextItem = llGetNextItem;
    list->llGetItemAt = llGetItemAt;
    list->llSortList = llSortList;
    list->head = nullptr;
    list->tail = nullptr;
    list->count = 0;
    list->destructor = destructor;
    return list;
}

void delete_LinkedList(LinkedList_t *list)
{
    if (list == nullptr) return;
    llDeleteAllItems(list);
    VRK_FREE(list);
}

int ListSearchForPointer(const void *a, const void *b)
{
    auto x = reinterpret_cast<uintptr_t>(a);
    auto y = reinterpret_cast<uintptr_t>(b);
    return x == y ? 0 : (x < y ? 2 : 1);
}

int ListSearchForString(const void *a, const void *b)
{
    int c = strcmp(static_cast<const char *>(a), static_cast<const char *>(b));
    return c == 0 ? 0 : (c < 0 ? 2 : 1);
}

void StandardFreeDestructor(void *data)
{
    if (data != nullptr) VRK_FREE(data);
}

// Natural merge sort: each pass merges neighbouring ascending runs pairwise, so a chain that is one run costs a
// single scan. Merging only neighbours, with ties going to the earlier run, keeps equal elements in order.
void *sortBinMerge(void *first, sortCompare_t compare, void *arg)
{
    if (first == nullptr || nextOf(first) == nullptr) return first;
    for (;;) {
        void *outHead = nullptr;
        void *outTail = nullptr;
        unsigned groups = 0; // merged pairs of runs (or a last lone run) in this pass
        void *p = first;
        while (p != nullptr) {
            void *a = p;
            void *aEnd = runEnd(a, compare, arg);
            p = nextOf(aEnd);
            setNext(aEnd, nullptr);
            ++groups;
            void *merged = a;
            void *mergedEnd = aEnd;
            if (p != nullptr) {
                void *b = p;
                void *bEnd = runEnd(b, compare, arg);
                p = nextOf(bEnd);
                setNext(bEnd, nullptr);
                merged = mergeRuns(a, aEnd, b, bEnd, compare, arg, &mergedEnd);
            }
            if (outTail != nullptr) setNext(outTail, merged);
            else outHead = merged;
            outTail = mergedEnd;
        }
        if (groups == 1) return outHead;
        first = outHead;
    }
}
