#pragma once
// Writers of QDL values: each sets the value object it names (a database boolean, text or
// number) from another value object, an accessor or its own constant, when applied.

#include <string>

#include "foundation/object/SuperXalObject.h"

class TXALBBoolean;
class TXALBExtended;
class TXALBString;
class TXalValueAccesseur;

class TXALBModificator : public TSuperXalObject {
    XAL_CLASS(TXALBModificator, TSuperXalObject)
public:
    // Nothing here. A target of another kind than the writer's is left as it is.
    virtual void Apply() {}
    // "Erreur dans la Condition [name] de type [class]", the message, Abort or Ignore; Abort
    // quits with the text and " : Abort".
    void ReportError(const std::string& message) const;

    TSuperXalObject* ObjectToModify = nullptr;
};

class TXALBBooleanModificator : public TXALBModificator {
    XAL_CLASS(TXALBBooleanModificator, TXALBModificator)
public:
    void Apply() override;
    bool NewValue = false;
    TXALBBoolean* XalBBoolean = nullptr;
};

// The text of XalBString, else of NewValueAccesseur (no context object), else NewValue.
class TXALBStringModificator : public TXALBModificator {
    XAL_CLASS(TXALBStringModificator, TXALBModificator)
public:
    void XalLoaded() override;
    void Apply() override;
    std::string NewValue;
    TXalValueAccesseur* NewValueAccesseur = nullptr;
    TXALBString* XalBString = nullptr;
};

class TXALBExtendedModificator : public TXALBModificator {
    XAL_CLASS(TXALBExtendedModificator, TXALBModificator)
public:
    void Apply() override;
    float NewValue = 0;
    TXALBExtended* XalBExtended = nullptr;
};
