/*
 * Reads a value object and returns it as the kind the caller asks for. Each getter follows the
 * same path: if its delay has not passed it returns its cached result, otherwise it calls GetValue
 * with the preferred class, converts what comes back, applies ValueModificator and caches the
 * outcome. The caches are separate for each kind of result but not for each param, so within the
 * delay a call with another param gets the earlier result.
 */
#include "effects/values/XalValueAccesseur.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "foundation/services/CFFlags.h"
#include "foundation/services/XalLogger.h"
#include "foundation/text/XalUtils.h"
#include "qdl/model/XALBObjects.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalValueAccesseur)
void TXalValueAccesseur::BindProperties(TPropertyBinder<TXalValueAccesseur>& b) {
    b.prop("ValueModificator", &TXalValueAccesseur::ValueModificator);
    b.prop("UseConversion", &TXalValueAccesseur::UseConversion);
    b.prop("NbDigit", &TXalValueAccesseur::NbDigit);
    b.prop("DelaiEnSecondes", &TXalValueAccesseur::DelaiEnSecondes);
}

namespace {

// Rounded to the nearest (halves to even), kept inside the 32-bit range.
int32_t RoundToInt32(long double v) {
    // NaN has no integer counterpart and becomes 0. The limits are tested before the cast, because
    // converting a number outside the range is undefined. In the default rounding mode 2.5 gives 2
    // and 3.5 gives 4.
    if (std::isnan(v)) return 0;
    const long double r = std::nearbyint(v);
    if (r <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    if (r >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return int32_t(r);
}

}  // namespace

void TXalValueAccesseur::EnumerateRessources(TNewList* list) { EnumRessources(ValueModificator, list); }

bool TXalValueAccesseur::IsTimeToRefresh(double& last) const {
    const TCFFlags* flags = CFFlags();
    const double t = flags ? flags->FNonPausableTime : 0;
    if (t - DelaiEnSecondes < last) return false;
    last = t;
    return true;
}

void TXalValueAccesseur::ReportLoadError(const std::string& message) const {
    ShowAbortIgnoreError("Erreur dans l'accesseur [" + GetQDLName(this) + "] de type [" + ClassName() + "]\r\n" + message,
                         1);
}

std::string TXalValueAccesseur::FormatExtended(long double value, int32_t digits) {
    // Handled before printing, so that these texts do not depend on the C library.
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    // At most 18 decimals, which with ten whole digits and a sign fits easily in the buffer.
    digits = digits < 0 ? 0 : (digits > 18 ? 18 : digits);
    char buf[96];
    // Ten significant digits first; a number of more than ten whole digits takes the exponent form.
    std::snprintf(buf, sizeof buf, "%.9Le", value);
    const long double rounded = std::strtold(buf, nullptr);
    // With 2 digits, 1234.5678 gives 1234.57, while 12345678901 gives 1.234567890E+10. The test
    // uses the rounded number, so 9999999999.96, which rounds up to 1e10, also takes the exponent
    // form.
    if (std::fabs(rounded) >= 1e10L) std::snprintf(buf, sizeof buf, "%.9LE", value);
    else std::snprintf(buf, sizeof buf, "%.*Lf", int(digits), rounded);
    std::string text = buf;
    // The C locale may print a decimal comma; the text is given with a point whatever the locale.
    for (char& c : text)
        if (c == ',') c = '.';
    return text;
}

int32_t TXalValueAccesseur::GetInteger(TSuperXalObject* param) {
    if (!IsTimeToRefresh(FInteger.Last)) return FInteger.Value;
    TSuperXalObject* v = GetValue(param, TXALBInteger::StaticClass());
    int32_t value = 0;
    if (auto* i = dynamic_cast<TXALBInteger*>(v)) value = i->FValue;
    else if (auto* e = dynamic_cast<TXALBExtended*>(v)) value = RoundToInt32(e->FValue);
    // Runs even when GetValue gave nothing usable; the modificator then starts from 0.
    if (ValueModificator) value = ValueModificator->ApplyInteger(value, param);
    return FInteger.Value = value;
}

float TXalValueAccesseur::GetSingle(TSuperXalObject* param) {
    if (!IsTimeToRefresh(FSingle.Last)) return FSingle.Value;
    TSuperXalObject* v = GetValue(param, TXALBExtended::StaticClass());
    float value = 0;
    if (auto* e = dynamic_cast<TXALBExtended*>(v)) value = float(e->FValue);
    else if (auto* i = dynamic_cast<TXALBInteger*>(v)) value = float(i->FValue);
    if (ValueModificator) value = ValueModificator->ApplySingle(param, value);
    return FSingle.Value = value;
}

long double TXalValueAccesseur::GetExtended(TSuperXalObject* param) {
    if (!IsTimeToRefresh(FExtended.Last)) return FExtended.Value;
    TSuperXalObject* v = GetValue(param, TXALBExtended::StaticClass());
    long double value = 0;
    if (auto* e = dynamic_cast<TXALBExtended*>(v)) value = e->FValue;
    else if (auto* i = dynamic_cast<TXALBInteger*>(v)) value = i->FValue;
    // The modificator works in single precision, so the full precision is kept only without one.
    if (ValueModificator) value = ValueModificator->ApplySingle(param, float(value));
    return FExtended.Value = value;
}

bool TXalValueAccesseur::GetBoolean(TSuperXalObject* param) {
    if (!IsTimeToRefresh(FBoolean.Last)) return FBoolean.Value;
    TSuperXalObject* v = GetValue(param, TXALBInteger::StaticClass());
    bool value = false;
    // Only 1 counts as true; 2 or -1 gives false.
    if (auto* i = dynamic_cast<TXALBInteger*>(v)) value = i->FValue == 1;
    else if (auto* b = dynamic_cast<TXALBBoolean*>(v)) value = b->FValue;
    if (ValueModificator) value = ValueModificator->ApplyBoolean(value, param);
    return FBoolean.Value = value;
}

std::string TXalValueAccesseur::GetString(TSuperXalObject* param) {
    if (!IsTimeToRefresh(FString.Last)) return FString.Value;
    TSuperXalObject* v = GetValue(param, TXALBString::StaticClass());
    std::string value;
    if (auto* s = dynamic_cast<TXALBString*>(v)) {
        value = s->FValue;
    } else if (auto* i = dynamic_cast<TXALBInteger*>(v)) {
        // The text is formatted again only when the kind or the number changed since the last
        // conversion. The kind is tested first because integers and extended numbers share the one
        // FConvertedText.
        if (FConverted != TConverted::Integer || FConvertedInteger != i->FValue) {
            FConverted = TConverted::Integer;
            FConvertedInteger = i->FValue;
            FConvertedText = std::to_string(i->FValue);
        }
        value = FConvertedText;
    } else if (auto* e = dynamic_cast<TXALBExtended*>(v)) {
        // NbDigit is part of the comparison since the same number gives another text with other
        // digits.
        if (FConverted != TConverted::Extended || FConvertedExtended != e->FValue || FConvertedDigits != NbDigit) {
            FConverted = TConverted::Extended;
            FConvertedExtended = e->FValue;
            FConvertedDigits = NbDigit;
            FConvertedText = FormatExtended(e->FValue, NbDigit);
        }
        value = FConvertedText;
    } else if (auto* b = dynamic_cast<TXALBBoolean*>(v)) {
        value = BoolToText(b->FValue);
    } else if (auto* vec = dynamic_cast<TXALBVector*>(v)) {
        value = VecToText(vec->FValue);
    }
    // Works on a copy, so FConvertedText stays unmodified and the modificator is not applied twice
    // to the same text.
    if (ValueModificator) value = ValueModificator->ApplyString(value, param);
    return FString.Value = value;
}

void TXalValueAccesseur::GetVector(TSuperXalObject* control, TD3DVector& out) {
    if (IsTimeToRefresh(FVector.Last)) {
        TSuperXalObject* v = GetValue(control, TXALBVector::StaticClass());
        // Any object other than a vector counts as the zero vector, without conversion.
        TD3DVector value{0, 0, 0};
        if (auto* vec = dynamic_cast<TXALBVector*>(v)) value = vec->FValue;
        if (ValueModificator) value = ValueModificator->ApplyVector(value, control);
        FVector.Value = value;
    }
    // Written on both paths, so out is set even when the cache is still valid.
    out = FVector.Value;
}
