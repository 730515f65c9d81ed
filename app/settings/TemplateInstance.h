#pragma once
// A data object standing for an object built from a QDL template with given parameters: once
// loaded, it builds that object (parameters not given take the template's defaults).

#include "foundation/object/SuperXalObject.h"

class TMemQDLTemplate;
class TXalDico;

class TTemplateInstance : public TSuperXalObject {
    XAL_CLASS(TTemplateInstance, TSuperXalObject)
public:
    void ReleaseResources() override;
    // Builds the object: the template instantiated with one argument per parameter entry.
    void XalLoaded() override;
    // The object built at load; nil before, or when the template could not build one.
    TSuperXalObject* GetCreatedObject() const { return FCreatedObject; }

    TMemQDLTemplate* FXalTemplate = nullptr;  // not owned: the template belongs to its text
    TXalDico* FParameterMap = nullptr;

private:
    TSuperXalObject* FCreatedObject = nullptr;  // owned
};
