/*
 * Publishes a template and its parameters as data properties; the parameter map is owned and freed
 * here, the template is only pointed at.
 */
#include "app/TemplateInstance.h"

#include "foundation/containers/XalDico.h"
#include "qdl/model/MemQDLTemplate.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TTemplateInstance)
void TTemplateInstance::BindProperties(TPropertyBinder<TTemplateInstance>& b) {
    b.prop("XalTemplate", &TTemplateInstance::FXalTemplate);
    b.prop("ParameterMap", &TTemplateInstance::FParameterMap).owned();
}

void TTemplateInstance::ReleaseResources() {
    XalFreeAndNil(FParameterMap);
    TSuperXalObject::ReleaseResources();
}
