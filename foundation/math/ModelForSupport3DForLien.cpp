/*
 * Each link model holds one reference-counted object, and one shared pointer names the default
 * model: the last flagged model to load takes it, and gives it up when it releases its resources.
 */
#include "foundation/math/ModelForSupport3DForLien.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TModelForSupport3DForLien)
void TModelForSupport3DForLien::BindProperties(TPropertyBinder<TModelForSupport3DForLien>& b) {
    b.prop("ModelParDefaut", &TModelForSupport3DForLien::ModelParDefaut);
    b.prop("CalqueIM", &TModelForSupport3DForLien::CalqueIM);
}

namespace {
TModelForSupport3DForLien* gDefault = nullptr;
}  // namespace

TModelForSupport3DForLien* GetDefaultLinkModel() { return gDefault; }

void TModelForSupport3DForLien::SetModel(TSuperXalObject* obj) {
    if (obj == FModel) return;
    TSuperXalObject* old = FModel;
    FModel = obj;
    // The new object gains its reference before the old one loses its own, so an object kept alive
    // only by the old one survives the swap.
    if (obj) obj->AddRef();
    if (old) old->ReleaseRef();
}

void TModelForSupport3DForLien::XalLoaded() {
    TSuperXalObject::XalLoaded();
    if (ModelParDefaut) gDefault = this;
}

void TModelForSupport3DForLien::ReleaseResources() {
    SetModel(nullptr);
    // A model that a later default has replaced leaves the newer pointer alone.
    if (gDefault == this) gDefault = nullptr;
    TSuperXalObject::ReleaseResources();
}
