/*
 * Builds an object from a template once the parameters are loaded. XalLoaded turns the entries of
 * the parameter map into named elements, hands the element list to the template to create the
 * object, then has the description that holds the same list fill it. The result stays in
 * FCreatedObject until ReleaseResources frees it with the owned properties.
 */
#include "app/settings/TemplateInstance.h"

#include "foundation/containers/NewList.h"
#include "foundation/containers/XalDico.h"
#include "foundation/text/NewStringList.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/model/MemQDLBase.h"
#include "qdl/model/MemQDLObject.h"
#include "qdl/model/MemQDLTemplate.h"
#include "qdl/model/XALBBase.h"
#include "qdl/model/XalQDLDynamic.h"
#include "qdl/parsing/ClassCast.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TTemplateInstance)
void TTemplateInstance::BindProperties(TPropertyBinder<TTemplateInstance>& b) {
    b.prop("XalTemplate", &TTemplateInstance::FXalTemplate);
    b.prop("ParameterMap", &TTemplateInstance::FParameterMap).owned().items(TXalItemOwnership::Owns);
}

void TTemplateInstance::ReleaseResources() {
    XalFreeAndNil(FCreatedObject);
    XalReleaseOwnedProperties(this, StaticClass());
    TSuperXalObject::ReleaseResources();
}

namespace {
constexpr const char* kContext = "TTemplateInstance.CreateObject";
}

void TTemplateInstance::XalLoaded() {
    TSuperXalObject::XalLoaded();
    // With no template nothing is built, and a second call keeps the object already made.
    if (!FXalTemplate || FCreatedObject) return;
    // The description and its arguments are nodes made for this one expansion: they join a
    // free list of their own and go with it once the object is filled.
    BeginParseCleanup();
    try {
        // Scoped to the try block, so it is gone before EndParseCleanup runs on either way out.
        TAdoptIntoParseCleanup adopt;
        auto* description = XalNew<TMemQDLObject>();
        description->SetObjectContent(XalNew<TMemQDLObjectContent>());
        TNewList* arguments = description->GetObjectContent()->GetElementList();
        if (FParameterMap) {
            TNewStringList* names = FParameterMap->GetNameList();
            for (int i = 0; i < names->GetCount(); ++i) {
                TSuperXalObject* value = FParameterMap->Find(names->GetString(i));
                // Dynamic and typed values become memory nodes here; a value of another class is
                // passed on as it is.
                if (auto* dynamic = XalClassCast<TXalQDLDynamic>(value)) value = dynamic->CreateMemValue();
                else if (auto* typed = XalClassCast<TXALBBase>(value)) value = typed->ToMemNode();
                if (!value) continue;
                auto* e = XalNew<TMemQDLElement>();
                e->SetName(names->GetString(i));
                e->SetElementValue(value);
                arguments->Add(e);
            }
            XalFree(names);
        }
        auto* instance = XalNew<TQDLLoadInstance>(std::string(kContext));
        FCreatedObject = FXalTemplate->CreateInstance(arguments, kContext, instance);
        if (FCreatedObject) {
            description->FillObject(FCreatedObject, FCreatedObject->GetClassType(), kContext, nullptr, instance);
            // References are resolved after the fill and before XalLoaded, so the object's own
            // load step finds both done.
            instance->ResolveReferences();
            FCreatedObject->XalLoaded();
        }
        XalFree(instance);
    } catch (...) {
        EndParseCleanup();
        throw;
    }
    EndParseCleanup();
}
