#pragma once
// The progress reporter the file loaders call. Without a handler a report does nothing.

#include <cstdint>
#include <functional>

#include "foundation/object/SuperXalObject.h"

class TProgressor : public TSuperXalObject {
    XAL_CLASS(TProgressor, TSuperXalObject)
public:
    using THandler = std::function<void(int32_t amount)>;

    // Takes the global slot.
    void AfterConstruction() override;
    void ReleaseResources() override;

    void SetHandler(THandler handler) { FHandler = std::move(handler); }
    bool HasHandler() const { return bool(FHandler); }
    void Report(int32_t amount) const {
        if (FHandler) FHandler(amount);
    }

private:
    THandler FHandler;
};

// The newest progressor; nil when none exists.
TProgressor* Progressor();
