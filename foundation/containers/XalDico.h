#pragma once
// Typed dictionaries on the one hash table: names or addresses to objects (TXalDico), names
// to value strings, objects to integers, counted integer sets, the keep set of the loader's
// release pass and the visited set of a resource enumeration. None owns its values unless
// ClearAndFree is called.

#include <string>
#include <string_view>

#include "foundation/containers/StDictionary.h"

class TNewList;
class TNewStringList;
class TXalDico;

// A method called for every node while TXalDico::Iterate walks; clearing `cont` stops it.
struct TXalDicoIteratorMethod {
    void (*Code)(void* self, TXalDico* dico, TStDictNode* node, bool& cont) = nullptr;
    void* Object = nullptr;
};

class TXalDico : public TStDictionary {
    XAL_CLASS(TXalDico, TStDictionary)
public:
    explicit TXalDico(int hashSize = DEFAULT_HASH_SIZE) : TStDictionary(hashSize) {}

    // No duplicate check: the newest entry of a name is the one found.
    void Add(std::string_view name, TSuperXalObject* obj) { AddByName(name, obj); }
    void AddBuffer(const TXalStringBuffer& key, TSuperXalObject* obj) { AddByName(key.View(), obj); }
    void AddByPointer(const void* p, TSuperXalObject* obj) { TStDictionary::AddByPointer(p, obj); }

    TSuperXalObject* Find(std::string_view name) { return FindKeyObject(NameKey(name)); }
    TSuperXalObject* Lookup(std::string_view name) { return Find(name); }
    TSuperXalObject* Get(std::string_view name) { return Find(name); }
    // The key used as it is.
    TSuperXalObject* FindBuffer(const TXalStringBuffer& key) { return FindKeyObject(key); }
    TSuperXalObject* FindBufferUpper(const TXalStringBuffer& key);
    TSuperXalObject* FindByPointer(const void* p) { return FindKeyObject(PointerKey(p)); }

    bool ContainsName(std::string_view name) { return Exists(name); }
    bool ContainsBuffer(const TXalStringBuffer& key) {
        void* d;
        return FindKey(key, d);
    }
    bool ContainsPointer(const void* p) {
        void* d;
        return FindKey(PointerKey(p), d);
    }

    // Replaces the object of the name's first entry, else adds it.
    void AddOrReplace(std::string_view name, TSuperXalObject* obj);
    // With an object: replace or add; with nil: delete the name. An entry whose object is
    // nil counts as absent.
    void Store(std::string_view name, TSuperXalObject* obj);

    // XalFree of every stored object in iteration order, then Clear.
    void ClearAndFree() override;

    // Walks with IteratorMethod; answers the node at which the method stopped, else nil.
    TStDictNode* Iterate();
    using TStDictionary::Iterate;
    TXalDicoIteratorMethod IteratorMethod;

    // The list receives AddObject(key, object) of every entry in iteration order.
    void FillStringList(TNewStringList* list);
    static void FillStringListFromDico(TXalDico* dico, TNewStringList* list);
    TNewStringList* GetNameList();
    // A new list of every object in iteration order, owned by the caller.
    TNewList* GetObjectList();
    void FillObjectList(TNewList* list);

    // The dictionary as QDL text, written by the QDL saver's dictionary writer.
    TColBlock* SaveToQDL(const std::string& name) override;

private:
    TSuperXalObject* FindKeyObject(const TXalStringBuffer& key) {
        void* d = nullptr;
        return FindKey(key, d) ? static_cast<TSuperXalObject*>(d) : nullptr;
    }
};

// The QDL saver installs its dictionary writer here.

// Class of the global keep set of the loader's release pass.
class TXalDicoForFlag : public TXalDico {
    XAL_CLASS(TXalDicoForFlag, TXalDico)
public:
    explicit TXalDicoForFlag(int hashSize = DEFAULT_HASH_SIZE) : TXalDico(hashSize) {}
};

// Names to value strings. A name added twice has two entries; the newer is found first.
class TXalDicoString : public TStDictionary {
    XAL_CLASS(TXalDicoString, TStDictionary)
public:
    explicit TXalDicoString(int hashSize = DEFAULT_HASH_SIZE);
    ~TXalDicoString() override;
    void ReleaseResources() override;

    void AddString(std::string_view name, const std::string& value);
    bool FindString(std::string_view name, std::string& value);
    TNewStringList* GetValues() const { return FValues; }

private:
    TNewStringList* FValues = nullptr;
};

// Object addresses to integers.
class TObjectToIntegerDico : public TStDictionary {
    XAL_CLASS(TObjectToIntegerDico, TStDictionary)
public:
    explicit TObjectToIntegerDico(int hashSize = DEFAULT_HASH_SIZE) : TStDictionary(hashSize) {}
    void Add(const void* obj, intptr_t n) { AddByPointer(obj, reinterpret_cast<void*>(n)); }
    // n is meaningful only when found.
    bool Find(const void* obj, intptr_t& n);
    // The object must be present.
    intptr_t Get(const void* obj) {
        intptr_t n = 0;
        Find(obj, n);
        return n;
    }
    void Remove(const void* obj) { Delete(PointerKey(obj)); }
};

// Counted set of integers, keyed by their decimal text.
class TXalSet : public TStDictionary {
    XAL_CLASS(TXalSet, TStDictionary)
public:
    explicit TXalSet(int hashSize = DEFAULT_HASH_SIZE) : TStDictionary(hashSize) {}
    bool Contains(int64_t n);
    // Raises the count of a present number, else adds it with count 1.
    void Include(int64_t n);
    // 0 when absent.
    intptr_t CountOf(int64_t n);

private:
    static TXalStringBuffer& NumberKey(int64_t n);
};

class TXalDicoClassType : public TStDictionary {
    XAL_CLASS(TXalDicoClassType, TStDictionary)
public:
    explicit TXalDicoClassType(int hashSize = DEFAULT_HASH_SIZE) : TStDictionary(hashSize) {}
};

// Iterator object that fills a string list from a TXalDico.
class TXalDico_FillNewSL_Iterator : public TSuperXalObject {
    XAL_CLASS(TXalDico_FillNewSL_Iterator, TSuperXalObject)
public:
    TNewStringList* List = nullptr;
    void Visit(TXalDico* dico, TStDictNode* node, bool& cont);
};

// Objects that the loader's release pass can keep.
class TSuperXalObjectFlaged : public TSuperXalObject {
    XAL_CLASS(TSuperXalObjectFlaged, TSuperXalObject)
public:
    // True while objects loaded from QDL are released in bulk.
    virtual bool IsInLoadRelease() const;
    // Marks this object kept until the next FreeKeepSet.
    virtual void RegisterFlaged();
    // A released object leaves the kept ones.
    void ReleaseResources() override;

    static void SetInLoadRelease(bool on);
    // How many live objects are kept.
    static size_t KeptCount();
    static bool IsKept(const TSuperXalObject* o);
    // Forgets every keep at once.
    static void FreeKeepSet();

private:
    // The keep set is a mark in each object rather than a table of addresses: a million parse
    // nodes are asked about in constant time, and forgetting them all is one increment of the
    // generation. A mark of another generation means not kept.
    uint32_t FKeptGeneration = 0;
};

// The objects already visited during one resource enumeration.
class TFillRessourceDico : public TXalDico {
    XAL_CLASS(TFillRessourceDico, TXalDico)
public:
    explicit TFillRessourceDico(int hashSize = 997) : TXalDico(hashSize) {}
    ~TFillRessourceDico() override;
    void ReleaseResources() override;
    // True (and recorded) when the object was not yet in the set.
    bool Visit(TSuperXalObject* o);
    // Makes EnumRessources consult this set until it is uninstalled or released.
    void Install();
    static void Uninstall();
};
