/*
 * Implements a chained hash table from byte-string keys to untyped data pointers, on a container
 * base that chooses between method hooks and plain function hooks. Additions build a node, store
 * its full hash and link it at the head of its bucket, so the newest node of a key hides the older
 * ones. Look-ups that answer a datum move its node to the front; removals by key or datum unlink
 * the node, free it and then pass the datum to DoDisposeData. Names go through the shared key
 * buffer or through NameHash, and both routes must give the same bytes and hash.
 */
#include "foundation/containers/StDictionary.h"

#include <cstring>
#include <vector>

#include "foundation/object/ReleaseSet.h"
#include "foundation/text/NewStringList.h"
#include "foundation/text/TextCase.h"

XAL_IMPLEMENT_CLASS(TStContainer)
XAL_IMPLEMENT_CLASS(TStNode)
XAL_IMPLEMENT_CLASS(TStDictNode)
XAL_IMPLEMENT_CLASS(TStDictionary)

// ---- errors and sizes ----

void RaiseContainerError(int code) {
    const char* msg = "Container error";
    switch (code) {
        case stscNoCompare: msg = "Compare property must be set"; break;
        case stscBadSize: msg = "Bad size parameter"; break;
        case stscNoStoreData: msg = "Container's StoreData property is unassigned"; break;
        case stscNoLoadData: msg = "Container's LoadData property is unassigned"; break;
        default: break;
    }
    throw EStContainerError(msg, code);
}

int NextPrime(int n) {
    // A dictionary built with a zero or negative size thus gets one bucket instead of raising an
    // error.
    if (n <= 1) return 1;
    // Trial division up to the square root, in 64 bits so that d * d cannot overflow. From 8, 9
    // falls to 3 and 10 to 2, so 11 is the answer.
    for (int p = n;; ++p) {
        bool prime = p >= 2;
        for (int d = 2; prime && int64_t(d) * d <= p; ++d)
            if (p % d == 0) prime = false;
        if (prime) return p;
    }
}

int DicoHashSizeFor(int n) {
    static const int kPrimes[] = {59,  61,  67,  71,  73,  127, 131, 137, 191, 193, 197, 199,
                                  251, 257, 263, 311, 313, 317, 379, 383, 389, 439, 443, 449,
                                  457, 503, 509, 521, 569, 571, 577, 631, 641, 643, 647, 701,
                                  709, 761, 769, 773, 823, 827, 829, 839, 887, 953, 967};
    // The smallest table prime that is not below n.
    for (int p : kPrimes)
        if (p >= n) return p;
    return 967;
}

// ---- TStContainer ----

TStContainer::TStContainer() {
    // A default that raises lets DoCompare call FCompare without testing it first.
    FCompare = [](const void*, const void*) -> int { RaiseContainerError(stscNoCompare); };
}

int TStContainer::DoCompare(const void* a, const void* b) const {
    // The method hook wins over the plain function, as in the three calls below.
    if (OnCompare.Code) return OnCompare.Code(OnCompare.Object, a, b);
    return FCompare(a, b);
}

void TStContainer::DoDisposeData(void* data) {
    // With neither hook set the datum is left alone, whereas loading and storing raise an error.
    if (OnDisposeData.Code) OnDisposeData.Code(OnDisposeData.Object, data);
    else if (FDisposeData) FDisposeData(data);
}

void* TStContainer::DoLoadData(void* reader) {
    if (OnLoadData.Code) return OnLoadData.Code(OnLoadData.Object, reader);
    if (FLoadData) return FLoadData(reader);
    RaiseContainerError(stscNoLoadData);
}

void TStContainer::DoStoreData(void* writer, void* data) {
    if (OnStoreData.Code) OnStoreData.Code(OnStoreData.Object, writer, data);
    else if (FStoreData) FStoreData(writer, data);
    else RaiseContainerError(stscNoStoreData);
}

// ---- TStDictionary ----

TStDictionary::TStDictionary(int hashSize) {
    KeyBuffer();
    SetHashSize(NextPrime(hashSize));
}

TStDictionary::~TStDictionary() {
    // Reached without ReleaseResources only through Free: give the memory back, nothing more.
    if (FBuckets) {
        DropAllNodes(false);
        delete[] FBuckets;
    }
}

void TStDictionary::AfterConstruction() {
    TStContainer::AfterConstruction();
    // NodeClass is virtual, so it is asked here: called from the constructor, it would not reach a
    // subclass's override.
    FNodeClass = NodeClass();
}

void TStDictionary::ReleaseResources() {
    if (FNodeProtection <= 0) {
        if (HasOwnedItems()) XalFreeOwnedItems(this);
        Clear();
    }
    delete[] FBuckets;
    FBuckets = nullptr;
    // No key may be added or sought after this, since each bucket number is a remainder by
    // FHashSize.
    FHashSize = 0;
    ++FNodeProtection;
    TStContainer::ReleaseResources();
}

TXalClassRef TStDictionary::NodeClass() const { return TStDictNode::StaticClass(); }

TXalStringBuffer& TStDictionary::KeyBuffer() {
    // Created on first use and kept from then on. NameKey and PointerKey overwrite it, so a key
    // they return holds only until the next such call, by this or another dictionary.
    static TXalStringBuffer* buffer = XalNew<TXalStringBuffer>();
    return *buffer;
}

TXalStringBuffer& TStDictionary::NameKey(std::string_view name) {
    TXalStringBuffer& k = KeyBuffer();
    k.SetText(name);
    k.MakeUpperCase();
    return k;
}

TXalStringBuffer& TStDictionary::PointerKey(const void* p) {
    TXalStringBuffer& k = KeyBuffer();
    k.SetPointerKey(p);
    return k;
}

uint32_t TStDictionary::FullHash(const char* key, int length) {
    // FNV-1a. A xor of bytes rotated by their position leaves names that differ only in a
    // numeric suffix in a few hundred buckets, whatever the table size; this spreads them.
    uint32_t h = kHashSeed;
    for (int i = 0; i < length; ++i) {
        h ^= static_cast<unsigned char>(key[i]);
        h *= 16777619u;
    }
    return h;
}

// Must follow FullHash step for step on the upper-cased bytes, or FindNameNode would miss nodes
// added by AddKeyData. Calls can be chained: NameHash("b", NameHash("a")) equals FullHash("AB",
// 2).
uint32_t TStDictionary::NameHash(std::string_view name, uint32_t hash) {
    for (const char c : name) {
        hash ^= static_cast<unsigned char>(XalUpperAZ(c));
        hash *= 16777619u;
    }
    return hash;
}

void TStDictionary::SetHashSize(int n) {
    if (n <= 0) RaiseContainerError(stscBadSize);
    if (n == FHashSize) return;
    TStDictNode** old = FBuckets;
    const int oldSize = FHashSize;
    // The trailing () sets each bucket to nil. The array is allocated before any member changes,
    // so a failed allocation leaves the table as it was.
    FBuckets = new TStDictNode*[size_t(n)]();
    FHashSize = n;
    // Nodes are moved over in the order a re-add would give: each old chain from its head,
    // pushed at the head of its new bucket. Nothing is disposed.
    for (int b = 0; b < oldSize; ++b) {
        for (TStDictNode* node = old[b]; node;) {
            TStDictNode* next = node->Next;
            const uint32_t nb = node->Hash % uint32_t(n);
            node->Next = FBuckets[nb];
            FBuckets[nb] = node;
            node = next;
        }
    }
    delete[] old;
}

TStDictNode* TStDictionary::NewNode(void* data) const {
    auto* node = !FNodeClass || FNodeClass == TStDictNode::StaticClass() ? XalNew<TStDictNode>()
                                                                          : static_cast<TStDictNode*>(FNodeClass->Create());
    node->Data = data;
    return node;
}

void TStDictionary::LinkNode(TStDictNode* node, uint32_t hash) {
    node->Hash = hash;
    const uint32_t b = hash % uint32_t(FHashSize);
    node->Next = FBuckets[b];
    FBuckets[b] = node;
    ++FCount;
    // With 127 buckets the 255th node triggers the first growth, to 509; the 510th then takes it
    // to 1019.
    if (FGrowing && FCount > (FGrown ? 1 : 2) * FHashSize) Grow();
}

void TStDictionary::AddKeyData(const char* key, int length, void* data) {
    TStDictNode* node = NewNode(data);
    node->Name.assign(key, size_t(length));
    LinkNode(node, FullHash(key, length));
}

void TStDictionary::AddNameData(std::string_view name, uint32_t hash, void* data) {
    TStDictNode* node = NewNode(data);
    node->Name.assign(name);
    // FindNameNode upper-cases only the name sought, so the stored key must already be
    // upper-cased.
    for (char& c : node->Name) c = XalUpperAZ(c);
    LinkNode(node, hash);
}

TStDictNode* TStDictionary::FindNameNode(std::string_view name, uint32_t hash, uint32_t& bucket, TStDictNode*& prev) const {
    bucket = hash % uint32_t(FHashSize);
    prev = nullptr;
    for (TStDictNode* n = FBuckets[bucket]; n; prev = n, n = n->Next) {
        // Equal lengths also keep the index below within both texts.
        if (n->Hash != hash || n->Name.size() != name.size()) continue;
        size_t i = 0;
        while (i < name.size() && n->Name[i] == XalUpperAZ(name[i])) ++i;
        if (i == name.size()) return n;
    }
    return nullptr;
}

bool TStDictionary::FindNameData(std::string_view name, uint32_t hash, void*& data) {
    uint32_t b;
    TStDictNode* prev;
    TStDictNode* n = FindNameNode(name, hash, b, prev);  // sets b and prev: Hit reads them
    return Hit(n, prev, b, data);
}

void TStDictionary::Grow() {
    // Past the first size the chains stay under one node on average: a look-up of an absent
    // key (every registration asks one) reads each node of its chain, each a cache miss.
    Rebucket(FGrown ? int64_t(FHashSize) * 2 + 1 : int64_t(FHashSize) * 4 + 1);
}

void TStDictionary::Reserve(int64_t more) {
    if (!FGrowing || more <= 0) return;
    // The size the growth steps would reach once that many more keys had come, in one rehash.
    int64_t n = FHashSize;
    bool grown = FGrown;
    // In an empty dictionary of 127 buckets, 2000 more keys step through 509 and 1019 to 2039. The
    // bound on n keeps n * 4 + 1 within an int.
    while (FCount + more > (grown ? 1 : 2) * n && n < INT32_MAX / 4) {
        n = grown ? n * 2 + 1 : n * 4 + 1;
        grown = true;
    }
    if (n != FHashSize) Rebucket(n);
}

void TStDictionary::Rebucket(int64_t size) {
    const int n = int(size);
    FGrown = true;
    TStDictNode** old = FBuckets;
    const int oldSize = FHashSize;
    FBuckets = new TStDictNode*[size_t(n)]();
    // Remembering each bucket's last node allows appending without walking the new chains.
    std::vector<TStDictNode*> tails(size_t(n), nullptr);
    FHashSize = n;
    // Each node goes to the tail of its new bucket: nodes of one key all come from one old
    // chain, so their order, newest first, is kept.
    for (int b = 0; b < oldSize; ++b) {
        for (TStDictNode* node = old[b]; node;) {
            TStDictNode* next = node->Next;
            const uint32_t nb = node->Hash % uint32_t(n);
            node->Next = nullptr;
            if (tails[nb]) tails[nb]->Next = node;
            else FBuckets[nb] = node;
            tails[nb] = node;
            node = next;
        }
    }
    delete[] old;
}

void TStDictionary::Prefetch(uint32_t hash, bool chain) const {
    TStDictNode* const* bucket = &FBuckets[hash % uint32_t(FHashSize)];
    if (!chain) {
        __builtin_prefetch(bucket);
    } else if (const TStDictNode* head = *bucket) {
        __builtin_prefetch(&head->Hash);
    }
}

void TStDictionary::AddByName(std::string_view name, void* data) { AddKey(NameKey(name), data); }

void TStDictionary::AddByPointer(const void* p, void* data) { AddKey(PointerKey(p), data); }

TStDictNode* TStDictionary::FindNode(const char* key, int length, uint32_t& bucket, TStDictNode*& prev) const {
    const uint32_t h = FullHash(key, length);
    bucket = h % uint32_t(FHashSize);
    prev = nullptr;
    for (TStDictNode* n = FBuckets[bucket]; n; prev = n, n = n->Next) {
        if (n->Hash == h && n->Name.size() == size_t(length) && std::memcmp(n->Name.data(), key, size_t(length)) == 0)
            return n;
    }
    return nullptr;
}

bool TStDictionary::FindKeyData(const char* key, int length, void*& data) {
    uint32_t b;
    TStDictNode* prev;
    TStDictNode* n = FindNode(key, length, b, prev);  // sets b and prev: Hit reads them
    return Hit(n, prev, b, data);
}

bool TStDictionary::Hit(TStDictNode* n, TStDictNode* prev, uint32_t bucket, void*& data) {
    if (!n) return false;
    MoveToFront(n, prev, bucket);
    data = n->Data;
    return true;
}

// Even a look-up reorders the chain, so one made from inside a walk can disturb it: at A in the
// chain A, B, seeking B gives B, A, and the walk then visits A twice.
void TStDictionary::MoveToFront(TStDictNode* n, TStDictNode* prev, uint32_t bucket) {
    if (!prev) return;
    prev->Next = n->Next;
    n->Next = FBuckets[bucket];
    FBuckets[bucket] = n;
}

bool TStDictionary::Exists(std::string_view name) {
    void* d;
    return FindKey(NameKey(name), d);
}

bool TStDictionary::ExistsBuffer(const TXalStringBuffer& key) {
    void* d;
    // When the key is the shared buffer itself, NameKey would overwrite the very text it reads, so
    // that buffer is upper-cased in place.
    if (&key == &KeyBuffer()) {
        KeyBuffer().MakeUpperCase();
        return FindKey(key, d);
    }
    return FindKey(NameKey(key.View()), d);
}

void TStDictionary::SetValue(std::string_view name, void* data) {
    SetValueBuffer(NameKey(name), data);
}

void TStDictionary::SetValueBuffer(const TXalStringBuffer& key, void* data) {
    uint32_t b;
    TStDictNode* prev;
    // The old datum is not disposed, the node keeps its place, and an absent key changes nothing.
    if (TStDictNode* n = FindNode(key.GetData(), key.GetLength(), b, prev)) n->Data = data;
}

// A plain node is the dictionary's alone and owns nothing (its data goes apart, after it); a
// node class of the caller's may own more, which the release sets must see go.
void TStDictionary::FreeNode(TStDictNode* n) {
    if (n && n->GetClassType() == TStDictNode::StaticClass()) XalFreeUnlisted(n);
    else XalFree(n);
}

void TStDictionary::DeleteKeyData(const char* key, int length) {
    uint32_t b;
    TStDictNode* prev;
    TStDictNode* n = FindNode(key, length, b, prev);
    if (!n) return;
    if (prev) prev->Next = n->Next;
    else FBuckets[b] = n->Next;
    --FCount;
    // The datum is read before its node is freed, and disposed last, when the chain and count are
    // consistent again. An older node of the same key, if there is one, is found from now on.
    void* data = n->Data;
    FreeNode(n);
    DoDisposeData(data);
}

void TStDictionary::DeleteByName(std::string_view name) { Delete(NameKey(name)); }

void TStDictionary::RemoveByObject(void* data) {
    for (int b = 0; b < FHashSize; ++b) {
        TStDictNode* prev = nullptr;
        for (TStDictNode* n = FBuckets[b]; n;) {
            TStDictNode* next = n->Next;
            if (n->Data == data) {
                if (prev) prev->Next = next;
                else FBuckets[b] = next;
                --FCount;
                FreeNode(n);
                DoDisposeData(data);
            } else {
                // Only a kept node becomes prev; after a removal, the node before it is still the
                // link to mend.
                prev = n;
            }
            n = next;
        }
    }
}

bool TStDictionary::RemoveByNameAndData(std::string_view name, void* data) {
    uint32_t b;
    TStDictNode* prev;
    TStDictNode* newest = FindNameNode(name, NameHash(name), b, prev);
    if (!newest) return false;
    TStDictNode* n = newest;
    // The newest node can be unlinked with the prev its search gave; an older one needs its own
    // walk further down the chain.
    if (newest->Data != data) {
        MoveToFront(newest, prev, b);  // as the look-up does
        // The older nodes of the key lie behind the newest in the same chain.
        prev = newest;
        for (n = newest->Next; n; prev = n, n = n->Next)
            if (n->Data == data && n->Hash == newest->Hash && n->Name == newest->Name) break;
        // Even on this path the newest node has already gone to the front.
        if (!n) return false;
    }
    if (prev) prev->Next = n->Next;
    else FBuckets[b] = n->Next;
    --FCount;
    FreeNode(n);
    DoDisposeData(data);
    return true;
}

TStDictNode* TStDictionary::Iterate(TIterateFunc fn, void* extra) {
    return ForEachNode([&](TStDictNode* n) { return fn(this, n, extra); });
}

void TStDictionary::DropAllNodes(bool dispose) {
    for (int b = 0; b < FHashSize; ++b) {
        for (TStDictNode* n = FBuckets[b]; n;) {
            // Next and datum are taken before the node goes. The bucket still points at freed
            // nodes until its chain is done, so the disposal hook must not use this dictionary.
            TStDictNode* next = n->Next;
            void* data = n->Data;
            FreeNode(n);
            if (dispose) DoDisposeData(data);
            n = next;
        }
        FBuckets[b] = nullptr;
    }
    FCount = 0;
}

void TStDictionary::Clear() {
    // The bucket array and FGrown stay as they are, so a refilled dictionary starts at the size it
    // had reached.
    if (FCount > 0) DropAllNodes(true);
}

void TStDictionary::Assign(TStDictionary& source) {
    if (&source == this) return;
    Clear();
    // Keys are copied in their stored form, with no new upper-casing. Only the data pointers are
    // copied, so both dictionaries then refer to the same data.
    source.ForEachNode([&](TStDictNode* n) {
        AddKeyData(n->Name.data(), int(n->Name.size()), n->Data);
        return true;
    });
}

void TStDictionary::AssignStrings(const TNewStringList& source) {
    Clear();
    // When a string occurs twice, the later one is linked in front and is the one found.
    for (int i = 0; i < source.GetCount(); ++i) AddByName(source.GetString(i), source.GetObject(i));
}
