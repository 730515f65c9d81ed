#pragma once
// The arena's spectators: one commandable particle per seat of a particle son, their animations
// chosen by the crowd's mood and advanced at slightly different speeds while the son is in
// sight. One switch hides or shows every crowd at once.

#include <cstdint>

#include "effects/descriptors/EffetDescriptor.h"
#include "effects/timed/OrderPatternWithTimer.h"

class TComportementGroupeCoherentArene;
class TGameWorld_Arene;
class TGroupeCoherentAreneHumeur;
class TKillableList;
class TMobileSonParticule;
class TNewList;
class TNewStringList;
class TOrder_NewEffet_WithTimerForParticule_Launcher_GroupeCoherentArene;

class TParticule_Launcher_GroupeCoherentArene : public TEffetDescriptorTerminal {
    XAL_CLASS(TParticule_Launcher_GroupeCoherentArene, TEffetDescriptorTerminal)
public:
    // Without seats, one per placement mesh (its frame-0 node matrix); the meshes are read at
    // the first launch when the mesh dictionary is not there yet.
    void XalLoaded() override;
    // One crowd order lasting 1000000 seconds.
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    // Frees the seats and names and empties the switch's list of crowds.
    void ReleaseResources() override;

    // The seats in world units: each seat matrix scaled and moved as the arena model is.
    void SeatMatrix(int32_t i, TD3DMatrix& out) const;
    int32_t GetSeatCount() const;
    // Fills the seats from the placement meshes when that is still to do.
    void PrepareSeats();

    TNewStringList* DummyNameList = nullptr;  // owned
    TNewList* XalBMatrix4x4List = nullptr;    // owned, with its matrices
    int32_t RefreshRate = 0;
    TGameWorld_Arene* GameWorldCarac = nullptr;
    TGroupeCoherentAreneHumeur* GroupeCoherentAreneHumeur = nullptr;

private:
    bool FSeatsPending = false;
};

// The crowd of one son: seats its spectators, then applies the mood's behaviour and advances
// their animations every RefreshRate steps; steps every turn in sight, every 3 to 5 seconds
// out of it.
class TOrder_NewEffet_WithTimerForParticule_Launcher_GroupeCoherentArene : public TOrder_NewEffet_WithTimer {
    XAL_CLASS(TOrder_NewEffet_WithTimerForParticule_Launcher_GroupeCoherentArene, TOrder_NewEffet_WithTimer)
public:
    static TOrder_NewEffet_WithTimerForParticule_Launcher_GroupeCoherentArene* Create(
        TContainerOrder* pere, TParticule_Launcher_GroupeCoherentArene* launcher, int32_t refreshRate, int32_t numero);

    void FirstStep() override;
    void Step() override;
    void ApplyAvancement(float avancement) override;
    void ApplyFinal() override {}
    void OnMobileVisibilityChanged() override;

    TMobileSonParticule* GetSon() const { return FSon; }
    TComportementGroupeCoherentArene* GetLastComportement() const { return FLastComportement; }
    int32_t GetCountdown() const { return FCountdown; }

private:
    void Seat();

    TParticule_Launcher_GroupeCoherentArene* FLauncher = nullptr;
    TGroupeCoherentAreneHumeur* FHumeur = nullptr;
    TMobileSonParticule* FSon = nullptr;
    TComportementGroupeCoherentArene* FLastComportement = nullptr;
    int32_t FRefreshRate = 0;
    int32_t FCountdown = 0;
};

// The one switch that hides every crowd; crowds made later start as it says.
class TArenaSwitch : public TSuperXalObject {
    XAL_CLASS(TArenaSwitch, TSuperXalObject)
public:
    static TArenaSwitch* GetInstance();
    // Releases the instance, if any.
    static void ReleaseInstance();

    void AfterConstruction() override;
    void ReleaseResources() override;
    void Register(TOrder_NewEffet_WithTimerForParticule_Launcher_GroupeCoherentArene* order);
    // Forgets every crowd (they live on, out of the switch's reach).
    void ClearOrders();
    int32_t GetOrderCount() const;

    bool GetHidden() const { return FHidden; }
    void SetHidden(bool hidden);

private:
    bool FHidden = false;
    TKillableList* FOrders = nullptr;  // owned; weak on the orders
};
