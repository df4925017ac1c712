// Attribute block of the object sender: the generic header's bytes and flag mapping, the platform block behind
// it, and the binding part of a record carried across a fresh read.
#include "common/cu/sdsend.h"
#include <gtest/gtest.h>
#include <cstring>
#include <vector>

namespace {

Attrib sampleAttrib()
{
    Attrib a;
    memset(&a, 0, sizeof a);
    a.version = ATTRIB_VERSION;
    a.nameSpace = 2;
    a.format = 1;
    a.size = {0x00000001, 0x80000002};
    a.kind = ATTR_TYPE_FILE | ATTR_CLASS_ORDINARY | ATTR_BITS_KNOWN;
    a.plat.blockVersion = ATTRIB_BLOCK_VERSION;
    a.plat.mode = 0100644;
    a.plat.uid = 1000;
    a.plat.gid = 100;
    a.plat.mtime = 0x5F000000;
    a.plat.inode = 0x123456789ull;
    return a;
}

TEST(AttribToNet, HeaderBytes)
{
    Attrib a = sampleAttrib();
    uint8_t out[SD_ATTR_HDR_LEN];
    memset(out, 0xEE, sizeof out);
    AttribToNet(out, &a);
    const uint8_t want[SD_ATTR_HDR_LEN] = {6, 6, 20, 0, 77, 0x0c, 2, 1, 0, 0, 0, 1, 0x80, 0, 0, 2, 0x02, 0x49, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(out, out + sizeof out), std::vector<uint8_t>(want, want + sizeof want));
}

TEST(AttribToNet, FlagByteMapping)
{
    struct Case {
        uint8_t flags, flags2, want;
    };
    const Case cases[] = {
        {0x00, 0x00, 0x00},
        {0x02, 0x00, 0x02}, // exchanged -> bit 1
        {0x01, 0x00, 0x04}, // sparse -> bit 2
        {0x03, 0x00, 0x06},
        {0x00, 0x40, 0x08}, // top two bits of the second byte -> bits 3-4
        {0x00, 0x80, 0x10},
        {0x00, 0xC0, 0x18},
        {0x00, 0x20, 0x20}, // bit 5 stays bit 5
        // Bits that do not travel: the include state, the foreign and server flags, the rest of the second byte.
        {0xFC, 0x1F, 0x00},
        {0xFF, 0xFF, 0x3E},
    };
    for (const auto &c : cases) {
        Attrib a = sampleAttrib();
        a.flags = c.flags;
        a.flags2 = c.flags2;
        uint8_t out[SD_ATTR_HDR_LEN];
        AttribToNet(out, &a);
        EXPECT_EQ(out[18], c.want) << "flags " << int(c.flags) << " flags2 " << int(c.flags2);
        EXPECT_EQ(out[19], 0);
    }
}

TEST(AttribToNet, PlatformBlockFollowsTheHeader)
{
    Attrib a = sampleAttrib();
    uint8_t block[SD_ATTR_BLOCK_LEN];
    AttribToNet(block, &a);
    EXPECT_EQ(AttribDepToNetDep(block + SD_ATTR_HDR_LEN, &a.plat), 77);
    uint8_t direct[ATTRIB_BLOCK_SIZE];
    transCliAttribDep(direct, &a.plat);
    EXPECT_EQ(memcmp(block + SD_ATTR_HDR_LEN, direct, sizeof direct), 0);

    // The receiving side's converter reads the same platform part back.
    Attrib back;
    memset(&back, 0, sizeof back);
    ASSERT_EQ(transSrvAttribDep(block, &back, block + SD_ATTR_HDR_LEN, ATTRIB_BLOCK_SIZE), 0);
    EXPECT_EQ(back.plat.mode, a.plat.mode);
    EXPECT_EQ(back.plat.uid, a.plat.uid);
    EXPECT_EQ(back.plat.mtime, a.plat.mtime);
    EXPECT_EQ(static_cast<uint32_t>(back.plat.inode), static_cast<uint32_t>(a.plat.inode));
}

TEST(AttribState, BindingSurvivesAFreshRead)
{
    Attrib old = sampleAttrib();
    auto *mc = reinterpret_cast<pmMgmtClass *>(&old); // any address stands for the bound class
    old.mcP = mc;
    old.mcId = 7;
    old.cgId = 9;
    old.serverDate = {{0x07, 0xE8}, 5, 6, 7, 8, 9};
    old.flags = 0xA0 | 0x01 | 0x02; // include state, sparse, exchanged

    Attrib fresh = sampleAttrib();
    fresh.size = {0, 42};
    fresh.plat.mtime = 0x60000000;
    fresh.flags = 0x40 | 0x10; // another include state, foreign; sparse clear
    fresh.flags2 = 0x80;

    sdAttrState_t saved;
    SaveAttrState(&saved, &old);
    RestoreAttrState(&fresh, &saved);
    EXPECT_EQ(fresh.mcP, mc);
    EXPECT_EQ(fresh.mcId, 7u);
    EXPECT_EQ(fresh.cgId, 9u);
    EXPECT_EQ(memcmp(&fresh.serverDate, &old.serverDate, sizeof fresh.serverDate), 0);
    // Top three bits and bit 0 from the old record, the others from the fresh read.
    EXPECT_EQ(fresh.flags, 0xA0 | 0x01 | 0x10);
    EXPECT_EQ(fresh.flags2, 0x80);
    EXPECT_EQ(fresh.size.lo, 42u);
    EXPECT_EQ(fresh.plat.mtime, 0x60000000);
}

} // namespace
