// Fuzz target for the readers of the object queries' answers: backup and archive records, description records,
// file-space and access-rule records and the attribute data inside a record. The first input byte picks the
// reader and the sizes of the caller's buffers; the rest is the verb as the server sent it. Every output buffer
// is followed by guard bytes that no reader may touch, and every text it fills must be terminated inside it.
#include "tests/fuzz/fuzzguard.h"
#include "common/cu/cuauth.h"
#include "common/cu/cufs.h"
#include "common/cu/cuobjverb.h"
#include "common/cu/cuqryresp.h"
#include "common/filem/filespec.h"
#include "common/fio/fioattr.h"
#include "common/ut/vrktypes.h"
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using fuzzguard::Guarded;
using fuzzguard::kGuard;
using fuzzguard::kGuardLen;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    const uint8_t pick = data[0];
    const size_t room = (pick >> 3) & 1 ? 4096 : static_cast<size_t>(pick >> 4) * 3 + 1;
    const unsigned char *verb = data + 1;
    const uint32_t length = static_cast<uint32_t>(size - 1);
    const uint8_t codePage = (pick & 0x80) ? 22 : 21;

    switch (pick & 7) {
    case 0:
    case 1: {
        Guarded hl(room), ll(room), descr(room);
        Attrib attr;
        ServerAttrib sAttr;
        uint32_t fsID = 0;
        int rc = cuParseObjQryResp(verb, length, (pick & 1) ? CU_QRY_ARCHIVE : CU_QRY_BACKUP, codePage, &fsID,
                                   hl.span(), ll.span(), &attr, &sAttr, descr.span());
        // 134: a name holds a NUL; everything else of the record was read.
        if (rc != 0 && rc != 122 && rc != RC_UNSAFE_NAME && rc != 136) abort();
        hl.check(rc != 136);
        ll.check(rc != 136);
        descr.check(false);
        break;
    }
    case 2: {
        Guarded descr(room), first(room), second(room);
        nfDate date;
        uint8_t entry;
        uint32_t fsID;
        int rc = cuParseArchDescQryResp(verb, length, codePage, descr.span(), first.span(), &fsID, second.span(), &date,
                                        &entry);
        if (rc != 0 && rc != 136) abort();
        descr.check(rc == 0);
        first.check(rc == 0);
        second.check(rc == 0);
        break;
    }
    case 3: {
        Guarded name(room), type(room);
        std::vector<unsigned char> info(CU_FSINFO_KEPT + kGuardLen, kGuard);
        uint16_t infoLen;
        uint8_t delimiter;
        uint16_t word;
        uint32_t fsID;
        nfDate start, end;
        cuFSRecord_t out{name.span(), &fsID,  type.span(), {info.data(), CU_FSINFO_KEPT}, &infoLen, &delimiter,
                         &word,       &start, &end};
        int rc = cuParseFSQryResp(verb, length, codePage, out);
        if (rc != 0 && rc != 136) abort();
        name.check(rc == 0);
        type.check(rc == 0);
        for (size_t i = CU_FSINFO_KEPT; i < info.size(); ++i)
            if (info[i] != kGuard) abort();
        break;
    }
    case 4: {
        static fileSpec_t *spec = fmNewFileSpec("", "", "");
        Guarded node(room), owner(room);
        uint32_t rule;
        uint8_t kind;
        int rc = cuParseAuthQryResp(verb, length, codePage, &rule, &kind, node.span(), owner.span(), spec);
        if (rc != 0 && rc != 136 && rc != 102) abort();
        node.check(rc == 0);
        owner.check(rc == 0);
        break;
    }
    case 5: {
        Attrib attr{};
        int rc = NetToAttrib(&attr, verb, length);
        if (rc != 0 && rc != 122 && rc != 109) abort();
        break;
    }
    default: {
        vbView_t v;
        if (cuOpenVerb(verb, length, &v)) {
            if (v.length > length) abort();
            int end = cuQueryEnd(v);
            if (end < CU_END_BAD || end > 255) abort();
        }
        break;
    }
    }
    return 0;
}
