// Test support of the server trees: the engine's fixture against the loopback test server (a node signed on
// with a registered file space and helpers that store backup and archive copies), the verbs one session sent
// as the verb log shows them, the field values of a logged verb, and the fixture of a node in a policy domain
// of two management classes.
#pragma once
#include "client/comgui/dcgappst.h"
#include "client/comgui/dcgsoup.h"
#include "common/pol/polset.h"
#include "tests/common/ba/bafixture.h"
#include "tests/client/comgui/treefixture.h"
#include <sstream>
#include <string>
#include <vector>

namespace srvtreefixture {

// Server commands of the STANDARD policy domain with its default management class and backup copy group.
inline const char *const kStandardPolicy = "DEFINE DOMAIN STANDARD\nDEFINE POLICYSET STANDARD STANDARD\n"
                                           "DEFINE MGMTCLASS STANDARD STANDARD STANDARD\n"
                                           "DEFINE COPYGROUP STANDARD STANDARD STANDARD\n"
                                           "ASSIGN DEFMGMTCLASS STANDARD STANDARD STANDARD\n"
                                           "ACTIVATE POLICYSET STANDARD STANDARD\n";

// The value of key=... in a verb-log line, or empty.
inline std::string value(const std::string &line, const std::string &key)
{
    size_t at = line.find(" " + key + "=");
    if (at == std::string::npos) return "";
    at += key.size() + 2;
    return line.substr(at, line.find(' ', at) - at);
}

class ServerTreeFixture : public bafixture::ServerFixture {
protected:
    // The verbs the session received from the client since the log was last marked, by name.
    std::vector<std::string> received(const std::string &verb)
    {
        std::vector<std::string> out;
        std::vector<std::string> lines = server.sessionLog(1);
        for (size_t i = mark_; i < lines.size(); ++i) {
            std::istringstream words(lines[i]);
            std::string direction, type, name;
            words >> direction >> type >> name;
            if (direction == "in" && name == verb) out.push_back(lines[i]);
        }
        return out;
    }
    // What the queries since the mark asked: object type, names and owner of each.
    std::vector<std::string> queries(const std::string &verb = "BackQry")
    {
        std::vector<std::string> out;
        for (const std::string &l : received(verb))
            out.push_back(value(l, "type") + " " + value(l, "hl") + value(l, "ll") + " " + value(l, "owner"));
        return out;
    }
    // Stores one archive copy of hl + ll for the owner, with the description.
    int storeArchiveOf(const char *owner, const char *hl, const char *ll, uint8_t objType, int32_t mtime,
                       const char *description)
    {
        auto block = bafixture::wireBlock(
            bafixture::objectAttrib(objType == CU_OBJ_DIR ? ATTR_TYPE_DIR : ATTR_TYPE_FILE, 0, mtime));
        return txn([&] {
            return cuArchIns(sess, name(hl, ll), objType, bafixture::kMgmtClass, bafixture::kCopyGroup, owner,
                             description, block.data(), static_cast<uint16_t>(block.size()), 0, 0, CU_MOUNTWAIT_NO);
        });
    }
    // Later calls of received() see only what comes after this point.
    void markLog() { mark_ = server.sessionLog(1).size(); }

private:
    size_t mark_ = 0;
};

// A server tree fixture whose node is in a policy domain of two classes, C (the default, with backup and
// archive copy groups) and OTHER (backup only, its id in classId), signed on and made the application
// state's current session.
class PolicyClassFixture : public ServerTreeFixture {
protected:
    DcgAppState state;
    uint32_t classId = 0;

    std::string moreInit() const override
    {
        return "DEFINE DOMAIN D\nDEFINE POLICYSET D S\nDEFINE MGMTCLASS D S C\nDEFINE MGMTCLASS D S OTHER\n"
               "DEFINE COPYGROUP D S C TYPE BACKUP\nDEFINE COPYGROUP D S C TYPE ARCHIVE\n"
               "DEFINE COPYGROUP D S OTHER TYPE BACKUP\n"
               "ASSIGN DEFMGMTCLASS D S C\nACTIVATE POLICYSET D S\nUPDATE NODE ALPHA DOMAIN D\n";
    }
    void SetUp() override
    {
        ServerTreeFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(CheckSession(sess, 1), 0);
        PolicyObject *policy = sess->sessGetPolicy(sess);
        ASSERT_NE(policy, nullptr);
        pmMgmtClass *other = psqGetMC(policy, "OTHER", 0);
        ASSERT_NE(other, nullptr);
        classId = other->id;
        state.cgSetCurrentSession(sess);
        gSoup.appState = &state;
    }
    void TearDown() override
    {
        gSoup.appState = nullptr;
        ServerTreeFixture::TearDown();
    }
};

} // namespace srvtreefixture
