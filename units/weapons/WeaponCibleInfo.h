#pragma once
// Shots in flight: who shot, at what (a unit, held weakly, or a point on a floor), along which
// trajectory, and the applicator its impact hands the hit to.

#include "effects/targets/CibleInfo.h"
#include "units/weapons/WeakCamp.h"
#include "world/trajectory/Trajectoire.h"

class TFormationList_OneUnitBalise;
class TKillableList_OneKillableXalObject;
class TWeaponDamageApplicator;

class TCibleInfoWithPositionAndUnitBaliseCible : public TCibleInfo {
    XAL_CLASS(TCibleInfoWithPositionAndUnitBaliseCible, TCibleInfo)
public:
    // A target information of class T for the shooter; it keeps the shooter's camp.
    template <class T> static T* Make(TunitBalise* shooter, TWeaponDamageApplicator* applicator) {
        T* info = static_cast<T*>(TCibleInfo::Create(shooter, T::StaticClass()));
        info->InitShot(shooter, applicator);
        return info;
    }
    void ReleaseResources() override;

    // The hit, once: on the target while it lives, else at the projectile's place.
    void Impact() override;
    void GetCiblePosition(TD3DVector& out) override { out = FCiblePosition; }
    TunitBalise* GetCibleUnit() override;
    TPlancher* GetCiblePlancher() override;

    virtual void SetCiblePosition(const TD3DVector& point) { FCiblePosition = point; }
    // Also takes the unit's floor as the target floor.
    virtual void SetCibleUnit(TunitBalise* unit);
    void SetCiblePlancher(TPlancher* floor);

    TWeaponDamageApplicator* GetApplicator() const { return FApplicator; }
    // The shooter's camp when it shot, while that camp exists.
    TCamp* GetShooterCamp() const { return FShooterCamp.Get(); }
    // A shot relaunched by a load keeps its camp though its shooter died since it fired.
    void SetShooterCamp(TCamp* camp) { FShooterCamp.Set(camp); }

protected:
    void InitShot(TunitBalise* shooter, TWeaponDamageApplicator* applicator);

    TWeaponDamageApplicator* FApplicator = nullptr;  // the descriptor's
    TFormationList_OneUnitBalise* FCibleUnit = nullptr;
    TKillableList_OneKillableXalObject* FCiblePlancher = nullptr;
    TD3DVector FCiblePosition{};
    TWeakCamp FShooterCamp;
};

// An instant shot at a point.
class TCibleInfo_Classique_Position : public TCibleInfoWithPositionAndUnitBaliseCible {
    XAL_CLASS(TCibleInfo_Classique_Position, TCibleInfoWithPositionAndUnitBaliseCible)
public:
    static TCibleInfo_Classique_Position* Create(TunitBalise* shooter, TWeaponDamageApplicator* applicator,
                                                 const TD3DVector& position, TPlancher* floor);
};

// An instant shot at a unit's aim point.
class TCibleInfo_Classique_UnitBaliseCible : public TCibleInfoWithPositionAndUnitBaliseCible {
    XAL_CLASS(TCibleInfo_Classique_UnitBaliseCible, TCibleInfoWithPositionAndUnitBaliseCible)
public:
    static TCibleInfo_Classique_UnitBaliseCible* Create(TunitBalise* shooter, TunitBalise* target,
                                                        TWeaponDamageApplicator* applicator);
};

// A straight shot: t is the distance travelled from the start.
class TCibleInfo_Classique_Position_TrajectoireLineaire : public TCibleInfoWithPositionAndUnitBaliseCible,
                                                          public virtual IITrajectoire {
    XAL_CLASS(TCibleInfo_Classique_Position_TrajectoireLineaire, TCibleInfoWithPositionAndUnitBaliseCible)
public:
    static TCibleInfo_Classique_Position_TrajectoireLineaire* Create(TunitBalise* shooter,
                                                                     TWeaponDamageApplicator* applicator,
                                                                     const TD3DVector& start,
                                                                     const TD3DVector& position, TPlancher* floor);
    // From the start to the target point; a point on the start gives length 0, direction x.
    void SetLine(const TD3DVector& start, const TD3DVector& end);

    float ProjectPoint(const TD3DVector& point) override;
    void GetPointAt(float distance, TD3DVector& point, TD3DVector& direction, float& slope) override;
    void GetPointAndTangentAt(float distance, TD3DVector& point, TD3DVector& tangent) override;
    float GetLength() override { return FLength; }
    const TD3DVector& GetStart() const { return FStart; }
    const TD3DVector& GetDirection() const { return FDirection; }

protected:
    TD3DVector FStart{};
    TD3DVector FDirection{1, 0, 0};
    float FLength = 0;
};

// A straight shot at a unit's aim point as it was when shot; it keeps the target.
class TCibleInfo_Classique_UnitBalise_TrajectoireLineaire : public TCibleInfo_Classique_Position_TrajectoireLineaire {
    XAL_CLASS(TCibleInfo_Classique_UnitBalise_TrajectoireLineaire, TCibleInfo_Classique_Position_TrajectoireLineaire)
public:
    static TCibleInfo_Classique_UnitBalise_TrajectoireLineaire* Create(TunitBalise* shooter,
                                                                       TWeaponDamageApplicator* applicator,
                                                                       const TD3DVector& start, TunitBalise* target);
};

// A shot along a curve it owns (freed when the shot is killed); t runs along the curve's length.
class TCibleInfoWithITrajectoire : public TCibleInfoWithPositionAndUnitBaliseCible, public virtual IITrajectoire {
    XAL_CLASS(TCibleInfoWithITrajectoire, TCibleInfoWithPositionAndUnitBaliseCible)
public:
    void SetCurve(TFourPointCurve* curve);
    TFourPointCurve* GetCurve() const { return FCurve; }
    void OnKill() override;
    void ReleaseResources() override;

    float ProjectPoint(const TD3DVector& point) override;
    void GetPointAt(float distance, TD3DVector& point, TD3DVector& direction, float& slope) override;
    void GetPointAndTangentAt(float distance, TD3DVector& point, TD3DVector& tangent) override;
    float GetLength() override;

protected:
    TFourPointCurve* FCurve = nullptr;
};

class TCibleInfoWithITrajectoire_Position : public TCibleInfoWithITrajectoire {
    XAL_CLASS(TCibleInfoWithITrajectoire_Position, TCibleInfoWithITrajectoire)
public:
    static TCibleInfoWithITrajectoire_Position* Create(TunitBalise* shooter, TPlancher* floor,
                                                       const TD3DVector& position, TFourPointCurve* curve,
                                                       TWeaponDamageApplicator* applicator);
};

class TCibleInfoWithITrajectoire_UnitBalise : public TCibleInfoWithITrajectoire {
    XAL_CLASS(TCibleInfoWithITrajectoire_UnitBalise, TCibleInfoWithITrajectoire)
public:
    static TCibleInfoWithITrajectoire_UnitBalise* Create(TunitBalise* shooter, TunitBalise* target,
                                                         TFourPointCurve* curve, TWeaponDamageApplicator* applicator);
};
