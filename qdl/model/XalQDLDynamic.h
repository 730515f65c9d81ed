/*
 * Lets a property take its value from a path into the database instead of holding a fixed one. The
 * base class keeps the path and reads it, and the subclass settles the type. Each subclass offers
 * the value in two ways: assigned to a named property of a target, or as a newly created object.
 * Value must be set before either call, since both use it as it stands at that moment.
 */
#pragma once

#include <string>

#include "foundation/object/SuperXalObject.h"

// A link to the current value of another object's property: "object name.property".
class TXalQDLDynamic : public TSuperXalObject {
    XAL_CLASS(TXalQDLDynamic, TSuperXalObject)
public:
    TXalQDLDynamic() = default;
    // Does nothing here, so a link of the plain base type leaves its target unchanged.
    virtual void AssignTo(TSuperXalObject* target, const std::string& propName, const std::string& objectName) {
        (void)target; (void)propName; (void)objectName;
    }
    // The base has no type to build, so callers must allow for null.
    virtual TSuperXalObject* CreateMemValue() { return nullptr; }
    TXalVariant ReadValue() const;
    std::string Value;
};
class TXalQDLDynamicInteger : public TXalQDLDynamic {
    XAL_CLASS(TXalQDLDynamicInteger, TXalQDLDynamic)
public:
    TXalQDLDynamicInteger() = default;
    void AssignTo(TSuperXalObject* target, const std::string& propName, const std::string& objectName) override;
    TSuperXalObject* CreateMemValue() override;
};
class TXalQDLDynamicExtended : public TXalQDLDynamic {
    XAL_CLASS(TXalQDLDynamicExtended, TXalQDLDynamic)
public:
    TXalQDLDynamicExtended() = default;
    void AssignTo(TSuperXalObject* target, const std::string& propName, const std::string& objectName) override;
    TSuperXalObject* CreateMemValue() override;
};
class TXalQDLDynamicString : public TXalQDLDynamic {
    XAL_CLASS(TXalQDLDynamicString, TXalQDLDynamic)
public:
    TXalQDLDynamicString() = default;
    void AssignTo(TSuperXalObject* target, const std::string& propName, const std::string& objectName) override;
    TSuperXalObject* CreateMemValue() override;
};
class TXalQDLDynamicObject : public TXalQDLDynamic {
    XAL_CLASS(TXalQDLDynamicObject, TXalQDLDynamic)
public:
    TXalQDLDynamicObject() = default;
    void AssignTo(TSuperXalObject* target, const std::string& propName, const std::string& objectName) override;
    TSuperXalObject* CreateMemValue() override;
};
