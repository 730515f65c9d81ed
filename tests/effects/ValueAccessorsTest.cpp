/*
 * Checks what the accessor and modificator base classes do for their descendants: throttled
 * evaluation, conversion between types, text formatting, chains of modificators, load errors and
 * position listeners. A test accessor hands out a value chosen by the test, and a test modificator
 * leaves a trace that shows the order of calls. The fixture owns both kinds, along with the flags
 * object whose time field drives the delays. Tests set the value or the time by hand and then read
 * through the typed getters, so nothing depends on the real clock.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EffectsQDLFixture.h"
#include "effects/values/XalNotifyPositionEventObject.h"
#include "effects/values/XalValueAccesseur.h"
#include "foundation/object/XalException.h"
#include "foundation/services/CFFlags.h"
#include "qdl/model/XALBObjects.h"

namespace {

// Hands out the value the test sets, counting the evaluations.
class TTestAccesseur : public TXalValueAccesseur {
    XAL_CLASS(TTestAccesseur, TXalValueAccesseur)
public:
    // Value belongs to the accessor, so it goes before the base releases its own resources.
    void ReleaseResources() override {
        XalFreeAndNil(Value);
        TXalValueAccesseur::ReleaseResources();
    }
    // Returns the held object itself and not a copy. The next Set frees it, so a caller must not
    // keep the pointer across one.
    TSuperXalObject* GetValue(TSuperXalObject*, TXalClassRef) override {
        ++Evaluations;
        return Value;
    }
    // Takes ownership of v and frees the value held before, which is why the tests can pass
    // freshly created objects without freeing them.
    void Set(TSuperXalObject* v) {
        XalFree(Value);
        Value = v;
    }
    TSuperXalObject* Value = nullptr;
    int Evaluations = 0;
};

// Adds its step to integers and singles and its letter to texts, and writes its name in the log.
class TLoggingModificator : public TXalValueModificator {
    XAL_CLASS(TLoggingModificator, TXalValueModificator)
public:
    // Multiplying by 10 before adding makes each node append one digit, so the final number spells
    // the order of the calls. This is the one operation that uses Log, which must therefore be set
    // first; Mod does that.
    int32_t ModifyInteger(int32_t value, TSuperXalObject*) override {
        Log->push_back(Name);
        return value * 10 + Step;
    }
    float ModifySingle(TSuperXalObject*, float value) override { return value + float(Step); }
    void ModifyString(const std::string& text, TSuperXalObject*, std::string& out) override { out = text + Name; }
    // z is left alone so that a test can tell a converted vector from one scaled as a whole.
    void ModifyVector(const TD3DVector& in, TSuperXalObject*, TD3DVector& out) override {
        out = {in.x * float(Step), in.y * float(Step), in.z};
    }
    std::string Name;
    int32_t Step = 0;
    std::vector<std::string>* Log = nullptr;
};

XAL_IMPLEMENT_CLASS(TTestAccesseur)
XAL_IMPLEMENT_CLASS(TLoggingModificator)

class ValueAccessors : public EffectsQDL {
protected:
    void SetUp() override {
        EffectsQDL::SetUp();
        Flags = XalNew<TCFFlags>();
        A = XalNew<TTestAccesseur>();
    }
    void TearDown() override {
        // The accessor goes before the modificators it may point to. Each node is freed once from
        // Mods, so the links between nodes are plain references and own nothing.
        XalFree(A);
        for (auto* m : Mods) XalFree(m);
        XalFree(Flags);
        EffectsQDL::TearDown();
    }
    // Creates a node, links its optional children and records it for TearDown. Nested calls build
    // the children first, which lets a whole tree be written as one expression.
    TLoggingModificator* Mod(const char* name, int32_t step, TLoggingModificator* pre = nullptr,
                             TLoggingModificator* post = nullptr) {
        auto* m = XalNew<TLoggingModificator>();
        m->Name = name;
        m->Step = step;
        m->Log = &Log;
        m->PreModificator = pre;
        m->PostModificator = post;
        Mods.push_back(m);
        return m;
    }
    TCFFlags* Flags = nullptr;
    TTestAccesseur* A = nullptr;
    std::vector<TLoggingModificator*> Mods;
    std::vector<std::string> Log;
};

// Eighths of a second are exact in binary: the refresh moments are too.
TEST_F(ValueAccessors, ADelayThrottlesEvaluationsAndReadsTheCacheBetween) {
    A->DelaiEnSecondes = 0.5;
    std::vector<int32_t> read;
    for (int k = 0; k <= 16; ++k) {
        Flags->FNonPausableTime = k * 0.125;
        // Each turn replaces and frees the former value. The reads in between still answer,
        // because the cache holds the converted number and not the object.
        A->Set(TXALBInteger::CreateValue(k));
        read.push_back(A->GetInteger(nullptr));
    }
    // Time runs from 0 to 2 seconds in steps of 0.125, so the 0.5 delay has elapsed at k = 4, 8,
    // 12 and 16. The read at k = 0 does not evaluate and gives the initial 0.
    EXPECT_EQ(A->Evaluations, 4);
    // Zero until the first half second has passed, then the value of each evaluation.
    const std::vector<int32_t> expected = {0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12, 16};
    EXPECT_EQ(read, expected);
    // Each typed read keeps its own time.
    EXPECT_FLOAT_EQ(A->GetSingle(nullptr), 16);
    EXPECT_EQ(A->Evaluations, 5);

    A->DelaiEnSecondes = 0;
    A->GetInteger(nullptr);
    A->GetInteger(nullptr);
    EXPECT_EQ(A->Evaluations, 7) << "no delay: every read evaluates";
}

TEST_F(ValueAccessors, TypedReadsConvertOrFallBackToZero) {
    auto integer = [](int32_t v) { return TXALBInteger::CreateValue(v); };
    auto extended = [](long double v) { return TXALBExtended::CreateValue(v); };
    A->Set(integer(2));
    EXPECT_FALSE(A->GetBoolean(nullptr)) << "only 1 is true";
    A->Set(integer(1));
    EXPECT_TRUE(A->GetBoolean(nullptr));
    A->Set(TXALBBoolean::CreateValue(true));
    EXPECT_TRUE(A->GetBoolean(nullptr));
    // The conversion does not work both ways: an integer 1 reads as true, but a boolean read as an
    // integer gives 0.
    EXPECT_EQ(A->GetInteger(nullptr), 0);
    A->Set(extended(3.7L));
    EXPECT_EQ(A->GetInteger(nullptr), 4);
    A->Set(extended(1e12L));
    EXPECT_EQ(A->GetInteger(nullptr), 2147483647) << "kept inside the integer range";
    A->Set(integer(3));
    EXPECT_FLOAT_EQ(A->GetSingle(nullptr), 3);
    EXPECT_EQ(double(A->GetExtended(nullptr)), 3.0);
    // Starts with non-zero components to prove that a failed conversion clears the output instead
    // of leaving it as it was.
    TD3DVector v{1, 1, 1};
    A->GetVector(nullptr, v);
    EXPECT_EQ(v.x, 0);
    EXPECT_EQ(v.y, 0);
    EXPECT_EQ(v.z, 0);
    A->Set(TXALBVector::CreateValue(1, 2, 3));
    A->GetVector(nullptr, v);
    EXPECT_EQ(v.y, 2);
    A->Set(TXALBString::CreateValue("12"));
    EXPECT_EQ(A->GetInteger(nullptr), 0) << "a text is no number";
    A->Set(nullptr);
    EXPECT_EQ(A->GetString(nullptr), "");
    EXPECT_EQ(A->GetObject(nullptr), nullptr);
}

TEST_F(ValueAccessors, StringsFormatEachKind) {
    // NbDigit sets the decimals of extended values only: the vector below keeps its shortest form,
    // 2.5 and not 2.50.
    A->NbDigit = 2;
    struct {
        TSuperXalObject* Value;
        const char* Text;
    } cases[] = {
        {TXALBExtended::CreateValue(3.14159L), "3.14"},
        {TXALBExtended::CreateValue(-0.5L), "-0.50"},
        {TXALBExtended::CreateValue(1234567.891234L), "1234567.89"},
        {TXALBInteger::CreateValue(-42), "-42"},
        {TXALBString::CreateValue("texte"), "texte"},
        {TXALBBoolean::CreateValue(true), "true"},
        {TXALBVector::CreateValue(1, 2.5f, 0), "1;2.5;0"},
    };
    for (const auto& c : cases) {
        A->Set(c.Value);
        EXPECT_EQ(A->GetString(nullptr), c.Text);
    }
    A->NbDigit = 0;
    A->Set(TXALBExtended::CreateValue(3.14159L));
    EXPECT_EQ(A->GetString(nullptr), "3") << "the decimals follow NbDigit when it changes";
    EXPECT_EQ(A->GetAsWideString(), "3");
}

TEST_F(ValueAccessors, ModificatorTreesApplyPreThenNodeThenPostDepthFirst) {
    auto* tree = Mod("M", 5, Mod("A", 2, Mod("A1", 1), Mod("A2", 3)), Mod("B", 7, Mod("B1", 6)));
    A->ValueModificator = tree;
    A->Set(TXALBInteger::CreateValue(0));
    // The number grows as 1, 12, 123, 1235, 12356, 123567: the pre subtree of M, then M, then its
    // post subtree, with the same rule inside each subtree.
    EXPECT_EQ(A->GetInteger(nullptr), 123567) << "each node appends its digit in order";
    EXPECT_EQ(Log, (std::vector<std::string>{"A1", "A", "A2", "M", "B1", "B"}));
    A->Set(TXALBString::CreateValue(">"));
    EXPECT_EQ(A->GetString(nullptr), ">A1AA2MB1B");
    // A loop in the data: the node met again lets the value through instead of recursing.
    Log.clear();
    auto* loop = Mod("L", 1);
    loop->PostModificator = loop;
    EXPECT_EQ(loop->ApplyInteger(4, nullptr), 41);
    EXPECT_EQ(Log, std::vector<std::string>{"L"});
    // The mark that stops the loop has to be cleared at the end, otherwise the node would let the
    // next value through unmodified.
    EXPECT_FALSE(loop->IsApplying());
}

TEST_F(ValueAccessors, ExtendedReadsGoThroughTheSinglePrecisionChain) {
    // A step of 0 changes nothing by itself, so the only difference left is the rounding of 0.1 to
    // a float on its way through the chain.
    A->ValueModificator = Mod("M", 0);
    A->Set(TXALBExtended::CreateValue(0.1L));
    EXPECT_EQ(A->GetExtended(nullptr), (long double)(0.1f));
}

TEST_F(ValueAccessors, LoadErrorsAskAbortOrIgnore) {
    // Registering the accessor gives it the name that the message shows in brackets.
    Db->AddObject("Barre/Vie", A);
    // The answers are used in order: the first report is ignored and returns, the second aborts
    // and leaves by an exception.
    Dialogs.Headless.Script({platform::TDialogAnswer::Ignore, platform::TDialogAnswer::Abort});
    A->ReportLoadError("Il manque la cible");
    const std::string text = "Erreur dans l'accesseur [Barre/Vie] de type [TTestAccesseur]\r\nIl manque la cible";
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0], text);
    try {
        A->ReportLoadError("Il manque la cible");
        ADD_FAILURE() << "Abort goes on";
    } catch (const EQuitGame& e) {
        EXPECT_EQ(std::string(e.what()), text + " : Abort");
        EXPECT_EQ(e.Code(), 1);
    }
    // The database must drop its entry before TearDown frees the accessor, or it would keep a
    // pointer to a freed object.
    Db->ForgetObject(A);
}

TEST_F(ValueAccessors, ConversionListenerHandsOnTheConvertedPosition) {
    std::vector<TD3DVector> told;
    auto* target = XalNew<TXalNotifyPositionEventObject_WithEvent>(
        [&told](TSuperXalObject*, const TD3DVector& p) { told.push_back(p); });
    auto* conversion = XalNew<TXalNotifyPositionEventObject_WithConversion>();
    conversion->Notify(nullptr, {1, 1, 1});
    EXPECT_TRUE(told.empty()) << "no listener: nobody is told";
    conversion->XalNotifyPositionEvent = target;
    // The step 3 scales x and y only, so {1, 2, 5} reaches the listener as {3, 6, 5}.
    conversion->XalValueModificator = Mod("x3", 3);
    conversion->Notify(nullptr, {1, 2, 5});
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].x, 3);
    EXPECT_EQ(told[0].y, 6);
    EXPECT_EQ(told[0].z, 5);
    // The listener is freed separately, since the conversion only refers to it.
    XalFree(conversion);
    XalFree(target);
}

TEST_F(ValueAccessors, AccessorsAndModificatorsLoadFromText) {
    Load("object Chain : TXalValueModificator PreModificator = object : TXalValueModificator end end\n"
         "object Texte : TXalValueAccesseur NbDigit = 3 DelaiEnSecondes = 0.25 UseConversion = True\n"
         "  ValueModificator = Chain end\n"
         "object Suivi : TXalNotifyPositionEventObject_WithConversion XalValueModificator = Chain end\n");
    auto* chain = Find<TXalValueModificator>("Chain");
    auto* a = Find<TXalValueAccesseur>("Texte");
    ASSERT_TRUE(chain && a);
    EXPECT_NE(chain->PreModificator, nullptr);
    // A named object is shared by reference: the accessor here and the listener below both point
    // to this same chain.
    EXPECT_EQ(a->ValueModificator, chain);
    EXPECT_EQ(a->NbDigit, 3);
    EXPECT_EQ(a->DelaiEnSecondes, 0.25);
    EXPECT_TRUE(a->UseConversion);
    EXPECT_EQ(a->GetString(nullptr), "") << "the base has no value";
    EXPECT_EQ(chain->ApplyInteger(7, nullptr), 7) << "the base modificators are the identity";
    if (auto* s = Find<TXalNotifyPositionEventObject_WithConversion>("Suivi")) EXPECT_EQ(s->XalValueModificator, chain);
    EXPECT_TRUE(Shown().empty());
}

}  // namespace
