// What the statistics of both families of runs share (backup, archive and archive delete in dcgbstat.h;
// restore and retrieve in dcgrstat.h): the run's snapshot with the objects that failed, the progress window it
// goes to through the activity controller and the failed list that shows the failures, the run's clock, the
// Skip question and its answer, the session's reopen steps, and the final figures for the server's event log.
#pragma once
#include "client/comgui/dcgsnap.h"
#include "client/comgui/dcgtree.h"
#include "common/ut/vrktypes.h"
#include "common/ut/vruint64.h"
#include <cstddef>
#include <cstdint>
#include <span>
#include <sys/time.h>

class DcgActivityController;
class DcgBaseController;
class DcgFailedView;
struct Sess_o;

// Objects at least this large move the object progress scale.
constexpr uint32_t DCG_LARGE_OBJECT = 32767;

// The fields of a snapshot that the shared handling names, and where it keeps the elapsed clock.
template <typename Snapshot> struct DcgSnapshotFields;
template <> struct DcgSnapshotFields<DcgBackupStatus> {
    static constexpr unsigned all = BS_ALL, statusText = BS_STATUS_TEXT, lastError = BS_LAST_ERROR,
                              elapsed = BS_ELAPSED;
    static constexpr nfDate DcgBackupStatus::*clock = &DcgBackupStatus::elapsedClock;
};
template <> struct DcgSnapshotFields<DcgRestoreStatus> {
    static constexpr unsigned all = RS_ALL, statusText = RS_STATUS_TEXT, lastError = RS_LAST_ERROR,
                              elapsed = RS_ELAPSED;
    static constexpr nfDate DcgRestoreStatus::*clock = &DcgRestoreStatus::elapsedTime;
};

template <typename Snapshot> class DcgRunStats {
public:
    using Fields = DcgSnapshotFields<Snapshot>;

    Snapshot status;
    DcgBaseController *owner;
    DcgActivityController *activity;
    DcgFailedView *failedView;
    Sess_o *session;
    vrUint64_t largeObjectThreshold;
    struct timeval startTime;
    struct timeval now;
    vrUint64_t objectBytes; // bytes of the current large object so far
    int32_t textState;      // which status text the snapshot holds
    bool largeObject;       // the current object moves the object progress scale
    bool stopped;           // a callback answered 101
    bool skipRequested;     // the user confirmed Skip: the next data callback skips the object

    DcgRunStats(DcgBaseController *owner, Sess_o *session, cliFuncState_t operation);
    // The session's feedback is taken from the progress window, and the failed objects go.
    virtual ~DcgRunStats();
    DcgRunStats(const DcgRunStats &) = delete;
    DcgRunStats &operator=(const DcgRunStats &) = delete;

    // The progress window the snapshot goes to (null: none): it gets the session's transfer feedback, the
    // operation's texts and the whole snapshot.
    virtual void cgSetActivityView(DcgActivityController *activity);
    // Takes the feedback back and removes the progress window.
    virtual void cgDestroyActivityView();
    // The failed list open now (null: none); each further failure is added to it.
    virtual void cgSetFailedListView(DcgFailedView *view);
    // The whole snapshot again, once the activity controller has switched windows.
    virtual void cgRedisplayStats();
    // Skip pressed while the data of an object flows: asks -> the engine's skip answer when the user confirmed,
    // else 0. prompt is the restore family's PROMPT choice, which picks the question there.
    virtual int cgHandleSkipButton(char *name, vrBool_t prompt) = 0;
    virtual void cgFinalStats() = 0;

protected:
    // One of the final figures: a message and its one insert.
    struct Figure {
        uint16_t message;
        const char *insert;
    };

    // The snapshot's fields that the mask names to the progress window -> 101 when Stop was pressed there,
    // else 140 (also without a window).
    int send(unsigned int mask);
    // The elapsed clock and time up to now.
    void refreshClock();
    // A new run: the clock starts, the times, the object's progress, the flags and the texts clear, and the
    // failures of an earlier run go with their pool; a positive message becomes the status text.
    void restart(int message);
    // One failed object: listed with the message its code maps to, and shown in an open failed list -> its
    // record, or null when there is no memory for it (it stays counted). listReady tells whether the list
    // itself could be made.
    FailedObjInfo *listFailure(unsigned message, const char *name, bool *listReady = nullptr);
    // The Skip question (message, with the object's name, under message 15153) -> answer when the user
    // confirmed, else 0; the confirmation is kept for takeSkip.
    int askSkip(unsigned message, const char *name, int answer);
    // true once after a confirmed Skip.
    bool takeSkip();
    // The session's reopen steps (0 asked, 1 waiting with text, 2 refused, 3 reopened; others change no text)
    // in the status text and the last error, sent -> the progress window's answer.
    int reopenStep(int step, const char *text);
    // The figures to the server's event log (flags) and, while statistics are traced, to the trace.
    void logFigures(uint8_t flags, std::span<const Figure> figures);
    // A count with the thousands separator, without the field's padding (out holds 35 bytes).
    static const char *countText(uint32_t value, char *out);
    // A message's text without inserts into a field of the snapshot (empty when the message is missing).
    template <size_t N> static void setText(char (&field)[N], unsigned message) { messageText(field, N, message); }
    static void messageText(char *out, size_t size, unsigned message);
};

extern template class DcgRunStats<DcgBackupStatus>;
extern template class DcgRunStats<DcgRestoreStatus>;
