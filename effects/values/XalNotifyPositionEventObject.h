#pragma once
// Listeners of a position that interface controls notify (a slider's cursor, a dragged point):
// the base ignores it, one forwards it to a bound handler, one converts it through a
// modificator chain before it hands it on.

#include <functional>

#include "effects/values/XalValueModificator.h"

class TXalNotifyPositionEventObject : public TSuperXalObject {
    XAL_CLASS(TXalNotifyPositionEventObject, TSuperXalObject)
public:
    virtual void Notify(TSuperXalObject* control, const TD3DVector& position) { (void)control, (void)position; }
};

class TXalNotifyPositionEventObject_WithEvent : public TXalNotifyPositionEventObject {
    XAL_CLASS(TXalNotifyPositionEventObject_WithEvent, TXalNotifyPositionEventObject)
public:
    using THandler = std::function<void(TSuperXalObject* control, const TD3DVector& position)>;
    TXalNotifyPositionEventObject_WithEvent() = default;
    explicit TXalNotifyPositionEventObject_WithEvent(THandler handler) : Handler(std::move(handler)) {}
    void Notify(TSuperXalObject* control, const TD3DVector& position) override {
        if (Handler) Handler(control, position);
    }
    THandler Handler;
};

// Hands the position, converted by XalValueModificator, to the wrapped listener. The wrapped
// listener is given in code (its property is read-only to data); without one nothing is told.
class TXalNotifyPositionEventObject_WithConversion : public TXalNotifyPositionEventObject {
    XAL_CLASS(TXalNotifyPositionEventObject_WithConversion, TXalNotifyPositionEventObject)
public:
    void Notify(TSuperXalObject* control, const TD3DVector& position) override;
    TXalNotifyPositionEventObject* GetXalNotifyPositionEvent() const { return XalNotifyPositionEvent; }

    TXalNotifyPositionEventObject* XalNotifyPositionEvent = nullptr;
    TXalValueModificator* XalValueModificator = nullptr;
};
