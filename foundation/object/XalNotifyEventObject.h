#pragma once
// Notification objects: a hook that carries a sender and a value. The plain one does nothing,
// the event one forwards both to a method pointer, input subsystems derive their own.

#include <cstdint>

#include "foundation/object/SuperXalObject.h"

// A method pointer as code and data: Code(Data, sender, value).
struct TXalNotifyEvent {
    void (*Code)(void* data, TSuperXalObject* sender, int32_t value) = nullptr;
    void* Data = nullptr;

    explicit operator bool() const { return Code != nullptr; }
    // Binds a member function: TXalNotifyEvent::Of<&TFoo::OnNotify>(foo).
    template <auto Method, class C> static TXalNotifyEvent Of(C* object) {
        TXalNotifyEvent e;
        e.Code = [](void* d, TSuperXalObject* s, int32_t v) { (static_cast<C*>(d)->*Method)(s, v); };
        e.Data = object;
        return e;
    }
};

class TXalNotifyEventObject : public TSuperXalObject {
    XAL_CLASS(TXalNotifyEventObject, TSuperXalObject)
public:
    virtual void Notify(TSuperXalObject* sender, int32_t value) { (void)sender; (void)value; }
};

class TXalNotifyEventObject_WithEvent : public TXalNotifyEventObject {
    XAL_CLASS(TXalNotifyEventObject_WithEvent, TXalNotifyEventObject)
public:
    TXalNotifyEventObject_WithEvent() = default;
    explicit TXalNotifyEventObject_WithEvent(TXalNotifyEvent event) : FEvent(event) {}
    void Notify(TSuperXalObject* sender, int32_t value) override {
        if (FEvent) FEvent.Code(FEvent.Data, sender, value);
    }
    const TXalNotifyEvent& GetEvent() const { return FEvent; }
    void SetEvent(TXalNotifyEvent event) { FEvent = event; }

private:
    TXalNotifyEvent FEvent;
};

// A notify object that data may name: it never calls code.
class TXalNotifyEventObject_NoEventForQDL : public TXalNotifyEventObject {
    XAL_CLASS(TXalNotifyEventObject_NoEventForQDL, TXalNotifyEventObject)
public:
    void Notify(TSuperXalObject*, int32_t) override {}
};
