#pragma once
// A data-described source of a value that lives elsewhere (a unit's hit points, a database
// number, a computed text). The families say where the value comes from (GetValue); this base
// turns it into the typed reads, each with its own cache and throttle, and runs the optional
// modificator chain over every typed read. A value of an unexpected kind reads as the type's
// zero value.

#include <cstdint>
#include <string>

#include "effects/values/XalValueModificator.h"
#include "qdl/model/XALBBase.h"

class TXalValueAccesseur : public TSuperXalObject, public IIXalTextValue, public IIXalRessourceEnumerable {
    XAL_CLASS(TXalValueAccesseur, TSuperXalObject)
public:
    // The value for `param` (the caller's object: a timed order, an effect order, an interface
    // control, a unit), of the wanted typed-value class when the family can choose: a typed value
    // (TXALBInteger, TXALBExtended, TXALBBoolean, TXALBString, TXALBVector) or any object, kept
    // by the accessor; nil here.
    virtual TSuperXalObject* GetValue(TSuperXalObject* param, TXalClassRef wanted) {
        (void)param, (void)wanted;
        return nullptr;
    }
    // The modificator's resources.
    void EnumerateRessources(TNewList* list) override;
    // The text interface of the typed values answers with GetString.
    std::string GetAsWideString() override { return GetString(nullptr); }

    // Cached and throttled by DelaiEnSecondes, each modified by the chain.
    int32_t GetInteger(TSuperXalObject* param);
    float GetSingle(TSuperXalObject* param);
    // The chain is the single-precision one: a modified value is rounded to single precision.
    long double GetExtended(TSuperXalObject* param);
    std::string GetString(TSuperXalObject* param);
    std::string GetAnsiString(TSuperXalObject* param) { return GetString(param); }
    bool GetBoolean(TSuperXalObject* param);
    void GetVector(TSuperXalObject* control, TD3DVector& out);
    // Neither cached nor modified.
    TSuperXalObject* GetObject(TSuperXalObject* param) { return GetValue(param, nullptr); }
    TSuperXalObject* GetValueAs(TSuperXalObject* param, TXalClassRef wanted) { return GetValue(param, wanted); }

    // Hard check of a family's load hook: "Erreur dans l'accesseur [name] de type [class]", the
    // message, Abort or Ignore; Abort quits with the text and " : Abort".
    void ReportLoadError(const std::string& message) const;

    // The extended value's text: 10 significant digits, `digits` decimals, '.' as separator.
    static std::string FormatExtended(long double value, int32_t digits);

    TXalValueModificator* ValueModificator = nullptr;
    bool UseConversion = false;
    int32_t NbDigit = 0;
    double DelaiEnSecondes = 0;

private:
    // True (and `last` := now) when the read must evaluate; the non-pausable clock decides.
    bool IsTimeToRefresh(double& last) const;

    template <class T> struct TCache {
        double Last = 0;
        T Value{};
    };
    TCache<int32_t> FInteger;
    TCache<float> FSingle;
    TCache<long double> FExtended;
    TCache<std::string> FString;
    TCache<bool> FBoolean;
    TCache<TD3DVector> FVector;
    // The number last turned into text, so an unchanged one is not formatted again.
    enum class TConverted : uint8_t { None, Integer, Extended } FConverted = TConverted::None;
    int32_t FConvertedInteger = 0;
    long double FConvertedExtended = 0;
    int32_t FConvertedDigits = 0;
    std::string FConvertedText;
};
