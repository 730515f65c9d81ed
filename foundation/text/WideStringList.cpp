/*
 * Converts between UTF-8, Windows-1252 and UTF-16, and implements an editable list of UTF-16 texts
 * with attached objects. TWideStrings builds loading, saving, assigning and moving on a few
 * virtual operations such as Get, Insert and Delete, which TWideStringList supplies over a vector.
 * A load decodes the bytes, splits the text at line breaks and adds the lines inside one update
 * bracket; a save joins the lines and encodes them. Edits to entries run between Changing and
 * Changed, which stay silent while FUpdateCount is not zero. FSorted decides whether adding and
 * searching go by order or by position.
 */
#include "foundation/text/WideStringList.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

#include "foundation/containers/SortedFind.h"
#include "platform/FileSystem.h"

XAL_IMPLEMENT_CLASS(TWideStrings)
XAL_IMPLEMENT_CLASS(TWideStringList)

namespace {
// ListError uses these messages as printf formats. Only this one prints the index; the other two
// are raised with a 0 that is not shown.
const char* const kIndexError = "Indice de liste hors limites (%d)";
const char* const kDuplicateError = "La liste de chaînes n'autorise pas les doublons";
const char* const kSortedError = "Opération non autorisée sur une liste de chaînes triée";

// Windows-1252 for 0x80..0x9F (the rest of the page is Latin-1); holes map to themselves.
const char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Decodes strict UTF-8; false at the first malformed sequence.
bool DecodeUtf8(std::string_view s, std::u16string& out) {
    // On failure this keeps what was decoded so far, so the caller must replace it, as Utf8ToWide
    // does.
    out.clear();
    // Units never outnumber bytes: up to three bytes give one unit and four give two, so one
    // reservation is enough.
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp;
        int n;
        // n counts the continuation bytes: 0xE2 gives n = 2 and starts cp at 2. A stray
        // continuation byte such as 0x82 matches no mask and fails.
        if (c < 0x80) { cp = c; n = 0; }
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; n = 1; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; n = 2; }
        else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; n = 3; }
        else return false;
        // The last continuation byte sits at i + n, so that index must lie inside the text before
        // the loop below reads it.
        if (n > 0 && i + size_t(n) >= s.size()) return false;
        for (int k = 1; k <= n; ++k) {
            const unsigned char d = static_cast<unsigned char>(s[i + size_t(k)]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // The smallest value each length may carry. It rejects overlong forms: C0 80 decodes to 0,
        // which is below 0x80.
        static const char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        if (cp >= 0x10000) {
            // Splits into a surrogate pair: U+1F600 becomes 0xF600, whose upper ten bits give
            // 0xD83D and lower ten 0xDE00.
            cp -= 0x10000;
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out += char16_t(cp);
        }
        i += size_t(n) + 1;
    }
    return true;
}

// Cannot reject anything: each byte yields exactly one unit, which is what makes it usable as the
// fallback.
std::u16string DecodeCp1252(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (char ch : s) {
        const unsigned char c = static_cast<unsigned char>(ch);
        out += (c >= 0x80 && c < 0xA0) ? kCp1252High[c - 0x80] : char16_t(c);
    }
    return out;
}

// Next code point of UTF-16 text; an unpaired surrogate is answered as itself.
char32_t NextWide(std::u16string_view s, size_t& i) {
    // The caller guarantees i < s.size(). i moves on by one unit, or by two for a pair.
    const char16_t c = s[i++];
    if (IsHighSurrogate(c) && i < s.size() && IsLowSurrogate(s[i])) {
        const char16_t d = s[i++];
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        return 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(d) - 0xDC00);
    }
    return c;
}

// Zero counts as a break so that the scan in SetText stops on it; SetText then ends the text
// there.
bool IsLineBreak(char16_t c) {
    return c == 0 || c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x2028 || c == 0x2029;
}
}  // namespace

// ---- conversions and helpers ----

std::u16string Utf8ToWide(std::string_view s) {
    std::u16string out;
    // One bad sequence sends the whole text through Windows-1252, not just the bad part. "café"
    // ending in the single byte 0xE9 fails as a truncated sequence and is then read correctly.
    if (!DecodeUtf8(s, out)) out = DecodeCp1252(s);
    return out;
}

// The lead byte takes the top bits and each following byte six more: U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

std::string WideToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) AppendUtf8(out, NextWide(s, i));
    return out;
}

// Folds and compares whole code points, so a surrogate pair is ordered as one character. When one
// text begins the other, the shorter sorts first.
int CompareWideCollated(std::u16string_view a, std::u16string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t x = XalFoldCaseForCollation(NextWide(a, i));
        const char32_t y = XalFoldCaseForCollation(NextWide(b, j));
        if (x != y) return x < y ? -1 : 1;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

int FindWideText(std::u16string_view sub, std::u16string_view s) {
    if (sub.empty() || s.empty()) return 0;
    const size_t at = s.find(sub);
    return at == std::u16string_view::npos ? 0 : int(at) + 1;
}

std::u16string CopyWideText(std::u16string_view s, int start, int count) {
    // The sum is done in 64 bits so that a large start and count cannot overflow. Start 3 with
    // count 4 in a five-character text gives 2 + 4 > 5, hence an empty result rather than a
    // shortened one.
    if (count <= 0 || start < 1 || int64_t(start) - 1 + count > int64_t(s.size())) return std::u16string();
    return std::u16string(s.substr(size_t(start - 1), size_t(count)));
}

std::u16string TailWideText(std::u16string_view s, int i) {
    // Positions below 1 are read as 1, so the whole text comes back.
    if (i < 1) i = 1;
    if (size_t(i - 1) >= s.size()) return std::u16string();
    return std::u16string(s.substr(size_t(i - 1)));
}

std::u16string ReplaceWideText(std::u16string_view s, std::u16string_view search, std::u16string_view replacement) {
    if (search.empty()) return std::u16string(s);
    std::u16string out;
    size_t from = 0;
    for (;;) {
        const size_t at = s.find(search, from);
        if (at == std::u16string_view::npos) break;
        out.append(s.substr(from, at - from));
        out.append(replacement);
        // The search resumes after the match and never looks into the replacement: "aaa" with "aa"
        // replaced by "b" gives "ba".
        from = at + search.size();
    }
    out.append(s.substr(from));
    return out;
}

// ---- TWideStrings ----

void TWideStrings::ListError(const char* message, int index) {
    char text[160];
    std::snprintf(text, sizeof text, message, index);
    throw EStringListError(text);
}

void TWideStrings::BeginUpdate() {
    // Called while the count is still 0, because TWideStringList::Changing fires only then. Nested
    // calls only raise the count.
    if (FUpdateCount == 0) SetUpdateState(true);
    ++FUpdateCount;
}

void TWideStrings::EndUpdate() {
    // The count drops first, so the outermost EndUpdate reaches Changed with 0 and one
    // notification covers the whole bracket.
    if (--FUpdateCount == 0) SetUpdateState(false);
}

namespace {
// Keeps an update bracket balanced when an operation inside it throws.
class TUpdateBracket {
public:
    explicit TUpdateBracket(TWideStrings& l) : FList(l) { FList.BeginUpdate(); }
    ~TUpdateBracket() { FList.EndUpdate(); }

private:
    TWideStrings& FList;
};
}  // namespace

int TWideStrings::Add(const std::u16string& s) {
    const int i = GetCount();
    Insert(i, s);
    return i;
}

int TWideStrings::AddObject(const std::u16string& s, TSuperXalObject* obj) {
    // The object goes to the index Add answers. In a sorted list with dupIgnore that can be the
    // entry already there, whose object is then replaced.
    const int i = Add(s);
    PutObject(i, obj);
    return i;
}

void TWideStrings::InsertObject(int i, const std::u16string& s, TSuperXalObject* obj) {
    Insert(i, s);
    PutObject(i, obj);
}

void TWideStrings::Put(int i, const std::u16string& s) {
    // Fetched before Delete, since the entry's object would otherwise be lost with it.
    TSuperXalObject* obj = GetObject(i);
    Delete(i);
    InsertObject(i, s, obj);
}

void TWideStrings::Exchange(int a, int b) {
    TUpdateBracket bracket(*this);
    // Text and object of a are kept aside because the first Put overwrites them.
    const std::u16string ta = Get(a);
    TSuperXalObject* oa = GetObject(a);
    Put(a, Get(b));
    PutObject(a, GetObject(b));
    Put(b, ta);
    PutObject(b, oa);
}

void TWideStrings::Move(int from, int to) {
    if (from == to) return;
    TUpdateBracket bracket(*this);
    const std::u16string s = Get(from);
    TSuperXalObject* obj = GetObject(from);
    Delete(from);
    // The target index counts after the removal: moving 0 to 2 in A, B, C leaves B, C and then
    // inserts A at the end.
    InsertObject(to, s, obj);
}

int TWideStrings::IndexOf(std::u16string_view s) const {
    const int n = GetCount();
    for (int i = 0; i < n; ++i)
        if (CompareWideCollated(Get(i), s) == 0) return i;
    return -1;
}

bool TWideStrings::Equals(const TWideStrings& other) const {
    const int n = GetCount();
    if (n != other.GetCount()) return false;
    // Compares the units exactly, so texts differing only in case are unequal here although
    // IndexOf matches them.
    for (int i = 0; i < n; ++i)
        if (Get(i) != other.Get(i)) return false;
    return true;
}

void TWideStrings::AddStrings(const TNewStringList& strings) {
    TUpdateBracket bracket(*this);
    for (int i = 0; i < strings.GetCount(); ++i) AddObject(Utf8ToWide(strings.GetString(i)), strings.GetObject(i));
}

void TWideStrings::AddWideStrings(const TWideStrings& other) {
    TUpdateBracket bracket(*this);
    // The count is taken once, so adding a list to itself doubles it instead of running on.
    const int n = other.GetCount();
    for (int i = 0; i < n; ++i) AddObject(other.Get(i), other.GetObject(i));
}

void TWideStrings::Assign(const TWideStrings& source) {
    // Without this test Clear would empty the source before it is copied.
    if (&source == this) return;
    TUpdateBracket bracket(*this);
    Clear();
    AddWideStrings(source);
}

void TWideStrings::Assign(const TNewStringList& source) {
    TUpdateBracket bracket(*this);
    Clear();
    AddStrings(source);
}

void TWideStrings::AssignTo(TNewStringList& dest) const {
    dest.Clear();
    const int n = GetCount();
    for (int i = 0; i < n; ++i) dest.AddObject(WideToUtf8(Get(i)), GetObject(i));
}

void TWideStrings::AssignTo(TWideStrings& dest) const { dest.Assign(*this); }

std::u16string TWideStrings::GetText() const {
    std::u16string text;
    const int n = GetCount();
    for (int i = 0; i < n; ++i) {
        text += Get(i);
        // The last line gets a break too. SetText does not turn that final break into an extra
        // empty line, so the two forms agree.
        text += u"\r\n";
    }
    return text;
}

void TWideStrings::SetText(std::u16string_view text) {
    TUpdateBracket bracket(*this);
    Clear();
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && text[i] != 0) {
        // An empty line is added when a break stands at start: "a", CR LF, CR LF, "b" gives "a",
        // "" and "b".
        const size_t start = i;
        while (i < n && !IsLineBreak(text[i])) ++i;
        Add(std::u16string(text.substr(start, i - start)));
        if (i >= n || text[i] == 0) break;
        // CR LF is one break; skipping only the CR would add an empty line after every line.
        if (text[i] == 0x0D && i + 1 < n && text[i + 1] == 0x0A) i += 2;
        else ++i;
    }
}

void TWideStrings::SetTextBuffer(const char16_t* buffer) {
    // The buffer must end with a zero unit; a null pointer empties the list.
    SetText(buffer ? std::u16string_view(buffer) : std::u16string_view());
}

void TWideStrings::LoadFromFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    if (!in) throw EStringListError("Impossible d'ouvrir le fichier [" + name + "]");
    LoadFromStream(in);
}

void TWideStrings::LoadFromStream(std::istream& stream) {
    std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (stream.bad()) throw EStringListError("read error");
    const bool le = bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE;
    const bool be = bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFE && uint8_t(bytes[1]) == 0xFF;
    std::u16string text;
    if (le || be) {
        // Checked before anything changes, so a bad file leaves the list as it was.
        if (bytes.size() % 2 != 0) throw EStringListError("Texte UTF-16 tronqué (nombre d'octets impair)");
        text.reserve(bytes.size() / 2 - 1);
        for (size_t i = 2; i < bytes.size(); i += 2) {
            // Puts the two bytes in order by the mark: 41 00 after FF FE and 00 41 after FE FF
            // both give U+0041.
            const uint8_t lo = uint8_t(bytes[le ? i : i + 1]);
            const uint8_t hi = uint8_t(bytes[le ? i + 1 : i]);
            text += char16_t(lo | (hi << 8));
        }
        // Each high surrogate must be followed by a low one, and the pair is stepped over
        // together; a low one met on its own is refused.
        for (size_t i = 0; i < text.size(); ++i) {
            if (IsHighSurrogate(text[i])) {
                if (i + 1 >= text.size()) throw EStringListError("Texte UTF-16 tronqué (paire de substitution incomplète)");
                if (!IsLowSurrogate(text[i + 1])) throw EStringListError("Texte UTF-16 invalide (substitut isolé)");
                ++i;
            } else if (IsLowSurrogate(text[i])) {
                throw EStringListError("Texte UTF-16 invalide (substitut isolé)");
            }
        }
        // A later save keeps the form that was read, though UTF-16 is written little-endian
        // whichever mark the file had.
        FSaveAsUnicode = true;
    } else {
        text = Utf8ToWide(bytes);
        FSaveAsUnicode = false;
    }
    TUpdateBracket bracket(*this);
    SetText(text);
}

void TWideStrings::SaveToStream(std::ostream& stream) {
    const std::u16string text = GetText();
    // Stays false when the save is refused or the write fails, so GetLastSaveDone tells whether
    // the text went out.
    FLastSaveDone = false;
    // The handler is asked only for the 8-bit form, and only if some unit is 256 or above; "é"
    // (0xE9) alone does not ask.
    if (!FSaveAsUnicode && OnConfirmAnsiSave.Code) {
        bool wide = false;
        for (char16_t c : text)
            if (c >= 256) wide = true;
        if (wide) {
            bool allow = true;
            OnConfirmAnsiSave.Code(OnConfirmAnsiSave.Object, this, allow);
            if (!allow) return;
        }
    }
    std::string bytes;
    if (FSaveAsUnicode) {
        bytes.reserve(2 + text.size() * 2);
        bytes += char(0xFF);
        bytes += char(0xFE);
        for (char16_t c : text) {
            bytes += char(c & 0xFF);
            bytes += char(c >> 8);
        }
    } else {
        bytes = WideToUtf8(text);
    }
    stream.write(bytes.data(), std::streamsize(bytes.size()));
    if (!stream) throw EStringListError("write error");
    FLastSaveDone = true;
}

void TWideStrings::SaveToFile(const std::string& name) {
    std::ostringstream out(std::ios::binary);
    SaveToStream(out);
    if (!platform::WriteWholeFile(name, out.str()))
        throw EStringListError("Impossible de sauvegarder le fichier [" + name + "]");
}

// ---- TWideStringList ----

void TWideStringList::ReleaseResources() {
    // Unlike Clear, this sends no notifications. The attached objects are only forgotten, not
    // freed.
    FItems.clear();
    FItems.shrink_to_fit();
    FCount = 0;
    TWideStrings::ReleaseResources();
}

void TWideStringList::CheckIndex(int i) const {
    if (i < 0 || i >= FCount) ListError(kIndexError, i);
}

std::u16string TWideStringList::Get(int i) const {
    CheckIndex(i);
    return FItems[size_t(i)].S;
}

TSuperXalObject* TWideStringList::GetObject(int i) const {
    CheckIndex(i);
    return FItems[size_t(i)].O;
}

void TWideStringList::Put(int i, const std::u16string& s) {
    // A new text could break the order that Find relies on, so a sorted list refuses replacement
    // by position.
    if (FSorted) ListError(kSortedError, 0);
    CheckIndex(i);
    Changing();
    FItems[size_t(i)].S = s;
    Changed();
}

void TWideStringList::PutObject(int i, TSuperXalObject* obj) {
    CheckIndex(i);
    Changing();
    FItems[size_t(i)].O = obj;
    Changed();
}

void TWideStringList::SetCapacity(int n) {
    // Never cuts off live entries; the slots from FCount up to the capacity hold empty entries.
    if (n < FCount) n = FCount;
    FItems.resize(size_t(n));
}

void TWideStringList::Changed() {
    if (FUpdateCount == 0 && OnChange.Code) OnChange.Code(OnChange.Object, this);
}

void TWideStringList::Changing() {
    if (FUpdateCount == 0 && OnChanging.Code) OnChanging.Code(OnChanging.Object, this);
}

void TWideStringList::SetUpdateState(bool updating) {
    if (updating) Changing();
    else Changed();
}

void TWideStringList::SetLocale(uint32_t locale) {
    TWideStrings::SetLocale(locale);
    if (FSorted && FCount > 1) {
        Changing();
        // Calls QuickSort directly because Sort returns at once when FSorted is set. Entries that
        // compare equal may change places.
        QuickSort(0, FCount - 1);
        Changed();
    }
}

int TWideStringList::Add(const std::u16string& s) {
    int index = FCount;
    if (FSorted) {
        // Find sets index either way: to the equal entry, or to the place that keeps the order.
        // With dupIgnore the caller gets the existing index and nothing is inserted.
        if (Find(s, index)) {
            if (FDuplicates == dupIgnore) return index;
            if (FDuplicates == dupError) ListError(kDuplicateError, 0);
        }
    }
    InsertItem(index, s);
    return index;
}

void TWideStringList::Insert(int i, const std::u16string& s) {
    if (FSorted) ListError(kSortedError, 0);
    // i == FCount is allowed and appends.
    if (i < 0 || i > FCount) ListError(kIndexError, i);
    InsertItem(i, s);
}

void TWideStringList::InsertItem(int i, const std::u16string& s) {
    Changing();
    if (FCount == GetCapacity()) {
        const int cap = GetCapacity();
        // Capacity grows 0, 4, 8, 12, 28, 44, 60, 76, 95: small steps first, then by a quarter.
        SetCapacity(cap + (cap > 64 ? cap / 4 : (cap > 8 ? 16 : 4)));
    }
    // Runs from the end downwards so that no entry is overwritten before it has moved.
    for (int k = FCount; k > i; --k) FItems[size_t(k)] = std::move(FItems[size_t(k - 1)]);
    FItems[size_t(i)].S = s;
    // The slot still holds the pointer of the entry just moved away, so it must be reset.
    FItems[size_t(i)].O = nullptr;
    ++FCount;
    Changed();
}

void TWideStringList::Clear() {
    if (FCount == 0) return;
    Changing();
    FItems.clear();
    FItems.shrink_to_fit();
    FCount = 0;
    Changed();
}

void TWideStringList::Delete(int i) {
    CheckIndex(i);
    Changing();
    for (int k = i; k < FCount - 1; ++k) FItems[size_t(k)] = std::move(FItems[size_t(k + 1)]);
    --FCount;
    // Resets the vacated last slot, so no stale text or object pointer stays beyond FCount.
    FItems[size_t(FCount)] = TEntry();
    Changed();
}

void TWideStringList::Exchange(int a, int b) {
    // Both indices are checked before Changing, so a bad one raises without a notification.
    CheckIndex(a);
    CheckIndex(b);
    Changing();
    std::swap(FItems[size_t(a)], FItems[size_t(b)]);
    Changed();
}

int TWideStringList::IndexOf(std::u16string_view s) const {
    if (!FSorted) return TWideStrings::IndexOf(s);
    int i;
    return Find(s, i) ? i : -1;
}

bool TWideStringList::Find(std::u16string_view s, int& index) const {
    // The callback compares the entry with s, negative when the entry sorts first; swapping the
    // arguments would reverse the search.
    return SortedListFind(FCount, FDuplicates == dupAccept, [&](int i) { return CompareWideCollated(FItems[size_t(i)].S, s); }, index);
}

void TWideStringList::Sort() {
    if (FSorted || FCount < 2) return;
    Changing();
    QuickSort(0, FCount - 1);
    Changed();
}

void TWideStringList::SetSorted(bool b) {
    if (b == FSorted) return;
    // Must come before FSorted is set, since Sort does nothing on a list already marked sorted.
    if (b) Sort();
    FSorted = b;
}

void TWideStringList::QuickSort(int l, int r) {
    do {
        int i = l, j = r;
        // A copy, because the swaps below can move the pivot's entry elsewhere.
        const std::u16string pivot = FItems[size_t((l + r) / 2)].S;
        do {
            while (CompareWideCollated(FItems[size_t(i)].S, pivot) < 0) ++i;
            while (CompareWideCollated(FItems[size_t(j)].S, pivot) > 0) --j;
            if (i <= j) {
                std::swap(FItems[size_t(i)], FItems[size_t(j)]);
                ++i;
                --j;
            }
        } while (i <= j);
        // Recurses into the left part and loops on the right one, until a part has fewer than two
        // entries.
        if (l < j) QuickSort(l, j);
        l = i;
    } while (l < r);
}
