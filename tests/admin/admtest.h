// Test support of the administrative client: the answer records built from their byte layouts (texts, tables
// of typed values, console messages, the end record) and cut into AdmCmdResp verbs of any size; a session over
// an in-memory peer holding those verbs; the program's output captured through its output file; and the
// process settings put back between tests.
#pragma once
#include "admin/admglob.h"
#include "admin/admloop.h"
#include "admin/admverb.h"
#include "common/com/sessobj.h"
#include "common/opt/optobj.h"
#include "tests/support/fakelink.h"
#include "tests/support/tracecapture.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace admtest {

using Bytes = std::vector<unsigned char>;

inline void put16(Bytes &b, unsigned v)
{
    const unsigned char two[2] = {static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
    b.insert(b.end(), two, two + 2);
}
inline void put32(Bytes &b, uint32_t v)
{
    put16(b, v >> 16);
    put16(b, v & 0xFFFF);
}

// One typed value of a table row: {type, 0, 0, places, u16 length} and its data, or an aggregate's members
// closed by a type 254 header.
struct Value {
    uint8_t type = 253;
    Bytes data;
    uint8_t places = 0;
    std::vector<Value> members;
};
inline Value value(uint8_t type, Bytes data = {}, uint8_t places = 0)
{
    Value v;
    v.type = type;
    v.data = std::move(data);
    v.places = places;
    return v;
}
inline Value str(const std::string &s) { return value(1, Bytes(s.begin(), s.end())); }
inline Value u32(uint32_t v)
{
    Value x = value(2);
    put32(x.data, v);
    return x;
}
inline Value s32(int32_t v)
{
    Value x = u32(static_cast<uint32_t>(v));
    x.type = 3;
    return x;
}
inline Value dec(const std::string &s, uint8_t places) { return value(4, Bytes(s.begin(), s.end()), places); }
inline Value date(uint8_t type, unsigned y, unsigned mo, unsigned d, unsigned h, unsigned mi, unsigned s)
{
    Value x = value(type);
    put16(x.data, y);
    for (unsigned b : {mo, d, h, mi, s}) x.data.push_back(static_cast<unsigned char>(b));
    return x;
}
inline Value empty() { return value(253); }
inline Value aggregate(std::vector<Value> members)
{
    Value x = value(0);
    x.members = std::move(members);
    return x;
}

struct Column {
    std::string heading;
    unsigned width;
    uint8_t type;
};

// The records of one answer.
class Stream {
public:
    Stream &text(const std::string &t, uint8_t type = 1)
    {
        b.push_back(type);
        putText(t);
        return *this;
    }
    Stream &prefixed(const std::string &t)
    {
        b.push_back(3);
        b.insert(b.end(), 10, 0x77); // bytes the client does not interpret
        putText(t);
        return *this;
    }
    // The nine fields of a console message: only the second (origin) and the ninth (message) are filled; the
    // others carry filler that the client must pass over.
    Stream &console(uint32_t number, const std::string &origin, const std::string &message,
                    const std::string &filler = "")
    {
        Bytes fixed(52, 0x33);
        fixed[0] = 5;
        Bytes n;
        put32(n, number);
        std::copy(n.begin(), n.end(), fixed.begin() + 5);
        std::vector<std::string> fields(9, filler);
        fields[1] = origin;
        fields[8] = message;
        Bytes variable;
        for (unsigned i = 0; i < 9; ++i) {
            Bytes ref;
            put16(ref, static_cast<unsigned>(variable.size()));
            put16(ref, static_cast<unsigned>(fields[i].size()));
            std::copy(ref.begin(), ref.end(), fixed.begin() + 16 + 4 * i);
            variable.insert(variable.end(), fields[i].begin(), fields[i].end());
        }
        b.insert(b.end(), fixed.begin(), fixed.end());
        b.insert(b.end(), variable.begin(), variable.end());
        return *this;
    }
    Stream &table(const std::string &title, const std::vector<Column> &columns,
                  const std::vector<std::vector<Value>> &rows)
    {
        b.push_back(2);
        put16(b, static_cast<unsigned>(columns.size()));
        putText(title);
        for (const Column &c : columns) {
            put16(b, c.width);
            b.push_back(c.type);
            putText(c.heading);
        }
        for (const auto &row : rows)
            for (const Value &v : row) value(v);
        b.insert(b.end(), {255, 9, 9, 9, 9, 9}); // the end's other five bytes are read and ignored
        return *this;
    }
    Stream &raw(const Bytes &bytes)
    {
        b.insert(b.end(), bytes.begin(), bytes.end());
        return *this;
    }
    Stream &end(unsigned result = 0, uint32_t count = 0)
    {
        b.insert(b.end(), 1, 255);
        put16(b, result);
        put32(b, count);
        return *this;
    }
    void value(const Value &v)
    {
        b.insert(b.end(), {v.type, 0, 0, v.places});
        if (v.type == 0) {
            put16(b, 0);
            for (const Value &m : v.members) value(m);
            b.insert(b.end(), {254, 0, 0, 0, 0, 0});
            return;
        }
        put16(b, static_cast<unsigned>(v.data.size()));
        b.insert(b.end(), v.data.begin(), v.data.end());
    }
    Bytes b;

private:
    void putText(const std::string &t)
    {
        put16(b, static_cast<unsigned>(t.size()));
        b.insert(b.end(), t.begin(), t.end());
    }
};

// The stream in AdmCmdResp verbs of at most chunk payload bytes; with gaps an empty verb between every two.
inline Bytes verbs(const Bytes &stream, size_t chunk = 32000, bool gaps = false)
{
    Bytes out;
    for (size_t at = 0; at < stream.size(); at += chunk) {
        size_t n = std::min(chunk, stream.size() - at);
        if (gaps && at > 0) {
            Bytes gap = fakelink::verb(241);
            out.insert(out.end(), gap.begin(), gap.end());
        }
        Bytes v = fakelink::verb(
            241, Bytes(stream.begin() + static_cast<long>(at), stream.begin() + static_cast<long>(at + n)));
        out.insert(out.end(), v.begin(), v.end());
    }
    return out;
}

// The process settings as the program starts with them.
inline void resetSettings()
{
    mode = ADM_MODE_INTERACTIVE;
    justdoit = itemcommit = fileout = fileopenrc = batchRedirectOutput = quietmode = echoall = 0;
    commadelim = tabdelim = 0;
    displayMode = ADM_DISPLAY_AUTO;
    fullcmd[0] = outfile[0] = redirectfile[0] = lastCmdSent[0] = '\0';
    maxrc = 0;
    redirectlevel = -1;
    redirectfileout = nullptr;
    macrolevel = 0;
    macrorc = 0;
    admResetResponseReader();
}

// A session on administrator options over an in-memory peer, the shipped messages, and the program's output
// collected in its output file (standard output stays quiet).
class AdmFixture : public ::testing::Test {
protected:
    tracecapture::TraceCapture messages;
    optionObject *options = nullptr;
    Sess_o *sess = nullptr;
    fakelink::FakeLink link;
    std::string outPath;

    void SetUp() override
    {
        ASSERT_TRUE(messages.openMessages());
        memset(Trace, 0, sizeof Trace);
        resetSettings();
        char tmpl[] = "/tmp/vrkadm-out-XXXXXX";
        int fd = mkstemp(tmpl);
        ASSERT_GE(fd, 0);
        close(fd);
        outPath = tmpl;
        outlist = fopen(outPath.c_str(), "w");
        ASSERT_NE(outlist, nullptr);
        setvbuf(outlist, nullptr, _IONBF, 0);
        fileout = 1;
        quietmode = 1;
        options = new_optionObject(CLIENT_ADMIN, nullptr);
        ASSERT_NE(options, nullptr);
        optionObjectP = options;
        snprintf(options->optP->machineName, sizeof options->optP->machineName, "BOSS");
        sess = new_SessionObject(options->optP);
        ASSERT_NE(sess, nullptr);
        sess->sessFillSCBstartUp(sess, "127.0.0.1", 1500, "BOSS", COMM_METHOD_TCPIP, 0, "AMENG");
        ASSERT_EQ(sess->sessInit(sess), 0);
        fakelink::install(sess, &link);
        ASSERT_EQ(sess->sessOpen(sess), 0);
        sess->sessSetUint8(sess, SESS_U8_STATE, sSignedOn);
        sess->sessSetUint8(sess, SESS_U8_SERVERCODEPAGE, 21);
    }
    void TearDown() override
    {
        if (sess) {
            sess->sessSetUint8(sess, SESS_U8_LINKBROKEN, 1);
            fakelink::endSession(sess);
        }
        if (outlist) fclose(outlist);
        outlist = nullptr;
        fileout = 0;
        quietmode = 0;
        if (optionObjectP == options) optionObjectP = nullptr;
        delete_optionObject(options);
        unlink(outPath.c_str());
        resetSettings();
    }
    // The answer the peer sends next.
    void serve(const Stream &s, size_t chunk = 32000, bool gaps = false) { link.feed(verbs(s.b, chunk, gaps)); }
    // Everything the program has written so far.
    std::string output() const { return nlstest::readFile(outPath); }
    void clearOutput()
    {
        fflush(outlist);
        if (ftruncate(fileno(outlist), 0) == 0) rewind(outlist);
    }
};

} // namespace admtest
