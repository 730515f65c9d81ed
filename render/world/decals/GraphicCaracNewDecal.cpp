/*
 * Describes how a decal or a particle sprite looks and builds the mobile that shows it.
 * Preparation resolves the scene, turns texture paths into animations whose frames come from
 * shared render caches, and packs the colour; it runs at load, or at first use when textures are
 * lazy. CreateMobile then picks a son class from the particle, 3D and thick line switches and
 * hands it the prepared data. The derived kinds differ in the render state they give, which the
 * caches are looked up with, so a kind must know its state before preparation starts.
 */
#include "render/world/decals/GraphicCaracNewDecal.h"

#include <cmath>

#include "foundation/containers/NewList.h"
#include "foundation/services/CFFlags.h"
#include "foundation/text/NewStringList.h"
#include "platform/Dialog.h"
#include "platform/Random.h"
#include "render/core/renderstate/GamePresets.h"
#include "render/scene/arena/ObjetARendreCacheMultiCalque.h"
#include "render/scene/arena/XalGraphicScene_3D_PrincipaleTournament.h"
#include "render/scene/frame/XalGraphicScene.h"
#include "render/world/decals/MobileSonNewDecal.h"
#include "render/world/decals/SuperSupportForDecal.h"
#include "render/world/decals/TextureAnimation.h"
#include "render/world/decals/TextureAnimationDescriptor.h"
#include "render/world/particles/MobileSonParticule.h"
#include "render/world/plates/ObjetARendreLand.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGraphicCaracNewDecal)
void TGraphicCaracNewDecal::BindProperties(TPropertyBinder<TGraphicCaracNewDecal>& b) {
    using C = TGraphicCaracNewDecal;
    b.prop("Texture", &C::Texture);
    b.prop("TextureList", &C::TextureList).owned();
    b.prop("TextureAnimation", &C::TextureAnimation).owned();
    b.prop("UseTextureFor2D", &C::UseTextureFor2D);
    b.prop("UseUnreductableTexture", &C::UseUnreductableTexture);
    b.prop("UseTriangleExportFilter", &C::UseTriangleExportFilter);
    b.prop("TranslateX", &C::TranslateX);
    b.prop("TranslateY", &C::TranslateY);
    b.prop("SizeX", &C::SizeX);
    b.prop("SizeY", &C::SizeY);
    b.prop("PropCentreX", &C::PropCentreX);
    b.prop("PropCentreY", &C::PropCentreY);
    b.prop("R", &C::R);
    b.prop("G", &C::G);
    b.prop("B", &C::B);
    b.prop("A", &C::A);
    b.prop("Pure2D", &C::Pure2D);
    b.prop("NoZClipping", &C::NoZClipping);
    b.prop("ZBias", &C::ZBias);
    b.prop("UseLigneEpaisse", &C::UseLigneEpaisse);
    b.prop("DureePourLigneEpaisse", &C::DureePourLigneEpaisse);
    b.prop("LongueurConstantePourLigneEpaisse", &C::LongueurConstantePourLigneEpaisse);
    b.prop("UseParticule", &C::UseParticule);
    b.prop("UseParticuleInRepereLocal", &C::UseParticuleInRepereLocal);
    b.prop("NbSubDivision", &C::NbSubDivision);
    b.prop("Decal3D", &C::Decal3D);
    b.prop("Scene3D", &C::Scene3D);
    b.prop("MultiCalqueIM", &C::MultiCalqueIM);
    b.prop("CalqueLevel", &C::CalqueLevel);
}
// Only its kinds are made by name: the base class has no render state.
XAL_MARK_INTERNAL(TGraphicCaracNewDecal)
XAL_IMPLEMENT_CLASS(TGraphicCaracNewDecal_Blend)
XAL_IMPLEMENT_CLASS(TGraphicCaracNewDecal_AlphaDetail)
XAL_IMPLEMENT_CLASS(TGraphicCaracNewDecal_Ombre)
XAL_IMPLEMENT_CLASS(TGraphicCaracNewDecal_Alpha)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGraphicCaracNewDecal_TypeParamatrable)
void TGraphicCaracNewDecal_TypeParamatrable::BindProperties(TPropertyBinder<TGraphicCaracNewDecal_TypeParamatrable>& b) {
    b.prop("TypeOfGraphicCaracNewDecal", &TGraphicCaracNewDecal_TypeParamatrable::TypeOfGraphicCaracNewDecal);
}

namespace {
void NewDecalError(const std::string& text) {
    platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, "", text);
}
// Compares without regard to case for the letters A to Z only; other bytes, accented letters
// included, must match exactly.
bool NewDecalSameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}
}  // namespace

// Maps a decal class to its shared render state, in the variant with or without Z clipping. The
// test is by inheritance, so a class derived from one of the four kinds gets the state of its
// ancestor.
TXalD3DRenderStateUseSubMode* NewDecalRenderState(TXalClassRef kind, bool noZClipping) {
    if (!kind) return nullptr;
    // The two variants are of different classes, and the conditional operator needs one common
    // type, so the first is cast to the base and the second converts to it.
    if (kind->InheritsFrom(TGraphicCaracNewDecal_Blend::StaticClass()))
        return noZClipping ? static_cast<TXalD3DRenderStateUseSubMode*>(
                                 TXalD3DRenderStateBlend_NoBias_NoZClippingNoCulling::GetInstance())
                           : TXalD3DRenderStateBlend_NoBias_NoCulling::GetInstance();
    if (kind->InheritsFrom(TGraphicCaracNewDecal_AlphaDetail::StaticClass()))
        return noZClipping ? static_cast<TXalD3DRenderStateUseSubMode*>(
                                 TXalD3DRenderState_BlendAlphaTexture_LVertex_NoZClippingNoCulling::GetInstance())
                           : TXalD3DRenderState_BlendAlphaTexture_LVertex_NoCulling::GetInstance();
    if (kind->InheritsFrom(TGraphicCaracNewDecal_Ombre::StaticClass()))
        return noZClipping ? static_cast<TXalD3DRenderStateUseSubMode*>(
                                 TXalD3DRenderStateOmbre_NoBias_NoZClippingNoCulling::GetInstance())
                           : TXalD3DRenderStateOmbre_NoBias::GetInstance();
    if (kind->InheritsFrom(TGraphicCaracNewDecal_Alpha::StaticClass()))
        return noZClipping ? static_cast<TXalD3DRenderStateUseSubMode*>(
                                 TXalD3DRenderState_Alpha_LVertex_NoZClipping::GetInstance())
                           : TXalD3DRenderState_Alpha_LVertex::GetInstance();
    // The base class itself ends here, as does a class outside the four kinds, so callers can get
    // null.
    return nullptr;
}

TXalD3DRenderStateUseSubMode* TGraphicCaracNewDecal_Blend::GetRenderState() {
    return NewDecalRenderState(StaticClass(), NoZClipping);
}
TXalD3DRenderStateUseSubMode* TGraphicCaracNewDecal_AlphaDetail::GetRenderState() {
    return NewDecalRenderState(StaticClass(), NoZClipping);
}
TXalD3DRenderStateUseSubMode* TGraphicCaracNewDecal_Ombre::GetRenderState() {
    return NewDecalRenderState(StaticClass(), NoZClipping);
}
TXalD3DRenderStateUseSubMode* TGraphicCaracNewDecal_Alpha::GetRenderState() {
    return NewDecalRenderState(StaticClass(), NoZClipping);
}
TXalD3DRenderStateUseSubMode* TGraphicCaracNewDecal_TypeParamatrable::GetRenderState() {
    // FKind is set by XalLoaded. Before that, or when the type name was refused, it is null and so
    // is the state returned.
    return NewDecalRenderState(FKind, NoZClipping);
}

void TGraphicCaracNewDecal_TypeParamatrable::XalLoaded() {
    // Clearing the kind first means a reload with a bad name does not keep the kind of the
    // previous load.
    FKind = nullptr;
    const std::string head = "l'objet [" + GetQDLName(this) + "] de type [" + ClassName() + "]\r\n";
    if (TypeOfGraphicCaracNewDecal.empty()) {
        NewDecalError("Erreur dans " + head + "La propriété TypeOfGraphicCaracNewDecal non initialisé");
    } else {
        TXalClassRef named = nullptr;
        // The search does not stop at a match, so if two class names differed only in case the
        // later one would be taken.
        for (TXalClassRef c : XalAllClasses())
            if (NewDecalSameName(c->ClassName(), TypeOfGraphicCaracNewDecal)) named = c;
        // Tested ahead of the inheritance check, which this class would pass, being itself derived
        // from the base characteristic. Naming it would leave no actual kind to take a state from.
        if (named == StaticClass()) {
            NewDecalError("Erreur dans : " + head +
                          "La propriété TypeOfGraphicCaracNewDecal de type TGraphicCaracNewDecal_TypeParamatrable");
        } else if (!named || !named->InheritsFrom(TGraphicCaracNewDecal::StaticClass())) {
            NewDecalError("Erreur dans : " + head + "La propriété TypeOfGraphicCaracNewDecal de mauvais type : [" +
                          (named ? named->ClassName() : TypeOfGraphicCaracNewDecal) + "]");
        } else {
            FKind = named;
        }
    }
    // The base step comes last because it may prepare at once, and preparation asks GetRenderState
    // for the state that FKind selects. It runs after an error too, with a null kind.
    TGraphicCaracNewDecal::XalLoaded();
}

// ---- the characteristic ----
void TGraphicCaracNewDecal::XalLoaded() {
    TGraphicCaracAutoBuild::XalLoaded();
    // These checks matter to particles only. A zero size is reported but kept as it is.
    if (UseParticule) {
        const std::string head = "Object = [" + GetQDLName(this) + "] de type [" + ClassName() + "]";
        if (SizeX == 0) NewDecalError(head + " SizeX = 0.");
        if (SizeY == 0) NewDecalError(head + " SizeY = 0.");
        // Written as a negation so that zero, negative values and NaN all become 1.
        if (!(DureePourLigneEpaisse > 0)) DureePourLigneEpaisse = 1.0f;
    }
    const TCFFlags* flags = CFFlags();
    // Textures are prepared now unless the lazy flag is set; with no flags object they are
    // prepared now too. In lazy mode the first CreateMobile or EnumerateRessources does it.
    if (!flags || !flags->FTextureLazy) EnsurePrepared();
}

void TGraphicCaracNewDecal::FillSceneDefaults() {
    // Values given by the data are kept. The scene is settled first because the default layers are
    // asked from it; with no scene at all the layers stay as they were.
    if (!Scene3D) Scene3D = TXalGraphicScene_3D_PrincipaleTournament::Global();
    if (!MultiCalqueIM && Scene3D) MultiCalqueIM = Scene3D->GetDefaultMultiCalqueIMArray();
}

TXalClassRef TGraphicCaracNewDecal::ObjetARendreClass() const {
    // Follows the same Decal3D switch that chooses the son class in CreateMobile, so the cached
    // objects and the mobile that fills them agree on the vertex kind.
    return Decal3D ? TObjetARendreWithoutRepere_MAJToutLesTour_Small_LVertex::StaticClass()
                   : TObjetARendreWithoutRepere_MAJToutLesTour_TLVertex::StaticClass();
}

// Finds or makes the cache for one texture and returns its object at CalqueLevel. The result is
// null when there is no dictionary or no cache, and the holder is cleared first so that an early
// return does not leave an old value in it.
TObjetARendre* TGraphicCaracNewDecal::GetObjetARendreForTexture(const std::string& path, TTSEncaps*& holder) {
    holder = nullptr;
    TObjetARendreCacheMultiCalqueDico* dico = TObjetARendreCacheMultiCalqueDico::Global();
    if (!dico) return nullptr;
    TObjetARendreCacheMultiCalque* cache = dico->FindOrCreateByTextureName(ObjetARendreClass(), MultiCalqueIM, false,
                                                                          holder, GetRenderState(), nullptr, path);
    if (!cache) return nullptr;
    // A cache is referenced once however many frames use it: ten frames on one cache add one entry
    // and one reference, which ReleaseResources gives back once.
    bool kept = false;
    for (auto* c : FCaches) kept = kept || c == cache;
    if (!kept) {
        cache->AddRef();
        FCaches.push_back(cache);
    }
    return cache->GetObjetARendre(CalqueLevel);
}

TTextureAnimation* TGraphicCaracNewDecal::BuildAnimation(const std::vector<std::string>& paths) {
    // A caller may ask for an animation before preparation, so the scene and layers are filled in
    // here. Doing it again from Prepare is harmless, since values already set are kept.
    if (!IsPrepared()) FillSceneDefaults();
    auto* animation = XalNew<TTextureAnimation>();
    for (const std::string& path : paths) {
        TTSEncaps* holder = nullptr;
        TObjetARendre* object = GetObjetARendreForTexture(path, holder);
        animation->AddFrame(object, holder);
    }
    return animation;
}

void TGraphicCaracNewDecal::CheckColour() {
    // Four zeros are read as a colour nobody set and become opaque white. With any part non-zero,
    // such as 0, 0, 0, 1, the values stand.
    if (R == 0 && G == 0 && B == 0 && A == 0) R = G = B = A = 255;
    const char* names[4] = {"Composante rouge [", "Composante verte [", "Composante bleue [", "Composante alpha ["};
    int32_t* parts[4] = {&R, &G, &B, &A};
    // A part outside 0 to 255 is reported and set to 255, whichever side it is on: both 300 and -5
    // become 255. Packing relies on this, as 300 needs nine bits and would spill into the
    // neighbouring part.
    for (int i = 0; i < 4; ++i)
        if (*parts[i] < 0 || *parts[i] > 255) {
            NewDecalError(std::string(names[i]) + std::to_string(*parts[i]) + "] de " + GetQDLName(this) +
                          " incorrect.");
            *parts[i] = 255;
        }
    // Packed as alpha, red, green, blue from the top byte down: A 255, R 255, G 128, B 0 gives
    // 0xFFFF8000. The unsigned casts keep the shift by 24 clear of the sign bit.
    FColour = uint32_t(A) << 24 | uint32_t(R) << 16 | uint32_t(G) << 8 | uint32_t(B);
}

void TGraphicCaracNewDecal::Prepare() {
    FillSceneDefaults();
    // A container that already exists is kept, so its animations are not built twice.
    if (!FContainer) {
        FContainer = XalNew<TTextureAnimationContainer>();
        std::vector<std::vector<std::string>> animations;
        // The first source that is filled wins: the single texture, then the texture list, then
        // the animation descriptor. One texture gives one animation of one frame, and a list of 4
        // gives one animation of 4 frames. A descriptor with 3 string lists gives 3 animations,
        // and lists of another type are skipped.
        if (!Texture.empty()) {
            animations.push_back({Texture});
        } else if (TextureList && TextureList->GetCount() > 0) {
            animations.emplace_back();
            for (int i = 0; i < TextureList->GetCount(); ++i) animations.back().push_back(TextureList->GetString(i));
        } else if (TextureAnimation && TextureAnimation->TextureList) {
            for (int i = 0; i < TextureAnimation->TextureList->GetCount(); ++i) {
                auto* paths = dynamic_cast<TNewStringList*>(TextureAnimation->TextureList->GetItem(i));
                if (!paths) continue;
                animations.emplace_back();
                for (int j = 0; j < paths->GetCount(); ++j) animations.back().push_back(paths->GetString(j));
            }
        }
        for (const auto& paths : animations) {
            TTextureAnimation* a = BuildAnimation(paths);
            // The container's reference is the only one.
            FContainer->AddAnimation(a);
        }
    }
    CheckColour();
    TGraphicCaracAutoBuild::Prepare();
}

void TGraphicCaracNewDecal::EnumerateRessources(TNewList* list) {
    TGraphicCaracAutoBuild::EnumerateRessources(list);
    // In lazy mode nothing may be built yet, and the container would be missing from the list
    // without this.
    EnsurePrepared();
    if (FContainer) FContainer->EnumerateRessources(list);
}

void TGraphicCaracNewDecal::ReleaseResources() {
    // The frames hold the caches' objects: they go first.
    if (FContainer) XalFreeAndNil(FContainer);
    // Gives back the one reference taken for each cache in GetObjetARendreForTexture.
    for (auto* c : FCaches) c->ReleaseRef();
    FCaches.clear();
    // Frees the texture list and the animation descriptor, the two properties flagged as owned.
    XalReleaseOwnedProperties(this, StaticClass());
    TGraphicCaracAutoBuild::ReleaseResources();
}

TMobile* TGraphicCaracNewDecal::CreateMobile(TMobile* parent) {
    if (!parent) return nullptr;
    // The container and the packed colour exist only after preparation, and both are read below.
    EnsurePrepared();
    if (UseParticule) {
        TSuperMobileSonParticule_NewDecal* son;
        // Decal3D is tested first, so the thick line switch counts only for 2D particles.
        if (Decal3D) {
            son = parent->CreateSon<TMobileSonParticule_NewDecal3D>();
        } else if (UseLigneEpaisse) {
            auto* line = parent->CreateSon<TMobileSonParticule_LigneEpaisse2D>();
            line->DureePourLigneEpaisse = DureePourLigneEpaisse;
            line->LongueurConstante = LongueurConstantePourLigneEpaisse;
            son = line;
        } else {
            auto* sprite = parent->CreateSon<TMobileSonParticule_NewDecal2D>();
            // Depth bias, Pure2D and the clipping switch are handed to plain 2D sprites only; the
            // 3D and thick line sons get none of them here.
            sprite->ZBias = ZBias, sprite->Pure2D = Pure2D, sprite->NoZClipping = NoZClipping;
            son = sprite;
        }
        son->InitSupport(Scene3D, UseParticuleInRepereLocal, SizeX, SizeY, PropCentreX, PropCentreY);
        son->SetTranslation({TranslateX, TranslateY, 0});
        // A particle son receives the whole container, unlike the single decal below, which gets
        // one animation out of it.
        son->SetContainer(FContainer);
        if (UseTriangleExportFilter) son->FindTriangleExportFilter();
        return son;
    }
    TMobileSonNewDecal* son;
    if (Decal3D) {
        son = parent->CreateSonQuiet<TMobileSonNewDecal3D>();
    } else {
        auto* sprite = parent->CreateSonQuiet<TMobileSonNewDecal2D>();
        sprite->Pure2D = Pure2D, sprite->NoZClipping = NoZClipping, sprite->ZBias = ZBias;
        son = sprite;
    }
    son->InitSupport(Scene3D, SizeX, SizeY, PropCentreX, PropCentreY);
    son->SetXalPosition({TranslateX, TranslateY, 0});
    son->SetSubdivisions(NbSubDivision);
    const int32_t count = FContainer ? FContainer->GetCount() : 0;
    // One animation is drawn at random for the life of this assignment, so decals of the same look
    // can differ. With no animations the draw is skipped and the son gets null.
    son->SetAnimation(count > 0 ? FContainer->GetAnimation(XalVisualRandom(count)) : nullptr);
    if (UseTriangleExportFilter) son->FindTriangleExportFilter();
    son->SetXalColor(FColour);
    // Visibility is settled last, once size, position, animation, filter and colour are in place.
    son->UpdateVisibility();
    return son;
}
