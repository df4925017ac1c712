// Test support for the session layer: an in-memory peer that stands in for the TCP/IP driver of a session's
// communication object (scripted bytes to read, every written byte kept, failures on request), and builders
// of the verbs a script holds. Shared by the tests and the fuzz target of the receive path.
#pragma once
#include "common/com/commobj.h"
#include "common/com/sessobj.h"
#include "common/com/verb.h"
#include <cstring>
#include <string>
#include <vector>

namespace fakelink {

// The peer. Reads take bytes from inbound in order; a read that wants more than is left gets what is left and
// then readRcAtEnd, as the driver does when the server closes the connection in the middle of a verb.
struct FakeLink {
    std::vector<unsigned char> inbound;
    size_t pos = 0;
    std::vector<unsigned char> sent;   // every byte the session wrote
    std::vector<size_t> flushedAt;     // size of sent at each flush
    std::vector<uint32_t> secretFrom;  // the object's dump limit at each write (0: the whole verb is shown)
    std::vector<uint32_t> answerWaits; // the object's answer wait at each read
    int openRc = 0, writeRc = 0, flushRc = 0, closeRc = 0, readRcAtEnd = -50;
    int opens = 0, closes = 0;

    void feed(const std::vector<unsigned char> &bytes) { inbound.insert(inbound.end(), bytes.begin(), bytes.end()); }
    size_t unread() const { return inbound.size() - pos; }
};

inline FakeLink *linkOf(commObj *c)
{
    FakeLink *l;
    memcpy(&l, c->methodArea, sizeof l);
    return l;
}

inline int fakeOpen(commObj *c)
{
    FakeLink *l = linkOf(c);
    ++l->opens;
    return l->openRc;
}
inline int fakeRead(commObj *c, void *buffer, uint32_t length)
{
    FakeLink *l = linkOf(c);
    l->answerWaits.push_back(c->answerWait);
    size_t n = length < l->unread() ? length : l->unread();
    if (n) memcpy(buffer, l->inbound.data() + l->pos, n);
    l->pos += n;
    return n == length ? 0 : l->readRcAtEnd;
}
inline int fakeWrite(commObj *c, const void *buffer, uint32_t length)
{
    FakeLink *l = linkOf(c);
    if (l->writeRc) return l->writeRc;
    const auto *b = static_cast<const unsigned char *>(buffer);
    l->sent.insert(l->sent.end(), b, b + length);
    l->secretFrom.push_back(c->dumpSecretFrom);
    return 0;
}
inline int fakeFlush(commObj *c)
{
    FakeLink *l = linkOf(c);
    l->flushedAt.push_back(l->sent.size());
    return l->flushRc;
}
inline int fakeClose(commObj *c)
{
    FakeLink *l = linkOf(c);
    ++l->closes;
    return l->closeRc;
}

// Puts the peer behind the session's communication object; call after sessInit loaded the method.
inline void install(Sess_o *sess, FakeLink *link)
{
    commObj *c = sess->sessGetCommt(sess);
    memcpy(c->methodArea, &link, sizeof link);
    c->methodVec.open = fakeOpen;
    c->methodVec.read = fakeRead;
    c->methodVec.write = fakeWrite;
    c->methodVec.flush = fakeFlush;
    c->methodVec.close = fakeClose;
}

// Verb builders for scripts: a 4-byte-header verb of type with the given body, and the extended form.
inline std::vector<unsigned char> verb(uint32_t type, std::vector<unsigned char> body = {})
{
    std::vector<unsigned char> v(VB_HDR_LEN);
    vbSetHeader(v.data(), type, static_cast<uint32_t>(VB_HDR_LEN + body.size()));
    v.insert(v.end(), body.begin(), body.end());
    return v;
}
inline std::vector<unsigned char> extVerb(uint32_t type, std::vector<unsigned char> body = {})
{
    std::vector<unsigned char> v(VB_EXT_HDR_LEN);
    vbSetExtHeader(v.data(), type, static_cast<uint32_t>(VB_EXT_HDR_LEN + body.size()));
    v.insert(v.end(), body.begin(), body.end());
    return v;
}

// Ends a session whatever its state: back to sInit from sTRANSERR, closed (with a SignOff when the link is
// sound), terminated and deleted. A null session is ignored.
inline void endSession(Sess_o *sess)
{
    if (!sess) return;
    if (sess->sessIsTransErr(sess)) sess->sessInit(sess);
    sess->sessClose(sess);
    sess->sessTerminate(sess);
    delete_SessionObject(sess);
}

// Splits the written bytes into verbs by their headers.
inline std::vector<std::vector<unsigned char>> sentVerbs(const FakeLink &l)
{
    std::vector<std::vector<unsigned char>> out;
    size_t at = 0;
    while (at + VB_HDR_LEN <= l.sent.size()) {
        vbHeader_t h = vbGetHeader(l.sent.data() + at);
        if (h.length < h.headerLen || at + h.length > l.sent.size()) break;
        out.emplace_back(l.sent.begin() + static_cast<std::ptrdiff_t>(at),
                         l.sent.begin() + static_cast<std::ptrdiff_t>(at + h.length));
        at += h.length;
    }
    return out;
}

} // namespace fakelink
