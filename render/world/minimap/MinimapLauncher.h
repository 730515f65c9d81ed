#pragma once
// The minimap's points: every 0.3 s one commandable particle of the minimap's particle son per
// unit shown (in its camp's colour, or the player's, blinking while attacked) and one for the
// camera, reusing the particles from step to step.
//
// A unit's minimap look comes with its type, in the unit library above this one: the minimap
// asks through IIMinimapUnitInfo, which that library installs in the render-world context.

#include <cstdint>

#include "effects/descriptors/EffetDescriptor.h"
#include "effects/timed/OrderPatternWithTimer.h"

class TCamp;
class TMinimapManager;
class TMobileSonParticule;
class TSuperCameraNavigator;
class TunitBalise;

// A unit's look on the minimap.
struct TMinimapUnitLook {
    bool HasOwnColour = false;
    uint32_t Colour = 0;
    float Size = 1;
    float Key = 0;
    bool AlwaysShown = false;
};

class IIMinimapUnitInfo {
public:
    virtual ~IIMinimapUnitInfo() = default;
    // False when the unit's type has no minimap description (the defaults above then hold).
    virtual bool GetMinimapLook(TunitBalise* unit, TMinimapUnitLook& out) = 0;
    // A fighter currently flagged as attacked.
    virtual bool IsAttackedFighter(TunitBalise* unit) = 0;
};

class TParticule_Launcher_Minimap : public TEffetDescriptorTerminal {
    XAL_CLASS(TParticule_Launcher_Minimap, TEffetDescriptorTerminal)
public:
    static void RegisterQDLTypeInfo(TXalClassRef self);
    // CameraRelativeSize 0 → 1; reports a missing manager and a blink frequency that is not a
    // positive even number.
    void XalLoaded() override;
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    // Writes the son's points for now.
    void Update(TMobileSonParticule* son);
    // On when the nearest integer (ties to even) of Frac(clock) × VitesseClignotement is even.
    bool IsBlinkOn(double clock) const;

    TCamp* CampJoueur = nullptr;  // nil: the local player's camp
    int32_t RefreshRate = 0;  // kept for the data; the points refresh every 0.3 s
    int32_t VitesseClignotement = 0;
    TMinimapManager* MinimapManager = nullptr;
    float CameraTextureCursor = 0;
    float CameraRelativeSize = 0;
    int32_t MinimapCalqueLevel = 0;
    float PointSizeMultiplier = 0;
    TSuperCameraNavigator* SuperCameraNavigator = nullptr;
    uint32_t CouleurJoueur = 0, CouleurCamera = 0, CouleurJoueurAttaque = 0;  // ARGB
};

class TOrder_NewEffet_WithTimerForParticule_Launcher_Minimap : public TOrder_NewEffet_WithTimer {
    XAL_CLASS(TOrder_NewEffet_WithTimerForParticule_Launcher_Minimap, TOrder_NewEffet_WithTimer)
public:
    static TOrder_NewEffet_WithTimerForParticule_Launcher_Minimap* Create(TContainerOrder* pere,
                                                                        TParticule_Launcher_Minimap* launcher,
                                                                        int32_t numero);
    void FirstStep() override;
    void ApplyAvancement(float avancement) override;
    void ApplyFinal() override {}
    TMobileSonParticule* GetSon() const { return FSon; }

private:
    TParticule_Launcher_Minimap* FLauncher = nullptr;
    TMobileSonParticule* FSon = nullptr;
};
