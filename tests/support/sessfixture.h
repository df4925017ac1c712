// Test fixture of the session layer: a session on default options, initialised and opened over an in-memory
// peer (state sSignedOn), with the error log captured instead of written.
#pragma once
#include "tests/support/fakelink.h"
#include "common/opt/optobj.h"
#include "common/ut/trace.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>

namespace fakelink {

inline std::string &errorLog()
{
    static std::string text;
    return text;
}
inline int captureLog(const char *text)
{
    errorLog() += text;
    return static_cast<int>(strlen(text));
}

// A session on default options that has only been created (state sUninit).
class NewSessionFixture : public ::testing::Test {
protected:
    optionObject *options = nullptr;
    Sess_o *sess = nullptr;

    void SetUp() override
    {
        memset(Trace, 0, sizeof Trace);
        memset(trTestVec, 0, sizeof trTestVec);
        errorLog().clear();
        trServices_t services{};
        services.logText = captureLog;
        trSetServices(&services);
        options = new_optionObject(CLIENT_BACKUP, nullptr);
        ASSERT_NE(options, nullptr);
        sess = new_SessionObject(options->optP);
        ASSERT_NE(sess, nullptr);
    }
    void TearDown() override
    {
        endSession(sess);
        sess = nullptr;
        delete_optionObject(options);
        trSetServices(nullptr);
    }
};

// The same session initialised and opened over a fresh in-memory peer (state sSignedOn).
class SessionFixture : public NewSessionFixture {
protected:
    FakeLink link;

    void SetUp() override
    {
        NewSessionFixture::SetUp();
        if (HasFatalFailure()) return;
        sess->sessFillSCBstartUp(sess, "127.0.0.1", 1500, "node1", COMM_METHOD_TCPIP, 0, "AMENG");
        ASSERT_EQ(sess->sessInit(sess), 0);
        install(sess, &link);
        ASSERT_EQ(sess->sessOpen(sess), 0);
    }
    void TearDown() override
    {
        // No SignOff to a peer whose script has ended.
        if (sess) sess->sessSetUint8(sess, SESS_U8_LINKBROKEN, 1);
        NewSessionFixture::TearDown();
    }
    unsigned char *buffer() { return sess->sessGetBufferP(sess); }
    uint32_t bufferSize() { return sessGetBufferSize(sess); }
};

} // namespace fakelink
