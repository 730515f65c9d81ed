/*
 * Fills an arena's stands with animated spectators, one particle per seat. The launcher turns its
 * data into seat matrices, either given directly or read from named meshes, and creates an order
 * for each launch. On its first step the order finds the particle son it runs on, seats the crowd
 * there and enrols itself with the arena switch; from then on it passes on mood changes, advances
 * the animations and slows down while the crowd is out of view. The switch is a single shared
 * object that hides or shows every enrolled crowd and gives its current state to crowds launched
 * later.
 */
#include "render/world/crowd/ArenaCrowd.h"

#include <algorithm>
#include <cmath>

#include "app/tasks/TaskControler.h"
#include "foundation/containers/FormationListBase.h"
#include "foundation/containers/NewList.h"
#include "foundation/containers/XalList.h"
#include "foundation/text/NewStringList.h"
#include "platform/Dialog.h"
#include "platform/Random.h"
#include "qdl/model/XALBObjects.h"
#include "render/scene/mesh/XalXFile.h"
#include "render/scene/meshcache/LodContainer.h"
#include "render/scene/meshcache/NewXalXFile.h"
#include "render/scene/visibility/BoundingVolume.h"
#include "render/world/RenderWorldContext.h"
#include "render/world/crowd/CrowdMood.h"
#include "render/world/particles/MobileSonParticule.h"
#include "render/world/particles/Particule.h"
#include "render/world/terrain/GameWorld_NewDalle3D_BigASE.h"
#include "world/mobiles/Mobile.h"
#include "world/mobiles/VisibleSons.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TParticule_Launcher_GroupeCoherentArene)
void TParticule_Launcher_GroupeCoherentArene::BindProperties(TPropertyBinder<TParticule_Launcher_GroupeCoherentArene>& b) {
    using C = TParticule_Launcher_GroupeCoherentArene;
    // Only the two lists are marked owned; the terrain description and the mood are plain
    // references to objects held elsewhere.
    b.prop("DummyNameList", &C::DummyNameList).owned();
    b.prop("XalBMatrix4x4List", &C::XalBMatrix4x4List).owned().items(TXalItemOwnership::Owns);
    b.prop("RefreshRate", &C::RefreshRate);
    b.prop("GameWorldCarac", &C::GameWorldCarac);
    b.prop("GroupeCoherentAreneHumeur", &C::GroupeCoherentAreneHumeur);
}
XAL_IMPLEMENT_CLASS(TOrder_NewEffet_WithTimerForParticule_Launcher_GroupeCoherentArene)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TArenaSwitch)
void TArenaSwitch::BindProperties(TPropertyBinder<TArenaSwitch>& b) {
    // Bound through the setter, so a change made by property also reaches the crowds already
    // seated.
    b.prop("Hidden", &TArenaSwitch::GetHidden, &TArenaSwitch::SetHidden);
}

namespace {
// Spectators beyond the seats' box still count as in view this far out (the sprites are large
// and the stands are seen from above).
constexpr float kCrowdMarginXY = 2500, kCrowdMarginZ = 500;

// A float represents every integer up to 2^24 exactly, so a draw below that bound is never rounded
// up to 1: 16777215 / 16777216 stays under it.
float CrowdRandom01() { return float(XalVisualRandom(1 << 24)) / float(1 << 24); }

// Zero without a task controller, which leaves the animations where they are.
float CrowdTurnDuration() {
    const TTaskControler* t = TaskControler();
    return t ? t->GetDureeTourPrecedentEnSec() : 0.0f;
}

// The node matrix of a mesh's first frame; false when the mesh is unknown.
bool CrowdSeatFromMesh(const std::string& name, TD3DMatrix& out) {
    TNewXalXFile_LodContainer_Dico* dico = TNewXalXFile_LodContainer_Dico::Global();
    TNewXalXFile_LodContainer* c = dico && !name.empty() ? dico->GetContainer(name) : nullptr;
    if (!c) return false;
    // The reference holds the container while its first frame is read. The matrix is copied out
    // before the release, and `out` is left untouched on failure.
    c->AddRef();
    TNewXalXFile* asset = c->GetXFile();
    TXalXFile* frame = asset && asset->GetFrameCount() > 0 ? asset->GetFrameXFile(0) : nullptr;
    if (frame) out = frame->Published_RepereLocal;
    c->ReleaseRef();
    return frame != nullptr;
}
}  // namespace

// ---- the launcher ----
void TParticule_Launcher_GroupeCoherentArene::XalLoaded() {
    TEffetDescriptorTerminal::XalLoaded();
    // Matrices supplied by the data take precedence: the names are read only when no matrix list
    // came with the object.
    if (!DummyNameList && !XalBMatrix4x4List) DummyNameList = XalNew<TNewStringList>();
    if (!XalBMatrix4x4List) {
        XalBMatrix4x4List = XalNew<TNewList>();
        FSeatsPending = true;
        PrepareSeats();
    }
}

void TParticule_Launcher_GroupeCoherentArene::PrepareSeats() {
    if (!FSeatsPending) return;
    // Cleared before the loop, so the names are resolved once and a missing mesh is reported once,
    // however many launches call this again.
    FSeatsPending = false;
    for (int i = 0; DummyNameList && i < DummyNameList->GetCount(); ++i) {
        const std::string& name = DummyNameList->GetString(i);
        TD3DMatrix m;
        // A seat whose mesh is missing is left out rather than put at the arena's origin.
        if (!CrowdSeatFromMesh(name, m)) {
            platform::ShowDialog(platform::TDialogIcon::Warning, platform::TDialogButtons::Ok, "",
                                 "Siege introuvable [" + name + "] dans l'objet [" + GetQDLName(this) + "] de type [" +
                                     ClassName() + "]");
            continue;
        }
        // Skipped seats leave no gap: with three names and the second one missing, the list holds
        // two matrices, so a seat index is not a name index.
        XalBMatrix4x4List->Add(TXALBMatrix4x4::CreateValue(m));
    }
}

int32_t TParticule_Launcher_GroupeCoherentArene::GetSeatCount() const {
    return XalBMatrix4x4List ? XalBMatrix4x4List->GetCount() : 0;
}

void TParticule_Launcher_GroupeCoherentArene::SeatMatrix(int32_t i, TD3DMatrix& out) const {
    auto* seat = XalBMatrix4x4List ? dynamic_cast<TXALBMatrix4x4*>(XalBMatrix4x4List->GetItem(i)) : nullptr;
    out = seat ? seat->FValue : kIdentityMatrix;
    if (!GameWorldCarac) return;
    const TGameWorld_Arene& a = *GameWorldCarac;
    const float k = a.Scale;
    TD3DMatrix scaled;
    // The seat is scaled first and moved afterwards, so the offset itself is not scaled: a seat at
    // x = 10 with Scale 2 and a summed x origin of 100 ends at 120. The height uses the model's
    // origin alone.
    MatrixMultiply(MatrixScaling(k, k, k), out, scaled);
    MatrixMultiply(MatrixTranslation(a.OrigineX + a.OrigineOfModelX, a.OrigineY + a.OrigineOfModelY, a.OrigineOfModelZ),
                   scaled, out);
}

void TParticule_Launcher_GroupeCoherentArene::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order,
                                                           TEffetContextParam* context, TSuperXalObject* param) {
    (void)owner, (void)context, (void)param;
    PrepareSeats();
    auto* o = TOrder_NewEffet_WithTimerForParticule_Launcher_GroupeCoherentArene::Create(order, this, RefreshRate,
                                                                                        Priorite);
    o->SetNonPausable(NonPausable);
}

void TParticule_Launcher_GroupeCoherentArene::ReleaseResources() {
    XalReleaseOwnedProperties(this, StaticClass());
    // Reads the slot directly instead of calling GetInstance, which would create a switch during
    // release. This empties the whole register, the orders of other launchers included.
    if (TArenaSwitch* s = RenderWorldContext().ArenaSwitch) s->ClearOrders();
    TEffetDescriptorTerminal::ReleaseResources();
}

// ---- the crowd order ----
TOrder_NewEffet_WithTimerForParticule_Launcher_GroupeCoherentArene*
TOrder_NewEffet_WithTimerForParticule_Launcher_GroupeCoherentArene::Create(
    TContainerOrder* pere, TParticule_Launcher_GroupeCoherentArene* launcher, int32_t refreshRate, int32_t numero) {
    auto* o = CreateTimed<TOrder_NewEffet_WithTimerForParticule_Launcher_GroupeCoherentArene>(pere, 1000000.0f, numero);
    o->FLauncher = launcher;
    // The mood object is taken once, at creation; what it currently points to is asked again in
    // ApplyAvancement, so mood changes still reach a running crowd.
    o->FHumeur = launcher ? launcher->GroupeCoherentAreneHumeur : nullptr;
    o->FRefreshRate = refreshRate;
    return o;
}

void TOrder_NewEffet_WithTimerForParticule_Launcher_GroupeCoherentArene::Seat() {
    const TD3DMatrix& root = FSon->GetMobilePosition() ? FSon->GetMobilePosition()->GetMatrixRef() : kIdentityMatrix;
    TD3DMatrix toSon;
    // Seat matrices are in arena space while particles are placed relative to the son, so each is
    // brought back through the inverse of the son's own matrix.
    MatrixInverse(root, toSon);
    TD3DVector lo{0, 0, 0}, hi{0, 0, 0};
    const int32_t n = FLauncher ? FLauncher->GetSeatCount() : 0;
    for (int32_t i = 0; i < n; ++i) {
        auto* p = XalNew<TParticule_Commandable>(kVecZero);
        // A random starting point keeps the spectators from moving in unison.
        p->SetAnimationPosition(CrowdRandom01());
        p->Size = 1.0f;
        p->Age = 0;
        p->Started = true;
        TD3DMatrix seat;
        FLauncher->SeatMatrix(i, seat);
        MatrixMultiply(toSon, seat, p->Matrix);
        p->AnimationIndex = 0;
        p->Colour = 0xFFFFFFFFu;
        const TD3DVector at = p->GetPosition();
        // The first seat sets both corners; otherwise the zero they start from would stretch the
        // box to the son's origin. With no seats the box is just the margins around that origin.
        if (i == 0) lo = hi = at;
        lo = {std::min(lo.x, at.x), std::min(lo.y, at.y), std::min(lo.z, at.z)};
        hi = {std::max(hi.x, at.x), std::max(hi.y, at.y), std::max(hi.z, at.z)};
        FSon->AddParticle(p);
    }
    TArenaSwitch* sw = TArenaSwitch::GetInstance();
    sw->Register(this);
    const TD3DVector boxLo{lo.x - kCrowdMarginXY, lo.y - kCrowdMarginXY, lo.z - kCrowdMarginZ};
    const TD3DVector boxHi{hi.x + kCrowdMarginXY, hi.y + kCrowdMarginXY, hi.z + kCrowdMarginZ};
    // Without the arena scene (tools, tests) the son keeps the visibility it had.
    CreateSceneVisibilityManager(FSon, TOrientedBoundingBox::Create(boxLo, boxHi));
    // A crowd launched while the switch is on starts hidden, since SetHidden only reached those
    // enrolled at that time.
    FSon->SetHidden(sw->GetHidden());
}

void TOrder_NewEffet_WithTimerForParticule_Launcher_GroupeCoherentArene::FirstStep() {
    FSon = dynamic_cast<TMobileSonParticule*>(TSuperOrder_NewEffet::FindEffetSupport(this));
    if (!FSon || !FLauncher) {
        // Step finds the missing son or launcher and ends the order, so that cleanup is written in
        // one place.
        Step();
        return;
    }
    Seat();
    FSon->AttachTimedOrder(this);
    ApplyAvancement(0);
    // The call above can end the order, after which the base class must not go on with it.
    if (IsOrderGone(this)) return;
    TOrder_NewEffet_WithTimer::FirstStep();
}

void TOrder_NewEffet_WithTimerForParticule_Launcher_GroupeCoherentArene::Step() {
    // Nothing to drive: a launch on a mobile that is no particle son, or one that died.
    if (!FSon || !FSon->IsXalAlive() || FSon->IsDying() || !FLauncher) {
        // SetHidden skips an order without a son, so a finished order still enrolled does no harm
        // there.
        FSon = nullptr;
        StopTimer();
        Finish();
        return;
    }
    TOrder_NewEffet_WithTimer::Step();
}

void TOrder_NewEffet_WithTimerForParticule_Launcher_GroupeCoherentArene::ApplyAvancement(float avancement) {
    (void)avancement;
    TComportementGroupeCoherentArene* c = FHumeur ? FHumeur->GetAssociatedComportement() : nullptr;
    // Applied only on a change. Losing the behaviour is remembered too, so the same one coming
    // back is applied again.
    if (c != FLastComportement) {
        FLastComportement = c;
        if (c) c->Apply(FSon);
    }
    const bool visible = FSon->IsVisible();
    // With FRefreshRate 5 the countdown is set to 5 and falls to 4 in the same call, reaching 0
    // after four more, so the work is done on every fifth call. A rate of 0 or 1 does it on each
    // call.
    if (FCountdown <= 0) {
        FCountdown = FRefreshRate;
        if (visible) {
            FSon->SetSuspended(false);
            const float dt = CrowdTurnDuration();
            for (TXalListNode* n = FSon->GetParticles() ? FSon->GetParticles()->Head() : nullptr; n; n = n->GetNext()) {
                auto* p = static_cast<TParticule*>(n);
                // Every spectator draws a new speed at each refresh, between 13 / 20 = 0.65 and 26
                // / 20 = 1.3 per second, so neighbours drift apart.
                p->SetAnimationPosition(p->AnimationPosition + (13 + 13 * CrowdRandom01()) * dt / 20);
            }
        } else {
            FSon->SetSuspended(true);
        }
    }
    --FCountdown;
    if (visible) {
        FTurnPeriod = 1;
        FPeriodInSeconds = false;
    } else {
        // The random part, up to about 2 on top of 3, spreads out the wake-ups of crowds that left
        // the view together.
        SleepIfInvisible(FSon, 3 + float(XalVisualRandom(200)) / 100.0f);
    }
}

void TOrder_NewEffet_WithTimerForParticule_Launcher_GroupeCoherentArene::OnMobileVisibilityChanged() {
    WakeUpWhenVisible(FSon);
}

// ---- the switch ----
TArenaSwitch* TArenaSwitch::GetInstance() {
    // A reference to the context's slot, so the assignment below fills the slot itself.
    TArenaSwitch*& s = RenderWorldContext().ArenaSwitch;
    if (!s) s = XalNew<TArenaSwitch>();
    return s;
}

void TArenaSwitch::ReleaseInstance() {
    // The slot is emptied by ReleaseResources, so a later GetInstance makes a new switch.
    if (TArenaSwitch* s = RenderWorldContext().ArenaSwitch) XalFree(s);
}

void TArenaSwitch::AfterConstruction() {
    TSuperXalObject::AfterConstruction();
    FOrders = XalNew<TKillableList>();
}

void TArenaSwitch::ReleaseResources() {
    // Compared with this object first, so releasing another instance would not empty the slot of
    // the one in use.
    if (RenderWorldContext().ArenaSwitch == this) RenderWorldContext().ArenaSwitch = nullptr;
    XalFreeAndNil(FOrders);
    TSuperXalObject::ReleaseResources();
}

void TArenaSwitch::Register(TOrder_NewEffet_WithTimerForParticule_Launcher_GroupeCoherentArene* order) {
    // An order enrolled twice is kept once.
    if (FOrders && order) FOrders->AddUnique(order);
}

void TArenaSwitch::ClearOrders() {
    if (FOrders) FOrders->Clear();
}

int32_t TArenaSwitch::GetOrderCount() const { return FOrders ? FOrders->Count() : 0; }

void TArenaSwitch::SetHidden(bool hidden) {
    // Stored before the list is looked at, because Seat reads it for crowds still to come.
    FHidden = hidden;
    if (!FOrders) return;
    for (FOrders->First(); !FOrders->IsDone(); FOrders->Next()) {
        auto* o = dynamic_cast<TOrder_NewEffet_WithTimerForParticule_Launcher_GroupeCoherentArene*>(FOrders->GetCurrent());
        // An enrolled order may have lost its son, or the son may have died before the order's
        // next step noticed.
        if (o && o->GetSon() && o->GetSon()->IsXalAlive()) o->GetSon()->SetHidden(hidden);
    }
}
