// LZW stream: the fixed examples, width and header rules, resumable calls of any buffer sizes, the clear
// code of a full table, both reader variants, object reuse, corrupt input, and interchange with the classic
// UNIX compress programs (the stream is theirs apart from the 3 header bytes).
#include "common/ut/lzw.h"
#include "tests/support/logcapture.h"
#include "support/extcmd.h"
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

Bytes bytesOf(const std::string &s) { return Bytes(s.begin(), s.end()); }

struct CompDeleter {
    void operator()(cmCompression_t *o) const { cmDeleteCompression(o); }
};
struct ExpDeleter {
    void operator()(cmExpansion_t *o) const { cmDeleteExpansion(o); }
};
using CompPtr = std::unique_ptr<cmCompression_t, CompDeleter>;
using ExpPtr = std::unique_ptr<cmExpansion_t, ExpDeleter>;

// Drives the compressor as a caller does: input in pieces of inChunk bytes, output buffers of outSize.
Bytes compressWith(cmCompression_t *c, const Bytes &data, uint32_t inChunk, uint32_t outSize)
{
    Bytes stream, buf(outSize);
    size_t pos = 0;
    auto next = [&](const unsigned char *&p, uint32_t &n) {
        n = static_cast<uint32_t>(std::min<size_t>(inChunk, data.size() - pos));
        p = n ? data.data() + pos : nullptr;
        pos += n;
    };
    const unsigned char *in;
    uint32_t inLen;
    next(in, inLen);
    for (int guard = 0; guard < 50000000; ++guard) {
        uint32_t produced = 0;
        int status = 0;
        int rc = c->compress(c, in, inLen, buf.data(), outSize, &produced, &status);
        if (status == CM_STREAM_DONE) {
            EXPECT_EQ(rc, 121);
            return stream;
        }
        EXPECT_EQ(rc, 0);
        if (rc != 0) return stream;
        if (status == CM_OUTPUT_READY) {
            EXPECT_LE(produced, outSize);
            stream.insert(stream.end(), buf.begin(), buf.begin() + produced);
        } else if (status == CM_INPUT_USED) {
            next(in, inLen);
        } else {
            ADD_FAILURE() << "status " << status;
            return stream;
        }
    }
    ADD_FAILURE() << "compressor does not finish";
    return stream;
}

Bytes compress(const Bytes &data, uint16_t maxBits, uint32_t inChunk = 1u << 30, uint32_t outSize = 1u << 16)
{
    CompPtr c(cmNewCompression());
    EXPECT_EQ(c->init(c.get(), maxBits), 0);
    return compressWith(c.get(), data, inChunk, outSize);
}

struct Expanded {
    int rc = 0; // 0 when the stream ended normally, else the failing return code
    Bytes data;
};

Expanded expandWith(cmExpansion_t *e, const Bytes &stream, uint32_t inChunk, uint32_t outSize,
                    size_t outLimit = 1u << 30)
{
    Expanded r;
    Bytes buf(outSize);
    size_t pos = 0;
    const unsigned char *in = nullptr;
    uint32_t inLen = 0;
    auto next = [&] {
        inLen = static_cast<uint32_t>(std::min<size_t>(inChunk, stream.size() - pos));
        in = inLen ? stream.data() + pos : nullptr;
        pos += inLen;
    };
    next();
    int noInputCalls = 0;
    for (;;) {
        uint32_t produced = 0;
        int status = 0;
        int rc = e->expand(e, in, inLen, buf.data(), outSize, &produced, &status);
        if (rc == 121 && status == CM_STREAM_DONE) return r;
        if (rc != 0) {
            r.rc = rc;
            return r;
        }
        if (status == CM_OUTPUT_READY) {
            r.data.insert(r.data.end(), buf.begin(), buf.begin() + produced);
            if (r.data.size() > outLimit) {
                r.rc = -1;
                return r;
            }
        } else if (status == CM_INPUT_USED) {
            if (!in && ++noInputCalls > 3) {
                r.rc = -2; // keeps asking for input after the end of the data
                return r;
            }
            next();
        } else {
            r.rc = -3;
            return r;
        }
    }
}

Expanded expand(const Bytes &stream, uint16_t allowed = 16, uint32_t inChunk = 1u << 30, uint32_t outSize = 1u << 16)
{
    ExpPtr e(cmNewExpansion());
    EXPECT_EQ(e->init(e.get(), allowed), 0);
    return expandWith(e.get(), stream, inChunk, outSize);
}

// A deterministic mix: words of a small vocabulary, binary records, runs and noise. Long enough inputs fill
// the string table several times.
Bytes mixedData(size_t size, uint32_t seed)
{
    static const char *words[] = {"backup ", "restore ", "archive ", "the ", "server ",     "node ",    "file ",
                                  "space ",  "policy ",  "of ",      "and ", "retention\n", "version ", "copy "};
    std::mt19937 rng(seed);
    Bytes d;
    d.reserve(size);
    while (d.size() < size) {
        switch (rng() % 4) {
        case 0:
            for (int i = 0; i < 40; ++i) {
                const char *w = words[rng() % 14];
                d.insert(d.end(), w, w + strlen(w));
            }
            break;
        case 1:
            for (int i = 0; i < 32; ++i) {
                uint32_t v = rng() % 1000;
                d.push_back(0);
                d.push_back(static_cast<unsigned char>(i));
                d.push_back(static_cast<unsigned char>(v >> 8));
                d.push_back(static_cast<unsigned char>(v));
            }
            break;
        case 2: d.insert(d.end(), rng() % 300, static_cast<unsigned char>(rng())); break;
        default:
            for (int i = 0; i < 200; ++i) d.push_back(static_cast<unsigned char>(rng()));
        }
    }
    d.resize(size);
    return d;
}

// Independent reader of the stream's code sequence: every code with the stream offset of its group.
struct CodeAt {
    uint32_t code;
    size_t groupOffset;
};
std::vector<CodeAt> readCodes(const Bytes &s)
{
    std::vector<CodeAt> codes;
    const uint32_t maxBits = s[2] & 0x1F;
    uint32_t width = 9, freeEnt = 257;
    bool first = true;
    size_t pos = 3;
    while (pos < s.size()) {
        size_t len = std::min<size_t>(width, s.size() - pos);
        size_t usable = len * 8 >= width ? len * 8 - (width - 1) : 0;
        uint32_t groupWidth = width;
        bool restart = false;
        for (size_t bit = 0; bit < usable && !restart; bit += groupWidth) {
            uint32_t v = 0;
            for (uint32_t j = 0; j < groupWidth; ++j)
                v |= static_cast<uint32_t>((s[pos + (bit + j) / 8] >> ((bit + j) % 8)) & 1) << j;
            codes.push_back({v, pos});
            if (v == 256) {
                width = 9;
                freeEnt = 256;
                restart = true;
            } else {
                if (!first && freeEnt < (1u << maxBits)) ++freeEnt;
                first = false;
                uint32_t limit = width == maxBits ? (1u << maxBits) : (1u << width) - 1;
                if (freeEnt > limit) {
                    ++width;
                    restart = true;
                }
            }
        }
        pos += groupWidth;
    }
    return codes;
}

// The stream of data cut at the given lengths, each piece compressed as a segment by one object.
Bytes segmented(const Bytes &data, const std::vector<size_t> &cuts, uint16_t maxBits = 12)
{
    CompPtr c(cmNewCompression());
    EXPECT_EQ(c->init(c.get(), maxBits), 0);
    Bytes stream;
    size_t pos = 0;
    for (size_t k = 0; k <= cuts.size(); ++k) {
        const size_t len = k < cuts.size() ? cuts[k] : data.size() - pos;
        Bytes out(cmSegmentBound(static_cast<uint32_t>(len)));
        uint32_t produced = 0;
        EXPECT_EQ(cmCompressSegment(c.get(), data.data() + pos, static_cast<uint32_t>(len), k == 0, k == cuts.size(),
                                    out.data(), static_cast<uint32_t>(out.size()), &produced),
                  0);
        stream.insert(stream.end(), out.begin(), out.begin() + produced);
        pos += len;
    }
    return stream;
}

} // namespace

TEST(Lzw, FixedExamples)
{
    const std::string tobe = "TOBEORNOTTOBEORTOBEORNOT#";
    Bytes three = bytesOf(tobe + tobe + tobe);
    Bytes z = compress(three, 12);
    ASSERT_EQ(z.size(), 42u);
    EXPECT_EQ(z[0], 0xF1);
    EXPECT_EQ(z[1], 0xD9);
    EXPECT_EQ(z[2], 0xCC);
    Expanded back = expand(z);
    EXPECT_EQ(back.rc, 0);
    EXPECT_EQ(back.data, three);

    struct Case {
        const char *text;
        Bytes stream;
    } cases[] = {
        {"a", {0xF1, 0xD9, 0xCC, 0x61, 0x00}},
        {"ab", {0xF1, 0xD9, 0xCC, 0x61, 0xC4, 0x00}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        CompPtr comp(cmNewCompression());
        ASSERT_EQ(comp->init(comp.get(), 12), 0);
        Bytes in = bytesOf(c.text), out(64);
        uint32_t produced = 0;
        int status = 0;
        ASSERT_EQ(
            comp->compress(comp.get(), in.data(), static_cast<uint32_t>(in.size()), out.data(), 64, &produced, &status),
            0);
        EXPECT_EQ(status, CM_INPUT_USED);
        EXPECT_EQ(produced, 3u);
        ASSERT_EQ(comp->compress(comp.get(), nullptr, 0, out.data(), 64, &produced, &status), 0);
        EXPECT_EQ(status, CM_OUTPUT_READY);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + produced), c.stream);
        EXPECT_EQ(comp->compress(comp.get(), nullptr, 0, out.data(), 64, &produced, &status), 121);
        EXPECT_EQ(status, CM_STREAM_DONE);
        EXPECT_EQ(produced, 0u);
        EXPECT_EQ(expand(c.stream).data, in);
    }
}

TEST(Lzw, MaximumWidthIsClampedIntoTheHeader)
{
    struct Case {
        uint16_t asked;
        unsigned char flags;
    } cases[] = {{0, 0xC9}, {8, 0xC9}, {9, 0xC9}, {10, 0xCA}, {11, 0xCB}, {12, 0xCC}, {13, 0xCC}, {16, 0xCC}};
    Bytes data = mixedData(20000, 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.asked);
        Bytes z = compress(data, c.asked);
        ASSERT_GT(z.size(), 3u);
        EXPECT_EQ(z[2], c.flags);
        EXPECT_EQ(expand(z).data, data);
    }
}

TEST(Lzw, NoInputMakesNoStream)
{
    CompPtr c(cmNewCompression());
    ASSERT_EQ(c->init(c.get(), 12), 0);
    unsigned char out[16];
    uint32_t produced = 99;
    int status = 0;
    EXPECT_EQ(c->compress(c.get(), nullptr, 0, out, sizeof out, &produced, &status), 121);
    EXPECT_EQ(status, CM_STREAM_DONE);
    EXPECT_EQ(produced, 0u);
    EXPECT_EQ(c->compress(c.get(), nullptr, 0, out, sizeof out, &produced, &status), 121);
}

TEST(Lzw, ExpanderRejectsForeignAndTooWideStreams)
{
    Bytes z12 = compress(mixedData(5000, 2), 12);
    EXPECT_EQ(expand(z12, 9).rc, 130);
    EXPECT_EQ(expand(z12, 11).rc, 130);
    EXPECT_EQ(expand(z12, 12).rc, 0);

    Bytes classic = z12;
    classic[0] = 0x1F;
    classic[1] = 0x9D;
    EXPECT_EQ(expand(classic).rc, 129);

    Bytes noWidth = z12;
    noWidth[2] = 0xC3; // no writer makes codes narrower than 9 bits
    EXPECT_EQ(expand(noWidth).rc, 129);
}

TEST(Lzw, ExpanderWithoutTheWholeHeaderKeepsAskingForInput)
{
    for (const Bytes &part : {Bytes{}, Bytes{0xF1}, Bytes{0xF1, 0xD9}, Bytes{0xF1, 0xD9, 0xCC}}) {
        SCOPED_TRACE(part.size());
        ExpPtr e(cmNewExpansion());
        ASSERT_EQ(e->init(e.get(), 16), 0);
        unsigned char out[8];
        uint32_t produced = 0;
        int status = 0;
        if (!part.empty()) {
            ASSERT_EQ(e->expand(e.get(), part.data(), static_cast<uint32_t>(part.size()), out, 8, &produced, &status),
                      0);
            EXPECT_EQ(status, CM_INPUT_USED);
        }
        if (part.size() < 3) {
            for (int i = 0; i < 3; ++i) {
                ASSERT_EQ(e->expand(e.get(), nullptr, 0, out, 8, &produced, &status), 0);
                EXPECT_EQ(status, CM_INPUT_USED);
                EXPECT_EQ(produced, 0u);
            }
        } else {
            // A header and nothing else: the data ends without a byte.
            ASSERT_EQ(e->expand(e.get(), nullptr, 0, out, 8, &produced, &status), 0);
            EXPECT_EQ(status, CM_OUTPUT_READY);
            EXPECT_EQ(produced, 0u);
            EXPECT_EQ(e->expand(e.get(), nullptr, 0, out, 8, &produced, &status), 121);
        }
    }
}

TEST(Lzw, ResumableCallsGiveTheSameBytesAsOneCall)
{
    // Input in tiny pieces and output through small buffers give the stream of one call, and the expander
    // rebuilds the data through any piece and buffer sizes. Sizes chosen to cut groups and codes anywhere.
    const Bytes data = mixedData(150000, 3);
    struct Sizes {
        uint32_t in, out;
    } sizes[] = {{2, 1u << 16}, {1u << 30, 12}, {2, 12}, {1, 13}, {5, 17}, {4096, 12}, {3, 1000}};
    for (uint16_t bits : {9, 10, 12}) {
        const Bytes one = compress(data, bits);
        for (const Sizes &sz : sizes) {
            SCOPED_TRACE("bits " + std::to_string(bits) + " in " + std::to_string(sz.in) + " out " +
                         std::to_string(sz.out));
            EXPECT_EQ(compress(data, bits, sz.in, sz.out), one);
            Expanded e = expand(one, 16, sz.in, sz.out == 12 ? 7 : sz.out);
            EXPECT_EQ(e.rc, 0);
            EXPECT_TRUE(e.data == data);
        }
        for (uint32_t out : {1u, 2u, 7u}) {
            Expanded e = expand(one, 12, 2, out);
            EXPECT_EQ(e.rc, 0);
            EXPECT_TRUE(e.data == data) << "bits " << bits << " out " << out;
        }
    }
}

TEST(Lzw, FullTableCarriesAClearCode)
{
    const Bytes data = mixedData(400000, 4);
    for (uint32_t outSize : {65536u, 12u}) {
        SCOPED_TRACE(outSize);
        Bytes z = compress(data, 12, 1u << 30, outSize);
        std::vector<CodeAt> codes = readCodes(z);
        auto clear = std::find_if(codes.begin(), codes.end(), [](const CodeAt &c) { return c.code == 256; });
        ASSERT_NE(clear, codes.end());
        // 3839 codes create entries 257..4095; the next code finds the table full and the clear follows.
        EXPECT_EQ(clear - codes.begin(), 3840);
        EXPECT_GT(std::count_if(codes.begin(), codes.end(), [](const CodeAt &c) { return c.code == 256; }), 2);
        Expanded e = expand(z, 12, 1u << 30, 7);
        EXPECT_EQ(e.rc, 0);
        EXPECT_TRUE(e.data == data);
    }
}

TEST(Lzw, EarlierStreamsWithoutTheGroupFlag)
{
    // The earlier writer reused its group buffer: after a clear code (always the first code of its group) the
    // rest of that group is either left over from the group before, or already holds the next group's first
    // bytes. The earlier reader tells the two apart by the copy it keeps, and replays the bytes in the
    // second case.
    const Bytes data = mixedData(120000, 5);
    const Bytes z = compress(data, 12);
    std::vector<size_t> clearGroups;
    for (const CodeAt &c : readCodes(z))
        if (c.code == 256) clearGroups.push_back(c.groupOffset);
    ASSERT_GE(clearGroups.size(), 2u);
    ASSERT_EQ(clearGroups[0], 3u + 32 * 9 + 64 * 10 + 128 * 11 + 256 * 12);

    Bytes noClearInput(data.begin(), data.begin() + 2000);
    Bytes small = compress(noClearInput, 12);
    small[2] &= ~0x40;
    EXPECT_EQ(expand(small).data, noClearInput);

    Bytes leftOver = z, continued;
    leftOver[2] &= ~0x40;
    size_t from = 0;
    for (size_t g : clearGroups) {
        ASSERT_GT(z.size(), g + 12 + 10);
        std::copy(z.begin() + (g - 12) + 2, z.begin() + g, leftOver.begin() + g + 2);
        ASSERT_NE(Bytes(z.begin() + g + 12, z.begin() + g + 22), Bytes(z.begin() + g - 10, z.begin() + g));
        continued.insert(continued.end(), z.begin() + from, z.begin() + g + 2);
        from = g + 12;
    }
    continued.insert(continued.end(), z.begin() + from, z.end());
    continued[2] &= ~0x40;

    Expanded a = expand(leftOver);
    EXPECT_EQ(a.rc, 0);
    EXPECT_TRUE(a.data == data) << "left-over bytes must be skipped";
    Expanded b = expand(continued, 16, 3, 5);
    EXPECT_EQ(b.rc, 0);
    EXPECT_TRUE(b.data == data) << "bytes after the clear code must be replayed";
    // The group-aligned reader takes the same bytes as they stand.
    continued[2] |= 0x40;
    EXPECT_FALSE(expand(continued).data == data);
}

TEST(Lzw, ReusedObjectsMatchFreshOnes)
{
    // A second init may ask for wider codes than the first: the kept tables must grow.
    const Bytes small = mixedData(3000, 6), big = mixedData(300000, 7);
    CompPtr c(cmNewCompression());
    ASSERT_EQ(c->init(c.get(), 9), 0);
    const Bytes z9 = compressWith(c.get(), small, 1u << 30, 4096);
    ASSERT_EQ(c->init(c.get(), 12), 0);
    const Bytes z12 = compressWith(c.get(), big, 1000, 4096);
    EXPECT_EQ(z9, compress(small, 9));
    EXPECT_EQ(z12, compress(big, 12));

    ExpPtr e(cmNewExpansion());
    ASSERT_EQ(e->init(e.get(), 9), 0);
    EXPECT_EQ(expandWith(e.get(), z9, 1u << 30, 4096).data, small);
    ASSERT_EQ(e->init(e.get(), 12), 0);
    EXPECT_TRUE(expandWith(e.get(), z12, 777, 4096).data == big);
    // After end the object needs init again.
    e->end(e.get());
    unsigned char out[8];
    uint32_t produced;
    int status;
    EXPECT_EQ(e->expand(e.get(), z9.data(), static_cast<uint32_t>(z9.size()), out, 8, &produced, &status), 114);
    c->end(c.get());
    EXPECT_EQ(c->compress(c.get(), small.data(), 10, out, 8, &produced, &status), 114);
}

// Objects that are made, started, ended and deleted, and objects deleted without ever being started, free no
// null table: the checked heap would report every such free in the error log.
TEST(Lzw, LifeCyclesLeaveTheErrorLogEmpty)
{
    logcapture::LogCapture log;
    const Bytes data = mixedData(5000, 8);
    {
        CompPtr c(cmNewCompression());
        ASSERT_EQ(c->init(c.get(), 12), 0);
        const Bytes z = compressWith(c.get(), data, 1u << 30, 4096);
        c->end(c.get());
        ExpPtr e(cmNewExpansion());
        ASSERT_EQ(e->init(e.get(), 12), 0);
        EXPECT_TRUE(expandWith(e.get(), z, 1u << 30, 4096).data == data);
        e->end(e.get());
        CompPtr unusedC(cmNewCompression());
        ExpPtr unusedE(cmNewExpansion());
    }
    EXPECT_EQ(log.logged(), "");
}

TEST(Lzw, OutputBufferRules)
{
    CompPtr c(cmNewCompression());
    ASSERT_EQ(c->init(c.get(), 12), 0);
    Bytes in = bytesOf("some data"), out(11);
    uint32_t produced;
    int status;
    EXPECT_EQ(c->compress(c.get(), in.data(), static_cast<uint32_t>(in.size()), out.data(), 11, &produced, &status),
              109);
    ExpPtr e(cmNewExpansion());
    ASSERT_EQ(e->init(e.get(), 12), 0);
    Bytes z = compress(in, 12);
    EXPECT_EQ(e->expand(e.get(), z.data(), static_cast<uint32_t>(z.size()), out.data(), 0, &produced, &status), 109);
}

TEST(Lzw, CorruptStreamsEndSafely)
{
    // Garbage after a valid header, truncated and bit-flipped streams: the expander must end (or keep asking
    // for input that is not there) with bounded output; the sanitizer build checks every access.
    std::mt19937 rng(8);
    const Bytes good = compress(mixedData(60000, 9), 12);
    for (int round = 0; round < 300; ++round) {
        Bytes s;
        switch (round % 3) {
        case 0:
            s = {0xF1, 0xD9, static_cast<unsigned char>(0xC0 | (9 + rng() % 8))};
            for (size_t n = rng() % 4000; n > 0; --n) s.push_back(static_cast<unsigned char>(rng()));
            break;
        case 1: s.assign(good.begin(), good.begin() + 3 + rng() % (good.size() - 3)); break;
        default:
            s = good;
            for (int k = 0; k < 20; ++k) s[3 + rng() % (s.size() - 3)] ^= static_cast<unsigned char>(1u << (rng() % 8));
        }
        ExpPtr e(cmNewExpansion());
        ASSERT_EQ(e->init(e.get(), 16), 0);
        Expanded r = expandWith(e.get(), s, 1 + rng() % 600, 1 + rng() % 5000, size_t(1) << 26);
        EXPECT_NE(r.rc, -1) << "round " << round << ": output without bound";
        EXPECT_NE(r.rc, -3) << "round " << round;
    }
}

TEST(Lzw, EarlierReaderReplaysOnlyBytesReadFromTheStream)
{
    // Found by fuzzing: replayed bytes that hold a clear code again used to be replayed without end, so
    // 11 bytes of input expanded forever.
    const Bytes s = {0xF1, 0xD9, 0x89, 0xAE, 0x94, 0x30, 0x30, 0x00, 0x30, 0x00, 0x30};
    for (uint32_t piece : {1u, 4u, 100u}) {
        ExpPtr e(cmNewExpansion());
        ASSERT_EQ(e->init(e.get(), 16), 0);
        Expanded r = expandWith(e.get(), s, piece, 634, 1u << 20);
        EXPECT_EQ(r.rc, 0) << "piece " << piece;
        EXPECT_LT(r.data.size(), 1000u);
    }
}

TEST(Lzw, NineBitStreamWithCodesBeyondAFullTable)
{
    // Found by fuzzing: a 9-bit stream widens to 10 bits once its table is full; codes above 511 there are
    // repaired to the next free entry 512, which must stay inside the tables (the sanitizer build checks).
    const Bytes data = mixedData(20000, 12);
    Bytes z = compress(data, 9);
    size_t clearGroup = 0;
    for (const CodeAt &c : readCodes(z))
        if (c.code == 256) {
            clearGroup = c.groupOffset;
            break;
        }
    ASSERT_GT(clearGroup, 0u);
    const Bytes before = expand(Bytes(z.begin(), z.begin() + clearGroup)).data;
    ASSERT_GT(before.size(), 255u);
    ASSERT_TRUE(std::equal(before.begin(), before.end(), data.begin()));
    // Two 10-bit codes of all ones where the clear code stood.
    z[clearGroup] = 0xFF;
    z[clearGroup + 1] = 0xFF;
    z[clearGroup + 2] |= 0x0F;
    for (uint16_t allowed : {9, 16}) {
        ExpPtr e(cmNewExpansion());
        ASSERT_EQ(e->init(e.get(), allowed), 0);
        Expanded r = expandWith(e.get(), z, 75, 212, 1u << 26);
        EXPECT_EQ(r.rc, 0);
        ASSERT_GE(r.data.size(), before.size());
        EXPECT_TRUE(std::equal(before.begin(), before.end(), r.data.begin()));
    }
}

// Segments compressed apart read back as one stream: cut anywhere (one byte, around the width changes of the
// 9- and 10-bit codes, far apart), at every maximum width, and one segment is the whole stream's bytes.
TEST(Lzw, SegmentsMakeOneStream)
{
    std::mt19937 rng(5);
    Bytes random(6000);
    for (unsigned char &b : random) b = static_cast<unsigned char>(rng());
    const Bytes mixed = mixedData(300000, 12);
    for (uint16_t bits : {9, 10, 11, 12}) {
        SCOPED_TRACE(bits);
        EXPECT_TRUE(segmented(mixed, {}, bits) == compress(mixed, bits));
        Bytes s = segmented(mixed, {1, 70000, 1, 100000}, bits);
        Expanded e = expand(s);
        EXPECT_EQ(e.rc, 0);
        EXPECT_TRUE(e.data == mixed);
    }
    // Random bytes give a code about every byte: a first segment of 250 to 1,100 bytes ends on each side of
    // the first two width changes.
    for (size_t first = 250; first <= 1100; ++first) {
        Bytes s = segmented(random, {first, 2000});
        Expanded e = expand(s, 16, 977, 3001);
        ASSERT_EQ(e.rc, 0) << first;
        ASSERT_TRUE(e.data == random) << first;
    }
    // A segment that is not the last ends with the clear code; the next one starts on a group boundary.
    Bytes one = segmented(mixed, {}), two = segmented(mixed, {150000});
    std::vector<CodeAt> a = readCodes(one), b = readCodes(two);
    size_t clears = 0;
    for (const CodeAt &c : a) clears += c.code == 256;
    size_t clearsTwo = 0;
    for (const CodeAt &c : b) clearsTwo += c.code == 256;
    EXPECT_EQ(clearsTwo, clears + 1);
}

TEST(Lzw, SegmentArguments)
{
    const Bytes data = mixedData(1000, 3);
    Bytes out(cmSegmentBound(1000));
    uint32_t produced = 7;
    CompPtr fresh(cmNewCompression());
    EXPECT_EQ(cmCompressSegment(fresh.get(), data.data(), 1000, true, true, out.data(), 2000, &produced), 114);
    CompPtr c(cmNewCompression());
    ASSERT_EQ(c->init(c.get(), 12), 0);
    EXPECT_EQ(cmCompressSegment(c.get(), data.data(), 0, true, true, out.data(), 2000, &produced), 109);
    EXPECT_EQ(
        cmCompressSegment(c.get(), data.data(), 1000, true, true, out.data(), cmSegmentBound(1000) - 1, &produced),
        109);
    EXPECT_EQ(cmCompressSegment(c.get(), nullptr, 1000, true, true, out.data(), 2000, &produced), 109);
    // Random data is the worst case for the bound.
    std::mt19937 rng(9);
    Bytes random(1u << 20);
    for (unsigned char &b : random) b = static_cast<unsigned char>(rng());
    Bytes big(cmSegmentBound(1u << 20));
    ASSERT_EQ(cmCompressSegment(c.get(), random.data(), 1u << 20, true, false, big.data(),
                                static_cast<uint32_t>(big.size()), &produced),
              0);
    EXPECT_LE(produced, big.size());
    EXPECT_GT(produced, 1u << 20);
    // A segment leaves the object finished: a stream call afterwards says so.
    int status = 0;
    EXPECT_EQ(c->compress(c.get(), data.data(), 1000, out.data(), 2000, &produced, &status), 121);
    EXPECT_EQ(status, CM_STREAM_DONE);
}

class LzwClassic : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.ok());
        if (vrktest::runProgram({"compress", "-V"}, "", "") == 127 ||
            vrktest::runProgram({"uncompress", "-V"}, "", "") == 127)
            GTEST_SKIP() << "compress/uncompress not installed (package ncompress, tools/install-deps)";
    }
    vrktest::TempDir dir;
};

TEST_F(LzwClassic, OurStreamsExpandWithUncompressAndGzip)
{
    const Bytes data = mixedData(900000, 10);
    for (uint16_t bits : {9, 10, 11, 12}) {
        SCOPED_TRACE(bits);
        Bytes z = compress(data, bits);
        z[0] = 0x1F;
        z[1] = 0x9D;
        z[2] &= ~0x40;
        ASSERT_TRUE(vrktest::writeFile(dir.file("in.Z"), z.data(), z.size()));
        struct Tool {
            std::vector<std::string> argv;
        } tools[] = {{{"uncompress", "-c"}}, {{"gzip", "-dc"}}};
        for (const Tool &t : tools) {
            SCOPED_TRACE(t.argv[0]);
            ASSERT_EQ(vrktest::runProgram(t.argv, dir.file("in.Z"), dir.file("out")), 0);
            Bytes back;
            ASSERT_TRUE(vrktest::readFile(dir.file("out"), back));
            EXPECT_TRUE(back == data);
        }
    }
}

TEST_F(LzwClassic, CompressStreamsExpandWithOurExpander)
{
    // At -b9 that writer keeps 9-bit codes once its table is full, while every reader (its own uncompress
    // and gzip too) widens the codes there; only -b9 streams that never fill the table are readable at all.
    const Bytes full = mixedData(900000, 11), shortText = bytesOf("backup archive restore retrieve backup archive");
    struct Case {
        int bits;
        const Bytes *data;
    } cases[] = {{9, &shortText}, {10, &shortText}, {10, &full}, {11, &full}, {12, &full}};
    for (const Case &c : cases) {
        SCOPED_TRACE("bits " + std::to_string(c.bits) + " size " + std::to_string(c.data->size()));
        ASSERT_TRUE(vrktest::writeFile(dir.file("in"), c.data->data(), c.data->size()));
        // Exit status 2 only says that the output is not smaller than the input.
        int rc = vrktest::runProgram({"compress", "-c", "-b" + std::to_string(c.bits)}, dir.file("in"), dir.file("z"));
        ASSERT_TRUE(rc == 0 || rc == 2) << rc;
        Bytes z;
        ASSERT_TRUE(vrktest::readFile(dir.file("z"), z));
        ASSERT_GT(z.size(), 3u);
        ASSERT_EQ(z[0], 0x1F);
        z[0] = 0xF1;
        z[1] = 0xD9;
        z[2] |= 0x40;
        Expanded e = expand(z, 12, 4093, 7001);
        EXPECT_EQ(e.rc, 0);
        EXPECT_TRUE(e.data == *c.data);
    }
}

TEST_F(LzwClassic, SegmentedStreamsExpandWithUncompressAndGzip)
{
    const Bytes data = mixedData(2500000, 13);
    Bytes z = segmented(data, {1048576, 333, 1048576});
    z[0] = 0x1F;
    z[1] = 0x9D;
    z[2] &= ~0x40;
    ASSERT_TRUE(vrktest::writeFile(dir.file("in.Z"), z.data(), z.size()));
    for (const char *tool : {"uncompress", "gzip"}) {
        SCOPED_TRACE(tool);
        ASSERT_EQ(vrktest::runProgram({tool, tool[0] == 'u' ? "-c" : "-dc"}, dir.file("in.Z"), dir.file("out")), 0);
        Bytes back;
        ASSERT_TRUE(vrktest::readFile(dir.file("out"), back));
        EXPECT_TRUE(back == data);
    }
}
