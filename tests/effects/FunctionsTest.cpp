/*
 * Checks function objects that turn one or two floats into one, first built by hand and called
 * through Compute, then loaded from data text by the QDL fixture. In the loaded tests a
 * composition, a binder or an input stream calls the objects its properties refer to, so one
 * Compute may run through several objects down to a database number. Objects made by hand are
 * freed by the test that made them, while loaded ones are left to the fixture's TearDown. The
 * domain test borrows the process-wide debug sink and has to give it back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "EffectsQDLFixture.h"
#include "effects/functions/XalFunctionClasses.h"
#include "foundation/math/XalSingleTableComponent.h"
#include "platform/DebugOutput.h"
#include "qdl/model/XALBObjects.h"

namespace {

// The operand is stored only when T derives from TXalUnaryFunctionWithOperand. For other classes
// the branch is not compiled, so an operand passed by mistake is dropped without an error. The
// caller frees the result.
template <class T> T* MakeFunction(float operand = 0) {
    T* f = XalNew<T>();
    if constexpr (std::is_base_of_v<TXalUnaryFunctionWithOperand, T>) f->Operand = operand;
    return f;
}

// Make builds a fresh object on each call, so the table itself owns none and a case cannot leave
// state behind for the next.
struct TUnaryCase {
    const char* Name;
    std::function<TXalUnaryFunction*()> Make;
    float X, Expected;
};

// The values pin some edges: OneMinusX lies 0.00001 below the true 1 - x, so it gives -0.00001 at
// 1 and not 0; Pow takes a negative base with a whole exponent (-2 to the 3 is -8) and gives 1 for
// 0 to the 0; UnitAssert lets 7 through unchanged although it lies outside 0..1.
TEST(UnaryFunctions, ComputeTheirValues) {
    const TUnaryCase cases[] = {
        {"OneMinusX at 0", [] { return MakeFunction<TXalUnaryFunctionOneMinusX>(); }, 0, 0.99999f},
        {"OneMinusX at 1", [] { return MakeFunction<TXalUnaryFunctionOneMinusX>(); }, 1, -0.00001f},
        {"UnitClamp below", [] { return MakeFunction<TXalUnaryFunctionUnitClamp>(); }, -0.5f, 0},
        {"UnitClamp inside", [] { return MakeFunction<TXalUnaryFunctionUnitClamp>(); }, 0.25f, 0.25f},
        {"UnitClamp above", [] { return MakeFunction<TXalUnaryFunctionUnitClamp>(); }, 3, 1},
        {"Pow 2 at 3", [] { return MakeFunction<TXalUnaryFunctionPow>(2); }, 3, 9},
        {"Pow 3 of a negative base", [] { return MakeFunction<TXalUnaryFunctionPow>(3); }, -2, -8},
        {"Pow -1", [] { return MakeFunction<TXalUnaryFunctionPow>(-1); }, 4, 0.25f},
        {"Pow 0.5", [] { return MakeFunction<TXalUnaryFunctionPow>(0.5f); }, 9, 3},
        {"Pow 0 of 0", [] { return MakeFunction<TXalUnaryFunctionPow>(0); }, 0, 1},
        {"Negate", [] { return MakeFunction<TXalUnaryFunctionNegate>(); }, 2.5f, -2.5f},
        {"Sqr", [] { return MakeFunction<TXalUnaryFunctionSqr>(); }, -3, 9},
        {"Sqrt", [] { return MakeFunction<TXalUnaryFunctionSqrt>(); }, 16, 4},
        {"OneOverX", [] { return MakeFunction<TXalUnaryFunctionOneOverX>(); }, 4, 0.25f},
        {"Exp", [] { return MakeFunction<TXalUnaryFunctionExp>(); }, 1, float(std::exp(1.0))},
        {"Log", [] { return MakeFunction<TXalUnaryFunctionLog>(); }, float(std::exp(2.0)), 2},
        {"Cos", [] { return MakeFunction<TXalUnaryFunctionCos>(); }, 0, 1},
        {"Atan", [] { return MakeFunction<TXalUnaryFunctionAtan>(); }, 1, float(std::atan(1.0))},
        {"UnitAssert", [] { return MakeFunction<TXalUnaryFunctionUnitAssert>(); }, 7, 7},
        {"Identity", [] { return MakeFunction<TXalUnaryFunctionIdentity>(); }, -4, -4},
        {"Add", [] { return MakeFunction<TXalUnaryFunctionAdd>(1.5f); }, 2, 3.5f},
        {"Sub", [] { return MakeFunction<TXalUnaryFunctionSub>(1.5f); }, 2, 0.5f},
        {"Mul", [] { return MakeFunction<TXalUnaryFunctionMul>(3); }, 2, 6},
        {"Div", [] { return MakeFunction<TXalUnaryFunctionDiv>(4); }, 2, 0.5f},
    };
    for (const auto& c : cases) {
        TXalUnaryFunction* f = c.Make();
        EXPECT_FLOAT_EQ(f->Compute(c.X), c.Expected) << c.Name;
        XalFree(f);
    }
}

// Sub, Div and the first Pow case tell the two arguments apart: 5 - 2 is 3, 1 / 4 is 0.25 and 2 to
// the 3 is 8, where swapped arguments would give -3, 4 and 9. Add and Mul cannot show the order.
TEST(BinaryFunctions, ComputeInArgumentOrder) {
    struct {
        TXalBinaryFunction* F;
        float X, Y, Expected;
    } cases[] = {
        {XalNew<TXalBinaryFunctionSub>(), 5, 2, 3}, {XalNew<TXalBinaryFunctionPow>(), 2, 3, 8},
        {XalNew<TXalBinaryFunctionPow>(), -3, 2, 9}, {XalNew<TXalBinaryFunctionDiv>(), 1, 4, 0.25f},
        {XalNew<TXalBinaryFunctionAdd>(), 1, 4, 5}, {XalNew<TXalBinaryFunctionMul>(), -2, 4, -8},
    };
    // The name is read from the object for the failure text, so the object is freed only after the
    // check.
    for (auto& c : cases) {
        EXPECT_FLOAT_EQ(c.F->Compute(c.X, c.Y), c.Expected) << c.F->ClassName();
        XalFree(c.F);
    }
}

// Arguments outside a function's domain give 0 and one developer message each, never an
// infinity or NaN.
TEST(Functions, ArgumentsOutsideTheDomainGiveZeroAndAMessage) {
    // The sink writes here through its context pointer, so the vector has to outlive the time the
    // sink is set.
    std::vector<std::string> log;
    // The switch is global to the process; its old state is kept so that later tests find it as it
    // was.
    const bool wasOn = platform::DebugOutputOn();
    platform::SetDebugOutputOn(true);
    platform::SetDebugSink([](std::string_view, std::string_view text, void* ctx) {
        static_cast<std::vector<std::string>*>(ctx)->emplace_back(text);
    }, &log);
    const struct {
        const char* Name;
        std::function<float()> Compute;
    } cases[] = {
        {"OneOverX 0", [] { TXalUnaryFunction* f = MakeFunction<TXalUnaryFunctionOneOverX>(); const float r = f->Compute(0); XalFree(f); return r; }},
        {"Div by 0", [] { TXalUnaryFunction* f = MakeFunction<TXalUnaryFunctionDiv>(0); const float r = f->Compute(3); XalFree(f); return r; }},
        {"Sqrt -4", [] { TXalUnaryFunction* f = MakeFunction<TXalUnaryFunctionSqrt>(); const float r = f->Compute(-4); XalFree(f); return r; }},
        {"Log 0", [] { TXalUnaryFunction* f = MakeFunction<TXalUnaryFunctionLog>(); const float r = f->Compute(0); XalFree(f); return r; }},
        {"Log -1", [] { TXalUnaryFunction* f = MakeFunction<TXalUnaryFunctionLog>(); const float r = f->Compute(-1); XalFree(f); return r; }},
        {"binary Div by 0", [] { TXalBinaryFunction* f = XalNew<TXalBinaryFunctionDiv>(); const float r = f->Compute(-2, 0); XalFree(f); return r; }},
    };
    // The log is emptied before each case, so a size of 1 counts that case's messages alone.
    // Comparing with 0 also catches a NaN, which equals nothing.
    for (const auto& c : cases) {
        log.clear();
        const float r = c.Compute();
        EXPECT_EQ(r, 0.0f) << c.Name;
        EXPECT_EQ(log.size(), 1u) << c.Name;
    }
    // The sink goes first: it holds the address of the local log, which ends with this test.
    platform::SetDebugSink(nullptr, nullptr);
    platform::SetDebugOutputOn(wasOn);
}

TEST(UnaryFunctions, UseTabReadsTheComponentsTableBetweenSamples) {
    auto* component = XalNew<TXalSingleTableComponentWithInterpolation>();
    component->AddPoint(0, 0);
    component->AddPoint(1, 10);
    component->SetSampleCount(11);
    component->XalLoaded();
    auto* f = XalNew<TXalUnaryFunctionUnitUseTab>();
    // Asked before the component is set: a missing table reads as 0 instead of following a null
    // pointer.
    EXPECT_EQ(f->Compute(0.5f), 0) << "no table: nothing to read";
    f->TableComponent = component;
    EXPECT_NEAR(f->Compute(0.5f), 5, 1e-4);
    EXPECT_NEAR(f->Compute(0.25f), 2.5f, 1e-4);
    EXPECT_NEAR(f->Compute(2), 10, 1e-4);
    // The function only refers to its component and does not free it, so both are released here,
    // the user before the used.
    XalFree(f);
    XalFree(component);
}

using FunctionsQDL = EffectsQDL;

// A power of 0 is replaced by 1 during the load, without a dialog. The curve stops just short of
// its limits: 0.001 at 0 and 0.999 at 1, with 0.5 in the middle.
TEST_F(FunctionsQDL, SigmoidWithPowerZeroLoadsAsPowerOne) {
    Load("object S0 : TXalUnaryFunctionUnitSigmoid SigmaPower = 0 end\n"
         "object S2 : TXalUnaryFunctionUnitSigmoid SigmaPower = 2 end\n");
    auto* s0 = Find<TXalUnaryFunctionUnitSigmoid>("S0");
    auto* s2 = Find<TXalUnaryFunctionUnitSigmoid>("S2");
    ASSERT_TRUE(s0 && s2);
    EXPECT_EQ(s0->SigmaPower, 1);
    EXPECT_NEAR(s0->Compute(0), 0.001f, 1e-6);
    EXPECT_NEAR(s0->Compute(0.5f), 0.5f, 1e-6);
    EXPECT_NEAR(s0->Compute(1), 0.999f, 1e-6);
    // A larger power flattens the curve around the middle.
    EXPECT_GT(s2->Compute(0.25f), s0->Compute(0.25f));
    EXPECT_LT(s2->Compute(0.75f), s0->Compute(0.75f));
    EXPECT_TRUE(Shown().empty());
}

// Pair computes Twice(PlusOne(1)) = (1 + 1) * 2 = 4. In AddOfMul the list wins over the two single
// properties: PlusOne(Twice(1)) is 3, where Twice of Twice would give 4. Inline gives (4 - 1)
// squared = 9. Half has no UnaryFunction1, so the result of PlusOne, 2, comes out as it is.
TEST_F(FunctionsQDL, CompositionAppliesItsLastFunctionFirst) {
    Load("object Twice : TXalUnaryFunctionMul Operand = 2 end\n"
         "object PlusOne : TXalUnaryFunctionAdd Operand = 1 end\n"
         "object Pair : TXalUnaryFunctionCompose UnaryFunction1 = Twice UnaryFunction2 = PlusOne end\n"
         "object MulOfAdd : TXalUnaryFunctionCompose UnaryFunctionList = [Twice, PlusOne] end\n"
         "object AddOfMul : TXalUnaryFunctionCompose UnaryFunctionList = [PlusOne, Twice]\n"
         "  UnaryFunction1 = Twice UnaryFunction2 = Twice end\n"
         "object Inline : TXalUnaryFunctionCompose\n"
         "  UnaryFunction1 = object : TXalUnaryFunctionSqr end\n"
         "  UnaryFunction2 = object : TXalUnaryFunctionSub Operand = 1 end end\n"
         "object Half : TXalUnaryFunctionCompose UnaryFunction2 = PlusOne end\n");
    struct {
        const char* Name;
        float X, Expected;
    } cases[] = {{"Pair", 1, 4}, {"MulOfAdd", 1, 4}, {"AddOfMul", 1, 3}, {"AddOfMul", 2, 5},
                 {"Inline", 4, 9}, {"Half", 1, 2}};
    for (const auto& c : cases)
        if (auto* f = Find<TXalUnaryFunction>(c.Name)) EXPECT_FLOAT_EQ(f->Compute(c.X), c.Expected) << c.Name;
    EXPECT_TRUE(Shown().empty());
}

// BinderFirst passes x as the first argument and the bound value as the second, so 5 gives 5 - 1 =
// 4. BinderSecond does the reverse: 1 - 5 = -4. Both share the one Minus object.
TEST_F(FunctionsQDL, BindersFixOneArgumentOfTheBinaryFunction) {
    Load("object Minus : TXalBinaryFunctionSub end\n"
         "object XMinus1 : TXalUnaryFunctionBinderFirst BinaryFunction = Minus BindedValue = 1 end\n"
         "object OneMinusX : TXalUnaryFunctionBinderSecond BinaryFunction = Minus BindedValue = 1 end\n");
    auto* first = Find<TXalUnaryFunction>("XMinus1");
    auto* second = Find<TXalUnaryFunction>("OneMinusX");
    ASSERT_TRUE(first && second);
    EXPECT_FLOAT_EQ(first->Compute(5), 4);
    EXPECT_FLOAT_EQ(second->Compute(5), -4);
    EXPECT_TRUE(Shown().empty());
}

// The stream object takes precedence over BindedValue: 3 * 2 is 6, where the bound 100 would give
// 300. The number is read again at each Compute, so setting Level to 5 gives 15 at once.
TEST_F(FunctionsQDL, ABinderFollowsItsDatabaseNumberWithoutReload) {
    Load("object Level : TXALBExtended Value = 2 end\n"
         "object Times : TXalUnaryFunctionBinderFirst BinaryFunction = object : TXalBinaryFunctionMul end\n"
         "  BindedValue = 100 BindedStreamObject = Level end\n");
    auto* level = Find<TXALBExtended>("Level");
    auto* times = Find<TXalUnaryFunctionBinder>("Times");
    ASSERT_TRUE(level && times);
    EXPECT_FLOAT_EQ(times->Compute(3), 6);
    level->FValue = 5;
    EXPECT_FLOAT_EQ(times->Compute(3), 15);
    EXPECT_FLOAT_EQ(times->GetBindedValue(), 5);
}

// The stream squares its source and the binder adds the result to x: 3 gives 9, then 1 + 9 = 10.
// After the change to -2 the same chain gives 4, then 5, so neither object keeps an old value.
TEST_F(FunctionsQDL, InputStreamMapsItsSourceAndFeedsABinder) {
    Load("object Level : TXALBExtended Value = 3 end\n"
         "object Squared : TXalFunctionInputStream UnaryFunction = object : TXalUnaryFunctionSqr end\n"
         "  SingleStreamObject = Level end\n"
         "object PlusSquare : TXalUnaryFunctionBinderFirst BinaryFunction = object : TXalBinaryFunctionAdd end\n"
         "  BindedStreamObject = Squared end\n");
    auto* level = Find<TXALBExtended>("Level");
    auto* squared = Find<TXalFunctionInputStream>("Squared");
    auto* plus = Find<TXalUnaryFunction>("PlusSquare");
    ASSERT_TRUE(level && squared && plus);
    EXPECT_FLOAT_EQ(squared->GetSingleStreamValue(), 9);
    EXPECT_FLOAT_EQ(plus->Compute(1), 10);
    level->FValue = -2;
    EXPECT_FLOAT_EQ(plus->Compute(1), 5);
}

// Required objects left out are named at load; the objects then let their input through
// instead of reading freed or nil memory.
TEST_F(FunctionsQDL, MissingRequiredObjectsAreReportedAndPassTheValueThrough) {
    // Loop names itself as its own source. Reading it has to end and give 0 instead of calling
    // itself without end.
    Load("object NoBinary : TXalUnaryFunctionBinderSecond BindedValue = 1 end\n"
         "object NoFunction : TXalFunctionInputStream SingleStreamObject = object : TXALBExtended Value = 4 end end\n"
         "object NoTable : TXalUnaryFunctionUnitUseTab end\n"
         "object Loop : TXalFunctionInputStream UnaryFunction = object : TXalUnaryFunctionNegate end\n"
         "  SingleStreamObject = Loop end\n");
    // The messages come in the order of the objects in the text. Loop adds none, since both of its
    // required properties are set.
    const std::vector<std::string> expected = {
        "Il faut definir BinaryFunction dans TXalUnaryFunctionBinderSecond",
        "Il faut definir UnaryFunction dans TXalFunctionInputStream",
        "Il faut definir TableComponent dans TXalUnaryFunctionUnitUseTab",
    };
    EXPECT_EQ(Shown(), expected);
    if (auto* f = Find<TXalUnaryFunction>("NoBinary")) EXPECT_FLOAT_EQ(f->Compute(7), 7);
    if (auto* s = Find<TXalFunctionInputStream>("NoFunction")) EXPECT_FLOAT_EQ(s->GetSingleStreamValue(), 4);
    if (auto* s = Find<TXalFunctionInputStream>("Loop")) EXPECT_FLOAT_EQ(s->GetSingleStreamValue(), 0);
}

}  // namespace

namespace {

// An unset variable and a file that cannot be opened both give an empty text, which the caller has
// to check. Binary mode keeps the line ends as they are on disk.
std::string ReadDemoFile(const std::string& relative) {
    const char* root = std::getenv("XAL_TEST_SOURCE_DIR");
    if (!root) return {};
    std::ifstream in(std::string(root) + "/data/Kardun/" + relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The demo tree's progress curves load without a message and start and end where a progress
// curve must.
TEST_F(FunctionsQDL, DemoProgressCurvesLoad) {
    const std::string text = ReadDemoFile("Data/Effets/Fonctions/Courbes.qdl");
    // An empty text skips the test instead of failing it, so the suite can run without the demo
    // data.
    if (text.empty()) GTEST_SKIP() << "XAL_TEST_SOURCE_DIR names no source tree";
    Load(text);
    EXPECT_TRUE(Shown().empty());
    struct {
        const char* Name;
        float X, Expected;
    } cases[] = {
        {"AvancementDoux", 0, 0.001f},       {"AvancementDoux", 1, 0.999f},   {"AvancementSec", 0.5f, 0.5f},
        {"AvancementFreine", 0, 0},          {"AvancementFreine", 0.5f, 0.75f}, {"AvancementFreine", 1, 1},
        {"AvancementAccelere", 0.5f, 0.125f}, {"AvancementAllerRetour", 0, 0.001f},
        {"AvancementAllerRetour", 0.5f, 0.999f}, {"AvancementAllerRetour", 1, 0.001f},
        {"AvancementPouls", 0.5f, 0.5f},
    };
    for (const auto& c : cases)
        if (auto* f = Find<TXalUnaryFunction>(c.Name)) EXPECT_NEAR(f->Compute(c.X), c.Expected, 1e-5) << c.Name << " at " << c.X;
    // The pulse reads its strength from a database number: raising it to 2 turns the 0.5 checked
    // above into 1 without a reload.
    if (auto* force = Find<TXALBExtended>("ForceDuPouls")) {
        force->FValue = 2;
        if (auto* f = Find<TXalUnaryFunction>("AvancementPouls")) EXPECT_FLOAT_EQ(f->Compute(0.5f), 1);
    }
}

}  // namespace
