/*
 * Keeps strings and their object pointers in an array whose size is the capacity, with FCount
 * marking how many slots are in use. Additions pass through Add or InsertObject, which grow the
 * array and shift entries, while SetContentList copies slots directly. Sorted lists are ordered
 * and searched by CompareTextCollated, which decodes UTF-8 and folds case one code point at a
 * time. The text, file and split functions end in Add, so a sorted list receives their pieces in
 * sorted order, not in text order.
 */
#include "foundation/text/NewStringList.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "foundation/containers/NewList.h"
#include "foundation/containers/SortedFind.h"
#include "foundation/object/XalTypeInfo.h"
#include "foundation/services/CFFlags.h"
#include "foundation/text/TextCase.h"
#include "platform/FileSystem.h"

XAL_IMPLEMENT_CLASS(TNewStringList)

// ---- comparisons ----

namespace {
// Next code point of UTF-8 text; a byte that does not start a valid sequence answers
// 0x110000 + byte, above every character, and consumes that byte only.
char32_t NextCodePoint(std::string_view s, size_t& i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        ++i;
        return c;
    }
    int n = 0;
    char32_t cp = 0;
    if ((c & 0xE0) == 0xC0) { n = 1; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { n = 2; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { n = 3; cp = c & 0x07; }
    if (n == 0) {
        ++i;
        return 0x110000u + c;
    }
    // On a missing or wrong continuation byte, only the lead byte is consumed, so the bytes after
    // it are decoded afresh on the next call.
    for (int k = 1; k <= n; ++k) {
        if (i + size_t(k) >= s.size()) {
            ++i;
            return 0x110000u + c;
        }
        const unsigned char d = static_cast<unsigned char>(s[i + size_t(k)]);
        if ((d & 0xC0) != 0x80) {
            ++i;
            return 0x110000u + c;
        }
        cp = (cp << 6) | (d & 0x3F);
    }
    // The smallest value allowed for each number of continuation bytes. It rejects overlong forms:
    // C0 80 decodes to 0, below 0x80, and so counts as an invalid byte. Surrogates and values
    // above 0x10FFFF are rejected too.
    static const char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0x110000u + c;
    }
    i += size_t(n) + 1;
    return cp;
}
}  // namespace

char32_t XalFoldCaseForCollation(char32_t c) {
    if (c < 0x80) return char32_t(XalLowerAZ(char(c)));
    // D7 is the multiplication sign, which has no lower case.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
    if (c == 0x178) return 0xFF;
    // In these ranges the capital is even and its small letter is the next odd number, so setting
    // the low bit folds both to the same value: 0x100 and 0x101 give 0x101.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c | 1u;
    // Here the parity is reversed, with odd capitals: 0x139 becomes 0x13A, and 0x13A stays.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1u) ? c + 1 : c;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    return c;
}

int CompareTextAscii(std::string_view a, std::string_view b) { return XalCompareTextAZ(a, b); }

// The first differing folded code point decides. If one text runs out first, it is the smaller, so
// "ab" comes before "ABC".
int CompareTextCollated(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t x = XalFoldCaseForCollation(NextCodePoint(a, i));
        const char32_t y = XalFoldCaseForCollation(NextCodePoint(b, j));
        if (x != y) return x < y ? -1 : 1;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

// ---- TNewStringList ----

TNewStringList* TNewStringList::CreateCopy(const TNewStringList& source) {
    auto* l = XalNew<TNewStringList>();
    l->SetCapacity(source.GetCapacity());
    // The new list is unsorted, so AddObject appends and the source order is kept. The sorted flag
    // and the duplicates setting are not copied.
    for (int i = 0; i < source.FCount; ++i) l->AddObject(source.GetString(i), source.GetObject(i));
    return l;
}

TNewStringList* TNewStringList::NewTempStringList() {
    return static_cast<TNewStringList*>(StaticClass()->CreateInPile());
}

void TNewStringList::ReleaseResources() {
    FItems.clear();
    FItems.shrink_to_fit();
    FCount = 0;
    TSuperXalObject::ReleaseResources();
}

int64_t TNewStringList::GetTotalMemorySize() const {
    // Counts every slot, used or not, but not the characters that strings hold outside their
    // entry.
    return TSuperXalObject::GetTotalMemorySize() + int64_t(sizeof(TEntry)) * GetCapacity();
}

void TNewStringList::RegisterQDLTypeInfo(TXalClassRef) {
    TXalTypeInfoBuilder<TNewStringList> t;
    t.prop("ContentList", TXalExtraKind::StringList, &TNewStringList::GetContentListProp,
           &TNewStringList::SetContentListProp);
}

void TNewStringList::SetContentList(const TNewStringList& source) {
    if (&source == this) return;
    FItems.clear();
    FItems.resize(source.FItems.size());
    FCount = source.FCount;
    // Slots are copied without Add, so order is kept whatever this list's sorted flag says; that
    // flag and FDuplicates do not change.
    for (int i = 0; i < FCount; ++i) FItems[size_t(i)] = source.FItems[size_t(i)];
}

void TNewStringList::Grow() {
    const int cap = GetCapacity();
    // Capacity runs 0, 4, 8, 12, 28, 44, 60, 76, then grows by a quarter: 76 becomes 95.
    int delta = cap > 64 ? cap / 4 : (cap > 8 ? 16 : 4);
    SetCapacity(cap + delta);
}

void TNewStringList::SetCapacity(int n) {
    // Never cuts off used entries; a smaller request shrinks the array to FCount.
    if (n < FCount) n = FCount;
    FItems.resize(size_t(n));
}

int TNewStringList::Add(const std::string& s) {
    int index = FCount;
    if (FSorted) {
        // Find also sets index when the string is absent, to the place where it belongs. With a
        // nonzero FDuplicates, a string already present is inserted again at the index found.
        if (Find(s, index) && FDuplicates == 0) return index;
    }
    InsertObject(index, s, nullptr);
    return index;
}

int TNewStringList::AddObject(const std::string& s, TSuperXalObject* obj) {
    const int i = Add(s);
    // When a sorted Add answers an entry already present, this replaces that entry's object.
    FItems[size_t(i)].O = obj;
    return i;
}

void TNewStringList::InsertObject(int i, const std::string& s, TSuperXalObject* obj) {
    // There must be a free slot before the shift, whose first move writes to slot FCount. The
    // position is not checked against FCount or the sort order.
    if (FCount == GetCapacity()) Grow();
    for (int k = FCount; k > i; --k) FItems[size_t(k)] = std::move(FItems[size_t(k - 1)]);
    FItems[size_t(i)].S = s;
    FItems[size_t(i)].O = obj;
    ++FCount;
}

void TNewStringList::Delete(int i) {
    for (int k = i; k < FCount - 1; ++k) FItems[size_t(k)] = std::move(FItems[size_t(k + 1)]);
    --FCount;
    // Empties the vacated slot, so that no old string or object pointer stays beyond FCount.
    FItems[size_t(FCount)] = TEntry();
}

void TNewStringList::DeleteContaining(const std::string& text) {
    const std::string needle = XalUpperAZ(text);
    // Goes backwards because Delete moves later entries down; the entries still to be tested keep
    // their indexes. An empty text is found in every string and so removes all entries.
    for (int i = FCount - 1; i >= 0; --i)
        if (XalUpperAZ(GetString(i)).find(needle) != std::string::npos) Delete(i);
}

void TNewStringList::Clear() {
    if (FCount <= 0) return;
    FItems.clear();
    FItems.shrink_to_fit();
    FCount = 0;
}

void TNewStringList::FreeObjects() {
    for (int i = FCount - 1; i >= 0; --i) XalFreeAndNil(FItems[size_t(i)].O);
    Clear();
}

void TNewStringList::FreeWithObjects(TNewStringList* list) {
    if (!list) return;
    list->FreeObjects();
    XalFree(list);
}

void TNewStringList::Exchange(int i, int j) { std::swap(FItems[size_t(i)], FItems[size_t(j)]); }

void TNewStringList::SetSorted(bool b) {
    if (b == FSorted) return;
    // Must run before the flag is set, since CustomSort does nothing on a sorted list.
    if (b) Sort();
    FSorted = b;
}

bool TNewStringList::Find(std::string_view s, int& index) const {
    return SortedListFind(FCount, FDuplicates == 1, [&](int i) { return CompareTextCollated(FItems[size_t(i)].S, s); }, index);
}

int TNewStringList::IndexOf(std::string_view s) const {
    // A sorted list is searched by the collation it is ordered by, so its matches are wider than
    // those of the scan: "É" finds "é" here, while the scan folds only a to z.
    if (FSorted) {
        int i;
        return Find(s, i) ? i : -1;
    }
    for (int i = 0; i < FCount; ++i)
        if (CompareTextAscii(FItems[size_t(i)].S, s) == 0) return i;
    return -1;
}

int TNewStringList::IndexOfAnsi(std::string_view s) const {
    if (FSorted) {
        int i;
        return Find(s, i) ? i : -1;
    }
    for (int i = 0; i < FCount; ++i)
        if (CompareTextCollated(FItems[size_t(i)].S, s) == 0) return i;
    return -1;
}

void TNewStringList::Sort() {
    CustomSort([](TNewStringList* l, int i, int j) { return CompareTextCollated(l->GetString(i), l->GetString(j)); });
}

void TNewStringList::CustomSort(TCompareFn compare) {
    if (FSorted || FCount < 2) return;
    QuickSort(0, FCount - 1, compare);
}

// Sorts the inclusive range l..r in place, recursing into the left part and looping on the right
// one. Entries that compare equal may change their relative order.
void TNewStringList::QuickSort(int l, int r, TCompareFn compare) {
    do {
        int i = l, j = r, p = (l + r) / 2;
        do {
            while (compare(this, i, p) < 0) ++i;
            while (compare(this, j, p) > 0) --j;
            if (i <= j) {
                Exchange(i, j);
                // The comparison takes indexes, so p must follow the pivot entry when an exchange
                // moves it. With "b", "a" the pivot starts at 0, the exchange puts it at 1, and p
                // becomes 1.
                if (p == i) p = j;
                else if (p == j) p = i;
                ++i;
                --j;
            }
        } while (i <= j);
        if (l < j) QuickSort(l, j, compare);
        l = i;
    } while (l < r);
}

void TNewStringList::AddStrings(const TNewStringList& source) {
    // The source may be this list: take the count first.
    const int n = source.FCount;
    for (int i = 0; i < n; ++i) {
        // A copy, because AddObject can reallocate or shift the array, which would spoil a
        // reference into it when the source is this list.
        TEntry e = source.FItems[size_t(i)];
        AddObject(e.S, e.O);
    }
}

void TNewStringList::Assign(const TNewStringList& source) {
    if (&source == this) return;
    Clear();
    AddStrings(source);
}

void TNewStringList::AddFromStrings(const std::vector<std::string>& strings) {
    for (const std::string& s : strings) Add(s);
}

// Objects, capacity and sorting settings play no part in the comparison.
bool TNewStringList::Equals(const TNewStringList& other) const {
    if (FCount != other.FCount) return false;
    for (int i = 0; i < FCount; ++i)
        if (GetString(i) != other.GetString(i)) return false;
    return true;
}

std::string TNewStringList::GetText() const {
    size_t total = 0;
    // The 2 is for the CR LF added to each string, so the text is built without reallocation.
    for (int i = 0; i < FCount; ++i) total += GetString(i).size() + 2;
    std::string text;
    text.reserve(total);
    for (int i = 0; i < FCount; ++i) {
        text += GetString(i);
        text += "\r\n";
    }
    return text;
}

void TNewStringList::SetText(std::string_view text) {
    Clear();
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && text[i] != 0) {
        const size_t start = i;
        while (i < n && text[i] != '\r' && text[i] != '\n' && text[i] != 0) ++i;
        Add(std::string(text.substr(start, i - start)));
        // Taking an optional CR and then an optional LF makes CR LF one line end. "a", CR LF, LF,
        // "b" gives "a", an empty string and "b"; a line end at the very end adds no empty entry.
        if (i < n && text[i] == '\r') ++i;
        if (i < n && text[i] == '\n') ++i;
    }
}

void TNewStringList::LoadFromFile(const std::string& name) {
    // Binary mode leaves the line ends as stored, for SetText to interpret.
    std::ifstream in(name, std::ios::binary);
    if (!in) throw EStringListError("Impossible d'ouvrir le fichier [" + name + "]");
    LoadFromStream(in);
}

void TNewStringList::LoadFromStream(std::istream& stream) {
    std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (stream.bad()) throw EStringListError("read error");
    SetText(text);
}

void TNewStringList::SaveToStream(std::ostream& stream) const {
    const std::string text = GetText();
    stream.write(text.data(), std::streamsize(text.size()));
    if (!stream) throw EStringListError("write error");
}

void TNewStringList::SaveToFile(const std::string& name) const {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path path(name);
    // Passing ec keeps a folder error from throwing here; only the result of the write below
    // decides whether EStringListError is thrown.
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    // Renamed over the old file: a read-only one is replaced as the original forced it
    // writable, and a link planted at the name is replaced, never followed.
    if (!platform::WriteWholeFile(name, GetText()))
        throw EStringListError("Impossible de sauvegarder le fichier [" + name + "]");
}

bool TNewStringList::SaveToFileIfAllowed(const std::string& name) const {
    if (const TCFFlags* flags = CFFlags(); flags && flags->FNoWritingOnDisk) return false;
    SaveToFile(name);
    return true;
}

TNewStringList* TNewStringList::SplitToNewList(std::string_view text, std::string_view separator) {
    auto* l = XalNew<TNewStringList>();
    // Without this test, SplitInto would add one empty string for an empty text.
    if (!text.empty()) SplitInto(text, separator, l);
    return l;
}

void TNewStringList::SplitInto(std::string_view text, std::string_view separator, TNewStringList* list) {
    list->Clear();
    // An empty separator would match at every position without moving start forward, so the whole
    // text becomes a single entry.
    if (separator.empty()) {
        list->Add(std::string(text));
        return;
    }
    // With a separator at the end, the loop needs no special case for the last piece. For ",",
    // both "a,b" and "a,b," give "a" and "b", while "a,,b" gives an empty string in the middle.
    std::string work(text);
    if (work.size() < separator.size() || work.compare(work.size() - separator.size(), separator.size(), separator) != 0)
        work += separator;
    size_t start = 0;
    for (;;) {
        const size_t at = work.find(separator, start);
        if (at == std::string::npos) break;
        list->Add(work.substr(start, at - start));
        start = at + separator.size();
    }
}

TNewList* TNewStringList::GetObjectList() const {
    auto* l = XalNew<TNewList>(GetCapacity());
    for (int i = 0; i < FCount; ++i) l->Add(GetObject(i));
    return l;
}
