#pragma once
// Growable zero-terminated character buffers in which keys and names are built, upper-cased
// and compared without creating strings, a list of such buffers that keeps them for reuse,
// and the path helpers that run on it.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/object/SuperXalObject.h"

class TXalStringBuffer : public TSuperXalObject {
    XAL_CLASS(TXalStringBuffer, TSuperXalObject)
public:
    // Characters written for one pointer key: one per bit of an address.
    static constexpr int POINTER_KEY_LENGTH = int(sizeof(void*) * 8);

    TXalStringBuffer();
    ~TXalStringBuffer() override;

    int GetLength() const { return FLength; }
    int GetCapacity() const { return FCapacity; }
    const char* GetData() const { return FText; }
    std::string_view View() const { return std::string_view(FText, size_t(FLength)); }
    std::string ToString() const { return std::string(FText, size_t(FLength)); }

    // Capacity = n characters (the zero not counted); contents kept.
    void SetCapacity(int n);
    void Clear();
    bool IsEmpty() const { return FText[0] == 0; }

    void SetData(const char* bytes, int n);
    void SetText(std::string_view s) { SetData(s.data(), int(s.size())); }
    void Assign(const TXalStringBuffer& other) { SetData(other.FText, other.FLength); }
    void SetTexts(std::initializer_list<std::string_view> strings);

    // Each answers the new length.
    int AppendData(const char* bytes, int n);
    int AppendText(std::string_view s) { return AppendData(s.data(), int(s.size())); }
    int AppendBuffer(const TXalStringBuffer& other) { return AppendData(other.FText, other.FLength); }
    int AppendTexts(std::initializer_list<std::string_view> strings);
    int AppendChar(char c);
    int AppendInt(int64_t v);

    // Upper-case hexadecimal, at least four digits.
    void SetHex(uint64_t v);

    // One byte per bit of the address, bit 0 first: 0x81 set, 0x80 clear. Names never hold
    // such bytes, so these keys cannot collide with them.
    void AppendPointerKey(const void* p);
    void SetPointerKey(const void* p);

    // Folds a to z only; other bytes (accented letters too) are left as they are.
    void MakeUpperCase();

    // Case-sensitive.
    bool EqualsData(const char* bytes, int n) const;
    bool EqualsText(std::string_view s) const { return EqualsData(s.data(), int(s.size())); }

    // Copies the characters and a terminating zero.
    void CopyTo(char* memory) const;

private:
    void Reserve(int n) {
        if (n > FCapacity) SetCapacity(n);
    }

    char* FText = nullptr;
    int FLength = 0;
    int FCapacity = -1;
};

// A list of string buffers that parks removed buffers for reuse, so repeated splits
// allocate nothing once the pool is large enough. The buffers belong to the list.
class TNewListXalStringBuffer : public TSuperXalObject {
    XAL_CLASS(TNewListXalStringBuffer, TSuperXalObject)
public:
    TNewListXalStringBuffer() = default;
    ~TNewListXalStringBuffer() override;
    void ReleaseResources() override;

    int GetCount() const { return FCount; }
    TXalStringBuffer* GetItem(int i) const { return FPool[size_t(i)]; }
    std::string_view GetText(int i) const { return FPool[size_t(i)]->View(); }
    void Clear() { FCount = 0; }

    void AddData(const char* bytes, int n);
    void AddText(std::string_view s) { AddData(s.data(), int(s.size())); }
    void AddBuffer(const TXalStringBuffer& other) { AddData(other.GetData(), other.GetLength()); }
    // Later entries move down; the removed buffer is parked at the end for reuse.
    void Delete(int i);

    // Entries are the pieces between separators; a missing final separator is implied,
    // so 'a//b' gives 'a', '' and 'b', 'a/b/' gives 'a' and 'b', '' gives one empty entry.
    void Split(const char* bytes, int n, const char* separator, int separatorLength);
    void Split(std::string_view text, std::string_view separator) {
        Split(text.data(), int(text.size()), separator.data(), int(separator.size()));
    }

    // Buffers held, in use or parked.
    int GetPoolSize() const { return int(FPool.size()); }

private:
    void FreePool();

    std::vector<TXalStringBuffer*> FPool;
    TXalStringBuffer* FWork = nullptr;
    int FCount = 0;
};

// ---- path helpers (they share module-wide work lists: not reentrant) ----

// True when the shorter text equals the beginning of the longer one (case-sensitive).
bool IsPrefixEither(std::string_view a, std::string_view b);

// Resolves ".." steps: 'a/b/../c' gives 'a/c'. A ".." with no step before it to cancel
// cannot climb above the root and is dropped.
void CollapseParentSteps(const TXalStringBuffer& source, TXalStringBuffer& target, std::string_view separator);
std::string CollapseParentStepsText(std::string_view text, std::string_view separator);
bool IsCollapsedPathEmpty(const TXalStringBuffer& source, std::string_view separator);

class TNewStringList;
// 'a/b/c.d.e' gives the object path 'a/b/c' and the members 'd' and 'e'. An empty source
// gives an empty target and leaves the member list untouched; otherwise the list is cleared.
void SplitDottedPath(const TXalStringBuffer& source, TXalStringBuffer& target, TNewListXalStringBuffer* members);
std::string SplitDottedPathText(std::string_view text, TNewListXalStringBuffer* members);
// The same into a string list, which is never cleared.
std::string SplitDottedPathList(std::string_view text, TNewStringList* members);
