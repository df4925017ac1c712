// Test support for the object data sender: test data, transaction items for objects on disk, an object's data
// stream as the file layer produces it, the attribute block of a record, and the classic tool's view of a
// compressed object (the stream with the classic header, expanded by uncompress).
#pragma once
#include "tests/support/extcmd.h"
#include "tests/support/fakelink.h"
#include "common/cu/confirm.h"
#include "common/opt/optobj.h"
#include "common/ba/txnblock.h"
#include "common/cu/sdsend.h"
#include "common/filem/filespec.h"
#include "common/fio/fioattr.h"
#include "common/fio/fiostrm.h"
#include <gtest/gtest.h>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace sendtest {

using Bytes = std::vector<unsigned char>;

// Ends the session whatever its state and frees its options and confirm settings; every pointer is cleared.
inline void endSending(Sess_o *&sess, optionObject *&options, vrConfirmSettings_t *&confirm)
{
    fakelink::endSession(sess);
    sess = nullptr;
    delete_optionObject(options);
    options = nullptr;
    vrDestroyConfirmSettings(confirm);
    confirm = nullptr;
}

// Text that compresses well.
inline Bytes textData(size_t n)
{
    static const char words[] = "backup archive restore retrieve policy domain management class copy group ";
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(words[(i * 7 + i / 97) % (sizeof words - 1)]);
    return b;
}

// Bytes that do not compress.
inline Bytes randomData(size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    Bytes b(n);
    for (auto &c : b) c = static_cast<unsigned char>(gen());
    return b;
}

inline bool writeBytes(const std::string &path, const Bytes &data)
{
    static const unsigned char none = 0;
    return vrktest::writeFile(path, data.empty() ? &none : data.data(), data.size());
}

// An item for the object the specification names, with its attributes read as the engine reads them and a
// class and copy group bound.
inline TxnBlock makeItem(fileSpec_t *spec, uint32_t kind, uint8_t compress)
{
    TxnBlock t;
    memset(&t, 0, sizeof t);
    t.kind = kind;
    t.fileSpec = spec;
    EXPECT_EQ(fioGetAttrib(spec, &t.attrib, 0), 0) << spec->ll;
    t.attrib.mcId = 3;
    t.attrib.cgId = 4;
    t.compress = compress;
    t.mountWait = 1;
    return t;
}

// The item's data stream, read through the file layer.
inline Bytes streamOf(const TxnBlock &t)
{
    fioHandle_t *h = nullptr;
    EXPECT_EQ(fioOpen(t.fileSpec, &t.attrib, FIO_READ, 0, &h), 0);
    Bytes out;
    if (!h) return out;
    Bytes buf(65536);
    for (;;) {
        uint32_t got = 0;
        int rc = fioRead(h, buf.data(), static_cast<uint32_t>(buf.size()), &got);
        out.insert(out.end(), buf.begin(), buf.begin() + got);
        if (rc != 0) break;
    }
    fioClose(h);
    return out;
}

// The 97-byte attribute block the sender builds for a record.
inline Bytes attribBlock(const Attrib &a)
{
    Bytes b(SD_ATTR_BLOCK_LEN);
    AttribToNet(b.data(), &a);
    AttribDepToNetDep(b.data() + SD_ATTR_HDR_LEN, &a.plat);
    return b;
}

inline bool haveUncompress() { return vrktest::runProgram({"uncompress", "-V"}, "", "") != 127; }

// Expands the data of a compressed object (indicator byte first) with uncompress, after giving the stream the
// classic magic and clearing its group-aligned flag. work is a scratch directory.
inline Bytes uncompressObject(const Bytes &objectData, const vrktest::TempDir &work)
{
    Bytes z(objectData.begin() + 1, objectData.end());
    Bytes back;
    if (z.size() < 3) return back;
    z[0] = 0x1F;
    z[1] = 0x9D;
    z[2] &= static_cast<unsigned char>(~0x40);
    EXPECT_TRUE(vrktest::writeFile(work.file("object.Z"), z.data(), z.size()));
    EXPECT_EQ(vrktest::runProgram({"uncompress", "-c"}, work.file("object.Z"), work.file("object")), 0);
    EXPECT_TRUE(vrktest::readFile(work.file("object"), back));
    return back;
}

} // namespace sendtest
