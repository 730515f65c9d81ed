#pragma once
// The card type of the run: made once after the first device, it picks the workaround object
// for the adapter, applies its changes once, and keeps it for the render-state layer.

#include <string>
#include <vector>

#include "foundation/object/SuperXalObject.h"

class TVideoCard_Hacker;

class TTypeCarteVideo : public TSuperXalObject {
    XAL_CLASS(TTypeCarteVideo, TSuperXalObject)
public:
    TTypeCarteVideo() = default;
    void AfterConstruction() override;
    void ReleaseResources() override;

    virtual std::string GetName() const { return ""; }
    virtual TVideoCard_Hacker* CreateVideoCardHacker() { return nullptr; }
    virtual void AdjustSettings() {}

    TVideoCard_Hacker* Hacker() const { return FHacker; }
    const std::string& Name() const { return FName; }
    std::vector<std::string> Lines;

private:
    TVideoCard_Hacker* FHacker = nullptr;
    std::string FName;
};

class TTypeCarteVideo_Kardun : public TTypeCarteVideo {
    XAL_CLASS(TTypeCarteVideo_Kardun, TTypeCarteVideo)
public:
    std::string GetName() const override { return "TTypeCarteVideo_Kardun"; }
    TVideoCard_Hacker* CreateVideoCardHacker() override;
};

// Makes the game's card type for the running device (once); nil when there is no device.
TTypeCarteVideo* CreateCardType();
TTypeCarteVideo* CardType();
