/*
 * Implements the listener that converts a position before passing it on. Notify runs the position
 * through the modificator, if there is one, and gives the result to the wrapped listener with the
 * same control.
 */
#include "effects/values/XalNotifyPositionEventObject.h"

XAL_IMPLEMENT_CLASS(TXalNotifyPositionEventObject)
XAL_IMPLEMENT_CLASS(TXalNotifyPositionEventObject_WithEvent)
XAL_MARK_INTERNAL(TXalNotifyPositionEventObject_WithEvent)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalNotifyPositionEventObject_WithConversion)
void TXalNotifyPositionEventObject_WithConversion::BindProperties(
    TPropertyBinder<TXalNotifyPositionEventObject_WithConversion>& b) {
    b.readonly("XalNotifyPositionEvent", &TXalNotifyPositionEventObject_WithConversion::GetXalNotifyPositionEvent);
    b.prop("XalValueModificator", &TXalNotifyPositionEventObject_WithConversion::XalValueModificator);
}

void TXalNotifyPositionEventObject_WithConversion::Notify(TSuperXalObject* control, const TD3DVector& position) {
    // A listener wrapped around itself would call Notify without end, so it is treated like having
    // none.
    if (!XalNotifyPositionEvent || XalNotifyPositionEvent == this) return;
    const TD3DVector converted = XalValueModificator ? XalValueModificator->ApplyVector(position, control) : position;
    XalNotifyPositionEvent->Notify(control, converted);
}
