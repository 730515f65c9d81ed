/*
 * Draws random vectors from boxes described in data, and places some of those boxes by a mesh
 * frame. A draw starts from three uniform numbers in a cube centred on zero, may be reshaped into
 * a ball shell or a cylinder, then is scaled per axis and moved to the centre. Preparation must
 * come before the first draw: the model-placed box does it at load if the mesh dictionary exists,
 * and GetVector does it otherwise. FPrepared tells both paths that it is done.
 */
#include "render/world/particles/RandomVectorDescriptor.h"

#include <cmath>

#include "platform/Random.h"
#include "qdl/loading/XalRessource.h"
#include "render/scene/mesh/XalXFile.h"
#include "render/scene/meshcache/LodContainer.h"
#include "render/scene/meshcache/NewXalXFile.h"
#include "render/world/models/XalRessourceXFile.h"

XAL_IMPLEMENT_CLASS(TRandomVectorDescriptor)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TRandomVectorDescriptor_Boite)
void TRandomVectorDescriptor_Boite::BindProperties(TPropertyBinder<TRandomVectorDescriptor_Boite>& b) {
    using C = TRandomVectorDescriptor_Boite;
    b.prop("CentreX", &C::CentreX);
    b.prop("CentreY", &C::CentreY);
    b.prop("CentreZ", &C::CentreZ);
    b.prop("RandomX", &C::RandomX);
    b.prop("RandomY", &C::RandomY);
    b.prop("RandomZ", &C::RandomZ);
    b.prop("UseRandomSphere", &C::UseRandomSphere);
    b.prop("UseRandomCylindreAxeZ", &C::UseRandomCylindreAxeZ);
    b.prop("ProportionRayonMin", &C::ProportionRayonMin);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TRandomVectorDescriptor_ASEBoite)
void TRandomVectorDescriptor_ASEBoite::BindProperties(TPropertyBinder<TRandomVectorDescriptor_ASEBoite>& b) {
    using C = TRandomVectorDescriptor_ASEBoite;
    b.prop("ModelAse", &C::ModelAse);
    b.prop("OrigineModelASE", &C::OrigineModelASE);
    b.prop("Clef", &C::Clef);
}

// 2^24 steps is the finest even grid a float holds exactly, so the largest draw, 16777215 /
// 16777216, stays below 1 instead of rounding up to it.
float ParticuleRandom01() { return float(XalVisualRandom(1 << 24)) / float(1 << 24); }

void TRandomVectorDescriptor_Boite::Prepare() {
    FPrepared = true;
    FCubeRayonMin = ProportionRayonMin * ProportionRayonMin * ProportionRayonMin;
}

// x is a share of the volume, from m (the cube of the inner radius) up to 1. With m = 0 and w =
// 0.35, the middle piece gives 0.15 * 0.20890054 / 0.3 + 0.5848, about 0.689.
float TRandomVectorDescriptor_Boite::RadiusOf(float w, float m) {
    const float x = m + w * (1 - m);
    if (x < 0.2f) return x * 0.5848f / 0.2f;
    if (x >= 0.5f) return (x - 0.5f) * 0.20629946f / 0.5f + 0.79370054f;
    return (x - 0.2f) * 0.20890054f / 0.3f + 0.5848f;
}

void TRandomVectorDescriptor_Boite::GetVector(TD3DVector& out) {
    if (!FPrepared) Prepare();
    TD3DVector u{ParticuleRandom01() - 0.5f, ParticuleRandom01() - 0.5f, ParticuleRandom01() - 0.5f};
    if (UseRandomSphere) {
        // A null vector has no direction and would divide by zero below, so it is drawn again.
        while (u.x == 0 && u.y == 0 && u.z == 0)
            u = {ParticuleRandom01() - 0.5f, ParticuleRandom01() - 0.5f, ParticuleRandom01() - 0.5f};
        // The length becomes a share of a full radius, not of a width: RandomX = 10 reaches 10
        // from the centre here, but only 5 in the plain box.
        const float r = RadiusOf(ParticuleRandom01(), FCubeRayonMin) / std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
        u = {u.x * r, u.y * r, u.z * r};
    } else if (UseRandomCylindreAxeZ) {
        while (u.x == 0 && u.y == 0) u.x = ParticuleRandom01() - 0.5f, u.y = ParticuleRandom01() - 0.5f;
        const float r = RadiusOf(ParticuleRandom01(), FCubeRayonMin) / std::sqrt(u.x * u.x + u.y * u.y);
        u.x *= r, u.y *= r;
    }
    out = {RandomX * u.x + CentreX, RandomY * u.y + CentreY, RandomZ * u.z + CentreZ};
}

namespace {
// The node matrix of a model's frame at a key; false when the model is not there.
bool RandomVectorFrameMatrix(const std::string& model, float key, TD3DMatrix& out) {
    TNewXalXFile_LodContainer_Dico* dico = TNewXalXFile_LodContainer_Dico::Global();
    TNewXalXFile_LodContainer* c = dico && !model.empty() ? dico->GetContainer(model) : nullptr;
    if (!c) return false;
    // The reference is held while the frame is read; the matrix is copied out before it is
    // released.
    c->AddRef();
    TNewXalXFile* asset = c->GetXFile();
    // The key is a share of the frame count, rounded down: 0.35 of 10 frames asks for frame 3.
    TXalXFile* frame = asset ? asset->GetFrameXFile(int32_t(std::trunc(float(asset->GetFrameCount()) * key))) : nullptr;
    if (frame) out = frame->Published_RepereLocal;
    c->ReleaseRef();
    return frame != nullptr;
}
}  // namespace

void TRandomVectorDescriptor_ASEBoite::XalLoaded() {
    TRandomVectorDescriptor_Boite::XalLoaded();
    // Without the mesh dictionary yet, the first draw prepares.
    if (TNewXalXFile_LodContainer_Dico::Global()) Prepare();
}

void TRandomVectorDescriptor_ASEBoite::Prepare() {
    // The centre is moved in place, so a second pass would transform it twice.
    if (FPrepared) return;
    // This sets FPrepared, so a model that is not found below leaves the centre as written and is
    // not looked up again.
    TRandomVectorDescriptor_Boite::Prepare();
    if (ModelAse.empty()) return;
    TD3DMatrix m;
    if (!RandomVectorFrameMatrix(ModelAse, Clef, m)) return;
    TD3DMatrix origine;
    if (!OrigineModelASE.empty() && RandomVectorFrameMatrix(OrigineModelASE, Clef, origine)) {
        TD3DMatrix product;
        MatrixMultiply(m, origine, product);
        m = product;
    }
    TD3DVector centre;
    VecTransformPoint({CentreX, CentreY, CentreZ}, m, centre);
    CentreX = centre.x, CentreY = centre.y, CentreZ = centre.z;
}

void TRandomVectorDescriptor_ASEBoite::EnumerateRessources(TNewList* list) {
    auto* resources = dynamic_cast<TRessourceList*>(list);
    if (!resources) return;
    if (!OrigineModelASE.empty()) TXalRessource::AddToList(TXalRessourceXFile::StaticClass(), resources, OrigineModelASE);
    if (!ModelAse.empty()) TXalRessource::AddToList(TXalRessourceXFile::StaticClass(), resources, ModelAse);
}
