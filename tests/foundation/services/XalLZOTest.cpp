/*
 * Packs and unpacks data through the buffer and stream forms of the LZO codec and checks how each
 * refuses bad input. Compression reports a destination that is too small by returning 0, while
 * decompression throws EXalLZOError. The unpacked size is not taken from the packed data: the
 * caller declares it, and it must match exactly. Guard bytes behind several buffers reveal writes
 * past the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "foundation/services/XalLZO.h"
#include "foundation/services/XalMemoryStream.h"

namespace {

// Compresses well without being constant: the values repeat every 23 bytes and rise by one after
// each 1000. Byte 4 is 28 % 23 = 5; byte 1000 is 7000 % 23 + 1 = 9. At 64 KB the largest possible
// value is 22 + 65 = 87, so nothing wraps.
std::vector<uint8_t> Pattern(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t((i * 7) % 23 + (i / 1000));
    return v;
}

// The fixed seed gives the same bytes on each call, and a shorter result is the beginning of a
// longer one.
std::vector<uint8_t> Noise(size_t n) {
    std::mt19937 g(1234);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = uint8_t(g());
    return v;
}

// The destination has the worst-case size, so lack of room cannot cause a failure. Even empty
// input must give at least one byte.
std::vector<uint8_t> Compress(const std::vector<uint8_t>& src) {
    std::vector<uint8_t> out(TXalLZO::WorstCaseSize(src.size()));
    size_t n = GetXalLZO()->CompressBuffer(src.data(), src.size(), out.size(), out.data());
    EXPECT_GT(n, 0u);
    out.resize(n);
    return out;
}

}  // namespace

TEST(XalLZO, RoundTripsOfManySizes) {
    struct TCase { const char* name; std::vector<uint8_t> data; };
    const TCase cases[] = {
        {"empty", {}},
        {"one byte", {42}},
        {"3 KB", Pattern(3 * 1024)},
        {"64 KB", Pattern(64 * 1024)},
        {"100 KB incompressible", Noise(100 * 1024)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto packed = Compress(c.data);
        ASSERT_LE(packed.size(), TXalLZO::WorstCaseSize(c.data.size()));
        // The extra byte is a guard, and it also gives the empty case a real buffer to point at.
        std::vector<uint8_t> back(c.data.size() + 1, 0xEE);
        GetXalLZO()->DecompressBuffer(packed.data(), packed.size(), c.data.size(), back.data());
        EXPECT_TRUE(std::equal(c.data.begin(), c.data.end(), back.begin()));
        EXPECT_EQ(back[c.data.size()], 0xEE) << "wrote past the declared size";
    }
}

TEST(XalLZO, SmallDestinationNeverOverrunAndFailsCleanly) {
    auto src = Noise(1000);
    // Too small for the packed result: reported as 0, the guard bytes stay untouched.
    std::vector<uint8_t> out(600 + 16, 0xAB);
    EXPECT_EQ(GetXalLZO()->CompressBuffer(src.data(), src.size(), 600, out.data()), 0u);
    for (size_t i = 600; i < out.size(); ++i) ASSERT_EQ(out[i], 0xAB);
    // Below the worst case but large enough for the real result: works.
    auto text = Pattern(1000);
    // 200 bytes for 1000 of input works because the pattern repeats; the noise above did not fit
    // in 600.
    std::vector<uint8_t> small(200);
    size_t n = GetXalLZO()->CompressBuffer(text.data(), text.size(), small.size(), small.data());
    ASSERT_GT(n, 0u);
    std::vector<uint8_t> back(1000);
    GetXalLZO()->DecompressBuffer(small.data(), n, back.size(), back.data());
    EXPECT_EQ(back, text);
    // One byte short of the real result: refused, not cut.
    std::vector<uint8_t> short1(n - 1 + 16, 0xAB);
    EXPECT_EQ(GetXalLZO()->CompressBuffer(text.data(), text.size(), n - 1, short1.data()), 0u);
    for (size_t i = n - 1; i < short1.size(); ++i) ASSERT_EQ(short1[i], 0xAB);
}

TEST(XalLZO, DamagedTruncatedOrLyingInputIsRejected) {
    auto src = Pattern(64 * 1024);
    auto packed = Compress(src);
    std::vector<uint8_t> back(src.size());
    auto* lzo = GetXalLZO();
    // Truncated at several points.
    for (size_t cut : {size_t(1), size_t(2), packed.size() / 2, packed.size() - 1})
        EXPECT_THROW(lzo->DecompressBuffer(packed.data(), cut, back.size(), back.data()), EXalLZOError) << cut;
    // Declared size smaller or larger than the real one.
    EXPECT_THROW(lzo->DecompressBuffer(packed.data(), packed.size(), back.size() - 1, back.data()), EXalLZOError);
    // The data ends 10 bytes before the declared size is reached, which is an error and not a
    // short result.
    std::vector<uint8_t> bigger(src.size() + 10);
    EXPECT_THROW(lzo->DecompressBuffer(packed.data(), packed.size(), bigger.size(), bigger.data()), EXalLZOError);
    // Trailing garbage after the end marker.
    auto longer = packed;
    longer.push_back(0);
    EXPECT_THROW(lzo->DecompressBuffer(longer.data(), longer.size(), back.size(), back.data()), EXalLZOError);
    // Empty input.
    EXPECT_THROW(lzo->DecompressBuffer(packed.data(), 0, back.size(), back.data()), EXalLZOError);
    // Random garbage never reads or writes out of bounds (the sanitizer build watches).
    std::mt19937 g(7);
    for (int i = 0; i < 200; ++i) {
        auto junk = Noise(1 + g() % 300);
        // Noise restarts from its seed each time, so without a new first byte the inputs would
        // differ only in length. The length is at least 1, so this byte exists.
        junk[0] = uint8_t(g());
        std::vector<uint8_t> out(1 + g() % 500);
        // Junk may happen to decode, so both a normal return and EXalLZOError are accepted;
        // another exception type would fail the test.
        try {
            lzo->DecompressBuffer(junk.data(), junk.size(), out.size(), out.data());
        } catch (const EXalLZOError&) {
        }
    }
}

TEST(XalLZO, StreamForms) {
    auto src = Pattern(10000);
    TMemoryStream plain;
    plain.WriteBuffer(src.data(), src.size());
    TXalMemoryStream* packed = GetXalLZO()->CompressStream(plain);
    ASSERT_GT(packed->GetSize(), 0);
    EXPECT_LT(packed->GetSize(), int64_t(src.size()));
    // The size given here is the declared unpacked size, so it must be right before decompressing.
    // Growing the stream by one byte further down makes the same packed data fail.
    auto* back = new TXalMemoryStream(int64_t(src.size()));
    GetXalLZO()->DecompressStream(*packed, *back);
    EXPECT_EQ(0, std::memcmp(back->Memory(), src.data(), src.size()));
    back->SetSize(int64_t(src.size()) + 1);
    EXPECT_THROW(GetXalLZO()->DecompressStream(*packed, *back), EXalLZOError);
    XalFree(back);
    XalFree(packed);
}
