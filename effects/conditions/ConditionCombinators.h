#pragma once
// Conditions that combine other conditions or read a value: constants from data, aliases,
// negation, lists and pairs of operands, another object as parameter, value accessors and
// comparators, numeric comparisons and exclusive modes. The parameter object goes through
// unchanged.

#include <string>

#include "effects/conditions/Condition.h"
#include "foundation/object/XalNotifyEventObject.h"

class TNewList;
class TXALBBoolean;
class TXalValueAccesseur;
class TXalValueComparator;

class TConditionTXalBBoolean : public TCondition {
    XAL_CLASS(TConditionTXalBBoolean, TCondition)
public:
    bool Evaluate(TSuperXalObject* param) override;
    TXALBBoolean* Value = nullptr;
};

class TConditionAlias : public TCondition {
    XAL_CLASS(TConditionAlias, TCondition)
public:
    bool Evaluate(TSuperXalObject* param) override;
    TCondition* Alias = nullptr;
};

class TConditionNot : public TCondition {
    XAL_CLASS(TConditionNot, TCondition)
public:
    bool Evaluate(TSuperXalObject* param) override;
    TCondition* SubCondition = nullptr;
};

// Every condition of the list, in order, stopping at the first false; an empty list holds.
class TConditionAnd : public TCondition {
    XAL_CLASS(TConditionAnd, TCondition)
public:
    void ReleaseResources() override;
    bool Evaluate(TSuperXalObject* param) override;
    TNewList* SubConditionList = nullptr;  // the list is the condition's, not its items
};

// The first true condition of the list; an empty list fails.
class TConditionOr : public TCondition {
    XAL_CLASS(TConditionOr, TCondition)
public:
    void ReleaseResources() override;
    bool Evaluate(TSuperXalObject* param) override;
    TNewList* SubConditionList = nullptr;
};

class TConditionBinaire : public TCondition {
    XAL_CLASS(TConditionBinaire, TCondition)
public:
    TCondition* Condition1 = nullptr;
    TCondition* Condition2 = nullptr;
};

class TConditionBinAnd : public TConditionBinaire {
    XAL_CLASS(TConditionBinAnd, TConditionBinaire)
public:
    bool Evaluate(TSuperXalObject* param) override;
};

class TConditionBinOr : public TConditionBinaire {
    XAL_CLASS(TConditionBinOr, TConditionBinaire)
public:
    bool Evaluate(TSuperXalObject* param) override;
};

// The sub-condition asked about WithObject in place of the parameter object.
class TConditionWithObject : public TCondition {
    XAL_CLASS(TConditionWithObject, TCondition)
public:
    bool Evaluate(TSuperXalObject* param) override;
    TCondition* SubCondition = nullptr;
    TSuperXalObject* WithObject = nullptr;
};

class TConditionFromXalValueAccesseur : public TCondition {
    XAL_CLASS(TConditionFromXalValueAccesseur, TCondition)
public:
    void XalLoaded() override;
    bool Evaluate(TSuperXalObject* param) override;
    TXalValueAccesseur* Accesseur = nullptr;
    bool AcceptAccesseurNil = false;
    bool ValueIfAccesseurNil = false;
};

// The comparator's answer on the two values the accessors read for the parameter object.
class TConditionForEffetXALBValue : public TCondition {
    XAL_CLASS(TConditionForEffetXALBValue, TCondition)
public:
    bool Evaluate(TSuperXalObject* param) override;
    TXalValueAccesseur* ObjectToTest = nullptr;
    TXalValueAccesseur* TestValue = nullptr;
    TXalValueComparator* Comparator = nullptr;
};

// ---- numeric comparisons: each operand is its accessor's single when set, else its value ----
class TConditionCompare : public TCondition {
    XAL_CLASS(TConditionCompare, TCondition)
public:
    float GetValue1(TSuperXalObject* param);
    float GetValue2(TSuperXalObject* param);
    float Value1 = 0;
    float Value2 = 0;
    TXalValueAccesseur* Value1Accesseur = nullptr;
    TXalValueAccesseur* Value2Accesseur = nullptr;
};

class TConditionCompareIsValue1PlusGrandOuEgalAValue2 : public TConditionCompare {
    XAL_CLASS(TConditionCompareIsValue1PlusGrandOuEgalAValue2, TConditionCompare)
public:
    bool Evaluate(TSuperXalObject* param) override;
};

class TConditionCompareIsValue1PlusGrandStrictementQueValue2 : public TConditionCompare {
    XAL_CLASS(TConditionCompareIsValue1PlusGrandStrictementQueValue2, TConditionCompare)
public:
    bool Evaluate(TSuperXalObject* param) override;
};

class TConditionCompareIsValue1EgalAValue2 : public TConditionCompare {
    XAL_CLASS(TConditionCompareIsValue1EgalAValue2, TConditionCompare)
public:
    bool Evaluate(TSuperXalObject* param) override;
};

// ---- exclusive modes: at most one mode of a set is current ----
class TExclusiveModeSet;

class TExclusiveMode : public TSuperXalObject {
    XAL_CLASS(TExclusiveMode, TSuperXalObject)
public:
    // Makes the Activate event object.
    void AfterConstruction() override;
    // Joins its set's modes.
    void XalLoaded() override;
    void ReleaseResources() override;
    // Active, and the set's current mode.
    void DoActivate();
    bool IsActive() const { return FActive; }
    void SetActive(bool v) { FActive = v; }
    TXalNotifyEventObject_WithEvent* GetActivate() const { return FActivate; }

    TExclusiveModeSet* ModeSet = nullptr;

private:
    void OnActivate(TSuperXalObject* sender, int32_t value);
    TXalNotifyEventObject_WithEvent* FActivate = nullptr;  // owned
    bool FActive = false;
};

class TExclusiveModeSet : public TSuperXalObject {
    XAL_CLASS(TExclusiveModeSet, TSuperXalObject)
public:
    void AfterConstruction() override;
    // With history, the root becomes current (without its active flag) and opens the history.
    void XalLoaded() override;
    void ReleaseResources() override;
    // The previous current mode, when another, goes inactive first.
    void SetCurrentMode(TExclusiveMode* mode);
    TExclusiveMode* GetCurrentMode() const { return FCurrentMode; }
    TNewList* GetModes() const { return FModes; }
    TNewList* GetHistory() const { return FHistory; }

    bool IsHistoryEnabled = false;
    TExclusiveMode* HistoryRoot = nullptr;

private:
    TNewList* FModes = nullptr;    // owned list of modes it refers to
    TNewList* FHistory = nullptr;  // likewise
    TExclusiveMode* FCurrentMode = nullptr;
};

class TConditionFromExclusiveMode : public TCondition {
    XAL_CLASS(TConditionFromExclusiveMode, TCondition)
public:
    bool Evaluate(TSuperXalObject* param) override;
    TExclusiveMode* Mode = nullptr;
};
