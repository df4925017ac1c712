// Test support of the operation controllers: a recorder in place of the message boxes (each box's kind,
// message number and text, answered from a queue of answers, yes when the queue is empty), and the window
// hooks put back as they were when a test ends.
#pragma once
#include "client/comgui/dcgopui.h"
#include "client/unx/dguiutil.h"
#include "common/nls/nlmsg.h"
#include "tests/support/srvclient.h"
#include <deque>
#include <utility>
#include <string>
#include <vector>

namespace ctlfixture {

struct Box {
    int kind;
    unsigned message;
    std::string text;
};

class BoxRecorder {
public:
    std::vector<Box> boxes;
    std::deque<int> answers;

    BoxRecorder() : savedHook(dcgBoxHook), savedViews(dcgViews)
    {
        current() = this;
        dcgBoxHook = record;
    }
    ~BoxRecorder()
    {
        dcgBoxHook = savedHook;
        dcgViews = savedViews;
        current() = nullptr;
    }
    BoxRecorder(const BoxRecorder &) = delete;
    BoxRecorder &operator=(const BoxRecorder &) = delete;

    // The message numbers of the boxes shown, in order.
    std::vector<unsigned> messages() const
    {
        std::vector<unsigned> out;
        for (const Box &b : boxes) out.push_back(b.message);
        return out;
    }

private:
    int (*savedHook)(int, unsigned, const char *, const char *);
    DcgViews savedViews;

    static BoxRecorder *&current()
    {
        static BoxRecorder *r = nullptr;
        return r;
    }
    static int record(int kind, unsigned message, const char *text, const char *)
    {
        BoxRecorder *r = current();
        if (!r) return 0;
        r->boxes.push_back({kind, message, text ? text : ""});
        if (kind == MSGBOX_WARNING || kind == MSGBOX_INFO) return 1;
        if (r->answers.empty()) return 1;
        int a = r->answers.front();
        r->answers.pop_front();
        return a;
    }
};

// A progress window of either family that keeps what it is sent. Stop pressed (stopRequested) is answered
// 101 once by the next update, as the real windows do.
class FakeProgress : public DcgProgressView {
public:
    // Every window made and still alive, and the log of what happened to the windows, in order.
    static inline std::vector<FakeProgress *> alive;
    static inline std::vector<std::string> log;

    std::string name; // "low", "high", "restlow", "resthigh"
    DcgBaseController *controller = nullptr;
    DcgProgressState state{};
    std::vector<unsigned> masks;
    DcgBackupStatus lastBackup{};
    DcgRestoreStatus lastRestore{};
    int completed = 0;
    int stopAtUpdate = 0; // Stop pressed while this update (counted from 1) is drawn

    explicit FakeProgress(std::string n) : name(std::move(n))
    {
        alive.push_back(this);
        log.push_back("make " + name);
    }
    ~FakeProgress() override { std::erase(alive, this); }

    void ciSetController(DcgBaseController *c) override { controller = c; }
    MotifComponent *ciComponent() override { return reinterpret_cast<MotifComponent *>(this); }
    void ciShowWindow() override { log.push_back("show " + name); }
    void ciHideWindow() override { log.push_back("hide " + name); }
    int ciUpdateBackupStatus(const DcgBackupStatus &s, unsigned int mask) override
    {
        lastBackup = s;
        masks.push_back(mask);
        return answer();
    }
    int ciUpdateRestoreStatus(const DcgRestoreStatus &s, unsigned int mask) override
    {
        lastRestore = s;
        masks.push_back(mask);
        return answer();
    }
    void ciActionComplete() override { ++completed; }
    void ciDestroyActivityView() override
    {
        log.push_back("destroy " + name);
        delete this;
    }
    void ciAdjustNLS(cliFuncState_t) override {}
    void ciSessionFeedBack(sessFeedbackState_t) override {}
    DcgProgressState ciGetState() override { return state; }
    void ciSetState(DcgProgressState s) override { state = s; }

    // The progress window hooks made to give these.
    static void install()
    {
        alive.clear();
        log.clear();
        dcgViews.createActivityLow = [](MotifComponent *, MotifComponent *) -> DcgProgressView * {
            return new FakeProgress("low");
        };
        dcgViews.createActivityHigh = [](MotifComponent *, MotifComponent *) -> DcgProgressView * {
            return new FakeProgress("high");
        };
        dcgViews.createRestActivityLow = [](MotifComponent *, MotifComponent *) -> DcgProgressView * {
            return new FakeProgress("restlow");
        };
        dcgViews.createRestActivityHigh = [](MotifComponent *, MotifComponent *) -> DcgProgressView * {
            return new FakeProgress("resthigh");
        };
    }

private:
    int answer()
    {
        if (stopAtUpdate && static_cast<int>(masks.size()) == stopAtUpdate) state.stopRequested = 1;
        if (state.stopRequested) {
            state.stopRequested = 0;
            state.finished = 1;
            return 101;
        }
        return 140;
    }
};

// A failed-objects list that keeps the records it is given.
class FakeFailedView : public DcgFailedView {
public:
    std::vector<std::string> names;
    DcgBaseController *controller = nullptr;
    void ciSetController(DcgBaseController *c) override { controller = c; }
    void ciWindowToFront() override {}
    int ciDestroyListView() override { return 1; }
    int ciInitListView(LinkedList_t *) override { return 1; }
    int ciInsertItemToListView(FailedObjInfo *info) override
    {
        names.push_back(info->objectName);
        return 1;
    }
};

// The last box of a run in which objects failed: the warning message with their count, never plain success.
inline void expectFailuresTold(const BoxRecorder &boxes, unsigned message, unsigned failed)
{
    ASSERT_FALSE(boxes.boxes.empty());
    const Box &last = boxes.boxes.back();
    EXPECT_EQ(last.message, message);
    EXPECT_EQ(last.kind, MSGBOX_WARNING);
    char told[NL_MSG_MAX];
    nlsprintf(told, message, failed);
    EXPECT_EQ(last.text, told);
}

// The server refuses the transactions that clients end from now on, the first-th to the last-th (EndTxn vote
// abort, reason 2, so that every object in them fails), armed by the administrator BOSS (kRefusingAdmin in
// the server's init) on a session of its own.
inline const char *const kRefusingAdmin = "REGISTER ADMIN BOSS bosspw\n";
inline void refuseTransactions(unsigned port, unsigned first, unsigned last)
{
    srvtest::Conn admin(port);
    srvtest::signOnAdmin(admin);
    for (unsigned n = first; n <= last; ++n) {
        auto [text, rc] = srvtest::adminCommand(admin, "FAULT ABORT TXN " + std::to_string(n) + " REASON 2");
        ASSERT_EQ(rc, 0) << text;
    }
}

// A controller that records the informs it receives and answers them with answer.
class RecordingController : public DcgBaseController {
public:
    std::vector<unsigned short> informs;
    int32_t answer = 0;
    int32_t cgListenToInforms(unsigned short inform, void *) override
    {
        informs.push_back(inform);
        return answer;
    }
};

} // namespace ctlfixture
