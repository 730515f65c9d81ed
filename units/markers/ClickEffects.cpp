/*
 * Loads the click effects' files and wraps each effect it finds in a launcher, held in the units
 * context at the effect's index in the name table. The loaded flag, the launchers and the loaded
 * objects all live in that context, so loading, asking and releasing work on the same state.
 */
#include "units/markers/ClickEffects.h"

#include <iterator>

#include "effects/descriptors/EffetDescriptor.h"
#include "effects/descriptors/Launchers.h"
#include "foundation/services/XalLogger.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/db/QDLTransactionManager.h"
#include "units/UnitsContext.h"
#include "world/WorldContext.h"

namespace {
// The name of each effect under the namespace, in TClickEffect order.
constexpr const char* kClickEffectNames[] = {
    "/EffetMouvement",       "/EffetMouvementForce",       "/EffetAttaque", "/EffetAttaqueForce",
    "/EffetUtilise",         "/EffetDebug",                "/EffetDebug2",  "/EffetAttaque_OnCible",
    "/EffetAttaqueForce_OnCible", "/EffetUtilise_OnCible",
};
// The enum's value indexes the table. Only the count is checked here, so the order has to be kept
// by hand.
static_assert(std::size(kClickEffectNames) == static_cast<size_t>(TClickEffect::Count));
}  // namespace

void LoadClickEffects(const std::string& ns, const std::vector<std::string>& files) {
    TUnitsContext& units = UnitsContext();
    if (units.ClickEffectsLoaded) return;
    // Set before the work, so a load that finds nothing is not tried again at each call.
    units.ClickEffectsLoaded = true;
    TQDLDatabase_Load* loader = TQDLDatabase_Load::Global();
    if (loader && !files.empty()) {
        TQDLTransactionScope transaction;
        // Inside the transaction the objects come when it ends: each is kept as it is notified.
        loader->LoadFileListInNamespace(ns, files, false, nullptr,
                                        [&units](TSuperXalObject* o) { units.LoadedClickEffects.push_back(o); });
    }
    // The transaction's scope has closed by now, so the objects it delivers can be looked up by
    // name.
    TQDLDatabase* db = TQDLDatabase::Global();
    for (size_t i = 0; i < std::size(kClickEffectNames); ++i) {
        const std::string name = ns + kClickEffectNames[i];
        auto* effet = db ? dynamic_cast<TEffetDescriptor*>(db->FindObject(name)) : nullptr;
        if (!effet) {
            SendDebugMessage("LoadClickEffects : no effect " + name);
            continue;
        }
        auto* launcher = XalNew<TLauncher_EffetQDL>();
        launcher->SetEffet(effet);
        units.ClickLaunchers[i] = launcher;
    }
}

TSuperXalObject* GetClickEffetLauncher(TClickEffect effect) {
    const auto i = static_cast<size_t>(effect);
    // Count itself, 10, is already out of range and gives nil.
    return i < std::size(kClickEffectNames) ? UnitsContext().ClickLaunchers[i] : nullptr;
}

void ReleaseClickEffects() {
    TUnitsContext& units = UnitsContext();
    // The launchers go first, while the effects they were given still exist; the loaded objects
    // are released last.
    for (TSuperXalObject*& l : units.ClickLaunchers) XalFreeAndNil(l);
    units.ClickEffectsLoaded = false;
    // The highlight effect is one of the files' objects.
    units.DefaultHighlightEffet = nullptr;
    // Reset with the pointer, so that the next UpdateHighlight looks the effect up again.
    units.DefaultHighlightLookedUp = false;
    ReleaseQDLObjects(units.LoadedClickEffects);
}
