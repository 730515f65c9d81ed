/*
 * Makes the mobiles that show 3D models and chooses the mesh they draw.
 * TGraphicCaracModel3D::Prepare loads the model containers; CreateMobile then gives them to a son,
 * places it and updates its visibility last. From then on visibility drives the model son: coming
 * into view takes a display reference on the container, and RefreshMesh puts the mesh for the
 * current phase into a holder; going out of view undoes both. FDisplayed records that the display
 * reference is held, so it must change together with it. The auto-animated son turns game time
 * into phase steps.
 */
#include "render/world/graphics/GraphicCaracModel3D.h"

#include <algorithm>
#include <cmath>

#include "foundation/containers/NewList.h"
#include "foundation/object/ObjectPropertyExplorer.h"
#include "foundation/services/CFFlags.h"
#include "foundation/services/XalLogger.h"
#include "platform/Random.h"
#include "qdl/loading/XalRessource.h"
#include "render/scene/RenderSceneContext.h"
#include "render/scene/frame/XalGraphicScene.h"
#include "render/scene/mesh/PorteXalRepereXalXFile.h"
#include "render/scene/mesh/XalXFile.h"
#include "render/scene/meshcache/LodContainer.h"
#include "render/scene/meshcache/NewXalXFile.h"
#include "render/scene/visibility/BoundingVolume.h"
#include "render/scene/visibility/BoxTreeTentacles.h"
#include "render/world/models/Model3DModifior.h"
#include "render/world/models/XalRessourceXFile.h"
#include "render/world/particles/RandomVectorDescriptor.h"
#include "render/world/shadows/BoundingBoxAjustCameraIsoMetrique.h"
#include "render/world/trails/MatrixAnimation.h"
#include "world/mobiles/VisibleSons.h"
#include "world/orders/ContainerOrder.h"

XAL_IMPLEMENT_CLASS(TMobileSonAnimLod3D)
XAL_IMPLEMENT_CLASS(TMobileSonAnimLod3D_AutoAnim)

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGraphicCaracGeometric)
void TGraphicCaracGeometric::BindProperties(TPropertyBinder<TGraphicCaracGeometric>& b) {
    using C = TGraphicCaracGeometric;
    b.prop("ScaleX", &C::ScaleX);
    b.prop("ScaleY", &C::ScaleY);
    b.prop("ScaleZ", &C::ScaleZ);
    b.prop("ScaleXRandomFactor", &C::ScaleXRandomFactor);
    b.prop("ScaleYRandomFactor", &C::ScaleYRandomFactor);
    b.prop("ScaleZRandomFactor", &C::ScaleZRandomFactor);
    b.prop("ScaleRandomFactor", &C::ScaleRandomFactor);
    b.prop("TranslateX", &C::TranslateX);
    b.prop("TranslateY", &C::TranslateY);
    b.prop("TranslateZ", &C::TranslateZ);
    b.prop("Translate", &C::Translate).owned();
    b.prop("Angle", &C::Angle);
    b.prop("RandomAngleMax", &C::RandomAngleMax);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TModel3DScaleAndTranslateAjusteur)
void TModel3DScaleAndTranslateAjusteur::BindProperties(TPropertyBinder<TModel3DScaleAndTranslateAjusteur>& b) {
    b.prop("SizeX", &TModel3DScaleAndTranslateAjusteur::SizeX);
    b.prop("SizeY", &TModel3DScaleAndTranslateAjusteur::SizeY);
    b.prop("Scene3D", &TModel3DScaleAndTranslateAjusteur::Scene3D);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGraphicCaracModel3D)
void TGraphicCaracModel3D::BindProperties(TPropertyBinder<TGraphicCaracModel3D>& b) {
    using C = TGraphicCaracModel3D;
    b.prop("ModelASE", &C::ModelASE);
    b.prop("OrigineModelASE", &C::OrigineModelASE);
    b.prop("Clef", &C::Clef);
    b.prop("AutoAnim", &C::AutoAnim);
    b.prop("PureRepere", &C::PureRepere);
    b.prop("ScaleAjustor", &C::ScaleAjustor).owned();
    b.prop("ForceLod0", &C::ForceLod0);
    b.prop("Modifior", &C::Modifior).owned();
    b.prop("NoVisibilityManager", &C::NoVisibilityManager);
    b.prop("Scene3D", &C::Scene3D);
    b.prop("MultiCalqueIM", &C::MultiCalqueIM);
    b.prop("CalqueLevel", &C::CalqueLevel);
}

namespace {
// Into [0, 1); a value that is not finite counts as the start.
float WrapPhase(float p) {
    if (!std::isfinite(p)) return 0;
    // 2.5 becomes 0.5 and -0.25 becomes 0.75, since floor rounds down for negative values too.
    if (p < 0 || p >= 1) p -= std::floor(p);
    return p >= 1 ? 0 : p;  // a tiny negative value rounds up to 1
}

void ReplaceCounted(TNewXalXFile_LodContainer*& slot, TNewXalXFile_LodContainer* container) {
    if (slot == container) return;
    // The new container is referenced before the old one is let go, in case only the old one keeps
    // it alive. Passing null just gives up the slot's reference.
    if (container) container->AddRef();
    if (slot) slot->ReleaseRef();
    slot = container;
}
}  // namespace

// ---- TMobileSonAnimLod3D ----

void TMobileSonAnimLod3D::Setup(TNewXalXFile_LodContainer* container, TMultiCalqueIMArray* layers,
                                TXalGraphicScene_3D* scene) {
    FScene = scene;
    // The layers reach the holder only when RefreshMesh creates it, so they must be set before the
    // son is shown.
    FLayers = layers;
    SetLodContainer(container);
}

void TMobileSonAnimLod3D::SetLodContainer(TNewXalXFile_LodContainer* container) {
    if (container == FContainer) return;
    // Moves the plain reference only. A son in view also holds a display reference, which
    // ChangeLodContainer takes care of.
    ReplaceCounted(FContainer, container);
    if (FVisibilityRegistered && !FHasOwnBox) UpdateVisibilityBox();
}

void TMobileSonAnimLod3D::ChangeLodContainer(TNewXalXFile_LodContainer* container) {
    if (container == FContainer) return;
    if (!FDisplayed) {
        SetLodContainer(container);
        // In view with nothing to show until now (no mesh yet): the new mesh shows at once.
        if (IsVisible() && FContainer) {
            FContainer->AddDisplayRef();
            FDisplayed = true;
            RefreshMesh();
        }
        return;
    }
    // Referenced first: the old container may be the last holder of the new one's asset.
    if (container) container->AddDisplayRef();
    TNewXalXFile_LodContainer* old = FContainer;
    // SetLodContainer gives up the son's own reference on the old container, so this extra one
    // keeps it alive until its display reference is returned. With a new container, RefreshMesh
    // has by then moved the holder off the old mesh.
    if (old) old->AddRef();
    SetLodContainer(container);
    RefreshMesh();
    if (old) {
        old->ReleaseDisplayRef();
        old->ReleaseRef();
    }
    FDisplayed = container != nullptr;
}

void TMobileSonAnimLod3D::SetOwnBox(const TD3DVector& boxMin, const TD3DVector& boxMax) {
    FOwnBoxMin = boxMin;
    FOwnBoxMax = boxMax;
    FHasOwnBox = true;
    if (FVisibilityRegistered) UpdateVisibilityBox();
}

TD3DVector TMobileSonAnimLod3D::GetBoundingBoxMin() const {
    if (FHasOwnBox) return FOwnBoxMin;
    return FContainer ? FContainer->GetBoundingBoxMin() : TD3DVector{};
}

TD3DVector TMobileSonAnimLod3D::GetBoundingBoxMax() const {
    if (FHasOwnBox) return FOwnBoxMax;
    return FContainer ? FContainer->GetBoundingBoxMax() : TD3DVector{};
}

void TMobileSonAnimLod3D::RegisterVisibility() {
    if (FVisibilityRegistered) return;
    // Set before the manager is created, because that creation comes back into this son, which
    // must already count as registered. The box is read now, so the container or the own box has
    // to be in place first.
    FVisibilityRegistered = true;
    // The manager enters itself as the son's (SetVisibilityManager), which re-reads the
    // son's visibility.
    CreateSceneVisibilityManager(this, TOrientedBoundingBox::Create(GetBoundingBoxMin(), GetBoundingBoxMax()));
}

void TMobileSonAnimLod3D::UpdateVisibilityBox() {
    auto* m = dynamic_cast<TVisibilityManager_UseVirtualVisibleMatrixDependent*>(FManager);
    auto* proxy = m ? dynamic_cast<TVirtualVisibleBoundingVolumeAndBoxTreeTentacles*>(m->GetProxy()) : nullptr;
    if (!proxy) return;
    proxy->SetPendingVolume(TOrientedBoundingBox::Create(GetBoundingBoxMin(), GetBoundingBoxMax()));
    m->Refresh();
}

void TMobileSonAnimLod3D::SetCalqueLevel(int32_t level) {
    if (level == FLevel) return;
    FLevel = level;
    RefreshMesh();
}

void TMobileSonAnimLod3D::SetPhase(float phase) {
    FPhase = WrapPhase(phase);
    RefreshMesh();
}

void TMobileSonAnimLod3D::AdvancePhase(float d) {
    if (!std::isfinite(d)) return;
    // Whole turns are dropped first, so one subtraction is enough: from 0.8, a step of 2.5 becomes
    // 0.5, gives 1.3 and ends at 0.3. Negative steps are not reduced here; WrapPhase finishes
    // them. A step that is not finite leaves the phase alone, while SetPhase would restart it.
    if (d >= 1) d -= std::floor(d);
    float p = FPhase + d;
    if (p >= 1) p -= 1;
    if (p < 0) p += 1;
    FPhase = WrapPhase(p);
    RefreshMesh();
}

void TMobileSonAnimLod3D::RewindPhase(float d) {
    if (!std::isfinite(d)) return;
    if (d >= 1) d -= std::floor(d);
    float p = FPhase - d;
    // From 0.2, a step of 0.5 gives -0.3, then 0.7. If adding 1 to a tiny negative value rounds to
    // 1, the next line brings it back to 0.
    if (p < 0) p += 1;
    if (p >= 1) p -= 1;
    FPhase = WrapPhase(p);
    RefreshMesh();
}

int32_t TMobileSonAnimLod3D::GetFrameCount() const { return FContainer ? FContainer->GetFrameCount() : 0; }

void TMobileSonAnimLod3D::RefreshMesh() {
    if (!FDisplayed || !FContainer) return;
    TNewXalXFile* asset = FContainer->GetXFile();
    TXalXFile* mesh = asset ? asset->GetXFileAtPhase(FPhase) : nullptr;
    FAnimated = asset && asset->GetFrameCount() > 1;
    if (!FHolder) {
        // The holder works through this son's matrix and light interfaces, so Hide must free it
        // before the son goes away.
        FHolder = XalNew<TPorteXalRepere_XalXFile>(static_cast<IIMeshMatrixProvider*>(this),
                                                   static_cast<IIMeshLightProvider*>(this), FLayers);
        FHolder->SetVisible(true);
        FHolder->SetXFileWithUserDatum(mesh, FLevel);
    } else if (mesh != FShownMesh || FHolder->UserDatum != FLevel) {
        FHolder->SetXFileWithUserDatum(mesh, FLevel);
    }
    FShownMesh = mesh;
}

void TMobileSonAnimLod3D::OnVisibilityChanged() {
    TMobileSonGeometric2D::OnVisibilityChanged();
    if (IsVisible()) {
        // A change that leaves the son visible must not take a second display reference, since
        // Hide returns just one. Without a container nothing is shown until ChangeLodContainer
        // brings one.
        if (FDisplayed || !FContainer) return;
        // Counted as displayed: the cache's budget never unloads a mesh a holder draws.
        FContainer->AddDisplayRef();
        FDisplayed = true;
        RefreshMesh();
        // Comes after RefreshMesh so that an override finds the mesh chosen and FAnimated up to
        // date.
        OnShown();
    } else {
        Hide();
        ReleaseOrderCerveau();
    }
}

TOrderCerveau* TMobileSonAnimLod3D::GetAnimOrderCerveau() {
    if (!FAnimCerveau) FAnimCerveau = TOrderCerveau::CreateWithUnitBalise<TOrderCerveau>(GetUnitBalise());
    return FAnimCerveau;
}

void TMobileSonAnimLod3D::ReleaseOrderCerveau() { KillAnimOrderCerveau(); }

void TMobileSonAnimLod3D::KillAnimOrderCerveau() {
    TOrderCerveau* brain = FAnimCerveau;
    if (!brain) return;
    // Cleared first, so a call that comes back here during Stop finds nothing to kill. Stop may
    // already leave the brain dying, hence the test before Kill.
    FAnimCerveau = nullptr;
    brain->Stop();
    if (!brain->IsDying()) brain->Kill();
}

void TMobileSonAnimLod3D::Hide() {
    // The mesh is detached and the holder freed before the display reference goes back, because
    // the cache may unload the mesh after that. A second call finds no holder and FDisplayed
    // false, so the reference is not returned twice.
    if (FHolder) {
        FHolder->SetVisible(false);
        FHolder->SetXFile(nullptr);
    }
    XalFreeAndNil(FHolder);
    FShownMesh = nullptr;
    if (FDisplayed && FContainer) FContainer->ReleaseDisplayRef();
    FDisplayed = false;
}

void TMobileSonAnimLod3D::OnKill() {
    Hide();
    ReleaseOrderCerveau();
    KillAnimOrderCerveau();
    // Goes after Hide, which still needs the container to return the display reference.
    ReplaceCounted(FContainer, nullptr);
    TMobileSonGeometric2D::OnKill();
}

void TMobileSonAnimLod3D::ReleaseResources() {
    Hide();
    KillAnimOrderCerveau();
    ReplaceCounted(FContainer, nullptr);
    TMobileSonGeometric2D::ReleaseResources();
}

// ---- TMobileSonAnimLod3D_AutoAnim ----

void TMobileSonAnimLod3D_AutoAnim::OnShown() {
    const TCFFlags* flags = CFFlags();
    // Restarting the clock here keeps time spent out of view from being played. A moving model
    // draws a new period at each showing, 3.0 for a draw of 500; a still one gets 0, which stops
    // Advance.
    FLastTime = flags ? flags->FGameTime : 0;
    FPeriod = IsAnimated() ? float(2500 + XalVisualRandom(1000)) / 1000.0f : 0;
}

void TMobileSonAnimLod3D_AutoAnim::Advance(double elapsed) {
    if (FPeriod <= 0 || !(elapsed > 0)) return;
    // The step is a share of the period: 1.5 of 3.0 advances half a turn. A long gap is capped, so
    // 10 of 3.0 gives 0.999 and not 3.33.
    AdvancePhase(float(std::min(elapsed / FPeriod, 0.999)));
}

void TMobileSonAnimLod3D_AutoAnim::UpdateWhenVisible() {
    const TCFFlags* flags = CFFlags();
    const double now = flags ? flags->FGameTime : 0;
    const double elapsed = now - FLastTime;
    // Stored even when Advance ignores the step: if the clock went back, counting resumes from the
    // new time.
    FLastTime = now;
    Advance(elapsed);
}

// ---- TGraphicCaracGeometric ----

void TGraphicCaracGeometric::XalLoaded() {
    TGraphicCaracAutoBuild::XalLoaded();
    // Only a scale left wholly at zero becomes 1 here; 2, 0, 0 stays as it is, though
    // TGraphicCaracModel3D::Prepare later fills zeros axis by axis.
    if (ScaleX == 0 && ScaleY == 0 && ScaleZ == 0) ScaleX = ScaleY = ScaleZ = 1;
    FPerAxisRandom = ScaleXRandomFactor != 0 || ScaleYRandomFactor != 0 || ScaleZRandomFactor != 0;
}

void TGraphicCaracGeometric::EnumerateRessources(TNewList* list) { TGraphicCaracAutoBuild::EnumerateRessources(list); }

void TGraphicCaracGeometric::ReleaseResources() {
    XalReleaseOwnedProperties(this, StaticClass());
    TGraphicCaracAutoBuild::ReleaseResources();
}

TD3DVector TGraphicCaracGeometric::GetScale() const {
    TD3DVector s{ScaleX, ScaleY, ScaleZ};
    if (FPerAxisRandom)
        s = {RandomVary(ScaleXRandomFactor, ScaleX), RandomVary(ScaleYRandomFactor, ScaleY),
             RandomVary(ScaleZRandomFactor, ScaleZ)};
    if (ScaleRandomFactor > 0) {
        // One draw for all three axes keeps the proportions. With a factor of 0.2, a draw of 1500
        // gives 1 + 0.2 * 0.5 = 1.1, applied after the per-axis variation.
        const float k = 1 + ScaleRandomFactor * float(XalVisualRandom(2000) - 1000) / 1000.0f;
        s = {s.x * k, s.y * k, s.z * k};
    }
    return s;
}

TD3DVector TGraphicCaracGeometric::GetTranslation() const {
    if (Translate) {
        TD3DVector v{};
        Translate->GetVector(v);
        return v;
    }
    return {TranslateX, TranslateY, TranslateZ};
}

float TGraphicCaracGeometric::GetHeadingDegrees() const {
    if (RandomAngleMax <= 0) return float(Angle);
    // With Angle 90 and RandomAngleMax 30, a draw of 45 gives 90 + 45 - 30 = 105 degrees.
    return float(Angle + XalVisualRandom(2 * RandomAngleMax) - RandomAngleMax);
}

void TGraphicCaracGeometric::SetupSon(TMobileSonGeometric2D* son) const {
    if (!son) return;
    // Random values are drawn afresh at each call, so sons of one carac can differ, and a second
    // call on the same son can change how it looks.
    son->SetScale(GetScale());
    son->SetLocalTranslation(GetTranslation());
    son->SetDirection(DirectionFromDegrees(GetHeadingDegrees()));
}

TMobile* TGraphicCaracGeometric::CreateMobile(TMobile* parent) {
    if (!parent) return nullptr;
    auto* son = parent->CreateSonQuiet<TMobileSonGeometric2D>();
    SetupSon(son);
    son->UpdateVisibility();
    return son;
}

// ---- TModel3DScaleAndTranslateAjusteur ----

void TModel3DScaleAndTranslateAjusteur::ReleaseResources() {
    // The fitter is made by Fit and not bound as a property, so it is freed by hand.
    XalFreeAndNil(FFitter);
    TSuperXalObject::ReleaseResources();
}

void TModel3DScaleAndTranslateAjusteur::Fit(const TD3DVector& boxMin, const TD3DVector& boxMax,
                                            const TD3DMatrix& rotation, TD3DVector& translation, TD3DVector& scale) {
    // Set first so that the early return below answers a neutral fit: no shift, scale 1.
    translation = kVecZero;
    scale = kVecOne;
    TXalGraphicScene_3D* scene = Scene3D ? Scene3D : RenderScene().MainScene3D;
    if (!scene || !scene->GetCamera() || SizeX <= 0 || SizeY <= 0) return;
    // Built once from the camera and viewport of the first usable scene; a later change of Scene3D
    // does not reach it.
    if (!FFitter) FFitter = XalNew<TBoundingBox_Ajust_CameraIsoMetrique>(scene->GetCamera(), scene->GetViewport());
    FFitter->FitBoxInViewport(boxMin, boxMax, SizeX, SizeY, rotation, scale, translation, true);
}

// ---- TGraphicCaracModel3D ----

void TGraphicCaracModel3D::Prepare() {
    if (ScaleX == 0) ScaleX = 1;
    if (ScaleY == 0) ScaleY = 1;
    if (ScaleZ == 0) ScaleZ = 1;
    // The scene is settled first, as the default layers are taken from it.
    if (!Scene3D) Scene3D = RenderScene().MainScene3D;
    if (!MultiCalqueIM && Scene3D) MultiCalqueIM = Scene3D->GetDefaultMultiCalqueIMArray();
    IIXalXFileModifior* modifior = Modifior ? Modifior->GetModifior() : nullptr;
    TNewXalXFile_LodContainer_Dico* dico = TNewXalXFile_LodContainer_Dico::Global();
    // A model that cannot be read is said once; the sons are built without it and the rest of
    // the map goes on.
    auto container = [&](const std::string& name, bool anyLevel) -> TNewXalXFile_LodContainer* {
        try {
            if (anyLevel) return modifior ? dico->GetContainerWithData(name, modifior) : dico->GetContainer(name);
            return dico->GetContainerForLod(name, ForceLod0 ? 0 : TNewXalXFile_LodContainer_Dico::CurrentLod(),
                                            modifior);
        } catch (const std::exception& e) {
            SendDebugMessage("Modele [" + name + "] du GraphicCarac [" + GetQDLName(this) + "] : " + e.what());
            return nullptr;
        }
    };
    // PureRepere takes the model without choosing a level; otherwise it is level 0 with ForceLod0,
    // or the current one. A failed load leaves the container null, yet the carac still ends up
    // prepared, so EnsurePrepared does not try again.
    if (!ModelASE.empty()) ReplaceCounted(FContainer, container(ModelASE, PureRepere));
    if (PureRepere && !OrigineModelASE.empty()) ReplaceCounted(FOrigineContainer, container(OrigineModelASE, true));
    TGraphicCaracGeometric::Prepare();
}

void TGraphicCaracModel3D::EnumerateRessources(TNewList* list) {
    TGraphicCaracGeometric::EnumerateRessources(list);
    auto* resources = dynamic_cast<TRessourceList*>(list);
    if (!resources) return;
    auto add = [&](const std::string& name, TXalClassRef plain, bool alone) {
        if (name.empty()) return;
        if (!Modifior) {
            TXalRessource::AddToList(plain, resources, name);
            return;
        }
        TXalRessource* r = alone ? XalNew<TXalRessourceXFileAloneModifior>(name, Modifior)
                                 : XalNew<TXalRessourceXFileModifior>(name, Modifior);
        // These resources are created here and kept nowhere else in this method, so the list has
        // to own them.
        resources->SetOwnsItems(true);
        resources->Add(r);
    };
    // Follows the choices of Prepare: OrigineModelASE is listed only with PureRepere, the one case
    // that loads it.
    if (PureRepere) {
        add(ModelASE, TXalRessourceXFileAlone::StaticClass(), true);
        add(OrigineModelASE, TXalRessourceXFileAlone::StaticClass(), true);
    } else {
        add(ModelASE, TXalRessourceXFile::StaticClass(), false);
    }
}

void TGraphicCaracModel3D::ReleaseResources() {
    ReplaceCounted(FContainer, nullptr);
    ReplaceCounted(FOrigineContainer, nullptr);
    XalReleaseOwnedProperties(this, StaticClass());
    TGraphicCaracGeometric::ReleaseResources();
}

TMobile* TGraphicCaracModel3D::CreateMobile(TMobile* parent) {
    if (!parent) return nullptr;
    // Needed for a carac nested in another's list, which BuildMobile does not prepare.
    EnsurePrepared();
    if (PureRepere) {
        auto* frame = static_cast<TMobileSonGeometric_MatrixAnimation*>(
            parent->CreateSonQuiet(TMobileSonGeometric_MatrixAnimation::StaticClass()));
        // A matrix animation gets only its models and cursor: SetupSon is not called, so the
        // carac's scale, translation and heading are not applied.
        frame->SetModel(FContainer);
        frame->SetOrigineModel(FOrigineContainer);
        if (Clef != 0) frame->SetCursor(Clef);
        frame->UpdateVisibility();
        return frame;
    }
    return CreateModelSon(parent, AutoAnim ? TMobileSonAnimLod3D_AutoAnim::StaticClass()
                                           : TMobileSonAnimLod3D::StaticClass());
}

TMobileSonAnimLod3D* TGraphicCaracModel3D::CreateModelSon(TMobile* parent, TXalClassRef sonClass) {
    if (!parent || !sonClass || !sonClass->InheritsFrom(TMobileSonAnimLod3D::StaticClass())) return nullptr;
    EnsurePrepared();
    auto* son = static_cast<TMobileSonAnimLod3D*>(parent->CreateSonQuiet(sonClass));
    son->Setup(FContainer, MultiCalqueIM, Scene3D);
    son->SetCalqueLevel(CalqueLevel);
    if (Clef != 0) son->SetPhase(Clef);
    if (ScaleAjustor && FContainer) {
        TD3DMatrix rotation = parent->GetMatrixRef();
        // The position row is cleared so that only the parent's orientation and scale enter the
        // fit; this is a copy, and the parent's matrix stays as it was. The fit then stands in for
        // the carac's own scale, translation and heading.
        rotation.m[3][0] = rotation.m[3][1] = rotation.m[3][2] = 0;
        TD3DVector translation{}, scale{};
        ScaleAjustor->Fit(FContainer->GetBoundingBoxMin(), FContainer->GetBoundingBoxMax(), rotation, translation,
                          scale);
        son->SetScale(scale);
        son->SetLocalTranslation(translation);
    } else {
        SetupSon(son);
    }
    // The model is seen by its own box, wherever it stands from its father: a decor carried by
    // a script's marker at the map's corner is drawn where it stands, not where the marker is.
    if (!NoVisibilityManager && Scene3D && Scene3D->GetNeedVisibilityManagement()) son->RegisterVisibility();
    // Comes last, since showing the son uses the container, layers, level and phase set above.
    son->UpdateVisibility();
    return son;
}
