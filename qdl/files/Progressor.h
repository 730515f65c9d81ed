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
    void Report(int32_t amount) {
        OnReport(amount);
        if (FHandler) FHandler(amount);
    }

protected:
    // What a progressor of its own keeps of each report; nothing here.
    virtual void OnReport(int32_t amount) { (void)amount; }

private:
    THandler FHandler;
};

// The program's progressor: it keeps how much the loaders reported and how long that took since
// its last Restart, so a developer can read (or save) what a load cost.
class TProgressorSaveTime : public TProgressor {
    XAL_CLASS(TProgressorSaveTime, TProgressor)
public:
    void AfterConstruction() override;
    void Restart();
    int64_t Total = 0;
    double DureeEnSecondes = 0;

protected:
    void OnReport(int32_t amount) override;

private:
    double FStart = 0;
};

// The newest progressor; nil when none exists.
TProgressor* Progressor();
