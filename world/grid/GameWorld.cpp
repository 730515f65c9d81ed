/*
 * Builds the game world from a map description, holds its two grids and answers position, altitude
 * and terrain questions about it. Create runs Init, which checks the map, sets the sizes, makes
 * the floor and the topology and publishes the world in the shared context. BuildCases then fills
 * the fine grid of cases and the coarse grid of blocks, whose service lists are made on demand.
 * Altitudes come from the floor with the sea level as a minimum, and path-cell work is handed to
 * the context's path-cell service. ReleaseResources undoes all this and withdraws the world from
 * the context and the database.
 */
#include "world/grid/GameWorld.h"

#include <cmath>

#include "foundation/containers/XalList.h"
#include "foundation/object/XalException.h"
#include "qdl/db/QDLDatabase.h"
#include "world/WorldContext.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/grid/GameWorldPathCells.h"
#include "world/grid/HighFieldCarac.h"
#include "world/grid/MapInfo.h"
#include "world/grid/TerrainTopology.h"
#include "world/grid/XalArraySingle.h"

XAL_IMPLEMENT_CLASS(TGameWorldCaseBalise)
XAL_MARK_INTERNAL(TGameWorldCaseBalise)
XAL_IMPLEMENT_CLASS(TGameWorldCase)
XAL_MARK_INTERNAL(TGameWorldCase)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGameWorld)
void TGameWorld::BindProperties(TPropertyBinder<TGameWorld>& b) {
    b.readonly("SizeCase", &TGameWorld::GetSizeCase);
    b.readonly("SizeCase_Div2", &TGameWorld::GetSizeCase_Div2);
    b.readonly("WorldSizeX", &TGameWorld::GetWorldSizeX);
    b.readonly("WorldSizeY", &TGameWorld::GetWorldSizeY);
    b.readonly("SizeInCaseX", &TGameWorld::GetSizeInCaseX);
    b.readonly("SizeInCaseY", &TGameWorld::GetSizeInCaseY);
    b.readonly("HighField", &TGameWorld::GetHighField);
    b.readonly("HauteurMer", &TGameWorld::GetHauteurMer);
    b.readonly("Plancher", &TGameWorld::GetPlancher);
    b.readonly("RayonArene", &TGameWorld::GetRayonArene);
}
XAL_MARK_INTERNAL(TGameWorld)

namespace {
// Init files the world and its floor under these names; ReleaseResources has them forgotten by
// pointer instead.
constexpr const char* kGameWorldQDLName = "GAMEWORLD/GameWorld";
constexpr const char* kWorldFloorQDLName = "GAMEWORLD/PlancherGameWorld";
}  // namespace

// Null until Init has run and again once ReleaseResources has cleared it, so callers must test the
// result, as GetCentre does.
TGameWorld* CurrentGameWorld() { return WorldContext().GameWorld; }

// ---- TGameWorldCaseBalise ----
void TGameWorldCaseBalise::AddService(TXalListNode* node) {
    if (!node) return;
    // The list exists only while the block has services: the first one creates it and
    // RemoveService frees it with the last.
    if (!FServices) FServices = XalNew<TXalList>();
    FServices->AddFirst(node);
}

void TGameWorldCaseBalise::RemoveService(TXalListNode* node) {
    // A node held by another list is left alone, since removing it here would unlink it from the
    // wrong owner.
    if (!node || !FServices || node->GetOwner() != FServices) return;
    FServices->Remove(node);
    if (FServices->IsEmpty()) XalFreeAndNil(FServices);
}

void TGameWorldCaseBalise::ReleaseResources() {
    // The nodes belong to their services: unlink them, free only the list.
    if (FServices) {
        FServices->UnlinkAll();
        XalFreeAndNil(FServices);
    }
    TSuperXalObject::ReleaseResources();
}

// ---- TGameWorldCase ----
TGameWorldCase* TGameWorldCase::CreateInGrid(int16_t row, int16_t column, TGameWorld& world) {
    auto* c = XalNew<TGameWorldCase>();
    c->FRow = row;
    c->FColumn = column;
    world.StoreCase(c);
    return c;
}

// Rows run along X and columns along Y, so the origin is the case's low X, low Y corner.
float TGameWorldCase::GetOriginX() const { return float(FRow) * TGameWorld::kSizeCase; }
float TGameWorldCase::GetOriginY() const { return float(FColumn) * TGameWorld::kSizeCase; }

bool TGameWorldCase::ContainsPoint(const TD3DVector& p) const {
    const float ox = GetOriginX(), oy = GetOriginY(), s = TGameWorld::kSizeCase;
    // Both edges count as inside, with a small tolerance, so a point on a shared edge belongs to
    // both neighbouring cases.
    return ox - 1e-6f <= p.x && p.x <= ox + s + 1e-6f && oy - 1e-6f <= p.y && p.y <= oy + s + 1e-6f;
}

void TGameWorldCase::GetCentre(TD3DVector& out) const {
    out.x = GetOriginX() + TGameWorld::kSizeCase / 2;
    out.y = GetOriginY() + TGameWorld::kSizeCase / 2;
    TGameWorld* w = CurrentGameWorld();
    out.z = w ? w->GetAltitudeXY(out.x, out.y) : 0.0f;
}

// ---- TGameWorld ----
TGameWorld* TGameWorld::Create(TMapInfo* mapInfo) {
    auto* w = XalNew<TGameWorld>();
    try {
        w->Init(mapInfo);
    } catch (...) {
        // Init publishes the object before it checks the map, so a failed build must not leave the
        // half-made world behind.
        XalFree(w);
        throw;
    }
    return w;
}

void TGameWorld::Init(TMapInfo* m) {
    TWorldContext& ctx = WorldContext();
    ctx.GameWorld = this;
    if (!m) XalRaiseReadError("Il faut definir CarteInfo/MapInfo pour construire TGameWorld");
    for (const auto& [name, n] : {std::pair<const char*, int32_t>{"NbCaseX", m->NbCaseX}, {"NbCaseY", m->NbCaseY}})
        if (n < 1 || n > kMaxCaseCount)
            XalRaiseReadError(std::string("Il faut 1 <= ") + name + " <= " + std::to_string(kMaxCaseCount) + " dans " +
                              m->ClassName() + " (" + std::to_string(n) + ")");
    FSizeInCaseX = m->NbCaseX;
    FSizeInCaseY = m->NbCaseY;
    FSizeCase = kSizeCase;
    if (ctx.PathCells) ctx.PathCells->SetCaseSize(FSizeCase);
    FSizeCaseDiv2 = FSizeCase / 2;
    FWorldSizeX = FSizeCase * float(FSizeInCaseX);
    FWorldSizeY = FSizeCase * float(FSizeInCaseY);
    FHauteurMer = float(m->HauteurMer);
    // Two samples per side are the minimum: a width of 1 would make the floor's scale below
    // negative.
    FHighField = m->HighField ? m->HighField->GetHighField() : nullptr;
    if (!FHighField || FHighField->GetWidth() < 2 || FHighField->GetHeight() < 2)
        XalRaiseReadError("Il faut definir HighField (2 x 2 valeurs au moins) dans " + m->ClassName());
    // The scale turns world X into a sample position that stops just short of the last column.
    // With 257 samples, the far edge of the world maps to 255.9999, below the last index 256. Only
    // the width sets it.
    FPlancher = TPlancherGameWorld::CreateForGameWorld(this, FHighField,
                                                       (float(FHighField->GetWidth()) - 1.0001f) / FWorldSizeX);
    if (TQDLDatabase* db = TQDLDatabase::Global()) {
        db->AddObject(kGameWorldQDLName, this);
        db->AddObject(kWorldFloorQDLName, FPlancher);
    }
    ctx.WorldFloor = FPlancher;
    FPenteForte = m->DifferenceAltitudePourPenteForte;
    FPenteFaible = m->DifferenceAltitudePourPenteFaible;
    FTopology = TTerrainTopology::CreateForMap(m);
    // The arena reaches the centre of the outermost cases along X: 128 cases give a radius of 63.5
    // cases. The Y size plays no part.
    FRayonArene = FWorldSizeX / 2 - FSizeCase / 2;
}

void TGameWorld::BuildGrids() {
    // Whole division: cases past the last full block belong to no block, and GetBlock answers null
    // there.
    FBlockCountX = FSizeInCaseX / kCasesPerBlock;
    FBlockCountY = FSizeInCaseY / kCasesPerBlock;
    FBlocks.assign(size_t(FBlockCountX) * size_t(FBlockCountY), nullptr);
    FCases.assign(size_t(FSizeInCaseX) * size_t(FSizeInCaseY), nullptr);
}

void TGameWorld::StoreCase(TGameWorldCase* c) {
    const int32_t r = c->GetRow(), k = c->GetColumn();
    // The grid takes ownership of the case. One that falls outside, or that comes before
    // BuildGrids, is freed at once instead of stored.
    if (r < 0 || k < 0 || r >= FSizeInCaseX || k >= FSizeInCaseY || FCases.empty()) {
        XalFree(c);
        return;
    }
    TGameWorldCase*& slot = FCases[size_t(r) * size_t(FSizeInCaseY) + size_t(k)];
    // A case already in the slot is replaced, so running BuildCases again renews the cases but
    // keeps the existing blocks.
    XalFree(slot);
    slot = c;
}

void TGameWorld::BuildCases() {
    if (FCases.empty()) BuildGrids();
    for (TGameWorldCaseBalise*& b : FBlocks)
        if (!b) b = XalNew<TGameWorldCaseBalise>();
    for (int32_t r = 0; r < FSizeInCaseX; ++r)
        for (int32_t k = 0; k < FSizeInCaseY; ++k) TGameWorldCase::CreateInGrid(int16_t(r), int16_t(k), *this);
    // Comes last because it writes into the cases just stored.
    ComputeCaseAltitudes();
}

void TGameWorld::ComputeCaseAltitudes() {
    // Four samples form a cross 0.4 case from the centre, which keeps them inside the case: for a
    // size of 10 they sit at 1 and 9. Each is raised to sea level before averaging, so with the
    // sea at 0, samples of -4, -4, 2 and 2 give 1, not -1.
    const float d = 0.4f * FSizeCase;
    for (TGameWorldCase* c : FCases) {
        if (!c) continue;
        const float cx = c->GetOriginX() + FSizeCaseDiv2, cy = c->GetOriginY() + FSizeCaseDiv2;
        c->SetMeanAltitude((GetAltitudeXY(cx, cy + d) + GetAltitudeXY(cx, cy - d) + GetAltitudeXY(cx + d, cy) +
                            GetAltitudeXY(cx - d, cy)) /
                           4);
    }
}

// This pass and the three after it are forwarded to the context's path-cell service and do nothing
// while none is registered.
void TGameWorld::BuildPathCases() {
    if (IIGameWorldPathCells* p = WorldContext().PathCells) p->BuildPathCases(*this);
}

void TGameWorld::BindMacroBlockGraph() {
    if (IIGameWorldPathCells* p = WorldContext().PathCells) p->BindMacroBlockGraph(*this);
}

void TGameWorld::CreateMacroBlockCache() {
    if (IIGameWorldPathCells* p = WorldContext().PathCells) p->CreateMacroBlockCache(*this);
}

void TGameWorld::ApplyArenaRadius() {
    if (IIGameWorldPathCells* p = WorldContext().PathCells) p->ApplyArenaRadius(*this);
}

TGameWorldCase* TGameWorld::GetCaseChecked(int32_t row, int32_t column) const {
    if (row < 0 || column < 0 || row >= FSizeInCaseX || column >= FSizeInCaseY || FCases.empty()) return nullptr;
    // Cases lie row after row: with 128 columns, row 2, column 5 is entry 261. StoreCase uses the
    // same formula, so both must change together.
    return FCases[size_t(row) * size_t(FSizeInCaseY) + size_t(column)];
}

TGameWorldCaseBalise* TGameWorld::GetBlock(int32_t br, int32_t bc) const {
    if (br < 0 || bc < 0 || br >= FBlockCountX || bc >= FBlockCountY || FBlocks.empty()) return nullptr;
    return FBlocks[size_t(br) * size_t(FBlockCountY) + size_t(bc)];
}

TGameWorldCaseBalise* TGameWorld::GetBlockAt(const TD3DVector& p) const {
    const float s = FSizeCase * kCasesPerBlock;
    // Rounding down sends -0.5 to block -1, where a plain cast would give 0 and accept a point
    // outside.
    const float bx = std::floor(p.x / s), by = std::floor(p.y / s);
    // Written as a negated test so that NaN is refused too; the upper bound keeps the casts to
    // int32_t in range.
    if (!(bx >= 0 && by >= 0 && bx < 1e9f && by < 1e9f)) return nullptr;
    return GetBlock(int32_t(bx), int32_t(by));
}

float TGameWorld::GetAltitudeXY(float x, float y) const {
    // Without a floor, as after ReleaseResources, the answer is the sea level.
    const float a = FPlancher ? FPlancher->GetAltitudeXY(x, y) : FHauteurMer;
    return a < FHauteurMer ? FHauteurMer : a;
}

float TGameWorld::GetAltitudeClamped(float x, float y) const {
    const float a = FPlancher ? FPlancher->GetAltitudeOnFloor(x, y) : FHauteurMer;
    return a < FHauteurMer ? FHauteurMer : a;
}

void TGameWorld::ClampToWorld(TD3DVector& p) const {
    // The negated test also catches NaN, which ends up at 0.1. The margin at the high side matters
    // because IsInside excludes the upper edge. Z is left as it was.
    if (!(p.x >= 0.1f)) p.x = 0.1f;
    if (!(p.y >= 0.1f)) p.y = 0.1f;
    if (p.x >= FWorldSizeX - 0.1f) p.x = FWorldSizeX - 0.1f;
    if (p.y >= FWorldSizeY - 0.1f) p.y = FWorldSizeY - 0.1f;
}

bool TGameWorld::IsInside(const TD3DVector& p) const {
    return p.x >= 0 && p.x < FWorldSizeX && p.y >= 0 && p.y < FWorldSizeY;
}

TBasicCaseTopology* TGameWorld::GetTopologyOfRect(float x1, float y1, float x2, float y2) const {
    // With no usable topology the caller gets a default object, not null, and the divisions below
    // never see a zero count.
    if (!FTopology || FTopology->GetSmallCaseCountX() <= 0 || FTopology->GetSmallCaseCountY() <= 0)
        return XalNew<TBasicCaseTopology>();
    const float sx = FWorldSizeX / float(FTopology->GetSmallCaseCountX());
    const float sy = FWorldSizeY / float(FTopology->GetSmallCaseCountY());
    // The small subtraction keeps a rectangle ending exactly on a border out of the next small
    // case. With small cases of 10, a span from 0 to 20 gives 0 to 1, as 1.995 rounds down to 1.
    return FTopology->GetRectTopology(int32_t(std::floor(x1 / sx)), int32_t(std::floor(y1 / sy)),
                                      int32_t(std::floor(x2 / sx - 0.005f)), int32_t(std::floor(y2 / sy - 0.005f)));
}

const char* TGameWorld::PathTopologyNameOf(const TBasicCaseTopology& t) {
    // The order decides for mixed ground: sea wins over steep slope, steep over gentle, and plain
    // is what remains.
    if (t.IsMer()) return "Mer";
    if (t.IsPenteForte()) return "PenteForte";
    if (t.IsPenteFaible()) return "PenteFaible";
    return "Plaine";
}

bool TGameWorld::IsExpandedAtBuild(const TBasicCaseTopology& t) {
    return !t.IsPure() && (t.IsPenteFaible() || t.IsPlaine());
}

bool TGameWorld::IsBeyondArenaRadius(int32_t row, int32_t column) const {
    // Measured from the case's centre to the world's centre. On a 128 by 128 grid, row 0, column
    // 64 lies about 63.502 cases away and is beyond the 63.5 radius; row 1 of that column is
    // within it.
    const float dx = (float(row) + 0.5f) * FSizeCase - FWorldSizeX / 2;
    const float dy = (float(column) + 0.5f) * FSizeCase - FWorldSizeY / 2;
    return std::sqrt(dx * dx + dy * dy) > FRayonArene;
}

bool TGameWorld::IsCornerPocket(int32_t row, int32_t column) {
    // Fixed row and column indices, not derived from the map: a grid of another size is tested
    // against the same positions.
    static constexpr int16_t kPockets[24][2] = {
        {17, 17}, {17, 18}, {18, 17}, {18, 18}, {19, 18}, {18, 19},        // low X, low Y
        {17, 110}, {17, 109}, {18, 108}, {18, 109}, {18, 110}, {19, 109},  // low X, high Y
        {110, 18}, {109, 17}, {110, 17}, {109, 18}, {109, 19}, {108, 18},  // high X, low Y
        {110, 110}, {110, 109}, {109, 110}, {109, 109}, {108, 109}, {109, 108}};
    for (const auto& p : kPockets)
        if (p[0] == row && p[1] == column) return true;
    return false;
}

void TGameWorld::ReleaseResources() {
    TWorldContext& ctx = WorldContext();
    for (TGameWorldCase*& c : FCases) XalFreeAndNil(c);
    FCases.clear();
    for (TGameWorldCaseBalise*& b : FBlocks) XalFreeAndNil(b);
    FBlocks.clear();
    if (FPlancher) {
        // The database lets go of the floor before it is killed, so its name no longer leads to
        // it.
        if (TQDLDatabase* db = TQDLDatabase::Global()) db->ForgetObject(FPlancher);
        // The link back to this world is cut before Kill, while both objects still exist.
        FPlancher->DetachFromGameWorld();
        FPlancher->Kill();
        // Cleared only if it still points to this floor, so a newer world's floor stays in place;
        // the world pointer below follows the same rule.
        if (ctx.WorldFloor == FPlancher) ctx.WorldFloor = nullptr;
        FPlancher = nullptr;
    }
    XalFreeAndNil(FTopology);
    if (TQDLDatabase* db = TQDLDatabase::Global()) db->ForgetObject(this);
    if (ctx.GameWorld == this) ctx.GameWorld = nullptr;
    TSuperXalObject::ReleaseResources();
}
