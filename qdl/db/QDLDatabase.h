#pragma once
// The one registry of named objects. Full names are paths joined by "/", compared without
// regard to the case of a to z, and may go on after a "." with members that read published
// properties. The newest registration of a name wins until it is removed. The database also
// builds the objects of a parsed document (the memory phase of loading).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/containers/NewList.h"
#include "foundation/object/BuiltObject.h"
#include "foundation/text/NewStringList.h"
#include "foundation/containers/PointerIndexMap.h"
#include "foundation/containers/XalDico.h"
#include "foundation/text/XalStringBuffer.h"

class TMemQDL;
class TMemQDLObject;
class TMemQDLNamespace;
class TQDLLoadInstance;

class TDatabaseElement : public TSuperXalObject {
    XAL_CLASS(TDatabaseElement, TSuperXalObject)
public:
    TDatabaseElement() = default;
    // One per registered name, thousands with every loaded file: they come from a cell
    // allocator of their own (kept in the .cpp so that this header stays light).
    static void* operator new(size_t size);
    static void operator delete(void* p, size_t size);
    static void* operator new(size_t, void* where) { return where; }
    static void operator delete(void*, void*) {}

    uint8_t Flag = 0;                   // the caller's; kept and copied, never read here
    TSuperXalObject* Object = nullptr;  // not owned
    std::string Nom;
    // The file the entry came from; empty when none.
    const std::string& FullFileName() const;
    // Thousands of entries share each file name: they hold one copy of it, kept for the process.
    void SetFullFileName(const std::string& file);
    // Removed while a walk held it: it is freed when the walk ends, and skipped until then.
    bool Dropped = false;
    // The object's registration before this one (the content's chain of an object's names,
    // newest first); nil for its first.
    TDatabaseElement* OlderOfObject = nullptr;

private:
    const std::string* FFile = nullptr;
};

// Object addresses to their registered names. A removal blanks the name and drops the object's
// key; the blank slot takes the next name, so loading and unloading the same files again and
// again keeps the list at the most names ever registered at once. The index is keyed by the
// address itself and grows with the objects; each name links to the object's previous one, so
// an object's names are a chain from its newest.
class TMapObjToName : public TSuperXalObject {
    XAL_CLASS(TMapObjToName, TSuperXalObject)
public:
    // Sized for about `expected` objects.
    explicit TMapObjToName(int expected = 2000);
    void ReleaseResources() override;

    // The name becomes the object's newest; an object may hold several names.
    virtual void Add(const TSuperXalObject* o, const std::string& name);
    // The newest name of the object, empty when unknown. Valid until the next change.
    virtual const std::string& GetName(const TSuperXalObject* o);
    // Blanks the object's newest name and drops that key.
    void Remove(const TSuperXalObject* o);
    // Drops the object's newest entry under exactly `name`, whichever of its names is the
    // newest. True when the object keeps another name.
    bool RemoveEntry(const TSuperXalObject* o, std::string_view name);
    bool Contains(const TSuperXalObject* o);

    TNewStringList* GetNames() const { return FNames; }
    // Objects indexed.
    size_t ObjectCount() const { return FIndex.Size(); }
    size_t Capacity() const { return FIndex.Capacity(); }

private:
    // Unlinks the name at `at` from its object's chain; `newer` is the name before it in the
    // chain, -1 when it is the newest.
    void Unlink(const TSuperXalObject* o, int32_t at, int32_t newer);

    TPointerIndexMap FIndex;        // object to the index of its newest name
    TNewStringList* FNames = nullptr;
    std::vector<int32_t> FOlder;    // per name: the object's previous name, -1 for none
    std::vector<int32_t> FFreeSlots;  // blanked names, taken again first
};

// The entries: full names to elements (newest of a name in front), and objects to their
// newest element, whose chain holds the object's older ones: an object's name is its element's
// own, never a copy.
class TDatabaseContent : public TSuperXalObject {
    XAL_CLASS(TDatabaseContent, TSuperXalObject)
public:
    static constexpr int EXPECTED_NAMES = 2000;
    explicit TDatabaseContent(int expected = EXPECTED_NAMES);
    void ReleaseResources() override;

    void Add(TDatabaseElement* e) { Add(e, TStDictionary::NameHash(e->Nom)); }
    // With the NameHash of its name already computed.
    void Add(TDatabaseElement* e, uint32_t hash);
    // The newest entry of the name; nil when absent.
    TDatabaseElement* Find(std::string_view name) { return Find(name, TStDictionary::NameHash(name)); }
    TDatabaseElement* Find(std::string_view name, uint32_t hash);
    // Removes and releases the newest entry of the name (an older one comes back).
    void Remove(std::string_view name);
    // Removes that entry only, newest of its name or not.
    void RemoveElement(TDatabaseElement* e);
    // Removes the entries of `o` only (the newest registration of a name may be another object).
    void RemoveObject(TSuperXalObject* o);
    // The name of the newest registration of `o`; empty when none.
    const std::string& GetName(const TSuperXalObject* o) const;
    bool Contains(const TSuperXalObject* o) const { return FObjects.Contains(o); }
    // Entry count, shadowed registrations included.
    size_t Count() const { return size_t(FDico->GetCount()); }
    // The entries in the dictionary's order (buckets, each chain from its head).
    void CollectEntries(std::vector<TDatabaseElement*>& out) const;

    // While a walk runs, removed entries are kept (marked) until the outermost walk ends.
    void BeginWalk() { ++FWalkDepth; }
    void EndWalk();

    TXalDico* GetDico() const { return FDico; }
    void Reserve(size_t more);
    void PrefetchObject(const TSuperXalObject* o) const { FObjects.Prefetch(o); }
    // Room of the object index (it grows with the objects).
    size_t ObjectIndexCapacity() const { return FObjects.Capacity(); }

private:
    TDatabaseElement* Newest(const TSuperXalObject* o) const {
        void* e = nullptr;
        return FObjects.Find(o, e) ? static_cast<TDatabaseElement*>(e) : nullptr;
    }
    // Takes `e` out of its object's chain; true when the object keeps another entry.
    bool Unlink(TDatabaseElement* e);
    void Dispose(TDatabaseElement* e);

    TXalDico* FDico = nullptr;
    TPointerMap FObjects;  // object to its newest element
    int FWalkDepth = 0;
    std::vector<TDatabaseElement*> FDeferred;
};

// A snapshot of the namespace context: the namespace node and a copy of the name stack.
class TNameSpaceInfo : public TSuperXalObject {
    XAL_CLASS(TNameSpaceInfo, TSuperXalObject)
public:
    TNameSpaceInfo();
    void ReleaseResources() override;
    TMemQDLNamespace* NamespaceNode = nullptr;  // not owned
    TNewStringList* NameStack;                  // owned copy
};

// Called for each selected entry of a walk.
using TQDLWalkRoutine = void (*)(void* userData, TSuperXalObject* o, const std::string& fullName);
// A filter method (code and object); clearing `accept` leaves the entry out.
struct TQDLFilterMethod {
    void (*Code)(void* self, void* data, TSuperXalObject* o, const std::string& fullName, bool& accept) = nullptr;
    void* Object = nullptr;
};

// The state of one walk over the entries.
class THelpIterate : public TSuperXalObject {
    XAL_CLASS(THelpIterate, TSuperXalObject)
public:
    THelpIterate() = default;
    void ReleaseResources() override;
    // Hands the result list over to the caller.
    TNewList* TakeResult();
    bool Accepts(TDatabaseElement* e);

    TNewList* Result = nullptr;  // owned until taken
    std::string Namespace;
    std::string Prefix;  // namespace + "/"
    TQDLFilterMethod Filter;
    void* FilterData = nullptr;
    bool Recursive = false;
    TQDLWalkRoutine Routine = nullptr;
    void* UserData = nullptr;
    std::vector<TDatabaseElement*> Selected;
};

class TQDLDatabase : public TSuperXalObjectSingleton {
    XAL_CLASS(TQDLDatabase, TSuperXalObjectSingleton)
public:
    TQDLDatabase();
    void RegisterVarGlobal() override;
    void ReleaseResources() override;

    // The database (nil until one is made).
    static TQDLDatabase* Global();

    // ---- registration ----
    void AddObject(const std::string& fullName, TSuperXalObject* o, uint8_t flag = 0);
    void AddObjectRelative(std::string_view name, TSuperXalObject* o, uint8_t flag = 0);
    // Refuses a name already registered ("[Phase mémoire]" message); true when added.
    bool AddObjectInCurrentNamespace(std::string_view name, TSuperXalObject* o, uint8_t flag, const std::string& file);
    void AddEntry(const std::string& fullName, TSuperXalObject* o, uint8_t flag, const std::string& file);
    void RemoveName(std::string_view fullName);
    void ForgetObject(TSuperXalObject* o);
    // Every name that begins with the namespace's whole steps (escaped, case-insensitive).
    void RemoveNamespace(std::string_view ns);
    // Releases the objects directly in the namespace, each once.
    void KillNamespace(std::string_view ns);

    // ---- look-up ----
    // A value made for a member is released and nil answered.
    TSuperXalObject* FindObject(std::string_view name);
    TSuperXalObject* FindObjectInBuffer(const TXalStringBuffer& name);
    // The registered object, borrowed, or the value of a member ("name.member"), owned by the
    // caller when it was made for the call.
    TBuiltObject FindValue(std::string_view name);
    TBuiltObject FindValueInBuffer(const TXalStringBuffer& name);
    TBuiltObject ResolveObject(std::string_view name);
    TBuiltObject ResolveInCurrentNamespace(std::string_view name);
    TBuiltObject FindInNamespace(std::string_view name, std::string_view ns);
    TXalVariant GetPathValue(std::string_view dotted);
    // The object of the first name (dictionary order) that the regular expression finds,
    // without regard to case; nil when none matches or the expression is not valid.
    TSuperXalObject* FindObjectByMask(const std::string& mask);
    // The first entry (dictionary order) whose full name the regular expression finds, without
    // regard to case. An expression that does not compile finds nothing and says why in Error.
    struct TMatch {
        TSuperXalObject* Object = nullptr;
        std::string Name;
        std::string Error;
    };
    TMatch FindFirstMatch(const std::string& expression);
    std::string GetObjectName(const TSuperXalObject* o) const;
    void GetObjectNameToBuffer(const TSuperXalObject* o, TXalStringBuffer& out) const;
    bool IsRegistered(const TSuperXalObject* o) const;
    TDatabaseElement* FindEntry(std::string_view fullName) const { return FContent->Find(fullName); }
    TNewList* ListAllObjects();
    TNewList* ListObjectsOfClass(TXalClassRef cls);
    void ForEachInNamespace(std::string_view ns, bool recursive, TQDLWalkRoutine routine, void* userData);
    TNewList* ListNamespace(std::string_view ns, bool recursive, TQDLFilterMethod filter = {}, void* data = nullptr);
    // The distinct steps right below the namespace, in order of first meeting.
    TNewStringList* ListSubNamespaces(std::string_view ns, bool recursive, TQDLFilterMethod filter = {},
                                      void* data = nullptr);
    static std::string NameAfterNamespace(std::string_view fullName);
    // `out` may be `fullName` itself.
    static void NameAfterNamespaceToBuffer(const TXalStringBuffer& fullName, TXalStringBuffer& out);
    // True when `fullName` lies in the namespace: its whole leading steps equal the namespace's.
    static bool IsInNamespace(std::string_view fullName, std::string_view ns, bool recursive);

    // ---- namespace context ----
    void PushNamespace(const std::string& name) { FNameStack->Add(name); }
    std::string PopNamespace();
    std::string GetNameStackPath() const;
    std::string GetCurrentNamespace() const;
    void CurrentNamespaceToBuffer(TXalStringBuffer& out) const;
    void SetForcedNamespace(const std::string& ns) { FForcedNamespace = ns; }
    void ClearForcedNamespace() { FForcedNamespace.clear(); }
    void SetNamespaceNode(TMemQDLNamespace* ns) { FNamespaceNode = ns; }
    void ResetCurrentNamespace() { FNamespaceNode = nullptr; }
    void ClearNamespaceContext() {
        FNamespaceNode = nullptr;
        FNameStack->Clear();
    }
    // A new snapshot of node and name stack, released by the caller.
    TNameSpaceInfo* SaveNamespaceInfo() const;
    void RestoreNamespaceInfo(const TNameSpaceInfo* info);

    // ---- building ----
    // The memory phase: builds and registers the document's objects.
    void BuildDocument(TMemQDL* document, TQDLLoadInstance* instance);
    TSuperXalObject* BuildNamedObject(TMemQDLObject* node, TQDLLoadInstance* instance, bool addAnonymous);
    // What builds one object's value, given its context; the caller of BuildNamed registers it.
    using TObjectBuilder = TBuiltObject (*)(void* context);
    // Builds an object with its name pushed on the namespace stack, then registers it: a named
    // one in the database and the instance's named list, an anonymous one in the instance's
    // top-level list when `addAnonymous`.
    TSuperXalObject* BuildNamed(const std::string& name, TQDLLoadInstance* instance, bool addAnonymous,
                                TObjectBuilder build, void* context);
    // Fills a copy made for an inherited block and registers it under the node's name.
    void FillInheritedObject(TSuperXalObject* clone, TMemQDLObject* node, TQDLLoadInstance* instance,
                             TSuperXalObject* father);
    void RegisterBuiltObject(const std::string& name, TSuperXalObject* o, bool addAnonymous, TQDLLoadInstance* instance);
    // Room for `count` more names, made at once before a text's objects are registered.
    void ReserveNames(size_t count);
    // The look-up hash of `name` registered in the current namespace, and the hint that a
    // registration under that hash comes soon (the bucket, or with `chain` its first node).
    uint32_t NameHashHere(std::string_view name) const;
    void PrefetchName(uint32_t hash, bool chain) const;
    // The object index's slot for `o`, written when `o` is registered.
    void PrefetchObject(const TSuperXalObject* o) const { FContent->PrefetchObject(o); }

    TDatabaseContent* GetContent() const { return FContent; }

private:
    // AddEntry from a view (a work buffer's), without a string made for the call.
    void AddEntryView(std::string_view fullName, TSuperXalObject* o, uint8_t flag, const std::string& file) {
        AddEntryView(fullName, TStDictionary::NameHash(fullName), o, flag, file);
    }
    void AddEntryView(std::string_view fullName, uint32_t hash, TSuperXalObject* o, uint8_t flag, const std::string& file);
    TBuiltObject FindPath(std::string_view text);
    TBuiltObject FindRelative(std::string_view name, std::string_view ns);
    // Chooses the entries of the walk's namespace.
    void Select(THelpIterate& walk);
    template <class F> void RunWalk(std::string_view ns, bool recursive, TQDLFilterMethod filter, void* data, F&& visit);

    TMemQDLNamespace* FNamespaceNode = nullptr;  // not owned
    TNewStringList* FNameStack = nullptr;
    TDatabaseContent* FContent = nullptr;
    std::string FForcedNamespace;
};

// A string buffer that takes an object's registered name and can keep its last step only.
class TQDLDatabaseXalStringBuffer : public TXalStringBuffer {
    XAL_CLASS(TQDLDatabaseXalStringBuffer, TXalStringBuffer)
public:
    TQDLDatabaseXalStringBuffer() = default;
    // Empty when the object has no name or there is no database.
    void SetObjectName(const TSuperXalObject* o);
    // Keeps the part behind the last "/".
    void CutNamespace();
};

// The namespace-relative search of the database and the named tables: the name under the
// namespace, then the bare name, then under each enclosing namespace in turn. `find` answers
// what a full path stands for, or nil. Works in shared buffers: not re-entrant.
// `bareAsked`: the caller has asked `find` for the bare name already, in vain.
using TQDLPathFinder = TSuperXalObject* (*)(void* ctx, std::string_view fullPath);
TSuperXalObject* SearchFromNamespace(std::string_view name, std::string_view ns, TQDLPathFinder find, void* ctx,
                                     bool bareAsked = false);

// The same into a buffer (`out` must not hold `path`).
// The foundation's name, forget and register answers (its import table's QDL slots), served by
// the database that lives when asked; without one an object has no name and nothing is kept.
std::string QDLDatabaseNameOf(const TSuperXalObject* o, void* unused);
void QDLDatabaseForget(TSuperXalObject* o, void* unused);
void QDLDatabaseRegister(TSuperXalObject* o, const std::string& fullName, void* unused);

void NormaliseQDLPathTo(std::string_view path, TXalStringBuffer& out);
// Data errors of the memory phase: an error box with Abort and Ignore; loading goes on.
void ShowMemoryPhaseError(const std::string& text);
// "Fichier [file] ligne n : ", the place a memory-phase message names ("Fichier [file] : "
// when the line is not known, nothing when neither is).
std::string MemoryPhasePlace(const std::string& file, int32_t line);

// The places of the names that were already given earlier in `names`, without regard to case;
// empty names are never repeats.
std::vector<bool> FindRepeatedNames(const std::vector<std::string_view>& names);

// The top-level objects of one text, built in their order: a name the text already gave is
// refused with its message, and an object whose building fails shows its message; the others
// are still built.
class TQDLTopLevelObjects {
public:
    // `names`: every top-level object's name in text order; they must outlive this object.
    TQDLTopLevelObjects(TQDLDatabase* db, TQDLLoadInstance* instance, const std::vector<std::string_view>& names);
    // The names of the named objects right inside each top-level object, when the reader knows
    // them ahead: those of object i are names[start[i]] up to names[start[i + 1]] (or the end).
    // Only their registrations are prefetched; both must outlive this object.
    void SetChildNames(const std::vector<uint32_t>* start, const std::vector<std::string_view>* names) {
        FChildStart = start;
        FChildNames = names;
    }
    // Builds the next object of `names`.
    void BuildNext(TQDLDatabase::TObjectBuilder build, void* context);

private:
    TQDLDatabase* FDb;
    TQDLLoadInstance* FInstance;
    const std::vector<std::string_view>& FNames;
    std::vector<bool> FRepeated;
    size_t FNext = 0;
    // The look-up hashes of the names just ahead, whose registrations are prefetched.
    static constexpr size_t kAhead = 16;
    uint32_t FAheadHash[kAhead] = {};
    const std::vector<uint32_t>* FChildStart = nullptr;
    const std::vector<std::string_view>* FChildNames = nullptr;
    // Hashes name b and asks for its bucket and its children's.
    void Ahead(size_t b);
    void Prefetch(size_t at);
};

// Parses a QDL text and builds its objects into the database (the loading driver's memory phase
// for one text). False when the parse failed; `message` then holds its line, offset and text.
bool LoadQDLText(const std::string& text, TQDLLoadInstance* instance, std::string* message = nullptr);
// Where and why a parse failed.
struct TQDLParseFailure {
    int32_t Line = 0;
    int32_t Offset = 0;
    std::string Message;
};
bool LoadQDLText(const std::string& text, TQDLLoadInstance* instance, TQDLParseFailure& failure);
