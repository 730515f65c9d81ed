#pragma once
// Value accessors that read a value by name: a database value, or a published property of an
// object. A value made for the read is kept until the next read or the accessor's release, so
// the caller may hold on to it that long.

#include <string>

#include "effects/values/XalValueAccesseur.h"
#include "foundation/object/BuiltObject.h"

class TXalValueAccesseurFromQDLDataBase : public TXalValueAccesseur {
    XAL_CLASS(TXalValueAccesseurFromQDLDataBase, TXalValueAccesseur)
public:
    void ReleaseResources() override;
    TSuperXalObject* GetValue(TSuperXalObject* param, TXalClassRef wanted) override;
    // A full "/"-separated database name.
    std::string ValueName;
    // A missing value reads as an empty string instead of nil.
    bool ContinueIfNotExist = false;

private:
    TBuiltObject FKept;
};

class TXalValueAccesseurFromXalObject : public TXalValueAccesseur {
    XAL_CLASS(TXalValueAccesseurFromXalObject, TXalValueAccesseur)
public:
    static TXalValueAccesseurFromXalObject* CreateFor(TSuperXalObject* object, const std::string& property);
    void ReleaseResources() override;
    TSuperXalObject* GetValue(TSuperXalObject* param, TXalClassRef wanted) override;
    TSuperXalObject* XalObject = nullptr;  // referred to
    std::string PropertyName;

private:
    TBuiltObject FKept;
};
