// One client session of the test server, run on its own thread: reads verbs, checks each against its layout
// and against the session's state, answers them, runs server transactions and applies injected faults.
// A malformed or unexpected verb ends the session with its reason in the verb log. The verb table
// (srvtable.cpp) names the handlers below; the session's dispatch finds each verb's row there.
#pragma once
#include "common/ut/strutil.h"
#include "tools/testsrv/srvadm.h"
#include "tools/testsrv/srvauth.h"
#include "tools/testsrv/srvcmd.h"
#include "tools/testsrv/srvstate.h"
#include "tools/testsrv/srvtable.h"
#include "tools/testsrv/srvverb.h"
#include <string>
#include <vector>

namespace tsrv {

// Serves the connection fd until it ends; closes fd. id numbers the session in the logs; mine are the faults
// armed for this session, faults those shared by all.
void runSession(int fd, unsigned id, const std::string &dir, Faults &faults, const SessionFaults &mine);

class Session {
public:
    Session(int fd, unsigned id, Faults &faults, const SessionFaults &mine)
        : fd_(fd), id_(id), faults_(faults), dropAfter_(mine.dropAfter), hangAfter_(mine.hangAfter),
          malform_(mine.malform), malformVerb_(mine.malformVerb), malformNth_(mine.malformNth)
    {
    }
    ~Session() { utWipe(passwordKey_, sizeof passwordKey_); }
    void run(const std::string &dir);

    // The verbs the session serves itself, each in the states its row allows.
    void onIdentify(const Verb &v, const Parsed &p);
    void onSignOn(const Verb &v, const Parsed &p);
    void onSignOnEnhanced(const Verb &v, const Parsed &p);
    void onSignOnAuth(const Verb &v, const Parsed &p);
    void onSignOnAsAdmin(const Verb &v, const Parsed &p);
    void onSignOff(const Verb &v, const Parsed &p);
    void onPing(const Verb &v, const Parsed &p);
    void onBeginTxn(const Verb &v, const Parsed &p);
    void onEndTxn(const Verb &v, const Parsed &p);
    void onConfirm(const Verb &v, const Parsed &p);
    void onVerUpd(const Verb &v, const Parsed &p);
    void onOpenReg(const Verb &v, const Parsed &p);
    void onAdmCmd(const Verb &v, const Parsed &p);
    // An answer the server did not ask for.
    void onUnasked(const Verb &v, const Parsed &p);

private:
    enum class Read { Verb, Closed, Bad };

    bool nextVerb(Verb &v, Parsed &p);
    Read readVerb(Verb &v, std::string &why);
    size_t readFull(unsigned char *to, size_t n, int firstTimeoutMs, const char *&stop);
    // Sends the log lines and answers the session holds back; false when the session ended.
    bool flushOutput();
    bool send(const Verb &v, const std::string &extraFields = "");
    bool sendMalformed(const Verb &v);
    void end(const std::string &reason);
    void bad(const std::string &reason);
    void unexpected(const Verb &v, const std::string &why);

    void hang();
    void handle(const Verb &v, const Parsed &p);
    void serveNode(NodeFn serve, const Verb &v, const Parsed &p);
    void answerSignOn();
    void onAuthKey(const Verb &v, const Parsed &p);
    void onAuthProof(const Verb &v, const Parsed &p);
    void sendAuthResult(bool accepted);
    std::string commandText(const Verb &v, const Parsed &p);
    bool sendAnswer(const std::vector<unsigned char> &stream);
    bool push();

    int fd_;
    unsigned id_;
    Faults &faults_;
    Db db_;
    ServerSettings set_;
    State state_ = State::Identify;
    bool ended_ = false;
    unsigned received_ = 0;
    unsigned dropAfter_;
    unsigned hangAfter_;
    Malform malform_;
    uint32_t malformVerb_;
    unsigned malformNth_; // answers of malformVerb_ still to pass before the spoilt one, counting it
    bool anySent_ = false;

    // From the sign-on.
    bool admin_ = false;
    unsigned clientType_ = 0;
    std::string name_;
    std::string owner_;
    bool largeBuffers_ = false;
    unsigned char passwordKey_[8] = {}; // of the signing-on account, until the challenge is answered
    Challenge auth_;
    Txn txn_;
    AdmUnit unit_; // an administrator's work not yet committed
    std::vector<unsigned char> inBuf_ = std::vector<unsigned char>(256 * 1024); // verbs are read through it
    size_t inPos_ = 0, inEnd_ = 0;                                              // the bytes of inBuf_ not yet taken
    std::vector<unsigned char> outBuf_;                                         // answers not yet sent
    bool pushDone_ = false; // a console or mount session has had its board pushed to its end
};

} // namespace tsrv
