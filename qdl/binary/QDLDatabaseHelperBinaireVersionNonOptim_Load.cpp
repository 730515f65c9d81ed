/*
 * Rebuilds objects from a binary: the header and dictionaries first, then the records one after
 * the other, with references to later records stored last. ReadObject, ReadProperties,
 * ReadPublished, ReadExtra, ReadItem and the container readers call each other recursively and
 * share one TContext, which holds the cursor, the resolved classes and properties, the records
 * read and the depth. Names not yet known become correctors on the load instance, so a caller must
 * have it resolve them after the read. Errors travel as EQDLBinError up to ReadStreamOrThrow,
 * which undoes what the read had made before passing them on.
 */
#include "qdl/binary/QDLDatabaseHelperBinaireVersionNonOptim_Load.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <utility>

#include "foundation/containers/FormationListBase.h"
#include "foundation/containers/NewList.h"
#include "foundation/containers/XalDico.h"
#include "foundation/services/XalMemoryStream.h"
#include "foundation/text/NewStringList.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/model/MemQDLBase.h"
#include "qdl/model/MemQDLTemplate.h"
#include "qdl/model/MemQDLTreeBinary.h"
#include "qdl/model/QDLTables.h"
#include "qdl/model/QDLPropertyAccess.h"

XAL_IMPLEMENT_CLASS(TQDLDatabaseHelperBinaireVersionNonOptim_Load)
XAL_MARK_INTERNAL(TQDLDatabaseHelperBinaireVersionNonOptim_Load)

namespace {
// The shared reader handed out by Global. The first one registered stays until it is destroyed.
TQDLDatabaseHelperBinaireVersionNonOptim_Load* gFileReader = nullptr;

// Nested objects, lists and maps deeper than this are refused rather than recursed into.
constexpr int kMaxDepth = 200;

using TContext = TQDLDatabaseHelperBinaireVersionNonOptim_Load::TContext;

// Two kinds of refusal run through the reader: Damaged is for bytes that no writer would produce,
// Stale for sound bytes that the present classes no longer accept. Choose between them with care,
// as IsStale reports the difference to callers.
[[noreturn]] void Damaged(const std::string& why) { TQDLBinCursor::Damaged(why); }
[[noreturn]] void Stale(const std::string& why) { throw EQDLBinError("stale binary: " + why, true); }

// Releases what it holds unless handed over. Left by an exception, it does not release: the
// object goes to the read's rollback, which releases everything the read made once each. An
// object released here, half-built, could take a record another one refers to with it (a mesh
// its index buffer, by reference count), and the rollback would release that record again.
class TOwned {
public:
    // The number of exceptions in flight is noted at construction and compared in the destructor.
    // A higher number there means that this scope is being left by a throw, even if the holder was
    // itself made while another exception was unwinding.
    TOwned(TContext& x, TSuperXalObject* o) : FContext(x), FObject(o), FExceptions(std::uncaught_exceptions()) {}
    ~TOwned() {
        if (!FObject) return;
        if (std::uncaught_exceptions() > FExceptions) FContext.Discarded.push_back(FObject);
        else XalFree(FObject);
    }
    TOwned(const TOwned&) = delete;
    TOwned& operator=(const TOwned&) = delete;
    TSuperXalObject* Get() const { return FObject; }
    TSuperXalObject* Release() {
        TSuperXalObject* o = FObject;
        FObject = nullptr;
        return o;
    }

private:
    TContext& FContext;
    TSuperXalObject* FObject;
    int FExceptions;
};

// ReadObject, ReadItem, ReadList and ReadDictionary each take one level. A top-level object stands
// at 1, a list in it at 2, an item of that list at 3 and an anonymous object in that item at 4.
// ReadPublished relies on depth 1 meaning a top-level object.
struct TDepthGuard {
    explicit TDepthGuard(TContext& x) : X(x) {
        // Level 200 is still accepted and level 201 is refused, so deep nesting in the data ends
        // as an error and not as an exhausted call stack.
        if (++X.Depth > kMaxDepth) Damaged("objects and lists nested deeper than " + std::to_string(kMaxDepth));
    }
    ~TDepthGuard() { --X.Depth; }
    TContext& X;
};

std::string Described(const TSuperXalObject* o) { return "[" + o->ClassName() + "]"; }

// Runs a setter; a value it refuses makes the binary stale (the class changed since it was
// written). The message is made only then: this runs for every value read.
template <class F> void Guarded(const std::string& propName, F&& f) {
    // An EQDLBinError passes unchanged so that it keeps its message and its stale flag; the other
    // standard exceptions are taken as a refusal by the setter.
    try {
        f();
    } catch (const EQDLBinError&) {
        throw;
    } catch (const std::exception& e) {
        Stale("property [" + propName + "] refused its value: " + e.what());
    }
}

// Stores the object of a record into the reference property `p` of `o`; an object the property
// no longer takes makes the binary stale.
void StoreRecordRef(TSuperXalObject* o, const TXalPropInfo* p, TSuperXalObject* v) {
    // A property can refuse an object in two ways, by throwing or by answering false. Guarded
    // turns the first into a stale error and the test below does the same for the second.
    bool stored = false;
    Guarded(p->Name, [&] { stored = XalStoreObjectProp(o, p, v); });
    if (!stored) Stale("property [" + p->Name + "] of " + Described(o) + " does not take " + Described(v));
}

// Stores the object that `name` gives right now into the reference property `p` of `o`, as the
// load's resolution would store it; false (nothing done) when the name gives nothing yet, or
// anything the resolution treats apart (a dotted member, a value made for the look-up, an
// object the property does not take), which is then left to it.
bool StoreFoundReference(TSuperXalObject* o, const TXalPropInfo* p, const std::string& name) {
    // A false answer is not an error here: ReadPublished then leaves the name to a corrector. The
    // class is compared before the store, and an exception from the setter also counts as not
    // stored, so an early look-up cannot make the binary stale.
    TQDLDatabase* db = TQDLDatabase::Global();
    if (!db || p->Kind != TXalPropKind::Object || p->OwnsObject() || TQDLDatabase_Load::IsDottedName(name)) return false;
    const TBuiltObject found = db->FindInNamespace(name, db->GetCurrentNamespace());
    // An owned result is a value made for this look-up, which ends with `found`; storing its
    // pointer would leave the property referring to a released object.
    if (!found || found.IsOwned()) return false;
    TSuperXalObject* v = found.Get();
    if (p->ObjectClass && !v->GetClassType()->InheritsFrom(p->ObjectClass)) return false;
    try {
        return XalStoreObjectProp(o, p, v);
    } catch (const std::exception&) {
        return false;
    }
}

bool ExtraWritable(const TSuperXalObject* o, const TXalExtraPropInfo* x) {
    // A value can be written either straight into a field or through a setter; a property with
    // neither is read-only, which ReadExtra reports as stale.
    return x->Accessor && (x->Accessor->Field(o) != nullptr || x->Accessor->HasSetter());
}

// A value made for a container: the container's own when it owns its items; a container that
// only refers to named objects has no owner for it.
TSuperXalObject* Held(TSuperXalObject* v, bool ownsItems) {
    // Takes charge of `v` in both cases: it is returned to the caller or released before the
    // throw. The class name is copied first because the message needs it after the object is gone.
    if (ownsItems) return v;
    const std::string cls = v->ClassName();
    XalFree(v);
    Stale("a value [" + cls + "] in a list or map that refers to its items");
}

}  // namespace

TQDLDatabaseHelperBinaireVersionNonOptim_Load::~TQDLDatabaseHelperBinaireVersionNonOptim_Load() {
    // Forgets the shared reader when it goes, so that the next call of Global makes a new one
    // instead of returning a dangling pointer. Another reader's end leaves the shared one in
    // place.
    if (gFileReader == this) gFileReader = nullptr;
}

void TQDLDatabaseHelperBinaireVersionNonOptim_Load::RegisterVarGlobal() {
    if (!gFileReader) gFileReader = this;
}

TQDLDatabaseHelperBinaireVersionNonOptim_Load* TQDLDatabaseHelperBinaireVersionNonOptim_Load::Global() {
    // The new object is not assigned here: gFileReader is set by RegisterVarGlobal, so making the
    // reader has to lead to that call.
    if (!gFileReader) XalNew<TQDLDatabaseHelperBinaireVersionNonOptim_Load>();
    return gFileReader;
}

// Goes through ReadTag and then restores the position, so the tag width stays in one place and the
// next read sees the same tag again.
int TQDLDatabaseHelperBinaireVersionNonOptim_Load::PeekTag(TContext& x) {
    const size_t at = x.C.Pos;
    const int tag = ReadTag(x);
    x.C.Pos = at;
    return tag;
}

// A null entry is a gap left when the dictionary grew past an index that was never defined. With
// indices 0 and 2 defined, index 1 is within the vector and still refused.
TXalClassRef TQDLDatabaseHelperBinaireVersionNonOptim_Load::ClassOfIndex(TContext& x, int index) {
    if (index < 0 || size_t(index) >= x.Classes.size() || !x.Classes[size_t(index)])
        Damaged("class index " + std::to_string(index) + " is not in the class dictionary");
    return x.Classes[size_t(index)];
}

// The answer points into x.Props, so it holds as long as that vector does not grow.
// ReadDictionaries fills it before the first record is read.
const TQDLBinPropertyInfo* TQDLDatabaseHelperBinaireVersionNonOptim_Load::PropertyOfIndex(TContext& x, int index) {
    if (index < 0 || size_t(index) >= x.Props.size() || !(x.Props[size_t(index)].Published || x.Props[size_t(index)].Extra))
        Damaged("property index " + std::to_string(index) + " is not in the property dictionaries");
    return &x.Props[size_t(index)];
}

// Applies the caller's class filter before anything is built. A refusal is not stale, since
// rebuilding the binary from the same source would meet the same filter again.
TXalClassRef TQDLDatabaseHelperBinaireVersionNonOptim_Load::CheckedClass(TContext& x, int index) {
    TXalClassRef cls = ClassOfIndex(x, index);
    if (x.AllowClass && !x.AllowClass(cls)) throw EQDLBinError("class [" + cls->ClassName() + "] is not allowed here", false);
    return cls;
}

std::string TQDLDatabaseHelperBinaireVersionNonOptim_Load::CurrentNamespace(TContext&) const {
    TQDLDatabase* db = TQDLDatabase::Global();
    return db ? db->GetCurrentNamespace() : std::string();
}

// ---- whole reads ----
void TQDLDatabaseHelperBinaireVersionNonOptim_Load::PrepareContext(TContext& x) { x.AllowClass = FAllow; }

void TQDLDatabaseHelperBinaireVersionNonOptim_Load::ReadStreamOrThrow(const void* data, size_t size, TQDLLoadInstance* instance,
                                                                      const std::string* entryFile) {
    TContext x;
    x.C.Data = static_cast<const uint8_t*>(data);
    x.C.End = size;
    x.Instance = instance;
    x.EntryFile = entryFile;
    PrepareContext(x);
    // These sizes mark what the instance held before the read. The rollback goes back to them, so
    // objects of an earlier read into the same instance are kept.
    const size_t loaded = instance->LoadedObjects.size();
    const size_t top = instance->TopLevelObjects.size();
    const size_t named = instance->NamedObjects.size();
    auto rollback = [&] {
        // What the read made goes, newest first; named objects leave the database as they go.
        // A list or map releases the objects it owns (or did, when it was given up).
        // Templates are top-level objects only, as after a parse.
        // Each goes once: a record failing half-way may hold another's object (a part its
        // index buffer by reference count, a texture its levels), released with it.
        auto& l = instance->LoadedObjects;
        // The release order is the objects given up by TOwned, then the loaded ones from newest to
        // oldest, then the templates. Objects noted as owned by a container are left out, because
        // their container releases them.
        std::vector<TSuperXalObject*> made;
        for (size_t i = l.size(); i > loaded; --i)
            if (!instance->IsOwnedByContainer(l[i - 1])) made.push_back(l[i - 1]);
        made.insert(made.end(), x.Templates.begin(), x.Templates.end());
        made.insert(made.begin(), x.Discarded.begin(), x.Discarded.end());
        // Cut back before the release, so that the instance no longer lists objects that are about
        // to go.
        l.resize(loaded);
        XalFreeEachOnce(made);
        // The smaller of the two sizes is used because the lists may be shorter than before once
        // the objects are gone, and a plain resize would then fill them up with null entries.
        instance->TopLevelObjects.resize(std::min(top, instance->TopLevelObjects.size()));
        instance->NamedObjects.resize(std::min(named, instance->NamedObjects.size()));
    };
    try {
        Run(x, size);
    } catch (const EQDLBinError&) {
        rollback();
        throw;
    } catch (const std::exception& e) {
        rollback();
        // A standard exception that is not the reader's own, such as one thrown while an object is
        // built, is reported as stale, so a cached binary is rebuilt from its source.
        throw EQDLBinError(std::string("stale binary: ") + e.what(), true);
    }
}

TQDLBinReadResult TQDLDatabaseHelperBinaireVersionNonOptim_Load::ReadStream(const void* data, size_t size, TQDLLoadInstance* instance,
                                                                              const std::string* entryFile) {
    TQDLBinReadResult r;
    try {
        // The form of the read that reports a refusal instead of throwing. Stale is set for a
        // damaged binary as well, because IsStale is not looked at here; Reason holds the text
        // that tells them apart.
        ReadStreamOrThrow(data, size, instance, entryFile);
    } catch (const EQDLBinError& e) {
        r.Stale = true;
        r.Reason = e.what();
    }
    return r;
}

TQDLBinReadResult TQDLDatabaseHelperBinaireVersionNonOptim_Load::ReadStream(const TXalMemoryStream& stream, TQDLLoadInstance* instance) {
    return ReadStream(stream.Memory(), size_t(stream.GetSize()), instance);
}

TSuperXalObject* TQDLDatabaseHelperBinaireVersionNonOptim_Load::LoadFromStream(const TXalMemoryStream& stream, TQDLLoadInstance* instance,
                                                                               std::vector<TSuperXalObject*>* loaded) {
    // A refused binary throws here, after the rollback. Both `loaded` and the answer are taken
    // from the whole instance: if it already held top-level objects, the first of those is
    // returned and not the first of this stream.
    ReadStreamOrThrow(stream.Memory(), size_t(stream.GetSize()), instance);
    instance->ResolveCorrectors();
    if (loaded) *loaded = instance->LoadedObjects;
    return instance->TopLevelObjects.empty() ? nullptr : instance->TopLevelObjects.front();
}

TQDLLoadInstance* TQDLDatabaseHelperBinaireVersionNonOptim_Load::ReadNamed(const void* data, size_t size,
                                                                         const std::string& description) {
    // The new instance belongs to the caller once returned and is released here on failure. The
    // error is raised again with the description in front, and its stale flag is carried over.
    // References are not resolved yet.
    auto* instance = XalNew<TQDLLoadInstance>(description);
    try {
        ReadStreamOrThrow(data, size, instance);
    } catch (const EQDLBinError& e) {
        XalFree(instance);
        throw EQDLBinError("[" + description + "] " + e.what(), e.IsStale());
    } catch (...) {
        XalFree(instance);
        throw;
    }
    return instance;
}

TQDLLoadInstance* TQDLDatabaseHelperBinaireVersionNonOptim_Load::ReadFile(const std::string& fileName) {
    TDirectoryManager* dm = DirectoryManager();
    if (!dm) dm = TDirectoryManager::Create(false);
    TXalMemoryStream* stream = dm->OpenFile(fileName);
    TQDLLoadInstance* instance = nullptr;
    try {
        // The cursor reads straight from the stream's memory, so the stream has to live until
        // ReadNamed is done; it is released on the failing path as well as on the normal one.
        instance = ReadNamed(stream->Memory(), size_t(stream->GetSize()), fileName);
    } catch (...) {
        XalFree(stream);
        throw;
    }
    XalFree(stream);
    instance->FileName = fileName;
    return instance;
}

namespace {
TSuperXalObject* FirstAndRelease(TQDLLoadInstance* instance) {
    // The object is fetched before the instance is released, since the instance cannot be asked
    // for it afterwards.
    TSuperXalObject* first = instance->GetFirstObject();
    XalFree(instance);
    return first;
}
}  // namespace

TSuperXalObject* TQDLDatabaseHelperBinaireVersionNonOptim_Load::LoadFirstObject(const std::string& fileName) {
    return FirstAndRelease(ReadFile(fileName));
}

TSuperXalObject* TQDLDatabaseHelperBinaireVersionNonOptim_Load::LoadFirstObjectFromStream(
    const TXalMemoryStream& stream) {
    return FirstAndRelease(ReadNamed(stream.Memory(), size_t(stream.GetSize()), kStreamDescription));
}

void TQDLDatabaseHelperBinaireVersionNonOptim_Load::LoadStreamIntoDatabase(const TXalMemoryStream& stream) {
    TQDLLoadInstance* instance = ReadNamed(stream.Memory(), size_t(stream.GetSize()), kStreamDescription);
    try {
        // The instance serves just for this load: once its references are resolved it is released,
        // and it is released too when resolving them throws.
        instance->ResolveReferences();
    } catch (...) {
        XalFree(instance);
        throw;
    }
    XalFree(instance);
}

void TQDLDatabaseHelperBinaireVersionNonOptim_Load::Run(TContext& x, size_t size) {
    // The size is checked before the three header words are read, so they cannot run past the
    // data.
    if (size < size_t(kQDLBinHeaderSize)) Damaged("shorter than its 12-byte header");
    const int32_t classAt = x.C.ReadInt32();
    const int32_t propAt = x.C.ReadInt32();
    const int32_t extraAt = x.C.ReadInt32();
    if (HasDictionaries()) {
        // The offsets must rise in file order. With 60, 90 and 150 in 150 bytes, the records take
        // 12 to 60, the classes 60 to 90, the published properties 90 to 150, and the extra
        // dictionary is empty.
        if (classAt < kQDLBinHeaderSize || propAt < classAt || extraAt < propAt || size_t(extraAt) > size)
            Damaged("the header's offsets do not fit the data");
        // The dictionaries come last in the data but are read first, because the records name
        // classes and properties by index alone.
        ReadDictionaries(x, classAt, propAt, extraAt, size);
    } else if (propAt != -1 || extraAt != -1 || classAt < kQDLBinHeaderSize || size_t(classAt) > size) {
        Damaged("the header's offsets do not fit the data");
    }
    x.C.Pos = size_t(kQDLBinHeaderSize);
    // The end is drawn in to the start of the class dictionary, so a record that is not closed is
    // caught there instead of reading dictionary bytes as properties.
    x.C.End = size_t(classAt);
    while (!x.C.AtEnd()) {
        // A template takes a place in Records like an object does, which keeps the positions used
        // by record references in step. The tag is peeked at because both readers expect to read
        // it themselves.
        if (HasDictionaries() && PeekTag(x) == QDLBIN_TAG_TEMPLATE_TREE) {
            x.Records.push_back(ReadTemplateTree(x));
            continue;
        }
        TSuperXalObject* o = ReadObject(x, nullptr, false);
        x.Instance->AddLoadedObject(o);
        x.Instance->AddTopLevelObject(o);
        // Added after the record is complete, so a record that refers to itself or to a later one
        // finds its target missing and waits in LaterRecords.
        x.Records.push_back(o);
    }
    // By now all records exist. If record 0 of three refers to record 2, the store is put off
    // while record 0 is read and made here; a position of 3 would be refused.
    for (const TContext::TRecordRef& r : x.LaterRecords) {
        if (size_t(r.Record) >= x.Records.size())
            Damaged("a reference names record " + std::to_string(r.Record) + " of " + std::to_string(x.Records.size()));
        StoreRecordRef(r.Object, r.Prop, x.Records[size_t(r.Record)]);
    }
}

TSuperXalObject* TQDLDatabaseHelperBinaireVersionNonOptim_Load::ReadTemplateTree(TContext& x) {
    ReadTag(x);
    const int32_t size = x.C.ReadInt32();
    if (size < 0) Damaged("a template record of negative size");
    TQDLBinCursor tree;
    // The tree gets a cursor of its own that ends with the record. Reading the tree can therefore
    // not run into the next record, and the outer cursor already stands after it.
    tree.Data = x.C.Take(size_t(size));
    tree.End = size_t(size);
    std::string tableName;
    // The nodes are made as a text's parse makes them, and kept with their template the same way.
    BeginParseCleanup();
    TMemQDLTemplate* t = nullptr;
    try {
        // The adoption covers just the reading of the tree and ends before the cleanup below.
        // BeginParseCleanup must be matched by EndParseCleanup on both paths, or later nodes would
        // join the wrong cleanup.
        TAdoptIntoParseCleanup adoption;
        t = ReadMemQDLTemplateTree(tree, tableName);
    } catch (...) {
        DiscardKeepAfterParse();
        EndParseCleanup();
        throw;
    }
    FreeParseNodes(CurrentParseCleanup(), nullptr);
    EndParseCleanup();
    x.Instance->AddTopLevelObject(t);
    // A template does not go into LoadedObjects, so it is listed here for the rollback to find.
    // The same absence is what lets CanCacheAsQDLBin recognise a template that has a tree.
    x.Templates.push_back(t);
    TQDLTemplateTable::Ensure()->Add(tableName, t);
    return t;
}

void TQDLDatabaseHelperBinaireVersionNonOptim_Load::ReadDictionaries(TContext& x, int32_t classAt, int32_t propAt,
                                                                     int32_t extraAt, size_t size) {
    // Indices are dense from 0: none can exceed the number of entries the dictionaries could hold.
    const size_t maxIndex = (size - size_t(classAt)) / 8 + 1;
    // An entry takes at least 8 bytes, an index and a string length. With 80 bytes of dictionaries
    // the limit is 11: index 10 passes and 11 is refused. This bounds the resizes below, which
    // would otherwise follow whatever number the data holds.
    auto checkIndex = [&](int32_t i, size_t have, bool taken) {
        if (i < 0 || size_t(i) >= maxIndex) Damaged("dictionary index " + std::to_string(i) + " is out of range");
        if (taken) Damaged("dictionary index " + std::to_string(i) + " is defined twice");
        (void)have;
    };
    x.C.Pos = size_t(classAt);
    x.C.End = size_t(propAt);
    while (!x.C.AtEnd()) {
        const int32_t index = x.C.ReadInt32();
        const std::string name = x.C.ReadString32();
        // A negative index becomes a huge size_t, so the comparison fails before the vector is
        // touched, and checkIndex then refuses the index for its range.
        checkIndex(index, x.Classes.size(), size_t(index) < x.Classes.size() && x.Classes[size_t(index)]);
        TXalClassRef cls = FindRegisteredClass(name);
        // A class that is gone makes the binary stale even if no record uses it, because the whole
        // dictionary is resolved before the records.
        if (!cls) Stale("class [" + name + "] is not registered");
        // Entries may come in any order; skipped places stay null until they are defined, and
        // ClassOfIndex refuses those that remain so.
        if (size_t(index) >= x.Classes.size()) x.Classes.resize(size_t(index) + 1, nullptr);
        x.Classes[size_t(index)] = cls;
    }
    // Both property dictionaries fill the same vector and so share one range of indices: an index
    // used for a published property cannot be used again for an extra one. The second pass differs
    // in where it reads and in how the name is looked up.
    for (int pass = 0; pass < 2; ++pass) {
        const bool extra = pass == 1;
        x.C.Pos = size_t(extra ? extraAt : propAt);
        x.C.End = extra ? size : size_t(extraAt);
        while (!x.C.AtEnd()) {
            const int32_t index = x.C.ReadInt32();
            const int32_t classIndex = x.C.ReadInt32();
            const std::string name = x.C.ReadString32();
            checkIndex(index, x.Props.size(),
                       size_t(index) < x.Props.size() && (x.Props[size_t(index)].Published || x.Props[size_t(index)].Extra));
            // The class index is resolved through the class dictionary, which the loop above has
            // completed.
            TXalClassRef cls = ClassOfIndex(x, classIndex);
            TQDLBinPropertyInfo info;
            info.IsExtra = extra;
            if (extra) info.Extra = FindExtraPropertyOfClass(cls, name);
            else info.Published = cls->FindProperty(name);
            if (!info.Published && !info.Extra) Stale("class [" + cls->ClassName() + "] has no property [" + name + "] any more");
            if (size_t(index) >= x.Props.size()) x.Props.resize(size_t(index) + 1);
            x.Props[size_t(index)] = info;
        }
    }
}

// ---- objects ----
TSuperXalObject* TQDLDatabaseHelperBinaireVersionNonOptim_Load::ReadObject(TContext& x, TSuperXalObject* father, bool anonymousOnly) {
    TDepthGuard depth(x);
    const int tag = ReadTag(x);
    if (tag != QDLBIN_TAG_NAMED_OBJECT && tag != QDLBIN_TAG_ANONYMOUS_OBJECT)
        Damaged("an object record begins with tag " + std::to_string(tag));
    if (tag == QDLBIN_TAG_NAMED_OBJECT && anonymousOnly) Damaged("a named object record where only an anonymous one may be");
    TXalClassRef cls = CheckedClass(x, ReadClassIndex(x));
    std::string name;
    if (tag == QDLBIN_TAG_NAMED_OBJECT) {
        name = ReadName(x);
        if (name.empty()) Damaged("a named object record without a name");
    }
    // With dictionaries the binary comes from a program's own file, and a class that has since
    // become abstract is a change that a rebuild can cure. Without them the data is just refused.
    if (cls->IsAbstract()) throw EQDLBinError("class [" + cls->ClassName() + "] cannot be built: it is abstract", HasDictionaries());
    TOwned o(x, cls->CreateForCopy());
    TQDLDatabase* db = x.RegisterNames ? TQDLDatabase::Global() : nullptr;
    if (db && !name.empty()) {
        // The prefix can be made once per read because named records are top-level, and the
        // namespace pushed for each is popped before the next. In namespace `ui`, a record
        // `Button` is registered as `ui/Button`.
        if (!x.NamePrefixMade) {
            x.NamePrefix = db->GetCurrentNamespace();
            if (!x.NamePrefix.empty()) x.NamePrefix += '/';
            x.NamePrefixMade = true;
        }
        static const std::string kNoFile;
        // Registered before its properties are read, so that a name in them which refers to this
        // very object can already be found.
        db->AddEntry(x.NamePrefix + name, o.Get(), 1, x.EntryFile ? *x.EntryFile : kNoFile);
        x.Instance->AddNamedObject(o.Get());
        // Names inside the record are looked up from the object's own namespace, and correctors
        // remember it. It is popped on the failing path too, or the database would stay in it
        // after the read.
        db->PushNamespace(name);
        try {
            ReadProperties(x, o.Get(), father);
        } catch (...) {
            db->PopNamespace();
            throw;
        }
        db->PopNamespace();
    } else {
        ReadProperties(x, o.Get(), father);
    }
    return o.Release();
}

// A property is stored as tag, index and value, and the end tag has no index. The tag is therefore
// tested before the index is read; swapping the two would take the next record's bytes for an
// index.
void TQDLDatabaseHelperBinaireVersionNonOptim_Load::ReadProperties(TContext& x, TSuperXalObject* o, TSuperXalObject* father) {
    TXalClassRef cls = o->GetClassType();
    for (;;) {
        if (x.C.AtEnd()) Damaged("an object record of class [" + cls->ClassName() + "] is not closed");
        const int tag = ReadTag(x);
        if (tag == QDLBIN_TAG_END_OBJECT) return;
        const int index = ReadPropertyIndex(x);
        const TQDLBinPropertyInfo* info = PropertyOfIndex(x, index);
        // An accessor works on objects of its class only.
        if (info->CheckedFor != cls) {
            TXalClassRef owner = info->IsExtra ? info->Extra->Owner : info->Published->Owner;
            if (!owner || !cls->InheritsFrom(owner))
                Damaged("property [" + info->Name() + "] does not belong to class [" + cls->ClassName() + "]");
            info->CheckedFor = cls;
        }
        if (info->IsExtra) ReadExtra(x, tag, o, info->Extra);
        else ReadPublished(x, tag, o, info->Published, father);
    }
}

namespace {
// The list or map class a property declares, when it is a kind of `base` of its own that can be
// built: the text builds that one, and a plain one would not fit the property.
TXalClassRef DeclaredContainer(const TXalPropInfo* p, TXalClassRef base) {
    // Null stands for no special class, and the caller then makes a plain list or map. An abstract
    // class gives null as well, since it cannot be built.
    TXalClassRef c = p->ObjectClass;
    return c && c != base && c->InheritsFrom(base) && !c->IsAbstract() ? c : nullptr;
}

// The value stays with `v` until the property has taken it, so a refusal before that leaves it to
// TOwned. After Release the owner is either the property or the load instance.
void StoreInto(TContext& x, TSuperXalObject* o, const TXalPropInfo* p, TOwned& v) {
    if (p->Kind != TXalPropKind::Object) Stale("property [" + p->Name + "] of " + Described(o) + " holds no object any more");
    bool stored = false;
    Guarded(p->Name, [&] { stored = XalStoreObjectProp(o, p, v.Get()); });
    if (!stored) Stale("property [" + p->Name + "] of " + Described(o) + " does not take a " + Described(v.Get()));
    TSuperXalObject* value = v.Release();
    // What the property does not own belongs to the load, released with what it built.
    if (!p->OwnsObject()) x.Instance->AddLoadedObject(value);
}

// The integer tags, Booleans and chars all end here, so a property may have changed its width as
// long as the value still fits. With a range of 0 to 255, 200 is stored and 300 makes the binary
// stale.
void SetOrdinal(TSuperXalObject* o, const TXalPropInfo* p, int64_t v) {
    if (!p->IsOrdinal()) Stale("property [" + p->Name + "] of " + Described(o) + " is not an ordinal any more");
    if (v < p->OrdMin || v > p->OrdMax) Stale("the value " + std::to_string(v) + " does not fit property [" + p->Name + "]");
    Guarded(p->Name, [&] { p->Accessor->SetOrd(o, v); });
}

// The integer tag carries 32 bits; an unsigned 32-bit field reads them as unsigned. The 64-bit
// tag that older writers used for its upper half is read as it stands.
int64_t Int32For(const TXalPropInfo* p, int32_t v) {
    // For a property ranging from 0 to 4294967295, a stored -1 becomes 4294967295. For one ranging
    // from 0 to 255 it stays -1, and SetOrdinal refuses it.
    if (v < 0 && p->OrdMin == 0 && p->OrdMax == int64_t(UINT32_MAX)) return int64_t(uint32_t(v));
    return v;
}

void SetFloat(TSuperXalObject* o, const TXalPropInfo* p, double v) {
    // The three stored widths meet here as a double, so a property that changed from one float
    // type to another still reads its value.
    if (!p->IsFloat()) Stale("property [" + p->Name + "] of " + Described(o) + " is not a float any more");
    Guarded(p->Name, [&] { p->Accessor->SetFloat(o, v); });
}
}  // namespace

// The tag tells how the value was stored and `p` what the property is today. A pair that no longer
// fits is stale, while a tag that is no published value at all is damaged. Each case must consume
// its whole payload, because the next tag follows directly.
void TQDLDatabaseHelperBinaireVersionNonOptim_Load::ReadPublished(TContext& x, int tag, TSuperXalObject* o, const TXalPropInfo* p,
                                                                  TSuperXalObject* father) {
    auto what = [p] { return "property [" + p->Name + "]"; };
    switch (tag) {
        case QDLBIN_TAG_INTEGER: SetOrdinal(o, p, Int32For(p, x.C.ReadInt32())); return;
        case QDLBIN_TAG_BYTE: SetOrdinal(o, p, x.C.ReadByte()); return;
        case QDLBIN_TAG_WORD: SetOrdinal(o, p, x.C.ReadWord()); return;
        case QDLBIN_TAG_INT64: SetOrdinal(o, p, x.C.ReadInt64()); return;
        case QDLBIN_TAG_BOOLEAN: {
            const uint8_t b = x.C.ReadByte();
            if (b > 1) Damaged("a Boolean of value " + std::to_string(b));
            SetOrdinal(o, p, b);
            return;
        }
        case QDLBIN_TAG_FLOAT: SetFloat(o, p, x.C.ReadSingle()); return;
        case QDLBIN_TAG_DATE: SetFloat(o, p, x.C.ReadDouble()); return;
        case QDLBIN_TAG_EXTENDED: SetFloat(o, p, double(x.C.ReadExtended())); return;
        case QDLBIN_TAG_STRING: {
            const std::string s = ReadString(x);
            // A char travels as a string of one byte: `A` is stored as 65, while an empty string
            // or two bytes are refused as damaged.
            if (p->Kind == TXalPropKind::Char) {
                if (s.size() != 1) Damaged("a char property given " + std::to_string(s.size()) + " characters");
                SetOrdinal(o, p, uint8_t(s[0]));
            } else if (p->Kind == TXalPropKind::String) {
                Guarded(p->Name, [&] { p->Accessor->SetStr(o, s); });
            } else if (p->Kind == TXalPropKind::Variant) {
                Guarded(p->Name, [&] { p->Accessor->SetVariant(o, TXalVariant::FromString(s)); });
            } else {
                Stale(what() + " of " + Described(o) + " is not a text any more");
            }
            return;
        }
        case QDLBIN_TAG_VARIANT: {
            TXalVariant v;
            const uint8_t type = x.C.ReadByte();
            switch (type) {
                case 1: v = TXalVariant::FromInt(x.C.ReadInt64()); break;
                case 2: v = TXalVariant::FromFloat(x.C.ReadDouble()); break;
                case 3: {
                    const uint8_t b = x.C.ReadByte();
                    if (b > 1) Damaged("a Boolean of value " + std::to_string(b));
                    v = TXalVariant::FromBool(b != 0);
                    break;
                }
                case 4: v = TXalVariant::FromString(ReadString(x)); break;
                default: Damaged("a variant of unknown type " + std::to_string(type));
            }
            // Tested after the payload is read, so an unknown inner type is reported as damaged
            // before a changed property is reported as stale.
            if (p->Kind != TXalPropKind::Variant) Stale(what() + " of " + Described(o) + " is not a variant any more");
            Guarded(p->Name, [&] { SetPropValueFromVariant(o, p, v); });
            return;
        }
        case QDLBIN_TAG_INTEGERLIST: {
            TOwned v(x, ReadIntegerList(x));
            StoreInto(x, o, p, v);
            return;
        }
        case QDLBIN_TAG_SINGLELIST: {
            TOwned v(x, ReadSingleList(x));
            StoreInto(x, o, p, v);
            return;
        }
        case QDLBIN_TAG_STRINGLIST: {
            TOwned v(x, ReadStringList(x));
            StoreInto(x, o, p, v);
            return;
        }
        case QDLBIN_TAG_OBJECTLIST: {
            // Objects in the list get `o` as their father, unlike an embedded object, which gets
            // the father of `o`. If A holds a list with B, and B embeds C, the father of both B
            // and C is A.
            TOwned v(x, ReadList(x, o, nullptr, p->OwnsItems(), DeclaredContainer(p, TNewList::StaticClass())));
            StoreInto(x, o, p, v);
            return;
        }
        case QDLBIN_TAG_DICO: {
            TOwned v(x, ReadDictionary(x, o, p->OwnsItems(), DeclaredContainer(p, TXalDico::StaticClass())));
            StoreInto(x, o, p, v);
            return;
        }
        case QDLBIN_TAG_FORMATIONLIST: {
            TOwned v(x, ReadFormationList(x, o));
            StoreInto(x, o, p, v);
            return;
        }
        case QDLBIN_TAG_EMBEDDED_OBJECT: {
            // The nested object has the father of the object that holds it.
            TOwned v(x, ReadObject(x, father, true));
            StoreInto(x, o, p, v);
            return;
        }
        case QDLBIN_TAG_RECORD_REF: {
            const int32_t record = x.C.ReadInt32();
            if (record < 0) Damaged("a reference names record " + std::to_string(record));
            // An owning property is refused because the record already belongs to the load
            // instance; storing it there would give the object two owners.
            if (p->Kind != TXalPropKind::Object || p->OwnsObject())
                Stale(what() + " of " + Described(o) + " does not refer to objects any more");
            // An earlier record is complete and is stored at once. A later one waits until Run has
            // read them all, which needs `o` to be still alive then.
            if (size_t(record) < x.Records.size()) StoreRecordRef(o, p, x.Records[size_t(record)]);
            // Only a top-level object is sure to outlive the read of the later records.
            else if (x.Depth == 1) x.LaterRecords.push_back({o, p, record});
            else Damaged("a nested object refers to the later record " + std::to_string(record));
            return;
        }
        case QDLBIN_TAG_NAMEREF:
        case QDLBIN_TAG_REFERENCE: {
            // The current namespace goes with the corrector because it will have been popped by
            // the time the name is resolved.
            const std::string name = ReadName(x);
            // A name already registered is set at once, as the text loader sets it; the others
            // are set when the load instance resolves its references.
            if (!StoreFoundReference(o, p, name)) x.Instance->AddNameCorrector(CurrentNamespace(x), name, p->Name, o);
            return;
        }
        case QDLBIN_TAG_FATHER: {
            if (p->Kind != TXalPropKind::Object || p->OwnsObject())
                Stale(what() + " of " + Described(o) + " cannot hold the object's father");
            // A top-level record has no father, so the property keeps the value that the new
            // object gave it.
            if (!father) return;
            bool stored = false;
            Guarded(p->Name, [&] { stored = XalStoreObjectProp(o, p, father); });
            if (!stored) Stale(what() + " of " + Described(o) + " does not take its father " + Described(father));
            return;
        }
        default: Damaged("tag " + std::to_string(tag) + " is not a value of " + what());
    }
}

void TQDLDatabaseHelperBinaireVersionNonOptim_Load::ReadExtra(TContext& x, int tag, TSuperXalObject* o, const TXalExtraPropInfo* p) {
    auto what = [p] { return "property [" + p->Name + "]"; };
    // Runs before the payload is read. It checks both that the property still has the kind the tag
    // stands for and that something can take the value.
    auto need = [&](TXalExtraKind k) {
        if (p->Kind != k) Stale(what() + " of " + Described(o) + " is of another kind now");
        if (!ExtraWritable(o, p)) Stale(what() + " of " + Described(o) + " cannot be written any more");
    };
    // Sized for the largest value, a matrix of 16 floats. It starts at zero so that a shorter
    // payload leaves the rest defined, which the RGB case relies on.
    uint8_t raw[64] = {};
    auto rawValue = [&](TXalExtraKind k, size_t n) {
        need(k);
        x.C.ReadRaw(raw, n);
        Guarded(p->Name, [&] { XalWriteExtraProp(o, p, raw); });
    };
    switch (tag) {
        case QDLBIN_TAG_VECTOR: rawValue(TXalExtraKind::Vector, 12); return;
        case QDLBIN_TAG_MATRIX: rawValue(TXalExtraKind::Matrix, 64); return;
        case QDLBIN_TAG_VERTEX: rawValue(TXalExtraKind::Vertex, 32); return;
        case QDLBIN_TAG_TRIPLEINT: rawValue(TXalExtraKind::TripleInt, 12); return;
        case QDLBIN_TAG_RGB: rawValue(TXalExtraKind::RGB, 12); return;  // the fourth float stays 0
        case QDLBIN_TAG_RGBA: rawValue(TXalExtraKind::RGBA, 16); return;
        case QDLBIN_TAG_D3DCOLOR_NOALPHA: {
            need(TXalExtraKind::D3DColorNoAlpha);
            const uint32_t c = x.C.ReadUInt24();
            Guarded(p->Name, [&] { XalWriteExtraProp(o, p, &c); });
            return;
        }
        case QDLBIN_TAG_D3DCOLOR: {
            need(TXalExtraKind::D3DColor);
            const uint32_t c = uint32_t(x.C.ReadInt32());
            Guarded(p->Name, [&] { XalWriteExtraProp(o, p, &c); });
            return;
        }
        case QDLBIN_TAG_BYTEPACKET:
        case QDLBIN_TAG_COUNTED_BYTEPACKET: {
            // The counted form has an element count in front of the byte count; the plain one is
            // given an element count of 0. The byte count is checked against the data left before
            // the bytes are taken.
            const bool counted = tag == QDLBIN_TAG_COUNTED_BYTEPACKET;
            need(counted ? TXalExtraKind::BytePacketCount : TXalExtraKind::BytePacket);
            const int32_t elements = counted ? x.C.ReadInt32() : 0;
            const int32_t n = x.C.CheckCount(x.C.ReadInt32(), 1);
            const uint8_t* bytes = x.C.Take(size_t(n));
            TOwned packet(x, TXALBBytePacket::CreateFromData(bytes, n));
            static_cast<TXALBBytePacket*>(packet.Get())->ElementCount = elements;
            // The setter copies what it keeps.
            Guarded(p->Name, [&] { SetObjectExtraProp(o, p, packet.Get()); });
            return;
        }
        case QDLBIN_TAG_CLASSREF: {
            need(TXalExtraKind::ClassRef);
            // The class is just named and not built, so it is taken from the dictionary without
            // the filter that CheckedClass applies to objects.
            TXalClassRef cls = ClassOfIndex(x, ReadClassIndex(x));
            Guarded(p->Name, [&] { SetClassRefProp(o, p, cls); });
            return;
        }
        case QDLBIN_TAG_NIL:
            need(TXalExtraKind::ClassRef);
            Guarded(p->Name, [&] { SetClassRefProp(o, p, nullptr); });
            return;
        case QDLBIN_TAG_STRINGLIST: {
            need(TXalExtraKind::StringList);
            TOwned list(x, ReadStringList(x));
            Guarded(p->Name, [&] { SetObjectExtraProp(o, p, list.Get()); });
            return;
        }
        case QDLBIN_TAG_OBJECTLIST: {
            need(TXalExtraKind::ObjectList);
            // The names are collected with their positions because this list is temporary: a
            // corrector made on it would later write into a released list.
            std::vector<std::pair<int, std::string>> names;
            TOwned list(x, ReadList(x, o, &names, true));
            x.Instance->TakeBackObjects(list.Get());
            Guarded(p->Name, [&] { SetObjectExtraProp(o, p, list.Get()); });
            // The setter copied the list: the values it owned go to the list the property keeps,
            // and names not found yet are corrected there.
            XalHandOverOwnedItems(list.Get(), GetObjectExtraProp(o, p));
            if (!names.empty()) {
                auto* kept = dynamic_cast<TNewList*>(GetObjectExtraProp(o, p));
                // A corrector is added when the property keeps a list of its own. The positions
                // still fit there, since ReadList left an empty place for each name.
                if (kept && kept != list.Get())
                    for (const auto& [position, name] : names) x.Instance->AddListCorrector(kept, position, CurrentNamespace(x), name);
            }
            return;
        }
        case QDLBIN_TAG_EXTRA_REFERENCE: {
            const std::string name = ReadName(x);
            // Unlike a published reference, this one is not looked up at once; it waits for the
            // instance to resolve its names, even when the name is already registered.
            x.Instance->AddNameCorrector(CurrentNamespace(x), name, p->Name, o);
            return;
        }
        default: Damaged("tag " + std::to_string(tag) + " is not a value of " + what());
    }
}

// ---- items and containers ----
TSuperXalObject* TQDLDatabaseHelperBinaireVersionNonOptim_Load::ReadItem(TContext& x, TSuperXalObject* owner, std::string* name,
                                                                         bool* isName, bool ownsItems, bool* shared) {
    *shared = false;
    // Besides the item, the answer has two flags: `isName` says that the slot is empty until a
    // corrector fills it, `shared` that the item is a record the container must not adopt. A nil
    // item leaves both false.
    TDepthGuard depth(x);
    *isName = false;
    const int tag = ReadTag(x);
    // Payloads are read before a value is made, so a short read leaves nothing behind.
    switch (tag) {
        case QDLBIN_TAG_INTEGER: {
            const int32_t v = x.C.ReadInt32();
            auto* r = XalNew<TMemXALBInteger>();
            r->FValue = v;
            return Held(r, ownsItems);
        }
        case QDLBIN_TAG_BYTE:
        case QDLBIN_TAG_WORD: {
            // The narrow tags just save space: a byte, a word and a 32-bit integer all give the
            // same kind of value, so the stored width is not kept.
            const int32_t v = tag == QDLBIN_TAG_BYTE ? x.C.ReadByte() : x.C.ReadWord();
            auto* r = XalNew<TMemXALBInteger>();
            r->FValue = v;
            return Held(r, ownsItems);
        }
        case QDLBIN_TAG_INT64: {
            const int64_t v = x.C.ReadInt64();
            auto* r = XalNew<TMemXALBInt64>();
            r->FValue = v;
            return Held(r, ownsItems);
        }
        case QDLBIN_TAG_FLOAT:
        case QDLBIN_TAG_EXTENDED: {
            const long double v = tag == QDLBIN_TAG_FLOAT ? x.C.ReadSingle() : x.C.ReadExtended();
            auto* r = XalNew<TMemXALBExtended>();
            r->FValue = v;
            return Held(r, ownsItems);
        }
        case QDLBIN_TAG_BOOLEAN: {
            const uint8_t b = x.C.ReadByte();
            if (b > 1) Damaged("a Boolean of value " + std::to_string(b));
            auto* r = XalNew<TMemXALBBoolean>();
            r->FValue = b != 0;
            return Held(r, ownsItems);
        }
        case QDLBIN_TAG_STRING: {
            // A typed value writes its text with a 32-bit length in every form.
            std::string v = x.C.ReadString32();
            auto* r = XalNew<TMemXALBString>();
            r->FValue = std::move(v);
            return Held(r, ownsItems);
        }
        case QDLBIN_TAG_DATE: {
            const double v = x.C.ReadDouble();
            auto* r = XalNew<TMemXALBDate>();
            r->FValue = v;
            return Held(r, ownsItems);
        }
        case QDLBIN_TAG_VERTEX: {
            uint32_t w[8];
            x.C.ReadRaw(w, sizeof w);
            auto* r = XalNew<TMemXALBVertex>();
            std::copy(w, w + 8, r->FValue);
            return Held(r, ownsItems);
        }
        case QDLBIN_TAG_VECTOR: {
            float f[3];
            x.C.ReadRaw(f, sizeof f);
            auto* r = XalNew<TMemXALBVector>();
            r->FValue = {f[0], f[1], f[2]};
            return Held(r, ownsItems);
        }
        case QDLBIN_TAG_MATRIX: {
            float f[16];
            x.C.ReadRaw(f, sizeof f);
            auto* r = XalNew<TMemXALBMatrix4x4>();
            static_assert(sizeof r->FValue.m == sizeof f);
            std::memcpy(r->FValue.m, f, sizeof f);
            return Held(r, ownsItems);
        }
        case QDLBIN_TAG_TRIPLEINT: {
            int32_t v[3];
            x.C.ReadRaw(v, sizeof v);
            auto* r = XalNew<TMemXALBTripleInteger>();
            std::copy(v, v + 3, r->FValue);
            return Held(r, ownsItems);
        }
        case QDLBIN_TAG_RGB:
        case QDLBIN_TAG_RGBA: {
            float f[4];
            // Both tags take 16 bytes as items, whereas an RGB property in ReadExtra takes 12.
            // Sharing one size between the two readers would shift the cursor for whatever
            // follows.
            x.C.ReadRaw(f, sizeof f);
            TXALBRGB* r = tag == QDLBIN_TAG_RGB ? static_cast<TXALBRGB*>(XalNew<TMemXALBRGB>()) : XalNew<TMemXALBRGBA>();
            std::copy(f, f + 4, r->FValue);
            return Held(r, ownsItems);
        }
        case QDLBIN_TAG_D3DCOLOR_NOALPHA: {
            const uint32_t c = x.C.ReadUInt24();
            auto* r = XalNew<TMemXALBD3DRGB>();
            r->FColor = c;
            return Held(r, ownsItems);
        }
        case QDLBIN_TAG_D3DCOLOR: {
            const uint32_t c = uint32_t(x.C.ReadInt32());
            auto* r = XalNew<TMemXALBD3DRGBA>();
            r->FColor = c;
            return Held(r, ownsItems);
        }
        case QDLBIN_TAG_BYTEPACKET:
        case QDLBIN_TAG_COUNTED_BYTEPACKET: {
            const int32_t elements = tag == QDLBIN_TAG_COUNTED_BYTEPACKET ? x.C.ReadInt32() : 0;
            const int32_t n = x.C.CheckCount(x.C.ReadInt32(), 1);
            const uint8_t* bytes = x.C.Take(size_t(n));
            auto* r = XalNew<TMemBytePacket>();
            // Called for its refusal, before the bytes are allocated and copied; in a container
            // that owns its items it gives back the same pointer.
            Held(r, ownsItems);
            r->AllocBytes(n);
            if (n) std::memcpy(r->Bytes(), bytes, size_t(n));
            r->ElementCount = elements;
            return r;
        }
        case QDLBIN_TAG_INTEGERLIST:
        case QDLBIN_TAG_SINGLELIST:
        case QDLBIN_TAG_STRINGLIST:
        case QDLBIN_TAG_OBJECTLIST:
        case QDLBIN_TAG_DICO:
        case QDLBIN_TAG_FORMATIONLIST: {
            // A nested container owns its items as the one it stands in does.
            TSuperXalObject* c = tag == QDLBIN_TAG_INTEGERLIST  ? ReadIntegerList(x)
                                 : tag == QDLBIN_TAG_SINGLELIST ? ReadSingleList(x)
                                 : tag == QDLBIN_TAG_STRINGLIST ? ReadStringList(x)
                                 : tag == QDLBIN_TAG_OBJECTLIST ? static_cast<TSuperXalObject*>(ReadList(x, owner, nullptr, ownsItems))
                                 : tag == QDLBIN_TAG_DICO       ? static_cast<TSuperXalObject*>(ReadDictionary(x, owner, ownsItems))
                                                                : ReadFormationList(x, owner);
            // A container whose holder does not own it is listed with the load, which releases it.
            // One that is owned goes to its holder, where the caller adopts it.
            if (!ownsItems) x.Instance->AddLoadedObject(c);
            return c;
        }
        case QDLBIN_TAG_ANONYMOUS_OBJECT: {
            // ReadObject reads the tag itself, so the cursor goes back by one tag. This needs
            // TagSize to match what ReadTag consumed.
            x.C.Pos -= TagSize();
            TSuperXalObject* o = ReadObject(x, owner, true);
            // Notified with the other loaded objects; released by its container when it owns it.
            x.Instance->AddLoadedObject(o);
            // The object is listed for notification and also noted as owned, which makes the
            // rollback skip it; its container would otherwise release it a second time.
            if (ownsItems) x.Instance->NoteOwnedByContainer(o);
            return o;
        }
        case QDLBIN_TAG_NAMEREF:
        case QDLBIN_TAG_REFERENCE:
            *name = ReadName(x);
            *isName = true;
            return nullptr;
        case QDLBIN_TAG_RECORD_REF: {
            // Only an earlier record: the container may be gone before the later ones are read.
            const int32_t record = x.C.ReadInt32();
            // The record being read is not in Records yet, so an item can refer neither to it nor
            // to those after it. While record 3 is read, 0 to 2 are accepted.
            if (record < 0 || size_t(record) >= x.Records.size())
                Damaged("an item refers to record " + std::to_string(record) + " of the " + std::to_string(x.Records.size()) +
                        " read");
            *shared = true;
            return x.Records[size_t(record)];
        }
        case QDLBIN_TAG_NIL: return nullptr;
        default: Damaged("tag " + std::to_string(tag) + " is not a list item");
    }
}

TNewList* TQDLDatabaseHelperBinaireVersionNonOptim_Load::ReadList(TContext& x, TSuperXalObject* owner,
                                                                  std::vector<std::pair<int, std::string>>* names,
                                                                  bool ownsItems, TXalClassRef declared) {
    TDepthGuard depth(x);
    // An item takes at least its tag, so a count larger than the bytes left could hold is refused
    // before capacity is reserved for it.
    const int32_t n = x.C.CheckCount(x.C.ReadInt32(), TagSize());
    TOwned list(x, declared ? declared->Create() : XalNew<TNewList>());
    auto* l = static_cast<TNewList*>(list.Get());
    if (n >= 2) l->SetCapacity(n);
    for (int32_t i = 0; i < n; ++i) {
        std::string name;
        bool isName = false;
        // Every item read is made for the list; names come later, through correctors.
        bool shared = false;
        TSuperXalObject* item = ReadItem(x, owner, &name, &isName, ownsItems, &shared);
        // An empty place is added for a name too, so positions stay in step. For an object, a name
        // and an integer, the corrector gets position 1 and the integer stands at 2.
        l->Add(item);
        if (ownsItems && !shared) l->AdoptItem(item);
        if (!isName) continue;
        // With `names` the caller makes the correctors itself, on a list that will last; otherwise
        // they are bound to this list.
        if (names) names->emplace_back(i, name);
        else x.Instance->AddListCorrector(l, i, CurrentNamespace(x), name, ownsItems);
    }
    return static_cast<TNewList*>(list.Release());
}

TXalDico* TQDLDatabaseHelperBinaireVersionNonOptim_Load::ReadDictionary(TContext& x, TSuperXalObject* owner, bool ownsItems,
                                                                        TXalClassRef declared) {
    TDepthGuard depth(x);
    // The smallest entry is a one-byte key length and an item tag, which bounds the count by the
    // data left. The table then gets between 3 and 65536 slots: a count of 1 gives 3 and a count
    // of 100000 gives 65536.
    const int32_t n = x.C.CheckCount(x.C.ReadInt32(), TagSize() + 1);
    // A table as large as the count (most maps hold a few entries: a few slots, a small block
    // to free), growing past it for a map that gets more later; the count is bounded by the
    // bytes left, the table by a cap. A declared map class keeps the table it makes.
    TOwned dico(x, declared ? declared->Create() : XalNew<TXalDico>(std::clamp(n, 3, 65536)));
    auto* d = static_cast<TXalDico*>(dico.Get());
    if (!declared) d->SetGrowing(true);
    for (int32_t i = 0; i < n; ++i) {
        // The key is copied once, into its node, straight from the data.
        const std::string_view key = ReadStringView(x);
        std::string name;
        bool isName = false;
        bool shared = false;
        TSuperXalObject* item = ReadItem(x, owner, &name, &isName, ownsItems, &shared);
        d->AddNameData(key, TStDictionary::NameHash(key), item);
        if (ownsItems && !shared) d->AdoptItem(item);
        // The correction is bound to the key and not to a position. The key is copied because the
        // view points into the data, which may be gone when the names are resolved.
        if (isName) x.Instance->AddDicoCorrector(d, std::string(key), CurrentNamespace(x), name, ownsItems);
    }
    return static_cast<TXalDico*>(dico.Release());
}

TSuperXalObject* TQDLDatabaseHelperBinaireVersionNonOptim_Load::ReadFormationList(TContext& x, TSuperXalObject* owner) {
    // This class is chosen by the data, so it passes the same filter as an object's class and must
    // also be a kind of TFormationListBase before the cast below.
    TXalClassRef cls = CheckedClass(x, ReadClassIndex(x));
    if (!cls->InheritsFrom(TFormationListBase::StaticClass()) || cls->IsAbstract())
        Damaged("class [" + cls->ClassName() + "] is not a formation list");
    std::vector<std::pair<int, std::string>> names;  // a formation list holds no names
    // Its members are killable objects: the load holds them, as before they join the list.
    TOwned items(x, ReadList(x, owner, &names, false));
    TOwned f(x, cls->Create());
    auto* formation = static_cast<TFormationListBase*>(f.Get());
    auto* l = static_cast<TNewList*>(items.Get());
    // Members are added at the end in stored order. Empty places and items that are not
    // TKillableXalObject are passed over, so the formation may be shorter than the stored list.
    for (int i = 0; i < l->GetCount(); ++i)
        if (auto* m = dynamic_cast<TKillableXalObject*>(l->GetItem(i))) formation->AddLast(m);
    return f.Release();
}

TSuperXalObject* TQDLDatabaseHelperBinaireVersionNonOptim_Load::ReadIntegerList(TContext& x) {
    // The check covers all n values of 4 bytes, so the loop cannot run out of data once the list
    // is made. That is why the list needs no TOwned, here and in ReadSingleList.
    const int32_t n = x.C.CheckCount(x.C.ReadInt32(), 4);
    auto* l = XalNew<TIntegerList>();
    if (n >= 2) l->SetCapacity(n);
    for (int32_t i = 0; i < n; ++i) l->Add(x.C.ReadInt32());
    return l;
}

TSuperXalObject* TQDLDatabaseHelperBinaireVersionNonOptim_Load::ReadSingleList(TContext& x) {
    const int32_t n = x.C.CheckCount(x.C.ReadInt32(), 4);
    auto* l = XalNew<TSingleList>();
    if (n >= 2) l->SetCapacity(n);
    for (int32_t i = 0; i < n; ++i) l->Add(x.C.ReadSingle());
    return l;
}

TSuperXalObject* TQDLDatabaseHelperBinaireVersionNonOptim_Load::ReadStringList(TContext& x) {
    // The smallest string is its bare length field: 1 byte in the form with one-byte tags, 4 in
    // the other. Unlike the number lists, this one can still run short in the middle of a string,
    // so TOwned holds it until it is complete.
    const int32_t n = x.C.CheckCount(x.C.ReadInt32(), TagSize() == 1 ? 1 : 4);
    TOwned list(x, XalNew<TNewStringList>());
    auto* l = static_cast<TNewStringList*>(list.Get());
    l->SetCapacity(n);
    for (int32_t i = 0; i < n; ++i) l->Add(ReadString(x));
    return list.Release();
}
