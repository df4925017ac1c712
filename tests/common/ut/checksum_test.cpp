// The buffer checksum against zlib's CRC-32: ours starts from 0 and is not inverted at the end, which is
// zlib's value started from all ones and then inverted.
#include "common/ut/clmisc.h"
#include <gtest/gtest.h>
#include <random>
#include <vector>
#include <zlib.h>

namespace {

uint32_t reference(const std::vector<uint8_t> &data)
{
    return ~static_cast<uint32_t>(crc32(0xFFFFFFFFul, data.data(), static_cast<uInt>(data.size())));
}

TEST(Checksum, KnownValues)
{
    struct Case {
        const char *text;
        uint32_t crc;
    } cases[] = {
        {"", 0},
        {"abc", 0xCA6598D0u},
    };
    for (const Case &c : cases) {
        uint32_t crc = 1;
        EXPECT_EQ(CheckSumBuff(reinterpret_cast<const uint8_t *>(c.text), uint32_t(strlen(c.text)), &crc), 0);
        EXPECT_EQ(crc, c.crc) << c.text;
    }
    uint32_t crc = 1;
    EXPECT_EQ(CheckSumBuff(nullptr, 0, &crc), 0);
    EXPECT_EQ(crc, 0u);
}

TEST(Checksum, TableIsTheStandardOne)
{
    const z_crc_t *z = get_crc_table();
    for (int i = 0; i < 256; ++i) ASSERT_EQ(checksum_table[i], z[i]) << i;
}

TEST(Checksum, AgreesWithZlibOnRandomBuffers)
{
    std::mt19937 rng(77);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> data(rng() % 5000);
        for (uint8_t &b : data) b = uint8_t(rng());
        uint32_t crc = 0;
        CheckSumBuff(data.data(), uint32_t(data.size()), &crc);
        ASSERT_EQ(crc, reference(data)) << "length " << data.size();
    }
}

} // namespace
