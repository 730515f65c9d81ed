// Combinators, values, comparisons and exclusive modes, loaded from QDL text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../EffectsQDLFixture.h"
#include "effects/conditions/ConditionCombinators.h"
#include "foundation/containers/NewList.h"
#include "qdl/model/XALBObjects.h"

namespace {

using CombinatorConditions = EffectsQDL;

// Covers the answers with operands present and the ones given when they are absent. A missing list
// and an empty list count the same for And. The objects refer to one another by name, so the same
// Oui and Non serve several conditions.
TEST_F(CombinatorConditions, ListsPairsAndAliasesAnswerAsTheirOperands) {
    Load("object Oui : TConditionTrue end\n"
         "object Non : TConditionFalse end\n"
         "object Drapeau : TXALBBoolean Value = true end\n"
         "object EtVide : TConditionAnd end\n"
         "object OuVide : TConditionOr end\n"
         "object EtListeVide : TConditionAnd SubConditionList = [] end\n"
         "object EtOuiNon : TConditionAnd SubConditionList = [Oui, Non] end\n"
         "object OuNonOui : TConditionOr SubConditionList = [Non, Oui] end\n"
         "object PasOui : TConditionNot SubCondition = Oui end\n"
         "object AliasNon : TConditionAlias Alias = Non end\n"
         "object BinEt : TConditionBinAnd Condition1 = Oui Condition2 = Non end\n"
         "object BinOu : TConditionBinOr Condition1 = Non Condition2 = Oui end\n"
         "object Valeur : TConditionTXalBBoolean Value = Drapeau end\n"
         "object ValeurAbsente : TConditionTXalBBoolean end\n"
         "object PasAbsent : TConditionNot end\n");
    // An And without operands is true and an Or without operands is false, the neutral values of
    // the two operations. A Not without an operand is false, so it does not treat the missing
    // condition as false and invert it. A value condition without a value is false too.
    const struct {
        const char* Name;
        bool Answer;
    } cases[] = {
        {"EtVide", true},   {"OuVide", false},  {"EtListeVide", true}, {"EtOuiNon", false},
        {"OuNonOui", true}, {"PasOui", false},  {"AliasNon", false},   {"BinEt", false},
        {"BinOu", true},    {"Valeur", true},   {"ValeurAbsente", false}, {"PasAbsent", false},
    };
    for (const auto& c : cases) {
        auto* condition = Find<TCondition>(c.Name);
        // Stops on a name that was not found, since the next line goes through the pointer.
        ASSERT_TRUE(condition) << c.Name;
        EXPECT_EQ(condition->Evaluate(nullptr), c.Answer) << c.Name;
    }
    // Valeur answered true in the table above. Changing the object it refers to, without loading
    // again, must turn its answer to false.
    Find<TXALBBoolean>("Drapeau")->FValue = false;
    EXPECT_FALSE(Find<TCondition>("Valeur")->Evaluate(nullptr)) << "the value is read at each test";
}

// Records the order of its questions in a shared trace.
class TCondTestTrace : public TCondition {
    XAL_CLASS(TCondTestTrace, TCondition)
public:
    bool Evaluate(TSuperXalObject* param) override {
        Trace->push_back(Name);
        // Kept so that a test can see which object actually reached the condition, as opposed to
        // the one given to the combinator around it.
        LastParam = param;
        return Answer;
    }
    // Belongs to the test and must be set before the first Evaluate, which writes through it
    // without a check. Sharing one vector between conditions is what makes their relative order
    // visible.
    std::vector<std::string>* Trace = nullptr;
    std::string Name;
    bool Answer = false;
    TSuperXalObject* LastParam = nullptr;
};

// The conditions are built by hand here because the trace has to be attached to each one, and the
// same two serve as operands throughout.
TEST(ConditionShortCircuit, OperandsAreAskedInOrderAndOnlyWhenNeeded) {
    std::vector<std::string> trace;
    auto make = [&](const char* name, bool answer) {
        auto* c = XalNew<TCondTestTrace>();
        c->Trace = &trace;
        c->Name = name;
        c->Answer = answer;
        return c;
    };
    TCondTestTrace* yes = make("oui", true);
    TCondTestTrace* no = make("non", false);
    auto* binAnd = XalNew<TConditionBinAnd>();
    binAnd->Condition1 = no;
    binAnd->Condition2 = yes;
    EXPECT_FALSE(binAnd->Evaluate(nullptr));
    auto* binOr = XalNew<TConditionBinOr>();
    binOr->Condition1 = yes;
    binOr->Condition2 = no;
    EXPECT_TRUE(binOr->Evaluate(nullptr));
    // The And stops at its false first operand and the Or at its true one, which leaves one entry
    // from each. Asking both operands each time would have left four.
    EXPECT_EQ(trace, (std::vector<std::string>{"non", "oui"}));

    trace.clear();
    auto* all = XalNew<TConditionAnd>();
    all->SubConditionList = XalNew<TNewList>();
    // The list is yes, no, yes. The second item settles the answer, so the trace ends at "non" and
    // the third is not asked.
    for (TCondition* c : {static_cast<TCondition*>(yes), static_cast<TCondition*>(no), static_cast<TCondition*>(yes)})
        all->SubConditionList->Add(c);
    EXPECT_FALSE(all->Evaluate(nullptr));
    EXPECT_EQ(trace, (std::vector<std::string>{"oui", "non"}));

    // WithObject hands its own object on in place of the parameter.
    auto* with = XalNew<TConditionWithObject>();
    with->SubCondition = yes;
    with->WithObject = no;
    // The parameter passed in is binAnd, but yes must receive no, which serves here only as a
    // recognisable object and is not evaluated.
    EXPECT_TRUE(with->Evaluate(binAnd));
    EXPECT_EQ(yes->LastParam, no);

    // A condition listed in its own list is a data loop: answered false, not recursed into.
    auto* loop = XalNew<TConditionOr>();
    loop->SubConditionList = XalNew<TNewList>();
    loop->SubConditionList->Add(loop);
    EXPECT_FALSE(loop->Evaluate(nullptr));

    // The lists are the conditions'; their items are not.
    all->SubConditionList->Clear();
    loop->SubConditionList->Clear();
    for (TSuperXalObject* o : std::vector<TSuperXalObject*>{binAnd, binOr, all, with, loop, yes, no}) XalFree(o);
}

// Each comparison can take a side either as a literal or through an accessor, and both forms are
// mixed here.
TEST_F(CombinatorConditions, ValuesAndComparisonsReadTheirAccessors) {
    Load("object Cinq : TXALBExtended Value = 5 end\n"
         "object Vrai : TXALBBoolean Value = true end\n"
         "object LireCinq : TXalValueAccesseurFromXalValue XalValue = Cinq end\n"
         "object LireVrai : TXalValueAccesseurFromXalValue XalValue = Vrai end\n"
         "object SiAccesseur : TConditionFromXalValueAccesseur Accesseur = LireVrai end\n"
         "object SansAccesseur : TConditionFromXalValueAccesseur AcceptAccesseurNil = true ValueIfAccesseurNil = true end\n"
         "object Fautif : TConditionFromXalValueAccesseur end\n"
         "object GE : TConditionCompareIsValue1PlusGrandOuEgalAValue2 Value1Accesseur = LireCinq Value2 = 5 end\n"
         "object GT : TConditionCompareIsValue1PlusGrandStrictementQueValue2 Value1Accesseur = LireCinq Value2 = 5 end\n"
         "object EQ : TConditionCompareIsValue1EgalAValue2 Value1 = 5 Value2Accesseur = LireCinq end\n"
         "object LT : TConditionCompareIsValue1PlusGrandStrictementQueValue2 Value1 = 4.5 Value2Accesseur = LireCinq end\n"
         "object Egal : TConditionForEffetXALBValue ObjectToTest = LireCinq TestValue = LireCinq\n"
         "  Comparator = object : TXalValueComparator_EgalA end end\n"
         "object Different : TConditionForEffetXALBValue ObjectToTest = LireCinq TestValue = LireCinq\n"
         "  Comparator = object : TXalValueComparator_DifferenteDe end end\n"
         "object SansComparateur : TConditionForEffetXALBValue ObjectToTest = LireCinq TestValue = LireCinq end\n");
    // Fautif has no accessor and does not accept that, so it is the only one reported.
    // SansAccesseur allows it and stays silent, and so does SansComparateur, although it has no
    // comparator.
    EXPECT_EQ(Shown(), std::vector<std::string>{"Erreur dans la Condition [Fautif] de type [TConditionFromXalValueAccesseur]"
                                                "\r\n (Accesseur = nil) and ( AcceptAccesseurNil = false)"});
    // Value 5 sits on the boundary: 5 >= 5 is true and 5 > 5 is false. LT asks whether 4.5 > 5,
    // hence false. SansAccesseur answers its ValueIfAccesseurNil, and a comparison without a
    // comparator is false.
    const struct {
        const char* Name;
        bool Answer;
    } cases[] = {{"SiAccesseur", true}, {"SansAccesseur", true}, {"Fautif", false}, {"GE", true},
                 {"GT", false},         {"EQ", true},            {"LT", false},     {"Egal", true},
                 {"Different", false},  {"SansComparateur", false}};
    for (const auto& c : cases) {
        auto* condition = Find<TCondition>(c.Name);
        ASSERT_TRUE(condition) << c.Name;
        EXPECT_EQ(condition->Evaluate(nullptr), c.Answer) << c.Name;
    }
}

TEST_F(CombinatorConditions, ExclusiveModesKeepOneCurrentMode) {
    Load("object Ensemble : TExclusiveModeSet IsHistoryEnabled = true HistoryRoot = Racine end\n"
         "object Racine : TExclusiveMode ModeSet = Ensemble end\n"
         "object Attaque : TExclusiveMode ModeSet = Ensemble end\n"
         "object SiRacine : TConditionFromExclusiveMode Mode = Racine end\n"
         "object SiAttaque : TConditionFromExclusiveMode Mode = Attaque end\n"
         "object SansMode : TConditionFromExclusiveMode end\n");
    auto* set = Find<TExclusiveModeSet>("Ensemble");
    auto* racine = Find<TExclusiveMode>("Racine");
    auto* attaque = Find<TExclusiveMode>("Attaque");
    ASSERT_TRUE(set && racine && attaque);
    // The modes join the set through their own ModeSet property; the set's text lists none of them
    // apart from the history root.
    EXPECT_EQ(set->GetModes()->GetCount(), 2);
    // The history root is current from the start without being active.
    EXPECT_EQ(set->GetCurrentMode(), racine);
    EXPECT_EQ(set->GetHistory()->GetCount(), 1);
    EXPECT_FALSE(Find<TCondition>("SiRacine")->Evaluate(nullptr));

    // Activation goes through the notification each mode offers, and the condition follows whether
    // the mode is active, not whether it is current. That is why the same condition was false just
    // before.
    racine->GetActivate()->Notify(nullptr, 0);
    EXPECT_TRUE(Find<TCondition>("SiRacine")->Evaluate(nullptr));
    attaque->GetActivate()->Notify(nullptr, 0);
    EXPECT_EQ(set->GetCurrentMode(), attaque);
    // Nothing deactivated racine directly: activating attaque in the same set was enough.
    EXPECT_FALSE(Find<TCondition>("SiRacine")->Evaluate(nullptr));
    EXPECT_TRUE(Find<TCondition>("SiAttaque")->Evaluate(nullptr));
    // Activating the current mode again keeps it active.
    attaque->DoActivate();
    EXPECT_TRUE(attaque->IsActive());
    EXPECT_FALSE(Find<TCondition>("SansMode")->Evaluate(nullptr));
}

}  // namespace

// Stands at global scope, after the unnamed namespace has closed. The class is still found by its
// plain name, because members of an unnamed namespace are visible in the scope around it.
XAL_IMPLEMENT_CLASS(TCondTestTrace)
