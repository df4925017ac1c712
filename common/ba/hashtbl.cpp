// Name hash table: fixed number of slots chained through links carved from the table's pool; names compared
// exactly, length first, whatever case rule the file system has.
#include "common/ba/hashtbl.h"
#include <cstring>
#include "common/mem/mempool.h"
#include "common/mem/vrkmem.h"
#include "common/nls/nlsstr.h"
#include "common/ut/trace.h"

// Chains longer than this are counted in the statistics.
constexpr uint32_t HS_LONG_CHAIN = 5;

uint32_t computeHashIndex(uint32_t size, const char *name)
{
    int32_t sum = 0;
    for (const char *p = name; *p; ++p) sum += static_cast<int8_t>(*p);
    return static_cast<uint32_t>(sum) % size;
}

hsTable_t *hsCreateHashTable(int size)
{
    uint32_t slots = size > 0 ? static_cast<uint32_t>(size) : HS_DEFAULT_SIZE;
    if (size < 0 || slots > INT32_MAX / sizeof(hsBucket_t)) return nullptr;
    int32_t pool = mpCreate(1);
    if (pool == MEMPOOL_INVALID) return nullptr;
    auto *table = static_cast<hsTable_t *>(VRK_MALLOC(sizeof(hsTable_t)));
    if (!table) {
        mpDestroy(pool);
        return nullptr;
    }
    auto bytes = static_cast<int32_t>(slots * sizeof(hsBucket_t));
    table->buckets = static_cast<hsBucket_t *>(mpAlloc(pool, bytes));
    if (!table->buckets) {
        VRK_FREE(table);
        mpDestroy(pool);
        return nullptr;
    }
    memset(table->buckets, 0, static_cast<size_t>(bytes));
    table->pool = pool;
    table->size = slots;
    table->lookups = 0;
    table->collisions = 0;
    return table;
}

char *hsHashName(hsTable_t *table, int32_t pool, const char *name, int *added)
{
    if (added) *added = 0;
    if (!table || !name) return nullptr;
    table->lookups++;
    hsBucket_t *slot = &table->buckets[computeHashIndex(table->size, name)];
    auto length = static_cast<uint32_t>(nls.StrLen(name));
    hsBucket_t *last = slot;
    if (slot->name) {
        for (hsBucket_t *b = slot; b; b = b->next) {
            if (b->length == length && nls.StrCmp(b->name, name) == 0) return const_cast<char *>(b->name);
            table->collisions++;
            last = b;
        }
    }
    // Absent: get the link and the copy before anything is linked, so a failure leaves the table as it was.
    hsBucket_t *link = slot;
    if (slot->name) {
        link = static_cast<hsBucket_t *>(mpAlloc(table->pool, sizeof(hsBucket_t)));
        if (!link) return nullptr;
    }
    char *copy = mpStrDup(pool, name);
    if (!copy) return nullptr;
    link->name = copy;
    link->length = length;
    link->next = nullptr;
    if (link != slot) last->next = link;
    if (added) *added = 1;
    return copy;
}

void hsDestroyTable(hsTable_t *table)
{
    if (!table) return;
    if (Trace[TR_MEMORY]) {
        trNlsTracePoint(__FILE__, __LINE__, TR_MEMORY, 21650, table->size, table->lookups, table->collisions);
        uint32_t empty = 0, longChains = 0;
        for (uint32_t i = 0; i < table->size; ++i) {
            uint32_t chain = 0;
            if (table->buckets[i].name)
                for (const hsBucket_t *b = &table->buckets[i]; b; b = b->next) chain++;
            trNlsTracePoint(__FILE__, __LINE__, TR_MEMORY, 21651, i, chain);
            if (chain == 0) empty++;
            if (chain > HS_LONG_CHAIN) longChains++;
        }
        trNlsTracePoint(__FILE__, __LINE__, TR_MEMORY, 21652, empty, HS_LONG_CHAIN, longChains);
    }
    mpDestroy(table->pool);
    VRK_FREE(table);
}
