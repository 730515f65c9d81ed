#pragma once
// The special-aptitude bar: one icon for each special aptitude that every selected unit has.
// Each icon's own definition places it; the bar only makes and kills them as the selection
// changes.

#include <vector>

#include "ui/controls/XalWinControl.h"

class TSpecialAptitudeSkullRing;
class TKillableList_OneKillableXalObject;
class TunitBalise;

// An aptitude and the icon made for it (held weakly: an icon killed otherwise reads nil).
class TXalListNodeForSpecialAptitudeSkullRing : public TSuperXalObject {
    XAL_CLASS(TXalListNodeForSpecialAptitudeSkullRing, TSuperXalObject)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;
    TXalWinControl* GetIcon() const;
    void SetIcon(TXalWinControl* icon);

    TSpecialAptitudeSkullRing* Aptitude = nullptr;

private:
    TKillableList_OneKillableXalObject* FIcon = nullptr;
};

class TXalWinControl_SpecialAptitudeSkullRing : public TXalWinControl {
    XAL_CLASS(TXalWinControl_SpecialAptitudeSkullRing, TXalWinControl)
public:
    // The aptitudes every selected unit shares (the same objects), in the first unit's order;
    // none when the first unit has no machine, or is neither allied nor allowed.
    virtual void CollectAptitudes(std::vector<TSpecialAptitudeSkullRing*>& list);
    void Update() override;
    void OnKill() override;
    void ReleaseResources() override;

    int GetIconCount() const { return static_cast<int>(FNodes.size()); }
    const std::vector<TXalListNodeForSpecialAptitudeSkullRing*>& GetNodes() const { return FNodes; }

    // A unit's aptitudes when it has an animation machine; false without one.
    static bool ListUnitAptitudes(TunitBalise* unit, std::vector<TSpecialAptitudeSkullRing*>& out);

private:
    void AddNewIcons(const std::vector<TSpecialAptitudeSkullRing*>& list);
    void RemoveStaleIcons(const std::vector<TSpecialAptitudeSkullRing*>& list);
    void FreeNodes();

    std::vector<TXalListNodeForSpecialAptitudeSkullRing*> FNodes;  // owned
};
