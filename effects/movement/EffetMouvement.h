#pragma once
// Effects that move, turn or place the unit or mobile they run on: along a trajectory, to a
// point of a 3ds Max point file, up or down to an altitude, a turret toward its target, a unit
// toward the position it shoots at, and a scale driven by the parameter object's cursor.

#include <string>
#include <vector>

#include "effects/descriptors/EffetDescriptor.h"
#include "effects/movement/AnimStateMachineMouvement.h"
#include "effects/timed/OrderPatternWithTimer.h"
#include "effects/transform/EffetModificatorClasses.h"
#include "foundation/math/D3DVector.h"

class TMobilePosition;
class TNewStringList;
class TXALBString;
class IITrajectoire;
class TunitBalise;

// ---- point files ----

// The point and heading of a 3ds Max point file: the translation and X axis of the node matrix
// of its first object (helper, else geometry), at its first frame.
struct TASEPoint {
    TD3DVector Point;
    TD3DVector Heading{1, 0, 0};
};
// Reads `fileName`; false with `error` naming the file when it is missing, damaged or holds no
// object with a node matrix.
bool ReadASEPoint(const std::string& fileName, TASEPoint& out, std::string& error);
// Parsed text (same checks), for files already in memory.
bool ReadASEPointText(const std::string& text, const std::string& name, TASEPoint& out, std::string& error);
// Point and heading turned from the owner mobile's frame into the world (unchanged without one);
// the heading flattened to Z 0 and normalised.
void ASEPointToWorld(TMobile* owner, const TASEPoint& local, TD3DVector& point, TD3DVector& heading);

// ---- trajectory ----

class TDeplaceMobilePosition_Trajectoire : public TEffetDescriptorTerminal {
    XAL_CLASS(TDeplaceMobilePosition_Trajectoire, TEffetDescriptorTerminal)
public:
    void XalLoaded() override;
    // Needs a parameter object with a trajectory; nothing without one.
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    float Vitesse = 0;
};

class TOrder_NewEffet_DeplaceMobilePosition_Trajectoire : public TOrder_NewEffet_WithTimer {
    XAL_CLASS(TOrder_NewEffet_DeplaceMobilePosition_Trajectoire, TOrder_NewEffet_WithTimer)
public:
    static TOrder_NewEffet_DeplaceMobilePosition_Trajectoire* Create(TContainerOrder* pere, TSuperXalObject* trajectoire,
                                                                      float vitesse, int32_t numero);
    void FirstStep() override;
    void ApplyAvancement(float avancement) override;
    void ApplyFinal() override;

    float FVitesse = 0;
    TSuperXalObject* FTrajectoire = nullptr;  // referred to: the effect's parameter object

private:
    void PlaceAt(float distance);
    IITrajectoire* LiveTrajectoire() const;
    TMobilePosition* FMoved = nullptr;
    float FDistance = 0;
};

// ---- point list walk ----

class TEffetDescriptorFollowTrajectoireLobotomie : public TEffetDescriptorTerminal {
    XAL_CLASS(TEffetDescriptorFollowTrajectoireLobotomie, TEffetDescriptorTerminal)
public:
    void XalLoaded() override;
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    void ReleaseResources() override;
    // The points read at load, in the owner's frame (one per readable file).
    const std::vector<TASEPoint>& GetPoints() const { return FPoints; }

    TNewStringList* TrajectoireASEPointList = nullptr;  // owned
    TXALBString* KeyForAnim = nullptr;                  // shared name object
    bool CheminEnSensInverse = false;
    bool AnimEnSensInverse = false;
    float MultiplicateurVitesse = 0;

private:
    std::vector<TASEPoint> FPoints;
};

// Walks the unit of its support from point to point at the unit's speed.
class TOrderNewEffet_FollowTrajectoireLobotomie : public TOrderPatternWithTimerWithNumeroCalque {
    XAL_CLASS(TOrderNewEffet_FollowTrajectoireLobotomie, TOrderPatternWithTimerWithNumeroCalque)
public:
    void FirstStep() override;
    void Step() override;
    void LoadSegment();
    void Advance(float distance);
    void PlaceUnit();
    void PlaceAtEnd();

    TEffetDescriptorFollowTrajectoireLobotomie* FDescriptor = nullptr;  // referred to
    TEffetContextParam* FContext = nullptr;                             // referred to

private:
    TunitBalise* Unit() const;
    IIAnimatedMeshWalker* FWalker = nullptr;
    float FDistanceParCycle = 0;
    int FSegment = 0;
    float FCovered = 0;
    TD3DVector FA, FB, FHeading{1, 0, 0};
    double FLastClock = 0;
};

// ---- placement ----

class TEffetDescriptorPositionne : public TEffetDescriptorTerminal {
    XAL_CLASS(TEffetDescriptorPositionne, TEffetDescriptorTerminal)
public:
    void XalLoaded() override;
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    bool HasPoint() const { return FHasPoint; }
    const TASEPoint& GetPoint() const { return FPoint; }
    std::string ASEPoint;

private:
    TASEPoint FPoint;
    bool FHasPoint = false;
};

class TOrderNewEffet_Positionne : public TContainerOrder {
    XAL_CLASS(TOrderNewEffet_Positionne, TContainerOrder)
public:
    void Start() override;
    TEffetDescriptorPositionne* FDescriptor = nullptr;  // referred to
    TEffetContextParam* FContext = nullptr;             // referred to
};

// ---- altitude ----

class TEffetDescriptor_ChangeAltitude : public TEffetDescriptorTerminal {
    XAL_CLASS(TEffetDescriptor_ChangeAltitude, TEffetDescriptorTerminal)
public:
    void XalLoaded() override;
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    float AltitudeArrivee = 0;
    float VitesseParSeconde = 0;
    TXalUnaryFunction* UnaryFunctionAvancement = nullptr;  // referred to
};

class TOrder_NewEffet_ChangeAltitude : public TOrderPatternWithTimerWithNumeroCalque {
    XAL_CLASS(TOrder_NewEffet_ChangeAltitude, TOrderPatternWithTimerWithNumeroCalque)
public:
    void FirstStep() override;
    void Step() override;
    float FAltitudeArrivee = 0;
    float FVitesseParSeconde = 0;

private:
    TunitBalise* FUnit = nullptr;
    float FStartAltitude = 0;
    double FStartTime = 0;
};

// ---- turning ----

class TEffetDescriptorAligneSurCible : public TEffetDescriptorTerminal {
    XAL_CLASS(TEffetDescriptorAligneSurCible, TEffetDescriptorTerminal)
public:
    void XalLoaded() override;
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    float DegreParSeconde = 0;
};

// Turns a turret model toward its machine's aim; ends only when killed.
class TOrderNewEffet_AligneSurCible : public TOrderPatternWithTimerWithNumeroCalque {
    XAL_CLASS(TOrderNewEffet_AligneSurCible, TOrderPatternWithTimerWithNumeroCalque)
public:
    TCalqueTask* GetCalque() override;
    void FirstStep() override;
    void Step() override;
    float FDegreParSeconde = 0;

private:
    double FLastClock = 0;
};

class TEffetDescriptorOrienteUnitVersCible : public TEffetDescriptorTerminal {
    XAL_CLASS(TEffetDescriptorOrienteUnitVersCible, TEffetDescriptorTerminal)
public:
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    virtual bool StopsWhenAligned() const { return false; }
    bool _DesactiveDecisionDuringActionIfIA = false;
};
class TEffetDescriptorOrienteUnitVersCible_Infini : public TEffetDescriptorOrienteUnitVersCible {
    XAL_CLASS(TEffetDescriptorOrienteUnitVersCible_Infini, TEffetDescriptorOrienteUnitVersCible)
};
class TEffetDescriptorOrienteUnitVersCible_EtStop : public TEffetDescriptorOrienteUnitVersCible {
    XAL_CLASS(TEffetDescriptorOrienteUnitVersCible_EtStop, TEffetDescriptorOrienteUnitVersCible)
public:
    bool StopsWhenAligned() const override { return true; }
};

class TOrderNewEffet_OrienteUnitVersCible : public TOrderPatternWithTimerWithNumeroCalque {
    XAL_CLASS(TOrderNewEffet_OrienteUnitVersCible, TOrderPatternWithTimerWithNumeroCalque)
public:
    void FirstStep() override;
    void Step() override;
    bool FDesactiveDecision = false;
    bool FStopsWhenAligned = false;

private:
    bool FFirst = true;
    double FLastClock = 0;
};
class TOrderNewEffet_OrienteUnitVersCible_Infini : public TOrderNewEffet_OrienteUnitVersCible {
    XAL_CLASS(TOrderNewEffet_OrienteUnitVersCible_Infini, TOrderNewEffet_OrienteUnitVersCible)
};
class TOrderNewEffet_OrienteUnitVersCible_EtStop : public TOrderNewEffet_OrienteUnitVersCible {
    XAL_CLASS(TOrderNewEffet_OrienteUnitVersCible_EtStop, TOrderNewEffet_OrienteUnitVersCible)
};

// ---- scale from a cursor ----

class TScaleFrom_ParamCursorable : public TScaleFromContextModificator {
    XAL_CLASS(TScaleFrom_ParamCursorable, TScaleFromContextModificator)
public:
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    TXalClassRef ContextOrderClass() const override;
};
class TOrder_NewEffet_ScaleFrom_ParamCursorable : public TOrder_NewEffet_ScaleWithContextValue {
    XAL_CLASS(TOrder_NewEffet_ScaleFrom_ParamCursorable, TOrder_NewEffet_ScaleWithContextValue)
public:
    float GetContextValue() override;
    TSuperXalObject* FParam = nullptr;  // referred to: the effect's parameter object

private:
    IIXalCursorableValue* FCursor = nullptr;
    bool FCursorAsked = false;
};

void AppendMovementEffectClasses(std::vector<TXalClassRef>& list);
