#pragma once
// A data-described yes-or-no question about one object, the parameter object: an effect order,
// a mobile, a unit, an AI decision or nil. Effects wait for one or branch on one, selectors
// filter their targets with one, interface controls and AI decisions test them. A condition
// answers false when what it needs is missing; it never raises for a false answer.

#include <cstdint>
#include <string>

#include "qdl/model/XALBBase.h"

class TCondition : public TSuperXalObject {
    XAL_CLASS(TCondition, TSuperXalObject)
public:
    // A text for the editor; the base gives an empty one.
    virtual bool Describe(int32_t index, std::string& out) {
        (void)index;
        out.clear();
        return true;
    }
    virtual bool Evaluate(TSuperXalObject* param) {
        (void)param;
        return true;
    }
    // The data-error dialog of a condition: "Erreur dans la Condition [name] de type [class]",
    // CR LF and the message, Abort or Ignore; Abort quits with the text and " : Abort".
    void ReportError(const std::string& message) const;
};

class TConditionTrue : public TCondition {
    XAL_CLASS(TConditionTrue, TCondition)
public:
    bool Evaluate(TSuperXalObject* param) override {
        (void)param;
        return true;
    }
};

class TConditionFalse : public TCondition {
    XAL_CLASS(TConditionFalse, TCondition)
public:
    bool Evaluate(TSuperXalObject* param) override {
        (void)param;
        return false;
    }
};
