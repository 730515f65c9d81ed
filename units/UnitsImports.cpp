#include "units/UnitsImports.h"

#include "effects/EffectsImports.h"
#include "units/combat/SoldatCarac.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "world/WorldImports.h"
#include "world/params/OrderInterfaceParam.h"

namespace {
// The order blocks' questions, answered by the warriors. Holds no state.
class TUnitsOrderParamServices final : public IIOrderInterfaceParamServices {
public:
    int32_t GetEncombrementEnFormation(TunitBalise* unit) override {
        auto* w = dynamic_cast<TUnitBaliseWarrior*>(unit);
        return w ? w->GetEncombrementEnFormation() : 1;
    }
    TOrderInterfaceParam* GetCurrentOrderParam(TunitBalise* unit) override {
        auto* w = dynamic_cast<TUnitBaliseWarrior*>(unit);
        return w ? w->GetOrderInterfaceParam() : nullptr;
    }
    bool CanSucceedTarget(TunitBalise* unit) override {
        auto* w = dynamic_cast<TUnitBaliseWarrior*>(unit);
        return w && w->IsDetectable() && w->IsBlessable();
    }
};

TUnitsOrderParamServices& UnitsOrderParamServices() {
    static TUnitsOrderParamServices services;
    return services;
}
}  // namespace

void InstallUnitsImports() {
    TEffectsImports& effects = EffectsImports();
    effects.AddObjectKilledWithUnit = &AddObjectKilledWithUnit;
    effects.AdditionalPropertyList = &UnitAdditionalPropertyList;
    effects.TargetParam.SetSentinelle = &SetUnitSentinelle;
    WorldImports().OrderParamServices = &UnitsOrderParamServices();
}

void UninstallUnitsImports() {
    TEffectsImports& effects = EffectsImports();
    if (effects.AddObjectKilledWithUnit == &AddObjectKilledWithUnit) effects.AddObjectKilledWithUnit = nullptr;
    if (effects.AdditionalPropertyList == &UnitAdditionalPropertyList) effects.AdditionalPropertyList = nullptr;
    if (effects.TargetParam.SetSentinelle == &SetUnitSentinelle) effects.TargetParam.SetSentinelle = nullptr;
    if (WorldImports().OrderParamServices == &UnitsOrderParamServices()) WorldImports().OrderParamServices = nullptr;
}
