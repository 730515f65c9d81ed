// The demo unit types, loaded from the data tree into the unit types' namespace as the unit
// start-up loads them, with every class of the libraries up to the units registered.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "app/modules/ModuleSteps.h"
#include "app/modules/XalCluster.h"
#include "effects/EffectsClasses.h"
#include "effects/EffectsContext.h"
#include "effects/types/TypeWarrior.h"
#include "effects/types/UnitTypeHelpers.h"
#include "foundation/containers/NewList.h"
#include "foundation/services/CFFlags.h"
#include "platform/Dialog.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/parsing/QDLParser.h"
#include "render/core/RenderCoreClasses.h"
#include "render/scene/RenderSceneClasses.h"
#include "render/world/RenderWorldClasses.h"
#include "render/world/models/BoundingBoxDescriptor.h"
#include "render/world/graphics/GraphicCarac.h"
#include "render/world/groundtex/GraphicCaracTexOnGround.h"
#include "units/UnitsClasses.h"
#include "units/combat/SoldatCarac.h"
#include "units/UnitsSteps.h"
#include "units/factories/WarriorKreator.h"
#include "units/types/InterfaceDescriptor.h"
#include "world/WorldClasses.h"

namespace {

// Loads demo unit types from QDL text into a database made anew for each test, then checks the
// objects and references that come out. SetUp builds the database, the load instance and the
// factories. Each LoadTypes call parses one text, resolves its references and sends the load
// notifications, so a later text can name objects of an earlier one. Dialogs raised on the way are
// kept as texts and read through Shown, which is how a test sees that a load reported something.
class DemoUnitTypes : public ::testing::Test {
protected:
    void SetUp() override {
        // Class registration lasts for the whole process, so the first test to run does it; the
        // database and the instance belong to one test only.
        static bool registered = false;
        if (!registered) {
            RegisterClassesUpToUnits();
            registered = true;
        }
        if (!TQDLParser::Global()) XalNew<TQDLParser>();
        Db = XalNew<TQDLDatabase>();
        Instance = XalNew<TQDLLoadInstance>();
        // The types name their factories.
        CreateAllKreators();
    }
    void TearDown() override {
        // The loaded text is released through the instance, so this has to come before the
        // instance is freed.
        ReleaseLoadedText(Instance);
        XalFreeAndNil(Instance);
        XalFreeAndNil(Db);
    }
    static std::string ReadData(const std::string& relative) {
        // With the variable unset the test is marked as failed but goes on with the current
        // directory, because a std::string must not be built from a null pointer.
        const char* source = std::getenv("XAL_TEST_SOURCE_DIR");
        EXPECT_NE(source, nullptr);
        std::ifstream in(std::string(source ? source : ".") + "/data/Kardun/DataLight/TypeWarrior/" + relative);
        // The check is not fatal: a file that cannot be opened fails the test with its relative
        // path, and the function then returns an empty text.
        EXPECT_TRUE(in) << relative;
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void LoadTypes(const std::string& text) {
        // Names in the text are relative to the pushed namespace: an object written as Fantassin
        // is found later as TypeWarrior/Fantassin.
        Db->PushNamespace("TypeWarrior");
        std::string message;
        ASSERT_TRUE(LoadQDLText(text, Instance, &message)) << message;
        Db->PopNamespace();
        // References are resolved once the whole text is parsed, so an object may name one defined
        // further down. The notifications come last, when the references are filled in.
        Instance->ResolveCorrectors();
        Instance->SendLoadNotifications();
    }
    std::vector<std::string> Shown() const {
        std::vector<std::string> texts;
        for (const auto& d : Dialogs.Headless.Shown()) texts.push_back(d.Text);
        return texts;
    }
    // A missing name and an object of another class both give nullptr with a non-fatal failure, so
    // a test that must not go on asserts on the result itself.
    template <class T> T* Find(const char* name) {
        auto* o = dynamic_cast<T*>(Db->FindObject(name));
        EXPECT_NE(o, nullptr) << name;
        return o;
    }

    // As a member it is in force from the fixture's construction to its destruction, so it covers
    // SetUp and TearDown as well as the test body.
    platform::TScopedDialogs Dialogs;
    TQDLDatabase* Db = nullptr;
    TQDLLoadInstance* Instance = nullptr;
};

// The types' icons are interface definitions, of the interface library: stand-ins under their names.
const char* const kIconStandIns =
    "object IconeFantassinPetite : TXALBString end\nobject IconeFantassinGrande : TXALBString end\n"
    "object IconeChampionVargantPetite : TXALBString end\nobject IconeChampionVargantGrande : TXALBString end\n"
    "object IconeChampionKardunPetite : TXALBString end\nobject IconeChampionKardunGrande : TXALBString end\n";

TEST_F(DemoUnitTypes, TheDemoTypesLoadWithTheirDescriptors) {
    // The start-up rows make the list the types join and the after-load helper.
    TModuleStepRegistry steps;
    RegisterUnitsSteps(steps);
    auto* module = XalNew<TXalCluster>();
    // Rows are found by their exact text. The first one runs while no TTypeWarrior_AsyncLoad
    // exists and, as checked after the loop, leaves none behind.
    for (const char* row : {"TTypeWarrior_AsyncLoad afresh", "unit-type list and THelperTypeWarriorAfterXalLoad"}) {
        const TModuleStepRegistry::TBinding* binding = steps.Find(row);
        ASSERT_NE(binding, nullptr) << row;
        EXPECT_EQ(binding->Subsystem, 9);
        binding->Run(*module);
    }
    TUnitTypeState& state = EffectsContext().UnitTypes;
    ASSERT_NE(state.TypeWarriorList, nullptr);
    ASSERT_NE(THelperTypeWarriorAfterXalLoad::Global(), nullptr);
    EXPECT_EQ(TTypeWarrior_AsyncLoad::Global(), nullptr) << "renewed only when one exists";

    // LoadTypes resolves references at the end of each text, so the categories, the decision data
    // and the icons go in before the unit types that name them.
    LoadTypes(ReadData("UnitIACategory.qdl"));
    LoadTypes(ReadData("Demo/IA.qdl"));
    LoadTypes(kIconStandIns);
    LoadTypes(ReadData("Demo/Fantassin.qdl"));
    // The streamed message is evaluated only when the check fails, that is when there is at least
    // one text, so front() is not reached on an empty list.
    EXPECT_TRUE(Shown().empty()) << Shown().front();

    auto* fantassin = Find<TTypeWarrior>("TypeWarrior/Fantassin");
    auto* tour = Find<TTypeWarrior>("TypeWarrior/TourDeGuet");
    auto* infanterie = Find<TUnitIACategory>("TypeWarrior/UnitIACategoryInfanterie");
    auto* batiment = Find<TUnitIACategory>("TypeWarrior/UnitIACategoryBatiment");
    ASSERT_TRUE(fantassin && tour && infanterie && batiment);
    // The two are Fantassin and TourDeGuet; the categories and icons loaded beside them do not
    // join the list.
    EXPECT_EQ(state.TypeWarriorList->GetCount(), 2);
    EXPECT_EQ(fantassin->LangueNom, "Fantassin");
    EXPECT_EQ(tour->LangueNom, "Watch tower");
    EXPECT_EQ(fantassin->UnitIACategory, infanterie);
    EXPECT_EQ(fantassin->Classement, "Demo/Infanterie");

    ASSERT_NE(fantassin->MouvementDescriptor, nullptr);
    EXPECT_FLOAT_EQ(fantassin->MouvementDescriptor->GetMouvementParSeconde(), 450);
    EXPECT_FLOAT_EQ(fantassin->MouvementDescriptor->VitesseVerticale, 135) << "0.3 of its speed";
    EXPECT_EQ(fantassin->GetEncombrementEnFormation(), 1);
    EXPECT_EQ(tour->GetEncombrementEnFormation(), 24);
    EXPECT_EQ(fantassin->HierarchyDescriptor->NbUnitEnFormation, 12);
    TScannerAnalysor* analysor = fantassin->ScannerDescriptor->ScannerAnalysor;
    ASSERT_NE(analysor, nullptr);
    // Champions first, then soldiers; buildings avoided.
    auto* champion = Find<TUnitIACategory>("TypeWarrior/UnitIACategoryChampion");
    ASSERT_NE(champion, nullptr);
    EXPECT_TRUE(analysor->IsPreferentielle(champion));
    EXPECT_TRUE(analysor->IsMoyenne(infanterie));
    EXPECT_TRUE(analysor->IsAEviter(batiment));
    // A middle category must not answer as a preferred one too.
    EXPECT_FALSE(analysor->IsPreferentielle(infanterie));
    EXPECT_TRUE(fantassin->UtilisationDescriptor->IsUtilisable(tour)) << "named before the tower was";
    EXPECT_FALSE(fantassin->MortDescriptorComponent->GetImpactEffet(50)) << "no impact effects";

    auto* iface = dynamic_cast<TInterfaceDescriptor_SkullRing*>(fantassin->InterfaceDescriptor);
    ASSERT_NE(iface, nullptr);
    ASSERT_NE(iface->BoundingBoxDescriptor, nullptr);
    EXPECT_FLOAT_EQ(iface->BoundingBoxDescriptor->GetSizeSelection().z, 180);
    ASSERT_NE(iface->MinimapDescriptor, nullptr);
    EXPECT_EQ(iface->MinimapDescriptor->MinimapCalqueLevel, 0);
    EXPECT_FALSE(iface->MinimapDescriptor->UseSpecifiedMinimapColor) << "its camp's colour";
    // Compared by pointer: the descriptor must refer to the icon object of the database itself.
    EXPECT_EQ(iface->Selection_PetiteIcone, Db->FindObject("TypeWarrior/IconeFantassinPetite"));
    EXPECT_EQ(iface->Selection_GrandeIcone, Db->FindObject("TypeWarrior/IconeFantassinGrande"));

    // The next run of the module renews the asynchronous loader.
    XalNew<TTypeWarrior_AsyncLoad>();
    // This time a loader exists, so the row must leave one in place, unlike the first run.
    steps.Find("TTypeWarrior_AsyncLoad afresh")->Run(*module);
    EXPECT_NE(TTypeWarrior_AsyncLoad::Global(), nullptr);
    XalFree(TTypeWarrior_AsyncLoad::Global());

    // Called by hand so that the effect of the release can be checked: both types must leave the
    // list. The pointers to loaded objects taken above must not be used from here on.
    TearDown();
    EXPECT_EQ(state.TypeWarriorList->GetCount(), 0);
    // Freed only now, because the release of the types still changes the list.
    XalFreeAndNil(state.TypeWarriorList);
    XalFree(THelperTypeWarriorAfterXalLoad::Global());
    XalFree(module);
    // gtest calls TearDown again after the body, so the database and the instance have to exist
    // once more.
    SetUp();
}

TEST_F(DemoUnitTypes, AnInterfaceDescriptorWithoutBoxIsReported) {
    LoadTypes(
        "object SansBoite : TInterfaceDescriptor end\n"
        "object AvecBoite : TInterfaceDescriptor BoundingBoxDescriptor = object : TBoundingBoxDescriptorDirect end end\n");
    // The whole vector is compared, so a dialog about AvecBoite, or a second one about SansBoite,
    // would fail as well.
    EXPECT_EQ(Shown(), std::vector<std::string>{"TypeWarrior/SansBoite de type [TInterfaceDescriptor]. "
                                                "BoundingBoxDescriptor = nil"});
    // A type that asks for a minimap colour of its own gives it as a colour value.
    LoadTypes("object CouleurPropre : TMinimapDescriptor UseSpecifiedMinimapColor = true MinimapSize = 1 "
              "MinimapColor = D3DRGBA[40, 120, 220, 255] end\n");
    // The data gives red, green, blue, alpha, and the packed value has alpha on top: 255, 40, 120,
    // 220 are FF, 28, 78, DC in hexadecimal.
    EXPECT_EQ(Find<TMinimapDescriptor>("TypeWarrior/CouleurPropre")->MinimapColor, 0xFF2878DCu);
}

TEST_F(DemoUnitTypes, TheFightingTypesNameTheirFactoryAndOwnTheirCharacteristics) {
    LoadTypes(ReadData("UnitIACategory.qdl"));
    LoadTypes(ReadData("Demo/IA.qdl"));
    LoadTypes(kIconStandIns);
    LoadTypes(ReadData("Demo/Fantassin.qdl"));
    LoadTypes(ReadData("Demo/Champions.qdl"));
    LoadTypes(ReadData("Demo/UniteDeCamp.qdl"));
    EXPECT_TRUE(Shown().empty()) << Shown().front();
    struct Case {
        const char* Type;
        const char* Kreator;
        float PV;
        // Also tells the fighters from the camp unit when the loop chooses which decision tree to
        // expect.
        bool Selectionnable;
    };
    for (const Case& c : {Case{"TypeWarrior/Fantassin", "WarriorKreator/WarriorKreatorMarine", 40, true},
                          Case{"TypeWarrior/ChampionVargant", "WarriorKreator/WarriorKreatorMarine", 300, true},
                          Case{"TypeWarrior/ChampionKardun", "WarriorKreator/WarriorKreatorMarine", 320, true},
                          Case{"TypeWarrior/ChampionXalvor", "WarriorKreator/WarriorKreatorMarine", 280, true},
                          Case{"TypeWarrior/TypeWarriorUnitBaliseCamp", "WarriorKreator/WarriorKreatorUnitBaliseCamp",
                               1, false}}) {
        auto* type = Find<TTypeWarrior>(c.Type);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->WarriorKreator, Db->FindObject(c.Kreator)) << c.Type;
        auto* carac = dynamic_cast<TSoldatCarac*>(type->SoldatCarac);
        ASSERT_NE(carac, nullptr) << c.Type;
        EXPECT_EQ(carac->PV, c.PV) << c.Type;
        EXPECT_EQ(carac->Selectionnable, c.Selectionnable) << c.Type;
        // The fighters decide with the demo tree; the camp unit does not decide.
        TSuperXalObject* tree = type->IAMicroDescriptor ? type->IAMicroDescriptor->DecisionDescriptor : nullptr;
        // The camp unit passes with no micro descriptor at all or with one that has no tree, since
        // both were turned into null just above.
        EXPECT_EQ(tree, c.Selectionnable ? Db->FindObject("TypeWarrior/IADemoCombattant") : nullptr) << c.Type;
    }
    // The camp unit is never shown; the fighters show a ring until their models exist.
    EXPECT_FALSE(dynamic_cast<TSoldatCarac*>(Find<TTypeWarrior>("TypeWarrior/TypeWarriorUnitBaliseCamp")->SoldatCarac)
                     ->Visualisable);
    auto* graphics = dynamic_cast<TGraphicDescriptor*>(Find<TTypeWarrior>("TypeWarrior/ChampionKardun")->GraphicDescriptor);
    ASSERT_NE(graphics, nullptr);
    // Its camp's ring, then its camp's mark over its head.
    ASSERT_EQ(graphics->GraphicCaracAutoBuildList->GetCount(), 2);
    // The position counts: item 0 must be the ring on the ground. The item is first cast to the
    // common base, from which dynamic_cast can find its real class.
    EXPECT_NE(dynamic_cast<TGraphicCaracTexOnGround*>(
                  static_cast<TSuperXalObject*>(graphics->GraphicCaracAutoBuildList->GetItem(0))),
              nullptr);
}

TEST_F(DemoUnitTypes, TheMapObjectTypesNameTheirFactoriesAndWhatTheMarkersMake) {
    // The decors' meshes load with their first decor, as the game's lazy loading has it: the
    // types alone are checked here.
    auto* flags = XalNew<TCFFlags>();
    // Set before the load, and the flags object is kept until the load is over; freeing it then
    // keeps the setting from outliving this step.
    flags->FTextureLazy = true;
    LoadTypes(ReadData("Demo/ObjetsCarte.qdl"));
    XalFree(flags);
    EXPECT_TRUE(Shown().empty()) << Shown().front();
    struct Case {
        const char* Type;
        const char* Kreator;
        const char* Category;
        const char* ShortName;
    };
    for (const Case& c : {Case{"TypeWarrior/Decors/Statue", "WarriorKreator/WarriorKreator_UnitBaliseDecorsASE",
                               "Decors", "Decors/Statue"},
                          Case{"TypeWarrior/Decors/Figurine", "WarriorKreator/WarriorKreator_UnitBaliseDecorsASE",
                               "Decors", "Decors/Figurine"},
                          Case{"TypeWarrior/Vignette/PointDePassage", "WarriorKreator/WarriorKreatorVignetteWayPoint",
                               "Vignette", "Vignette/PointDePassage"},
                          Case{"TypeWarrior/Vignette/Repere", "WarriorKreator/WarriorKreatorVignetteRepere",
                               "Vignette", "Vignette/Repere"}}) {
        auto* type = Find<TTypeWarrior>(c.Type);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->WarriorKreator, Db->FindObject(c.Kreator)) << c.Type;
        // The type object itself is asked for the editing interface; null would mean that its
        // class does not implement it.
        auto* kreator = dynamic_cast<IIEditableKreator*>(type);
        ASSERT_NE(kreator, nullptr) << c.Type;
        std::string text;
        // For TypeWarrior/Decors/Statue the category is Decors and the short name is
        // Decors/Statue: the namespace is dropped, and the category is the part before the next
        // slash.
        kreator->GetEditCategory(text);
        EXPECT_EQ(text, c.Category);
        // The same string is used again, so the call must replace the category and not add to it.
        kreator->GetEditShortName(text);
        EXPECT_EQ(text, c.ShortName);
    }
    EXPECT_TRUE(Find<TTypeWarriorDecors>("TypeWarrior/Decors/Figurine")->FlatOnLand);
    // Both decors have the same class, so the differing values show that the flag comes from the
    // data.
    EXPECT_FALSE(Find<TTypeWarriorDecors>("TypeWarrior/Decors/Statue")->FlatOnLand);
    TVignetteDescriptor* passage = Find<TTypeWarrior>("TypeWarrior/Vignette/PointDePassage")->VignetteDescriptor;
    ASSERT_NE(passage, nullptr);
    EXPECT_EQ(passage->TypeWarriorToCreate, Db->FindObject("TypeWarrior/UnitBaliseWayPoint"));
    EXPECT_EQ(passage->Description, "Point de passage");
}

}  // namespace
