/*
 * Builds the text keys of the reference records and carries out the binary reader's delayed
 * fix-ups. Each Correct takes its target, looks the name up in the global database within its
 * namespace, and stores the result in a property, a list slot or a map key. Property fix-ups copy
 * a value and let the found object go; list and map fix-ups keep the object itself, so ownership
 * has to be passed on.
 */
#include "qdl/db/NotationPointee.h"

#include <cstdint>

#include "foundation/containers/NewList.h"
#include "foundation/containers/XalDico.h"
#include "foundation/object/ObjectPropertyExplorer.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/model/QDLPropertyAccess.h"

XAL_IMPLEMENT_CLASS(TNotationPointeeInfo)
XAL_IMPLEMENT_CLASS(TNotationPointeeListInfo)
XAL_IMPLEMENT_CLASS(TNotationPointeeDicoInfo)
XAL_IMPLEMENT_CLASS(TNotationPointee_LoadQDLBin_Common)
XAL_IMPLEMENT_CLASS(TNotationPointee_LoadQDLBin)
XAL_IMPLEMENT_CLASS(TNotationPointeeXalvor_LoadQDLBin)
XAL_IMPLEMENT_CLASS(TNotationPointeeList_LoadQDLBin)
XAL_IMPLEMENT_CLASS(TNotationPointeeDico_LoadQDLBin)

namespace {
std::string Address(const void* p) { return std::to_string(reinterpret_cast<uintptr_t>(p)); }

// Fix-ups look names up without showing anything.
TBuiltObject Lookup(const std::string& name, const std::string& ns) {
    TQDLDatabase* db = TQDLDatabase::Global();
    return db ? db->FindInNamespace(name, ns) : TBuiltObject();
}
}  // namespace

// The mark tells the kinds of key apart: position 3 of a list at address 4096 gives "4096*3",
// while a property key has "$" between two addresses. Keys hold addresses, so they mean something
// only while the owner stays where it is.
std::string PropertyReferenceKey(const TSuperXalObject* o, const TXalPropInfo* prop) {
    return Address(o) + "$" + Address(prop);
}
std::string ExtraPropertyReferenceKey(const TSuperXalObject* o, const TXalExtraPropInfo* prop) {
    return Address(o) + "\xA3" + Address(prop);
}
std::string ListReferenceKey(const TNewList* list, int position) { return Address(list) + "*" + std::to_string(position); }
std::string DicoReferenceKey(const TXalDico* dico, const std::string& key) { return Address(dico) + "!" + key; }

void TNotationPointee_LoadQDLBin::Correct() {
    TSuperXalObject* target = GetTarget();
    if (!target || !Prop) return;
    // The name is registered before the look-up, so this happens whether or not anything is found.
    TQDLDatabase_Load::RegisterDottedName(Name, Namespace, LoadInstance);
    // A value made by the look-up is released with the TBuiltObject once copied in.
    const TBuiltObject found = Lookup(Name, Namespace);
    SetPropertyFromValue(target, Prop, found.Get());
}

void TNotationPointeeXalvor_LoadQDLBin::Correct() {
    TSuperXalObject* target = GetTarget();
    if (!target || !ExtraProp) return;
    TQDLDatabase_Load::RegisterDottedName(Name, Namespace, LoadInstance);
    const TBuiltObject found = Lookup(Name, Namespace);
    SetExtraPropertyFromValue(target, ExtraProp, found.Get());
}

void TNotationPointeeList_LoadQDLBin::Correct() {
    auto* list = static_cast<TNewList*>(GetTarget());
    if (!list) return;
    TBuiltObject found = Lookup(Name, Namespace);
    // Ownership must be asked before Release, which gives it up. An object made by the look-up
    // belongs to nobody else, so it is handed to the load instance, while one that was merely
    // found is left to its owner.
    const bool made = found.IsOwned();
    TSuperXalObject* item = found.Release();
    if (made && LoadInstance) LoadInstance->AddLoadedObject(item);
    // The slot is replaced, not inserted, so the list must already have its full length; a
    // position outside it is skipped.
    if (Position >= 0 && Position < list->GetCount()) list->SetItem(Position, item);
}

void TNotationPointeeDico_LoadQDLBin::Correct() {
    auto* dico = static_cast<TXalDico*>(GetTarget());
    if (!dico) return;
    TBuiltObject found = Lookup(Name, Namespace);
    const bool made = found.IsOwned();
    TSuperXalObject* item = found.Release();
    if (made && LoadInstance) LoadInstance->AddLoadedObject(item);
    // A name that was not found still gets its key, with nil as the value.
    dico->Add(Key, item);
}
