#pragma once
// The looks of buildings that carry a platform: placed, the building makes the platform floor
// its data describes and one lift (or two) joining it to the floor it stands on.

#include <cstdint>
#include <string>
#include <vector>

#include "render/world/graphics/GraphicCarac.h"
#include "world/floors/MobileSonAscenseurAndPlancher.h"

class TAscenseur;
class TEntreeDescriptor;
class TMobileSonAscenseurAndPlancher;
class TPassageDescriptor;
class TPlancher;
class TPlancherDescriptor;
class TunitBalise;

// What one lift of a building is made from.
struct TAscenseurSettings {
    TEntreeDescriptor* Entree = nullptr;
    TEntreeDescriptor* Sortie = nullptr;
    float IntervalleEnSecondes = 0;
    bool TraverseeAutomatique = false;
    TPassageDescriptor* PassageDescriptor = nullptr;
    bool IsEchelleForPathControler = false;
    std::string NomPlancherSupport;
};

class TGraphicCaracAscenseurAndPlancher : public TGraphicCaracAutoBuild, public IIBuildOnMobile {
    XAL_CLASS(TGraphicCaracAscenseurAndPlancher, TGraphicCaracAutoBuild)
public:
    // Reports a missing passage, entry or exit (the load goes on).
    void XalLoaded() override;
    void ReleaseResources() override;
    // The inherited ones, then the passage's, both entries' and the platform's.
    void EnumerateRessources(TNewList* list) override;
    // The son holding the platform (its building's lifts made with it).
    TMobile* CreateMobile(TMobile* parent) override;
    // The son for the mobile (the mobile itself when it is one, else a new one on it), with the
    // platform and the lifts; nil without a unit under the mobile.
    TMobileSonForGraphicCarac* BuildOnMobile(TMobile* mobile) override;
    // The first lift of the unit between the two floors; nil when its entry is not on `bottom`.
    TAscenseur* CreateAscenseur(TunitBalise* unit, TPlancher* bottom, TPlancher* top);

    TPlancherDescriptor* PlancherDescriptor = nullptr;  // owned unless named
    TEntreeDescriptor* Entree = nullptr;                // owned unless named
    TEntreeDescriptor* Sortie = nullptr;                // owned unless named
    float IntervalleEnSecondes = 0;
    bool TraverseeAutomatique = false;
    TPassageDescriptor* PassageDescriptor = nullptr;  // owned unless named
    bool IsEchelleForPathControler = false;
    std::string NomPlancherSupport;

protected:
    TAscenseurSettings FirstSettings() const;
    // Lift number `subUnitIndex` of the unit from `settings`, its connectors and its passage.
    static TAscenseur* BuildAscenseur(TunitBalise* unit, TPlancher* bottom, TPlancher* top,
                                      const TAscenseurSettings& settings, int32_t subUnitIndex);
    // The floor the lift stands on: the son's floor of that name, else the unit's.
    static TPlancher* SupportFloor(TMobileSonAscenseurAndPlancher* son, TunitBalise* unit, const std::string& name);
    // Lifts beyond the first, once the platform is the son's.
    virtual void BuildMoreAscenseurs(TMobileSonAscenseurAndPlancher* son, TunitBalise* unit) {
        (void)son;
        (void)unit;
    }
    void ReportMissing(const std::string& what);
};

// A second lift to the same platform.
class TGraphicCaracDoubleAscenseurAndPlancher : public TGraphicCaracAscenseurAndPlancher {
    XAL_CLASS(TGraphicCaracDoubleAscenseurAndPlancher, TGraphicCaracAscenseurAndPlancher)
public:
    void XalLoaded() override;
    void ReleaseResources() override;
    void EnumerateRessources(TNewList* list) override;

    TEntreeDescriptor* Entree2 = nullptr;
    TEntreeDescriptor* Sortie2 = nullptr;
    float IntervalleEnSecondes2 = 0;
    bool TraverseeAutomatique2 = false;
    TPassageDescriptor* PassageDescriptor2 = nullptr;
    bool IsEchelleForPathControler2 = false;
    std::string NomPlancherSupport2;

protected:
    void BuildMoreAscenseurs(TMobileSonAscenseurAndPlancher* son, TunitBalise* unit) override;
};

// The lift looks, in registration order.
void AppendAscenseurCaracClasses(std::vector<TXalClassRef>& list);
