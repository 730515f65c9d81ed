/*
 * Keeps the unit factories' entries and creates units from them. LoadUsineDFM reads the file's
 * objects, and AssignLoadedUsineDFM deep-copies them into the collections held by UnitsContext,
 * from collection to entry to component to warrior item. Key binding and unit creation then read
 * only those copies, addressing an entry by factory index and entry index. The collections must
 * exist before anything is copied into them, and the loaded objects are released after the
 * collections.
 */
#include "units/usine/UsineDFM.h"

#include <cctype>

#include "effects/EffectsImports.h"
#include "effects/conditions/ConditionServices.h"
#include "effects/types/TypeWarrior.h"
#include "foundation/containers/NewList.h"
#include "foundation/services/XalLogger.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/files/DirectoryManagerData.h"
#include "units/UnitsContext.h"
#include "world/WorldContext.h"
#include "world/floors/Plancher.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/units/Camp.h"

// TypeWarriorName is not bound here, so it is not read as a property; Assign fills it from the
// source's TypeName.
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TWarriorCollectionItem)
void TWarriorCollectionItem::BindProperties(TPropertyBinder<TWarriorCollectionItem>& b) {
    b.prop("TypeWarriorInstance", &TWarriorCollectionItem::TypeWarriorInstance);
    b.prop("Nationalite", &TWarriorCollectionItem::Nationalite);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TUsineDFMComponent)
void TUsineDFMComponent::BindProperties(TPropertyBinder<TUsineDFMComponent>& b) {
    // The list and its items are declared as owned, which matches FreeOwnedList in
    // ReleaseResources.
    b.prop("WarriorCollection", &TUsineDFMComponent::WarriorCollection).owned().items(TXalItemOwnership::Owns);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TUsineDFMComponentCollectionItem)
void TUsineDFMComponentCollectionItem::BindProperties(TPropertyBinder<TUsineDFMComponentCollectionItem>& b) {
    b.prop("DFMComponent", &TUsineDFMComponentCollectionItem::DFMComponent).owned();
    b.prop("Multiplier", &TUsineDFMComponentCollectionItem::Multiplier);
    b.prop("Camp", &TUsineDFMComponentCollectionItem::Camp);
    b.prop("Nom", &TUsineDFMComponentCollectionItem::Nom);
    b.prop("ToucheShift", &TUsineDFMComponentCollectionItem::ToucheShift);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TUsineDFMComponentCollection)
void TUsineDFMComponentCollection::BindProperties(TPropertyBinder<TUsineDFMComponentCollection>& b) {
    b.prop("DFMCollection", &TUsineDFMComponentCollection::DFMCollection).owned().items(TXalItemOwnership::Owns);
}
XAL_IMPLEMENT_CLASS(TUsineDFM)
XAL_IMPLEMENT_CLASS(TUsineDFM_01)
XAL_IMPLEMENT_CLASS(TUsineDFM_02)
XAL_IMPLEMENT_CLASS(TUsineDFM_03)
XAL_IMPLEMENT_CLASS(TUsineDFM_04)

namespace {
// Frees every item of an owned list, then the list.
void FreeOwnedList(TNewList*& list) {
    // The items go before the list that leads to them. The pointer is taken by reference and ends
    // up null, so a repeated call does nothing.
    if (!list) return;
    list->ClearAndFree();
    XalFreeAndNil(list);
}
template <class T> T* ItemOf(const TNewList* list, int i) {
    // One guard for a null list, an index out of range and an item of another class: all give
    // null. The cast passes through TSuperXalObject so that dynamic_cast can check the real class.
    return list && i >= 0 && i < list->GetCount() ? dynamic_cast<T*>(static_cast<TSuperXalObject*>(list->GetItem(i)))
                                                  : nullptr;
}
}  // namespace

// ---- warrior item ----

void TWarriorCollectionItem::Assign(const TWarriorCollectionItem& source) {
    TypeWarriorName = source.TypeName();
    Nationalite = source.Nationalite;
    TypeWarriorInstance = source.TypeWarriorInstance;
    // The lookup runs only when there is a name but no type. If it fails, the item keeps its name
    // for display, but CreateUnitForUsineEntry returns null for it.
    if (TypeWarriorInstance || TypeWarriorName.empty()) return;
    // Only a loaded unit type will do: a factory or any other object of that name is no type.
    TQDLDatabase* db = TQDLDatabase::Global();
    TypeWarriorInstance = db ? dynamic_cast<TTypeWarrior*>(db->FindObject("TypeWarrior/" + TypeWarriorName)) : nullptr;
    if (!TypeWarriorInstance) SendDebugMessage("Usine : no unit type TypeWarrior/" + TypeWarriorName);
}

std::string TWarriorCollectionItem::TypeName() const {
    if (TypeWarriorInstance) {
        std::string name = GetQDLName(TypeWarriorInstance);
        // The short name, without the namespace.
        size_t slash = name.rfind('/');
        // "TypeWarrior/Abc" becomes "Abc", the form to which Assign adds the prefix again for its
        // lookup.
        return slash == std::string::npos ? name : name.substr(slash + 1);
    }
    return TypeWarriorName;
}

// ---- component ----

void TUsineDFMComponent::ReleaseResources() {
    FreeOwnedList(WarriorCollection);
    inherited::ReleaseResources();
}

void TUsineDFMComponent::Assign(const TUsineDFMComponent& source) {
    // The old list is freed before the source is read, so the source must be a different object.
    FreeOwnedList(WarriorCollection);
    // A source without a list leaves this one null, whereas the collection's Assign creates a list
    // in any case.
    if (!source.WarriorCollection) return;
    WarriorCollection = XalNew<TNewList>();
    for (int i = 0; i < source.WarriorCollection->GetCount(); ++i) {
        auto* from = ItemOf<TWarriorCollectionItem>(source.WarriorCollection, i);
        // Skipped items leave no gap, so later items may get a lower index than in the source.
        if (!from) continue;
        auto* item = XalNew<TWarriorCollectionItem>();
        item->Assign(*from);
        WarriorCollection->Add(item);
    }
}

TWarriorCollectionItem* TUsineDFMComponent::FirstWarrior() const {
    return ItemOf<TWarriorCollectionItem>(WarriorCollection, 0);
}

// ---- entry ----

void TUsineDFMComponentCollectionItem::ReleaseResources() {
    XalFreeAndNil(DFMComponent);
    inherited::ReleaseResources();
}

void TUsineDFMComponentCollectionItem::Assign(const TUsineDFMComponentCollectionItem& source) {
    XalFreeAndNil(DFMComponent);
    // A component is made even when the source has none, so DFMComponent is non-null after Assign,
    // though its warrior list may be null.
    DFMComponent = XalNew<TUsineDFMComponent>();
    if (source.DFMComponent) DFMComponent->Assign(*source.DFMComponent);
    Multiplier = source.Multiplier;
    Camp = source.Camp;
    Nom = source.Nom;
    ToucheShift = source.ToucheShift;
}

char TUsineDFMComponentCollectionItem::KeyChar() const {
    if (ToucheShift.empty()) return 0;
    // toupper is undefined for negative values other than EOF, which a plain char above 127 can
    // be; hence the unsigned cast. "a" gives 'A', and any further characters are ignored.
    return static_cast<char>(std::toupper(static_cast<unsigned char>(ToucheShift[0])));
}

std::string TUsineDFMComponentCollectionItem::DisplayName() const {
    if (!Nom.empty()) return Nom;
    // The result is empty when the entry has neither a name nor a first warrior.
    TWarriorCollectionItem* first = DFMComponent ? DFMComponent->FirstWarrior() : nullptr;
    return first ? first->TypeName() : std::string();
}

// ---- collection ----

void TUsineDFMComponentCollection::ReleaseResources() {
    FreeOwnedList(DFMCollection);
    inherited::ReleaseResources();
}

void TUsineDFMComponentCollection::Assign(const TUsineDFMComponentCollection& source) {
    FreeOwnedList(DFMCollection);
    DFMCollection = XalNew<TNewList>();
    for (int i = 0; source.DFMCollection && i < source.DFMCollection->GetCount(); ++i) {
        auto* from = ItemOf<TUsineDFMComponentCollectionItem>(source.DFMCollection, i);
        if (!from) continue;
        auto* item = XalNew<TUsineDFMComponentCollectionItem>();
        item->Assign(*from);
        DFMCollection->Add(item);
    }
}

int TUsineDFMComponentCollection::Count() const { return DFMCollection ? DFMCollection->GetCount() : 0; }

TUsineDFMComponentCollectionItem* TUsineDFMComponentCollection::Item(int index) const {
    return ItemOf<TUsineDFMComponentCollectionItem>(DFMCollection, index);
}

// ---- factories ----

TUsineDFMComponentCollection* TUsineDFM::CollectionAt(int index) {
    // Valid indices run from 0 to 3; -1 or 4 gives null, so callers can pass an unchecked index
    // and test the result.
    if (index < 0 || index >= kCount) return nullptr;
    return UnitsContext().UsineCollections[index];
}

void TUnitBaliseClassArray::Add(TXalClassRef cls) {
    FClasses.push_back(cls);
    // A null class still adds an empty name, which keeps both vectors the same length and their
    // indices matched.
    FNames.push_back(cls ? cls->ClassName() : std::string());
}

void CreateUsineCollections() {
    for (TUsineDFMComponentCollection*& c : UnitsContext().UsineCollections)
        if (!c) c = XalNew<TUsineDFMComponentCollection>();
}

void ReleaseUsineCollections() {
    TUnitsContext& units = UnitsContext();
    // The copies go first because their items can still point at objects of the loaded file, which
    // are released next.
    for (TUsineDFMComponentCollection*& c : units.UsineCollections) XalFreeAndNil(c);
    ReleaseQDLObjects(units.LoadedUsine);
}

void AssignLoadedUsineDFM() {
    TQDLDatabase* db = TQDLDatabase::Global();
    if (!db) return;
    // Fills any null slot, so the Assign in the loop below can dereference each collection.
    CreateUsineCollections();
    for (int i = 0; i < TUsineDFM::kCount; ++i) {
        // Index 0 maps to "Usine/UsineDFM_01". The fixed "_0" suits single digits only, so kCount
        // could not pass 9 without changing this.
        std::string name = "Usine/UsineDFM_0" + std::to_string(i + 1);
        auto* loaded = dynamic_cast<TUsineDFMComponentCollection*>(db->FindObject(name));
        if (!loaded) {
            SendDebugMessage("Usine : no " + name);
            // A missing object leaves that factory's collection as it was; the others are still
            // copied.
            continue;
        }
        UnitsContext().UsineCollections[i]->Assign(*loaded);
    }
}

bool LoadUsineDFM() {
    TDirectoryManager* dm = DirectoryManager();
    TQDLDatabase_Load* loader = TQDLDatabase_Load::Global();
    const TDirectoryManagerData* layout = DirectoryManagerData();
    const std::string kFile =
        (layout && layout->FData ? layout->FData->GetShortPath() : std::string("Data\\")) + "Usine.qdl";
    // Everything is checked before anything is released, so a failed call leaves the earlier
    // objects and collections in place.
    if (!dm || !loader || !dm->FileExists(kFile)) {
        SendDebugMessage("Usine : no " + kFile);
        return false;
    }
    // The file's objects are copied into the factories' entries; they stay, under their names,
    // until the entries go.
    TUnitsContext& units = UnitsContext();
    // Objects of an earlier load are released before the same namespace is filled again.
    ReleaseQDLObjects(units.LoadedUsine);
    loader->LoadFileListInNamespace("Usine", {kFile}, false, &units.LoadedUsine);
    AssignLoadedUsineDFM();
    // True means the file was there and was passed to the loader; factories missing from it are
    // only logged.
    return true;
}

void CreateUnitCreationKeys(const TUnitCreationKeyBinder& bind) {
    // The factory classes, for the time the keys are bound.
    TUnitBaliseClassArray classes;
    // A class's position in this list is used as the factory index, so the order must match the
    // FactoryIndex values.
    for (TXalClassRef c : {TUsineDFM_01::StaticClass(), TUsineDFM_02::StaticClass(), TUsineDFM_03::StaticClass(),
                           TUsineDFM_04::StaticClass()})
        classes.Add(c);
    for (int f = 0; f < classes.Count(); ++f) {
        TUsineDFMComponentCollection* collection = TUsineDFM::CollectionAt(f);
        for (int i = 0; collection && i < collection->Count(); ++i) {
            TUsineDFMComponentCollectionItem* item = collection->Item(i);
            // KeyChar's 0 doubles as "no key" and skips the entry. Two entries with the same
            // letter are both passed to bind, which has to settle the clash. The i handed over is
            // the index CreateUnitForUsineEntry expects.
            if (char key = item ? item->KeyChar() : 0) bind(f, key, item->DisplayName(), i);
        }
    }
}

namespace {
// The local camp when it has the nationality, else the last camp of the list that has it,
// else the local camp.
TCamp* CampFor(TNationalite* nationalite) {
    TCamp* local = WorldContext().LocalCamp;
    // The local camp is tested first so that it wins over other camps of the same nationality.
    if (local && local->GetNationalite() == nationalite) return local;
    TCamp* found = nullptr;
    TNewList* camps = WorldContext().CampList;
    // There is no early exit, so the last match wins: if camps 1 and 3 match, camp 3 is taken. A
    // null nationality skips the loop and falls back to the local camp, which may itself be null.
    for (int i = 0; nationalite && camps && i < camps->GetCount(); ++i)
        if (auto* c = static_cast<TCamp*>(camps->GetItem(i)); c && c->GetNationalite() == nationalite) found = c;
    return found ? found : local;
}
}  // namespace

TunitBalise* CreateUnitForUsineEntry(int factory, int index, const TD3DVector& point, TPlancher* pickedFloor) {
    TUsineDFMComponentCollection* collection = TUsineDFM::CollectionAt(factory);
    TUsineDFMComponentCollectionItem* item = collection ? collection->Item(index) : nullptr;
    TWarriorCollectionItem* warrior = item && item->DFMComponent ? item->DFMComponent->FirstWarrior() : nullptr;
    TTypeWarrior* type = warrior ? warrior->TypeWarriorInstance : nullptr;
    // Any gap on the way here, from a bad factory or entry index to an unresolved type, ends as a
    // null type and creates nothing.
    if (!type) return nullptr;
    TPlancher* worldFloor = WorldContext().WorldFloor;
    TPlancher* floor = pickedFloor ? pickedFloor : worldFloor;
    if (!floor || !floor->IsPointInside(point)) return nullptr;
    // A free place near the point; the point itself when the floor offers none.
    TPlancher* freeFloor = nullptr;
    TD3DVector at = point;
    floor->FindFreePosition(point, nullptr, nullptr, freeFloor, at);
    // A null freeFloor is accepted and keeps the chosen floor, but a free place on another floor
    // is refused, since the unit is created on the floor chosen above.
    if (freeFloor && freeFloor != floor) return nullptr;
    // The search may have moved the position, so it is checked against the world's floor as well;
    // the earlier test covered only the original point.
    if (worldFloor && !worldFloor->IsPointInside(at)) return nullptr;
    return type->CreateUnit(at, floor, nullptr, CampFor(warrior->Nationalite));
}

TunitBalise* CreateUnitUnderMouseForUsineEntry(int factory, int index) {
    IIConditionServices* services = EffectsImports().ConditionServices;
    TD3DVector point;
    if (!services || !services->PickedPoint(point)) return nullptr;
    // PickedFloor may be null, in which case the world's floor is used.
    return CreateUnitForUsineEntry(factory, index, point, services->PickedFloor());
}
