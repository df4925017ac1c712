// Name hash table of the engine: interns names (paths, descriptions) so that the many records of a restore
// list or an archive build share one copy of each. The table and its chain links live in a pool of their own;
// the interned copies go into the pool the caller names and outlive the table.
#pragma once
#include <cstdint>

// One slot of the table, or one further link of its chain. An empty slot has a null name.
struct hsBucket_t {
    const char *name;
    hsBucket_t *next;
    uint32_t length; // byte length of name, compared before the name itself
};

struct hsTable_t {
    hsBucket_t *buckets; // size slots, zero-filled at creation, in pool
    int32_t pool;        // the table's own pool: bucket array and chain links
    uint32_t size;       // number of slots
    uint32_t lookups;    // hsHashName calls
    uint32_t collisions; // comparisons with a stored name that did not match
};

constexpr uint32_t HS_DEFAULT_SIZE = 499;

// A new table of size slots (0 gives HS_DEFAULT_SIZE), or null when its pool, record or slots cannot be had.
hsTable_t *hsCreateHashTable(int size);
// The interned copy of name: the stored one (*added = 0), or a new copy in pool (*added = 1). Null when the
// copy or a chain link cannot be allocated; the table is then unchanged.
char *hsHashName(hsTable_t *table, int32_t pool, const char *name, int *added);
// Traces the table's statistics under MEMORY, destroys its pool and frees the record; the interned copies stay.
void hsDestroyTable(hsTable_t *table);
// Slot of name in a table of size slots (size > 0): the sum of its bytes taken as signed 8-bit values,
// modulo size as an unsigned 32-bit number.
uint32_t computeHashIndex(uint32_t size, const char *name);
