// Session thread of the test server (see srvsess.h): the dispatch of each verb by its row of the verb table, the
// sign-on dialogue (Identify, SignOn, the enhanced sign-on when offered, SignOnResp, the challenge exchange when
// authentication is on, AuthResult), the administrator sign-on, Ping, transactions with Confirm, the password
// update, open registration, administrative commands, the node's object verbs (served by their modules), and
// SignOff. Reads are bounded in time; answers may be delayed or corrupted on request.
#include "tools/testsrv/srvsess.h"
#include "common/ut/byteorder.h"
#include "common/ut/strutil.h"
#include "tools/testsrv/srvadm.h"
#include "tools/testsrv/srvauth.h"
#include "tools/testsrv/srvcmd.h"
#include "tools/testsrv/srvlog.h"
#include "tools/testsrv/srvobj.h"
#include "tools/testsrv/srvpol.h"
#include "tools/testsrv/srvstate.h"
#include "tools/testsrv/srvtable.h"
#include "tools/testsrv/srvverb.h"
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace tsrv {

namespace {

constexpr int kMidVerbTimeoutMs = 30000; // a verb once begun must arrive whole within this
constexpr unsigned kReasonPasswordRefused = 12;
constexpr unsigned kReasonServerFailure = 6;
constexpr unsigned kReasonNotPermitted = 1;
constexpr unsigned kReasonExists = 19;

// Sign-on client types the server treats apart, and the sign-on results it gives.
constexpr unsigned kTypeOpenRegistration = 2;
constexpr unsigned kTypeNodeUpdate = 3;
constexpr unsigned kTypeAdminGeneral = 7;
constexpr unsigned kTypeAdminUpdate = 8;
constexpr unsigned kResultExpired = 2;
constexpr unsigned kResultRefused = 3; // not registered; for an administrator also a refused password
constexpr unsigned kTypeAdminConsole = 6;
constexpr unsigned kTypeAdminMount = 10;
constexpr int kPushPollMs = 100;             // how often a console or mount session looks at its board
constexpr int kHangMs = 60000;               // longest a session that hangs by request keeps its connection
constexpr size_t kOutputBuffer = 256 * 1024; // answers are held back up to this size
constexpr int kAheadPollMs = 20;             // how often a wait looks whether work ahead of a commit must yield

// Asks for the next acknowledgements at once instead of delayed. On loopback one segment carries 64 KiB, so a
// client whose socket buffers hold little more than one (the TCPWINDOWSIZE default of 32 KiB) would otherwise
// wait for the delayed acknowledgement after every segment. The kernel leaves quick mode by itself, so it is
// asked again after every receive.
void quickAck(int fd)
{
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
}

bool sendAll(int fd, const unsigned char *p, size_t n)
{
    while (n > 0) {
        ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// What a session that is signing on waits for; any other verb ends it.
const char *expectedWhileSigningOn(State state)
{
    switch (state) {
    case State::Identify: return "expected Identify first";
    case State::SignOn: return "expected SignOn after Identify";
    case State::SignOnEnhanced: return "expected SignOnEnhanced after a node's SignOn";
    case State::AuthKey: return "expected SignOnAuth with the session key";
    case State::AuthProof: return "expected SignOnAuth with the answer to the server's nonce";
    case State::Refused: return "the sign-on was refused";
    case State::SignedOn:
    case State::InTxn: break;
    }
    return "";
}

// The verbs of a server transaction that leave work applied ahead of its commit in place: the changes, their
// data, the confirmation during a transfer, Ping and the EndTxn that commits.
bool aheadKeepsOn(uint32_t type)
{
    switch (type) {
    case vtData:
    case vtExtendedData:
    case vtBackIns:
    case vtArchIns:
    case vtBackUpd:
    case vtArchUpd:
    case vtArchDel:
    case vtBackDel:
    case vtBackRebind:
    case vtBackRename:
    case vtFSAdd:
    case vtFSUpd:
    case vtFSDel:
    case vtAuthDef:
    case vtAuthDel:
    case vtConfirm:
    case vtPing:
    case vtEndTxn: return true;
    default: return false;
    }
}

} // namespace

void Session::run(const std::string &dir)
{
    std::string why = db_.open(dir, false);
    if (!why.empty()) {
        logServerErr("session %u: %s", id_, why.c_str());
        end("server state unavailable");
        return;
    }
    set_ = ServerSettings::load(db_);
    logHoldLines(true);
    while (!ended_) {
        if (admin_ && state_ == State::SignedOn && !pushDone_ &&
            (clientType_ == kTypeAdminConsole || clientType_ == kTypeAdminMount) && !push())
            break;
        Verb v;
        Parsed p;
        if (!nextVerb(v, p)) break;
        handle(v, p);
    }
    if (state_ == State::InTxn) txn_.discard();
    flushOutput();
    logHoldLines(false);
}

// Reads the next verb, checks its layout and logs it; false when the session has ended instead.
bool Session::nextVerb(Verb &v, Parsed &p)
{
    std::string why;
    Read r = readVerb(v, why);
    if (r == Read::Closed) {
        end(why);
        return false;
    }
    if (r == Read::Bad) {
        bad(why);
        return false;
    }
    ++received_;
    why = checkLayout(v, p);
    std::string fields = why.empty() ? describe(v, set_.codePage) : std::string();
    if (why.empty() && v.type == vtAdmCmd) fields += " cmd=" + token(maskedCommand(commandText(v, p)));
    logVerb(id_, true, v, fields);
    if (dropAfter_ && received_ >= dropAfter_) {
        end("fault: connection dropped after " + std::to_string(received_) + " verbs");
        return false;
    }
    if (hangAfter_ && received_ >= hangAfter_) {
        hang();
        return false;
    }
    if (!why.empty() && layoutKnown(v.type)) {
        bad(why);
        return false;
    }
    return true;
}

// A server that has stopped answering: what the client sends is read and dropped, the connection stays open
// until the client closes it (at most a minute, so that a test that forgets it cannot hold the server).
void Session::hang()
{
    // A session that answers nothing more holds up no other session's commit.
    txn_.yieldAhead(true);
    logSession(id_, "hang", "fault: nothing is answered after " + std::to_string(received_) + " verbs");
    flushOutput();
    unsigned char scratch[4096];
    for (int waitedMs = 0; waitedMs < kHangMs;) {
        pollfd pfd{fd_, POLLIN, 0};
        int pr = poll(&pfd, 1, 100);
        if (pr < 0 && errno != EINTR) break;
        if (pr <= 0) {
            waitedMs += 100;
            continue;
        }
        ssize_t r = recv(fd_, scratch, sizeof scratch, 0);
        if (r == 0 || (r < 0 && errno != EINTR)) break;
    }
    end("fault: the client went away while nothing was answered");
}

// Reads n bytes through the session's input buffer; the first byte may take firstTimeoutMs, the rest must follow
// within the mid-verb limit. What the client has sent is taken without waiting; only when nothing is there
// does the session send what it holds back (log lines first, then answers) and wait. A read of more than the
// buffer holds goes straight to its destination. Returns the number of bytes read; stops early at the end of
// the connection, a time-out or an error.
size_t Session::readFull(unsigned char *to, size_t n, int firstTimeoutMs, const char *&stop)
{
    size_t got = 0;
    stop = nullptr;
    while (got < n) {
        if (inPos_ < inEnd_) {
            size_t take = std::min(n - got, inEnd_ - inPos_);
            memcpy(to + got, inBuf_.data() + inPos_, take);
            inPos_ += take;
            got += take;
            continue;
        }
        const bool direct = n - got >= inBuf_.size();
        ssize_t r = recv(fd_, direct ? to + got : inBuf_.data(), direct ? n - got : inBuf_.size(), MSG_DONTWAIT);
        if (r > 0) {
            quickAck(fd_);
            if (direct) {
                got += static_cast<size_t>(r);
            } else {
                inPos_ = 0;
                inEnd_ = static_cast<size_t>(r);
            }
            continue;
        }
        if (r == 0) {
            stop = "peer closed the connection";
            break;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            stop = strerror(errno);
            break;
        }
        if (!flushOutput()) {
            stop = "cannot send";
            break;
        }
        struct pollfd pfd {
            fd_, POLLIN, 0
        };
        // While work applied ahead of a commit holds the database, the wait looks now and then whether another
        // connection waits to write, and gives way to it.
        int waitMs = got == 0 ? firstTimeoutMs : kMidVerbTimeoutMs, pr;
        for (;;) {
            const int slice = txn_.aheadOpen() ? std::min(waitMs, kAheadPollMs) : waitMs;
            pr = poll(&pfd, 1, slice);
            if (pr != 0 || slice == waitMs) break;
            waitMs -= slice;
            txn_.yieldAhead(false);
        }
        if (pr < 0 && errno == EINTR) continue;
        if (pr == 0) {
            stop = "time-out";
            break;
        }
        if (pr < 0) {
            stop = strerror(errno);
            break;
        }
    }
    return got;
}

bool Session::flushOutput()
{
    logFlushLines();
    if (outBuf_.empty()) return true;
    bool ok = sendAll(fd_, outBuf_.data(), outBuf_.size());
    outBuf_.clear();
    if (!ok) end(std::string("cannot send: ") + strerror(errno));
    return ok;
}

Session::Read Session::readVerb(Verb &v, std::string &why)
{
    unsigned char head[kExtHeaderLen];
    const char *stop;
    int idleMs = static_cast<int>(std::min<uint32_t>(set_.commTimeout, 86400) * 1000);
    size_t got = readFull(head, kHeaderLen, idleMs, stop);
    if (got == 0) {
        why = strcmp(stop, "time-out") == 0 ? "no verb within the communication time-out" : stop;
        return Read::Closed;
    }
    if (got < kHeaderLen) {
        why = std::string("verb header cut after ") + std::to_string(got) + " bytes: " + stop;
        return Read::Bad;
    }
    size_t maxLen = largeBuffers_ && set_.function(5) ? kLargeVerbMax : kSmallVerbMax;
    bool needExt;
    why = checkHeader(head, kHeaderLen, maxLen, v, needExt);
    if (why.empty() && needExt) {
        got = readFull(head + kHeaderLen, kExtHeaderLen - kHeaderLen, kMidVerbTimeoutMs, stop);
        if (got < kExtHeaderLen - kHeaderLen) {
            why = std::string("extended header cut after ") + std::to_string(kHeaderLen + got) + " bytes: " + stop;
            return Read::Bad;
        }
        why = checkHeader(head, kExtHeaderLen, maxLen, v, needExt);
    }
    if (!why.empty()) return Read::Bad;
    v.bytes.assign(head, head + v.headerLen);
    v.bytes.resize(v.length);
    size_t body = v.length - v.headerLen;
    got = readFull(v.bytes.data() + v.headerLen, body, kMidVerbTimeoutMs, stop);
    if (got < body) {
        why = std::string(verbName(v.type)) + " cut after " + std::to_string(v.headerLen + got) + " of " +
              std::to_string(v.length) + " bytes: " + stop;
        return Read::Bad;
    }
    return Read::Verb;
}


bool Session::send(const Verb &v, const std::string &extraFields)
{
    unsigned delay;
    {
        std::lock_guard<std::mutex> lock(faults_.mutex);
        delay = faults_.delayMs;
    }
    if (delay) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    if (malform_ != Malform::None && (malformVerb_ == v.type || (malformVerb_ == 0 && !anySent_)) && --malformNth_ == 0)
        return sendMalformed(v);
    anySent_ = true;
    std::string fields = describe(v, set_.codePage);
    if (!extraFields.empty()) fields += (fields.empty() ? "" : " ") + extraFields;
    logVerb(id_, false, v, fields);
    // Answers wait in the output buffer until the session next waits for the client (or the buffer is full):
    // a list of records goes out in few sends, after the log lines that tell of them.
    if (outBuf_.size() + v.bytes.size() > kOutputBuffer && !flushOutput()) return false;
    if (v.bytes.size() > kOutputBuffer) {
        logFlushLines();
        if (!sendAll(fd_, v.bytes.data(), v.bytes.size())) {
            end(std::string("cannot send ") + verbName(v.type) + ": " + strerror(errno));
            return false;
        }
        return true;
    }
    outBuf_.insert(outBuf_.end(), v.bytes.begin(), v.bytes.end());
    // A delayed answer goes out as soon as its delay has passed.
    return delay == 0 || flushOutput();
}

// Sends v spoilt as the armed fault says, then ends the session (a NULNAME answer is sound but for its name, and
// the session goes on).
bool Session::sendMalformed(const Verb &v)
{
    std::vector<unsigned char> b = v.bytes;
    std::string what = std::string(malformName(malform_)) + " " + verbName(v.type);
    size_t sendLen = b.size();
    switch (malform_) {
    case Malform::Truncated: // a consistent header over a verb cut to half its length
        sendLen = std::max(kHeaderLen, b.size() / 2);
        SetTwo(b.data(), static_cast<unsigned>(sendLen));
        break;
    case Malform::FieldPast: { // the first variable field runs past the end of the verb
        size_t pair = firstPairOf(v.type) ? firstPairOf(v.type) : 4;
        SetTwo(b.data() + pair + 2, GetTwo(b.data() + pair + 2) + 1000);
        break;
    }
    case Malform::Oversize: { // an extended header announcing more than any verb buffer holds
        std::vector<unsigned char> x(kExtHeaderLen, 0);
        x[2] = kExtendedHeader;
        x[3] = kMagic;
        SetFour(x.data() + 4, v.type);
        SetFour(x.data() + 8, 0x00200000);
        x.insert(x.end(), b.begin() + static_cast<std::ptrdiff_t>(v.headerLen), b.end());
        b = x;
        sendLen = b.size();
        break;
    }
    case Malform::ZeroLength: SetTwo(b.data(), 0); break;
    case Malform::BadMagic: b[3] = 0xA4; break;
    case Malform::MidClose: sendLen = std::max<size_t>(2, b.size() / 2); break;
    case Malform::NulName: { // the first variable field (a name) holds a zero byte; the verb stays well formed
        const VerbRow *row = verbRow(v.type);
        Field f = row ? pairField(v, row->layout.fixedLen, firstPairOf(v.type)) : Field{};
        if (f.length >= 1) b[f.start + f.length - 1] = 0;
        break;
    }
    case Malform::None: break;
    }
    const bool goesOn = malform_ == Malform::NulName;
    malform_ = Malform::None;
    logMalformedOut(id_, what, sendLen);
    anySent_ = true;
    if (!flushOutput()) return false;
    if (!sendAll(fd_, b.data(), sendLen)) {
        end(std::string("cannot send ") + verbName(v.type) + ": " + strerror(errno));
        return false;
    }
    if (goesOn) return true;
    end("fault: sent " + what);
    return false;
}


void Session::end(const std::string &reason)
{
    if (ended_) return;
    // What the session answered before its end still goes out.
    ended_ = true;
    if (!outBuf_.empty()) sendAll(fd_, outBuf_.data(), outBuf_.size());
    outBuf_.clear();
    logSession(id_, "close", reason);
    logFlushLines();
}

void Session::bad(const std::string &reason)
{
    logSession(id_, "bad", reason);
    end("malformed verb");
}

void Session::unexpected(const Verb &v, const std::string &why)
{
    end(std::string("unexpected ") + verbName(v.type) + " (" + std::to_string(v.type) + "), " + why);
}

// Serves one checked verb by its row: the state it may come in, what an open-registration or an administrator
// session may send, whether it must be alone in its transaction, then its handler.
void Session::handle(const Verb &v, const Parsed &p)
{
    const VerbRow *row = verbRow(v.type);
    const bool signedOn = state_ == State::SignedOn || state_ == State::InTxn;
    const bool allowedNow = row && (row->states & stateBit(state_)) != 0;
    if (!signedOn) {
        if (!allowedNow || !row->serve.session) return unexpected(v, expectedWhileSigningOn(state_));
        return (this->*row->serve.session)(v, p);
    }
    const Registration reg = row ? row->registration : Registration::Refused;
    // A registration session has not proven any password: it may register its node and nothing else.
    if (clientType_ == kTypeOpenRegistration && reg == Registration::Refused)
        return unexpected(v, "an open-registration session only registers its node");
    if (clientType_ != kTypeOpenRegistration && reg == Registration::Only)
        return unexpected(v, "the session did not sign on for open registration");
    if (!row || (!row->serve.session && !row->serve.node))
        return end(std::string("verb ") + verbName(v.type) + " (" + std::to_string(v.type) + ") is not served");
    if (row->serve.node && admin_) return unexpected(v, "an administrator session has no objects");
    const bool inTxnNow = state_ == State::InTxn;
    if (!allowedNow)
        return unexpected(v, row->refusal ? row->refusal
                             : inTxnNow   ? "inside a transaction"
                                          : "no transaction is open");
    if (row->alone && inTxnNow && (!txn_.empty() || txn_.abortReason != 0)) return unexpected(v, row->alone);
    // Work applied ahead of a commit stays in the database transaction only while object changes and their data
    // arrive: any other verb might write through the same connection.
    if (!aheadKeepsOn(v.type)) txn_.yieldAhead(true);
    if (row->serve.node) return serveNode(row->serve.node, v, p);
    (this->*row->serve.session)(v, p);
}

void Session::onIdentify(const Verb &, const Parsed &)
{
    Builder b(vtIdentifyResp, 45);
    b.u8(4, 1);
    b.u8(5, set_.codePage);
    unsigned char date[7];
    putDate(date, time(nullptr));
    b.bytes(6, date, 7);
    b.text(13, set_.serverName, set_.codePage);
    b.text(17, set_.serverType, set_.codePage);
    b.u16(21, set_.level[0]);
    b.u16(23, set_.level[1]);
    b.u16(25, set_.level[2]);
    b.u16(27, set_.level[3]);
    b.bytes(29, set_.functionMap, 16);
    state_ = State::SignOn;
    send(b.finish());
}

void Session::onSignOnEnhanced(const Verb &, const Parsed &)
{
    Builder b(vtSignOnEResp, 29);
    unsigned char events[125] = {};
    clientEventVector(db_, events);
    b.u8(4, 0);
    b.field(5, events, sizeof events);
    b.u32(9, set_.commTimeout);
    if (send(b.finish())) answerSignOn();
}

void Session::onSignOnAuth(const Verb &v, const Parsed &p)
{
    if (state_ == State::AuthKey) onAuthKey(v, p);
    else onAuthProof(v, p);
}

void Session::onSignOff(const Verb &, const Parsed &)
{
    if (state_ == State::Refused) return end("SignOff after a refused sign-on");
    const bool inTxnNow = state_ == State::InTxn;
    if (inTxnNow) txn_.discard();
    end(inTxnNow ? "SignOff inside a transaction; its work is dropped" : "SignOff");
}

void Session::onPing(const Verb &, const Parsed &) { send(Builder(vtPing, 4).finish()); }

void Session::onBeginTxn(const Verb &, const Parsed &)
{
    txn_.discard();
    state_ = State::InTxn;
}

void Session::onUnasked(const Verb &v, const Parsed &) { unexpected(v, "the server asked for no answer"); }

void Session::serveNode(NodeFn serve, const Verb &v, const Parsed &p)
{
    ObjectSession os{id_,
                     db_,
                     set_,
                     txn_,
                     name_,
                     owner_,
                     [this](const Verb &answer) { return send(answer); },
                     [this](Verb &next, Parsed &np) { return nextVerb(next, np); },
                     [this](const std::string &reason) { end(reason); },
                     [this](const std::string &reason) { bad(reason); }};
    os.faults = &faults_;
    os.largeBuffers = largeBuffers_ && set_.function(5);
    if (serve(os, v, p) == ObjResult::TxnEnded) {
        txn_.discard();
        state_ = State::SignedOn;
    }
}

void Session::onSignOn(const Verb &v, const Parsed &p)
{
    admin_ = v.u8(10) == 1;
    clientType_ = v.u8(9);
    name_ = textFrom(v, p.fields[1], set_.codePage);
    owner_ = textFrom(v, p.fields[2], set_.codePage);
    // Bit 7 of the client's map: it takes verbs as large as its large buffers.
    largeBuffers_ = (v.u8(26) & 0x01) != 0;
    if (!admin_ && set_.function(6)) state_ = State::SignOnEnhanced;
    else answerSignOn();
}

void Session::answerSignOn()
{
    Account account;
    unsigned result = 0;
    bool known = db_.findAccount(admin_ ? "admin" : "node", name_, account);
    bool registering = clientType_ == kTypeOpenRegistration;
    bool updating = clientType_ == kTypeNodeUpdate || clientType_ == kTypeAdminUpdate;
    if (!known && !(registering && set_.registrationOpen)) result = kResultRefused;
    else if (known && account.expired && !updating && !registering)
        result = kResultExpired; // the client signs on again to replace it
    Builder b(vtSignOnResp, 18);
    b.text(4,
           result == 0                ? "Signed on"
           : result == kResultExpired ? "Password expired"
                                      : "Not registered",
           set_.codePage);
    b.u8(8, result);
    b.u8(9, set_.registrationOpen ? 1 : 0);
    b.u8(10, known ? account.compression : 3);
    b.u8(11, 3);
    b.u8(12, known ? account.archDelete : 2);
    b.u8(13, known ? account.backDelete : 2);
    b.u8(14, 2);
    b.u8(15, set_.authentication ? 1 : 0);
    b.u16(16, set_.maxObjects);
    if (!send(b.finish())) return;
    if (result != 0) {
        state_ = State::Refused;
        return;
    }
    if (registering) {
        state_ = State::SignedOn;
        return; // an open-registration sign-on neither authenticates nor reads an AuthResult
    }
    if (set_.authentication) {
        memcpy(passwordKey_, set_.codePage == kCodePageEbcdic ? account.keyEbcdic : account.keyAscii, 8);
        state_ = State::AuthKey;
        return;
    }
    state_ = State::SignedOn;
    sendAuthResult(true);
}

void Session::sendAuthResult(bool accepted)
{
    Builder a(vtAuthResult, 12);
    unsigned char date[7];
    putDate(date, time(nullptr));
    a.bytes(4, date, 7);
    a.u8(11, accepted ? 1 : 0);
    send(a.finish());
}

void Session::onAuthKey(const Verb &v, const Parsed &p)
{
    if (p.fields[0].length != 16) {
        bad("SignOnAuth with " + std::to_string(p.fields[0].length) +
            " data bytes where the session key and nonce take 16");
        return;
    }
    bool spoil = false;
    {
        std::lock_guard<std::mutex> lock(faults_.mutex);
        if (faults_.badNonce > 0) {
            --faults_.badNonce;
            spoil = true;
        }
    }
    unsigned char answer[16];
    bool drawn = auth_.answer(passwordKey_, v.bytes.data() + p.fields[0].start, answer, spoil);
    utWipe(passwordKey_, sizeof passwordKey_);
    if (!drawn) {
        logServerErr("session %u: no random bytes for the server's nonce: %s", id_, strerror(errno));
        end("server failure: no random bytes");
        return;
    }
    Builder b(vtSignOnAuth, 8);
    b.field(4, answer, sizeof answer);
    utWipe(answer, sizeof answer);
    state_ = State::AuthProof;
    Verb out = b.finish();
    send(out, spoil ? "fault=badnonce" : "");
    utWipe(out.bytes.data(), out.bytes.size());
}

void Session::onAuthProof(const Verb &v, const Parsed &p)
{
    if (p.fields[0].length != 8) {
        bad("SignOnAuth with " + std::to_string(p.fields[0].length) +
            " data bytes where the answer to the server's nonce takes 8");
        return;
    }
    bool accepted = auth_.proven(v.bytes.data() + p.fields[0].start);
    if (!accepted)
        logServer("session %u: %s %s did not prove its password", id_, admin_ ? "administrator" : "node",
                  token(name_).c_str());
    state_ = accepted ? State::SignedOn : State::Refused;
    sendAuthResult(accepted);
}

// The administrator sign-on: in place of SignOn on a new connection, or in a signed-on session to become the
// administrator's. The password comes under the session key, or under the all-zero key of a client that
// has none; with authentication on, a password is taken only under a proven session key.
void Session::onSignOnAsAdmin(const Verb &v, const Parsed &p)
{
    bool signingOn = state_ == State::Identify || state_ == State::SignOn;
    std::string name = textFrom(v, p.fields[0], set_.codePage);
    Account account;
    unsigned result = kResultRefused;
    std::vector<unsigned char> password(v.bytes.begin() + static_cast<std::ptrdiff_t>(p.fields[1].start),
                                        v.bytes.begin() +
                                            static_cast<std::ptrdiff_t>(p.fields[1].start + p.fields[1].length));
    if ((auth_.established() || !set_.authentication) && !password.empty() && db_.findAccount("admin", name, account)) {
        cipherUnder(auth_.sessionKey(), false, password.data(), password.size());
        unsigned char key[8];
        const unsigned char *want = set_.codePage == kCodePageEbcdic ? account.keyEbcdic : account.keyAscii;
        if (deriveKey(password.data(), password.size(), key) && sameEight(key, want))
            result = account.expired ? kResultExpired : 0;
        utWipe(key, sizeof key);
    }
    utWipe(password.data(), password.size());
    if (result == 0) {
        admin_ = true;
        name_ = name;
        clientType_ = kTypeAdminGeneral;
        state_ = State::SignedOn;
        logServer("session %u: signed on as administrator %s", id_, token(name).c_str());
    } else {
        logServer("session %u: administrator sign-on of %s refused with result %u", id_, token(name).c_str(), result);
        if (signingOn) state_ = State::Refused; // a signed-on session stays as it was
    }
    Builder b(vtSignOnAsAdminResp, 8);
    b.u16(4, 0);
    b.u8(6, set_.authentication ? 1 : 0);
    b.u8(7, result);
    send(b.finish());
}

void Session::onOpenReg(const Verb &v, const Parsed &p)
{
    if (db_.setting("registration", "0") != "1") {
        txn_.abortReason = kReasonNotPermitted;
        txn_.abortWhy = "open registration is closed";
        return;
    }
    Account node, existing;
    node.name = name_;
    if (!validAccountName(node.name)) {
        txn_.abortReason = kReasonNotPermitted;
        txn_.abortWhy = "node name " + token(node.name) + " cannot be registered";
        return;
    }
    if (db_.findAccount("node", node.name, existing)) {
        txn_.abortReason = kReasonExists;
        txn_.abortWhy = node.name + " is already registered";
        return;
    }
    node.contact = textFrom(v, p.fields[1], set_.codePage);
    std::string password = textFrom(v, p.fields[0], set_.codePage);
    bool derived = deriveKeys(password, node);
    utWipe(password.data(), password.size());
    if (!derived) {
        txn_.abortReason = kReasonServerFailure;
        txn_.abortWhy = "cannot derive the password key";
        return;
    }
    txn_.add([node](Db &db) { return db.addAccount("node", node); });
}

void Session::onVerUpd(const Verb &v, const Parsed &p)
{
    const char *kind = admin_ ? "admin" : "node";
    Account account;
    if (!db_.findAccount(kind, name_, account)) {
        txn_.abortReason = kReasonPasswordRefused;
        txn_.abortWhy = name_ + " is not registered";
        return;
    }
    // Both passwords come in the server's code page, under the session key when the sign-on proved one.
    auto field = [&](const Field &f) {
        std::string text(reinterpret_cast<const char *>(v.bytes.data() + f.start), f.length);
        if (auth_.established())
            cipherUnder(auth_.sessionKey(), false, reinterpret_cast<unsigned char *>(text.data()), text.size());
        return text;
    };
    std::string current = field(p.fields[0]);
    unsigned char key[8];
    const unsigned char *want = set_.codePage == kCodePageEbcdic ? account.keyEbcdic : account.keyAscii;
    bool matches = deriveKey(reinterpret_cast<const unsigned char *>(current.data()), current.size(), key) &&
                   sameEight(key, want);
    utWipe(current.data(), current.size());
    utWipe(key, sizeof key);
    if (!matches) {
        txn_.abortReason = kReasonPasswordRefused;
        txn_.abortWhy = "current password of " + name_ + " does not match";
        return;
    }
    std::string fresh = field(p.fields[1]);
    toClientCodePage(set_.codePage, reinterpret_cast<unsigned char *>(fresh.data()), fresh.size());
    bool derived = deriveKeys(fresh, account);
    utWipe(fresh.data(), fresh.size());
    if (!derived) {
        txn_.abortReason = kReasonServerFailure;
        txn_.abortWhy = "cannot derive the new password key";
        return;
    }
    std::string k = kind;
    txn_.add([k, account](Db &db) { return db.setAccountKeys(k.c_str(), account); });
}

void Session::onConfirm(const Verb &, const Parsed &)
{
    unsigned vote = 1;
    {
        std::lock_guard<std::mutex> lock(faults_.mutex);
        if (faults_.confirmNo > 0) {
            --faults_.confirmNo;
            vote = 2;
        }
    }
    Builder b(vtConfirmResp, 5);
    b.u8(4, vote);
    send(b.finish());
}

void Session::onEndTxn(const Verb &v, const Parsed &)
{
    unsigned vote = v.u8(4), reason = v.u8(5), slowCommitMs;
    {
        std::lock_guard<std::mutex> lock(faults_.mutex);
        slowCommitMs = faults_.slowCommitMs;
        uint64_t number = ++faults_.txnsEnded;
        auto hit = std::find_if(faults_.aborts.begin(), faults_.aborts.end(),
                                [&](const Faults::Abort &a) { return a.atTxn == number; });
        if (hit != faults_.aborts.end()) {
            if (vote == 1) {
                txn_.abortReason = hit->reason;
                txn_.abortWhy = "fault: transaction " + std::to_string(number) + " aborted";
            }
            faults_.aborts.erase(hit);
        }
    }
    if (vote != 1) {
        txn_.discard();
    } else if (txn_.abortReason != 0 || !txn_.abortWhy.empty()) {
        vote = 2;
        reason = txn_.abortReason;
        logServer("session %u: transaction aborted with reason %u: %s", id_, reason, txn_.abortWhy.c_str());
        txn_.discard();
    } else {
        unsigned refused = 0;
        std::string why = txn_.commit(db_, &refused, slowCommitMs);
        if (!why.empty() && refused != 0) {
            // A change the inventory refuses (no such object, a name that exists ...): the client's reason.
            logServer("session %u: transaction refused with reason %u: %s", id_, refused, why.c_str());
            logSession(id_, "refused", "reason=" + std::to_string(refused) + " " + token(why));
            vote = 2;
            reason = refused;
        } else if (!why.empty()) {
            logServerErr("session %u: commit failed: %s", id_, why.c_str());
            vote = 2;
            reason = kReasonServerFailure;
        } else {
            reason = 0;
        }
    }
    state_ = State::SignedOn;
    Builder b(vtEndTxn, 6);
    b.u8(4, vote);
    b.u8(5, reason);
    send(b.finish());
}

// The command text: under the session key when the sign-on proved one, in the server's code page.
std::string Session::commandText(const Verb &v, const Parsed &p)
{
    const Field &f = p.fields[0];
    std::string text(reinterpret_cast<const char *>(v.bytes.data() + f.start), f.length);
    if (auth_.established())
        cipherUnder(auth_.sessionKey(), false, reinterpret_cast<unsigned char *>(text.data()), text.size());
    toClientCodePage(set_.codePage, reinterpret_cast<unsigned char *>(text.data()), text.size());
    return text;
}

// An answer stream in AdmCmdResp verbs of the size SET RESPONSECHUNK asks, empty ones between them with SET
// RESPONSEGAPS ON.
bool Session::sendAnswer(const std::vector<unsigned char> &stream)
{
    for (const std::vector<unsigned char> &payload : admPayloads(stream, admChunk(db_), admGaps(db_))) {
        Builder b(vtAdmCmdResp, 4 + payload.size());
        if (!payload.empty()) b.bytes(4, payload.data(), payload.size());
        if (!send(b.finish())) return false;
    }
    return true;
}

void Session::onAdmCmd(const Verb &v, const Parsed &p)
{
    AdmRequest request;
    request.text = commandText(v, p);
    request.commit = v.u8(8) == 1;
    request.confirm = v.u8(9) == 1;
    request.codePage = set_.codePage;
    AdmAnswer answer;
    if (!admin_) {
        answer = refusedCommand(set_.codePage);
    } else {
        logServer("session %u: administrator %s: %s", id_, name_.c_str(), maskedCommand(request.text).c_str());
        answer = runAdminCommand(request, db_, faults_, unit_);
    }
    std::fill(request.text.begin(), request.text.end(), '\0');
    if (answer.halt) {
        end("HALT");
        return;
    }
    sendAnswer(answer.stream);
}

// A console or mount session: the board's entries are sent as they are posted, until an end entry or a verb
// from the client comes -> false when the session ended meanwhile.
bool Session::push()
{
    BoardCursor cursor = boardStart(faults_, clientType_ == kTypeAdminMount);
    for (;;) {
        std::vector<unsigned char> stream;
        if (boardTake(faults_, cursor, set_.codePage, stream) && !sendAnswer(stream)) return false;
        if (cursor.ended) {
            pushDone_ = true;
            return true;
        }
        if (inPos_ < inEnd_) {
            pushDone_ = true;
            return true;
        }
        if (!flushOutput()) return false;
        struct pollfd pfd {
            fd_, POLLIN, 0
        };
        int pr = poll(&pfd, 1, kPushPollMs);
        if (pr > 0) {
            pushDone_ = true;
            return true;
        }
        if (pr < 0 && errno != EINTR) {
            end(strerror(errno));
            return false;
        }
    }
}

void runSession(int fd, unsigned id, const std::string &dir, Faults &faults, const SessionFaults &mine)
{
    Session s(fd, id, faults, mine);
    s.run(dir);
    close(fd);
}

} // namespace tsrv
