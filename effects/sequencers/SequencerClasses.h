#pragma once
// Effects queued through sequencers, an effect chosen by a criterion, the trace a moving unit
// leaves, action and activation requests, a value brought toward a target, map change and
// replay, RAM-disk and resource preloading, and the developer debug message.

#include <string>
#include <vector>

#include "effects/descriptors/EffetDescriptor.h"
#include "effects/targets/CibleInfo.h"
#include "effects/timed/OrderPatternWithTimer.h"
#include "foundation/math/D3DVector.h"

class TMobile;
class TNewStringList;
class TOrderCerveau;
class TXALBBase;
class TXALBExtended;
class TXalDico;
class TXalValueAccesseur;
class TunitBalise;

// What these effects ask of the shell, the data files and the units; the defaults do nothing
// (and know no file) until the layers above install theirs.
class TEffetShellServices {
public:
    virtual ~TEffetShellServices() = default;
    // The in-and-out-of-game module: play that map next (ends the match), or the same again.
    virtual void ChangeMap(const std::string& mapName) { (void)mapName; }
    virtual void EndMatch() {}
    // The "-UseRamDisk" switch.
    virtual bool UseRamDisk();
    virtual bool KnowsFile(const std::string& name) { (void)name; return false; }
    virtual void LoadIntoRamDisk(const std::string& name) { (void)name; }
    virtual void CleanRamDisk() {}
    virtual void PreloadRessources(const std::string& setName) { (void)setName; }
    // The vignette activation a unit may offer; false when it offers none.
    virtual bool ActivateVignette(TunitBalise* unit) { (void)unit; return false; }
    // Empties the list of linked objects the unit keeps.
    virtual void ForgetRealObjects(TunitBalise* unit) { (void)unit; }
};

// ---- sequencers ----

class TSuperEffetSequencer : public TSuperXalObject {
    XAL_CLASS(TSuperEffetSequencer, TSuperXalObject)
public:
    // A distant child of `pere` in the sequencer's own brain.
    TContainerOrder* CreateFils(TContainerOrder* pere);
    virtual void Kick() {}
    // Queued children go with the sequencer.
    void ReleaseResources() override;
    TOrderCerveau* GetBrain();

protected:
    virtual TOrderCerveau* MakeBrain();
    TOrderCerveau* FBrain = nullptr;
};

// One child after the other, in arrival order.
class TEffetFIFOSequencer : public TSuperEffetSequencer {
    XAL_CLASS(TEffetFIFOSequencer, TSuperEffetSequencer)
public:
    void Kick() override;
};

// Every child at once.
class TEffetPassThruSequencer : public TSuperEffetSequencer {
    XAL_CLASS(TEffetPassThruSequencer, TSuperEffetSequencer)
public:
    void Kick() override;

protected:
    TOrderCerveau* MakeBrain() override;
};

// Drops what it receives.
class TEffetDumpSequencer : public TEffetPassThruSequencer {
    XAL_CLASS(TEffetDumpSequencer, TEffetPassThruSequencer)
public:
    void Kick() override;
};

class TEffetSequenceEffet : public TEffetDescriptorTerminal {
    XAL_CLASS(TEffetSequenceEffet, TEffetDescriptorTerminal)
public:
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    void XalLoaded() override;
    TEffetDescriptor* Effet = nullptr;
    TSuperEffetSequencer* Sequencer = nullptr;
};

class TOrder_NewEffet_SequenceEffet : public TContainerOrderWithDistantFils {
    XAL_CLASS(TOrder_NewEffet_SequenceEffet, TContainerOrderWithDistantFils)
public:
    // Hands the effect to the sequencer, then waits for its copy to end.
    void Start() override;
    void Resume() override { TContainerOrderWithDistantFils::Start(); }
    TSuperEffetSequencer* _Published_Sequencer = nullptr;
    TEffetDescriptor* _Published_EffetToLaunch = nullptr;
    TEffetContextParam* EffetContext = nullptr;
    TSuperXalObject* Param = nullptr;
};

// ---- an effect chosen by a criterion ----

class TCritereForEffet : public TSuperXalObject {
    XAL_CLASS(TCritereForEffet, TSuperXalObject)
public:
    virtual std::string GetCritere(TMobile* support) { (void)support; return {}; }
};

class TCritereTerrainFromPositionSupport : public TCritereForEffet {
    XAL_CLASS(TCritereTerrainFromPositionSupport, TCritereForEffet)
public:
    std::string GetCritere(TMobile* support) override;
};

class TCritereFromXalValue : public TCritereForEffet {
    XAL_CLASS(TCritereFromXalValue, TCritereForEffet)
public:
    std::string GetCritere(TMobile* support) override;
    TXALBBase* XalValue = nullptr;
};

class TEffetSelonCritere : public TEffetDescriptorTerminal {
    XAL_CLASS(TEffetSelonCritere, TEffetDescriptorTerminal)
public:
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    // The effect registered under the text, nil when none.
    TEffetDescriptor* EffetFor(const std::string& critere) const;
    TCritereForEffet* Critere = nullptr;
    TXalDico* EffetMap = nullptr;
};

class TOrderNewEffet_SelonCritere : public TContainerOrder {
    XAL_CLASS(TOrderNewEffet_SelonCritere, TContainerOrder)
public:
    void Start() override;
    void Resume() override { ResumeFirstFils(); }
    TEffetSelonCritere* _Published_Descriptor = nullptr;
    TEffetContextParam* EffetContext = nullptr;
    TSuperXalObject* Param = nullptr;
};

// ---- the trace of a moving unit ----

class TEffetDescriptor_TraceMarcheRoule : public TEffetDescriptorTerminal {
    XAL_CLASS(TEffetDescriptor_TraceMarcheRoule, TEffetDescriptorTerminal)
public:
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    TEffetDescriptor* EffetMarcheRoule = nullptr;
    float Distance = 0;
    float Angle = 0;
    float DureeEnSecondes = 0;
    bool DureeInfini = false;
};

// Runs until killed, launching the trace effect every Distance or every Angle degrees.
class TOrderEffetMarcheRoule : public TOrderPatternWithTimerWithNumeroCalque {
    XAL_CLASS(TOrderEffetMarcheRoule, TOrderPatternWithTimerWithNumeroCalque)
public:
    void FirstStep() override;
    void Step() override;
    void LaunchAt(const TD3DVector& point, const TD3DVector& heading);
    void LaunchBetween(const TD3DVector& p0, const TD3DVector& d0, const TD3DVector& p1, const TD3DVector& d1,
                       float s);
    TEffetDescriptor_TraceMarcheRoule* _Published_Descriptor = nullptr;
    TD3DVector _Published_Position;
    TD3DVector _Published_Direction;

private:
    TunitBalise* SupportUnit() const;
};

// ---- requests to the unit ----

class TEffetDoAction : public TEffetDescriptorTerminal {
    XAL_CLASS(TEffetDoAction, TEffetDescriptorTerminal)
public:
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    void XalLoaded() override;
    TSuperXalObject* AnimAction = nullptr;
};

class TOrderNewEffet_DoAction : public TContainerOrder {
    XAL_CLASS(TOrderNewEffet_DoAction, TContainerOrder)
public:
    void Start() override;
    void Resume() override { Start(); }
    TSuperXalObject* _Published_AnimAction = nullptr;
};

class TEffetDescriptorEnchantement : public TEffetDescriptorTerminal {
    XAL_CLASS(TEffetDescriptorEnchantement, TEffetDescriptorTerminal)
public:
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    bool Check() override;
    TSuperXalObject* AnimAction = nullptr;
};

class TEffetActivate : public TEffetDescriptorTerminal {
    XAL_CLASS(TEffetActivate, TEffetDescriptorTerminal)
public:
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
};

class TOrder_NewEffet_Activate : public TContainerOrder {
    XAL_CLASS(TOrder_NewEffet_Activate, TContainerOrder)
public:
    void Start() override;
    void Resume() override { Start(); }
};

class TEffetForgetRealObject : public TEffetDescriptorTerminal {
    XAL_CLASS(TEffetForgetRealObject, TEffetDescriptorTerminal)
public:
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
};

class TOrder_NewEffet_ForgetRealObject : public TContainerOrder {
    XAL_CLASS(TOrder_NewEffet_ForgetRealObject, TContainerOrder)
public:
    void Start() override;
    void Resume() override { Start(); }
};

// ---- a value brought toward a target ----

class TEffetRapprocheXalBExtended : public TEffetDescriptorTerminal {
    XAL_CLASS(TEffetRapprocheXalBExtended, TEffetDescriptorTerminal)
public:
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    void XalLoaded() override;
    TXALBExtended* XalBExtendedToModify = nullptr;
    float ValueCible = 0;
    float QuantiteParSeconde = 0;
};

class TOrder_NewEffet_RapprocheXalBExtended : public TOrderPatternWithTimerWithNumeroCalque {
    XAL_CLASS(TOrder_NewEffet_RapprocheXalBExtended, TOrderPatternWithTimerWithNumeroCalque)
public:
    void FirstStep() override;
    void Step() override;
    // The stamp is the game time of this run, not of the saved one.
    void XalLoaded() override;
    TEffetRapprocheXalBExtended* _EffetDescriptor = nullptr;

private:
    double FStamp = 0;
};

// ---- map change, preloading, debug ----

class TEffetChangeMap : public TEffetDescriptor_EffetInstantane {
    XAL_CLASS(TEffetChangeMap, TEffetDescriptor_EffetInstantane)
public:
    void Execute(TContainerOrder* order) override;
    void XalLoaded() override;
    std::string MapName;
    TXalValueAccesseur* MapNameAccesseur = nullptr;
};

class TEffetReplaySameMap : public TEffetDescriptor_EffetInstantane {
    XAL_CLASS(TEffetReplaySameMap, TEffetDescriptor_EffetInstantane)
public:
    void Execute(TContainerOrder* order) override;
};

class TEffet_Preload : public TEffetDescriptor_EffetInstantane {
    XAL_CLASS(TEffet_Preload, TEffetDescriptor_EffetInstantane)
public:
    void Execute(TContainerOrder* order) override;
    // The text before the last at sign, trailing blanks removed; empty without an at sign.
    static std::string FileNameOfItem(const std::string& item);
    TNewStringList* ShortFilenameList = nullptr;
};

class TEffet_CleanRamDisk : public TEffetDescriptor_EffetInstantane {
    XAL_CLASS(TEffet_CleanRamDisk, TEffetDescriptor_EffetInstantane)
public:
    void Execute(TContainerOrder* order) override;
};

class TEffetVargantsRessourcePreCharger : public TEffetDescriptor_EffetInstantane {
    XAL_CLASS(TEffetVargantsRessourcePreCharger, TEffetDescriptor_EffetInstantane)
public:
    void Execute(TContainerOrder* order) override;
    std::string Nom;
};

class TEffetXalDebug : public TEffetDescriptor_EffetInstantane {
    XAL_CLASS(TEffetXalDebug, TEffetDescriptor_EffetInstantane)
public:
    void Execute(TContainerOrder* order) override;
    std::string Affichage;
};

void AppendSequencerClasses(std::vector<TXalClassRef>& list);
