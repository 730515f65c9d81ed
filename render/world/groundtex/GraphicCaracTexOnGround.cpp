/*
 * Lays textured rectangles on the terrain as sons of a game object's mobile. Loading, or the first
 * plate when textures are lazy, turns the texture names and colour into a plan of levels, and each
 * level gets a drawing object, a transform, a distance and a name in four parallel lists. Creating
 * a mobile then picks a plate class, fills it from the carac and gives it the first level. The
 * concrete kinds supply the render state and the graphic option that permits them; the shadow kind
 * also adjusts the finished plate.
 */
#include "render/world/groundtex/GraphicCaracTexOnGround.h"

#include <cmath>

#include "app/graphics/OptionGraphic_Config.h"
#include "app/graphics/OptionGraphic_General.h"
#include "foundation/services/CFFlags.h"
#include "platform/Dialog.h"
#include "qdl/db/QDLBinHelper.h"
#include "render/core/RenderCoreContext.h"
#include "render/core/layers/CalqueIM.h"
#include "render/core/layers/ObjetARendreCache.h"
#include "render/core/renderstate/GamePresets.h"
#include "render/core/textures/TextureGrouper.h"
#include "render/core/textures/TextureManagor.h"
#include "render/scene/RenderSceneContext.h"
#include "render/scene/arena/CalqueIMChooser.h"
#include "render/scene/arena/ObjetARendreCacheMultiCalque.h"
#include "render/scene/frame/XalGraphicScene.h"
#include "render/world/groundtex/GraphicCaracAbsoluMatrix.h"
#include "render/world/groundtex/GroundTexLevels.h"
#include "render/world/groundtex/GroundTexturePlates.h"
#include "render/world/plates/ObjetARendreLand.h"
#include "qdl/loading/XalRessource.h"
#include "world/mobiles/Mobile.h"

// The strings are the names under which the data finds each member, so renaming a member is
// harmless but changing its string cuts it off from existing data.
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGraphicCaracTexOnGround)
void TGraphicCaracTexOnGround::BindProperties(TPropertyBinder<TGraphicCaracTexOnGround>& b) {
    using C = TGraphicCaracTexOnGround;
    b.prop("SizeX", &C::SizeX);
    b.prop("SizeY", &C::SizeY);
    b.prop("SizeZ", &C::SizeZ);
    b.prop("SizeRandomFactor", &C::SizeRandomFactor);
    b.prop("SizeXRandomFactor", &C::SizeXRandomFactor);
    b.prop("SizeYRandomFactor", &C::SizeYRandomFactor);
    b.prop("PropCentreX", &C::PropCentreX);
    b.prop("PropCentreY", &C::PropCentreY);
    b.prop("UsePereMatrix", &C::UsePereMatrix);
    b.prop("UsePereScale", &C::UsePereScale);
    b.prop("UseWClipping", &C::UseWClipping);
    b.prop("ZFade", &C::ZFade);
    b.prop("TexLod0", &C::TexLod0);
    b.prop("TexLod1", &C::TexLod1);
    b.prop("TexLod2", &C::TexLod2);
    b.prop("DistanceMaxLod0", &C::DistanceMaxLod0);
    b.prop("DistanceMaxLod1", &C::DistanceMaxLod1);
    b.prop("DistanceMaxLod2", &C::DistanceMaxLod2);
    b.prop("NbTile", &C::NbTile);
    b.prop("R", &C::R);
    b.prop("G", &C::G);
    b.prop("B", &C::B);
    b.prop("A", &C::A);
    b.prop("CalqueIMLevel", &C::CalqueIMLevel);
    b.prop("Scene3D", &C::Scene3D);
    b.prop("MultiCalqueIM", &C::MultiCalqueIM);
    b.prop("OptimizeForTriangleCount", &C::OptimizeForTriangleCount);
    b.prop("IndependentVisibility", &C::IndependentVisibility);
}
XAL_IMPLEMENT_CLASS(TConcreteGraphicCaracTexOnGround)
XAL_IMPLEMENT_CLASS(TGraphicCaracTexOnGround_Detail)
XAL_IMPLEMENT_CLASS(TGraphicCaracTexOnGround_AlphaDetail)
XAL_IMPLEMENT_CLASS(TGraphicCaracTexOnGround_Ombre)
XAL_IMPLEMENT_CLASS(TGraphicCaracTexOnGround_Blend)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGraphicCaracTexOnGround_TypeParamatrable)
void TGraphicCaracTexOnGround_TypeParamatrable::BindProperties(
    TPropertyBinder<TGraphicCaracTexOnGround_TypeParamatrable>& b) {
    b.prop("TypeOfGraphicCaracTexOnGround", &TGraphicCaracTexOnGround_TypeParamatrable::TypeOfGraphicCaracTexOnGround);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGraphicCaracTexOnGround_ShadowSpecific)
void TGraphicCaracTexOnGround_ShadowSpecific::BindProperties(TPropertyBinder<TGraphicCaracTexOnGround_ShadowSpecific>& b) {
    b.prop("ClipShadows", &TGraphicCaracTexOnGround_ShadowSpecific::ClipShadows);
    b.prop("FadeShadow", &TGraphicCaracTexOnGround_ShadowSpecific::FadeShadow);
}

void AppendGroundTexClasses(std::vector<TXalClassRef>& list) {
    list.push_back(TGraphicCaracTexOnGround::StaticClass());
    list.push_back(TConcreteGraphicCaracTexOnGround::StaticClass());
    list.push_back(TGraphicCaracTexOnGround_Detail::StaticClass());
    list.push_back(TGraphicCaracTexOnGround_AlphaDetail::StaticClass());
    list.push_back(TGraphicCaracTexOnGround_Ombre::StaticClass());
    list.push_back(TGraphicCaracTexOnGround_Blend::StaticClass());
    list.push_back(TGraphicCaracTexOnGround_TypeParamatrable::StaticClass());
    list.push_back(TGraphicCaracTexOnGround_ShadowSpecific::StaticClass());
    // Chained so that one call collects the matrix-placed caracs along with the ground textures.
    AppendAbsoluMatrixClasses(list);
}

namespace {
// Asked again at each call instead of being kept, so the kinds follow whichever configuration is
// current.
const TOptionGraphic_Config* GroundTexOptions() { return CurrentGraphicDetail(); }
}  // namespace

// ---- the base ----

void TGraphicCaracTexOnGround::XalLoaded() {
    TGraphicCaracAutoBuild::XalLoaded();
    const TCFFlags* flags = CFFlags();
    // With the lazy flag set nothing is prepared here; CreatePlate does it when the first plate is
    // needed.
    if (!flags || !flags->FTextureLazy) EnsurePrepared();
    // The negated test also catches a negative or NaN SizeZ. The default is the rectangle's
    // diagonal: 3 by 4 gives 5. SetUpPlate uses it as fade distance and oriented plates as height
    // range.
    if (!(SizeZ > 0)) SizeZ = std::sqrt(SizeX * SizeX + SizeY * SizeY);
}

void TGraphicCaracTexOnGround::Prepare() {
    // The flag keeps a repeated Prepare from rebuilding the levels.
    if (!FTexturesPrepared) PrepareTextures();
    TGraphicCaracAutoBuild::Prepare();
}

void TGraphicCaracTexOnGround::ReleaseLevels() {
    // Entries can be nil, since GetObjetARendre may return nothing for a level. Each other entry
    // gives back the one reference taken when it was made.
    for (TObjetARendreCacheMultiCalque* o : FObjects)
        if (o) o->ReleaseRef();
    for (TTSEncaps* t : FTransforms) XalFree(t);
    // The four lists are indexed together, so they are emptied together.
    FObjects.clear();
    FTransforms.clear();
    FDistances.clear();
    FTextures.clear();
}

void TGraphicCaracTexOnGround::ReleaseResources() {
    ReleaseLevels();
    TGraphicCaracAutoBuild::ReleaseResources();
}

void TGraphicCaracTexOnGround::EnumerateRessources(TNewList* list) {
    TGraphicCaracAutoBuild::EnumerateRessources(list);
    // A list of another type receives only what the parent adds.
    auto* resources = dynamic_cast<TRessourceList*>(list);
    if (!resources) return;
    // Lists the names as the data gives them, not the planned levels, so this works before any
    // preparation.
    for (const std::string* t : {&TexLod0, &TexLod1, &TexLod2})
        if (!t->empty()) TXalRessource::AddToList(TXalRessourceTexture::StaticClass(), resources, *t);
}

TObjetARendreCacheMultiCalque* TGraphicCaracTexOnGround::GetObjetARendre(const std::string& texture,
                                                                         TTSEncaps*& transform,
                                                                         TMultiCalqueIMArray* layers) {
    (void)texture, (void)layers;
    // The base kind has no render state and so draws nothing; the transform is set to nil because
    // the caller stores it whatever the result.
    transform = nullptr;
    return nullptr;
}

void TGraphicCaracTexOnGround::PrepareTextures() {
    FTexturesPrepared = true;
    // Preparing again would otherwise append a second set of levels behind the first and leave the
    // old ones in front.
    ReleaseLevels();
    TGroundTexLevelInput in;
    in.Name = GetQDLName(this);
    in.R = R, in.G = G, in.B = B, in.A = A;
    in.TexLod0 = TexLod0, in.TexLod1 = TexLod1, in.TexLod2 = TexLod2;
    in.DistanceMaxLod0 = DistanceMaxLod0, in.DistanceMaxLod1 = DistanceMaxLod1, in.DistanceMaxLod2 = DistanceMaxLod2;
    // The scene must be settled before the layers, whose default is taken from it. Values given by
    // the data are kept, and without any scene the layers may stay nil.
    if (!Scene3D) Scene3D = RenderScene().MainScene3D;
    if (!MultiCalqueIM && Scene3D) MultiCalqueIM = Scene3D->GetDefaultMultiCalqueIMArray();
    const TGroundTexLevelPlan plan = PlanGroundTexLevels(in);
    // The plan's colour replaces the data's, so a later preparation starts from these values and
    // not from the ones loaded.
    R = plan.R, G = plan.G, B = plan.B, A = plan.A;
    FColour = plan.Colour;
    for (const TGroundTexLevel& level : plan.Levels) {
        TTSEncaps* transform = nullptr;
        // Pushed even when nil, so that one index designates the same level in all four lists.
        FObjects.push_back(GetObjetARendre(level.Texture, transform, MultiCalqueIM));
        FTransforms.push_back(transform);
        FDistances.push_back(level.Distance);
        FTextures.push_back(level.Texture);
    }
}

// Works on copies and draws anew at each call, so two plates of the same carac can differ in size
// while SizeX and SizeY stay as loaded.
void TGraphicCaracTexOnGround::GetSizes(float& x, float& y) {
    x = SizeX, y = SizeY;
    if (SizeRandomFactor > 0) {
        // One draw scales both sides and so keeps the proportions: with k at 1.1, 10 by 20 becomes
        // 11 by 22. The per-axis factors then vary those results separately, which can change the
        // proportions.
        const float k = RandomVary(SizeRandomFactor, 1);
        x *= k, y *= k;
    }
    if (SizeXRandomFactor > 0) x = RandomVary(SizeXRandomFactor, x);
    if (SizeYRandomFactor > 0) y = RandomVary(SizeYRandomFactor, y);
}

void TGraphicCaracTexOnGround::SetUpPlate(TMobileSonRectanglePlaqueSurTerrain* plate) {
    float x = 0, y = 0;
    GetSizes(x, y);
    plate->SetCamera(Scene3D ? Scene3D->GetCamera() : nullptr);
    plate->SetRectangle(x, y, PropCentreX, PropCentreY, 0, 0);
    plate->SetColour(FColour);
    plate->SetLevelOffset(CalqueIMLevel);
    // Takes SizeZ as loaded, not rescaled by the random factors applied to the rectangle.
    plate->SetFadeDistance(SizeZ);
    plate->SetUseFade(ZFade);
    // The plate draws with the first level; the farther ones are only prepared.
    if (!FObjects.empty() && FObjects[0]) plate->SetTexture(FObjects[0], MultiCalqueIM, FTransforms[0]);
}

TXalClassRef TGraphicCaracTexOnGround::OrientedPlateClass() const {
    return TMobileSonRectanglePlaqueSurTerrain_UsePereMatrix::StaticClass();
}

TMobile* TGraphicCaracTexOnGround::CreatePlate(TMobile* parent) {
    if (!parent) return nullptr;
    // Must come before SetUpPlate, which reads the scene, the colour and the first level, all
    // settled by the preparation.
    EnsurePrepared();
    TMobileSonRectanglePlaqueSurTerrain* plate = nullptr;
    // UsePereMatrix wins when both flags are set; UsePereScale is looked at only without it.
    if (UsePereMatrix) {
        // The cast is unchecked: any override of OrientedPlateClass must return a class derived
        // from the UsePereMatrix plate.
        auto* p = static_cast<TMobileSonRectanglePlaqueSurTerrain_UsePereMatrix*>(parent->CreateSonQuiet(OrientedPlateClass()));
        p->UseWClipping = UseWClipping;
        p->FifthClipValue = 0;
        p->Optimize = OptimizeForTriangleCount;
        p->HeightRange = SizeZ;
        plate = p;
    } else if (UsePereScale) {
        plate = static_cast<TMobileSonRectanglePlaqueSurTerrain*>(
            parent->CreateSonQuiet(TMobileSonRectanglePlaqueSurTerrain_UsePereScale::StaticClass()));
    } else {
        plate = static_cast<TMobileSonRectanglePlaqueSurTerrain*>(
            parent->CreateSonQuiet(TMobileSonRectanglePlaqueSurTerrain::StaticClass()));
    }
    SetUpPlate(plate);
    // Comes after the set-up, so visibility is worked out with the plate's final rectangle, camera
    // and texture.
    plate->UpdateVisibility();
    return plate;
}

// ---- concrete kinds ----

TObjetARendreCacheMultiCalque* TConcreteGraphicCaracTexOnGround::GetObjetARendre(const std::string& texture,
                                                                                 TTSEncaps*& transform,
                                                                                 TMultiCalqueIMArray* layers) {
    // Zero tiles means no transform at all; 4 passes 4 for both axes. It is made before the early
    // return below, so a level without an object can still have a transform, which the caller
    // stores and ReleaseLevels frees.
    transform = NbTile != 0 ? TTSEncaps::CreateUV(0, 0, float(NbTile), float(NbTile)) : nullptr;
    TXalD3DRenderStateUseSubMode* state = GetRenderState();
    TDXSurfaceForTextureImDico* dico = RenderCore().TextureDico;
    // An empty name or an absent dictionary gives a nil surface, and the object is still created
    // with it.
    TDXSurfaceForTextureIm* surface = dico && !texture.empty() ? dico->GetTexture(texture) : nullptr;
    // Without layers or a state (no 3D engine, an abstract kind) there is nothing to draw into.
    if (!layers || !state) return nullptr;
    // The layer comes from the current chooser by render state: without one the object would
    // sit in no layer and never be drawn.
    TCalqueIMChooser* chooser = TCalqueIMChooser::GetCurrent();
    auto* object = XalNew<TObjetARendreCacheMultiCalque>(
        TObjetARendreWithoutRepere_MAJToutLesTour_Small_LVertex::StaticClass(), state, nullptr, surface, nullptr,
        chooser ? chooser->GetMultiCalqueInterface(state) : nullptr, layers);
    // This is the reference that ReleaseLevels gives back.
    object->AddRef();
    return object;
}

TMobile* TConcreteGraphicCaracTexOnGround::CreateMobile(TMobile* parent) {
    // The option is tested only here: a direct call to CreatePlate skips it, and textures are
    // prepared at loading whether or not the kind is allowed.
    return Allowed() ? CreatePlate(parent) : nullptr;
}

// Defines both overrides for one kind. Without a current configuration the kind is refused, and a
// change of option affects later creations, not plates already built.
#define XAL_GROUND_TEX_KIND_IMPL(Name, State, Option)                                                          \
    TXalD3DRenderStateUseSubMode* Name::GetRenderState() { return State::GetInstance(); }                      \
    bool Name::Allowed() {                                                                                     \
        const TOptionGraphic_Config* o = GroundTexOptions();                                                   \
        return o && o->Option;                                                                                 \
    }
XAL_GROUND_TEX_KIND_IMPL(TGraphicCaracTexOnGround_Detail, TXalD3DRenderState_Alpha_LVertex_Culling, StickerDetail)
XAL_GROUND_TEX_KIND_IMPL(TGraphicCaracTexOnGround_AlphaDetail, TXalD3DRenderState_BlendAlphaTexture_LVertex,
                         StickerAlphaDetail)
XAL_GROUND_TEX_KIND_IMPL(TGraphicCaracTexOnGround_Ombre, TXalD3DRenderStateOmbre_NoBias, StickerOmbre)
XAL_GROUND_TEX_KIND_IMPL(TGraphicCaracTexOnGround_Blend, TXalD3DRenderStateBlend_NoBias, StickerBlend)
XAL_GROUND_TEX_KIND_IMPL(TGraphicCaracTexOnGround_ShadowSpecific, TXalD3DRenderStateOmbre_NoBias, StickerOmbre)
#undef XAL_GROUND_TEX_KIND_IMPL

TXalClassRef TGraphicCaracTexOnGround_TypeParamatrable::GetTypeClass() const {
    // Yields nil for an empty name, an unknown class, this class itself or one that is not a
    // concrete kind. Naming itself could give no state anyway, since a fresh instance has an empty
    // type name.
    TXalClassRef c = TypeOfGraphicCaracTexOnGround.empty() ? nullptr : FindRegisteredClass(TypeOfGraphicCaracTexOnGround);
    if (!c || c == StaticClass() || !c->InheritsFrom(TConcreteGraphicCaracTexOnGround::StaticClass())) return nullptr;
    return c;
}

void TGraphicCaracTexOnGround_TypeParamatrable::XalLoaded() {
    TConcreteGraphicCaracTexOnGround::XalLoaded();
    // Repeats the tests of GetTypeClass one by one so the message can tell the cases apart; an
    // unknown class name gets the same message as an empty one. After the box, loading continues.
    TXalClassRef c = TypeOfGraphicCaracTexOnGround.empty() ? nullptr : FindRegisteredClass(TypeOfGraphicCaracTexOnGround);
    std::string problem;
    if (!c) problem = "La propriété TypeOfGraphicCaracTexOnGround non initialisé";
    else if (c == StaticClass())
        problem = "La propriété TypeOfGraphicCaracTexOnGround ne peut pas être TGraphicCaracTexOnGround_TypeParamatrable";
    else if (!c->InheritsFrom(TConcreteGraphicCaracTexOnGround::StaticClass()))
        problem = "La propriété TypeOfGraphicCaracTexOnGround de mauvais type : [" + TypeOfGraphicCaracTexOnGround + "]";
    if (!problem.empty())
        platform::ShowMessage("Erreur dans l'objet [" + GetQDLName(this) + "] de type [" + ClassName() + "]\r\n" + problem);
}

// Only the state is borrowed. Allowed is not overridden, so the option of the named kind is not
// consulted.
TXalD3DRenderStateUseSubMode* TGraphicCaracTexOnGround_TypeParamatrable::GetRenderState() {
    TXalClassRef c = GetTypeClass();
    if (!c) return nullptr;
    // The kind's state, asked of a passing instance of it.
    auto* kind = dynamic_cast<TConcreteGraphicCaracTexOnGround*>(c->Create());
    TXalD3DRenderStateUseSubMode* state = kind ? kind->GetRenderState() : nullptr;
    // The instance serves for one question and is freed at once; the kinds defined here return a
    // state from GetInstance, not one that belongs to the instance.
    XalFree(kind);
    return state;
}

TXalClassRef TGraphicCaracTexOnGround_ShadowSpecific::OrientedPlateClass() const {
    // Derived from the UsePereMatrix plate, as the unchecked cast in CreatePlate requires.
    return TMobileSonRectanglePlaqueSurTerrain_UsePereMatrix_ShadowSpecific::StaticClass();
}

TMobile* TGraphicCaracTexOnGround_ShadowSpecific::CreatePlate(TMobile* parent) {
    // The shadow's oriented plate, clipped and faded as the shadow asks.
    TMobile* m = TConcreteGraphicCaracTexOnGround::CreatePlate(parent);
    // A nil plate fails both casts and is returned as nil. A plate made without UsePereMatrix also
    // passes through unchanged and keeps the ZFade setting.
    if (auto* plate = dynamic_cast<TMobileSonRectanglePlaqueSurTerrain_UsePereMatrix_ShadowSpecific*>(m)) {
        plate->ClipShadows = ClipShadows;
        // Replaces the ZFade value that SetUpPlate has just applied.
        plate->SetUseFade(FadeShadow);
        // The parent's CreatePlate finished before ClipShadows was set, so the plate has to be
        // measured again with the new value.
        plate->MeasureAgain();
    } else if (auto* oriented = dynamic_cast<TMobileSonRectanglePlaqueSurTerrain_UsePereMatrix*>(m)) {
        // On a plain oriented plate the fade needs clipping, fading and a nonzero SizeZ together;
        // with ClipShadows off, FadeShadow has no effect.
        oriented->SetUseFade(ClipShadows && FadeShadow && SizeZ != 0);
    }
    return m;
}
