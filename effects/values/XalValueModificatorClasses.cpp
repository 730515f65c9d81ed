/*
 * Implements arithmetic and translation on values. PrepareOperand turns the loaded settings into a
 * fixed integer and text operand once, and the Modify methods then fetch their operand through the
 * typed helpers, which prefer a live accessor over the prepared values. Integer results are
 * computed in 64 bits and saturated, and divisions go through UsableDivisor first.
 */
#include "effects/values/XalValueModificatorClasses.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "foundation/containers/NewDicoEtranger.h"
#include "foundation/object/ObjectPropertyExplorer.h"
#include "foundation/services/XalLogger.h"
#include "foundation/text/WideStringList.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalValueModificatorBinaryOperation)
void TXalValueModificatorBinaryOperation::BindProperties(TPropertyBinder<TXalValueModificatorBinaryOperation>& b) {
    b.prop("NumericValue", &TXalValueModificatorBinaryOperation::NumericValue);
    b.prop("StringValue", &TXalValueModificatorBinaryOperation::StringValue);
    b.prop("XalValueAccesseur", &TXalValueModificatorBinaryOperation::XalValueAccesseur);
    b.prop("NoTraduction", &TXalValueModificatorBinaryOperation::NoTraduction);
}
XAL_IMPLEMENT_CLASS(TXalValueModificatorMultiply)
XAL_IMPLEMENT_CLASS(TXalValueModificatorDivide)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalValueModificatorAdd)
void TXalValueModificatorAdd::BindProperties(TPropertyBinder<TXalValueModificatorAdd>& b) {
    b.prop("AddBefore", &TXalValueModificatorAdd::AddBefore);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalValueModificator_Traduction)
void TXalValueModificator_Traduction::BindProperties(TPropertyBinder<TXalValueModificator_Traduction>& b) {
    b.prop("NoTraduction", &TXalValueModificator_Traduction::NoTraduction);
}

namespace {

// Saturates instead of wrapping: 3000000000 becomes 2147483647.
int32_t ClampToInt32(int64_t v) { return int32_t(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v)); }

}  // namespace

std::string XalTranslate(const std::string& text) {
    TNewDicoEtranger* dico = GetDicoEtranger();
    return dico ? WideToUtf8(dico->Translate(text)) : text;
}

// An empty text passes as numeric. A decimal point is not in the accepted set, so "1.5" counts as
// text.
bool TXalValueModificatorBinaryOperation::IsNumericText(const std::string& text) {
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == ' ' || c == '$' || c == '%' || c == '+' || c == '-' || c == '/' || c == ':'))
            return false;
    return true;
}

void TXalValueModificatorBinaryOperation::PrepareOperand() {
    // The translation replaces StringValue itself, not just the operand made from it.
    if (!StringValue.empty() && !IsNumericText(StringValue) && !NoTraduction) StringValue = XalTranslate(StringValue);
    FTextOperand = StringValue;
    // A NumericValue of 0 means that StringValue stays the text operand; any other finite value
    // replaces that text below. With an accessor, the prepared operands are not consulted.
    if (XalValueAccesseur || NumericValue == 0 || !std::isfinite(NumericValue)) return;
    const double rounded = std::nearbyint(double(NumericValue));
    // Converting a double beyond the int64_t range is undefined, so the value is first held within
    // 4e18 either way, and only then narrowed to 32 bits.
    FIntegerOperand = ClampToInt32(int64_t(std::fmax(std::fmin(rounded, 4e18), -4e18)));
    // Values within 0.001 of a whole number print as integers, so 3.0 gives "3". For 2.5 the
    // integer operand is 2, as ties round to even by default, while the text comes from
    // FormatExtended.
    if (std::fabs(rounded - double(NumericValue)) < 0.001) FTextOperand = std::to_string(FIntegerOperand);
    else FTextOperand = TXalValueAccesseur::FormatExtended(NumericValue, 2, 5);
}

// ---- multiply ----
int32_t TXalValueModificatorMultiply::ModifyInteger(int32_t value, TSuperXalObject* param) {
    // The product is formed in 64 bits, where two 32-bit factors cannot overflow: 100000 * 100000
    // saturates to 2147483647. The operand is the rounded one, so a NumericValue of 1.5 multiplies
    // integers by 2.
    return ClampToInt32(int64_t(value) * IntegerOperand(param));
}

bool TXalValueModificatorMultiply::ModifyBoolean(bool value, TSuperXalObject* param) {
    if (!Operand()) return value;
    return value && Operand()->GetBoolean(param);
}

void TXalValueModificatorMultiply::ModifyVector(const TD3DVector& in, TSuperXalObject* control, TD3DVector& out) {
    const float k = SingleOperand(control);
    out = {in.x * k, in.y * k, in.z * k};
}

// ---- divide ----
bool TXalValueModificatorDivide::UsableDivisor(double divisor) const {
    // NaN compares unequal to 0, so the isfinite test is what refuses it, along with the
    // infinities.
    if (divisor != 0 && std::isfinite(divisor)) return true;
    SendDebugMessage("Division par " + std::to_string(divisor) + " dans le modificateur [" + GetQDLName(this) +
                     "] : valeur laissée telle quelle");
    return false;
}

float TXalValueModificatorDivide::ModifySingle(TSuperXalObject* param, float value) {
    const float divisor = SingleOperand(param);
    return UsableDivisor(divisor) ? value / divisor : value;
}

long double TXalValueModificatorDivide::ModifyExtended(long double value) {
    // This signature carries no context object, so an accessor is asked with null.
    const float divisor = SingleOperand(nullptr);
    return UsableDivisor(divisor) ? value / divisor : value;
}

void TXalValueModificatorDivide::ModifyString(const std::string& text, TSuperXalObject* param, std::string& out) {
    // Set first, so that each early return below leaves the text unchanged.
    out = text;
    if (text.empty()) return;
    const int32_t divisor = IntegerOperand(param);
    if (!UsableDivisor(divisor)) return;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise look like a new one.
    errno = 0;
    char* end = nullptr;
    const long long n = std::strtoll(text.c_str(), &end, 10);
    // A character left after the number, as in "12px", rejects the whole text.
    if (errno || !end || *end || n < INT32_MIN || n > INT32_MAX) return;
    // The quotient is taken in 64 bits, so INT32_MIN / -1 does not overflow. It truncates toward
    // zero: "-7" divided by 2 gives "-3".
    out = std::to_string(n / divisor);
}

void TXalValueModificatorDivide::ModifyVector(const TD3DVector& in, TSuperXalObject* control, TD3DVector& out) {
    out = in;
    const float divisor = SingleOperand(control);
    if (!UsableDivisor(divisor)) return;
    const float k = 1.0f / divisor;
    out = {in.x * k, in.y * k, in.z * k};
}

// ---- add ----
int32_t TXalValueModificatorAdd::ModifyInteger(int32_t value, TSuperXalObject* param) {
    return ClampToInt32(int64_t(value) + IntegerOperand(param));
}

void TXalValueModificatorAdd::ModifyString(const std::string& text, TSuperXalObject* param, std::string& out) {
    const std::string operand = TextOperand(param);
    // With text "10" and operand "+", AddBefore gives "+10"; otherwise the result is "10+".
    out = AddBefore ? operand + text : text + operand;
}

bool TXalValueModificatorAdd::ModifyBoolean(bool value, TSuperXalObject* param) {
    if (!Operand()) return value;
    return value || Operand()->GetBoolean(param);
}

void TXalValueModificatorAdd::ModifyVector(const TD3DVector& in, TSuperXalObject* control, TD3DVector& out) {
    out = in;
    // NumericValue is not spread over the axes: only an accessor can supply a vector to add.
    if (!Operand()) return;
    TD3DVector add;
    Operand()->GetVector(control, add);
    out = {in.x + add.x, in.y + add.y, in.z + add.z};
}

// ---- translation ----
void TXalValueModificator_Traduction::ModifyString(const std::string& text, TSuperXalObject* param, std::string& out) {
    (void)param;
    out = NoTraduction ? text : XalTranslate(text);
}
