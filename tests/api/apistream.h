// Object data as the tests of the interface see it: byte strings, the stream header the library writes in
// front of an object's bytes, and the LZW stream of a compressed object expanded with the restore side's
// expander.
#pragma once
#include "common/ut/lzw.h"
#include "common/ut/vrktypes.h"
#include <gtest/gtest.h>
#include <cstdint>
#include <vector>

namespace apitest {

using Bytes = std::vector<unsigned char>;

inline const Bytes kStreamHeader = {2, 2, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

inline Bytes operator+(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The bytes of an LZW stream.
inline Bytes expanded(const Bytes &z)
{
    cmExpansion_t *x = cmNewExpansion();
    EXPECT_EQ(x->init(x, 16), 0);
    Bytes out;
    Bytes buffer(40000);
    bool fed = false;
    for (int guard = 0; guard < 100000; ++guard) {
        uint32_t produced = 0;
        int status = 0;
        int rc = x->expand(x, fed ? nullptr : z.data(), fed ? 0 : static_cast<uint32_t>(z.size()), buffer.data(),
                           static_cast<uint32_t>(buffer.size()), &produced, &status);
        if (rc == RC_MORE_DATA_END || status == CM_STREAM_DONE) break;
        if (rc != 0) {
            ADD_FAILURE() << "expander rc " << rc;
            break;
        }
        if (status == CM_OUTPUT_READY || fed) out.insert(out.end(), buffer.begin(), buffer.begin() + produced);
        if (status == CM_INPUT_USED) {
            if (fed) break;
            fed = true;
        }
    }
    cmDeleteExpansion(x);
    return out;
}

} // namespace apitest
