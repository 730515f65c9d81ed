#pragma once
// Keyed values that remember the order of insertion, so a cache can drop its oldest entry.
// Keys are compared without regard to the case of a to z; one entry per key. Values are
// not owned.

#include <string>
#include <string_view>

#include "foundation/containers/XalList.h"

class TXalDico;
class TNewStringList;

// A list node holding a value and its key.
class TXalListNodeWithKey : public TXalListNode_AllocNormal {
    XAL_CLASS(TXalListNodeWithKey, TXalListNode_AllocNormal)
public:
    TXalListNodeWithKey() = default;
    TXalListNodeWithKey(TSuperXalObject* value, std::string key)
        : TXalListNode_AllocNormal(value), Key(std::move(key)) {}
    std::string Key;
};

class TDicoOrdreInsertion : public TSuperXalObject {
    XAL_CLASS(TDicoOrdreInsertion, TSuperXalObject)
public:
    explicit TDicoOrdreInsertion(int hashSize = 127);
    ~TDicoOrdreInsertion() override;
    void ReleaseResources() override;

    // The newest entry; a key already present is replaced (its old entry leaves the order).
    void Add(std::string_view key, TSuperXalObject* value);
    // Nil when absent.
    TSuperXalObject* Find(std::string_view key);
    // Nil when empty.
    TSuperXalObject* GetOldest() const;
    void RemoveOldest();
    void Remove(std::string_view key);
    void Clear();
    int GetCount() const { return FList ? FList->GetCount() : 0; }
    // The keys, newest first; owned by the caller.
    TNewStringList* GetKeys() const;

private:
    void DropNode(TXalListNodeWithKey* node);
    void FreeAll();

    TXalDico* FDico = nullptr;
    TXalListWithAdd* FList = nullptr;
};
