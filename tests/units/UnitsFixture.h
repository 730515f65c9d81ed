/*
 * Builds and tears down the small world in which unit tests run. SetUp registers the classes once,
 * then creates the collector, flags, database, camps, world and factories in that order; TearDown
 * kills the units before it frees what they stand on. In between, tests make types with Type and
 * Carac, kill and collect units, and read what was sent or logged. The counters and debug lines
 * are static because plain function pointers fill them, so SetUp resets them for each test.
 */
#pragma once
// A flat 8 × 8 world at height 600 with its floor, the camps "Rouge" and "Bleu" (Rouge the local
// one), the unit factories, a unit-identifier database that gives identifiers, and the libraries'
// classes registered: the ground the unit tests build their units on. A network game is
// switched on per test; what it sends is counted and freed.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "effects/EffectsClasses.h"
#include "effects/EffectsImports.h"
#include "effects/descriptors/EffetDescriptor.h"
#include "effects/properties/EffetAdditionalPropertyClasses.h"
#include "effects/targetparam/EffetDescriptorAvecCibleParam.h"
#include "effects/types/TypeWarrior.h"
#include "foundation/memory/XalGC.h"
#include "foundation/services/CFFlags.h"
#include "foundation/services/XalLogger.h"
#include "platform/DebugOutput.h"
#include "platform/Dialog.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/parsing/QDLParser.h"
#include "render/core/RenderCoreClasses.h"
#include "render/scene/RenderSceneClasses.h"
#include "render/world/RenderWorldClasses.h"
#include "tests/world/grid/FlatWorld.h"
#include "units/UnitsClasses.h"
#include "units/combat/SoldatCarac.h"
#include "units/factories/WarriorKreator.h"
#include "world/WorldClasses.h"
#include "world/WorldContext.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/path/PathCaseTypes.h"
#include "world/units/Camp.h"
#include "world/units/UnitBalise.h"

// Identifiers of the local player 7, numbered from 1.
class TUnitIdDatabaseForTest : public TUnitIdDatabase {
    XAL_CLASS(TUnitIdDatabaseForTest, TUnitIdDatabase)
public:
    int32_t GetFirstIndex() override { return 1; }
    TUnitID* NewUnitID() override {
        auto* id = XalNew<TUnitID>();
        id->PlayerID = 7;
        // The identifier takes the counter's present value before it advances, so two calls on one
        // database give different indexes.
        id->UnitIndex = FCounter++;
        return id;
    }
    // Only null is refused: an identifier that did not come from NewUnitID passes too.
    bool IsValidID(const TUnitID* id) override { return id != nullptr; }
};

class UnitsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // SetUp runs for each test, but the registration must happen once per process.
        static bool registered = false;
        if (!registered) {
            RegisterClassesUpToUnits();
            registered = true;
        }
        Dialogs.Headless.SetQuiet(true);
        XalGCModes() = TXalGCModes{};
        CreateXalGCSingletons();
        EnsurePathCaseTypes();
        Flags = XalNew<TCFFlags>();
        Flags->FGameTime = 100.0;
        // Parser stays null when a global parser already exists, so TearDown frees only one that
        // this fixture made.
        if (!TQDLParser::Global()) Parser = XalNew<TQDLParser>();
        Db = XalNew<TQDLDatabase>();
        ResetUnitXalList();
        TCamp::InitCamps();
        Rouge = TCamp::CreateNamed("Rouge", 0);
        Bleu = TCamp::CreateNamed("Bleu", 0);
        WorldContext().LocalCamp = Rouge;
        // The call fills in Map, which TearDown frees separately from World.
        World = CreateFlatTestWorld(Map);
        Ids = XalNew<TUnitIdDatabaseForTest>();
        CreateAllKreators();
        gSent = gCreationsSent = 0;
        SetDebugMessagesOn(true);
        gDebugLines.clear();
        platform::SetDebugSink(&CaptureDebug, nullptr);
    }
    void TearDown() override {
        // The sink goes first, so messages from the teardown itself are not captured.
        platform::SetDebugSink(nullptr, nullptr);
        SetDebugMessagesOn(false);
        SetNetworkGame(false);
        // The links are cut while both camps are still alive; the camps are freed one after the
        // other further down.
        for (TCamp* c : {Rouge, Bleu}) c->SetCamp2(nullptr);
        KillAllUnits();
        XalFree(World);
        Collect();
        // Types are freed only after the units built on them have been killed and collected.
        for (TSuperXalObject* o : Owned) XalFree(o);
        Owned.clear();
        XalFree(Ids);
        // Cleared before Rouge is freed, since it points at that camp.
        WorldContext().LocalCamp = nullptr;
        XalFree(Rouge);
        XalFree(Bleu);
        XalFree(Map);
        ReleaseXalGCSingletons();
        XalGCModes() = TXalGCModes{};
        XalFreeAndNil(Db);
        XalFreeAndNil(Parser);
        XalFree(Flags);
    }
    static void Collect() {
        for (int i = 0; i < 3; ++i) StepXalGCForKillObject();
    }
    static void KillAllUnits() {
        // The units are copied out first, so the loop that kills them does not walk a list that
        // may change under it.
        std::vector<TunitBalise*> units;
        for (TXalListNode* n = GetUnitXalList()->Head(); n; n = n->GetNext())
            units.push_back(static_cast<TunitBalise*>(n->GetData()));
        // One Kill may bring down another unit of the copy, so the state is tested again just
        // before each call. Collection waits until the loop is over.
        for (TunitBalise* u : units)
            if (!u->IsDying() && !u->IsXalDead()) u->Kill();
        Collect();
    }
    static int CountLiveUnits() {
        int n = 0;
        // A dying unit can still be in the list, so the list's length alone would count too many.
        for (TXalListNode* node = GetUnitXalList()->Head(); node; node = node->GetNext())
            if (!static_cast<TunitBalise*>(node->GetData())->IsDying()) ++n;
        return n;
    }

    // A type built by the factory, freed with the fixture; `carac` becomes the type's own.
    TTypeWarrior* Type(const char* kreator, TSoldatCarac* carac = nullptr) {
        auto* t = XalNew<TTypeWarrior>();
        // The lookup relies on CreateAllKreators having run in SetUp.
        t->WarriorKreator = TWarriorKreator::FindKreatorByName(kreator);
        t->SoldatCarac = carac;
        Owned.push_back(t);
        return t;
    }
    static TSoldatCarac* Carac(bool detectable, bool visualisable, bool blessable = false) {
        auto* c = XalNew<TSoldatCarac>();
        c->PV = 10;
        c->Detectable = detectable;
        c->Visualisable = visualisable;
        c->Blessable = blessable;
        // Selectable only when both hold: Carac(true, false) gives a unit that is detectable but
        // cannot be selected.
        c->Selectionnable = detectable && visualisable;
        return c;
    }
    TPlancher* Floor() const { return WorldContext().WorldFloor; }

    // A network game: what the units send is counted, then freed.
    static void SetNetworkGame(bool on) {
        TEffectsImports& imports = EffectsImports();
        // The unary plus turns the lambda into a function pointer, which the conditional needs to
        // share a type with nullptr. Switching off puts null back in all three hooks.
        imports.IsNetworkGame = on ? +[] { return true; } : nullptr;
        imports.IsNetworkHost = on ? +[] { return true; } : nullptr;
        imports.SendEffet = on ? &CountAndFree : nullptr;
    }
    static void CountAndFree(TEffetDescriptor* effet, const TUnitID*, bool) {
        // Creations count in both totals: three sends with one creation among them give gSent 3
        // and gCreationsSent 1.
        ++gSent;
        if (auto* create = dynamic_cast<TEffetCreateUnit*>(effet)) {
            ++gCreationsSent;
            // A creation's parameter and identifier are freed before the effect that holds them;
            // other effects go through the mirror-effect release below.
            XalFreeAndNil(create->CibleParam);
            XalFreeAndNil(create->UnitID);
            XalFree(create);
            return;
        }
        FreeAdditionalPropertyMirrorEffet(effet);
    }
    static bool DebugSaid(std::string_view part) {
        for (const std::string& l : gDebugLines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    // Counts lines, not occurrences: a line that holds the part twice adds 1.
    static int DebugCount(std::string_view part) {
        int n = 0;
        for (const std::string& l : gDebugLines)
            if (l.find(part) != std::string::npos) ++n;
        return n;
    }
    // The text arrives as a view, so it is copied into a string that outlives the call.
    static void CaptureDebug(std::string_view, std::string_view text, void*) { gDebugLines.emplace_back(text); }

    static inline int gSent = 0;
    static inline int gCreationsSent = 0;
    static inline std::vector<std::string> gDebugLines;

    platform::TScopedDialogs Dialogs;
    TCFFlags* Flags = nullptr;
    TQDLParser* Parser = nullptr;
    TQDLDatabase* Db = nullptr;
    TMapInfo* Map = nullptr;
    TGameWorld* World = nullptr;
    TUnitIdDatabaseForTest* Ids = nullptr;
    TCamp* Rouge = nullptr;
    TCamp* Bleu = nullptr;
    std::vector<TSuperXalObject*> Owned;
};
