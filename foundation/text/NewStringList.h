#pragma once
// The program's list of strings, each with an object (not owned), optionally sorted, with
// a CR LF text form and file load and save; and the one text collation of the program.

#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/object/SuperXalObject.h"

class TNewList;

// Errors of the string lists: bad indexes where they are tested, files that cannot be read
// or written, malformed text files.
class EStringListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ---- comparisons ----
// Without regard to the case of a to z; bytes compared unsigned. -1, 0 or 1.
int CompareTextAscii(std::string_view a, std::string_view b);
// The collation that sorted lists use, the same on every machine whatever its locale:
// code points compared after a fixed simple case folding (ASCII, Latin-1, Latin
// Extended-A, Greek, Cyrillic). UTF-8 is decoded; a byte that is not valid UTF-8 counts as
// a code point of its own above every character. -1, 0 or 1.
int CompareTextCollated(std::string_view a, std::string_view b);
// The folding of that collation (to lower case), also used by the wide lists.
char32_t XalFoldCaseForCollation(char32_t c);

class TNewStringList : public TSuperXalObject {
    XAL_CLASS(TNewStringList, TSuperXalObject)
public:
    using TCompareFn = int (*)(TNewStringList* list, int i, int j);

    TNewStringList() = default;
    // A list with the source's capacity holding its strings and objects (shared).
    static TNewStringList* CreateCopy(const TNewStringList& source);
    // A list from the pile while the pile is active.
    static TNewStringList* NewTempStringList();

    void ReleaseResources() override;
    int64_t GetTotalMemorySize() const override;
    // Declares the extra property "ContentList" (string-list kind).
    static void RegisterQDLTypeInfo(TXalClassRef self);
    // Write side of "ContentList": takes over the source's capacity, strings and objects.
    void SetContentList(const TNewStringList& source);
    // The accessors of "ContentList": the list itself, and a nil-safe SetContentList.
    TNewStringList* GetContentListProp() const { return const_cast<TNewStringList*>(this); }
    void SetContentListProp(TNewStringList* source) {
        if (source) SetContentList(*source);
    }

    // Unsorted: appended. Sorted: at its place; a present string is not added again while
    // Duplicates is 0 and the present index is answered.
    virtual int Add(const std::string& s);
    int AddObject(const std::string& s, TSuperXalObject* obj);
    void Insert(int i, const std::string& s) { InsertObject(i, s, nullptr); }
    void InsertObject(int i, const std::string& s, TSuperXalObject* obj);
    void Delete(int i);
    void DeleteLast() { Delete(FCount - 1); }
    // Deletes every entry containing `text`, both upper-cased (a to z) first.
    void DeleteContaining(const std::string& text);
    // Frees the strings and the array when not empty; objects are not released.
    void Clear();
    // XalFree of every object, last first, then Clear.
    void FreeObjects();
    static void FreeWithObjects(TNewStringList* list);

    int GetCount() const { return FCount; }
    const std::string& GetString(int i) const { return FItems[size_t(i)].S; }
    void PutString(int i, const std::string& s) { FItems[size_t(i)].S = s; }
    TSuperXalObject* GetObject(int i) const { return FItems[size_t(i)].O; }
    void PutObject(int i, TSuperXalObject* obj) { FItems[size_t(i)].O = obj; }
    void Exchange(int i, int j);
    int GetCapacity() const { return int(FItems.size()); }
    void SetCapacity(int n);

    bool GetSorted() const { return FSorted; }
    void SetSorted(bool b);
    // 0: a sorted Add of a present string adds nothing; other values add it again.
    int GetDuplicates() const { return FDuplicates; }
    void SetDuplicates(int d) { FDuplicates = d; }

    // Binary search with the collation; meaningful on a sorted list. The index is the entry
    // found or the insertion position.
    bool Find(std::string_view s, int& index) const;
    bool Exists(std::string_view s) const {
        int i;
        return Find(s, i);
    }
    // Unsorted: the first entry equal to s without regard to the case of a to z; sorted: Find.
    int IndexOf(std::string_view s) const;
    // The same with the collation's folding in the linear scan.
    int IndexOfAnsi(std::string_view s) const;
    bool Contains(std::string_view s) const { return IndexOf(s) != -1; }

    void Sort();
    void CustomSort(TCompareFn compare);

    void AddStrings(const TNewStringList& source);
    void Assign(const TNewStringList& source);
    void AddFromStrings(const std::vector<std::string>& strings);
    // Same count and identical strings (case-sensitive).
    bool Equals(const TNewStringList& other) const;

    // Every string followed by CR LF, the last one too.
    std::string GetText() const;
    // CR LF, a lone CR and a lone LF each end one line; a zero byte ends the text.
    void SetText(std::string_view text);

    // Throws EStringListError when the file cannot be read or written.
    void LoadFromFile(const std::string& name);
    void LoadFromStream(std::istream& stream);
    void SaveToStream(std::ostream& stream) const;
    // Creates the folders on the way and makes a read-only file writable first.
    void SaveToFile(const std::string& name) const;
    // SaveToFile, unless the flags forbid writing on disk (-NoWritingOnDisk); true when written.
    bool SaveToFileIfAllowed(const std::string& name) const;

    // A new list (capacity = this list's capacity) of the objects in order, owned by the caller.
    TNewList* GetObjectList() const;

    // Empty for an empty text, else the pieces (see SplitInto). Owned by the caller.
    static TNewStringList* SplitToNewList(std::string_view text, std::string_view separator);
    // Clears the list and adds (through Add) the pieces between separators; a missing final
    // separator is implied.
    static void SplitInto(std::string_view text, std::string_view separator, TNewStringList* list);

private:
    struct TEntry {
        std::string S;
        TSuperXalObject* O = nullptr;
    };
    void Grow();
    void QuickSort(int l, int r, TCompareFn compare);

    std::vector<TEntry> FItems;  // size() is the capacity
    int FCount = 0;
    bool FSorted = false;
    int FDuplicates = 0;
};
