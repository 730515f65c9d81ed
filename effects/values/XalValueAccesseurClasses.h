#pragma once
// The accessors and modificators that need nothing but values: a stored QDL value, seconds
// shown as a clock, and the inverting modificator.

#include "effects/values/XalValueAccesseur.h"

class TXALBBase;
class TXALBString;

// The stored value object itself.
class TXalValueAccesseurFromXalValue : public TXalValueAccesseur {
    XAL_CLASS(TXalValueAccesseurFromXalValue, TXalValueAccesseur)
public:
    TSuperXalObject* GetValue(TSuperXalObject* param, TXalClassRef wanted) override;
    TXALBBase* XalValue = nullptr;
};

// "HH:MM:SS:CC" from the seconds another accessor reads: hours, minutes, seconds and
// hundredths, two digits each (the tens and the units; longer hours keep their last two).
class TXalValueAccesseur_ConvertSecondesToHeureMinuteSecondes : public TXalValueAccesseur {
    XAL_CLASS(TXalValueAccesseur_ConvertSecondesToHeureMinuteSecondes, TXalValueAccesseur)
public:
    void XalLoaded() override;
    void ReleaseResources() override;
    TSuperXalObject* GetValue(TSuperXalObject* param, TXalClassRef wanted) override;
    // The clock text of a number of seconds; negative or non-finite counts read as 0.
    static std::string ClockText(long double seconds);

    TXalValueAccesseur* Accesseur_Secondes = nullptr;

private:
    TXALBString* FResult = nullptr;  // reused from call to call
};

// A caption with numbered markers "%1", "%2" … replaced by the texts of its parameters (value
// accessors or QDL values) for the context object. The caption is another accessor's text, or
// the text prepared at load: a text file's content, the caption itself (NoTraduction) or its
// translation.
class TXalValueAccesseurFormat : public TXalValueAccesseur {
    XAL_CLASS(TXalValueAccesseurFormat, TXalValueAccesseur)
public:
    void XalLoaded() override;
    void ReleaseResources() override;
    TSuperXalObject* GetValue(TSuperXalObject* param, TXalClassRef wanted) override;
    // Every "%" + n of `text` replaced by `with`, in one pass: a parameter whose own text holds
    // a marker is not expanded again.
    static std::string ReplaceMarker(const std::string& text, const std::string& marker, const std::string& with);
    const std::string& GetPreparedCaption() const { return FCaption; }

    std::string Caption;
    std::string CaptionFileName;
    TSuperXalObject* CaptionAccesseur = nullptr;  // a value accessor; the load check says when not
    bool NoTraduction = false;
    TNewList* ParameterList = nullptr;  // owned; its named items are referred to

private:
    std::string FCaption;
    TXALBString* FResult = nullptr;  // reused from call to call
};

// The opposite value: − for numbers and vectors, not for booleans, the inverse of an affine
// matrix; texts and objects unchanged.
class TXalValueModificatorInvert : public TXalValueModificator {
    XAL_CLASS(TXalValueModificatorInvert, TXalValueModificator)
public:
    int32_t ModifyInteger(int32_t value, TSuperXalObject* param) override;
    float ModifySingle(TSuperXalObject* param, float value) override { (void)param; return -value; }
    long double ModifyExtended(long double value) override { return -value; }
    bool ModifyBoolean(bool value, TSuperXalObject* param) override { (void)param; return !value; }
    void ModifyMatrix(const TD3DMatrix& in, TD3DMatrix& out) override;
    void ModifyVector(const TD3DVector& in, TSuperXalObject* control, TD3DVector& out) override {
        (void)control;
        out = {-in.x, -in.y, -in.z};
    }
};

// Compares an object's value with a test value through the object value's own comparison.
class TXalValueComparator : public TSuperXalObject {
    XAL_CLASS(TXalValueComparator, TSuperXalObject)
public:
    // False here, and for a nil value.
    virtual bool Compare(const TXALBBase* objectValue, const TXALBBase* testValue) {
        (void)objectValue, (void)testValue;
        return false;
    }
};

#define XAL_VALUE_COMPARATOR(Cls)                                                        \
    class Cls : public TXalValueComparator {                                             \
        XAL_CLASS(Cls, TXalValueComparator)                                              \
    public:                                                                              \
        bool Compare(const TXALBBase* objectValue, const TXALBBase* testValue) override; \
    };

XAL_VALUE_COMPARATOR(TXalValueComparator_EgalA)
XAL_VALUE_COMPARATOR(TXalValueComparator_DifferenteDe)
XAL_VALUE_COMPARATOR(TXalValueComparator_PlusGrandQue)
// Neither greater nor equal: values of kinds that do not compare are neither less nor greater.
XAL_VALUE_COMPARATOR(TXalValueComparator_MoinsGrandQue)
XAL_VALUE_COMPARATOR(TXalValueComparator_PlusGrandOuEgalQue)
XAL_VALUE_COMPARATOR(TXalValueComparator_MoinsGrandOuEgalQue)

#undef XAL_VALUE_COMPARATOR
