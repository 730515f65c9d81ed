/*
 * Loads small QDL scripts and checks what a condition answers with no object to ask about, then
 * what its error report shows. An error goes to the dialog service, where the fixture collects the
 * text; an answer of Abort turns the same text into an EQuitGame exception.
 */
#include <gtest/gtest.h>

#include <string>

#include "../EffectsQDLFixture.h"
#include "effects/conditions/Condition.h"
#include "foundation/object/XalException.h"
#include "platform/Dialog.h"

namespace {

using ConditionBase = EffectsQDL;

TEST_F(ConditionBase, TrueAndFalseAnswerWithoutAnObject) {
    Load("object Oui : TConditionTrue end\nobject Non : TConditionFalse end\nobject Base : TCondition end\n");
    auto* oui = Find<TCondition>("Oui");
    auto* non = Find<TCondition>("Non");
    auto* base = Find<TCondition>("Base");
    ASSERT_TRUE(oui && non && base);
    EXPECT_TRUE(oui->Evaluate(nullptr));
    EXPECT_FALSE(non->Evaluate(nullptr));
    EXPECT_TRUE(base->Evaluate(nullptr));
    // Starts with a leftover value, so the check below proves that Describe writes the text
    // itself.
    std::string text = "stale";
    EXPECT_TRUE(non->Describe(0, text));
    EXPECT_EQ(text, "");
    EXPECT_TRUE(Shown().empty());
}

TEST_F(ConditionBase, ReportErrorNamesTheConditionAndAbortQuits) {
    Load("object Fautive : TConditionFalse end\n");
    auto* c = Find<TCondition>("Fautive");
    ASSERT_TRUE(c);
    c->ReportError("message");
    const std::string text = "Erreur dans la Condition [Fautive] de type [TConditionFalse]\r\nmessage";
    EXPECT_EQ(Shown(), std::vector<std::string>{text});
    // The first report had no scripted answer and returned normally; this one must throw.
    Dialogs.Headless.Script({platform::TDialogAnswer::Abort});
    try {
        c->ReportError("message");
        ADD_FAILURE() << "Abort goes on";
    } catch (const EQuitGame& e) {
        EXPECT_EQ(std::string(e.what()), text + " : Abort");
    }
}

}  // namespace
