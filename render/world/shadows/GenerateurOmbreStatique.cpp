/*
 * Prepares a model for having its shadow drawn into a picture, then stores that picture and
 * describes how it lies on the ground. A Prepare variant turns the model to its heading, fits its
 * box and leaves the world size and the placement in FWorldSize and FPlacement. SaveImage takes
 * its texture side from the first, and BuildGroundCarac uses both, so a preparation must come
 * before either. Drawing the picture is left to the caller, between Prepare and SaveImage. The
 * container reference and the mesh holder last until the next Prepare or the release.
 */
#include "render/world/shadows/GenerateurOmbreStatique.h"

#include <cmath>
#include <filesystem>

#include "app/graphics/OptionGraphic_Divers.h"
#include "app/graphics/OptionGraphic_General.h"
#include "platform/Dialog.h"
#include "foundation/services/XalLogger.h"
#include "platform/UserStore.h"
#include "render/core/RenderCoreContext.h"
#include "render/core/images/Targa.h"
#include "render/core/textures/TextureManagor.h"
#include "render/scene/camera/XalViewport.h"
#include "render/scene/meshcache/LodContainer.h"
#include "render/scene/meshcache/NewXalXFile.h"
#include "render/world/groundtex/GraphicCaracAbsoluMatrix.h"
#include "render/world/groundtex/GraphicCaracTexOnGround.h"
#include "render/world/shadows/BoundingBoxAjustCameraIsoMetrique.h"
#include "render/world/shadows/GraphicCaracGenOmbre.h"
#include "render/world/shadows/StaticShadowNames.h"
#include "render/world/terrain/GameWorld_NewDalle3D_BigASE.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGenerateurOmbreStatique)
void TGenerateurOmbreStatique::BindProperties(TPropertyBinder<TGenerateurOmbreStatique>& b) {
    using C = TGenerateurOmbreStatique;
    b.prop("ModelASETest", &C::ModelASETest);
    b.prop("LodModelASE", &C::LodModelASE);
    b.prop("ClefModelASE", &C::ClefModelASE);
    b.prop("AngleModelASE", &C::AngleModelASE);
    b.prop("ObjetQDLName", &C::ObjetQDLName);
    b.prop("ImageOmbreFileName", &C::ImageOmbreFileName);
    b.prop("QDLOmbreFileName", &C::QDLOmbreFileName);
    b.prop("AskIfOverwrite", &C::AskIfOverwrite);
    b.prop("UnitsPerTexel", &C::UnitsPerTexel);
    b.prop("MinTextureWidth", &C::MinTextureWidth);
    b.prop("MaxTextureWidth", &C::MaxTextureWidth);
    b.prop("ShadowTextureComputeSize", &C::ShadowTextureComputeSize);
    b.prop("OmbreR", &C::OmbreR);
    b.prop("OmbreG", &C::OmbreG);
    b.prop("OmbreB", &C::OmbreB);
    b.prop("OmbreA", &C::OmbreA);
    b.prop("OptimizeForTriangleCount", &C::OptimizeForTriangleCount);
    b.prop("Scene", &C::Scene);
}

void AppendStaticShadowClasses(std::vector<TXalClassRef>& list) {
    list.push_back(TGenerateurOmbreStatique::StaticClass());
    AppendGenOmbreClasses(list);
}

void TGenerateurOmbreStatique::ReleaseResources() {
    ReleaseHolder();
    XalFreeAndNil(FViewport);
    TSuperXalObject::ReleaseResources();
}

// The sum of the sides over 2√3 is half the diagonal of a cube, and the rest widens it as the
// model's z axis leans over. An upright cube of side 10 gives 8.66, then 17.30, and returns about
// 34.61. The added 0.001 keeps the division finite when that axis lies flat.
float TGenerateurOmbreStatique::WorldSizeOf(const TD3DVector& min, const TD3DVector& max, const TD3DMatrix& m) {
    float s = ((max.x - min.x) + (max.y - min.y) + (max.z - min.z)) / (2 * std::sqrt(3.0f));
    TD3DVector up;
    VecTransformNormal({0, 0, 1}, m, up);
    s = s * 2 / (std::fabs(up.z) + 0.001f);
    return 2 * s;
}

TD3DMatrix TGenerateurOmbreStatique::HeadingMatrix(float angleDeg) {
    // Whole degrees only: one picture per degree of heading, as the names say.
    long whole = std::lround(std::floor(angleDeg));
    // The remainder keeps the sign of the angle, hence the correction after it: -0.5 floors to -1
    // and becomes 359, while 725.9 floors to 725 and becomes 5.
    whole %= 360;
    if (whole < 0) whole += 360;
    const double a = double(whole) * M_PI / 180.0;
    TD3DMatrix m = kIdentityMatrix;
    m.m[0][0] = float(std::cos(a)), m.m[0][1] = float(std::sin(a));
    m.m[1][0] = -float(std::sin(a)), m.m[1][1] = float(std::cos(a));
    return m;
}

TD3DMatrix TGenerateurOmbreStatique::PrepareBox(TBoundingBox_Ajust_CameraIsoMetrique& fitter, const TD3DVector& min,
                                                const TD3DVector& max) {
    const uint32_t side = uint32_t(std::max<int32_t>(1, ShadowTextureComputeSize));
    // The viewport is made once and kept until ReleaseResources, but its size is set again on each
    // call because ShadowTextureComputeSize may have changed since.
    if (!FViewport) FViewport = XalNew<TXalViewport>(side, side);
    FViewport->dwWidth = FViewport->dwHeight = side;
    const TD3DMatrix model = HeadingMatrix(AngleModelASE);
    FWorldSize = WorldSizeOf(min, max, model);
    TD3DMatrix fitted;
    fitter.FitBox(FViewport, min, max, model, fitted, FPlacement);
    return fitted;
}

TD3DMatrix TGenerateurOmbreStatique::Prepare(TBoundingBox_Ajust_CameraIsoMetrique& fitter, TMultiCalqueIMArray* layers) {
    // Whatever an earlier call held is dropped first, and the box is reset, so a model that fails
    // to load is fitted as an empty box instead of with the previous model's bounds.
    ReleaseHolder();
    FBoxMin = FBoxMax = {};
    TXalXFile* mesh = nullptr;
    try {
        TNewXalXFile_LodContainer* c =
            ModelASETest.empty() ? nullptr
                                 : TNewXalXFile_LodContainer_Dico::Global()->GetContainerForLod(ModelASETest, LodModelASE, nullptr);
        if (c && !c->GetEstVide()) {
            FContainer = c;
            // This reference is kept for as long as the holder may draw the mesh obtained through
            // the container; ReleaseHolder gives it back.
            FContainer->AddRef();
            FBoxMin = c->GetBoundingBoxMin();
            FBoxMax = c->GetBoundingBoxMax();
            if (TNewXalXFile* asset = c->GetXFile()) mesh = asset->GetXFileAtPhase(ClefModelASE);
        }
    } catch (const std::exception& e) {
        // A model that cannot be read is logged and not passed on: the fitting below still runs,
        // and the caller gets a matrix but no holder.
        SendDebugMessage("Ombre statique : modele [" + ModelASETest + "] illisible : " + e.what());
    }
    if (!mesh) SendDebugMessage("Ombre statique : modele [" + ModelASETest + "] absent, rien a dessiner");
    const TD3DMatrix fitted = PrepareBox(fitter, FBoxMin, FBoxMax);
    // Without layers the call only measures: FWorldSize and FPlacement are set and nothing is put
    // up for drawing.
    if (mesh && layers) {
        FHolder = XalNew<TPorteXalRepereXFile_Independant>(layers);
        FHolder->SetMatrix(fitted);
        FHolder->SetVisible(true);
        FHolder->SetXFile(mesh);
    }
    return fitted;
}

// The holder is hidden, parted from its mesh and freed before the container's reference goes, so
// it never points to a mesh whose container has been let go. Calling this with nothing held does
// nothing, which Prepare relies on the first time.
void TGenerateurOmbreStatique::ReleaseHolder() {
    if (FHolder) {
        FHolder->SetVisible(false);
        FHolder->SetXFile(nullptr);
    }
    XalFreeAndNil(FHolder);
    if (FContainer) FContainer->ReleaseRef();
    FContainer = nullptr;
}

TD3DMatrix TGenerateurOmbreStatique::PrepareBoxSeenFrom(const TD3DMatrix& view, const TD3DVector& min,
                                                        const TD3DVector& max) {
    const uint32_t side = uint32_t(std::max<int32_t>(1, ShadowTextureComputeSize));
    if (!FViewport) FViewport = XalNew<TXalViewport>(side, side);
    FViewport->dwWidth = FViewport->dwHeight = side;
    const TD3DMatrix model = HeadingMatrix(AngleModelASE);
    FWorldSize = WorldSizeOf(min, max, model);
    // The same rectangle serves as reference and viewport, so the box fills the whole picture with
    // no sideways offset. The depth offset is (1 + 100000) / 2 = 50000.5.
    const TBoundingBox_Ajust_CameraIsoMetrique::TRect whole{0, 0, float(side), float(side)};
    TD3DMatrix fitted;
    TBoundingBox_Ajust_CameraIsoMetrique::FitBoxWith(view, 1, 100000, whole, whole, min, max, model, fitted,
                                                     FPlacement);
    return fitted;
}

TD3DMatrix TGenerateurOmbreStatique::SunView(const TD3DVector& sun) {
    TD3DVector d = sun;
    float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // The negated test also catches a length that is not a number; such a sun, like a zero vector,
    // is taken as shining straight down.
    if (!(len > 0)) d = {0, 0, -1}, len = 1;
    d = {d.x / len, d.y / len, d.z / len};
    // Up: +z without its part along the sun; +y for a sun straight up or down.
    TD3DVector up{-d.z * d.x, -d.z * d.y, 1 - d.z * d.z};
    float ul = std::sqrt(up.x * up.x + up.y * up.y + up.z * up.z);
    if (ul < 1e-4f) up = {0, 1, 0}, ul = 1;
    up = {up.x / ul, up.y / ul, up.z / ul};
    // Up × direction gives the right axis. A sun of (-1, -1, -1) gives up (-0.41, -0.41, 0.82) and
    // right (0.71, -0.71, 0). The view has no translation, so the world origin stays at the
    // origin.
    const TD3DVector right{up.y * d.z - up.z * d.y, up.z * d.x - up.x * d.z, up.x * d.y - up.y * d.x};
    // The camera's rows are orthonormal: the view is their transpose.
    TD3DMatrix v = kIdentityMatrix;
    const TD3DVector rows[3] = {right, up, d};
    for (int i = 0; i < 3; ++i) {
        v.m[0][i] = rows[i].x;
        v.m[1][i] = rows[i].y;
        v.m[2][i] = rows[i].z;
    }
    return v;
}

// Depends on FWorldSize, so the answer is only meaningful for the box of the latest preparation.
int32_t TGenerateurOmbreStatique::TextureSide(int32_t imageWidth) const {
    return StaticShadowTextureSide(FWorldSize, UnitsPerTexel, MinTextureWidth, MaxTextureWidth, imageWidth);
}

namespace {
std::string StaticShadowSlashed(std::string name) {
    // Backslashes are turned first so that leading ones are stripped too: "\a\b.tga" becomes
    // "a/b.tga", which can be appended to the user's folder.
    for (char& c : name)
        if (c == '\\') c = '/';
    while (!name.empty() && name.front() == '/') name.erase(0, 1);
    return name;
}

bool StaticShadowMayOverwrite(const std::string& shownName, const std::string& path, const char* afterName) {
    std::error_code ec;
    // A file that is not there needs no question, so the dialog appears only when something would
    // be replaced.
    if (!std::filesystem::exists(path, ec)) return true;
    return platform::AskYesNo("Confirmation",
                              "Le fichier [" + shownName + afterName + "existe déja voulez vous l" + "'" + "ecraser ?");
}
}  // namespace

std::string TGenerateurOmbreStatique::ImageFilePath() const {
    return platform::UserDataFolder() + StaticShadowSlashed(ImageOmbreFileName);
}

bool TGenerateurOmbreStatique::SaveImage(const TTarga& rendered, std::string* error) {
    // The name is joined to the user's folder, so one containing ".." is refused, even inside a
    // longer word such as "a..b".
    if (ImageOmbreFileName.empty() || StaticShadowSlashed(ImageOmbreFileName).find("..") != std::string::npos) {
        if (error) *error = "Nom d'image d'ombre incorrect : [" + ImageOmbreFileName + "]";
        return false;
    }
    const std::string path = ImageFilePath();
    if (AskIfOverwrite) {
        // Both files are asked about before anything is written, though only the picture is saved
        // here. A refusal returns false and leaves the error text untouched, unlike a failure.
        if (!QDLOmbreFileName.empty() &&
            !StaticShadowMayOverwrite(QDLOmbreFileName,
                                      platform::UserDataFolder() + StaticShadowSlashed(QDLOmbreFileName), "] "))
            return false;
        if (!StaticShadowMayOverwrite(ImageOmbreFileName, path, " ] ")) return false;
    }
    // The rendered picture is const, so resizing works on a copy, which is freed below whether or
    // not saving throws a standard exception.
    TTarga* image = TTarga::CreateCopy(rendered);
    const int32_t side = std::max<int32_t>(1, TextureSide(rendered.Width()));
    if (image->Width() != side || image->Height() != side) image->Resize(side, side, nullptr);
    bool ok = true;
    try {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        image->SaveToFile(path);
        // Units waiting for this picture find it in the dictionary under its data name, though
        // the file lives in the user's folder.
        if (TDXSurfaceForTextureImDico* dico = RenderCore().TextureDico) {
            auto* texture = XalNew<TDXSurfaceForTextureIm>();
            // The name is registered exactly as the property holds it, without the slash
            // conversion, because BuildGroundCarac gives the same string as TexLod0.
            texture->CreateFromTarga(ImageOmbreFileName, 0, *image);
            dico->Add(texture);
        }
    } catch (const std::exception& e) {
        ok = false;
        if (error) *error = e.what();
    }
    XalFree(image);
    return ok;
}

TGraphicCaracGeometric_AbsoluMatrix_ForShadowSpecific* TGenerateurOmbreStatique::BuildGroundCarac() const {
    auto* ground = XalNew<TGraphicCaracTexOnGround_ShadowSpecific>();
    ground->UsePereMatrix = true;
    // The ground piece is a unit square centred on its middle because FPlacement already carries
    // its width and height. Its third axis has no such extent, so the depth comes from FWorldSize.
    ground->SizeX = ground->SizeY = 1;
    ground->SizeZ = FWorldSize;
    ground->UseWClipping = true;
    ground->PropCentreX = ground->PropCentreY = 0.5f;
    ground->TexLod0 = ImageOmbreFileName;
    ground->DistanceMaxLod0 = 40000;
    ground->DistanceMaxLod1 = 80000;
    ground->R = OmbreR, ground->G = OmbreG, ground->B = OmbreB, ground->A = OmbreA;
    ground->FadeShadow = true;
    ground->OptimizeForTriangleCount = OptimizeForTriangleCount;
    const TOptionGraphic_General* config = CurrentGraphicConfig();
    const TOptionGraphic_Divers* divers = config ? config->OptionGraphic_Divers : nullptr;
    // Clipping stays on unless the option turns it off, including when there is no configuration
    // at all.
    ground->ClipShadows = !(divers && divers->NoClippingOmbre);
    ground->IndependentVisibility = true;

    auto* wrapper = XalNew<TGraphicCaracGeometric_AbsoluMatrix_ForShadowSpecific>();
    // The matrix is copied from the latest preparation, so this has to run before another model is
    // prepared.
    wrapper->SetMatrix(FPlacement);
    wrapper->UseAsLocalMatrix = false;
    wrapper->HoldGroundCarac(ground);
    return wrapper;
}
