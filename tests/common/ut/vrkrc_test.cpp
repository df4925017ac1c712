// The compile-time check of the return-code lists: a number two names share fails it unless the pair is listed as
// a number the system's code list gives two meanings; the layers' own lists pass it.
#include "common/ba/barc.h"
#include <gtest/gtest.h>

namespace {

TEST(ReturnCodes, SharedNumbersAreRefusedUnlessListed)
{
    constexpr vrkRc_t apart[] = {{1, "A"}, {2, "B"}, {3, "C"}};
    constexpr vrkRc_t shared[] = {{1, "A"}, {2, "B"}, {1, "C"}};
    constexpr vrkRcReuse_t listed[] = {{"A", "C"}};
    constexpr vrkRcReuse_t listedTheOtherWay[] = {{"C", "A"}};
    constexpr vrkRcReuse_t otherPair[] = {{"A", "B"}};
    static_assert(vrkRcUnique(apart, {}));
    static_assert(!vrkRcUnique(shared, {}));
    static_assert(vrkRcUnique(shared, listed));
    static_assert(vrkRcUnique(shared, listedTheOtherWay));
    static_assert(!vrkRcUnique(shared, otherPair));
    // Every layer's list, with the layers below it, passes.
    EXPECT_TRUE(vrkRcUnique(vrkEngineCodes, vrkEngineReuse));
    // A name of a layer for a code below it is that code.
    EXPECT_EQ(RC_SHORT_WRITE, RC_DISK_FULL);
    EXPECT_EQ(DT_RC_MISSING_DIR, RC_DIR_NOT_FOUND);
}

} // namespace
