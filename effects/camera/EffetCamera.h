#pragma once
// Effects that move the view for map scripts and interface effects: centre the top view on a
// group of units, drop units where the top view looks, switch the active camera mover, put the
// camera at a scripted place and direction. Each acts once and at once; the movers are the
// camera's, referred to and never owned.

#include <functional>
#include <vector>

#include "effects/descriptors/EffetDescriptor.h"

class TCibleSelectionneur;
class TXalPositionCibleSelectionneur;
class TCameraMover3DVueDuDessus;

// The top-view mover behind a reference, nil when it is none.
TCameraMover3DVueDuDessus* AsTopViewCameraMover(TSuperXalObject* o);

class TEffet_PlaceCamera : public TEffetDescriptor_EffetInstantane {
    XAL_CLASS(TEffet_PlaceCamera, TEffetDescriptor_EffetInstantane)
public:
    // The top view follows the mean position of the selected units at its default zoom.
    void Execute(TContainerOrder* order) override;
    void XalLoaded() override;
    // Not without a top-view mover and a selector (data kept after an Ignore).
    bool CanLaunch() override;

    TCibleSelectionneur* CibleParam = nullptr;
    TSuperXalObject* CameraMover = nullptr;
};

class TEffet_PlaceUnitFromCamera : public TEffetDescriptor_EffetInstantane {
    XAL_CLASS(TEffet_PlaceUnitFromCamera, TEffetDescriptor_EffetInstantane)
public:
    // Every selected unit goes to the point the top view follows, kept on its own floor.
    void Execute(TContainerOrder* order) override;
    void XalLoaded() override;
    bool CanLaunch() override;

    TCibleSelectionneur* CibleParam = nullptr;
    TSuperXalObject* CameraMover = nullptr;
};

class TEffet_ChangeCameraMover : public TEffetDescriptor_EffetInstantane {
    XAL_CLASS(TEffet_ChangeCameraMover, TEffetDescriptor_EffetInstantane)
public:
    void Execute(TContainerOrder* order) override;
    void XalLoaded() override;
    bool CanLaunch() override;

    TSuperXalObject* CameraMover = nullptr;
};

class TEffet_SetPositionOrientationCamera : public TEffetDescriptor_EffetInstantane {
    XAL_CLASS(TEffet_SetPositionOrientationCamera, TEffetDescriptor_EffetInstantane)
public:
    // The main camera takes the first selected position and direction; its mover restarts.
    void Execute(TContainerOrder* order) override;
    void XalLoaded() override;
    bool CanLaunch() override { return PositionParam != nullptr; }

    TXalPositionCibleSelectionneur* PositionParam = nullptr;
};

void AppendCameraEffectClasses(std::vector<TXalClassRef>& list);
