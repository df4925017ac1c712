// Test fixture of client code that works against the loopback test server: the server on a temporary state
// directory with the test's node registered and its further init commands, the shipped messages with an error
// log of their own, the process's options pointed at the server for that node and password, and a session
// signed on with them at the start (or only made when a test signs on itself). A test says what differs by
// overriding the settings below; every session made through the fixture is ended with the test.
#pragma once
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/cu/cutxn.h"
#include "common/opt/optobj.h"
#include "common/unx/psextp.h"
#include "common/unx/psos.h"
#include "common/ut/trace.h"
#include "tests/support/testserver.h"
#include "tests/support/tracecapture.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace srvsession {

class ServerSession : public ::testing::Test {
protected:
    testserver::TestServer server;
    tracecapture::TraceCapture messages;
    optionObject *options = nullptr;
    Sess_o *sess = nullptr; // the first session signed on, or made by newSession() when none is
    // Commands of a fixture built on this one (further nodes, administrators), run before moreInit()'s.
    std::string fixtureInit;

    // ---- Settings a test overrides

    // The node's name as the server registers it and the options give it, and its password.
    virtual std::string node() const { return "node1"; }
    virtual std::string password() const { return "secret1"; }
    // Server commands after the node's registration (further nodes, administrators, policy, faults).
    virtual std::string moreInit() const { return ""; }
    // The server challenges every sign-on for the password (SET AUTHENTICATION ON).
    virtual bool authentication() const { return false; }
    // What SetUp does: start the server and sign the first session on, only start the server (a test calls
    // signOn() or newSession()), or neither (a test calls startServer() with the commands of its case).
    enum class Start { SignedOn, Server, Nothing };
    virtual Start atStart() const { return Start::SignedOn; }
    // Option values set after the fixture's own, before any session is made.
    virtual void setOptions(clientOptions *) {}

    void SetUp() override
    {
        ASSERT_TRUE(messages.openMessages());
        memset(Trace, 0, sizeof Trace);
        memset(trTestVec, 0, sizeof trTestVec);
        vrGetSystemInfo();
        psSetpswdA();
        options = new_optionObject(CLIENT_BACKUP, nullptr);
        ASSERT_NE(options, nullptr);
        optionObjectP = options;
        clientOptions *o = options->optP;
        strcpy(o->tcpServerAddr, "127.0.0.1");
        o->commMethod = 1;
        snprintf(o->machineName, sizeof o->machineName, "%s", node().c_str());
        snprintf(o->curVerifier, sizeof o->curVerifier, "%s", password().c_str());
        o->passwordAccess = 0;
        setOptions(o);
        if (atStart() == Start::Nothing) return;
        ASSERT_TRUE(startServer());
        if (atStart() == Start::SignedOn) {
            sess = signOn();
            ASSERT_NE(sess, nullptr) << messages.errorLog();
        }
    }
    // May run more than once: a test that starts the server again for each of its cases calls it between them.
    void TearDown() override
    {
        for (Sess_o *s : sessions_) endSession(s);
        sessions_.clear();
        sess = nullptr;
        delete_optionObject(options);
        options = nullptr;
        optionObjectP = nullptr;
        memset(trTestVec, 0, sizeof trTestVec);
    }

    // (Re)starts the server with the node, the settings' commands and extra ones, and points the options at it.
    bool startServer(const std::string &extra = "")
    {
        std::string init = "REGISTER NODE " + node() + " " + password() + "\n";
        if (authentication()) init += "SET AUTHENTICATION ON\n";
        if (!server.start(init + fixtureInit + moreInit() + extra)) return false;
        if (options) options->optP->tcpPortNum = server.port();
        return true;
    }

    // A session of the node on the options as they stand, not signed on; ended by the fixture. The first one
    // becomes sess.
    Sess_o *newSession()
    {
        Sess_o *s = new_SessionObject(options->optP);
        if (!s) return nullptr;
        sessions_.push_back(s);
        if (!sess) sess = s;
        return s;
    }
    // A session of the node signed on (Logon), or null after a failed sign-on; ended by the fixture. The first
    // one becomes sess.
    Sess_o *signOn()
    {
        Sess_o *s = newSession();
        if (!s) return nullptr;
        if (Logon(s) != 0) {
            end(s);
            return nullptr;
        }
        return s;
    }
    // Runs send() in one transaction of the first session -> the server's abort reason, 0 for a commit, or the
    // code of a failed step.
    template <typename F> int txn(F send)
    {
        int rc = cuBeginTxn(sess);
        if (rc != 0) return rc;
        rc = send();
        if (rc != 0) return rc;
        uint8_t vote = TXN_VOTE_COMMIT, reason = 0;
        rc = cuEndTxn(sess, &vote, &reason);
        if (rc != 0) return rc;
        return vote == TXN_VOTE_ABORT ? reason : 0;
    }
    // Ends a session at once, whatever its state: signs off when signed on, then closes and deletes it.
    void end(Sess_o *s)
    {
        forget(s);
        endSession(s);
        if (s == sess) sess = nullptr;
    }

private:
    std::vector<Sess_o *> sessions_;

    void forget(Sess_o *s)
    {
        for (auto it = sessions_.begin(); it != sessions_.end(); ++it)
            if (*it == s) {
                sessions_.erase(it);
                return;
            }
    }
    static void endSession(Sess_o *s)
    {
        if (!s) return;
        if (s->sessIsTransErr(s)) s->sessInit(s);
        if (s->sessIsSignedOn(s)) Logoff(s);
        s->sessClose(s);
        s->sessTerminate(s);
        delete_SessionObject(s);
    }
};

} // namespace srvsession
