/*
 * Decodes the binary lexer table into one automaton per mode, checking it so that NextToken can
 * index without tests. SSLexTable::Load reads a 36-byte header, then the lists laid end to end,
 * each list's Load answering how far to advance. Push targets are checked last, and a failure
 * frees what was built and rethrows.
 */
#include "qdl/parsing/SSLexTable.h"

#include <cstring>
#include <limits>

#include "qdl/parsing/SSException.h"

XAL_IMPLEMENT_CLASS(SSLexExpressionList)
XAL_IMPLEMENT_CLASS(SSLexTable)

namespace {
[[noreturn]] void Invalid() { throw SSException(SSException::InvalidTable); }

// Compares by subtraction so that a huge length cannot wrap: with size 100 and at 96, a length of
// 8 exceeds the 4 bytes left.
void Need(size_t at, size_t len, size_t size) {
    if (at > size || len > size - at) Invalid();
}
}  // namespace

size_t SSLexExpressionList::Load(const uint8_t* data, size_t available) {
    Need(0, 88, available);
    if (std::memcmp(data, "XLSS", 4) != 0) Invalid();
    const size_t total = SSRead32(data + 4);
    if (total < 88 || total > available) Invalid();
    const size_t n = SSRead32(data + 40);
    const size_t rowTable = SSRead32(data + 48);
    const size_t records = SSRead32(data + 52);
    // State numbers are stored as int16_t with -1 for no transition, hence the upper limit.
    if (n == 0 || n > size_t(std::numeric_limits<int16_t>::max())) Invalid();
    if (n > total / 28) Invalid();
    Need(records, 28 * n, total);
    Need(rowTable, 4 * n, total);

    FRecords.resize(n);
    // Each state has 257 columns, c + 1 being the column: start of text is 0 and character 255 is
    // 256.
    FNext.assign(n * 257, -1);
    for (size_t s = 0; s < n; ++s) {
        const uint8_t* r = data + records + 28 * s;
        FRecords[s].Token = int32_t(SSRead32(r));
        FRecords[s].PushMode = SSRead32(r + 4);
        FRecords[s].Flags = SSRead32(r + 8);

        const size_t row = SSRead32(data + rowTable + 4 * s);
        Need(row, 4, total);
        const size_t count = SSRead32(data + row);
        if (count > (total - row - 4) / 12) Invalid();
        // A character goes to the first triple that holds it; the search stops at the first
        // triple that starts above it.
        const uint8_t* triples = data + row + 4;
        // Targets are checked even in triples that no character reaches.
        for (size_t i = 0; i < count; ++i)
            if (SSRead32(triples + 12 * i + 8) >= n) Invalid();
        for (int c = -1; c <= 255; ++c) {
            for (size_t i = 0; i < count; ++i) {
                const uint8_t* t = triples + 12 * i;
                if (int32_t(SSRead32(t)) > c) break;
                if (c <= int32_t(SSRead32(t + 4))) {
                    FNext[s * 257 + size_t(c + 1)] = int16_t(SSRead32(t + 8));
                    break;
                }
            }
        }
    }
    return total;
}

void SSLexTable::Load(const uint8_t* data, size_t size) {
    ReleaseResources();
    Need(0, 36, size);
    const size_t m = SSRead32(data);
    if (std::memcmp(data + 4, "XLSS", 4) != 0) Invalid();
    if (m == 0 || m > 1024) Invalid();
    size_t at = 36;
    try {
        for (size_t i = 0; i < m; ++i) {
            auto* list = XalNew<SSLexExpressionList>();
            // Listed before it is loaded, so the catch below also frees a list whose Load throws.
            FLists.push_back(list);
            at += list->Load(data + at, size - at);
        }
        for (auto* list : FLists)
            for (size_t s = 0; s < list->StateCount(); ++s) {
                const auto& r = list->Record(s);
                if ((r.Flags & SSLexFlagPush) && r.PushMode >= m) Invalid();
            }
    } catch (...) {
        ReleaseResources();
        throw;
    }
}

void SSLexTable::ReleaseResources() {
    for (auto* l : FLists) XalFree(l);
    FLists.clear();
    TSuperXalObject::ReleaseResources();
}
