#pragma once
// A data object standing for an object built from a QDL template with given parameters.

#include "foundation/object/SuperXalObject.h"

class TMemQDLTemplate;
class TXalDico;

class TTemplateInstance : public TSuperXalObject {
    XAL_CLASS(TTemplateInstance, TSuperXalObject)
public:
    void ReleaseResources() override;
    TMemQDLTemplate* FXalTemplate = nullptr;  // not owned: the template belongs to its text
    TXalDico* FParameterMap = nullptr;
};
