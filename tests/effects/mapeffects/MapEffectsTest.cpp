/*
 * Loads map scripts through TLoadEffetMap, launches their mains and checks what appears in the
 * database, what runs on and what an unload takes away. A launched main that keeps running is
 * found through a marker unit registered under the script's name, and that marker's brain holds
 * the running orders. Saving writes two files, the scripts and the running orders beside them;
 * loading reads both, and ResumeRunning then sets the orders going. The loader also serves a hook
 * in the effects context, which goes when the loader is released.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../MapScriptTree.h"
#include "effects/EffectsContext.h"
#include "effects/EffectsImports.h"
#include "effects/mapeffects/LoadEffetMap.h"
#include "effects/misc/EffetDivers.h"
#include "effects/targets/EffetDescriptorSurCible.h"
#include "foundation/containers/FormationListBase.h"
#include "foundation/containers/NewList.h"
#include "platform/FileSystem.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/save/QDLDatabase_Save.h"
#include "world/units/Camp.h"
#include "world/units/SelectionForUnit.h"
#include "tests/platform/TempFolder.h"
#include "world/units/UnitBaliseMinimal.h"

// Identifiers of player 7 are valid.
class TMapTestIdDatabase : public TUnitIdDatabase {
    XAL_CLASS(TMapTestIdDatabase, TUnitIdDatabase)
public:
    // Reads the identifier without a null check, so callers must pass a real one. UnitIndex plays
    // no part in validity.
    bool IsValidID(const TUnitID* id) override { return id->PlayerID == 7; }
};
XAL_IMPLEMENT_CLASS(TMapTestIdDatabase)

namespace {

// The duel map's scripts copied into a data root of the test's own.
class MapEffects : public MapScriptTree {
protected:
    void SetUp() override {
        MapScriptTree::SetUp();
        // A failed copy ends SetUp here with Loader still null, which is one reason why TearDown
        // tests it; the other is a test that releases the loader itself.
        ASSERT_NO_FATAL_FAILURE(CopyDemo(kScript));
        Loader = XalNew<TLoadEffetMap>();
        Loader->CurrentMapPath = "Data\\Cartes\\MapDuel\\";
    }
    void TearDown() override {
        if (Loader) {
            Loader->UnloadAll();
            XalFree(Loader);
        }
        MapScriptTree::TearDown();
    }
    // The registered running markers of the namespace.
    std::vector<std::string> Markers() {
        std::vector<std::string> names;
        // The callback captures nothing and reaches the result list through the data pointer, so
        // the cast inside must match the type of names.
        Db->ForEachInNamespace(
            "EffetMap", true,
            [](void* data, TSuperXalObject*, const std::string& name) {
                if (TLoadEffetMap::IsMainMarkerName(name)) static_cast<std::vector<std::string>*>(data)->push_back(name);
            },
            &names);
        return names;
    }

    static constexpr const char* kScript = "Data/Cartes/MapDuel/EffetMap/Duel.qdl";
    TLoadEffetMap* Loader = nullptr;
};

}  // namespace

TEST_F(MapEffects, TheDuelMapsMainsStartAndOnlyTheRunningOneKeepsAMarker) {
    Loader->LoadFolder("", "");
    EXPECT_TRUE(Shown().empty());
    ASSERT_NE(Db->FindObject("EffetMap/Duel/Main"), nullptr);
    ASSERT_NE(Db->FindObject("EffetMap/Duel/PousseeVersLAvant"), nullptr);
    TNewList* mains = Loader->ListMains();
    EXPECT_EQ(mains->GetCount(), 2);
    // The list is made for the caller, who frees it; the mains in it stay with the loader.
    XalFree(mains);

    Loader->LaunchMains();
    EXPECT_EQ(Markers(), std::vector<std::string>{"EffetMap/Duel/Main/_UnitBaliseEffetMain"})
        << "the opening ends at once and leaves no marker";
    auto* marker = dynamic_cast<TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffet*>(
        Db->FindObject("EffetMap/Duel/Main/_UnitBaliseEffetMain"));
    ASSERT_NE(marker, nullptr);
    for (int i = 0; i < 20; ++i) Turn();
    // An order that had finished would have left the brain without children, so a child still
    // there after twenty turns shows that the script is running.
    EXPECT_FALSE(marker->GetOrderCerveau()->HasNoFils()) << "the match clock runs on";

    // Launching again replaces the marker: one per main script.
    Loader->LaunchMains();
    EXPECT_EQ(Markers().size(), 1u);
    // The old pointer is compared but not followed, since the relaunch has replaced its unit.
    // Comparing before Collect keeps a reused address from making the two markers look equal.
    EXPECT_NE(Db->FindObject("EffetMap/Duel/Main/_UnitBaliseEffetMain"), marker);
    Collect();

    // Stopping and unloading are separate steps: the first removes the running markers, the second
    // takes the scripts' own objects out of the database.
    Loader->KillRunningMains();
    EXPECT_TRUE(Markers().empty());
    Loader->UnloadAll();
    EXPECT_EQ(Db->FindObject("EffetMap/Duel/Main"), nullptr);
    EXPECT_EQ(Db->FindObject("EffetMap/Duel/Minute"), nullptr);
}

TEST_F(MapEffects, AFolderAndSubNameGiveASubNamespace) {
    Loader->LoadFolder("Data\\Cartes\\MapDuel\\EffetMap", "Extra");
    // The sub-name goes in right after EffetMap, and the marker follows its script: Main becomes
    // EffetMap/Extra/Duel/Main, with the marker registered beneath it.
    EXPECT_NE(Db->FindObject("EffetMap/Extra/Duel/Main"), nullptr);
    Loader->LaunchMains();
    EXPECT_EQ(Markers(), std::vector<std::string>{"EffetMap/Extra/Duel/Main/_UnitBaliseEffetMain"});
    Loader->UnloadAll();
    EXPECT_EQ(Db->FindObject("EffetMap/Extra/Duel/Main"), nullptr);
}

// A map played again loads its scripts again: what they wrote inline, without a name (a place,
// the list of a place), goes with them at the unload, and what a named owner takes with it
// goes once.
TEST_F(MapEffects, TheUnnamedObjectsOfTheScriptsGoWithThemAtTheUnload) {
    // Three levels of ownership in one script: a named effect holds an unnamed place, which holds
    // a list with one unnamed point. The last object has neither a name nor an owner.
    Write("Data/Cartes/MapDuel/EffetMap/Vers.qdl",
          "object Vers/LeCentre : TEffetFollowPosition\n"
          "  CibleParam = object : TPositionFixe_CibleSelectionneur\n"
          "    PositionList = [object : TConcreteXalPosition Position3D = VECTOR[4550, 4000, 0] end]\n"
          "  end\n"
          "end\n"
          "object : TWaitForEver end\n");
    Loader->LoadFile("Data\\Cartes\\MapDuel\\EffetMap\\Vers.qdl", "EffetMap");
    auto* named = dynamic_cast<TEffetDescriptorAvecCibleParam*>(Db->FindObject("EffetMap/Vers/LeCentre"));
    ASSERT_NE(named, nullptr);
    auto* place = dynamic_cast<TPositionFixe_CibleSelectionneur*>(named->CibleParam);
    ASSERT_NE(place, nullptr);
    ASSERT_EQ(place->PositionList->GetCount(), 1);
    // Unnamed objects cannot be looked up again, so the spies are attached while the named owner
    // still leads to them. After the unload these pointers must not be followed.
    TXalReleaseSpy placeGone(place), pointGone(place->PositionList->GetItem(0));
    Loader->UnloadAll();
    EXPECT_EQ(Db->FindObject("EffetMap/Vers/LeCentre"), nullptr);
    EXPECT_TRUE(placeGone.Released());
    EXPECT_TRUE(pointGone.Released());
}

TEST_F(MapEffects, RunningFileIsReadBesideTheScriptAndResumed) {
    // The suffix goes before the extension, and the folder stays the same.
    EXPECT_EQ(TLoadEffetMap::RunningFileName("Save\\EffetMap\\EffetMap.qdl"), "Save\\EffetMap\\EffetMap_Running.qdl");
    Write("Data/Save/EffetMap/EffetMap.qdl", "object Attente : TWaitForEver end\n");
    // A missing running file is no error: nothing to resume.
    Loader->LoadFile("Data\\Save\\EffetMap\\EffetMap.qdl", "EffetMap");
    EXPECT_EQ(Loader->GetLoadedRunningOrders()->GetCount(), 0);
    Write("Data/Save/EffetMap/EffetMap_Running.qdl", "object : TOrder_DoNothingForEver end\n");
    Loader->LoadRunning("Data\\Save\\EffetMap\\EffetMap.qdl");
    ASSERT_EQ(Loader->GetLoadedRunningOrders()->GetCount(), 1);
    auto* order = dynamic_cast<TContainerOrder*>(Loader->GetLoadedRunningOrders()->GetItem(0));
    ASSERT_NE(order, nullptr);
    Loader->ResumeRunning();
    EXPECT_FALSE(order->IsXalDead());
}

TEST_F(MapEffects, OnlyMapEffectsLaunchedAndForgottenAreKept) {
    auto* fromMap = XalNew<TWaitForEver>();
    // This flag decides what the hook keeps. Both effects are registered in the same way below,
    // yet the count is 1 because the other one does not carry it.
    fromMap->IsFromEffetMap = true;
    auto* other = XalNew<TWaitForEver>();
    TunitBalise* a = NewUnit();
    TunitBalise* b = NewUnit({2000, 1000, 0});
    TOrderCerveauSimultane* brainA = a->GetMobilePosition()->GetOrderCerveau();
    TOrderCerveauSimultane* brainB = b->GetMobilePosition()->GetOrderCerveau();
    ASSERT_TRUE(brainA && brainB);
    ASSERT_EQ(EffectsContext().RegisterRunningMapEffet != nullptr, true);
    EffectsContext().RegisterRunningMapEffet(brainA, fromMap);
    EffectsContext().RegisterRunningMapEffet(brainB, other);
    ASSERT_NE(Loader->GetRegisteredRunning(), nullptr);
    EXPECT_EQ(Loader->GetRegisteredRunning()->Count(), 1);
    // A dead brain drops out.
    a->Kill();
    Collect();
    EXPECT_EQ(Loader->GetRegisteredRunning()->Count(), 0);
    XalFree(fromMap);
    XalFree(other);
    // The loader leaves the context with its release.
    XalFreeAndNil(Loader);
    EXPECT_EQ(EffectsContext().EffetMapLoader, nullptr);
    EXPECT_EQ(EffectsContext().RegisterRunningMapEffet, nullptr);
}

TEST_F(MapEffects, ForgetUnitIdEffectDropsOnlyItsIdentifiers) {
    auto* ids = XalNew<TMapTestIdDatabase>();
    // Creating the database is enough to make it the current one; the effect launched below is not
    // handed it directly.
    ASSERT_EQ(GetUnitIdDatabase(), ids);
    TunitBalise* a = NewUnit();
    TunitBalise* b = NewUnit({2000, 1000, 0});
    auto* idA = XalNew<TUnitID>();
    idA->PlayerID = 7;
    idA->UnitIndex = 1;
    auto* idB = XalNew<TUnitID>();
    idB->PlayerID = 7;
    idB->UnitIndex = 2;
    ids->Register(idA, a);
    ids->Register(idB, b);
    Load("object Forget : TEffetForgetUnitId_IFP ForgetUnitIdList = [object : TUnitID PlayerID = 7 UnitIndex = 1 end] end\n");
    // The script's identifier is a separate object from idA, so the match is by player 7 and index
    // 1, not by pointer. The target is a third unit, which shows that the list, not the target,
    // decides what is forgotten.
    LaunchOnUnit(Find<TEffetDescriptor>("Forget"), NewUnit({3000, 1000, 0}));
    EXPECT_EQ(ids->FindUnit(idA), nullptr);
    EXPECT_EQ(ids->FindUnit(idB), b);
    XalFree(idA);
    XalFree(idB);
    XalFree(ids);
}

namespace {
std::string ReadText(const std::string& path) {
    std::string text;
    platform::ReadWholeFile(path, text);
    return text;
}
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
}  // namespace

// A save writes the scripts, and beside them the running mains' order trees with what the save
// adds on the main brain: a map effect launched and forgotten, the camps' nationalities and the
// player's selections, the latter through identifiers the save gives and the load takes back.
TEST_F(MapEffects, ASavedGameResumesItsScriptsAndPutsItsSelectionsBack) {
    auto* ids = XalNew<TUnitIdDatabaseKardun>();
    auto* handler = TSelectionForUnitHandler::Create();
    auto* saver = XalNew<TQDLDatabase_Save>();
    // The interface's part of the selections: the handler's groups and its units' states.
    TEffectsImports::TMiscEffectServices& misc = EffectsImports().Misc;
    misc.FillSelectionGroup = [](int32_t g, TFormationList* units) { TSelectionForUnitHandler::Global()->SetGroup(g, units); };
    // The argument false does not mean deselected: a unit given this call answers true to
    // IsSelected, as the end of the test checks for b. The loop uses the list's own cursor.
    misc.SelectUnits = [](TFormationList* units) {
        for (units->First(); !units->IsDone(); units->Next())
            static_cast<TUnitBaliseSIM*>(units->GetCurrentUnit())->SetSelectionState(false);
    };
    Load("object Camp/Rouge : TCamp end\n"
         "object Nationalite/Vargant : TNationalite Nom = 'Vargant' end\n"
         "object Nationalite/Kardun : TNationalite Nom = 'Kardun' end\n"
         "object Oubli : TWaitForEver end\n");
    auto* camp = Find<TCamp>("Camp/Rouge");
    ASSERT_NE(camp, nullptr);
    // The camp is Vargant when saved and is switched to Kardun before the load, so finding Vargant
    // at the end proves that the save put it back.
    camp->SetNationalite(Find<TNationalite>("Nationalite/Vargant"));
    Loader->LoadFolder("", "");
    Loader->LaunchMains();
    for (int i = 0; i < 10; ++i) Turn();

    const std::string file = Root + "Data/Save/EffetMap/EffetMap.qdl";
    const std::string running = Root + "Data/Save/EffetMap/EffetMap_Running.qdl";
    // Nothing selected: no selection effect, nor identifier given.
    ASSERT_TRUE(Loader->SaveEffetMap(file, nullptr));
    EXPECT_FALSE(Has(ReadText(file), "_Sauvegarde/Selections"));
    EXPECT_TRUE(Has(ReadText(file), "object EffetMap/_Sauvegarde/Nationalites"));
    EXPECT_TRUE(Has(ReadText(running), "_Published_UnitBalise = EffetMap/Duel/Main/_UnitBaliseEffetMain"));
    EXPECT_EQ(Db->FindObject("EffetMap/_Sauvegarde/Nationalites"), nullptr) << "the save's effects are its own";

    // Two units in group 3, the second also selected; a map effect launched and forgotten.
    TunitBalise* a = NewUnit({1200, 1000, 0});
    TunitBalise* b = NewUnit({1400, 1000, 0});
    auto* group = XalNew<TFormationList>();
    group->Add(a);
    group->Add(b);
    handler->SetGroup(3, group);
    // The handler keeps the units and not this list, so the list can go at once.
    XalFree(group);
    static_cast<TUnitBaliseSIM*>(b)->SetSelectionState(false);
    TunitBalise* carrier = NewUnit({3000, 1000, 0});
    auto* oubli = Find<TEffetDescriptor>("Oubli");
    LaunchOnUnit(oubli, carrier);
    // The flag has to be set before the hook is called, because the hook ignores effects without
    // it.
    oubli->IsFromEffetMap = true;
    EffectsContext().RegisterRunningMapEffet(carrier->GetMobilePosition()->GetOrderCerveau(), oubli);
    ASSERT_TRUE(Loader->SaveEffetMap(file, nullptr));
    EXPECT_TRUE(Has(ReadText(file), "GroupNumber = 3"));
    EXPECT_TRUE(Has(ReadText(file), "TEffetCreateCurrentSelection"));
    EXPECT_TRUE(Has(ReadText(file), "TEffetForgetUnitId_IFP"));
    EXPECT_TRUE(Has(ReadText(running), "_Published_EffetDescriptor = EffetMap/_Sauvegarde/Selections"));
    EXPECT_TRUE(Has(ReadText(running), "TOrder_DoNothingForEver")) << "the forgotten effect rides on the main brain";
    // The units had no identifier until this save, which gives them one because a selection can be
    // written to a file only by identifier, not by pointer.
    ASSERT_NE(a->GetUnitID(), nullptr);
    ASSERT_NE(b->GetUnitID(), nullptr);
    EXPECT_EQ(ids->FindUnit(a->GetUnitID()), a);
    // The live brains are as they were: the forgotten effect is the carrier's alone again.
    EXPECT_EQ(Db->FindObject("EffetMap/_Sauvegarde/Selections"), nullptr);
    EXPECT_EQ(carrier->GetMobilePosition()->GetOrderCerveau()->CountFils(), 1);

    // The match goes; the save is loaded into a match where nothing is selected. The units keep
    // the identifiers their records would give them.
    Loader->UnloadAll();
    // With the carrier dead, the forgotten effect can come back only from the running file.
    carrier->Kill();
    handler->DeselectAll();
    auto* none = XalNew<TFormationList>();
    // Deselecting and emptying a group are separate operations, so group 3 is overwritten with an
    // empty list.
    handler->SetGroup(3, none);
    XalFree(none);
    camp->SetNationalite(Find<TNationalite>("Nationalite/Kardun"));
    Collect();
    // This one call also reads the running file beside the scripts, so ResumeRunning has its
    // orders ready. The saved names already begin with EffetMap.
    Loader->LoadFile("Data\\Save\\EffetMap\\EffetMap.qdl", "");
    EXPECT_TRUE(Shown().empty()) << Shown().front();
    // One main is resumed: the forgotten effect was saved beneath that main's brain, so it does
    // not count as a second.
    EXPECT_EQ(Loader->ResumeRunning(), 1);
    auto* marker = dynamic_cast<TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffet*>(
        Db->FindObject("EffetMap/Duel/Main/_UnitBaliseEffetMain"));
    ASSERT_NE(marker, nullptr);
    // The selections and nationalities are restored by effects running under the resumed brain, so
    // they need a few turns before the checks.
    for (int i = 0; i < 3; ++i) Turn();
    EXPECT_EQ(handler->GetGroup(3)->Count(), 2);
    EXPECT_TRUE(static_cast<TUnitBaliseSIM*>(b)->IsSelected());
    // Unit a was in the group but not selected, so group and current selection must come back
    // independently.
    EXPECT_FALSE(static_cast<TUnitBaliseSIM*>(a)->IsSelected());
    EXPECT_EQ(camp->GetNationalite(), Find<TNationalite>("Nationalite/Vargant"));
    EXPECT_EQ(a->GetUnitID(), nullptr) << "the loaded game forgets the save's identifiers";
    EXPECT_EQ(b->GetUnitID(), nullptr);
    // The clock main runs on, with the forgotten effect under its brain.
    ASSERT_NE(marker->GetOrderCerveau(), nullptr);
    // The two children are the clock and the forgotten effect; the effects that restored the
    // selections and nationalities have finished and left the brain.
    EXPECT_EQ(marker->GetOrderCerveau()->CountFils(), 2);

    Loader->UnloadAll();
    // misc refers to the shared services, so its callbacks are cleared before the handler they
    // call is freed.
    misc = {};
    XalFree(saver);
    XalFree(handler);
    XalFree(ids);
}
