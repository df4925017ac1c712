// Big-endian field helpers at odd addresses and with out-of-range values.
#include "common/ut/byteorder.h"
#include <gtest/gtest.h>

TEST(ByteOrder, TwoAndFourByteFields)
{
    unsigned char buf[8] = {};
    SetTwo(buf, 0x12345);
    EXPECT_EQ(buf[0], 0x23);
    EXPECT_EQ(buf[1], 0x45);

    const unsigned char ff[2] = {0xFF, 0xFE};
    EXPECT_EQ(GetTwo(ff), 65534u);

    SetFour(buf + 1, 0x01020304);
    EXPECT_EQ(buf[1], 0x01);
    EXPECT_EQ(buf[2], 0x02);
    EXPECT_EQ(buf[3], 0x03);
    EXPECT_EQ(buf[4], 0x04);
    EXPECT_EQ(GetFour(buf + 1), 0x01020304u);

    const unsigned char hi[4] = {0x80, 0x00, 0x00, 0x01};
    EXPECT_EQ(GetFour(hi), 0x80000001u);
}
