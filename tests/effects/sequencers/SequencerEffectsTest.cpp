/*
 * Checks effects that queue, choose, ramp a value, leave a trace or call the shell, by loading
 * short QDL texts and launching the effects on units. Held effects create orders that write their
 * start and end into a shared journal and run until a test finishes them, so the marks show what
 * ran and in which order. Requests to the shell are recorded as text by a substitute installed for
 * the length of each test. The held effect's class must be registered before a text names it, and
 * its journal must be set after loading and before launching, because the orders write through
 * that pointer unchecked.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "../LaunchFixture.h"
#include "effects/EffectsContext.h"
#include "effects/ambient/EffetCreatures.h"
#include "effects/sequencers/SequencerClasses.h"
#include "foundation/text/NewStringList.h"
#include "platform/FileSystem.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/model/XALBObjects.h"

// Marks is the readable log, and Running holds the orders in the order they started. Finished
// orders are not taken out of Running, so index i remains the i-th order started. The pointers are
// borrowed.
struct TSeqTestJournal {
    std::vector<std::string> Marks;
    std::vector<TContainerOrder*> Running;
};

// Records its start and its end, and runs until the test finishes it.
class TSeqTestHoldOrder : public TContainerOrder {
    XAL_CLASS(TSeqTestHoldOrder, TContainerOrder)
public:
    void Start() override {
        Journal->Marks.push_back(Nom);
        Journal->Running.push_back(this);
    }
    void OnFinish() override { Journal->Marks.push_back("fin " + Nom); }
    TSeqTestJournal* Journal = nullptr;
    std::string Nom;
};
XAL_IMPLEMENT_CLASS(TSeqTestHoldOrder)

class TSeqTestHold : public TEffetDescriptorTerminal {
    XAL_CLASS(TSeqTestHold, TEffetDescriptorTerminal)
public:
    // Journal and Nom are filled in after the order has been created under its parent, so this
    // counts on Start running only later: Start dereferences Journal at once.
    void CreateOrders(TEffetDescriptor*, TContainerOrder* order, TEffetContextParam*, TSuperXalObject*) override {
        auto* o = TContainerOrder::CreateWithPere<TSeqTestHoldOrder>(order);
        o->Journal = Journal;
        o->Nom = Nom;
    }
    std::string Nom;
    TSeqTestJournal* Journal = nullptr;
};
// Only Nom is bound and can be given in a QDL text; Journal is a plain pointer that the tests set
// on the loaded object.
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TSeqTestHold)
void TSeqTestHold::BindProperties(TPropertyBinder<TSeqTestHold>& b) { b.prop("Nom", &TSeqTestHold::Nom); }

// What the shell was asked, as text.
class TSeqTestShell : public TEffetShellServices {
public:
    void ChangeMap(const std::string& name) override { Calls.push_back("map " + name); }
    void EndMatch() override { Calls.push_back("end"); }
    bool UseRamDisk() override { return RamDisk; }
    bool KnowsFile(const std::string& name) override { return name != "Inconnu.tga"; }
    void LoadIntoRamDisk(const std::string& name) override { Calls.push_back("ram " + name); }
    void CleanRamDisk() override { Calls.push_back("clean"); }
    void PreloadRessources(const std::string& name) override { Calls.push_back("preload " + name); }
    // A call for a unit other than Expected is still recorded, with a question mark, so a wrong
    // unit shows up in the compared text and not as a missing call.
    bool ActivateVignette(TunitBalise* u) override {
        Calls.push_back(u == Expected ? "activate" : "activate ?");
        return true;
    }
    void ForgetRealObjects(TunitBalise* u) override { Calls.push_back(u == Expected ? "forget" : "forget ?"); }
    std::vector<std::string> Calls;
    bool RamDisk = false;
    TunitBalise* Expected = nullptr;
};

class SequencerEffects : public LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        // SetUp runs before every test, but the class needs registering once per process, hence
        // the static flag.
        static bool registered = false;
        if (!registered) {
            RegisterClassArray({TSeqTestHold::StaticClass()});
            registered = true;
        }
        EffectsImports().Shell = &Shell;
    }
    void TearDown() override {
        // Shell is a member of the fixture, so the global pointer is cleared before the object
        // goes away.
        EffectsImports().Shell = nullptr;
        LaunchFixture::TearDown();
    }
    // Three held effects, each sent through the sequencer `kind`.
    void LoadThreeThrough(const std::string& kind) {
        // For A this writes an effect A that logs 'A', and SA, which sends A through S. SB and SC
        // name the same S, so all three meet in one sequencer.
        std::string text = "object S : " + kind + " end\n";
        for (const char* n : {"A", "B", "C"})
            text += std::string("object ") + n + " : TSeqTestHold Nom = '" + n + "' end\nobject S" + n +
                    " : TEffetSequenceEffet Effet = " + n + " Sequencer = S end\n";
        Load(text);
        for (const char* n : {"A", "B", "C"}) Find<TSeqTestHold>(n)->Journal = &Journal;
    }
    void LaunchThree() {
        TunitBalise* u = NewUnit();
        for (const char* n : {"SA", "SB", "SC"}) LaunchOnUnit(Find<TEffetDescriptor>(n), u);
    }
    std::string Marks() const {
        std::string s;
        for (const std::string& m : Journal.Marks) s += (s.empty() ? "" : ",") + m;
        return s;
    }
    TSeqTestJournal Journal;
    TSeqTestShell Shell;
};

TEST_F(SequencerEffects, FifoRunsEffectsOneAfterTheOtherInArrivalOrder) {
    LoadThreeThrough("TEffetFIFOSequencer");
    LaunchThree();
    EXPECT_EQ(Marks(), "A");
    // B starts inside this call: its mark is there without a Turn in between, right after the end
    // of A.
    Journal.Running[0]->Finish();
    EXPECT_EQ(Marks(), "A,fin A,B");
    // Running still holds the finished A at index 0, so index 1 is B. Finishing B starts C, which
    // is what makes index 2 valid on the next line.
    Journal.Running[1]->Finish();
    Journal.Running[2]->Finish();
    EXPECT_EQ(Marks(), "A,fin A,B,fin B,C,fin C");
    // An idle sequencer starts the next effect at once.
    LaunchOnUnit(Find<TEffetDescriptor>("SB"), NewUnit());
    EXPECT_EQ(Marks(), "A,fin A,B,fin B,C,fin C,B");
}

TEST_F(SequencerEffects, PassThroughRunsThemTogetherAndDumpRunsNone) {
    LoadThreeThrough("TEffetPassThruSequencer");
    LaunchThree();
    EXPECT_EQ(Marks(), "A,B,C");
    Journal.Running[1]->Finish();
    EXPECT_EQ(Marks(), "A,B,C,fin B");
}

TEST_F(SequencerEffects, DumpSequencerDropsWhatItReceives) {
    LoadThreeThrough("TEffetDumpSequencer");
    LaunchThree();
    // Gives an effect that was merely delayed the chance to start, so that the empty journal means
    // dropped and not pending.
    Turn();
    EXPECT_EQ(Marks(), "");
}

TEST_F(SequencerEffects, SequenceLoadChecksEndWithADoubleQuote) {
    Load("object E : TEffetSequenceEffet end\n");
    EXPECT_EQ(Shown(), (std::vector<std::string>{
                           "Erreur dans L'effet [E] de type [TEffetSequenceEffet]\r\nEffet = nil dans TEffetSequenceEffet!\"",
                           "Erreur dans L'effet [E] de type [TEffetSequenceEffet]\r\nSequencer = nil dans TEffetSequenceEffet!\""}));
}

TEST_F(SequencerEffects, CriterionPicksTheEffectRegisteredUnderItsText) {
    Load("object A : TSeqTestHold Nom = 'A' end\nobject B : TSeqTestHold Nom = 'B' end\n"
         "object V : TXALBString Value = 'Neige' end\n"
         "object Choix : TEffetSelonCritere\n"
         "  Critere = object : TCritereFromXalValue XalValue = V end\n"
         "  EffetMap = MAP[('Terre', A), ('Neige', B)]\n"
         "end\n"
         "object Terrain : TCritereTerrainFromPositionSupport end\n");
    for (const char* n : {"A", "B"}) Find<TSeqTestHold>(n)->Journal = &Journal;
    auto* choix = Find<TEffetSelonCritere>("Choix");
    ASSERT_TRUE(choix->Critere && choix->EffetMap);
    auto* cv = dynamic_cast<TCritereFromXalValue*>(choix->Critere);
    ASSERT_NE(cv, nullptr);
    ASSERT_NE(cv->XalValue, nullptr);
    EXPECT_EQ(cv->XalValue->ClassName(), "TXALBString");
    EXPECT_EQ(cv->XalValue, Find<TSuperXalObject>("V"));
    EXPECT_EQ(choix->Critere->GetCritere(nullptr), "Neige");
    EXPECT_EQ(choix->EffetFor("Neige"), Find<TEffetDescriptor>("B"));
    LaunchOnUnit(choix, NewUnit());
    EXPECT_EQ(Marks(), "B");
    ASSERT_EQ(Journal.Running.size(), 1u);
    Journal.Running[0]->Finish();
    EXPECT_EQ(Marks(), "B,fin B");

    // A text with no effect launches nothing.
    Find<TXALBString>("V")->FValue = "Lave";
    // The criterion is read again at each launch, so changing the value of V is enough; the first
    // launch, with 'Neige', ran B.
    LaunchOnUnit(choix, NewUnit());
    EXPECT_EQ(Marks(), "B,fin B");

    std::set<std::string> seen;
    // With a null argument the answer varies from call to call. Sixty calls leave ample room for
    // each of the three texts to appear, and any other text would make the sets differ.
    for (int i = 0; i < 60; ++i) seen.insert(Find<TCritereTerrainFromPositionSupport>("Terrain")->GetCritere(nullptr));
    EXPECT_EQ(seen, (std::set<std::string>{"Eau", "Neige", "Terre"}));
}

TEST_F(SequencerEffects, ValueMovesTowardItsTargetAndStopsThere) {
    Load("object V : TXALBExtended Value = 0 end\n"
         "object W : TXALBExtended Value = 3 end\n"
         "object Monte : TEffetRapprocheXalBExtended XalBExtendedToModify = V ValueCible = 1 QuantiteParSeconde = 2 end\n"
         "object Egal : TEffetRapprocheXalBExtended XalBExtendedToModify = W ValueCible = 3 QuantiteParSeconde = 1 end\n"
         "object Faux : TEffetRapprocheXalBExtended ValueCible = 3 end\n");
    EXPECT_EQ(Shown(), (std::vector<std::string>{
                           "Erreur dans L'effet [Faux] de type [TEffetRapprocheXalBExtended]\r\nXalBExtendedToModify = nil",
                           "Erreur dans L'effet [Faux] de type [TEffetRapprocheXalBExtended]\r\nQuantiteParSeconde <= 0"}));
    auto* v = Find<TXALBExtended>("V");
    LaunchOnUnit(Find<TEffetDescriptor>("Monte"), NewUnit());
    // At 2 per second, 0.1 s gives 0.2 and the next 0.2 s gives 0.6. A further 0.5 s would reach
    // 1.6, but the value is held at the target and is exactly 1.
    Turn(0.1);
    EXPECT_NEAR(v->GetValue(), 0.2, 1e-6);
    Turn(0.2);
    EXPECT_NEAR(v->GetValue(), 0.6, 1e-6);
    Turn(0.5);
    EXPECT_EQ(v->GetValue(), 1.0);
    // Pulled away from its target after arriving: an order still alive would bring it back to 1
    // within the next half second.
    v->SetValue(0);
    Turn(0.5);
    EXPECT_EQ(v->GetValue(), 0.0);  // the order is over

    // Already at its target: done at the first step, the value untouched.
    LaunchOnUnit(Find<TEffetDescriptor>("Egal"), NewUnit());
    EXPECT_EQ(Find<TXALBExtended>("W")->GetValue(), 3.0);
}

TEST_F(SequencerEffects, TraceLaunchesAtEveryDistanceStepAndMovesItsReference) {
    Load("object A : TSeqTestHold Nom = 'A' end\n"
         "object Trace : TEffetDescriptor_TraceMarcheRoule EffetMarcheRoule = A Distance = 100 Angle = 45 end\n");
    Find<TSeqTestHold>("A")->Journal = &Journal;
    TunitBalise* u = NewUnit({1000, 1000, 0});
    LaunchOnUnit(Find<TEffetDescriptor>("Trace"), u);
    Turn();
    ASSERT_EQ(Journal.Running.size(), 1u);
    auto at = [&](size_t i) {
        TD3DVector p;
        TSuperOrder_NewEffet::FindEffetSupport(Journal.Running[i])->GetPosition(p);
        return p;
    };
    EXPECT_EQ(at(0).x, 1000);

    // 250 in one step: at 40 % and 80 % of the way, the reference at the 80 % point.
    u->SetPosition({1250, 1000, 0});
    // With Distance 100, a way of 250 holds 2.5 steps, so the launches fall at 1 / 2.5 and 2 /
    // 2.5: x 1100 and 1200. The remaining 50 is not lost, as the next way is measured from 1200.
    Turn();
    ASSERT_EQ(Journal.Running.size(), 3u);
    EXPECT_NEAR(at(1).x, 1100, 0.01);
    EXPECT_NEAR(at(2).x, 1200, 0.01);
    u->SetPosition({1290, 1000, 0});
    Turn();
    EXPECT_EQ(Journal.Running.size(), 3u);  // 90 from the reference
    u->SetPosition({1310, 1000, 0});
    Turn();
    ASSERT_EQ(Journal.Running.size(), 4u);  // 110: one launch at 1 / 1.1 of the way
    EXPECT_NEAR(at(3).x, 1300, 0.01);
    // A turn of 90 degrees (twice Angle) and 10 of way: one launch halfway.
    u->SetOrientation({0, 1, 0});
    // The reference is now 1300, where the last launch took place, and the unit stands at 1310, so
    // halfway is 1305. The count rises by one only: nothing is launched at the end of the way.
    Turn();
    ASSERT_EQ(Journal.Running.size(), 5u);
    EXPECT_NEAR(at(4).x, 1305, 0.01);
}

TEST_F(SequencerEffects, MapChangeReplayPreloadAndDebugGoToTheShell) {
    Load("object Vers : TEffetChangeMap MapName = 'MapDuel' end\n"
         "object Rejoue : TEffetReplaySameMap end\n"
         "object Aucun : TEffetChangeMap end\n"
         "object Deux : TEffetChangeMap MapName = 'A' MapNameAccesseur = object : TXalValueAccesseurFromXalValue end end\n"
         "object Pre : TEffet_Preload ShortFilenameList = STRINGLIST['Herbe.tga  @terrain', 'Inconnu.tga@a', 'SansArobase'] end\n"
         "object Vide : TEffet_CleanRamDisk end\n"
         "object Jeu : TEffetVargantsRessourcePreCharger Nom = 'Moutons' end\n");
    EXPECT_EQ(Shown(), (std::vector<std::string>{
                           "Erreur dans L'effet [Aucun] de type [TEffetChangeMap]\r\nni MapName ni MapNameAccesseur ne sont defini",
                           "Erreur dans L'effet [Deux] de type [TEffetChangeMap]\r\nMapName et MapNameAccesseur s'exclue mutuellement "}));
    TunitBalise* u = NewUnit();
    // Pre and Vide are launched too but leave no call while RamDisk is false, which is why five
    // launches give three entries.
    for (const char* n : {"Vers", "Rejoue", "Pre", "Vide", "Jeu"}) LaunchOnUnit(Find<TEffetDescriptor>(n), u);
    // Without "-UseRamDisk" the RAM disk is left alone.
    EXPECT_EQ(Shell.Calls, (std::vector<std::string>{"map MapDuel", "end", "preload Moutons"}));
    Shell.Calls.clear();
    // Of the three names in Pre only Herbe.tga is loaded: KnowsFile refuses Inconnu.tga, and the
    // item without an at sign is passed over.
    Shell.RamDisk = true;
    for (const char* n : {"Pre", "Vide"}) LaunchOnUnit(Find<TEffetDescriptor>(n), u);
    EXPECT_EQ(Shell.Calls, (std::vector<std::string>{"ram Herbe.tga", "clean"}));
}

TEST_F(SequencerEffects, ActionChecksNameTheMissingAction) {
    Load("object Act : TEffetDoAction end\nobject Ench : TEffetDescriptorEnchantement end\n");
    ASSERT_FALSE(Shown().empty());
    EXPECT_EQ(Shown()[0], "Il faut definir AnimAction dans TEffetDoAction");
    // Check is called by hand here, and its message is the last one shown, hence back().
    Find<TEffetDescriptor>("Ench")->Check();
    EXPECT_EQ(Shown().back(), "Il faut specifier une action a l'aide de la propriete AnimAction");
    EXPECT_TRUE(Find<TEffetDescriptor>("Ench")->HasError());
}

TEST_F(SequencerEffects, ActivationAndForgettingReachTheSupportUnitAndFinish) {
    Load("object Act : TEffetActivate end\nobject Oubli : TEffetForgetRealObject end\n"
         "object Action : TEffetDoAction AnimAction = Oubli end\n");
    TunitBalise* u = NewUnit();
    Shell.Expected = u;
    // Three launches but two calls expected: launching Action adds nothing to the shell's record.
    // A call for another unit would carry a question mark and fail the comparison.
    for (const char* n : {"Act", "Oubli", "Action"}) LaunchOnUnit(Find<TEffetDescriptor>(n), u);
    Turn();
    EXPECT_EQ(Shell.Calls, (std::vector<std::string>{"activate", "forget"}));
}

TEST(SequencerPreloadNames, NameIsTheTextBeforeTheLastAtSignWithoutTrailingBlanks) {
    // The cut is at the last at sign, so the earlier one stays in the name together with the
    // blanks before it; only blanks right before the cut are removed, as the next case shows.
    EXPECT_EQ(TEffet_Preload::FileNameOfItem("Herbe.tga  @ terrain@x"), "Herbe.tga  @ terrain");
    EXPECT_EQ(TEffet_Preload::FileNameOfItem("Mouton.ase @demo"), "Mouton.ase");
    EXPECT_EQ(TEffet_Preload::FileNameOfItem("SansArobase"), "");
    EXPECT_EQ(TEffet_Preload::FileNameOfItem("@x"), "");
}

TEST_F(SequencerEffects, AmbianceDemoLoadsClean) {
    std::string text;
    // The demo data is read from the source tree, so the test fails at once when this variable is
    // not set.
    const char* root = std::getenv("XAL_TEST_SOURCE_DIR");
    ASSERT_TRUE(root && platform::ReadWholeFile(std::string(root) + "/data/Kardun/DataLight/Effet/Demo/Ambiance.qdl", text));
    Load(text);
    EXPECT_TRUE(Shown().empty());
    auto* herd = Find<TEffetDescriptorTroupeauCreature>("AmbianceDemo_Troupeau");
    ASSERT_NE(herd, nullptr);
    EXPECT_EQ(herd->Nombre, 6);
    EXPECT_TRUE(herd->CompteMort && herd->BougeAuHazard);
    auto* sol = Find<TEffetSelonCritere>("AmbianceDemo_SelonSol");
    ASSERT_NE(sol, nullptr);
    EXPECT_EQ(sol->EffetFor("Neige"), Find<TEffetDescriptor>("AmbianceDemo_SaisonVersHiver"));
    EXPECT_EQ(sol->EffetFor("Lave"), nullptr);
    auto* pre = Find<TEffet_Preload>("AmbianceDemo_Prechargement");
    ASSERT_TRUE(pre && pre->ShortFilenameList);
    EXPECT_EQ(TEffet_Preload::FileNameOfItem(pre->ShortFilenameList->GetString(1)), "Mouton.ase@unite");

    // The bell through its queue, then the season moving toward winter.
    LaunchOnUnit(Find<TEffetDescriptor>("AmbianceDemo_ClocheEnFile"), NewUnit());
    LaunchOnUnit(Find<TEffetDescriptor>("AmbianceDemo_SaisonVersHiver"), NewUnit());
    // Enough turns for the season to arrive; since the value stops at its target, extra turns do
    // no harm and the comparison can be exact.
    for (int i = 0; i < 50; ++i) Turn();
    EXPECT_EQ(Find<TXALBExtended>("AmbianceDemo_Saison")->GetValue(), 1.0);
}
