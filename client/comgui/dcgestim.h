// How long an operation on a tree's selection will take, and what the runs that finished teach about it.
// Every run that ended without an error leaves four figures per server in the settings store: the network
// transfer rate, the rate of reading and writing the objects' data (both KB per second), the processing time
// per inspected object (seconds) and the share saved by compression (per cent). Each is the mean of the
// stored value and the new run's, so the newest run weighs one half. The estimate counts the selected
// directories and files with their bytes and turns them into a time with those figures.
#pragma once
#include "client/comgui/dcgfstree.h"
#include "client/comgui/dcgsnap.h"
#include "common/ut/vruint64.h"
#include <cstdint>

class DcgBaseDataServer;

// Progress of the count: the objects and bytes found so far; a non-zero answer stops the count.
typedef int (*cgEstimateCallback_t)(unsigned int count, vrUint64_t bytes, void *data);

// The compression figure of a run that has none (a restore or a retrieve).
constexpr int DCG_NO_COMPRESSION_FIGURE = -999;

class DcgEstimation {
public:
    DcgFileSystemTree *tree;
    uint32_t selectedCount;
    vrUint64_t selectedBytes;
    cgEstimateCallback_t callback;
    void *callbackData;

    explicit DcgEstimation(DcgFileSystemTree *tree);
    ~DcgEstimation();

    // 0 and "hh:mm:ss" in out (at least 16 bytes), -1 when no estimate is possible, or the callback's non-zero
    // answer when it stopped the count. The count and the bytes found stay in the members in every case.
    int cgCalcEstimatedTime(char *out, cgEstimateCallback_t callback, void *data);
    // The counting walk over node and its following siblings.
    int cgTraverseTree(void *node);
    int cgFoundSelected(void *node);

    // Removes the four figures of the current server.
    static void cgReset();
    // Learns from the final snapshot of a run that ended without an error text (no failed object, no reopen).
    static void cgStoreTransferRate(const DcgBackupStatus &status);
    static void cgStoreTransferRate(const DcgRestoreStatus &status);
    // Learns from one run; times in microseconds. A run that sent no bytes teaches nothing. compression is
    // DCG_NO_COMPRESSION_FIGURE when the run has no figure of its own.
    static void StoreTransferRate(unsigned int objects, unsigned int inspected, vrUint64_t bytes, double elapsed,
                                  double transfer, int compression);

    // Where the figures live: the application's settings store unless replaced (null: none).
    static DcgBaseDataServer *(*cgSettingsStore)();
};
