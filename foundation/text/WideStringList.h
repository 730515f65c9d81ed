#pragma once
// Lists of UTF-16 texts for translated and displayed text, with text, stream and file forms.
//
// Files are UTF-16 little-endian with a byte-order mark (a big-endian mark is read too) or
// 8-bit text; lines end with CR LF. The 8-bit form is UTF-8; a file that is not valid UTF-8
// is read as Windows-1252, the code page the game's old text files were written in.
// Comparisons ignore case through one fixed collation, the same on every machine.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/text/NewStringList.h"

class TWideStrings;
class TWideStringList;

// ---- conversions and helpers ----
std::u16string Utf8ToWide(std::string_view s);
// Unpaired surrogates become U+FFFD.
std::string WideToUtf8(std::u16string_view s);
// One code point in UTF-8; a surrogate or a value past U+10FFFF becomes U+FFFD.
void AppendUtf8(std::string& out, char32_t cp);
// Case-insensitive through the fixed collation; -1, 0 or 1.
int CompareWideCollated(std::u16string_view a, std::u16string_view b);

// 1-based position of the first occurrence; 0 when none or when either text is empty.
int FindWideText(std::u16string_view sub, std::u16string_view s);
// count characters from the 1-based start; empty when count is 0 or the range runs past the end.
std::u16string CopyWideText(std::u16string_view s, int start, int count);
inline std::u16string LeftWideText(std::u16string_view s, int n) { return CopyWideText(s, 1, n); }
// The characters from the 1-based i to the end.
std::u16string TailWideText(std::u16string_view s, int i);
// Every occurrence, left to right without overlap; an empty search replaces nothing.
std::u16string ReplaceWideText(std::u16string_view s, std::u16string_view search, std::u16string_view replacement);

struct TWideConfirmSaveMethod {
    // Clearing `allow` cancels the save.
    void (*Code)(void* self, TWideStrings* list, bool& allow) = nullptr;
    void* Object = nullptr;
};
struct TWideNotifyMethod {
    void (*Code)(void* self, TWideStringList* list) = nullptr;
    void* Object = nullptr;
};

class TWideStrings : public TSuperXalObject {
    XAL_CLASS(TWideStrings, TSuperXalObject)
public:
    // ---- virtual operations ----
    virtual std::u16string Get(int i) const = 0;
    virtual int GetCapacity() const { return GetCount(); }
    virtual int GetCount() const = 0;
    virtual TSuperXalObject* GetObject(int i) const { (void)i; return nullptr; }
    virtual std::u16string GetText() const;
    virtual void Put(int i, const std::u16string& s);
    virtual void PutObject(int i, TSuperXalObject* obj) { (void)i, (void)obj; }
    virtual void SetCapacity(int n) { (void)n; }
    virtual void SetText(std::u16string_view text);
    virtual void SetUpdateState(bool updating) { (void)updating; }
    virtual void SetLocale(uint32_t locale) { FLocale = locale; }
    virtual int Add(const std::u16string& s);
    virtual int AddObject(const std::u16string& s, TSuperXalObject* obj);
    virtual void AddStrings(const TNewStringList& strings);
    virtual void AddWideStrings(const TWideStrings& other);
    virtual void Clear() = 0;
    virtual void Delete(int i) = 0;
    virtual void Exchange(int a, int b);
    virtual std::u16string GetTextBuffer() const { return GetText(); }
    virtual int IndexOf(std::u16string_view s) const;
    virtual void Insert(int i, const std::u16string& s) = 0;
    virtual void LoadFromFile(const std::string& name);
    virtual void LoadFromStream(std::istream& stream);
    virtual void Move(int from, int to);
    virtual void SaveToFile(const std::string& name);
    virtual void SaveToStream(std::ostream& stream);
    virtual void SetTextBuffer(const char16_t* buffer);

    void InsertObject(int i, const std::u16string& s, TSuperXalObject* obj);
    void BeginUpdate();
    void EndUpdate();
    // Same count and identical texts.
    bool Equals(const TWideStrings& other) const;
    void Assign(const TWideStrings& source);
    void Assign(const TNewStringList& source);
    // Texts converted to UTF-8, with their objects.
    void AssignTo(TNewStringList& dest) const;
    void AssignTo(TWideStrings& dest) const;
    // Raises EStringListError with the message formatted with the index.
    [[noreturn]] static void ListError(const char* message, int index);

    int GetUpdateCount() const { return FUpdateCount; }
    uint32_t GetLocale() const { return FLocale; }
    bool GetSaveAsUnicode() const { return FSaveAsUnicode; }
    void SetSaveAsUnicode(bool b) { FSaveAsUnicode = b; }
    bool GetLastSaveDone() const { return FLastSaveDone; }
    TWideConfirmSaveMethod OnConfirmAnsiSave;

protected:
    int FUpdateCount = 0;
    uint32_t FLocale = 0;
    bool FLastSaveDone = false;
    bool FSaveAsUnicode = false;
};

class TWideStringList : public TWideStrings {
    XAL_CLASS(TWideStringList, TWideStrings)
public:
    enum TDuplicates : uint8_t { dupIgnore = 0, dupAccept = 1, dupError = 2 };

    void ReleaseResources() override;

    std::u16string Get(int i) const override;
    int GetCapacity() const override { return int(FItems.size()); }
    int GetCount() const override { return FCount; }
    TSuperXalObject* GetObject(int i) const override;
    void Put(int i, const std::u16string& s) override;
    void PutObject(int i, TSuperXalObject* obj) override;
    void SetCapacity(int n) override;
    void SetUpdateState(bool updating) override;
    void SetLocale(uint32_t locale) override;
    int Add(const std::u16string& s) override;
    void Clear() override;
    void Delete(int i) override;
    void Exchange(int a, int b) override;
    int IndexOf(std::u16string_view s) const override;
    void Insert(int i, const std::u16string& s) override;

    virtual void Changed();
    virtual void Changing();
    // Binary search; the index is the entry found or the insertion position.
    virtual bool Find(std::u16string_view s, int& index) const;
    virtual void Sort();

    bool GetSorted() const { return FSorted; }
    void SetSorted(bool b);
    TDuplicates GetDuplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates d) { FDuplicates = d; }

    TWideNotifyMethod OnChange;
    TWideNotifyMethod OnChanging;

private:
    struct TEntry {
        std::u16string S;
        TSuperXalObject* O = nullptr;
    };
    void CheckIndex(int i) const;
    void InsertItem(int i, const std::u16string& s);
    void QuickSort(int l, int r);

    std::vector<TEntry> FItems;  // size() is the capacity
    int FCount = 0;
    bool FSorted = false;
    TDuplicates FDuplicates = dupIgnore;
};
