/*
 * Composes, binds and chains the functions of singles that data declares. At load the composition
 * makes its list if data gave none, while the binder and the input stream cast their source object
 * to a stream. Values are then pulled on demand through the functions and no result is kept, so a
 * change in a source shows at the next read. Busy flags stop a composition or input stream that
 * reaches itself.
 */
#include "effects/functions/XalFunction.h"

#include "foundation/containers/NewList.h"
#include "platform/Dialog.h"

XAL_IMPLEMENT_CLASS(TXalUnaryFunction)
XAL_IMPLEMENT_CLASS(TXalBinaryFunction)
XAL_IMPLEMENT_CLASS(TXalUnaryFunctionIdentity)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalUnaryFunctionCompose)
void TXalUnaryFunctionCompose::BindProperties(TPropertyBinder<TXalUnaryFunctionCompose>& b) {
    b.prop("UnaryFunctionList", &TXalUnaryFunctionCompose::UnaryFunctionList).owned();
    b.prop("UnaryFunction1", &TXalUnaryFunctionCompose::UnaryFunction1);
    b.prop("UnaryFunction2", &TXalUnaryFunctionCompose::UnaryFunction2);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalUnaryFunctionBinder)
void TXalUnaryFunctionBinder::BindProperties(TPropertyBinder<TXalUnaryFunctionBinder>& b) {
    b.prop("BinaryFunction", &TXalUnaryFunctionBinder::BinaryFunction);
    // While a stream is bound, the getter answers the stream's value and a value set here stays
    // hidden behind it.
    b.prop("BindedValue", &TXalUnaryFunctionBinder::GetBindedValue, &TXalUnaryFunctionBinder::SetBindedValue);
    b.prop("BindedStreamObject", &TXalUnaryFunctionBinder::BindedStreamObject);
}
XAL_IMPLEMENT_CLASS(TXalUnaryFunctionBinderFirst)
XAL_IMPLEMENT_CLASS(TXalUnaryFunctionBinderSecond)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalFunctionInputStream)
void TXalFunctionInputStream::BindProperties(TPropertyBinder<TXalFunctionInputStream>& b) {
    b.prop("UnaryFunction", &TXalFunctionInputStream::UnaryFunction);
    b.prop("SingleStreamObject", &TXalFunctionInputStream::SingleStreamObject);
}

// It only reports: the load hooks here ignore the answer and carry on, so the computing methods
// must still test for nil.
bool XalCheckDefined(const TSuperXalObject* owner, const char* property, const void* value) {
    if (value) return true;
    platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, "",
                         std::string("Il faut definir ") + property + " dans " + owner->ClassName());
    return false;
}

// ---- composition ----
void TXalUnaryFunctionCompose::XalLoaded() {
    TXalUnaryFunction::XalLoaded();
    // A list from data wins; UnaryFunction1 and UnaryFunction2 are then ignored.
    if (UnaryFunctionList) return;
    // Refers to the two functions: the properties keep owning them.
    UnaryFunctionList = XalNew<TNewList>();
    UnaryFunctionList->Add(UnaryFunction1);
    UnaryFunctionList->Add(UnaryFunction2);
}

void TXalUnaryFunctionCompose::ReleaseResources() {
    XalReleaseOwnedProperties(this, StaticClass());
    TXalUnaryFunction::ReleaseResources();
}

float TXalUnaryFunctionCompose::Compute(float x) {
    if (!UnaryFunctionList || FComputing) return x;
    FComputing = true;
    // Runs from the end: with Negate then Sqr in the list, 3 becomes 9 and then -9.
    for (int i = UnaryFunctionList->GetCount() - 1; i >= 0; --i)
        // An item that is no function (nil: one of the two published ones left out) is skipped.
        if (auto* f = dynamic_cast<TXalUnaryFunction*>(UnaryFunctionList->GetItem(i))) x = float(f->Compute(x));
    FComputing = false;
    return x;
}

// ---- binders ----
void TXalUnaryFunctionBinder::XalLoaded() {
    TXalUnaryFunction::XalLoaded();
    // An object that offers no stream leaves nil without a message, and the stored value is used.
    FStream = dynamic_cast<IIXalSingleStream*>(BindedStreamObject);
    XalCheckDefined(this, "BinaryFunction", BinaryFunction);
}

void TXalUnaryFunctionBinder::ReleaseResources() {
    FStream = nullptr;
    TXalUnaryFunction::ReleaseResources();
}

float TXalUnaryFunctionBinder::Apply(float x, float y, float unbound) const {
    // With Sub, a bound 2 and x = 5, First gives 5 - 2 = 3 and Second 2 - 5 = -3; without a
    // function both give 5.
    return BinaryFunction ? float(BinaryFunction->Compute(x, y)) : unbound;
}

// ---- input stream ----
void TXalFunctionInputStream::XalLoaded() {
    TSuperXalObject::XalLoaded();
    // Only direct self-reference is cut here; longer loops are left to FReading.
    FSource = SingleStreamObject == this ? nullptr : dynamic_cast<IIXalSingleStream*>(SingleStreamObject);
    XalCheckDefined(this, "UnaryFunction", UnaryFunction);
    XalCheckDefined(this, "SingleStreamObject", SingleStreamObject);
}

void TXalFunctionInputStream::ReleaseResources() {
    FSource = nullptr;
    TSuperXalObject::ReleaseResources();
}

float TXalFunctionInputStream::GetSingleStreamValue() {
    // Two streams that each add 1 and feed each other end here: the inner read gives 0, the other
    // stream 1, the outer read 2.
    if (FReading) return 0;
    FReading = true;
    const float v = FSource ? FSource->GetSingleStreamValue() : 0;
    const float r = UnaryFunction ? float(UnaryFunction->Compute(v)) : v;
    FReading = false;
    return r;
}
