/*
 * Implements a growable byte buffer that stays zero-terminated, a list of such buffers that reuses
 * them, and path helpers built on both. Split cuts a text into pieces held in the list's pool; the
 * helpers then drop ".." steps or separate dotted member names from a path and join the rest. The
 * helpers share static work lists and buffers, so one call must finish before the next starts, and
 * their contents last only until then.
 */
#include "foundation/text/XalStringBuffer.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/text/NewStringList.h"
#include "foundation/text/TextCase.h"

XAL_IMPLEMENT_CLASS(TXalStringBuffer)
XAL_IMPLEMENT_CLASS(TNewListXalStringBuffer)

// ---- TXalStringBuffer ----

TXalStringBuffer::TXalStringBuffer() { SetCapacity(33); }

TXalStringBuffer::~TXalStringBuffer() { std::free(FText); }

void TXalStringBuffer::SetCapacity(int n) {
    if (n < 0) n = 0;
    // One byte more than the capacity, for the terminator. If realloc fails, the old block is
    // still held in FText and nothing has changed.
    char* p = static_cast<char*>(std::realloc(FText, size_t(n) + 1));
    if (!p) throw std::bad_alloc();
    if (!FText) p[0] = 0;
    FText = p;
    FCapacity = n;
    // Shrinking below the current length cuts the text. Pointers taken from the buffer earlier may
    // no longer be valid after any capacity change.
    if (FLength > n) FLength = n;
    FText[FLength] = 0;
}

void TXalStringBuffer::Clear() {
    // The memory is kept, so refilling a cleared buffer needs no new allocation up to its
    // capacity.
    FLength = 0;
    FText[0] = 0;
}

void TXalStringBuffer::SetData(const char* bytes, int n) {
    Reserve(n);
    if (n > 0) std::memmove(FText, bytes, size_t(n));
    FLength = n;
    FText[n] = 0;
}

void TXalStringBuffer::SetTexts(std::initializer_list<std::string_view> strings) {
    Clear();
    for (std::string_view s : strings) AppendText(s);
}

int TXalStringBuffer::AppendData(const char* bytes, int n) {
    // A zero or negative count adds nothing, and bytes is not read.
    if (n <= 0) return FLength;
    Reserve(FLength + n);
    std::memmove(FText + FLength, bytes, size_t(n));
    FLength += n;
    FText[FLength] = 0;
    return FLength;
}

int TXalStringBuffer::AppendTexts(std::initializer_list<std::string_view> strings) {
    for (std::string_view s : strings) AppendText(s);
    return FLength;
}

int TXalStringBuffer::AppendChar(char c) {
    Reserve(FLength + 1);
    FText[FLength++] = c;
    FText[FLength] = 0;
    return FLength;
}

int TXalStringBuffer::AppendInt(int64_t v) {
    Reserve(FLength + 32);
    // to_chars writes no terminator, so it is set afterwards. The longest int64_t takes 20
    // characters, well within the 32 reserved.
    FLength = int(std::to_chars(FText + FLength, FText + FLength + 32, v).ptr - FText);
    FText[FLength] = 0;
    return FLength;
}

void TXalStringBuffer::SetHex(uint64_t v) {
    char tmp[24];
    // The precision 4 pads to at least four digits: 0x2A gives 002A. Larger values use up to 16
    // digits, which fit in tmp.
    int n = std::snprintf(tmp, sizeof tmp, "%.*llX", 4, static_cast<unsigned long long>(v));
    SetData(tmp, n);
}

void TXalStringBuffer::AppendPointerKey(const void* p) {
    Reserve(FLength + POINTER_KEY_LENGTH);
    uintptr_t bits = reinterpret_cast<uintptr_t>(p);
    char* out = FText + FLength;
    // One byte per bit, lowest first: the value 5 starts 81 80 81 80. No byte is zero, so the key
    // is not cut short as a C string, and MakeUpperCase leaves it unchanged. POINTER_KEY_LENGTH
    // must not exceed the bit width of uintptr_t.
    for (int i = 0; i < POINTER_KEY_LENGTH; ++i) out[i] = char((bits >> i) & 1u ? 0x81 : 0x80);
    FLength += POINTER_KEY_LENGTH;
    FText[FLength] = 0;
}

void TXalStringBuffer::SetPointerKey(const void* p) {
    FLength = 0;
    AppendPointerKey(p);
}

void TXalStringBuffer::MakeUpperCase() {
    for (int i = 0; i < FLength; ++i) FText[i] = XalUpperAZ(FText[i]);
}

bool TXalStringBuffer::EqualsData(const char* bytes, int n) const {
    // Lengths are compared first, and memcmp is skipped for n == 0, so bytes may then be null.
    return n == FLength && (n == 0 || std::memcmp(FText, bytes, size_t(n)) == 0);
}

// The target needs room for the length plus one byte, as the terminator is copied too.
void TXalStringBuffer::CopyTo(char* memory) const { std::memcpy(memory, FText, size_t(FLength) + 1); }

// ---- TNewListXalStringBuffer ----

TNewListXalStringBuffer::~TNewListXalStringBuffer() { FreePool(); }

// Frees the spare buffers as well as those in use, so pointers from GetItem end here.
void TNewListXalStringBuffer::FreePool() {
    for (size_t i = FPool.size(); i-- > 0;) XalFree(FPool[i]);
    FPool.clear();
    XalFreeAndNil(FWork);
    FCount = 0;
}

void TNewListXalStringBuffer::ReleaseResources() {
    FreePool();
    TSuperXalObject::ReleaseResources();
}

void TNewListXalStringBuffer::AddData(const char* bytes, int n) {
    // Buffers at FCount and beyond are spares. With three in the pool and one in use, the count
    // becomes 2 and slot 1 is refilled instead of allocating.
    ++FCount;
    if (int(FPool.size()) >= FCount) {
        FPool[size_t(FCount - 1)]->SetData(bytes, n);
    } else {
        auto* b = XalNew<TXalStringBuffer>();
        b->SetData(bytes, n);
        FPool.push_back(b);
    }
}

void TNewListXalStringBuffer::Delete(int i) {
    // The removed buffer moves behind the live ones and becomes a spare: deleting 0 from A, B, C
    // leaves B, C in use and A for reuse. i must lie below FCount.
    TXalStringBuffer* removed = FPool[size_t(i)];
    for (int k = i; k < FCount - 1; ++k) FPool[size_t(k)] = FPool[size_t(k) + 1];
    FPool[size_t(FCount - 1)] = removed;
    --FCount;
}

void TNewListXalStringBuffer::Split(const char* bytes, int n, const char* separator, int L) {
    FCount = 0;
    if (!FWork) FWork = XalNew<TXalStringBuffer>();
    // The text may live in one of our own buffers: copy it first.
    FWork->SetData(bytes, n);
    if (L <= 0) {
        AddData(FWork->GetData(), FWork->GetLength());
        return;
    }
    // Ends the text with a separator so the loop also finds the last piece. "a/b" and "a/b/" both
    // give "a" and "b", and an empty text gives one empty piece.
    if (n < L || std::memcmp(bytes + n - L, separator, size_t(L)) != 0) FWork->AppendData(separator, L);
    const char* text = FWork->GetData();
    const int len = FWork->GetLength();
    int start = 0;
    for (;;) {
        const void* hit = nullptr;
        for (int k = start; k + L <= len; ++k) {
            if (text[k] == separator[0] && std::memcmp(text + k, separator, size_t(L)) == 0) {
                hit = text + k;
                break;
            }
        }
        if (!hit) break;
        int at = int(static_cast<const char*>(hit) - text);
        AddData(text + start, at - start);
        start = at + L;
    }
}

// ---- path helpers ----

namespace {
// Allocated on first use and kept, so later calls reuse the pooled buffers. Two lists are needed
// because pieces of one are still read while the other is filled.
TNewListXalStringBuffer& WorkSteps() {
    static TNewListXalStringBuffer* list = XalNew<TNewListXalStringBuffer>();
    return *list;
}
TNewListXalStringBuffer& WorkKept() {
    static TNewListXalStringBuffer* list = XalNew<TNewListXalStringBuffer>();
    return *list;
}
TXalStringBuffer& WorkBuffer(int which) {
    static TXalStringBuffer* buffers[2] = {XalNew<TXalStringBuffer>(), XalNew<TXalStringBuffer>()};
    return *buffers[which];
}

void CollapseInto(std::string_view source, TXalStringBuffer& target, std::string_view separator) {
    // Only the first character of the separator counts; an empty one means '/'.
    const char sep = separator.empty() ? '/' : separator[0];
    TNewListXalStringBuffer& steps = WorkSteps();
    TNewListXalStringBuffer& kept = WorkKept();
    // Split copies the source before target is cleared below, so both may be the same buffer.
    // "a/b/../c" keeps "a", drops "b" at the "..", and ends as "a/c".
    steps.Split(source.data(), int(source.size()), &sep, 1);
    kept.Clear();
    for (int i = 0; i < steps.GetCount(); ++i) {
        const TXalStringBuffer* step = steps.GetItem(i);
        if (step->EqualsText("..")) {
            // Nothing to climb out of: the step is dropped rather than leaving a negative count.
            if (kept.GetCount() > 0) kept.Delete(kept.GetCount() - 1);
        } else {
            kept.AddBuffer(*step);
        }
    }
    target.Clear();
    for (int i = 0; i < kept.GetCount(); ++i) {
        if (i > 0) target.AppendChar(sep);
        target.AppendBuffer(*kept.GetItem(i));
    }
}
}  // namespace

bool IsPrefixEither(std::string_view a, std::string_view b) {
    // Compares only the shorter length: "ab" and "abc" match in either order, and an empty text
    // matches anything.
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    return a.substr(0, n) == b.substr(0, n);
}

void CollapseParentSteps(const TXalStringBuffer& source, TXalStringBuffer& target, std::string_view separator) {
    CollapseInto(source.View(), target, separator);
}

std::string CollapseParentStepsText(std::string_view text, std::string_view separator) {
    TXalStringBuffer& out = WorkBuffer(0);
    CollapseInto(text, out, separator);
    return out.ToString();
}

bool IsCollapsedPathEmpty(const TXalStringBuffer& source, std::string_view separator) {
    TXalStringBuffer& out = WorkBuffer(1);
    CollapseInto(source.View(), out, separator);
    return out.IsEmpty();
}

void SplitDottedPath(const TXalStringBuffer& source, TXalStringBuffer& target, TNewListXalStringBuffer* members) {
    if (source.GetLength() == 0) {
        target.Clear();
        return;
    }
    if (members) members->Clear();
    TNewListXalStringBuffer& pieces = WorkSteps();
    pieces.Split(source.GetData(), source.GetLength(), "/", 1);
    target.Clear();
    const int n = pieces.GetCount();
    // All but the last piece go to target whole, dots included. "a.x/b.c.d" gives the target
    // "a.x/b" and the members "c" and "d".
    for (int i = 0; i + 1 < n; ++i) {
        if (i > 0) target.AppendChar('/');
        target.AppendBuffer(*pieces.GetItem(i));
    }
    const TXalStringBuffer* last = pieces.GetItem(n - 1);
    TNewListXalStringBuffer& parts = WorkKept();
    // Uses the second work list, since last points into the first and would be overwritten by a
    // split there.
    parts.Split(last->GetData(), last->GetLength(), ".", 1);
    if (target.GetLength() > 0) target.AppendChar('/');
    target.AppendBuffer(*parts.GetItem(0));
    if (members)
        for (int i = 1; i < parts.GetCount(); ++i) members->AddBuffer(*parts.GetItem(i));
}

std::string SplitDottedPathText(std::string_view text, TNewListXalStringBuffer* members) {
    TXalStringBuffer& in = WorkBuffer(1);
    TXalStringBuffer& out = WorkBuffer(0);
    in.SetText(text);
    SplitDottedPath(in, out, members);
    return out.ToString();
}

std::string SplitDottedPathList(std::string_view text, TNewStringList* members) {
    if (text.empty()) return std::string();
    TNewStringList* pieces = TNewStringList::SplitToNewList(text, "/");
    std::string target;
    const int n = pieces->GetCount();
    for (int i = 0; i + 1 < n; ++i) {
        if (i > 0) target += '/';
        target += pieces->GetString(i);
    }
    // Both lists from SplitToNewList belong to this function and are freed at its end.
    TNewStringList* parts = TNewStringList::SplitToNewList(n > 0 ? pieces->GetString(n - 1) : std::string(), ".");
    if (!target.empty()) target += '/';
    if (parts->GetCount() > 0) target += parts->GetString(0);
    // Names are added after whatever members already holds; unlike SplitDottedPath, the list is
    // not cleared first.
    if (members)
        for (int i = 1; i < parts->GetCount(); ++i) members->Add(parts->GetString(i));
    XalFree(parts);
    XalFree(pieces);
    return target;
}
