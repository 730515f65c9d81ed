/*
 * Turns one placement file into running crowds in two stages. Loading parses the file into objects
 * and keeps the lists found inside its first object as groups. Launching copies the seats of each
 * group into a new crowd launcher, wraps that in an effect list and launches it at the origin. The
 * parsed objects are needed only between the two stages and are freed after the launch, while the
 * launchers and effect lists stay with the builder until its release.
 */
#include "render/world/crowd/CrowdMassBuilder.h"

#include <unordered_set>

#include "effects/descriptors/Launchers.h"
#include "effects/lists/EffetAvecListEtSupportClasses.h"
#include "foundation/containers/FormationListBase.h"
#include "foundation/containers/NewList.h"
#include "foundation/services/XalLogger.h"
#include "foundation/services/XalMemoryStream.h"
#include "foundation/text/NewStringList.h"
#include "platform/Dialog.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/model/XALBObjects.h"
#include "render/world/crowd/ArenaCrowd.h"
#include "render/world/decals/GraphicCaracNewDecal.h"
#include "world/WorldContext.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/units/UnitBaliseMinimal.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TParticule_Launcher_GroupeCoherentArene_MassBuilder)
void TParticule_Launcher_GroupeCoherentArene_MassBuilder::BindProperties(
    TPropertyBinder<TParticule_Launcher_GroupeCoherentArene_MassBuilder>& b) {
    using C = TParticule_Launcher_GroupeCoherentArene_MassBuilder;
    b.prop("RefreshRate", &C::RefreshRate);
    b.prop("GameWorldCarac", &C::GameWorldCarac);
    b.prop("GroupeCoherentAreneHumeur", &C::GroupeCoherentAreneHumeur);
    b.prop("GraphicCaracSupportParticule", &C::GraphicCaracSupportParticule);
    b.prop("PlacementASE2QdlbinName", &C::PlacementASE2QdlbinName);
}

namespace {
void MassBuilderError(const std::string& text) {
    platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, "", text);
}
}  // namespace

void TParticule_Launcher_GroupeCoherentArene_MassBuilder::XalLoaded() {
    TEffetDescriptorTerminal::XalLoaded();
    // A repeated load starts from nothing: objects and groups of an earlier read go before the new
    // file is opened.
    ReleasePlacement();
    if (PlacementASE2QdlbinName.empty()) {
        MassBuilderError(GetErrorPrefix() + " : PlacementASE2QdlbinName non défini.");
        return;
    }
    TDirectoryManager* dm = DirectoryManager();
    TQDLDatabase_Load* loader = TQDLDatabase_Load::Global();
    // Without a directory manager or a loader the method leaves quietly, with no groups, so a
    // later launch makes nothing.
    if (!dm || !loader) return;
    TSuperXalObject* first = nullptr;
    try {
        TXalMemoryStream* stream = dm->OpenFile(PlacementASE2QdlbinName);
        // The bytes are copied into a string because the stream that holds them is freed on the
        // next line, before the parser runs.
        const std::string text(reinterpret_cast<const char*>(stream->Memory()), size_t(stream->GetSize()));
        XalFree(stream);
        TQDLLoadInstance* instance = loader->LoadText(text);
        // The objects outlive the load instance: their pointers move into FPlacement, which is
        // what ReleasePlacement later frees, and the first one is noted before the instance goes.
        instance->AppendLoadedObjects(FPlacement);
        first = instance->GetFirstObject();
        XalFree(instance);
    } catch (const std::exception& e) {
        MassBuilderError(GetErrorPrefix() + " : [" + PlacementASE2QdlbinName + "] " + e.what());
        ReleasePlacement();
        return;
    }
    // The placement's names were its file's only.
    if (TQDLDatabase* db = TQDLDatabase::Global())
        for (TSuperXalObject* o : FPlacement)
            if (o && db->IsRegistered(o)) db->ForgetObject(o);
    // An empty file leaves first null, the cast then gives null too, and the same error covers
    // both an empty file and one that starts with another type.
    auto* groups = dynamic_cast<TNewList*>(first);
    if (!groups) {
        MassBuilderError(GetErrorPrefix() + " : [" + PlacementASE2QdlbinName + "] ne commence pas par une liste de groupes");
        ReleasePlacement();
        return;
    }
    // Items that are not lists are skipped without a message. The groups are only borrowed
    // pointers to objects of the placement, so they are valid no longer than it is.
    for (int i = 0; i < groups->GetCount(); ++i)
        if (auto* group = dynamic_cast<TNewList*>(groups->GetItem(i))) FGroups.push_back(group);
}

void TParticule_Launcher_GroupeCoherentArene_MassBuilder::ReleasePlacement() {
    // Each object the file made goes once, the values its lists own with them: the lists first
    // let go of what they hold.
    std::vector<TSuperXalObject*> all;
    // A matrix can be met twice, once among the loaded objects and once as an item its list owns.
    // The set lets it into the vector the first time only, so it is freed once.
    std::unordered_set<TSuperXalObject*> seen;
    auto keep = [&](TSuperXalObject* o) {
        if (o && seen.insert(o).second) all.push_back(o);
    };
    for (TSuperXalObject* o : FPlacement) {
        keep(o);
        if (auto* list = dynamic_cast<TNewList*>(o)) {
            for (TSuperXalObject* owned : list->TakeOwnedItems()) keep(owned);
            list->Clear();
        }
    }
    for (TSuperXalObject* o : all)
        if (auto* list = dynamic_cast<TNewList*>(o)) {
            for (TSuperXalObject* owned : list->TakeOwnedItems()) keep(owned);
            list->Clear();
        }
    for (TSuperXalObject* o : all) XalFree(o);
    FPlacement.clear();
    // The groups pointed into the objects just freed, so they are dropped together with them.
    FGroups.clear();
}

void TParticule_Launcher_GroupeCoherentArene_MassBuilder::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order,
                                                                      TEffetContextParam* context,
                                                                      TSuperXalObject* param) {
    (void)owner, (void)order, (void)context, (void)param;
    TSuperLauncher_EffetQDL_ToutEnUn* launcher = GetLauncherToutEnUn();
    // After a first launch the groups are empty, so a second call stops here.
    if (!launcher || FGroups.empty()) return;
    TPlancher* floor = WorldContext().WorldFloor;
    int32_t seats = 0;
    for (TSuperXalObject* g : FGroups) {
        // The static cast holds because XalLoaded puts nothing but lists into FGroups.
        auto* group = static_cast<TNewList*>(g);
        auto* crowd = XalNew<TParticule_Launcher_GroupeCoherentArene>();
        crowd->RefreshRate = RefreshRate;
        crowd->GameWorldCarac = GameWorldCarac;
        crowd->GroupeCoherentAreneHumeur = GroupeCoherentAreneHumeur;
        auto* names = XalNew<TNewStringList>();
        crowd->XalBMatrix4x4List = XalNew<TNewList>();
        for (int i = 0; i < group->GetCount(); ++i) {
            TSuperXalObject* item = group->GetItem(i);
            if (auto* m = dynamic_cast<TXALBMatrix4x4*>(item)) {
                // The seat is cloned because the placement's own matrix is freed at the end of
                // this method, while the crowd lives on. Adopting the clone gives it to the
                // crowd's list, which frees it later.
                auto* seat = static_cast<TXALBMatrix4x4*>(m->Clone());
                crowd->XalBMatrix4x4List->Add(seat);
                crowd->XalBMatrix4x4List->AdoptItem(seat);
            } else if (auto* name = dynamic_cast<TXALBString*>(item)) {
                names->Add(name->FValue);
            }
        }
        // Mesh names give their seats through the launcher's own reading of them.
        if (names->GetCount() > 0 && crowd->XalBMatrix4x4List->GetCount() == 0) {
            XalFreeAndNil(crowd->XalBMatrix4x4List);
            crowd->DummyNameList = names;
        } else {
            XalFree(names);
        }
        // These objects are made in code and not by the loader, so their load step is called by
        // hand, once their fields are set: the crowd first, then the effect list that contains it.
        crowd->XalLoaded();
        seats += crowd->GetSeatCount();
        auto* shown = XalNew<TEffetSimultane>();
        shown->Support = GraphicCaracSupportParticule;
        shown->EffetList = XalNew<TNewList>();
        shown->EffetList->Add(crowd);
        shown->XalLoaded();
        // The effect list is recorded before the crowd it refers to, and ReleaseResources frees in
        // this order, so the list goes while its crowd still exists.
        FMade.push_back(shown);
        FMade.push_back(crowd);
        // A launch that returns no marker is not tracked; its launcher and effect list are still
        // in FMade and are freed with the rest. The list of markers is made at the first success.
        if (TunitBalise* marker = launcher->LaunchAtPosition(shown, {0, 0, 0}, {1, 0, 0}, nullptr, floor, nullptr, false)) {
            if (!FLaunched) FLaunched = XalNew<TKillableList>();
            FLaunched->Add(marker);
        }
    }
    SendDebugMessage("Crowd : " + std::to_string(FGroups.size()) + " group(s), " + std::to_string(seats) +
                     " seat(s) from " + PlacementASE2QdlbinName);
    ReleasePlacement();
}

void TParticule_Launcher_GroupeCoherentArene_MassBuilder::ReleaseResources() {
    if (FLaunched) {
        // Markers already dying are left alone, so none is told to end twice.
        for (FLaunched->First(); !FLaunched->IsDone(); FLaunched->Next())
            if (auto* k = dynamic_cast<TKillableXalObject*>(FLaunched->GetCurrent()); k && !k->IsDying()) k->Kill();
        FLaunched->Kill();
        FLaunched = nullptr;
    }
    ReleasePlacement();
    for (TSuperXalObject* o : FMade) XalFree(o);
    FMade.clear();
    TEffetDescriptorTerminal::ReleaseResources();
}
