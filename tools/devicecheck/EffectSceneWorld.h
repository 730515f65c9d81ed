/*
 * Sets up the global state that effects need, then lets a scene load data, launch effects and step
 * time by hand. The constructor registers classes, fills global contexts with hooks and layers,
 * and installs the object itself as the effects' timer layers; the destructor undoes this in an
 * order that matters. Between the two, Load puts text into Instance, Launch starts an effect on a
 * mobile, and Turn moves the clocks and then runs the layers. Because the contexts are global, two
 * of these worlds must not be alive together. Two free helpers upload a picture and copy a matrix.
 */
#pragma once
// What the effect scenes of devicecheck share: a small world whose effect layers, clocks and
// units in view run as the game's would, the device form of a matrix, and pictures made in
// memory uploaded as textures.

#include <string>
#include <vector>

#include "app/tasks/CalqueTask.h"
#include "app/tasks/TaskControler.h"
#include "effects/EffectsClasses.h"
#include "effects/EffectsContext.h"
#include "effects/context/EffetContextParamKardun.h"
#include "effects/descriptors/EffetDescriptor.h"
#include "effects/descriptors/Launchers.h"
#include "foundation/memory/XalGC.h"
#include "foundation/services/CFFlags.h"
#include "platform/FileSystem.h"
#include "platform/device/Device.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/parsing/QDLParser.h"
#include "render/core/images/Targa.h"
#include "render/core/textures/DisplayCritereTexture.h"
#include "render/core/textures/TextureManagor.h"
#include "render/scene/visibility/VirtualVisible.h"
#include "render/world/RenderWorldClasses.h"
#include "world/WorldClasses.h"
#include "world/WorldContext.h"
#include "world/mobiles/MobilePosition.h"
#include "world/units/Camp.h"
#include "world/units/UnitBalise.h"
#include "world/units/UnitBaliseMinimal.h"

// `picture` as a texture named `name`, holding one reference for the caller.
inline TDXSurfaceForTextureIm* UploadScenePicture(const char* name, const TTarga& picture) {
    auto* t = XalNew<TDXSurfaceForTextureIm>();
    t->CreateFromTarga(name, 0, picture);
    t->AddRef();
    return t;
}

// Copies element by element with row and column kept, so nothing is transposed on the way.
inline platform::TDeviceMatrix SceneToDevice(const TD3DMatrix& m) {
    platform::TDeviceMatrix d;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) d.M[r][c] = m.m[r][c];
    return d;
}

// The world's timer layers and units in view, as the game's effect layers would be.
class TEffectSceneWorld : public TEffectsContext::IITimerLayers {
public:
    explicit TEffectSceneWorld(double turnSeconds) : TurnSeconds(turnSeconds) {
        RegisterDataLanguageClasses();
        RegisterWorldClasses();
        RegisterEffectsClasses();
        RegisterRenderWorldClasses();
        // Parser stays null when a global parser already exists, and the destructor frees it only
        // if it was made here. Flags follows the same rule.
        if (!TQDLParser::Global()) Parser = XalNew<TQDLParser>();
        Db = XalNew<TQDLDatabase>();
        Instance = XalNew<TQDLLoadInstance>();
        Flags = CFFlags() ? nullptr : XalNew<TCFFlags>();
        // Goes through CFFlags() and not the Flags member, which is null when the flags existed
        // beforehand. The three clocks restart at zero in either case.
        CFFlags()->FGameTime = CFFlags()->FRealTime = CFFlags()->FNonPausableTime = 0;
        XalGCModes() = TXalGCModes{};
        CreateXalGCSingletons();
        ResetUnitXalList();
        TCamp::InitCamps();
        WorldContext().SceneVisibilityManagerFactory = &InView;
        WorldImports().EffetContextParamFactory = &CreateEffetContextParamKardun;
        CreateEffectLaunchers();
        // The counts set the valid layer numbers: 0 to 10 for pausable layers, 0 to 5 for
        // non-pausable ones.
        for (int i = 0; i < 11; ++i) Pausable.push_back(XalNew<TCalqueTask>(nullptr, "effect " + std::to_string(i)));
        for (int i = 0; i < 6; ++i) NonPausable.push_back(XalNew<TCalqueTaskNonPausable>(nullptr, "np " + std::to_string(i)));
        Pattern = XalNew<TCalqueTask>(nullptr, std::string("pattern"));
        EffectsContext().TimerLayers = this;
        Ctl = XalNew<TTaskControler>();
    }
    ~TEffectSceneWorld() {
        // Units die and are collected while the layers, launchers and hooks still exist. A second
        // collection follows once those are gone, before the collector's own singletons are
        // released.
        KillMapUnits();
        Collect();
        EffectsContext().TimerLayers = nullptr;
        for (TCalqueTask* l : Pausable) XalFree(l);
        for (TCalqueTask* l : NonPausable) XalFree(l);
        XalFree(Pattern);
        XalFree(Ctl);
        ReleaseEffectLaunchers();
        WorldContext().SceneVisibilityManagerFactory = nullptr;
        WorldImports().EffetContextParamFactory = nullptr;
        Collect();
        ReleaseXalGCSingletons();
        XalGCModes() = TXalGCModes{};
        // The loaded text is released through Instance, so this has to come before Instance is
        // freed.
        ReleaseLoadedText(Instance);
        XalFree(Instance);
        XalFree(Db);
        if (Parser) XalFree(Parser);
        if (Flags) XalFree(Flags);
    }
    TCalqueTask* EffetLayer(int numero, bool nonPausable) override {
        // The number is used as an index without a check, so the caller must keep it within the
        // counts created by the constructor.
        return nonPausable ? NonPausable[size_t(numero)] : Pausable[size_t(numero)];
    }
    TCalqueTask* PatternLayer() override { return Pattern; }

    // On failure returns false; an unreadable path is reported in why here, while a parse failure
    // is left to LoadQDLText to describe. Correctors and load notifications run only after the
    // whole text has loaded.
    bool Load(const std::string& path, std::string& why) {
        std::string text;
        if (!platform::ReadWholeFile(path, text)) {
            why = "cannot read " + path;
            return false;
        }
        if (!LoadQDLText(text, Instance, &why)) return false;
        Instance->ResolveCorrectors();
        Instance->SendLoadNotifications();
        return true;
    }
    void Turn() {
        // The duration and the clocks are set before any layer runs, so tasks see the new time.
        // With TurnSeconds at 0.5, two turns move each clock by 1.0; the clocks advance alike, as
        // nothing here pauses.
        Ctl->SetDureeTourPrecedentEnSec(float(TurnSeconds));
        CFFlags()->FGameTime += TurnSeconds, CFFlags()->FRealTime += TurnSeconds, CFFlags()->FNonPausableTime += TurnSeconds;
        for (TCalqueTask* l : NonPausable) l->Run();
        for (TCalqueTask* l : Pausable) l->Run();
        Pattern->Run();
    }
    static void Collect() {
        for (int i = 0; i < 3; ++i) StepXalGCForKillObject();
    }
    static void Launch(TEffetDescriptor* d, TunitBalise* u, TMobile* son) {
        // The owner is set before the launch, which receives the finished context. Although
        // static, this needs a living world, because the launchers are created and released with
        // it.
        TEffetContextParam* c = u->CreateEffetContextParam();
        c->SetOwnerMobile(son);
        GetGraphicCaracEffetLauncher()->LaunchOnMobileBrain(d, son, c, nullptr);
    }

    const double TurnSeconds;
    TQDLParser* Parser = nullptr;
    TQDLDatabase* Db = nullptr;
    TQDLLoadInstance* Instance = nullptr;
    TCFFlags* Flags = nullptr;
    TTaskControler* Ctl = nullptr;
    std::vector<TCalqueTask*> Pausable, NonPausable;
    TCalqueTask* Pattern = nullptr;

private:
    // Static so that its address can serve as the factory hook. The manager is put in the view
    // zone at once, without any camera test, and is handed to the caller with no pointer kept
    // here.
    static TVisibilityManager* InView(TMobilePosition* p) {
        auto* m = XalNew<TVisibilityManager_UseVirtualVisibleMatrixDependent>();
        m->CreateWithProxy(p, XalNew<TVirtualVisibleMatrixDependent>());
        m->SetInViewZone(true);
        return m;
    }
};
