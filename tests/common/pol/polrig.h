// Test support: an options object for node NODE1 with a policy object on its values, and a fake exchange that
// hands the policy object a prepared answer, so that policy sets can be installed without a server.
#pragma once
#include <cstdio>
#include <cstring>
#include <string>
#include "common/cu/codepage.h"
#include "common/opt/optobj.h"
#include "common/opt/optsrc.h"
#include "common/pol/polset.h"
#include "common/pol/psitems.h"
#include <gtest/gtest.h>

namespace psitems {

// The exchange: returns the answer it holds, or its code, and remembers the node asked for.
struct FakeExchange {
    Bytes answer;
    int rc = 0;
    int calls = 0;
    std::string node;

    static int fetch(void *arg, const char *node, const unsigned char **data, uint16_t *length)
    {
        auto *self = static_cast<FakeExchange *>(arg);
        ++self->calls;
        self->node = node ? node : "(null)";
        if (self->rc != 0) return self->rc;
        *data = self->answer.empty() ? nullptr : self->answer.data();
        *length = static_cast<uint16_t>(self->answer.size());
        return 0;
    }
};

// An options object with the node name NODE1 and a policy object on its values.
struct PolicyRig {
    optionObject *options = nullptr;
    PolicyObject *pol = nullptr;
    FakeExchange server;
    uint32_t archDirDefault = 0;

    PolicyRig()
    {
        options = new_optionObject(CLIENT_BACKUP, nullptr);
        optSetValidMode(options, VALID_SYSTEM);
        strcpy(options->optP->machineName, "NODE1");
        pol = new_PolicyObject(options->optP);
    }
    ~PolicyRig()
    {
        delete_PolicyObject(pol);
        delete_optionObject(options);
    }

    // Option statements as lines of an option file (line numbers from 1).
    void readOptions(const std::string &text)
    {
        FILE *stream = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
        ASSERT_NE(stream, nullptr);
        optError *error = new_optError();
        EXPECT_EQ(optReadOptionStream(options, stream, "test.opt", error), 0) << error->line;
        delete_optError(error);
        fclose(stream);
    }

    int install(const Bytes &answer, const char *node = nullptr)
    {
        server.answer = answer;
        psqSource_t source{options->optP, CP_ASCII, archDirDefault, FakeExchange::fetch, &server};
        return psqInstallPolicySet(pol, &source, node);
    }
};

} // namespace psitems
