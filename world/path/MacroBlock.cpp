/*
 * Keeps the coarse graph of macro blocks and remembers the searches made over it, so that asking
 * again whether one region reaches another costs a lookup. FindPath looks for a key made of the
 * two blocks and the evaluator; on a miss it runs an immediate search through the path controller
 * and stores the answer with its path. Keys are addresses and stored paths hold blocks, so a
 * block's creation, death or change of links empties the whole cache through
 * ClearMacroBlockPathCache. The current cache hangs on the world context; with none there,
 * clearing does nothing.
 */
#include "world/path/MacroBlock.h"

#include <algorithm>
#include <cstdio>

#include "foundation/containers/NewList.h"
#include "foundation/services/CFFlags.h"
#include "world/WorldContext.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/path/PathControler.h"
#include "world/path/PathControlerWayPath.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TPathControlerCaseMacro)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TCoordonneeGrandeCase)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TCoordonneePetiteCase)
XAL_IMPLEMENT_CLASS(TDicoCacheItem)
XAL_IMPLEMENT_CLASS(TXalDicoCache)
XAL_IMPLEMENT_CLASS(TSearchItem)
XAL_IMPLEMENT_CLASS(TCacheMacroBlockPath)
XAL_MARK_INTERNAL(TDicoCacheItem)
XAL_MARK_INTERNAL(TXalDicoCache)
XAL_MARK_INTERNAL(TSearchItem)
XAL_MARK_INTERNAL(TCacheMacroBlockPath)

void TPathControlerCaseMacro::BindProperties(TPropertyBinder<TPathControlerCaseMacro>& b) {
    using M = TPathControlerCaseMacro;
    b.prop("CentreX", &M::CentreX);
    b.prop("CentreY", &M::CentreY);
    b.prop("Topology", &M::GetTopologyProp, &M::SetTopologyProp);
    b.prop("Voisins", &M::GetVoisinsProp, &M::SetVoisinsProp)
        .owned(TXalOwnership::OwnsBySetter)
        .items(TXalItemOwnership::Refers);
    b.prop("Surface", &M::Surface);
    b.prop("ListeGrandeCase", &M::ListeGrandeCase).owned().items(TXalItemOwnership::Owns);
    b.prop("ListePetiteCase", &M::ListePetiteCase).owned().items(TXalItemOwnership::Owns);
}

void TCoordonneeGrandeCase::BindProperties(TPropertyBinder<TCoordonneeGrandeCase>& b) {
    b.prop("PosX", &TCoordonneeGrandeCase::PosX);
    b.prop("PosY", &TCoordonneeGrandeCase::PosY);
}

void TCoordonneePetiteCase::BindProperties(TPropertyBinder<TCoordonneePetiteCase>& b) {
    b.prop("PosX", &TCoordonneePetiteCase::PosX);
    b.prop("PosY", &TCoordonneePetiteCase::PosY);
    b.prop("PosGCX", &TCoordonneePetiteCase::PosGCX);
    b.prop("PosGCY", &TCoordonneePetiteCase::PosGCY);
}

void ClearMacroBlockPathCache() {
    if (TCacheMacroBlockPath* c = TCacheMacroBlockPath::Global()) c->Clear();
}

// ---- macro blocks ----
void TPathControlerCaseMacro::AfterConstruction() {
    inherited::AfterConstruction();
    // A new block may take the address of a freed one, and the keys are addresses: an old answer
    // must not pass for the new block's.
    ClearMacroBlockPathCache();
}

void TPathControlerCaseMacro::OnKill() {
    ClearMacroBlockPathCache();
    inherited::OnKill();
}

void TPathControlerCaseMacro::ReleaseResources() {
    ClearMacroBlockPathCache();
    TSuperXalContainer::FreeWithItems(ListeGrandeCase);
    ListeGrandeCase = nullptr;
    TSuperXalContainer::FreeWithItems(ListePetiteCase);
    ListePetiteCase = nullptr;
    inherited::ReleaseResources();
}

TPlancher* TPathControlerCaseMacro::GetPlancher() const {
    return FPlancher ? FPlancher : static_cast<TPlancher*>(WorldContext().WorldFloor);
}

void TPathControlerCaseMacro::AddVoisin(TPathControlerCase* cell) {
    inherited::AddVoisin(cell);
    ClearMacroBlockPathCache();
}

void TPathControlerCaseMacro::RemoveVoisin(TPathControlerCase* cell) {
    inherited::RemoveVoisin(cell);
    ClearMacroBlockPathCache();
}

void TPathControlerCaseMacro::SetVoisinsProp(TNewList* l) {
    // The list already held stops here, since the next step would free the very list being set.
    if (l == Voisins) return;
    XalFree(Voisins);
    Voisins = l;
    ++WorldContext().Path.CellGeneration;
    ClearMacroBlockPathCache();
}

void TPathControlerCaseMacro::AddVoisinUnique(TPathControlerCaseMacro* block, TPathControlerCaseMacro* other) {
    if (!block || !other || block == other) return;
    if (block->Voisins && block->Voisins->IndexOf(other) >= 0) return;
    block->AddVoisin(other);
}

void TPathControlerCaseMacro::UnlinkVoisins() {
    UnlinkAllVoisins();
    ClearMacroBlockPathCache();
}

// ---- bounded cache ----
void TXalDicoCache::ReleaseResources() {
    Clear();
    inherited::ReleaseResources();
}

TSuperXalObject* TXalDicoCache::Find(const std::string& key) {
    auto it = FItems.find(key);
    if (it == FItems.end()) return nullptr;
    // Without the flags object every use is stamped 0, and EvictOldest then goes by insertion
    // order alone.
    it->second->LastUse = CFFlags() ? CFFlags()->FGameTime : 0;
    return it->second->Payload;
}

void TXalDicoCache::Drop(const std::string& key) {
    auto it = FItems.find(key);
    if (it == FItems.end()) return;
    if (FOwning) XalFree(it->second->Payload);
    XalFree(it->second);
    FItems.erase(it);
    // Last, because Clear passes a reference to the key inside FOrder itself, which this erase
    // destroys.
    FOrder.erase(std::find(FOrder.begin(), FOrder.end(), key));
}

void TXalDicoCache::Put(const std::string& key, TSuperXalObject* payload) {
    if (!payload) {
        Drop(key);
        return;
    }
    // Dropping a key already there frees its old payload when the cache owns it, and evicts no
    // other item. A new key is tested against the count before it goes in: with a capacity of 20
    // the 21st item still enters, and the 22nd puts one out first.
    if (FItems.count(key))
        Drop(key);
    else if (int32_t(FItems.size()) > FCapacity)
        EvictOldest();
    auto* item = XalNew<TDicoCacheItem>();
    item->Payload = payload;
    item->LastUse = CFFlags() ? CFFlags()->FGameTime : 0;
    FItems[key] = item;
    FOrder.push_back(key);
}

void TXalDicoCache::EvictOldest() {
    if (FOrder.empty()) return;
    std::string oldest = FOrder.front();
    double best = FItems[oldest]->LastUse;
    // Strictly less, so a tie goes to the earliest inserted: with times 5, 3, 3 the second item is
    // dropped.
    for (const std::string& k : FOrder)
        if (FItems[k]->LastUse < best) {
            best = FItems[k]->LastUse;
            oldest = k;
        }
    Drop(oldest);
}

void TXalDicoCache::Clear() {
    while (!FOrder.empty()) Drop(FOrder.back());
}

void TSearchItem::ReleaseResources() {
    XalFreeAndNil(Path);
    inherited::ReleaseResources();
}

// ---- macro search cache ----
TCacheMacroBlockPath::TCacheMacroBlockPath() { FCache = XalNew<TXalDicoCache>(kCapacity, true); }

void TCacheMacroBlockPath::RegisterVarGlobal() {
    TCacheMacroBlockPath*& slot = WorldContext().Path.MacroCache;
    // Freeing the old cache empties the slot in its ReleaseResources, so the slot is written only
    // afterwards.
    if (slot && slot != this) XalFree(slot);
    slot = this;
}

void TCacheMacroBlockPath::ReleaseResources() {
    XalFreeAndNil(FCache);
    if (WorldContext().Path.MacroCache == this) WorldContext().Path.MacroCache = nullptr;
    inherited::ReleaseResources();
}

TCacheMacroBlockPath* TCacheMacroBlockPath::Global() { return WorldContext().Path.MacroCache; }

void TCacheMacroBlockPath::Clear() {
    if (FCache) FCache->Clear();
}

std::string TCacheMacroBlockPath::KeyOf(const void* a, const void* b, const void* evaluator) {
    // The order is that of the texts, not of the numbers: addresses 992 and 1000 give 992 first
    // either way round, as 9 sorts after 1. The evaluator stays in third place, since another one
    // may give another answer.
    std::string ta = std::to_string(reinterpret_cast<uintptr_t>(a));
    std::string tb = std::to_string(reinterpret_cast<uintptr_t>(b));
    // The larger text first: (A, B) and (B, A) share one entry.
    if (ta < tb) std::swap(ta, tb);
    return ta + "," + tb + "," + std::to_string(reinterpret_cast<uintptr_t>(evaluator));
}

int TCacheMacroBlockPath::FindPath(TPathControlerCaseMacro* a, TPathControlerCaseMacro* b,
                                   TPathControlerCaseEvaluator* evaluator, TPathControlerWayPath*& path) {
    path = nullptr;
    const std::string key = KeyOf(a, b, evaluator);
    if (auto* item = static_cast<TSearchItem*>(FCache->Find(key))) {
        // An entry made for (A, B) also serves (B, A): its path begins at A, not at the B now
        // asked from, so it is handed out reversed.
        if (item->Path && item->Path->Count() > 0)
            path = item->Path->Get(0) == a ? item->Path->CloneWayPath() : item->Path->ReversedWayPath();
        return item->Answer;
    }
    TPathControler* controler = TPathControler::Global();
    TPathControlerWayPath* found = nullptr;
    // No unit is given, because the key names none. An answer of 2, a search not finished within
    // kBudget, is stored like the others and stays until its entry is dropped.
    const int answer = controler ? controler->SearchNow(a, b, kBudget, found, evaluator, nullptr) : 0;
    auto* item = XalNew<TSearchItem>();
    item->Answer = uint8_t(answer);
    if (answer == 1 && found) {
        item->Path = found;
        path = found->CloneWayPath();
    } else
        XalFree(found);
    FCache->Put(key, item);
    return answer;
}

bool TCacheMacroBlockPath::IsReachable(TPathControlerCaseMacro* a, TPathControlerCaseMacro* b,
                                       TPathControlerCaseEvaluator* evaluator) {
    if (!a || !b) return false;
    TPathControlerWayPath* path = nullptr;
    const int answer = FindPath(a, b, evaluator, path);
    XalFree(path);
    // An unfinished search (2) counts as unreachable here, just as no path (0) does.
    return answer == 1;
}
