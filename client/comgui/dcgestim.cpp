// The transfer-time estimate and the figures it learns from finished runs (dcgestim.h).
#include "client/comgui/dcgestim.h"
#include "client/comgui/dcgappst.h"
#include "client/comgui/dcgbase.h"
#include "client/comgui/dcgsoup.h"
#include "client/unx/motif/motapp.h"
#include "common/com/sessobj.h"
#include "common/fio/fioattr.h"
#include "common/opt/optobj.h"
#include "common/ut/numfmt.h"
#include "common/ut/trace.h"
#include <algorithm>
#include <cstdio>
#include <string>

namespace {

DcgBaseDataServer *applicationStore()
{
    return gSoup.application ? static_cast<DcgBaseDataServer *>(gSoup.application->getBaseDataServer()) : nullptr;
}

constexpr const char *kTransferRate = ".transferRate";
constexpr const char *kReadWriteRate = ".readWriteRate";
constexpr const char *kDataBaseTime = ".dataBaseTime";
constexpr const char *kCompressionRatio = ".compressionRatio";

constexpr int kDefaultReadWriteRate = 1024;   // KB per second
constexpr double kDefaultDataBaseTime = 0.03; // seconds per object
constexpr double kMicro = 1000000.0;

// The key of one figure of the current server: its address followed by the figure's name.
std::string keyOf(const char *figure)
{
    Sess_o *s = gSoup.appState ? gSoup.appState->cgGetCurrentSession() : nullptr;
    const char *address = s ? s->sessGetString(s, SESS_STR_SERVERADDR) : nullptr;
    return std::string(address ? address : "") + figure;
}

uint64_t wide(vrUint64_t v) { return (static_cast<uint64_t>(v.hi) << 32) | v.lo; }

// A non-negative time or share as an unsigned count, truncated; negative and overlarge values are held
// within 0 .. 2^32-1 instead of converting out of range.
uint32_t truncated(double v)
{
    if (!(v > 0.0)) return 0;
    if (v >= 4294967295.0) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(v);
}

bool compressionOn()
{
    clientOptions *o = optionObjectP ? optGetOptionP(optionObjectP) : nullptr;
    return o && o->compression == 1;
}

} // namespace

DcgBaseDataServer *(*DcgEstimation::cgSettingsStore)() = applicationStore;

DcgEstimation::DcgEstimation(DcgFileSystemTree *t)
    : tree(t), selectedCount(0), selectedBytes{0, 0}, callback(nullptr), callbackData(nullptr)
{
}

DcgEstimation::~DcgEstimation() {}

int DcgEstimation::cgFoundSelected(void *node)
{
    unsigned char type = tree->cgGetNodeType(node);
    if (type != nodeDirectory && type != nodeFile) return 0;
    ++selectedCount;
    auto *record = static_cast<DcgObjectNode *>(tree->cgGetDataItem(node));
    if (record && record->attrib) selectedBytes = Add64(selectedBytes, record->attrib->size);
    return callback ? callback(selectedCount, selectedBytes, callbackData) : 0;
}

int DcgEstimation::cgTraverseTree(void *node)
{
    auto counts = [this](void *n) {
        return tree->cgGetSelectionState(n) == selWhole && tree->cgIsNodeVisible(n) == bTrue &&
               tree->cgIsNodeExcluded(n) != bTrue;
    };
    for (; node; node = tree->cgGetSibling(node)) {
        if (tree->cgGetSelectionState(node) == selNone) continue;
        if (counts(node))
            if (int rc = cgFoundSelected(node)) return rc;
        tree->cgLoadNode(node, bTrue, bFalse);
        for (void *pet = tree->cgGetPet(node); pet; pet = tree->cgGetSibling(pet))
            if (counts(pet))
                if (int rc = cgFoundSelected(pet)) return rc;
        if (void *child = tree->cgGetChild(node))
            if (int rc = cgTraverseTree(child)) return rc;
    }
    return 0;
}

int DcgEstimation::cgCalcEstimatedTime(char *out, cgEstimateCallback_t cb, void *data)
{
    selectedCount = 0;
    selectedBytes = {0, 0};
    callback = cb;
    callbackData = data;
    if (int rc = cgTraverseTree(tree->cgGetRoot())) return rc;

    DcgBaseDataServer *store = cgSettingsStore ? cgSettingsStore() : nullptr;
    if (tree->cgGetOperationType() == cliFuncArchiveDelete || !store) return -1;
    int transferRate = 0, readRate = kDefaultReadWriteRate, compression = 0;
    double dbTime = kDefaultDataBaseTime;
    if (!store->getInt(keyOf(kTransferRate).c_str(), &transferRate) || transferRate <= 0) return -1;
    store->getInt(keyOf(kReadWriteRate).c_str(), &readRate);
    store->getDouble(keyOf(kDataBaseTime).c_str(), &dbTime);
    store->getInt(keyOf(kCompressionRatio).c_str(), &compression);
    if (!compressionOn()) compression = 0;

    uint64_t totalKB = wide(selectedBytes) / 1024;
    TRACE(TR_TXN, "(calc) totalKB:        %d\n", static_cast<int>(totalKB));
    TRACE(TR_TXN, "(calc) totalSelected:  %d\n", static_cast<int>(selectedCount));
    TRACE(TR_TXN, "(calc) transRate:      %d\n", transferRate);
    TRACE(TR_TXN, "(calc) readRate:       %d\n", readRate);
    TRACE(TR_TXN, "(calc) dbTime:         %g\n", dbTime);

    uint32_t seconds = static_cast<uint32_t>(totalKB / static_cast<uint32_t>(transferRate));
    if (readRate > 0) seconds += static_cast<uint32_t>(totalKB / static_cast<uint32_t>(readRate));
    seconds += truncated(selectedCount * dbTime);
    if (compression != 0) seconds = ((100u - static_cast<uint32_t>(compression)) * seconds) / 100u;
    snprintf(out, 16, "%02u:%02u:%02u", seconds / 3600, (seconds % 3600) / 60, seconds % 60);
    return 0;
}

void DcgEstimation::cgReset()
{
    DcgBaseDataServer *store = cgSettingsStore ? cgSettingsStore() : nullptr;
    if (!store) return;
    for (const char *figure : {kTransferRate, kReadWriteRate, kDataBaseTime, kCompressionRatio})
        store->cgDeleteItem(keyOf(figure).c_str());
}

void DcgEstimation::cgStoreTransferRate(const DcgBackupStatus &s)
{
    if (s.lastError[0] == 0)
        StoreTransferRate(s.backedUp, s.inspected, s.bytesTransferred, s.elapsed, s.transferTime, s.compression);
}

void DcgEstimation::cgStoreTransferRate(const DcgRestoreStatus &s)
{
    if (s.lastError[0] == 0)
        StoreTransferRate(s.restored, s.processed, s.bytes, s.elapsed, s.transferTime, DCG_NO_COMPRESSION_FIGURE);
}

void DcgEstimation::StoreTransferRate(unsigned int objects, unsigned int inspected, vrUint64_t bytes, double elapsed,
                                      double transfer, int compression)
{
    DcgBaseDataServer *store = cgSettingsStore ? cgSettingsStore() : nullptr;
    if (wide(bytes) == 0 || !store) return;

    uint64_t kb = wide(bytes) / 1024;
    uint32_t rate = truncated(numCalcOnlyXferRate(bytes, transfer) + 0.5);
    uint64_t averageKB = objects == 0 ? 0 : kb / objects;

    // The mean with the stored value, or the new value alone when none is stored.
    auto meanInt = [store](const std::string &key, uint32_t value) {
        int old = 0;
        if (store->getInt(key.c_str(), &old)) value = (static_cast<uint32_t>(old) + value) / 2;
        store->setInt(key.c_str(), static_cast<int>(value));
    };
    if (rate != 0) meanInt(keyOf(kTransferRate), rate);

    // The time not spent sending: the larger the average object (in MB), the larger the share of it charged
    // to reading and writing the data, at most 95%; the rest is processing per inspected object.
    double overTime = std::max(elapsed - transfer, 0.0);
    double share = std::min(static_cast<double>(averageKB) / 1024.0, 0.95);
    double readTime = share * overTime;
    uint32_t readSeconds = truncated((readTime + 500000.0) / kMicro);
    uint32_t readRate = readSeconds == 0 ? 0 : static_cast<uint32_t>(kb / readSeconds);
    meanInt(keyOf(kReadWriteRate), readRate);

    unsigned int n = inspected == 0 ? 1 : inspected;
    double dbTime = (overTime - readTime) / (n * kMicro);
    std::string dbKey = keyOf(kDataBaseTime);
    double oldTime = 0;
    store->setDouble(dbKey.c_str(), store->getDouble(dbKey.c_str(), &oldTime) ? (oldTime + dbTime) / 2.0 : dbTime);

    TRACE(TR_TXN, "(store) averageKB: %d kB\n", static_cast<int>(averageKB));
    TRACE(TR_TXN, "(store) transRate: %d kB/s\n", static_cast<int>(rate));
    TRACE(TR_TXN, "(store) avgKBdivByOneMB: %g\n", static_cast<double>(averageKB) / 1024.0);
    TRACE(TR_TXN, "(store) overTime: %g\n", overTime);
    TRACE(TR_TXN, "(store) readTime: %g\n", readTime);
    TRACE(TR_TXN, "(store) readRate: %d kB/s\n", static_cast<int>(readRate));
    TRACE(TR_TXN, "(store) dbTime: %g s\n", dbTime);
    TRACE(TR_TXN, "(store) compRatio: %d\n", compression);

    if (compression >= DCG_NO_COMPRESSION_FIGURE + 1) {
        std::string key = keyOf(kCompressionRatio);
        int old = 0;
        store->setInt(key.c_str(), store->getInt(key.c_str(), &old) ? (old + compression) / 2 : compression);
    }
}
