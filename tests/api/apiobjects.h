// Objects of an application as the tests of the query and get sides put them on the server through the
// interface itself: file spaces registered with vrkRegisterFS, objects bound and sent in one transaction, and
// the query and record helpers that read them back.
#pragma once
#include "api/vrkapi.h"
#include "tests/api/apiserver.h"
#include "tests/api/apistream.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace apitest {

// The policy of the object tests: STANDARD with both copy groups, and two classes more.
inline const char *kObjectClasses = "DEFINE COPYGROUP STANDARD STANDARD STANDARD TYPE ARCHIVE\n"
                                    "DEFINE MGMTCLASS STANDARD STANDARD ARCHONLY DESCRIPTION \"archive only\"\n"
                                    "DEFINE COPYGROUP STANDARD STANDARD ARCHONLY TYPE ARCHIVE RETVER 99\n"
                                    "DEFINE MGMTCLASS STANDARD STANDARD BACKONLY DESCRIPTION \"backup only\"\n"
                                    "DEFINE COPYGROUP STANDARD STANDARD BACKONLY VEREXISTS 4 DESTINATION OTHERPOOL\n";

// One object to send: its name, backup (0) or archive (1), its data and object information.
struct Obj {
    objName name;
    uint32_t sendType = 0;
    Bytes data;
    std::string objInfo;
    const char *description = nullptr;
};

inline int registerFS(vrkHandle h, const char *name, const char *type = "DB", const std::string &info = "")
{
    fsRegisterRec r{};
    r.version = fsRegisterRecVersion;
    r.fsName = name;
    r.fsType = type;
    r.occupancy = {0, 100};
    r.capacity = {1, 0};
    r.fsInfoLen = static_cast<uint16_t>(info.size());
    memcpy(r.fsInfo, info.data(), info.size());
    return vrkRegisterFS(h, &r);
}

// Binds and sends each object whole in a transaction of its own (objects of different storage destinations
// may not share one) -> 0, or the first failing call's code.
inline int sendObjects(vrkHandle h, const std::vector<Obj> &objects)
{
    for (const Obj &o : objects) {
        int rc = vrkBeginTxn(h);
        if (rc != 0) return rc;
        objName n = o.name;
        bindResultRec bound{};
        bound.version = bindResultVersion;
        if ((rc = vrkBindMC(h, &n, o.sendType, &bound)) != 0) return rc;
        objAttrRec attr{};
        attr.version = objAttrVersion;
        attr.sizeEst = {0, static_cast<uint32_t>(o.data.size())};
        attr.objInfoLen = static_cast<uint16_t>(o.objInfo.size());
        attr.objInfo = o.objInfo.data();
        archSendBuff archive{archSendBuffVersion, o.description};
        DataBlk first{DataBlkVersion, static_cast<uint32_t>(o.data.size()), 0,
                      const_cast<char *>(reinterpret_cast<const char *>(o.data.data()))};
        rc = vrkSendObj(h, o.sendType, o.sendType & 1 ? &archive : nullptr, &n, &attr,
                        o.data.empty() ? nullptr : &first);
        if (rc != 0) return rc;
        for (uint32_t at = first.numBytes; at < o.data.size();) {
            DataBlk more{DataBlkVersion, static_cast<uint32_t>(o.data.size() - at), 0,
                         const_cast<char *>(reinterpret_cast<const char *>(o.data.data() + at))};
            if ((rc = vrkSendData(h, &more)) != 0) return rc;
            at += more.numBytes;
        }
        if ((rc = vrkEndSendObj(h)) != 0) return rc;
        uint16_t reason = 0;
        rc = vrkEndTxn(h, 1, &reason);
        if (rc != 0) return rc;
        if (reason != 0) return reason;
    }
    return 0;
}

// Every record of a query, read with records of the version given, until 121; the last code in *last.
template <typename Rec>
std::vector<Rec> queryAll(vrkHandle h, uint32_t type, void *query, uint16_t version = 1, int *last = nullptr)
{
    std::vector<Rec> out;
    int rc = vrkBeginQuery(h, type, query);
    if (last) *last = rc;
    if (rc != 0) return out;
    for (;;) {
        Rec rec;
        memset(&rec, 0x5A, sizeof rec);
        rec.version = version;
        DataBlk d{DataBlkVersion, sizeof rec, 0, reinterpret_cast<char *>(&rec)};
        rc = vrkGetNextQObj(h, &d);
        if (rc != VRK_RC_MORE_DATA) break;
        out.push_back(rec);
    }
    if (last) *last = rc;
    EXPECT_EQ(vrkEndQuery(h), 0);
    return out;
}

// The server with the object classes and NODE1 signed on.
class ObjectTest : public ApiServerTest {
protected:
    void open(const std::string &init = "", const std::string &sysExtra = "", const char *options = nullptr)
    {
        start(std::string(kObjectClasses) + init, sysExtra);
        ASSERT_EQ(this->init("NODE1", "secret1", nullptr, nullptr, options), 0) << errorLog();
    }
    // The number of the last session the server accepted (the handle's own, once it has signed on).
    unsigned session() const
    {
        unsigned last = 0;
        for (const std::string &l : server.verbLog())
            if (l.size() > 1 && l[0] == 'S') last = std::max(last, static_cast<unsigned>(atoi(l.c_str() + 1)));
        return last;
    }
    // The session's log lines that begin so; waits up to two seconds for the first unless told not to (the
    // server logs a verb before it answers it, so once an exchange has ended its lines are there).
    std::vector<std::string> lines(const std::string &prefix, bool wait = true)
    {
        std::vector<std::string> out;
        for (const std::string &l : server.sessionLog(session(), wait ? prefix : ""))
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }
    // The value of key=value in a verb-log line.
    static std::string field(const std::string &line, const std::string &key)
    {
        std::istringstream words(line);
        std::string w;
        while (words >> w)
            if (w.rfind(key + "=", 0) == 0) return w.substr(key.size() + 1);
        return "";
    }
};

} // namespace apitest
