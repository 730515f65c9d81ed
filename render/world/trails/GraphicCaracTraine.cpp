/*
 * Describes a ribbon trail and runs it behind a moving father. The carac settles its properties
 * once, finds a shared render cache and creates the trail as a son of the father. On each timer
 * tick the son slides its sections along the texture's U axis, cuts those past the end and writes
 * new ones from the father's current and recorded matrices. A section is a pair of vertices,
 * section 0 is the newest, and FUsed counts the live ones. Drawing copies that strip into the
 * render cache in pieces that fit its containers.
 */
#include "render/world/trails/GraphicCaracTraine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/tasks/CalqueTask.h"
#include "app/tasks/TaskControlerKardun.h"
#include "foundation/containers/NewList.h"
#include "foundation/object/ObjectPropertyExplorer.h"
#include "foundation/object/XalTypeInfo.h"
#include "foundation/services/CFFlags.h"
#include "platform/Dialog.h"
#include "qdl/loading/XalRessource.h"
#include "render/core/geometry/IndexAndVertexArrayContainer.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/core/layers/ObjetARendreCache.h"
#include "render/core/renderstate/GamePresets.h"
#include "render/core/textures/TextureGrouper.h"
#include "render/scene/arena/ObjetARendreCacheMultiCalque.h"
#include "render/scene/arena/SupportGraphicBoundingBox.h"
#include "render/scene/arena/XalGraphicScene_3D_PrincipaleTournament.h"
#include "render/world/decals/TextureAnimationDescriptor.h"

XAL_IMPLEMENT_CLASS(TMobileSonTraine)

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGraphicCaracTraine)
void TGraphicCaracTraine::BindProperties(TPropertyBinder<TGraphicCaracTraine>& b) {
    using C = TGraphicCaracTraine;
    b.prop("DureeEnSecondes", &C::DureeEnSecondes);
    b.prop("Texture", &C::Texture);
    b.prop("DistanceLod0", &C::DistanceLod0);
    b.prop("X1", &C::X1);
    b.prop("Y1", &C::Y1);
    b.prop("Z1", &C::Z1);
    b.prop("X2", &C::X2);
    b.prop("Y2", &C::Y2);
    b.prop("Z2", &C::Z2);
    b.prop("R", &C::R);
    b.prop("G", &C::G);
    b.prop("B", &C::B);
    b.prop("A", &C::A);
    b.prop("NbPointMax", &C::NbPointMax);
    b.prop("Scene3D", &C::Scene3D);
    b.prop("MultiCalqueIM", &C::MultiCalqueIM);
    b.prop("CalqueLevel", &C::CalqueLevel);
}

// The state returned here goes into the cache request made by GetObjetARendreCache, which is how a
// kind gets its drawing mode.
#define XAL_TRAINE_KIND_STATE(NAME, STATE)                                                  \
    XAL_IMPLEMENT_CLASS(NAME)                                                               \
    ZIDGroupRenderState* NAME::GetRenderState() { return STATE::GetInstance(); }
XAL_TRAINE_KIND_STATE(TGraphicCaracTraine_Blend, TXalD3DRenderStateBlend_NoBias_NoCulling)
XAL_TRAINE_KIND_STATE(TGraphicCaracTraine_AlphaDetail, TXalD3DRenderState_BlendAlphaTexture_LVertex_NoCulling)
XAL_TRAINE_KIND_STATE(TGraphicCaracTraine_Detail, TXalD3DRenderState_Alpha_LVertex)
XAL_TRAINE_KIND_STATE(TGraphicCaracTraine_Ombre, TXalD3DRenderStateOmbre_NoBias)
XAL_TRAINE_KIND_STATE(TGraphicCaracTraine_Debug, TXalD3DRenderState_Test_ToujoursVisible_Mapping)
#undef XAL_TRAINE_KIND_STATE
XAL_IMPLEMENT_CLASS(TGraphicCaracTraine_Alpha)
XAL_IMPLEMENT_CLASS(TGraphicCaracTraine_TypeParametrable)

void TGraphicCaracTraine_TypeParametrable::RegisterQDLTypeInfo(TXalClassRef) {
    TXalTypeInfoBuilder<TGraphicCaracTraine_TypeParametrable> t;
    t.field("TypeOfGraphicCaracTraine", TXalExtraKind::ClassRef,
            &TGraphicCaracTraine_TypeParametrable::TypeOfGraphicCaracTraine);
}

ZIDGroupRenderState* TGraphicCaracTraine_TypeParametrable::GetRenderState() {
    // Only a trail kind gives a render state; anything else named there draws as the base.
    const TXalClassRef kind = TypeOfGraphicCaracTraine;
    // This class itself is refused because its sample would come straight back into this method.
    if (!kind || kind == StaticClass() || !kind->InheritsFrom(TGraphicCaracTraine::StaticClass())) return nullptr;
    // GetRenderState is virtual and needs an instance, so a temporary one is created just to ask
    // it.
    TSuperXalObject* sample = kind->CreateSimple();
    auto* trail = dynamic_cast<TGraphicCaracTraine*>(sample);
    ZIDGroupRenderState* state = trail ? trail->GetRenderState() : nullptr;
    XalFree(sample);
    return state;
}

// ---- the carac ----

void TGraphicCaracTraine::XalLoaded() {
    TGraphicCaracAutoBuild::XalLoaded();
    const TCFFlags* flags = CFFlags();
    // With lazy textures the preparation waits for the first CreateTrail, which calls
    // EnsurePrepared itself.
    if (!flags || !flags->FTextureLazy) EnsurePrepared();
}

void TGraphicCaracTraine::Prepare() {
    PrepareTraine();
    TGraphicCaracAutoBuild::Prepare();
}

void TGraphicCaracTraine::CheckColour() {
    // Four zeros count as "not set" and become opaque white. A zero alpha with some other
    // component above zero is kept.
    if (R == 0 && G == 0 && B == 0 && A == 0) R = G = B = A = 255;
    static const char* const kNames[4] = {"Composante rouge [", "Composante verte [", "Composante bleue [",
                                          "Composante alpha ["};
    int32_t* components[4] = {&R, &G, &B, &A};
    for (int i = 0; i < 4; ++i) {
        if (*components[i] >= 0 && *components[i] <= 255) continue;
        // An out-of-range value is reported, then replaced, since its extra bits would spill into
        // the neighbouring component when packed.
        platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, "",
                             kNames[i] + std::to_string(*components[i]) + "] de " + GetQDLName(this) + " incorrect.");
        *components[i] = 255;
    }
    // Packed as alpha, red, green, blue from the top byte: A 255, R 255, G 128, B 0 gives
    // 0xFFFF8000. The casts come before the shifts to keep the top byte out of the sign bit.
    FColour = uint32_t(A) << 24 | uint32_t(R) << 16 | uint32_t(G) << 8 | uint32_t(B);
}

void TGraphicCaracTraine::CheckNbPointMax() {
    // Zero means "not set" and takes the default silently; 1 or a negative count is reported
    // first.
    if (NbPointMax == 0) NbPointMax = kDefaultSections;
    if (NbPointMax <= 1) {
        platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, "",
                             "NbPointMax [" + std::to_string(NbPointMax) + "] doit être superieur à 1.");
        NbPointMax = kDefaultSections;
    }
    // Even counts go up to the next odd one, 20 to 21, before the ceiling is tested, so the
    // ceiling applies to the final value.
    if (NbPointMax % 2 == 0) ++NbPointMax;
    if (NbPointMax > kMaxSections) {
        platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, "",
                             GetQDLName(this) + ".NbPointMax [" + std::to_string(NbPointMax) +
                                 "] doit être inférieur à 150.");
        NbPointMax = kMaxSections;
    }
}

void TGraphicCaracTraine::PrepareTraine() {
    if (FTrainePrepared) return;
    // Raised before the work, so a call that comes back here during it returns at once.
    FTrainePrepared = true;
    // The scene is settled first because the default layer array is taken from it, and both come
    // before the cache request that uses the array.
    if (!Scene3D) Scene3D = TXalGraphicScene_3D_PrincipaleTournament::Global();
    if (!MultiCalqueIM && Scene3D) MultiCalqueIM = Scene3D->GetDefaultMultiCalqueIMArray();
    if (!FCache) {
        FCache = GetObjetARendreCache(FHolder);
        // This reference is given back in ReleaseResources.
        if (FCache) FCache->AddRef();
    }
    CheckColour();
    CheckNbPointMax();
}

TObjetARendreCacheMultiCalque* TGraphicCaracTraine::GetObjetARendreCache(TTSEncaps*& holder) {
    TObjetARendreCacheMultiCalqueDico* dico = TObjetARendreCacheMultiCalqueDico::Global();
    // Without the dictionary there is no cache, and the trail is later created with no render
    // object.
    if (!dico) return nullptr;
    return dico->FindOrCreateByTextureName(TObjetARendreWithoutRepere_Small_L_Vertex::StaticClass(), MultiCalqueIM,
                                           false, holder, GetRenderState(), nullptr, Texture);
}

TMobile* TGraphicCaracTraine::CreateTrail(TMobile* father) {
    if (!father) return nullptr;
    EnsurePrepared();
    auto* trail = father->CreateSonQuiet<TMobileSonTraine>();
    // FHolder gives Init the texture's rectangle. A null cache is accepted: the trail still runs,
    // but Draw has no target.
    trail->Init(FCache ? FCache->GetObjetARendre(CalqueLevel) : nullptr, FHolder, DureeEnSecondes, NbPointMax);
    // Ends and colour are set before the visibility update, so a section written on becoming
    // visible already has them.
    trail->SetEnds({X1, Y1, Z1}, {X2, Y2, Z2});
    trail->SetXalColor(FColour);
    trail->UpdateVisibility();
    return trail;
}

void TGraphicCaracTraine::EnumerateRessources(TNewList* list) {
    TGraphicCaracAutoBuild::EnumerateRessources(list);
    if (auto* resources = dynamic_cast<TRessourceList*>(list))
        TXalRessource::AddToList(TXalRessourceTexture::StaticClass(), resources, Texture);
}

void TGraphicCaracTraine::ReleaseResources() {
    if (FCache) FCache->ReleaseRef();
    FCache = nullptr;
    TGraphicCaracAutoBuild::ReleaseResources();
}

// ---- the trail son ----

void TMobileSonTraine::Init(TObjetARendre* objet, TTSEncaps* holder, float duration, int32_t n) {
    // One section alone spans no surface, so two is the least.
    FN = n < 2 ? 2 : n;
    FDuration = duration;
    FHolder = holder;
    // The new reference is taken before the old one is dropped, so passing the same object again
    // cannot destroy it in between.
    if (objet) objet->AddRef();
    if (FObjet) FObjet->ReleaseRef();
    FObjet = objet;
    if (!FDrawer) FDrawer = XalNew<TVirtualDrawer_IIXalDrawable>(this);
    auto* cache = dynamic_cast<TObjetARendreCache*>(FObjet);
    FDrawer->SetHandler(cache ? cache->RootDrawerHandler() : nullptr);
    // One pair more than FN, because the index pattern covers FN gaps and the last gap ends on
    // vertex 2 × FN + 1.
    FVertices.assign(size_t(2 * FN + 2), TTraineVertex{});
    FIndices.resize(size_t(6 * FN));
    for (int32_t i = 0; i < FN; ++i) {
        const uint16_t s = uint16_t(2 * i);
        // Two triangles join section i to the next: for i = 1 they are 2, 3, 5 and 2, 5, 4.
        const uint16_t gap[6] = {s, uint16_t(s + 1), uint16_t(s + 3), s, uint16_t(s + 3), uint16_t(s + 2)};
        std::memcpy(&FIndices[size_t(6 * i)], gap, sizeof gap);
    }
    TTextureSmall* small = holder ? holder->GetTextureSmall() : nullptr;
    // U runs from FMinU to FMaxU during the trail's life: a width of 0.5 over 2 seconds gives a
    // speed of 0.25 per second. Without a small texture the rectangle keeps its former values.
    if (small) FMinU = small->minU, FMaxU = small->maxU, FMinV = small->minV, FMaxV = small->maxV;
    // A zero duration would give an infinite speed: every section but the newest is gone at once.
    FUSpeed = FDuration > 0 ? (FMaxU - FMinU) / FDuration : (FMaxU - FMinU) * 1e6f;
    // Created once, so a second Init does not add another timer.
    if (!FTimer) {
        TTaskControlerKardun* tasks = TTaskControlerKardun::Global();
        if (TCalqueTask* layer = tasks ? tasks->CalqueOrderTimerEffetPost() : nullptr)
            FTimer = TMicroTimer_IIOnTimer::Create(this, layer);
    }
    FMoved = true;
    // Null when the father records no matrices; a move then adds at most one section per update.
    FRecorder = dynamic_cast<IIXalMatrixTimeRecorder*>(GetFather());
}

// Places both ends of the ribbon's edge with the matrix m. The offset d is the distance in U that
// the section has already aged.
void TMobileSonTraine::MakeSection(const TD3DMatrix& m, TTraineVertex& a, TTraineVertex& b, float d) {
    TD3DVector pa, pb;
    VecTransformPoint(FP1, m, pa);
    VecTransformPoint(FP2, m, pb);
    a = {pa.x, pa.y, pa.z, FColour, 0, FMinU + d, FMinV};
    b = {pb.x, pb.y, pb.z, FColour, 0, FMinU + d, FMaxV};
}

void TMobileSonTraine::ShiftAndAge(int32_t k, float dt) {
    FUsed += k;
    if (FUsed > FN) FUsed = FN;
    // Runs from the oldest section down, so a slot is read before it is overwritten: with k = 1
    // and four sections, 2 goes to 3, 1 to 2, 0 to 1. Slots below k are left for the caller to
    // fill, and section 0 is never aged here.
    for (int32_t j = FUsed - 1; j >= k && j >= 1; --j) {
        if (k > 0) {
            FVertices[size_t(2 * j)] = FVertices[size_t(2 * (j - k))];
            FVertices[size_t(2 * j + 1)] = FVertices[size_t(2 * (j - k) + 1)];
        }
        TTraineVertex& a = FVertices[size_t(2 * j)];
        TTraineVertex& b = FVertices[size_t(2 * j + 1)];
        a.U += FUSpeed * dt;
        b.U = a.U;
        // The walk goes towards newer sections, so the lowest expired index is the last one stored
        // and the strip is cut there.
        if (a.U > FMaxU) FUsed = j;
    }
}

void TMobileSonTraine::Update(float dt) {
    if (FN <= 0) return;
    TMobile* father = GetFather();
    if (!father) return;
    int32_t k = 0;
    if (FMoved) {
        // Once FN − 1 sections are live, a move adds none: section 0 follows the father until
        // older ones expire.
        const int32_t room = FUsed < FN - 1 ? 1 : 0;
        if (FRecorder) {
            k = FRecorder->GetCount();
            // When nothing was recorded, or more than the strip can take, the move counts as a
            // single step.
            if (k <= 0 || FUsed + k >= FN - 1) k = room;
        } else {
            k = room;
        }
    }
    ShiftAndAge(k, dt);
    if (FUsed < 1) FUsed = 1;
    const TD3DMatrix& m = father->GetMatrixRef();
    MakeSection(m, FVertices[0], FVertices[1], 0);
    // Slot 0 already has the live matrix, so records fill slots 1 to k − 1, with ages spread over
    // the turn. For dt = 0.04 and k = 3 the step is 0.01, and sections 1 and 2 start 0.01 and 0.02
    // seconds old.
    if (k > 1 && FRecorder) {
        const float step = dt / float(k + 1);
        for (int32_t j = 1; j < k; ++j) {
            TD3DMatrix mj;
            FRecorder->GetMatrix(j, mj);
            const float d = float(j) * FUSpeed * step;
            MakeSection(mj, FVertices[size_t(2 * j)], FVertices[size_t(2 * j + 1)], d);
            // This section has already outlived the texture, so the strip ends before it and the
            // older ones go too.
            if (FMinU + d > FMaxU) {
                FUsed = j;
                break;
            }
        }
    }
    Refresh();
}

void TMobileSonTraine::Refresh() {
    FVertexCount = 2 * FUsed;
    // Six indices per gap: five sections give 10 vertices and 24 indices.
    FIndexCount = FUsed > 1 ? 6 * (FUsed - 1) : 0;
    FMoved = false;
}

void TMobileSonTraine::OnTimer() {
    TTaskControlerKardun* tasks = TTaskControlerKardun::Global();
    // Ages by the length of the previous turn; without a controller the time is 0 and nothing
    // ages.
    Update(tasks ? tasks->GetDureeTourPrecedentEnSec() : 0.0f);
}

bool TMobileSonTraine::DrawInto(IIXalTriangleExportFilter* sink) {
    if (!sink || FUsed <= 1) return false;
    // A reservation larger than a geometry container would get a container the frame's shared
    // buffers cannot take, and show nothing: a long strip goes in pieces that each fit one, a
    // piece starting on the last section of the one before.
    constexpr int32_t kPiece = std::min((TIndexAndVertexArrayContainer::kVertices - 1) / 2,
                                        (TIndexAndVertexArrayContainer::kIndices - 1) / 6 + 1);
    // Neighbouring pieces share a section, hence the step of kPiece − 1. If kPiece were 100, 150
    // sections would go as 0 to 99, then 99 to 149.
    for (int32_t start = 0; start < FUsed - 1; start += kPiece - 1) {
        const int32_t m = std::min(kPiece, FUsed - start);
        const int32_t vertices = 2 * m, indices = 6 * (m - 1);
        int32_t first = 0;
        uint16_t* ix = nullptr;
        uint8_t* vx = nullptr;
        // Pieces already written stay in the sink when a later one is refused.
        if (!sink->AllocGeometry(vertices, indices, first, ix, vx) || !ix || !vx) return false;
        // 16-bit indices: a reservation past them cannot be written.
        if (first < 0 || first + vertices > 65536) return false;
        std::memcpy(vx, &FVertices[size_t(2 * start)], size_t(vertices) * sizeof(TTraineVertex));
        // The index pattern is the same for every section: the first sections' serve each piece.
        for (int32_t i = 0; i < indices; ++i) ix[i] = uint16_t(first + FIndices[size_t(i)]);
    }
    return true;
}

void TMobileSonTraine::Draw(IIGeometryCache* cache) {
    (void)cache;
    auto* target = dynamic_cast<TObjetARendreCache*>(FObjet);
    // Wider or narrower vertices than the ribbon's would be misread.
    TXalTypeVertex* type = target ? target->GetTypeVertex() : nullptr;
    if (!type || type->GetVertexSize() != int32_t(sizeof(TTraineVertex))) return;
    DrawInto(target);
}

void TMobileSonTraine::OnMoved() {
    TMobileSon::OnMoved();
    // Just a flag: the section is written at the next Update, so several moves within a turn are
    // handled together there.
    FMoved = true;
}

void TMobileSonTraine::OnVisibilityChanged() {
    TMobileSon::OnVisibilityChanged();
    // A hidden trail keeps its sections but its drawer is switched off.
    if (FDrawer) FDrawer->SetActive(IsVisible());
    if (IsVisible() && FUsed < FN - 1) {
        // Shown again: the ribbon restarts from the father's place.
        ShiftAndAge(1, 0);
        if (TMobile* father = GetFather()) MakeSection(father->GetMatrixRef(), FVertices[0], FVertices[1], 0);
    }
    Refresh();
}

void TMobileSonTraine::OnKill() {
    TMobileSon::OnKill();
    // The drawer and the timer both refer to this object, so they go before the data they use.
    XalFreeAndNil(FDrawer);
    if (FTimer) FTimer->Kill();
    FTimer = nullptr;
    if (FObjet) FObjet->ReleaseRef();
    FObjet = nullptr;
    FVertices.clear();
    FIndices.clear();
    // With zero sections DrawInto returns at once, so the emptied arrays are not read.
    FUsed = FVertexCount = FIndexCount = 0;
    FRecorder = nullptr;
}

void TMobileSonTraine::ReleaseResources() {
    // Covers a trail released without OnKill. After OnKill the pointers are already null, so
    // nothing is given back twice.
    XalFreeAndNil(FDrawer);
    if (FTimer) FTimer->Kill();
    FTimer = nullptr;
    if (FObjet) FObjet->ReleaseRef();
    FObjet = nullptr;
    TMobileSon::ReleaseResources();
}
