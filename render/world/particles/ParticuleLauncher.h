#pragma once
// The particle effect: how particles are born (a burst, a frequency or a distance travelled by
// the son), where, how fast, and how they look over their life. Launching it makes one timed
// order that asks the descriptor for new particles every turn while the launch lasts.

#include <cstdint>

#include "effects/descriptors/EffetDescriptor.h"
#include "effects/timed/OrderPatternWithTimer.h"
#include "foundation/math/D3DVector.h"

class TMobileSonParticule;
class TParticule;
class TParticulePool;
class TRandomVectorDescriptor;

class TParticule_Launcher : public TEffetDescriptorTerminal {
    XAL_CLASS(TParticule_Launcher, TEffetDescriptorTerminal)
public:
    // Packs the colours, reconciles the burst, frequency and distance modes (warning about the
    // values a mode ignores), then the inherited check.
    void XalLoaded() override;
    // A distance order when DistanceEntreParticule > 0, else a frequency order.
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    void EnumerateRessources(TNewList* list) override;
    void ReleaseResources() override;
    // A new particle at `position` (plus the random offset) for `son`, or nil when skipped.
    virtual TParticule* CreateParticule(TMobileSonParticule* son, const TD3DVector& position);

    // Where its particles live: nil until the first one (see TParticulePool).
    const TParticulePool* GetParticulePool() const { return FPool; }
    ~TParticule_Launcher() override;

    uint32_t GetCouleurInitial() const { return FCouleurInitial; }
    uint32_t GetCouleurFinal() const { return FCouleurFinal; }
    bool HasPhysique() const { return FPhysique; }

    float NbParticuleToLaunch = 0, NbParticuleToLaunchRandomFactor = 0;
    float DureeEnSecondes = 0, DureeEnSecondesRandomFactor = 0;
    bool Infini = false;
    float Frequence = 0, FrequenceRandomFactor = 0;
    float DistanceEntreParticule = 0, DistanceEntreParticuleRandomFactor = 0;
    float ProbabiliteZaper = 0;
    bool CreateParticuleSiInvisible = false;
    float DureeParticule = 0, DureeParticuleRandomFactor = 0;
    float SizeInitial = 0, SizeInitialRandomFactor = 0, SizeFinal = 0, SizeFinalRandomFactor = 0;
    float SizeRandomFactor = 0;
    int32_t RInitial = 0, GInitial = 0, BInitial = 0, AInitial = 0;
    int32_t RFinal = 0, GFinal = 0, BFinal = 0, AFinal = 0;
    float ClefInitial = 0, ClefFinal = 0;
    float ClefInitialRandomValue = 0, ClefFinalRandomValue = 0, ClefRandomValue = 0;
    TRandomVectorDescriptor* RandomPosition = nullptr;
    bool UseRandomPositionInRepereLocal = false;
    TRandomVectorDescriptor* Vitesse = nullptr;
    bool UseVitesseInRepereLocal = false;
    TRandomVectorDescriptor* Acceleration = nullptr;
    bool UseAccelerationInRepereLocal = false;
    float FrottementSolide = 0, FrottementSolideRandomFactor = 0;
    float FrottementFluide = 0, FrottementFluideRandomFactor = 0;

private:
    // A load warning naming this effect, when the check does not hold.
    void WarnUnless(bool fine, const char* text) const;
    void ReleasePool();
    uint32_t FCouleurInitial = 0, FCouleurFinal = 0;
    bool FPhysique = false;
    TParticulePool* FPool = nullptr;  // owned; outlived by the particles still alive in it
};

// The launch: finds the particle son (the effect's support mobile), emits while the son is
// visible (or always with CreateParticuleSiInvisible) and ends after its duration.
class TSuperOrder_NewEffet_Particule_Launcher : public TOrderPatternWithTimerWithNumeroCalque {
    XAL_CLASS(TSuperOrder_NewEffet_Particule_Launcher, TOrderPatternWithTimerWithNumeroCalque)
public:
    void FirstStep() override;
    // The emission, then the elapsed time and the end.
    void Step() override;
    // Every turn while emitting; every 4 to 6 turns while the son is out of sight.
    int32_t GetPeriodInTurns() override;
    // The start time from the saved elapsed time.
    void XalLoaded() override;

    TMobileSonParticule* GetSon() const { return FSon; }
    // The launch's start on the game clock; a load gives a relaunched launch the saved one's.
    double GetStartTime() const { return FStartTime; }
    void RestoreStartTime(double t) { FStartTime = t; }
    // The game clock (seconds).
    static double GameClock();

    TParticule_Launcher* _Published_Particule_LauncherDescriptor = nullptr;
    float _Published_Duree = 0;
    float _Published_DureeEcoule = 0;

protected:
    virtual void OnLaunchStart() {}
    virtual void Emit() {}
    bool SonEmits() const;
    // Takes the particle if any: `m`'s orientation, `age` and started, then into the son.
    void Adopt(TParticule* p, const TD3DMatrix& m, float age);

    TMobileSonParticule* FSon = nullptr;
    double FStartTime = 0;
};

class TOrder_NewEffet_Particule_Launcher_WithFrequence : public TSuperOrder_NewEffet_Particule_Launcher {
    XAL_CLASS(TOrder_NewEffet_Particule_Launcher_WithFrequence, TSuperOrder_NewEffet_Particule_Launcher)
public:
    static TOrder_NewEffet_Particule_Launcher_WithFrequence* Create(TContainerOrder* pere, int32_t numero, float duree,
                                                                    TParticule_Launcher* descriptor, float frequence,
                                                                    float randomFactor);
    TD3DVector GetLastPosition() const { return FLastPosition; }

    float _Published_Frequence = 0;
    float _Published_DureeEntreDeuxParticule = 0;
    float _Published_FrequenceRandomFactor = 0;
    float _Published_NbParticuleLancee = 0;

protected:
    void OnLaunchStart() override;
    void Emit() override;
    TD3DVector FLastPosition{};
};

class TOrder_NewEffet_Particule_Launcher_WithDistance : public TSuperOrder_NewEffet_Particule_Launcher {
    XAL_CLASS(TOrder_NewEffet_Particule_Launcher_WithDistance, TSuperOrder_NewEffet_Particule_Launcher)
public:
    static TOrder_NewEffet_Particule_Launcher_WithDistance* Create(TContainerOrder* pere, int32_t numero, float duree,
                                                                   TParticule_Launcher* descriptor, float distance,
                                                                   float randomFactor);

    float _Published_Distance = 0;
    float _Published_DistanceRandomFactor = 0;
    TD3DVector LastEmission{};

protected:
    void OnLaunchStart() override;
    void Emit() override;
};
