#pragma once
// The effects that cast spells (the spell lasts as long as the effect's order) and the two
// hit-point actions (a change now, an illness over time).

#include <cstdint>

#include "effects/descriptors/EffetDescriptor.h"

class TCamp;
class TCampSelectionneur;
class TKillableList_OneKillableXalObject;
class TScannerDescriptor;
class TSortilege;
class TSortilegeHandler;
class TUnitIACategory;
class TunitBalise;

class TEffetDescriptorSortilege : public TEffetDescriptorTerminal {
    XAL_CLASS(TEffetDescriptorSortilege, TEffetDescriptorTerminal)
public:
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    // The spell on the unit; nil here and for a unit without spells.
    virtual TSortilege* CreateSortilege(TunitBalise* unit) {
        (void)unit;
        return nullptr;
    }
};

// Holds the spell it made (weakly: a spell killed elsewhere reads as gone) and kills it when
// it ends. It never finishes by itself.
class TOrder_NewEffetSortilege : public TContainerOrder {
    XAL_CLASS(TOrder_NewEffetSortilege, TContainerOrder)
public:
    void Start() override;
    void Resume() override { Start(); }
    void OnKill() override;
    void ReleaseResources() override;
    TSortilege* GetSortilege() const;
    TEffetDescriptorSortilege* _Published_EffetDescriptorSortilege = nullptr;

private:
    TKillableList_OneKillableXalObject* FSortilege = nullptr;
};

#define XAL_EFFET_SORTILEGE(Name)                                   \
    class Name : public TEffetDescriptorSortilege {                 \
        XAL_CLASS(Name, TEffetDescriptorSortilege)                  \
    public:                                                         \
        TSortilege* CreateSortilege(TunitBalise* unit) override;

XAL_EFFET_SORTILEGE(TEffetDescriptorSortilegeModifDamageInflige)
    float MultiplicateurDamage = 1;
};
XAL_EFFET_SORTILEGE(TEffetDescriptorSortilegeModifDamageRecu)
    float MultiplicateurDamage = 1;
};
XAL_EFFET_SORTILEGE(TEffetDescriptorSortilegeMultiplicateurVitesse)
    float MultiplicateurVitesse = 1;
};
XAL_EFFET_SORTILEGE(TEffetDescriptorSortilegeInvisibilite)
    int32_t DistanceMaxEnCases = 0;
};
XAL_EFFET_SORTILEGE(TEffetDescriptorSortilegeLimiteDistanceDeVisionFOW)
    int32_t DistanceMaxEnCases = 0;
};
XAL_EFFET_SORTILEGE(TEffetDescriptorSortilegeLimiteDistanceDeVisionReaction)
    int32_t DistanceMaxEnCases = 0;
};
XAL_EFFET_SORTILEGE(TEffetDescriptorSortilegeConfusion)
};
XAL_EFFET_SORTILEGE(TEffetDescriptorSortilegeRendIncontrolableParLeJoueur)
};
XAL_EFFET_SORTILEGE(TEffetDescriptorSortilegeChangeUnitIACategory)
    void XalLoaded() override;
    TUnitIACategory* UnitIACategory = nullptr;
};
XAL_EFFET_SORTILEGE(TEffetDescriptorSortilegeChangeCamp)
    void XalLoaded() override;
    // The selector's camp, else Camp.
    TCamp* ChosenCamp() const;
    TCamp* Camp = nullptr;
    TCampSelectionneur* CampSelectionneur = nullptr;
};
// A radar over the unit for as long as the effect lasts.
XAL_EFFET_SORTILEGE(TEffetDescriptorSortilegeRadar)
    void XalLoaded() override;
    TScannerDescriptor* ScannerDescriptor = nullptr;
};
#undef XAL_EFFET_SORTILEGE

// Adds Quantite hit points (negative wounds and can kill).
class TEffetActionChangePV : public TEffetAction {
    XAL_CLASS(TEffetActionChangePV, TEffetAction)
public:
    void Execute(TunitBalise* unit, TEffetContextParam* context) override;
    int32_t Quantite = 0;
};

// An illness: ChangePVParSeconde hit points at each whole second for DureeEnSecondes.
class TEffetActionLanceMaladie : public TEffetAction {
    XAL_CLASS(TEffetActionLanceMaladie, TEffetAction)
public:
    // Reports a negative duration.
    void XalLoaded() override;
    void Execute(TunitBalise* unit, TEffetContextParam* context) override;
    float DureeEnSecondes = 0;
    int32_t ChangePVParSeconde = 0;
};
