// The client's general list: a singly linked list of opaque data pointers reached through operation slots in
// the list record, and the natural merge sort that orders any chain whose elements begin with their next pointer.
#pragma once
#include <cstdint>

struct llNode_t {
    llNode_t *next; // first member: a node chain can be sorted with sortBinMerge
    void *data;
};

typedef void (*llDestructor_t)(void *data);
// (node data, key) -> 0 equal, 2 first less, 1 first greater.
typedef int (*llCompare_t)(const void *a, const void *b);
// (element a, element b, argument) -> > 0 when a sorts after b, 0 equal, < 0 before.
typedef int (*sortCompare_t)(void *a, void *b, void *arg);

struct LinkedList_t {
    int (*llIsEmpty)(LinkedList_t *list);
    llNode_t *(*llInsertAtTop)(LinkedList_t *list, void *data);
    llNode_t *(*llInsertAtBottom)(LinkedList_t *list, void *data);
    int (*llDeleteItem)(LinkedList_t *list, llNode_t *node);
    void (*llDeleteAllItems)(LinkedList_t *list);
    llNode_t *(*llFindItem)(LinkedList_t *list, const void *key, llCompare_t compare);
    uint32_t (*llGetNumItems)(LinkedList_t *list);
    void *(*llGetData)(LinkedList_t *list, llNode_t *node);
    llNode_t *(*llGetNextItem)(LinkedList_t *list, llNode_t *node);
    llNode_t *(*llGetItemAt)(LinkedList_t *list, uint32_t index);
    llNode_t *(*llSortList)(LinkedList_t *list, sortCompare_t compare, void *arg);

    llNode_t *head;
    llNode_t *tail;
    uint32_t count;
    llDestructor_t destructor; // called with a node's data when the node is deleted, or null
};

// A new empty list, or null when memory runs out.
LinkedList_t *new_LinkedList(llDestructor_t destructor);
// Deletes every item (destructor called) and frees the list; null is ignored.
void delete_LinkedList(LinkedList_t *list);

// Ready-made comparisons for llFindItem: pointer values as unsigned numbers, or the texts by strcmp.
int ListSearchForPointer(const void *a, const void *b);
int ListSearchForString(const void *a, const void *b);
// Destructor for lists whose data are blocks of the checked heap.
void StandardFreeDestructor(void *data);

// Sorts the chain starting at first (each element begins with its next pointer) in place, keeping elements
// that compare equal in their order; returns the new first element.
void *sortBinMerge(void *first, sortCompare_t compare, void *arg);
