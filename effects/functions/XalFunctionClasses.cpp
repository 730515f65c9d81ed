/*
 * Computes the arithmetic, power, curve and table functions that data can name. Arithmetic that
 * rounds is done in double and narrowed to single at the end. Division, root and logarithm pass
 * through Defined, which turns an infinity or NaN into 0 with a debug message, while the power
 * functions and the sigmoid share XalPower. The table and sigmoid functions also have a load hook,
 * one to report a missing component, the other to replace a zero power.
 */
#include "effects/functions/XalFunctionClasses.h"

#include <climits>
#include <cmath>

#include "foundation/math/XalSingleTable.h"
#include "foundation/math/XalSingleTableComponent.h"
#include "foundation/services/XalLogger.h"

XAL_IMPLEMENT_CLASS(TXalUnaryFunctionNegate)
XAL_IMPLEMENT_CLASS(TXalUnaryFunctionSqr)
XAL_IMPLEMENT_CLASS(TXalUnaryFunctionSqrt)
XAL_IMPLEMENT_CLASS(TXalUnaryFunctionOneMinusX)
XAL_IMPLEMENT_CLASS(TXalUnaryFunctionOneOverX)
XAL_IMPLEMENT_CLASS(TXalUnaryFunctionExp)
XAL_IMPLEMENT_CLASS(TXalUnaryFunctionLog)
XAL_IMPLEMENT_CLASS(TXalUnaryFunctionCos)
XAL_IMPLEMENT_CLASS(TXalUnaryFunctionAtan)
XAL_IMPLEMENT_CLASS(TXalUnaryFunctionUnitClamp)
XAL_IMPLEMENT_CLASS(TXalUnaryFunctionUnitAssert)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalUnaryFunctionUnitUseTab)
void TXalUnaryFunctionUnitUseTab::BindProperties(TPropertyBinder<TXalUnaryFunctionUnitUseTab>& b) {
    b.prop("TableComponent", &TXalUnaryFunctionUnitUseTab::TableComponent);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalUnaryFunctionUnitSigmoid)
void TXalUnaryFunctionUnitSigmoid::BindProperties(TPropertyBinder<TXalUnaryFunctionUnitSigmoid>& b) {
    b.prop("SigmaPower", &TXalUnaryFunctionUnitSigmoid::SigmaPower);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalUnaryFunctionWithOperand)
void TXalUnaryFunctionWithOperand::BindProperties(TPropertyBinder<TXalUnaryFunctionWithOperand>& b) {
    b.prop("Operand", &TXalUnaryFunctionWithOperand::Operand);
}
XAL_IMPLEMENT_CLASS(TXalUnaryFunctionAdd)
XAL_IMPLEMENT_CLASS(TXalUnaryFunctionSub)
XAL_IMPLEMENT_CLASS(TXalUnaryFunctionMul)
XAL_IMPLEMENT_CLASS(TXalUnaryFunctionDiv)
XAL_IMPLEMENT_CLASS(TXalUnaryFunctionPow)
XAL_IMPLEMENT_CLASS(TXalBinaryFunctionAdd)
XAL_IMPLEMENT_CLASS(TXalBinaryFunctionSub)
XAL_IMPLEMENT_CLASS(TXalBinaryFunctionMul)
XAL_IMPLEMENT_CLASS(TXalBinaryFunctionDiv)
XAL_IMPLEMENT_CLASS(TXalBinaryFunctionPow)

double XalPower(double base, double exponent) {
    // Tested before the base, so 0 to the power 0 gives 1.
    if (exponent == 0) return 1;
    if (base == 0 && exponent > 0) return 0;
    // Whole exponents must stay out of the logarithm below, which is NaN for a negative base: here
    // -2 to the power 3 gives -8. The bound also keeps the loop short, as it takes one turn per
    // bit of the exponent.
    if (std::trunc(exponent) == exponent && std::fabs(exponent) <= double(INT_MAX)) {
        // Squaring, as the run-time library's integer power does.
        long long n = static_cast<long long>(std::fabs(exponent));
        double r = 1, b = base;
        // For 2 to the power 5, binary 101: r becomes 2, the middle bit is skipped while b grows
        // from 4 to 16, and the last bit gives r = 32.
        while (n) {
            if (n & 1) r *= b;
            b *= b;
            n >>= 1;
        }
        // The loop used the absolute exponent, so 2 to the power -2 reaches r = 4 and answers
        // 0.25.
        return exponent < 0 ? 1 / r : r;
    }
    return std::exp(exponent * std::log(base));
}

namespace {
// A function given an argument outside its domain (a division by zero, the root or logarithm of
// a negative number) answers 0 and says so, rather than an infinity or NaN that would spread
// into positions and sizes.
float Defined(double r, const char* function, double x, double y = 0) {
    // Tested in double, before the narrowing; it catches both infinities and NaN.
    if (std::isfinite(r)) return float(r);
    SendDebugMessage(std::string(function) + " (" + std::to_string(x) + ", " + std::to_string(y) +
                     ") : resultat non defini, 0 rendu");
    return 0.0f;
}
}  // namespace

float TXalUnaryFunctionNegate::Compute(float x) { return -x; }
// The product of two singles is exact in double, so only the conversion back rounds.
float TXalUnaryFunctionSqr::Compute(float x) { return float(double(x) * x); }
float TXalUnaryFunctionSqrt::Compute(float x) { return Defined(std::sqrt(double(x)), "Sqrt", x); }
// Gives 0.99999 at 0 and about -0.00001 at 1, so the result can fall just below zero within the
// unit range.
float TXalUnaryFunctionOneMinusX::Compute(float x) { return float(0.99999 - double(x)); }
float TXalUnaryFunctionOneOverX::Compute(float x) { return Defined(1.0 / double(x), "OneOverX", x); }
float TXalUnaryFunctionExp::Compute(float x) { return float(std::exp(double(x))); }
float TXalUnaryFunctionLog::Compute(float x) { return Defined(std::log(double(x)), "Log", x); }
float TXalUnaryFunctionCos::Compute(float x) { return float(std::cos(double(x))); }
float TXalUnaryFunctionAtan::Compute(float x) { return float(std::atan(double(x))); }
// NaN fails both comparisons and comes out as 0.
float TXalUnaryFunctionUnitClamp::Compute(float x) { return x > 1 ? 1.0f : (x >= 0 ? x : 0.0f); }
float TXalUnaryFunctionUnitAssert::Compute(float x) { return x; }

void TXalUnaryFunctionUnitUseTab::XalLoaded() {
    TXalUnaryFunction::XalLoaded();
    XalCheckDefined(this, "TableComponent", TableComponent);
}

float TXalUnaryFunctionUnitUseTab::Compute(float x) {
    const TXalSingleTable* t = TableComponent ? TableComponent->GetTable() : nullptr;
    // The table is asked for at each call, so nothing here has to be refreshed if the component's
    // table changes. The missing component was reported at load and simply reads as 0.
    return t ? t->GetValueAt(x) : 0.0f;
}

void TXalUnaryFunctionUnitSigmoid::XalLoaded() {
    TXalUnaryFunction::XalLoaded();
    // 0 is the field's default, and a power of 0 would make XalPower answer 1 everywhere, turning
    // the curve into a step from 0.001 to 0.999.
    if (SigmaPower == 0) SigmaPower = 1;
}

float TXalUnaryFunctionUnitSigmoid::Compute(float x) {
    constexpr double kPi = 3.14159265358979323846;
    const double c = std::cos(kPi * double(x));
    // The curve is split by the sign of the cosine so that XalPower gets no negative base, which
    // lets SigmaPower be fractional. At x = 0 the cosine is 1 and the result 0.001; at x = 1 the
    // other branch gives 0.999. At x = 0.25 a power of 1 gives about 0.147 and a power of 2 about
    // 0.25, closer to the middle.
    if (c > 0) return float(0.5 - 0.499 * XalPower(c, SigmaPower));
    return float(0.5 + 0.499 * XalPower(-c, SigmaPower));
}

float TXalUnaryFunctionAdd::Compute(float x) { return float(double(x) + Operand); }
float TXalUnaryFunctionSub::Compute(float x) { return float(double(x) - Operand); }
float TXalUnaryFunctionMul::Compute(float x) { return float(double(x) * Operand); }
// Operand starts at 0, so a division whose data leaves it out answers 0 and sends the message at
// each call.
float TXalUnaryFunctionDiv::Compute(float x) { return Defined(double(x) / Operand, "Div", x, Operand); }
float TXalUnaryFunctionPow::Compute(float x) { return float(XalPower(x, Operand)); }

float TXalBinaryFunctionAdd::Compute(float x, float y) { return float(double(x) + y); }
float TXalBinaryFunctionSub::Compute(float x, float y) { return float(double(x) - y); }
float TXalBinaryFunctionMul::Compute(float x, float y) { return float(double(x) * y); }
// Same rule as the unary form: 3 divided by 0 is infinite in double and comes back as 0.
float TXalBinaryFunctionDiv::Compute(float x, float y) { return Defined(double(x) / y, "Div", x, y); }
float TXalBinaryFunctionPow::Compute(float x, float y) { return float(XalPower(x, y)); }
