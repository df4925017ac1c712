// Test support of the scheduled client: the messages the client shows, captured through the message layer's
// output functions, and the options and session of node NODE1 (password secret1) aimed at a loopback server.
#pragma once
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/nls/nlmsg.h"
#include "common/opt/optobj.h"
#include "common/unx/psextp.h"
#include "common/unx/psos.h"
#include <cstring>
#include <string>

namespace schtest {

// Everything shown through the message layer from begin() (after the message layer is set up, which resets
// the output functions) until the object ends.
class Shown {
public:
    Shown() = default;
    void begin()
    {
        text().clear();
        for (auto &out : NlsGlobalObject.output) out = collect;
    }
    ~Shown()
    {
        for (auto &out : NlsGlobalObject.output) out = nullptr;
    }
    Shown(const Shown &) = delete;
    Shown &operator=(const Shown &) = delete;
    const std::string &get() const { return text(); }
    void clear() { text().clear(); }

private:
    static std::string &text()
    {
        static std::string shown;
        return shown;
    }
    static int collect(const char *t)
    {
        text() += t;
        return static_cast<int>(strlen(t));
    }
};

// The process's options and one session of NODE1 for a server on 127.0.0.1 at port; not signed on.
struct NodeSession {
    optionObject *options = nullptr;
    Sess_o *sess = nullptr;

    bool make(int port)
    {
        vrGetSystemInfo();
        psSetpswdA();
        options = new_optionObject(CLIENT_BACKUP, nullptr);
        if (!options) return false;
        optionObjectP = options;
        clientOptions *o = options->optP;
        strcpy(o->tcpServerAddr, "127.0.0.1");
        o->tcpPortNum = port;
        o->commMethod = 1;
        strcpy(o->machineName, "NODE1");
        strcpy(o->curVerifier, "secret1");
        o->passwordAccess = 0;
        sess = new_SessionObject(o);
        return sess != nullptr;
    }
    // Signs off when signed on and ends the session and the options, whatever state the session is in.
    void end()
    {
        if (sess) {
            if (sess->sessIsTransErr(sess)) sess->sessInit(sess);
            if (sess->sessIsSignedOn(sess) || sess->sessIsOpened(sess)) sess->sessClose(sess);
            sess->sessTerminate(sess);
            delete_SessionObject(sess);
            sess = nullptr;
        }
        delete_optionObject(options);
        options = nullptr;
        optionObjectP = nullptr;
    }
};

} // namespace schtest
