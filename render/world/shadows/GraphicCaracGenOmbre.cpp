/*
 * Picks the kind of shadow a unit gets and builds the child mobile for it. In the static case the
 * parent's model, heading, sun and map are turned into names, and the picture's file is looked for
 * under them. When the file is there a ground carac is built from it; otherwise a request goes to
 * the database and the map's generation scene, and a waiter repeats the same lookup on its timer.
 * The names, model box and sun are members that PrepareNames overwrites, so they describe the last
 * parent handled and must be refreshed before a generator is built for another.
 */
#include "render/world/shadows/GraphicCaracGenOmbre.h"

#include <cmath>
#include <filesystem>

#include "app/graphics/OptionGraphic_Compatibility.h"
#include "app/graphics/OptionGraphic_Divers.h"
#include "app/graphics/OptionGraphic_General.h"
#include "app/tasks/CalqueTask.h"
#include "effects/timed/OrderPatternWithTimer.h"
#include "foundation/services/XalLigneCommande.h"
#include "foundation/services/XalLogger.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/files/NewMultiDat.h"
#include "render/world/RenderWorldContext.h"
#include "platform/UserStore.h"
#include "render/core/RenderCoreContext.h"
#include "render/core/images/Targa.h"
#include "render/core/textures/TextureManagor.h"
#include "render/scene/meshcache/LodContainer.h"
#include "render/scene/meshcache/NamerXalXFile.h"
#include "render/world/graphics/GraphicCaracModel3D.h"
#include "render/world/groundtex/GraphicCaracAbsoluMatrix.h"
#include "render/world/shadows/GenerateurOmbreStatique.h"
#include "render/world/shadows/ShadowPlate.h"
#include "render/world/shadows/XalGraphicScene3D_ForShadow.h"
#include "render/world/shadows/XalGraphicScene3D_Ombre.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGraphicCaracGenOmbre)
XAL_IMPLEMENT_CLASS(TMobileSonShadowWaiter)

void TGraphicCaracGenOmbre::BindProperties(TPropertyBinder<TGraphicCaracGenOmbre>& b) {
    using C = TGraphicCaracGenOmbre;
    b.prop("AngularGranularity", &C::AngularGranularity);
    b.prop("ShadowTextureComputeSize", &C::ShadowTextureComputeSize);
    b.prop("AnimKey", &C::AnimKey);
    b.prop("AngleDeRotation", &C::AngleDeRotation);
    b.prop("OmbreBaseName", &C::OmbreBaseName);
    b.prop("OmbreTgaName", &C::OmbreTgaName);
    b.prop("OmbreGraphicCaracName", &C::OmbreGraphicCaracName);
    b.prop("RequestName", &C::RequestName);
    b.prop("QDLOmbreFileName", &C::QDLOmbreFileName);
    b.prop("MapName", &C::MapName);
    b.prop("AskIfOverwrite", &C::AskIfOverwrite);
    b.prop("UnitsPerTexel", &C::UnitsPerTexel);
    b.prop("MaxTextureWidth", &C::MaxTextureWidth);
    b.prop("MinTextureWidth", &C::MinTextureWidth);
    b.prop("OmbreR", &C::OmbreR);
    b.prop("OmbreG", &C::OmbreG);
    b.prop("OmbreB", &C::OmbreB);
    b.prop("OmbreA", &C::OmbreA);
    b.prop("OptimizeForTriangleCount", &C::OptimizeForTriangleCount);
    b.prop("ForceUseThisTGA", &C::ForceUseThisTGA);
    b.prop("IsACharacter", &C::IsACharacter);
}

// The real-time plate is listed here as well, since CreateMobile below creates it alongside the
// waiter.
void AppendGenOmbreClasses(std::vector<TXalClassRef>& list) {
    list.push_back(TGraphicCaracGenOmbre::StaticClass());
    list.push_back(TMobileSonShadowWaiter::StaticClass());
    list.push_back(TMobileSonForShadow::StaticClass());
}

// The command line is read once at load and kept; with no command line object, generation stays
// allowed.
void TGraphicCaracGenOmbre::XalLoaded() {
    TGraphicCaracAutoBuild::XalLoaded();
    const TXalLigneCommande* options = XalLigneCommande();
    FNoShadowGen = options && options->GetBool("-NoShadowGen");
}

// Characters and buildings have separate pairs of options, one for wanting a shadow and one for
// making it dynamic. Missing options mean no shadow.
TShadowChoice TGraphicCaracGenOmbre::Choose() const {
    const TOptionGraphic_General* config = CurrentGraphicConfig();
    const TOptionGraphic_Divers* divers = config ? config->OptionGraphic_Divers : nullptr;
    if (!divers) return TShadowChoice::None;
    const bool wanted = IsACharacter ? divers->OmbresPerso : divers->OmbresBatiments;
    const bool dynamic = IsACharacter ? divers->OmbresPersoUseDynamic : divers->OmbresBatimentsUseDynamic;
    if (!wanted) return TShadowChoice::None;
    if (!dynamic) return TShadowChoice::Static;
    const TOptionGraphic_Compatibility* compat = config->OptionGraphic_Compatibility;
    const TCompatibilityCaps* caps = compat ? compat->GetCompatibilityCaps() : nullptr;
    // Unknown capabilities count as unsupported. The answer is then None, not Static: a refused
    // dynamic shadow does not fall back to a picture.
    if (!caps || !caps->GetInfoIsRenderTargetsAllowed()) {
        SendDebugMessage("Compatibility : Dynamic Shadow wanted, but render targets not supported by hardware. Skipping");
        return TShadowChoice::None;
    }
    return TShadowChoice::Dynamic;
}

namespace {
// A model son's mesh: its source name and its box as the son's matrix scales it (the picture
// is drawn unscaled and fitted to its viewport; the placement on the ground carries the size).
bool ModelSonShadowModel(TMobile* parent, std::string& name, TD3DVector& min, TD3DVector& max) {
    auto* son = dynamic_cast<TMobileSonAnimLod3D*>(parent);
    TNewXalXFile_LodContainer* c = son ? son->GetLodContainer() : nullptr;
    // Leaves the name and box as the caller cleared them. A null parent ends here too, before its
    // matrix is read.
    if (!c || !c->GetNamer() || c->GetEstVide()) return false;
    name = c->GetNamer()->FileName_SansGroup;
    min = c->GetBoundingBoxMin();
    max = c->GetBoundingBoxMax();
    const TD3DMatrix& m = parent->GetMatrixRef();
    float scale[3];
    // The length of each matrix row is the scale of that axis, whatever the rotation: a row (0, 2,
    // 0) gives 2. Lengths are never negative, so a mirrored model keeps its min and max in order.
    for (int i = 0; i < 3; ++i) scale[i] = std::sqrt(m.m[i][0] * m.m[i][0] + m.m[i][1] * m.m[i][1] + m.m[i][2] * m.m[i][2]);
    min = {min.x * scale[0], min.y * scale[1], min.z * scale[2]};
    max = {max.x * scale[0], max.y * scale[1], max.z * scale[2]};
    return !name.empty();
}
}  // namespace

void TGraphicCaracGenOmbre::PrepareNames(TMobile* parent) {
    TakeMapForStaticShadows();
    const TRenderWorldContext& context = RenderWorldContext();
    const TD3DVector sun = context.StaticShadowSun;
    FSunTag = StaticShadowSunTag(sun);
    const float len = std::sqrt(sun.x * sun.x + sun.y * sun.y + sun.z * sun.z);
    // The sun is brought to unit length, (0, 3, -4) becoming (0, 0.6, -0.8), while the tag above
    // is taken from the raw vector. A zero sun is replaced by one shining straight down.
    FSun = len > 0 ? TD3DVector{sun.x / len, sun.y / len, sun.z / len} : TD3DVector{0, 0, -1};
    MapName = context.StaticShadowMapName;
    // Cleared first because the carac outlives one parent: a parent without a model would
    // otherwise take the name and box of the one before.
    FModelName.clear();
    FBoxMin = FBoxMax = {};
    // The parent's own answer comes first; the mesh of a model son is tried only when the parent
    // does not implement the interface.
    if (auto* model = dynamic_cast<IIStaticShadowModel*>(parent)) {
        FModelName = model->GetShadowModelName();
        model->GetShadowModelBox(FBoxMin, FBoxMax);
    } else {
        ModelSonShadowModel(parent, FModelName, FBoxMin, FBoxMax);
    }
    AngleDeRotation = parent ? StaticShadowHeadingOf(parent->GetMatrixRef()) : 0;
    const TStaticShadowNames n =
        StaticShadowNames(FModelName, AngleDeRotation, AngularGranularity, FSunTag, MapName, IsACharacter, ForceUseThisTGA);
    OmbreBaseName = n.Base;
    OmbreTgaName = n.Tga;
    OmbreGraphicCaracName = n.GraphicCarac;
    RequestName = n.Request;
    QDLOmbreFileName = n.Qdl;
}

// Asks a throwaway generator, so the path looked up comes from the same function that says where
// the picture is written. PrepareNames must have run for the parent concerned.
std::string TGraphicCaracGenOmbre::TextureFilePath() const {
    TGenerateurOmbreStatique* g = BuildGenerator();
    const std::string path = g->ImageFilePath();
    XalFree(g);
    return path;
}

// Copies the names and settings as they stand now; a later PrepareNames does not change a
// generator already built.
TGenerateurOmbreStatique* TGraphicCaracGenOmbre::BuildGenerator() const {
    auto* g = XalNew<TGenerateurOmbreStatique>();
    g->ModelASETest = FModelName;
    g->LodModelASE = 0;
    g->ClefModelASE = float(AnimKey);
    g->AngleModelASE = AngleDeRotation;
    g->ShadowTextureComputeSize = ShadowTextureComputeSize;
    g->AskIfOverwrite = AskIfOverwrite;
    g->ObjetQDLName = OmbreGraphicCaracName;
    g->ImageOmbreFileName = OmbreTgaName;
    g->QDLOmbreFileName = QDLOmbreFileName;
    // A character's value is multiplied by 4, so the default 4 becomes 16. The member itself is
    // left alone, and repeated calls do not compound the factor.
    g->UnitsPerTexel = IsACharacter ? UnitsPerTexel * 4 : UnitsPerTexel;
    g->MaxTextureWidth = MaxTextureWidth;
    g->MinTextureWidth = MinTextureWidth;
    g->OmbreR = OmbreR, g->OmbreG = OmbreG, g->OmbreB = OmbreB, g->OmbreA = OmbreA;
    g->OptimizeForTriangleCount = OptimizeForTriangleCount;
    return g;
}

TGraphicCaracGeometric_AbsoluMatrix_ForShadowSpecific* TGraphicCaracGenOmbre::BuildStaticShadowCarac(TMobile* parent) {
    // The map's generation scene says how large the pictures are drawn.
    if (TXalGraphicScene3D_Ombre* scene = TXalGraphicScene3D_Ombre::ForCurrentMap())
        ShadowTextureComputeSize = scene->GetSceneCarac()->PrecisionRenderTarget;
    // Must come before the path and the generator, which are both built from the names and box it
    // fills.
    PrepareNames(parent);
    std::error_code ec;
    const std::string path = TextureFilePath();
    // The error_code overload does not throw, so a path that cannot be examined counts as a
    // missing picture. Nil tells CreateMobile to queue a request and the waiter to try again.
    if (!std::filesystem::exists(path, ec)) return nullptr;
    // A picture an earlier run made lives in the user's folder, which no texture source reads:
    // the dictionary gets it under its data name, as the generation gives it.
    if (TDXSurfaceForTextureImDico* dico = RenderCore().TextureDico; dico && !dico->Find(OmbreTgaName)) {
        // A picture that cannot be read is logged and answered with nil like a missing one, so a
        // waiting child simply tries again on its next turn.
        try {
            TTarga picture;
            picture.LoadFromFile(path);
            auto* texture = XalNew<TDXSurfaceForTextureIm>();
            texture->CreateFromTarga(OmbreTgaName, 0, picture);
            dico->Add(texture);
        } catch (const std::exception& e) {
            SendDebugMessage("Ombre statique : image illisible [" + path + "] : " + e.what());
            return nullptr;
        }
    }
    TGenerateurOmbreStatique* g = BuildGenerator();
    // The returned matrix is dropped because nothing is drawn here. The call is made for the size
    // and placement it leaves in the generator, which start at zero and identity.
    g->PrepareBoxSeenFrom(TGenerateurOmbreStatique::SunView(FSun), FBoxMin, FBoxMax);
    TGraphicCaracGeometric_AbsoluMatrix_ForShadowSpecific* ground = g->BuildGroundCarac();
    XalFree(g);
    return ground;
}

// Units that resolve to the same RequestName share one request: the second finds the first in the
// database and adds nothing. An empty name is not registered.
void TGraphicCaracGenOmbre::QueueRequest() {
    TQDLDatabase* db = TQDLDatabase::Global();
    if (!db || RequestName.empty() || db->FindObject(RequestName)) return;
    // A packed game ships what it shows: it makes no pictures.
    if (const TNewMultiDat* sources = TNewMultiDat::Global(); sources && sources->IsDataPackMode()) return;
    TGenerateurOmbreStatique* request = BuildGenerator();
    // No XalFree follows, unlike in the other users of BuildGenerator, because the request has to
    // live on after this call until its picture is made.
    db->AddObject(RequestName, request);
    TXalGraphicScene3D_Ombre* scene = TXalGraphicScene3D_Ombre::ForCurrentMap();
    if (scene) scene->AddGenerator(request);
    SendDebugMessage("Ombre statique : demande [" + RequestName + "]" + (scene ? "" : " sans scene de generation"));
}

// A unit without a shadow still gets a plain son, so nil is not used to mean "no shadow". The
// static case leaves the switch and tries the existing picture before asking for a new one.
TMobile* TGraphicCaracGenOmbre::CreateMobile(TMobile* parent) {
    if (!parent) return nullptr;
    switch (Choose()) {
    case TShadowChoice::None:
        return parent->CreateSon<TMobileSon>();
    case TShadowChoice::Dynamic: {
        TXalGraphicScene3D_ForShadow* scene = TXalGraphicScene3D_ForShadow::Global();
        // The shadow world is loaded by the first dynamic shadow that finds it unloaded.
        if (scene && !scene->IsLoaded()) scene->LoadWorld();
        auto* plate = parent->CreateSonQuiet<TMobileSonForShadow>();
        // Scene and layer are set before the visibility and requester updates, which is why the
        // plate is created quietly.
        plate->SetShadowScene(scene);
        plate->SetLayerIndex(0);
        plate->UpdateVisibility();
        plate->UpdateRequester();
        return plate;
    }
    case TShadowChoice::Static:
        break;
    }
    if (TGraphicCaracGeometric_AbsoluMatrix_ForShadowSpecific* ground = BuildStaticShadowCarac(parent)) {
        TMobile* built = ground->BuildMobile(parent);
        XalFree(ground);
        return built;
    }
    // The switch stops generation only: a picture already on disk has been used above.
    if (FNoShadowGen) return parent->CreateSon<TMobileSon>();
    QueueRequest();
    auto* waiter = parent->CreateSon<TMobileSonShadowWaiter>();
    waiter->Start(this);
    return waiter;
}

// ---- the waiter ----

void TMobileSonShadowWaiter::Start(TGraphicCaracGenOmbre* carac) {
    FCarac = carac;
    // A second Start changes the carac but keeps the running timer.
    if (!FTimer && carac) {
        if (TCalqueTask* layer = EffetTimerLayer(0, false)) FTimer = TMicroTimer_IIOnTimer::Create(this, layer);
    }
}

// Recomputes the names from the father on each turn, since the shared carac may have served other
// units meanwhile. The shadow is built on the father, making it a sibling of the waiter, not its
// child.
void TMobileSonShadowWaiter::OnTimer() {
    if (!FCarac || !GetFather()) return;
    TGraphicCaracGeometric_AbsoluMatrix_ForShadowSpecific* ground = FCarac->BuildStaticShadowCarac(GetFather());
    if (!ground) return;
    FBuilt = ground->BuildMobile(GetFather());
    XalFree(ground);
    // Comes after the build because it clears FCarac and kills the timer; until a ground carac is
    // found the early return keeps the wait going.
    StopWaiting();
}

// Can run twice, as when a waiter that has finished is killed later. With FCarac nil, a late
// OnTimer returns at its first test.
void TMobileSonShadowWaiter::StopWaiting() {
    FCarac = nullptr;
    if (FTimer) FTimer->Kill();
    FTimer = nullptr;
}

void TMobileSonShadowWaiter::OnKill() {
    // The timer calls back into this object, so it is killed before the base class tears the
    // mobile down.
    StopWaiting();
    TMobileSon::OnKill();
}
