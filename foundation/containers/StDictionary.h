#pragma once
// The one hash dictionary design behind every name lookup: a container base with data
// hooks, dictionary nodes holding their own copy of the key, and a chained hash table with
// prime bucket counts and move-to-front lookup.
//
// Keys are texts upper-cased for a to z only, or addresses turned into pointer keys (bytes
// 0x80 and 0x81), built in one key buffer shared by every dictionary (single game thread).
// Two keys are equal when their bytes are: the upper-casing already did the case folding,
// so a lookup never depends on the machine's locale.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "foundation/memory/BlocMemManager.h"
#include "foundation/object/SuperXalContainer.h"
#include "foundation/text/XalStringBuffer.h"

class TNewStringList;

class EStException : public std::runtime_error {
public:
    EStException(const std::string& message, int code) : std::runtime_error(message), ErrorCode(code) {}
    int ErrorCode;
};

class EStContainerError : public EStException {
public:
    using EStException::EStException;
};

enum : int {
    stscNoCompare = 51,
    stscBadSize = 53,
    stscNoStoreData = 59,
    stscNoLoadData = 60,
};
[[noreturn]] void RaiseContainerError(int code);

// The smallest prime not below n; 0 and 1 give 1.
int NextPrime(int n);
// A bucket count from the table of primes for about n entries: 967 above 967.
int DicoHashSizeFor(int n);

class TStContainer : public TSuperXalContainer {
    XAL_CLASS(TStContainer, TSuperXalContainer)
public:
    using TCompareFunc = int (*)(const void* a, const void* b);
    using TDisposeDataProc = void (*)(void* data);
    using TLoadDataFunc = void* (*)(void* reader);
    using TStoreDataProc = void (*)(void* writer, void* data);
    // A method: code and object.
    struct TCompareMethod {
        int (*Code)(void* self, const void* a, const void* b) = nullptr;
        void* Object = nullptr;
    };
    struct TDisposeDataMethod {
        void (*Code)(void* self, void* data) = nullptr;
        void* Object = nullptr;
    };
    struct TLoadDataMethod {
        void* (*Code)(void* self, void* reader) = nullptr;
        void* Object = nullptr;
    };
    struct TStoreDataMethod {
        void (*Code)(void* self, void* writer, void* data) = nullptr;
        void* Object = nullptr;
    };

    TStContainer();

    virtual void ForEachPointer(bool (*action)(TStContainer* c, void* data, void* other), void* other) {
        (void)action, (void)other;
    }
    virtual void ForEachValue(bool (*action)(TStContainer* c, void* data, void* other), void* other) {
        (void)action, (void)other;
    }
    virtual void GetArraySizes(int& rows, int& cols, int& elSize) const { rows = cols = elSize = 0; }
    virtual void SetArraySizes(int rows, int cols, int elSize) { (void)rows, (void)cols, (void)elSize; }
    virtual bool StoresPointers() const { return false; }
    virtual bool StoresValues() const { return false; }
    virtual int DoCompare(const void* a, const void* b) const;
    virtual void DoDisposeData(void* data);
    virtual void* DoLoadData(void* reader);
    virtual void DoStoreData(void* writer, void* data);

    void SetCompare(TCompareFunc f) { FCompare = f; }
    void SetDisposeData(TDisposeDataProc p) { FDisposeData = p; }
    void SetLoadData(TLoadDataFunc f) { FLoadData = f; }
    void SetStoreData(TStoreDataProc p) { FStoreData = p; }
    TCompareMethod OnCompare;
    TDisposeDataMethod OnDisposeData;
    TLoadDataMethod OnLoadData;
    TStoreDataMethod OnStoreData;

    int GetCount() const { return FCount; }

protected:
    TCompareFunc FCompare;
    TDisposeDataProc FDisposeData = nullptr;
    TLoadDataFunc FLoadData = nullptr;
    TStoreDataProc FStoreData = nullptr;
    int FNodeProtection = 0;
    int FCount = 0;
};

class TStNode : public TSuperXalObject {
    XAL_CLASS(TStNode, TSuperXalObject)
public:
    TStNode() = default;
    explicit TStNode(void* data) : Data(data) {}
    void* Data = nullptr;
};

// Created with XalNew and released with XalFree like every root object; the nodes are made
// and dropped by the thousand, so they come from cells.
class TStDictNode : public TStNode {
    XAL_CLASS(TStDictNode, TStNode)
    XAL_CELL_ALLOCATED(TStDictNode, TCellPages::Page64K)
public:
    TStDictNode() = default;
    TStDictNode(const char* key, int length, void* data) : TStNode(data), Name(key, size_t(length)) {}
    std::string_view Key() const { return Name; }

    TStDictNode* Next = nullptr;
    std::string Name;  // its own copy of the key; NameLength is Name.size()
    // The key's full hash: a look-up skips the nodes of other keys without reading their
    // names, and a resize rehashes no text.
    uint32_t Hash = 0;
};

class TStDictionary : public TStContainer {
    XAL_CLASS(TStDictionary, TStContainer)
public:
    // Answers false to stop a walk.
    using TIterateFunc = bool (*)(TStDictionary* dictionary, TStDictNode* node, void* extra);

    static constexpr int DEFAULT_HASH_SIZE = 127;

    // The bucket count is NextPrime(hashSize) and stays so: the table never resizes itself.
    explicit TStDictionary(int hashSize = DEFAULT_HASH_SIZE);
    ~TStDictionary() override;
    void AfterConstruction() override;
    void ReleaseResources() override;

    // The class of new nodes (a TStDictNode subclass).
    virtual TXalClassRef NodeClass() const;

    // The key buffer shared by every dictionary.
    static TXalStringBuffer& KeyBuffer();
    // Puts the name, upper-cased for a to z, or the pointer key into the shared buffer.
    static TXalStringBuffer& NameKey(std::string_view name);
    static TXalStringBuffer& PointerKey(const void* p);
    static uint32_t HashText(const char* key, int length, int buckets) { return FullHash(key, length) % uint32_t(buckets); }
    // The hash before its reduction to a bucket.
    static uint32_t FullHash(const char* key, int length);
    static constexpr uint32_t kHashSeed = 2166136261u;
    // FullHash of the name's key (upper-cased for a to z), going on from `hash`, the hash of
    // the text before it: the hash of a joined key without building it.
    static uint32_t NameHash(std::string_view name, uint32_t hash = kHashSeed);

    int GetHashSize() const { return FHashSize; }
    // Rebuilds the chains over n buckets; data are never disposed. n <= 0 raises code 53.
    void SetHashSize(int n);
    // With growth on, the buckets multiply by four once the nodes outnumber them twice, then
    // double whenever the nodes outnumber them, so that a look-up stays short however many keys
    // come; for indexes whose iteration order nobody reads past their first size. Nodes of one
    // key keep their order (the newest stays the one found).
    void SetGrowing(bool on) { FGrowing = on; }
    bool IsGrowing() const { return FGrowing; }
    // A growing dictionary takes now the size it would reach once `more` keys had come, so a
    // bulk of additions rehashes once (no effect on other dictionaries).
    void Reserve(int64_t more);
    // Asks the processor to bring the bucket of a key with that FullHash into the cache, or,
    // with `chain`, the first node of that bucket: a bulk of look-ups whose keys are known
    // ahead then waits for the memory once, not once per key. Only a hint; changes nothing.
    void Prefetch(uint32_t hash, bool chain) const;

    // New node at the head of the key's bucket; no duplicate check. The key is used as it is.
    void AddKey(const TXalStringBuffer& key, void* data) { AddKeyData(key.GetData(), key.GetLength(), data); }
    void AddKeyData(const char* key, int length, void* data);
    void AddByName(std::string_view name, void* data);
    void AddByPointer(const void* p, void* data);

    // FindKeyData and AddKeyData of a name as written, upper-cased for a to z on the way (no
    // shared key buffer), with its NameHash computed once by the caller for both.
    bool FindNameData(std::string_view name, uint32_t hash, void*& data);
    void AddNameData(std::string_view name, uint32_t hash, void* data);
    // Find of a name as written, without the copy into the key buffer.
    bool FindName(std::string_view name, void*& data) { return FindNameData(name, NameHash(name), data); }

    // The newest node of the key, moved to the front of its bucket. The key is used as it is.
    bool FindKey(const TXalStringBuffer& key, void*& data) { return FindKeyData(key.GetData(), key.GetLength(), data); }
    bool FindKeyData(const char* key, int length, void*& data);
    bool Exists(std::string_view name);
    // Upper-cases a copy of the key first.
    bool ExistsBuffer(const TXalStringBuffer& key);

    // Replace the datum of the first node of the key; the key must be present.
    void SetValue(std::string_view name, void* data);
    void SetValueBuffer(const TXalStringBuffer& key, void* data);

    // Unlinks the first node of the key, disposes its datum and frees it.
    void Delete(const TXalStringBuffer& key) { DeleteKeyData(key.GetData(), key.GetLength()); }
    void DeleteByName(std::string_view name);
    // Deletes every node whose datum is `data`, each node itself (never another node of
    // the same key).
    void RemoveByObject(void* data);
    // Deletes the node of the name whose datum is `data` (one walk of one chain, where
    // RemoveByObject walks them all). When it is not the name's newest node, the newest moves to
    // the front of its bucket first, as a look-up does. False when no such node exists.
    bool RemoveByNameAndData(std::string_view name, void* data);

    // Buckets in ascending order, each chain from its head. The next node is taken before
    // the call, so `fn` may delete the node it is given. Answers the node that stopped the
    // walk, nil when it ran through.
    TStDictNode* Iterate(TIterateFunc fn, void* extra);
    template <class F> TStDictNode* ForEachNode(F&& f) {
        if (FCount == 0) return nullptr;
        for (int b = 0; b < FHashSize; ++b) {
            for (TStDictNode* n = FBuckets[b]; n;) {
                TStDictNode* next = n->Next;
                if (!f(n)) return n;
                n = next;
            }
        }
        return nullptr;
    }

    void Clear() override;
    // Clear, then AddByName of every (key, datum) in iteration order.
    void Assign(TStDictionary& source);
    // Clear, then AddByName of every string with its object.
    void AssignStrings(const TNewStringList& source);

    // First node of a bucket (for walkers and tests).
    TStDictNode* BucketHead(int b) const { return FBuckets[b]; }

protected:
    TStDictNode* FindNode(const char* key, int length, uint32_t& bucket, TStDictNode*& prev) const;
    // The same for a name as written, by its NameHash.
    TStDictNode* FindNameNode(std::string_view name, uint32_t hash, uint32_t& bucket, TStDictNode*& prev) const;
    // A found node moves to the front of its bucket and gives its datum; false for none.
    bool Hit(TStDictNode* n, TStDictNode* prev, uint32_t bucket, void*& data);
    void DeleteKeyData(const char* key, int length);
    void FreeNode(TStDictNode* n);
    void DropAllNodes(bool dispose);

    void Grow();
    void Rebucket(int64_t size);
    TStDictNode* NewNode(void* data) const;
    void LinkNode(TStDictNode* node, uint32_t hash);
    // A found node goes to the front of its bucket (prev: the node before it, nil at the front).
    void MoveToFront(TStDictNode* n, TStDictNode* prev, uint32_t bucket);

    int FHashSize = 0;
    TStDictNode** FBuckets = nullptr;
    bool FGrowing = false;
    bool FGrown = false;  // past its first size
    TXalClassRef FNodeClass = nullptr;
};
