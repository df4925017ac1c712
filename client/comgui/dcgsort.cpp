// The sorter: an array of node handles grown threefold, an in-place quicksort through the virtual
// comparison, and the relinking of the sorted list in the tree.
#include "client/comgui/dcgsort.h"
#include "client/comgui/dcgtree.h"
#include <cstring>
#include <new>
#include <utility>

SortBaseClass::SortBaseClass(unsigned int initial)
    : customList(bFalse), count(0), capacity(0), cursor(0), array(nullptr), mode(nullptr), tree(nullptr)
{
    // add takes a capacity of 0 as the sign that there is no array, so an initial 0 is raised
    // first, and capacity is set only once the allocation has worked.
    unsigned int size = initial < 2 ? 2 : initial;
    array = new (std::nothrow) void *[size]();
    if (array) capacity = size;
}

SortBaseClass::~SortBaseClass()
{
    delete[] array;
    array = nullptr;
}

bool SortBaseClass::add(void *entry)
{
    if (capacity == 0) return false;
    // Growth comes while one slot is still free: with capacity 2 the first entry fits, the second
    // makes the array 6 long and the sixth makes it 18. The limit of a third of UINT32_MAX keeps
    // the threefold size from wrapping.
    if (count + 1 >= capacity) {
        if (capacity > UINT32_MAX / 3) return false;
        uint32_t larger = capacity * 3;
        void **grown = new (std::nothrow) void *[larger]();
        if (!grown) return false;
        memcpy(grown, array, count * sizeof *array);
        delete[] array;
        array = grown;
        capacity = larger;
    }
    array[count++] = entry;
    return true;
}

void SortBaseClass::cgAddNode(void *entry) { add(entry); }

int SortBaseClass::compare(void *a, void *b)
{
    // A custom list passes the raw handles and the tree to the comparator; otherwise both handles
    // are resolved to their nodes first.
    if (customList == bTrue) return CompareElements(a, b, tree);
    return CompareElements(tree->cgGetDataItem(a), tree->cgGetDataItem(b));
}

int16_t SortBaseClass::CompareElements(DcgBaseNode *a, DcgBaseNode *b)
{
    // A missing name sorts as an empty one. strcmp may return any int, so the result is reduced to
    // -1, 0 or 1 before it goes into 16 bits, where a large value could lose its sign.
    int r = strcmp(a->name ? a->name : "", b->name ? b->name : "");
    int16_t sign = static_cast<int16_t>(r < 0 ? -1 : r > 0 ? 1 : 0);
    return mode && mode->direction == 1 ? static_cast<int16_t>(-sign) : sign;
}

int16_t SortBaseClass::CompareElements(void *a, void *b, DcgBaseTree *owner)
{
    return CompareElements(owner->cgGetDataItem(a), owner->cgGetDataItem(b));
}

void SortBaseClass::quicksort(unsigned int low, unsigned int high)
{
    if (low >= high) return;
    if (high == low + 1) {
        if (compare(array[low], array[high]) > 0) std::swap(array[low], array[high]);
        return;
    }
    // The pivot is kept as a handle, not as an index, since the swaps may move it. Names c, a, b
    // with pivot a: the first swap gives a, c, b and leaves i at 1 and j at 0, so only the range 1
    // to 2 is sorted again, giving a, b, c. Equal entries may change places.
    void *pivot = array[(low + high) / 2];
    // Signed indices: j may step below low. The bounds only matter to a comparison that contradicts itself.
    long i = low, j = high;
    while (i <= j) {
        while (i < static_cast<long>(high) && compare(array[i], pivot) < 0) ++i;
        while (j > static_cast<long>(low) && compare(pivot, array[j]) < 0) --j;
        if (i <= j) {
            std::swap(array[i], array[j]);
            ++i;
            --j;
        }
    }
    if (static_cast<long>(low) < j) quicksort(low, static_cast<unsigned int>(j));
    if (i < static_cast<long>(high)) quicksort(static_cast<unsigned int>(i), high);
}

void SortBaseClass::getAllSiblings(DcgBaseTree *owner, void *first)
{
    for (void *entry = first; entry; entry = owner->cgGetSibling(entry))
        if (!add(entry)) break;
}

void SortBaseClass::putAllSiblings(DcgBaseTree *owner, void *)
{
    if (count == 0) return;
    // The first entry speaks for the whole list: files belong to the pet list, other types to the
    // child list.
    vrBool_t childList = owner->cgGetNodeType(array[0]) == nodeFile ? bFalse : bTrue;
    owner->cgSortItemsFromList(array, count, childList);
}

void SortBaseClass::Sort(DcgBaseTree *owner, SortBaseMode *sortMode, void *first, vrBool_t recursive)
{
    clearList();
    mode = sortMode;
    tree = owner;
    if (!owner || !first) return;
    getAllSiblings(owner, first);
    if (count >= 2) {
        quicksort(0, count - 1);
        putAllSiblings(owner, first);
    }
    // The sorted order is read back from the tree: the array is reused by the recursion.
    void *head = count >= 2 ? array[0] : first;
    clearList();
    if (recursive != bTrue) return;
    for (void *entry = head; entry; entry = owner->cgGetSibling(entry)) {
        if (void *child = owner->cgGetChild(entry)) Sort(owner, sortMode, child, bTrue);
        if (void *pet = owner->cgGetPet(entry)) Sort(owner, sortMode, pet, bTrue);
    }
}

void SortBaseClass::cgSortCustomList(DcgBaseTree *owner, SortBaseMode *sortMode)
{
    mode = sortMode;
    tree = owner;
    // Works on what cgAddNode has collected, so unlike Sort it must not clear the list first.
    if (count >= 2) quicksort(0, count - 1);
    cursor = 0;
}

void *SortBaseClass::cgGetNextNode()
{
    if (cursor < count) return array[cursor++];
    clearList();
    cursor = 0;
    return nullptr;
}
