// What the queueing and the flush of the transaction list share inside the engine: reports through the backup
// callback, the abort report, the release of the sparse trees and the reset of the run statistics.
#pragma once
#include <initializer_list>
#include "common/ba/txnlist.h"

inline bool tlOneOf(uint32_t value, std::initializer_list<uint32_t> values)
{
    for (uint32_t v : values)
        if (v == value) return true;
    return false;
}
inline bool tlGreater64(vrUint64_t a, vrUint64_t b) { return a.hi != b.hi ? a.hi > b.hi : a.lo > b.lo; }

// The list's callback with a record in the item's place; 140 when the list has none.
int tlReport(TxnList_t *list, int code, void *record);
// Fills the abort record with rc and reports BA_CB_ABORTED -> rc.
int tlReportAbort(TxnList_t *list, int rc);
// tlAbort, then tlReportAbort.
int tlAbortWith(TxnList_t *list, int rc);
void tlReleaseSparseTrees(TxnList_t *list);
void tlResetStatistics(TxnList_t *list);
// The statistics reset, and no item, rename, byte or second callback left.
void tlClearContents(TxnList_t *list);
