// Unit types and their descriptors loaded from QDL: the load checks and what they mend, the
// defaults a type gets, the impact choice and the factory call with its one retry.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "../EffectsQDLFixture.h"
#include "app/tasks/TaskControler.h"
#include "effects/EffectsContext.h"
#include "effects/descriptors/EffetDescriptor.h"
#include "effects/types/TypeWarrior.h"
#include "effects/types/UnitTypeHelpers.h"
#include "foundation/containers/NewList.h"

namespace {

// Unit types and their descriptors are written as QDL text here, loaded, and then compared with
// the messages shown and the values left in the fields. The types go into their own namespace, so
// tests find them as "TypeWarrior/Name". Dialogs are recorded instead of opened, which makes the
// order of the checks and the buttons offered testable. The later tests turn to behaviour: who
// owns nested effects, which impact effect a damage value picks, how a factory is retried, and how
// loaded types reach the type list and the generation mode.
class UnitTypes : public EffectsQDL {
protected:
    // Loads into the unit types' namespace, as the unit start-up does.
    void LoadTypes(const std::string& text) {
        // The namespace is popped again after the load, so a plain Load() elsewhere in a test
        // still puts its objects where Find() needs no prefix.
        Db->PushNamespace("TypeWarrior");
        Load(text);
        Db->PopNamespace();
    }
    // Runs parallel to Shown(): entry n holds the buttons of message n.
    std::vector<platform::TDialogButtons> Buttons() const {
        std::vector<platform::TDialogButtons> b;
        for (const auto& d : Dialogs.Headless.Shown()) b.push_back(d.Buttons);
        return b;
    }
};

using Strings = std::vector<std::string>;

TEST_F(UnitTypes, MovementChecksRunInOrderAndTheVerticalSpeedGetsItsDefault) {
    // Tout breaks seven rules at once, so the list below fixes the order of the checks and shows
    // that a failed one does not end the others. The other three objects break none and show how
    // VitesseVerticale is filled in.
    LoadTypes(
        "object Tout : TMouvementDescriptor\n"
        "  MouvementParSeconde = -20 TempsEnSecondePourDemiTour = -1\n"
        "  InclinaisonAvecLeSol = true InclinaisonAvecLaVitesse = true\n"
        "  RotationEnMouvement = true FinDeRotationEnMouvement = true\n"
        "  AltitudeSurPlancherEnVol = -1 DistanceAnticipationPlancherEnCase = -1 VitesseVerticale = -1\n"
        "end\n"
        "object Immobile : TMouvementDescriptor end\n"
        "object Rapide : TMouvementDescriptor MouvementParSeconde = 500 end\n"
        "object Donnee : TMouvementDescriptor MouvementParSeconde = 500 VitesseVerticale = 7 end\n");
    EXPECT_EQ(Shown(), (Strings{
                           "Il faut MouvementDescriptor.Mouvement >= 0 !",
                           "Il faut MouvementDescriptor.TempsEnSecondePourDemiTour >= 0 !",
                           "Il faut (InclinaisonAvecLeSol = false) ou (InclinaisonAvecLaVitesse = false) dans "
                           "TMouvementDescriptor",
                           "Il est inutile d'avoir FinDeRotationEnMouvement = true et RotationEnMouvement = true dans "
                           "TMouvementDescriptor",
                           "Il fait AltitudeSurPlancherEnVol >= 0 dans TMouvementDescriptor",
                           "Il fait DistanceAnticipationPlancherEnCase >= 0 dans TMouvementDescriptor",
                           "Il fait VitesseVerticale > 0 dans TMouvementDescriptor",
                       }));
    EXPECT_FLOAT_EQ(Find<TMouvementDescriptor>("TypeWarrior/Tout")->VitesseVerticale, -1) << "reported, kept";
    // With neither speed given, the default is 1 and not 0, which keeps the "> 0" rule.
    EXPECT_FLOAT_EQ(Find<TMouvementDescriptor>("TypeWarrior/Immobile")->VitesseVerticale, 1);
    // The default follows the ground speed: 150 for 500 units a second, three tenths of it.
    EXPECT_FLOAT_EQ(Find<TMouvementDescriptor>("TypeWarrior/Rapide")->VitesseVerticale, 150);
    // A value given in the text is left alone, where the default would have been 150.
    EXPECT_FLOAT_EQ(Find<TMouvementDescriptor>("TypeWarrior/Donnee")->VitesseVerticale, 7);
}

TEST_F(UnitTypes, SpeedIsKeptPerTurnOfTheTaskController) {
    // Must exist before the load, which turns units per second into units per turn: 450 / 30 = 15.
    // A turn of 33333 microseconds is strictly 30.0003 to the second, and that would give
    // 14.99985, outside the tolerance of EXPECT_FLOAT_EQ. The conversion therefore works with a
    // whole 30.
    auto* controller = XalNew<TTaskControler>(33333);  // 30 turns a second
    LoadTypes("object M : TMouvementDescriptor MouvementParSeconde = 450 end\n");
    auto* m = Find<TMouvementDescriptor>("TypeWarrior/M");
    EXPECT_FLOAT_EQ(m->Mouvement, 15);
    // The reverse conversion, 15 * 30, made while the controller is still there to give the rate.
    EXPECT_FLOAT_EQ(m->GetMouvementParSeconde(), 450);
    XalFree(controller);
    // Create() loads no text, so no speed per second is converted and the value does not depend on
    // the controller just freed.
    auto* made = TMouvementDescriptor::Create();
    EXPECT_FLOAT_EQ(made->Mouvement, 1) << "made by code: one unit per turn";
    XalFree(made);
}

TEST_F(UnitTypes, HierarchyMendsItsFormationSizeAndFootprint) {
    struct Case {
        int nb, encombrement, nbAfter, encombrementAfter;
        bool reported;
    };
    // A unit count of 0 becomes 24, 30 is cut to 24, and 23 stays; none of this is reported. A
    // footprint other than 1 or 24, here 2 and 0, becomes 1 and is reported. The footprint is not
    // derived from the count: 23 units with footprint 1 pass unchanged.
    const Case cases[] = {{0, 1, 24, 1, false}, {30, 24, 24, 24, false}, {23, 1, 23, 1, false},
                          {24, 24, 24, 24, false}, {5, 2, 5, 1, true}, {5, 0, 5, 1, true}};
    for (const Case& c : cases) {
        // Messages add up over a test, so they are cleared to leave just this case's own for the
        // comparison below.
        Dialogs.Headless.ClearShown();
        // The cases share one namespace, so each object needs a name of its own, such as H5_2 and
        // H5_0.
        const std::string name = "H" + std::to_string(c.nb) + "_" + std::to_string(c.encombrement);
        LoadTypes("object " + name + " : THierarchyDescriptor NbUnitEnFormation = " + std::to_string(c.nb) +
                  " EncombrementEnFormation = " + std::to_string(c.encombrement) + " end\n");
        auto* h = Find<THierarchyDescriptor>(("TypeWarrior/" + name).c_str());
        EXPECT_EQ(h->NbUnitEnFormation, c.nbAfter) << name;
        EXPECT_EQ(h->EncombrementEnFormation, c.encombrementAfter) << name;
        EXPECT_EQ(Shown(), c.reported ? Strings{"Il faut EncombrementEnFormation = 1 ou 24 dans THierarchyDescriptor"}
                                      : Strings{})
            << name;
    }
}

TEST_F(UnitTypes, ScannerMinimapPassageAndAnimationChecks) {
    // S1 fails three checks, the last because its -3 is below its own -2. S2 shows that equal
    // distances pass. P and A leave out everything required of them and get one message for each
    // missing field, while A2 is complete and stays silent.
    LoadTypes(
        "object S1 : TScannerDescriptor AltitudeDeVision = -1 DistanceDeVisionReaction = -2 DistanceDeVisionFOW = -3 end\n"
        "object S2 : TScannerDescriptor DistanceDeVisionReaction = 6 DistanceDeVisionFOW = 6 end\n"
        "object Carte0 : TMinimapDescriptor end\n"
        "object CarteNeg : TMinimapDescriptor MinimapSize = -1 end\n"
        "object P : TPassageDescriptor end\n"
        "object A : TGraphicDataAnim end\n"
        "object Marche : TXALBString Value = 'marche' end\n"
        "object A2 : TGraphicDataAnim ModelASE = 'M.ase' Key = Marche LongueurPas = 12 end\n");
    EXPECT_EQ(Shown(), (Strings{
                           "Il faut AltitudeDeVision >= 0 dans TScannerDescriptor",
                           "Il faut DistanceDeVisionReaction >= 0 dans TScannerDescriptor",
                           "Il faut DistanceDeVisionFOW >= DistanceDeVisionReaction dans TScannerDescriptor",
                           "TypeWarrior/Carte0 de type [TMinimapDescriptor]. MinimapSize <= 0",
                           "Il faut definir EffetMontee dans TPassageDescriptor",
                           "Il faut definir EffetDescente dans TPassageDescriptor",
                           "Il faut definir ModelASE dans TGraphicDataAnim",
                           "Il faut definir Key dans TGraphicDataAnim",
                           "Il faut definir LongueurPas > 0 dans TGraphicDataAnim",
                       }));
    using B = platform::TDialogButtons;
    // Matched by position with the messages above: the minimap and passage complaints, entries
    // four to six, offer just OK, the others a choice of yes or no.
    EXPECT_EQ(Buttons(), (std::vector<B>{B::YesNo, B::YesNo, B::YesNo, B::Ok, B::Ok, B::Ok, B::YesNo, B::YesNo,
                                         B::YesNo}));
}

// A passage's effects and an action effect's action are their owners' when literal, the
// database's when named: releasing the owner takes its own with it and leaves the named ones.
TEST_F(UnitTypes, PassageEffectsAndTheirActionsGoWithTheirOwner) {
    // The action is written inside Bas, so it belongs to Bas; Bas has a name and so belongs to the
    // database.
    Load("object Bas : TEffetDescriptorAction EffetAction = object : TEffetAction end end\n");
    auto* named = Find<TEffetDescriptorAction>("Bas");
    ASSERT_NE(named, nullptr);
    auto* passage = XalNew<TPassageDescriptor>();
    // Made by code and without a name, this effect and its action play the part of literals
    // written inside the passage.
    auto* up = XalNew<TEffetDescriptorAction>();
    up->EffetAction = XalNew<TEffetAction>();
    passage->EffetMontee = up;
    passage->EffetDescente = named;
    // The spies are set while the objects still exist, because up and its action may not be
    // touched once the passage is freed.
    TXalReleaseSpy upGone(up), upActionGone(up->EffetAction), namedGone(named), namedActionGone(named->EffetAction);
    XalFree(passage);
    EXPECT_TRUE(upGone.Released());
    EXPECT_TRUE(upActionGone.Released());
    // The database still holds Bas, so both it and its action must survive the passage that merely
    // refers to it.
    EXPECT_FALSE(namedGone.Released());
    EXPECT_FALSE(namedActionGone.Released());
}

TEST_F(UnitTypes, ImpactEffectsSwitchAtTheirThresholds) {
    Load(
        "object Petit : TEffetSimultane end\n"
        "object Moyen : TEffetSimultane end\n"
        "object Grand : TEffetSimultane end\n"
        "object Mort : TMortDescriptorComponent\n"
        "  EffetPetitImpact = Petit EffetMoyenImpact = Moyen EffetGrandImpact = Grand\n"
        "  SeuilDegatMoyenImpact = 10 SeuilDegatGrandImpact = 40\n"
        "end\n");
    // The thresholds belong to the stronger effect: 10 already gives Moyen and 40 already gives
    // Grand, while 9.99 and 39.9 stay one step below.
    auto* mort = Find<TMortDescriptorComponent>("Mort");
    EXPECT_EQ(mort->GetImpactEffet(9.99f), Find<TEffetDescriptor>("Petit"));
    EXPECT_EQ(mort->GetImpactEffet(10), Find<TEffetDescriptor>("Moyen"));
    EXPECT_EQ(mort->GetImpactEffet(39.9f), Find<TEffetDescriptor>("Moyen"));
    EXPECT_EQ(mort->GetImpactEffet(40), Find<TEffetDescriptor>("Grand"));
    // An impact past the upper threshold does not fall back to Moyen when its own effect is
    // absent; the result is null.
    mort->EffetGrandImpact = nullptr;
    EXPECT_EQ(mort->GetImpactEffet(100), nullptr) << "nothing shown";
}

TEST_F(UnitTypes, ATypeGetsTheNeutralCategoryItsShownNameAndJoinsTheList) {
    // A reference to the context's pointer, not a copy: the assignment below is what gives the
    // loading types a list to join, and XalFreeAndNil() at the end clears the context's own
    // pointer.
    TNewList*& types = EffectsContext().UnitTypes.TypeWarriorList;
    types = XalNew<TNewList>();
    // A leaves out its category, shown name and hierarchy to show the defaults. B gives all three
    // and refers by name to Lourd and A, which come before it in the text.
    LoadTypes(
        "object UnitIACategoryNeutre : TUnitIACategory StringName = 'Neutre' end\n"
        "object Lourd : TUnitIACategory end\n"
        "object A : TTypeWarrior NomEnFrancais = 'Archer' end\n"
        "object B : TTypeWarrior NomEnFrancais = 'Baliste' LangueNom = 'Ballista' UnitIACategory = Lourd\n"
        "  HierarchyDescriptor = object : THierarchyDescriptor EncombrementEnFormation = 24 end\n"
        "  ScannerDescriptor = object : TScannerDescriptor DistanceDeVisionFOW = 3\n"
        "    ScannerAnalysor = object : TScannerAnalysor UnitIACategoryAEviterList = [Lourd] end\n"
        "  end\n"
        "  UtilisationDescriptor = object : TUtilisationDescriptor TypeWarriorUtiliseList = [A] end\n"
        "end\n");
    auto* a = Find<TTypeWarrior>("TypeWarrior/A");
    auto* b = Find<TTypeWarrior>("TypeWarrior/B");
    auto* neutre = Find<TUnitIACategory>("TypeWarrior/UnitIACategoryNeutre");
    auto* lourd = Find<TUnitIACategory>("TypeWarrior/Lourd");
    // The default category is the object named UnitIACategoryNeutre, so it has to be loaded for a
    // type to receive it.
    EXPECT_EQ(a->UnitIACategory, neutre);
    // Without LangueNom the shown name is taken from NomEnFrancais; B, which has both, keeps its
    // own.
    EXPECT_EQ(a->LangueNom, "Archer");
    EXPECT_EQ(b->UnitIACategory, lourd);
    EXPECT_EQ(b->LangueNom, "Ballista");
    EXPECT_EQ(a->GetEncombrementEnFormation(), 1) << "no hierarchy";
    EXPECT_EQ(b->GetEncombrementEnFormation(), 24);
    EXPECT_TRUE(b->ScannerDescriptor->ScannerAnalysor->IsAEviter(lourd));
    EXPECT_FALSE(b->ScannerDescriptor->ScannerAnalysor->IsAEviter(neutre));
    // B's analyser was given no list of preferred categories, and the question is answered with
    // false.
    EXPECT_FALSE(b->ScannerDescriptor->ScannerAnalysor->IsPreferentielle(lourd)) << "absent list";
    EXPECT_TRUE(b->UtilisationDescriptor->IsUtilisable(a));
    EXPECT_FALSE(b->UtilisationDescriptor->IsUtilisable(b));
    // The two categories loaded alongside are not counted, and the types stand in loading order.
    ASSERT_EQ(types->GetCount(), 2);
    EXPECT_EQ(types->GetItem(0), a);
    EXPECT_EQ(types->GetItem(1), b);
    EXPECT_TRUE(Shown().empty()) << (Shown().empty() ? "" : Shown()[0]);
    // Called by hand so the list can be looked at after the types are gone. From here on a, b and
    // the categories are dangling; the list was made by this test and outlives the teardown.
    TearDown();  // the types leave the list as they go
    EXPECT_EQ(types->GetCount(), 0);
    XalFreeAndNil(types);
    // The test framework runs TearDown() once more after the body, so the fixture has to be built
    // up again for it.
    SetUp();
}

// A factory that fails a given number of times before it builds.
class TFailingKreator : public TSuperXalObject, public IIWarriorKreator {
public:
    TunitBalise* Build(const TD3DVector&, TPlancher*, TUnitID*, bool mirror, TCamp*, TTypeWarrior* type) override {
        // Recorded before the possible throw, so failed attempts are counted too.
        Calls.push_back(mirror);
        Type = type;
        // Counts down on successful calls as well. With Failures = 1 the first call throws and
        // leaves 0, the second builds and leaves -1, so a test sets the count afresh before each
        // scenario.
        if (Failures-- > 0) throw std::runtime_error("echec");
        // Not a unit, just an address to recognise; the result may be compared but never
        // dereferenced.
        return reinterpret_cast<TunitBalise*>(&Built);
    }
    int Failures = 0;
    std::vector<bool> Calls;
    TTypeWarrior* Type = nullptr;
    int Built = 0;
};

TEST_F(UnitTypes, CreateUnitTriesTheFactoryOnceMoreAndTheMirrorNever) {
    auto* type = XalNew<TTypeWarrior>();
    EXPECT_EQ(type->CreateUnit({}, nullptr, nullptr, nullptr), nullptr) << "no factory";
    auto* kreator = new TFailingKreator();
    type->WarriorKreator = kreator;
    TunitBalise* const built = reinterpret_cast<TunitBalise*>(&kreator->Built);

    // One failure is absorbed: the first call throws, the second builds, and both are asked for a
    // unit that is no mirror.
    kreator->Failures = 1;
    EXPECT_EQ(type->CreateUnit({1, 2, 3}, nullptr, nullptr, nullptr), built);
    EXPECT_EQ(kreator->Calls, (std::vector<bool>{false, false}));
    EXPECT_EQ(kreator->Type, type);

    kreator->Calls.clear();
    // Both attempts fail, and the second exception reaches the caller. The count of 2 shows that
    // there is no third attempt.
    kreator->Failures = 2;
    EXPECT_THROW(type->CreateUnit({}, nullptr, nullptr, nullptr), std::runtime_error);
    EXPECT_EQ(kreator->Calls.size(), 2u);

    kreator->Calls.clear();
    // The same single failure that CreateUnit() absorbs goes straight to the caller here, after
    // one call with the mirror flag set.
    kreator->Failures = 1;
    EXPECT_THROW(type->CreateReseauUnit({}, nullptr, nullptr, nullptr), std::runtime_error);
    EXPECT_EQ(kreator->Calls, (std::vector<bool>{true}));
    // The failed call used up the one failure, so a new request by the caller succeeds.
    EXPECT_EQ(type->CreateReseauUnit({}, nullptr, nullptr, nullptr), built);

    // Detached first, so the type does not go on pointing at a freed factory until it is released
    // itself.
    type->WarriorKreator = nullptr;
    XalFree(kreator);
    XalFree(type);
}

// The resource-generation mode sees every type loaded while it runs, and only then.
class TRecordingMode : public TTypeWarriorModeGeneration_RessourcesEnumeration {
public:
    // Keeps full names with the namespace, which is why the test expects "TypeWarrior/Dedans".
    void EnumerateType(TTypeWarrior* type) override { Seen.push_back(GetQDLName(type)); }
    std::vector<std::string> Seen;
};

TEST_F(UnitTypes, TheAfterLoadHelperHandsTypesToTheGenerationMode) {
    // Creating the mode and the helper is enough to put them to work; the test never connects
    // them. Each is reached through its class's Global(), which is null again once the object is
    // freed.
    auto* mode = XalNew<TRecordingMode>();
    auto* helper = XalNew<THelperTypeWarriorAfterXalLoad>();
    EffectsContext().UnitTypes.GeneratingRessources = true;
    // Dedans is of another class than the plain TTypeWarrior and still counts as a type; the
    // category Autre does not.
    LoadTypes("object Dedans : TTypeWarriorDecors end\nobject Autre : TUnitIACategory end\n");
    EffectsContext().UnitTypes.GeneratingRessources = false;
    // The mode and the helper are both still alive, so it is the flag alone that keeps Hors out of
    // the list.
    LoadTypes("object Hors : TTypeWarrior end\n");
    EXPECT_EQ(mode->Seen, Strings{"TypeWarrior/Dedans"});
    XalFree(helper);
    EXPECT_EQ(THelperTypeWarriorAfterXalLoad::Global(), nullptr);
    XalFree(mode);
    EXPECT_EQ(TTypeWarriorModeGeneration_RessourcesEnumeration::Global(), nullptr);
}

}  // namespace
