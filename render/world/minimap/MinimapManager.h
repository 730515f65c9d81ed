#pragma once
// The minimap manager: the units the minimap shows, one list per minimap layer, the conversion
// of world points to minimap points, and the game's under-attack alerts (a graphic effect and a
// sound effect), kept from repeating for the same place too often.
//
// The interface control that shows the minimap belongs to the interface library, above this
// one: the manager reaches it through IIMinimapControl, which that control implements.

#include <cstdint>
#include <vector>

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"

class TEffetDescriptor;
class TKillableList;
class TMobile;
class TNewList;
class TunitBalise;

// What the minimap needs of the control that shows it.
class IIMinimapControl {
public:
    virtual ~IIMinimapControl() = default;
    virtual float GetMinimapWidth() = 0;
    virtual float GetMinimapHeight() = 0;
    // The mobile under which the minimap's points and marks hang; nil when not shown.
    virtual TMobile* GetMinimapMobile() = 0;
};

class TMinimapManager : public TSuperXalObject {
    XAL_CLASS(TMinimapManager, TSuperXalObject)
public:
    // Becomes the global manager and makes its NbCalqueLevel empty layers.
    void XalLoaded() override;
    void ReleaseResources() override;

    virtual TMobile* GetMinimapMobile() { return nullptr; }
    // A plain copy in the base.
    virtual void WorldToMinimap(const TD3DVector& point, TD3DVector& out) { out = point; }
    virtual void EnumerateRessources(TNewList* list) { (void)list; }

    // Layers run from StartCalqueLevel; a unit for a layer outside them is not kept.
    void AddUnit(TunitBalise* unit, int32_t level);
    // The layer's live units; nil outside the layers.
    TKillableList* GetLayer(int32_t level) const;
    // A mark at the minimap point of `world`, living as long as the effects launched on it;
    // nil without a minimap mobile.
    TMobile* CreateMark(const TD3DVector& world);
    static TMinimapManager* GetGlobal();

    int32_t NbCalqueLevel = 0;
    int32_t StartCalqueLevel = 0;

private:
    std::vector<TKillableList*> FLayers;  // owned; weak on the units
};

// A recent alert: where and when (game clock, seconds).
struct TRecordOfWeAreUnderAttack {
    TD3DVector Position{};
    double Time = 0;
};

class TMinimapManagerVargants : public TMinimapManager {
    XAL_CLASS(TMinimapManagerVargants, TMinimapManager)
public:
    // World size from the size in cases; reports what is missing or not positive.
    void XalLoaded() override;
    TMobile* GetMinimapMobile() override;
    // (control width × x / world size X, control height × y / world size Y, 0).
    void WorldToMinimap(const TD3DVector& point, TD3DVector& out) override;
    void EnumerateRessources(TNewList* list) override;

    // The alerts for an attack on a player's unit at `position`, each unless a recent one
    // near it (or, for the sound, any recent one) says enough.
    void WeAreUnderAttack(const TD3DVector& position);
    void WeAreUnderAttack(TunitBalise* unit);

    float GetWorldSizeX() const { return FWorldSizeX; }
    float GetWorldSizeY() const { return FWorldSizeY; }
    const std::vector<TRecordOfWeAreUnderAttack>& GetGraphicRecords() const { return FGraphicRecords; }
    const std::vector<TRecordOfWeAreUnderAttack>& GetSoundRecords() const { return FSoundRecords; }

    // The control that shows the minimap (an interface control implementing IIMinimapControl).
    TSuperXalObject* MinimapIFControl = nullptr;
    float WorldSizeInCaseX = 0, WorldSizeInCaseY = 0;
    TEffetDescriptor* EffetWeAreUnderAttack_Graphic = nullptr;
    float DureeEntreEffetWeAreUnderAttack_Graphic = 0;
    float DistanceMinEntreEffetWeAreUnderAttack = 0;
    TEffetDescriptor* EffetWeAreUnderAttack_Sound = nullptr;
    float DureeEntreEffetWeAreUnderAttack_Sound = 0;

private:
    IIMinimapControl* Control() const;
    static double Now();
    void Error(const std::string& text) const;

    float FWorldSizeX = 0, FWorldSizeY = 0;
    std::vector<TRecordOfWeAreUnderAttack> FGraphicRecords, FSoundRecords;
    double FLastSound = 0;
    bool FHasSounded = false;
};
