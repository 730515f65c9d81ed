/*
 * Puts typed keys and values on one string-keyed hash table: the node's Data pointer carries an
 * object, a list index, an integer or a count. Updates look a key up first and reuse the same
 * built key for the change. Two pieces of global state stand beside the tables: the keep marks,
 * which are compared with a generation number, and the one installed visitor set of a resource
 * enumeration.
 */
#include "foundation/containers/XalDico.h"

#include "foundation/services/FoundationImports.h"

#include "foundation/containers/NewList.h"
#include "foundation/text/NewStringList.h"

XAL_IMPLEMENT_CLASS(TXalDico)
XAL_IMPLEMENT_CLASS(TXalDicoForFlag)
XAL_IMPLEMENT_CLASS(TXalDicoString)
XAL_IMPLEMENT_CLASS(TObjectToIntegerDico)
XAL_IMPLEMENT_CLASS(TXalSet)
XAL_IMPLEMENT_CLASS(TXalDicoClassType)
XAL_IMPLEMENT_CLASS(TXalDico_FillNewSL_Iterator)
XAL_IMPLEMENT_CLASS(TSuperXalObjectFlaged)
XAL_IMPLEMENT_CLASS(TFillRessourceDico)

namespace {
bool gInLoadRelease = false;
// The mark that means kept now. It is never 0, because 0 in an object means not kept.
uint32_t gKeepGeneration = 1;
size_t gKeptCount = 0;
TFillRessourceDico* gInstalledVisitor = nullptr;
}  // namespace

// ---- TXalDico ----

TSuperXalObject* TXalDico::FindBufferUpper(const TXalStringBuffer& key) {
    if (&key == &KeyBuffer()) {
        KeyBuffer().MakeUpperCase();
        return FindKeyObject(key);
    }
    return FindKeyObject(NameKey(key.View()));
}

void TXalDico::AddOrReplace(std::string_view name, TSuperXalObject* obj) {
    void* d;
    TXalStringBuffer& key = NameKey(name);
    if (FindKey(key, d)) SetValueBuffer(key, obj);  // the found node is now first in its bucket
    else AddKey(key, obj);
}

void TXalDico::Store(std::string_view name, TSuperXalObject* obj) {
    void* d = nullptr;
    TXalStringBuffer& key = NameKey(name);
    // An entry holding nil is not replaced: storing an object then adds a newer entry, which is
    // the one found from then on, and storing nil leaves the old entry where it is.
    const bool present = FindKey(key, d) && d != nullptr;
    if (obj) {
        if (present) SetValueBuffer(key, obj);
        else AddKey(key, obj);
    } else if (present) {
        Delete(key);
    }
}

void TXalDico::ClearAndFree() {
    ForEachNode([](TStDictNode* n) {
        XalFree(static_cast<TSuperXalObject*>(n->Data));
        // The walk goes on after the object is freed, so the node must not keep its address until
        // Clear.
        n->Data = nullptr;
        return true;
    });
    Clear();
}

TStDictNode* TXalDico::Iterate() {
    return ForEachNode([this](TStDictNode* n) {
        bool cont = true;
        if (IteratorMethod.Code) IteratorMethod.Code(IteratorMethod.Object, this, n, cont);
        return cont;
    });
}

void TXalDico::FillStringList(TNewStringList* list) {
    list->Clear();
    auto* it = XalNew<TXalDico_FillNewSL_Iterator>();
    it->List = list;
    // The walk borrows the public IteratorMethod, so the caller's own method is put back on both
    // the normal and the exception path, and the helper object is freed on both.
    const TXalDicoIteratorMethod saved = IteratorMethod;
    IteratorMethod.Object = it;
    IteratorMethod.Code = [](void* self, TXalDico* d, TStDictNode* n, bool& cont) {
        static_cast<TXalDico_FillNewSL_Iterator*>(self)->Visit(d, n, cont);
    };
    try {
        Iterate();
    } catch (...) {
        IteratorMethod = saved;
        XalFree(it);
        throw;
    }
    IteratorMethod = saved;
    XalFree(it);
}

void TXalDico::FillStringListFromDico(TXalDico* dico, TNewStringList* list) {
    list->Clear();
    dico->ForEachNode([list](TStDictNode* n) {
        list->AddObject(n->Name, static_cast<TSuperXalObject*>(n->Data));
        return true;
    });
}

TNewStringList* TXalDico::GetNameList() {
    auto* l = XalNew<TNewStringList>();
    FillStringList(l);
    return l;
}

TNewList* TXalDico::GetObjectList() {
    auto* l = XalNew<TNewList>(FCount);
    FillObjectList(l);
    return l;
}

void TXalDico::FillObjectList(TNewList* list) {
    list->Clear();
    ForEachNode([list](TStDictNode* n) {
        list->Add(static_cast<TSuperXalObject*>(n->Data));
        return true;
    });
}

TColBlock* TXalDico::SaveToQDL(const std::string& name) {
    if (const TDicoSaveToQDLFn save = FoundationImports().DicoSaveToQDLHook) return save(this, name);
    return TStDictionary::SaveToQDL(name);
}


void TXalDico_FillNewSL_Iterator::Visit(TXalDico*, TStDictNode* node, bool&) {
    List->AddObject(node->Name, static_cast<TSuperXalObject*>(node->Data));
}

// ---- TXalDicoString ----

TXalDicoString::TXalDicoString(int hashSize) : TStDictionary(hashSize) { FValues = XalNew<TNewStringList>(); }

TXalDicoString::~TXalDicoString() { XalFree(FValues); }

void TXalDicoString::ReleaseResources() {
    // Set to nil as well, because the destructor frees FValues again.
    XalFreeAndNil(FValues);
    TStDictionary::ReleaseResources();
}

void TXalDicoString::AddString(std::string_view name, const std::string& value) {
    // Data holds the position of the value in FValues, not a pointer to it, so reordering or
    // deleting strings there would make names answer other values.
    const int index = FValues->Add(value);
    AddByName(name, reinterpret_cast<void*>(intptr_t(index)));
}

bool TXalDicoString::FindString(std::string_view name, std::string& value) {
    void* d;
    // The first value has index 0, which is stored as a nil Data, so only the result of FindKey
    // tells whether the name is present.
    if (!FindKey(NameKey(name), d)) return false;
    value = FValues->GetString(int(reinterpret_cast<intptr_t>(d)));
    return true;
}

// ---- TObjectToIntegerDico ----

bool TObjectToIntegerDico::Find(const void* obj, intptr_t& n) {
    void* d;
    // n stays untouched when the object is absent; Get relies on this for its 0.
    if (!FindKey(PointerKey(obj), d)) return false;
    n = reinterpret_cast<intptr_t>(d);
    return true;
}

// ---- TXalSet ----

TXalStringBuffer& TXalSet::NumberKey(int64_t n) {
    // The key lives in the shared buffer and AppendInt adds to what is there, so it is cleared
    // first. The returned reference is good only until the buffer is filled again.
    TXalStringBuffer& k = KeyBuffer();
    k.Clear();
    k.AppendInt(n);
    return k;
}

bool TXalSet::Contains(int64_t n) {
    void* d;
    return FindKey(NumberKey(n), d);
}

void TXalSet::Include(int64_t n) {
    void* d;
    TXalStringBuffer& key = NumberKey(n);
    // The count itself is kept in the Data pointer: the first Include(7) stores 1, the second
    // reads 1 and stores 2.
    if (FindKey(key, d)) SetValueBuffer(key, reinterpret_cast<void*>(reinterpret_cast<intptr_t>(d) + 1));
    else AddKey(key, reinterpret_cast<void*>(intptr_t(1)));
}

intptr_t TXalSet::CountOf(int64_t n) {
    void* d;
    return FindKey(NumberKey(n), d) ? reinterpret_cast<intptr_t>(d) : 0;
}

// ---- TSuperXalObjectFlaged ----

bool TSuperXalObjectFlaged::IsInLoadRelease() const { return gInLoadRelease; }

void TSuperXalObjectFlaged::RegisterFlaged() {
    if (FKeptGeneration == gKeepGeneration) return;
    FKeptGeneration = gKeepGeneration;
    ++gKeptCount;
}

void TSuperXalObjectFlaged::ReleaseResources() {
    // Only marks of the current generation are in the count, so an object kept before the last
    // FreeKeepSet leaves it alone. Clearing the mark stops a second release from lowering the
    // count again.
    if (FKeptGeneration == gKeepGeneration) --gKeptCount;
    FKeptGeneration = 0;
    TSuperXalObject::ReleaseResources();
}

void TSuperXalObjectFlaged::SetInLoadRelease(bool on) { gInLoadRelease = on; }

size_t TSuperXalObjectFlaged::KeptCount() { return gKeptCount; }

bool TSuperXalObjectFlaged::IsKept(const TSuperXalObject* o) {
    // The class test must come before the cast below; with nothing kept, even that test is spared.
    if (!o || gKeptCount == 0 || !o->GetClassType()->InheritsFrom(StaticClass())) return false;
    return static_cast<const TSuperXalObjectFlaged*>(o)->FKeptGeneration == gKeepGeneration;
}

void TSuperXalObjectFlaged::FreeKeepSet() {
    // A new generation makes the current marks stale without visiting the objects. On wrapping, 0
    // is skipped because it is the mark of an object that is not kept.
    if (++gKeepGeneration == 0) gKeepGeneration = 1;
    gKeptCount = 0;
}

// ---- TFillRessourceDico ----

TFillRessourceDico::~TFillRessourceDico() {
    // The visitor holds a bare pointer to this set, so it must go before the set does. If another
    // set has been installed since, that one stays.
    if (gInstalledVisitor == this) Uninstall();
}

void TFillRessourceDico::ReleaseResources() {
    if (gInstalledVisitor == this) Uninstall();
    TXalDico::ReleaseResources();
}

bool TFillRessourceDico::Visit(TSuperXalObject* o) {
    if (ContainsPointer(o)) return false;
    AddByPointer(o, o);
    return true;
}

void TFillRessourceDico::Install() {
    gInstalledVisitor = this;
    SetRessourceVisitor([](TSuperXalObject* o, void* ctx) { return static_cast<TFillRessourceDico*>(ctx)->Visit(o); },
                        this);
}

void TFillRessourceDico::Uninstall() {
    gInstalledVisitor = nullptr;
    SetRessourceVisitor(nullptr, nullptr);
}
