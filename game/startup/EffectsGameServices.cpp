/*
 * Answers questions of the effects by looking them up in the units, the camera, the screen pick
 * and the interface. Each answer is fetched anew from the live objects, and nothing is stored
 * between calls. When the object asked for is missing or of another class, the functions fall back
 * to a neutral answer such as false, zero or null, so they can be called before a camera or pick
 * exists.
 */
#include "game/startup/EffectsGameServices.h"

#include "effects/ambient/EffetCreatures.h"
#include "foundation/math/D3DVector.h"
#include "foundation/containers/NewList.h"
#include "render/scene/camera/SuperCameraNavigator.h"
#include "ui/frames/InterfaceScene.h"
#include "ui/pick/TourInfoPick.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "world/WorldContext.h"
#include "world/floors/Plancher.h"
#include "world/mobiles/MobilePosition.h"
#include "world/movement/WayPathHandler.h"
#include "world/path/PathControlerCase.h"
#include "world/units/Camp.h"

// A unit does not join its own troop, and a dying unit neither leads nor joins.
void AddWarriorToTroop(TunitBalise* unit, TunitBalise* warrior) {
    auto* leader = dynamic_cast<TUnitBaliseWarrior*>(unit);
    if (!leader || !warrior || warrior == unit || leader->IsDying() || warrior->IsDying()) return;
    leader->EnsureGroupUnits()->AddUnique(warrior);
}

TMobile* InterfaceScene2DPosition(TSuperXalObject* scene) {
    auto* s = dynamic_cast<TXalGraphicScene_Interface2D*>(scene);
    return s ? s->GetMobilePosition2D() : nullptr;
}

namespace {
class TGameAmbientCreatureServices : public TAmbientCreatureServices {
public:
    bool PickScreenCentre(TD3DVector& out) override {
        TTourInfoPick* pick = TTourInfoPick::Global();
        // The floor is tested first, as the centre point is only read when something was picked;
        // otherwise out is left as it was.
        if (!pick || !pick->GetPlancherAtScreenCenter()) return false;
        out = pick->GetScreenCenterPoint();
        return true;
    }
    float ScreenScaleAtDepth(const TD3DVector& p) override {
        TSuperCameraNavigator* nav = MainCameraNavigator();
        if (!nav) return 0;
        const TD3DVector eye = nav->GetPosition();
        const TD3DVector dir = nav->GetDirection();
        // Depth is the offset from the eye projected on the view direction, not the straight
        // distance: with the eye at the origin looking along y, the point (3, 10, 0) has depth 10.
        // A point behind the camera gives a negative depth.
        const float depth = (p.x - eye.x) * dir.x + (p.y - eye.y) * dir.y + (p.z - eye.z) * dir.z;
        return nav->GetScreenScaleAtDepth(depth);
    }
    bool IsBoxInView(const TD3DVector& min, const TD3DVector& max) override {
        TSuperCameraNavigator* nav = MainCameraNavigator();
        if (!nav) return false;
        bool visible = false, partial = false;
        nav->TestBox(min, max, 0, visible, partial);
        // A box cut by the edge of the view counts as in view.
        return visible || partial;
    }
    bool AcceptsCaseUnder(TunitBalise* unit) override {
        auto* warrior = dynamic_cast<TUnitBaliseWarrior*>(unit);
        TPathControlerCaseEvaluator* evaluator = warrior ? warrior->GetPathControlerCaseEvaluator() : nullptr;
        TMobilePosition* position = unit ? unit->GetMobilePosition() : nullptr;
        TPlancher* floor = position ? position->GetPlancher() : nullptr;
        if (!evaluator || !floor) return true;  // nothing to refuse it with
        TD3DVector at;
        unit->GetPosition(at);
        TPathControlerCase* cell = floor->GetCaseAt(at);
        // No cell under the unit means a refusal. A passable cell is accepted up to and including
        // cost 5.
        return cell && evaluator->IsCasePassable(cell, unit) && evaluator->GetCaseCost(cell, unit) <= 5;
    }
    bool GetPathDestination(TunitBalise* unit, TD3DVector& out) override {
        auto* warrior = dynamic_cast<TUnitBaliseWarrior*>(unit);
        TWayPathHandler* handler = warrior ? warrior->GetWayPathHandlerObject() : nullptr;
        if (!handler) return false;
        handler->GetGoalPoint(out);
        return true;
    }
    void StartDecider(TunitBalise* unit) override {
        auto* warrior = dynamic_cast<TUnitBaliseWarrior*>(unit);
        // A decider that is no behaviour part is left as it is.
        if (auto* decider = warrior ? dynamic_cast<IIUnitBehaviourPart*>(warrior->GetDecider()) : nullptr)
            decider->SetBehaviourActive(true);
    }
    TCamp* GetNeutralCamp() override {
        TNewList* camps = WorldContext().CampList;
        for (int i = 0; camps && i < camps->GetCount(); ++i)
            if (auto* c = dynamic_cast<TCampNeutre*>(static_cast<TSuperXalObject*>(camps->GetItem(i)))) return c;
        return nullptr;
    }
};
}  // namespace

TAmbientCreatureServices& GameAmbientCreatureServices() {
    // UninstallLibraryImports compares this object's address with the slot before emptying it, so
    // there has to be just one.
    static TGameAmbientCreatureServices services;
    return services;
}
