// The scheduler object without a running program: what InitScheduler sets up on the options and the session,
// the choice between polling and prompted mode with its fallbacks, and sleeps that do not block, which the
// caller drives by calling DoState again until the sleep is over.
#include "common/com/commobj.h"
#include "common/sch/acceptor.h"
#include "common/sch/sched.h"
#include "common/sch/schexec.h"
#include "common/ut/trace.h"
#include "tests/common/sch/schtest.h"
#include "tests/support/tracecapture.h"
#include <gtest/gtest.h>
#include <chrono>
#include <string>

namespace {

using termClock = std::chrono::steady_clock;

std::string format(unsigned msgno)
{
    char text[NL_MSG_MAX] = "";
    nlsprintf(text, msgno);
    return text;
}

class Scheduler : public ::testing::Test {
protected:
    tracecapture::TraceCapture messages;
    schtest::Shown shown;
    schtest::NodeSession node;
    SchedObj *object = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(messages.openMessages());
        shown.begin();
        // Nothing listens on port 1 of the loopback address: every query fails at once.
        ASSERT_TRUE(node.make(1));
        object = new_SchedObj(node.sess, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(object, nullptr);
    }
    void TearDown() override
    {
        delete_SchedObj(object);
        node.end();
        memset(trTestVec, 0, sizeof trTestVec);
    }
    clientOptions *options() { return node.options->optP; }
};

TEST_F(Scheduler, InitialisationPreparesTheOptionsAndTheSession)
{
    options()->tapePrompt = 1;
    options()->querySchedPeriod = 3;
    options()->retryPeriod = 7;
    options()->maxCmdRetries = 4;
    ASSERT_EQ(object->priv->state, SCHED_STATE_NONE);
    EXPECT_EQ(object->InitScheduler(object), 0);
    const schedPrivate_t *p = object->priv;
    EXPECT_EQ(p->state, SCHED_STATE_QUERY);
    EXPECT_EQ(options()->tapePrompt, 0u);
    EXPECT_EQ(p->queryPeriod, 3);
    EXPECT_EQ(p->retryPeriod, 7);
    EXPECT_EQ(p->retryCount, 4);
    Sess_o *sess = node.sess;
    EXPECT_EQ(sess->sessGetUint8(sess, SESS_U8_CLIENTTYPE), CT_SCHEDULED_CLIENT);
    EXPECT_EQ(sess->sessGetVoid(sess, SESS_VOID_SCHEDCONTEXT), object);
    EXPECT_EQ(sess->reopenHook, ReopenSchedSessionHandler);
    // The object lets go of the session when it is deleted.
    delete_SchedObj(object);
    object = nullptr;
    EXPECT_EQ(sess->sessGetVoid(sess, SESS_VOID_SCHEDCONTEXT), nullptr);
    EXPECT_EQ(sess->reopenHook, nullptr);
}

TEST_F(Scheduler, ModeSelection)
{
    const struct {
        const char *what;
        int32_t schedMode, commMethod;
        uint16_t mode;
        std::string said;
    } cases[] = {
        {"polling", SCHED_MODE_POLLING, COMM_METHOD_TCPIP, SCHED_MODE_POLLING, ""},
        {"prompted over TCP/IP", SCHED_MODE_PROMPTED, COMM_METHOD_TCPIP, SCHED_MODE_PROMPTED, ""},
        {"prompted over another method", SCHED_MODE_PROMPTED, 4, SCHED_MODE_POLLING, format(11334) + format(11335)},
        {"a mode the client does not know", 3, COMM_METHOD_TCPIP, SCHED_MODE_POLLING, format(1816) + format(11335)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        delete_SchedObj(object);
        object = new_SchedObj(node.sess, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(object, nullptr);
        options()->schedMode = c.schedMode;
        options()->commMethod = c.commMethod;
        options()->tcpClientPortNum = 1501;
        shown.clear();
        object->InitScheduler(object);
        EXPECT_EQ(object->priv->mode, c.mode);
        EXPECT_EQ(shown.get(), c.said);
        // A prompted client listens, on 1501 or another free port when that one is held, and tells the port.
        EXPECT_EQ(object->priv->listener != nullptr, c.mode == SCHED_MODE_PROMPTED);
        if (c.mode == SCHED_MODE_PROMPTED) { EXPECT_GT(atoi(object->priv->listenerPort), 0); }
    }
}

TEST_F(Scheduler, ASleepThatDoesNotBlockLastsUntilItsTimerHasRun)
{
    // A retry period of 2 minutes, which last 2 seconds on the test clock (a timer of whole seconds: at least one
    // full second passes).
    char flags[] = "SCHEDMINUTE:1000";
    ASSERT_EQ(trProcTestFlags(flags), 0);
    options()->retryPeriod = 2;
    object->InitScheduler(object);
    object->UseImmediateSleeps(object, 0);
    EXPECT_NE(object->DoState(object), 0) << "the query fails: nothing listens";
    ASSERT_EQ(object->priv->state, SCHED_STATE_SLEEP_RETRY);
    EXPECT_EQ(object->priv->sleepMinutes, 2u);

    shown.clear();
    const auto started = termClock::now();
    int passes = 0;
    while (object->priv->state == SCHED_STATE_SLEEP_RETRY && termClock::now() - started < std::chrono::seconds(5)) {
        const auto before = termClock::now();
        EXPECT_EQ(object->DoState(object), 0);
        EXPECT_LT(termClock::now() - before, std::chrono::milliseconds(200)) << "DoState does not wait";
        ++passes;
        usleep(50000);
    }
    EXPECT_EQ(object->priv->state, SCHED_STATE_QUERY);
    EXPECT_GT(passes, 2);
    EXPECT_GE(termClock::now() - started, std::chrono::milliseconds(900));
    // The sleep's message once, at its start; no length is printed, since nothing waits.
    EXPECT_EQ(shown.get(), format(11236));
    EXPECT_EQ(object->priv->running, 1);
}

} // namespace
