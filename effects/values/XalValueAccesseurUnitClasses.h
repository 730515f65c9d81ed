#pragma once
// Accessors that read a unit (its hit points, its protection, its additional properties,
// whether the player may command it), a condition's answer, and sums or texts over a target
// selection. Each keeps the value object it answers and reuses it from call to call.

#include <vector>

#include "effects/values/XalValueAccesseur.h"

class TunitBalise;
class TCondition;
class TCibleSelectionneur;
class TXALBBase;
class TXALBString;

class TXalValueAccesseurWithUtilitaire : public TXalValueAccesseur {
    XAL_CLASS(TXalValueAccesseurWithUtilitaire, TXalValueAccesseur)
public:
    void ReleaseResources() override;
    // The unit behind the context object.
    TunitBalise* GetUnit(TSuperXalObject* param) const;
    bool IgnoreContextParam = false;

protected:
    // The answer kept until the next call (the previous one is freed).
    TSuperXalObject* Keep(TXALBBase* value);
    TXALBBase* FValue = nullptr;  // owned
};

class TXalValueAccesseurFromAdditionalProperty : public TXalValueAccesseurWithUtilitaire {
    XAL_CLASS(TXalValueAccesseurFromAdditionalProperty, TXalValueAccesseurWithUtilitaire)
public:
    TSuperXalObject* GetValue(TSuperXalObject* param, TXalClassRef wanted) override;
    TXALBString* PropertyName = nullptr;  // shared name object
};

class TXalValueAccesseurIsAuJoueurOrCanControl : public TXalValueAccesseurWithUtilitaire {
    XAL_CLASS(TXalValueAccesseurIsAuJoueurOrCanControl, TXalValueAccesseurWithUtilitaire)
public:
    TSuperXalObject* GetValue(TSuperXalObject* param, TXalClassRef wanted) override;
};

class TXalValueAccesseurPV : public TXalValueAccesseurWithUtilitaire {
    XAL_CLASS(TXalValueAccesseurPV, TXalValueAccesseurWithUtilitaire)
public:
    void ReleaseResources() override;
    TSuperXalObject* GetValue(TSuperXalObject* param, TXalClassRef wanted) override;
    // The first target of CibleParam when set, else the context object's unit.
    TunitBalise* GetPVUnit(TSuperXalObject* param) const;
    TCibleSelectionneur* CibleParam = nullptr;
    bool Entre0Et1 = false;
};

class TXalValueAccesseurPVAsString : public TXalValueAccesseurPV {
    XAL_CLASS(TXalValueAccesseurPVAsString, TXalValueAccesseurPV)
public:
    TSuperXalObject* GetValue(TSuperXalObject* param, TXalClassRef wanted) override;
    // "current/maximum", each divided by 100, no decimals.
    static std::string Text(float current, float maximum);
};

class TXalValueAccesseurProtectionAsString : public TXalValueAccesseurPV {
    XAL_CLASS(TXalValueAccesseurProtectionAsString, TXalValueAccesseurPV)
public:
    TSuperXalObject* GetValue(TSuperXalObject* param, TXalClassRef wanted) override;
    // "0" for a factor of 1, else "+N%" with N = 100 - 100 × factor rounded ("0" when N is 0).
    static std::string Text(float factor);
};

class TXalValueAccesseurWithCibleParam : public TXalValueAccesseur {
    XAL_CLASS(TXalValueAccesseurWithCibleParam, TXalValueAccesseur)
public:
    void ReleaseResources() override;
    TSuperXalObject* GetValue(TSuperXalObject* param, TXalClassRef wanted) override;
    virtual void Reset() {}
    virtual void Accumulate(TunitBalise* unit) { (void)unit; }
    virtual TSuperXalObject* MakeResult() { return nullptr; }

    TCibleSelectionneur* CibleParam = nullptr;
    TXalValueAccesseur* CibleAccesseur = nullptr;

protected:
    // The units the selector picks (with the context object as support when it is a mobile).
    void SelectUnits(TSuperXalObject* param, bool withSupport, std::vector<TunitBalise*>& out);
    TXALBBase* FValue = nullptr;  // owned
};

class TXalValueAccesseurWithCibleParamSomme : public TXalValueAccesseurWithCibleParam {
    XAL_CLASS(TXalValueAccesseurWithCibleParamSomme, TXalValueAccesseurWithCibleParam)
public:
    void Reset() override { FSum = 0; }
    void Accumulate(TunitBalise* unit) override;
    TSuperXalObject* MakeResult() override;

private:
    long double FSum = 0;
};

class TXalValueAccesseurWithCibleParamConcat : public TXalValueAccesseurWithCibleParam {
    XAL_CLASS(TXalValueAccesseurWithCibleParamConcat, TXalValueAccesseurWithCibleParam)
public:
    // Only for an extended value, or a string value with UseConversion; always a string value.
    TSuperXalObject* GetValue(TSuperXalObject* param, TXalClassRef wanted) override;
};

class TXalValueAccesseurFromCondition : public TXalValueAccesseur {
    XAL_CLASS(TXalValueAccesseurFromCondition, TXalValueAccesseur)
public:
    void XalLoaded() override;
    void ReleaseResources() override;
    // An integer 1 or 0 when an integer is wanted, else a boolean.
    TSuperXalObject* GetValue(TSuperXalObject* param, TXalClassRef wanted) override;
    TCondition* Condition = nullptr;
    bool AcceptConditionNil = false;
    bool ValueIfConditionNil = false;

private:
    TXALBBase* FValue = nullptr;  // owned
};

void AppendValueAccesseurUnitClasses(std::vector<TXalClassRef>& list);
