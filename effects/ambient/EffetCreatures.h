#pragma once
// Creatures that keep the arena alive without taking part in the fight: passers-by that appear
// out of view around the place the camera looks at and walk across, and herds that stay in a
// square around the effect's support. Creatures are only ever created and removed out of view.

#include "effects/descriptors/EffetDescriptor.h"
#include "effects/timed/OrderPatternWithTimer.h"
#include "foundation/math/D3DVector.h"

class TCamp;
class TFormationList;
class TPlancher;
class TTypeWarrior;
class TunitBalise;

// What the creatures ask of the world, the view and the units. The world part reads the current
// game world; the rest answers neutrally (no view picked, nothing in view, every case accepted)
// until the interface and units install their own.
class TAmbientCreatureServices {
public:
    virtual ~TAmbientCreatureServices() = default;
    // World size on X and Y and the case size; false without a world.
    virtual bool GetWorldSize(float& sizeX, float& sizeY, float& sizeCase);
    virtual TPlancher* GetWorldFloor();
    // The floor point under the screen centre.
    virtual bool PickScreenCentre(TD3DVector& out) { (void)out; return false; }
    // The camera's pixels per world unit at the depth of the point (0: no camera).
    virtual float ScreenScaleAtDepth(const TD3DVector& p) { (void)p; return 0; }
    // Whether any of the box is in the camera's view.
    virtual bool IsBoxInView(const TD3DVector& min, const TD3DVector& max) { (void)min, (void)max; return false; }
    // The type's path evaluator accepts the case under the unit at a cost of at most 5.
    virtual bool AcceptsCaseUnder(TunitBalise* unit) { (void)unit; return true; }
    // The destination of the unit's current path.
    virtual bool GetPathDestination(TunitBalise* unit, TD3DVector& out) { (void)unit, (void)out; return false; }
    // Starts the unit's decision-making task when it has one.
    virtual void StartDecider(TunitBalise* unit) { (void)unit; }
    virtual TCamp* GetNeutralCamp() { return nullptr; }
    virtual bool IsVisible(TunitBalise* unit);
    // A move order to the point, through the cohort helper.
    virtual void MoveTo(TunitBalise* unit, TPlancher* floor, const TD3DVector& point);
};

// A uniform number in [0, 1).
float AmbientRandom();

class TEffetDescriptorPassageCreatures : public TEffetDescriptorTerminal {
    XAL_CLASS(TEffetDescriptorPassageCreatures, TEffetDescriptorTerminal)
public:
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    void XalLoaded() override;
    TTypeWarrior* UnitType = nullptr;
    int32_t Densitee = 0;
};

class TEffetDescriptorTroupeauCreature : public TEffetDescriptorTerminal {
    XAL_CLASS(TEffetDescriptorTroupeauCreature, TEffetDescriptorTerminal)
public:
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    void XalLoaded() override;
    TTypeWarrior* UnitType = nullptr;
    int32_t Nombre = 0;
    double RayonEnCase = 1;
    bool CompteMort = false;
    TCamp* Camp = nullptr;
    bool BougeAuHazard = false;
};

// The common part: the creatures, held weakly, and their creation.
class TOrderNewEffet_AmbientCreatures : public TOrderPatternWithTimerWithNumeroCalque {
    XAL_CLASS(TOrderNewEffet_AmbientCreatures, TOrderPatternWithTimerWithNumeroCalque)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;
    // Every creature goes with the order.
    void OnKill() override;
    int CountCreatures() const;
    TFormationList* GetCreatures() const { return FCreatures; }

    TTypeWarrior* _Published_UnitType = nullptr;

protected:
    // Nil when the type built nothing or the case under it is refused (then it is killed).
    TunitBalise* CreateCreature(const TD3DVector& point, TCamp* camp);
    static void KillCreature(TunitBalise* unit);
    // A loaded game brings the creatures back as units of their own, while the order that kept
    // them starts again with an empty list: at its first step the order takes back the live
    // units of its type that no ambient order holds and `inside` accepts, so that they are
    // neither doubled nor left behind for good. Answers how many it took.
    int TakeBackLoadedCreatures(bool (*inside)(const TD3DVector& p, const TD3DVector& centre, float radius),
                                const TD3DVector& centre, float radius);
    TFormationList* FCreatures = nullptr;
    bool FTakenBack = false;
};

class TOrderNewEffet_PassageCreatures : public TOrderNewEffet_AmbientCreatures {
    XAL_CLASS(TOrderNewEffet_PassageCreatures, TOrderNewEffet_AmbientCreatures)
public:
    static TOrderNewEffet_PassageCreatures* Create(TContainerOrder* pere, TTypeWarrior* type, int32_t densitee,
                                                   int32_t numero);
    bool IsPeriodInSeconds() override { return true; }
    float GetPeriodInSeconds() override { return FPeriod; }
    void Step() override;
    void SpawnCreature(const TD3DVector& centre, float radius);
    void SendFurther(TunitBalise* unit);

    int32_t _Published_Densitee = 0;

private:
    float FPeriod = 1;
};

class TOrderNewEffet_TroupeauCreature : public TOrderNewEffet_AmbientCreatures {
    XAL_CLASS(TOrderNewEffet_TroupeauCreature, TOrderNewEffet_AmbientCreatures)
public:
    static TOrderNewEffet_TroupeauCreature* Create(TContainerOrder* pere, TEffetDescriptorTroupeauCreature* d);
    void FirstStep() override;
    void Step() override;
    void SpawnCreature(const TD3DVector& centre);
    void RemoveHidden();
    void Wander(const TD3DVector& centre);

    TEffetDescriptorTroupeauCreature* _Published_Descriptor = nullptr;
    int32_t _Published_NombreVoulu = 0;
    int32_t _Published_NombreCree = 0;
    float _Published_Rayon = 0;
    bool _Published_VisiblePrecedent = false;
    double _Published_NextRemoveTime = 0;
    double _Published_NextWanderTime = 0;

private:
    bool SupportPosition(TD3DVector& out) const;
};

void AppendAmbientCreatureClasses(std::vector<TXalClassRef>& list);
