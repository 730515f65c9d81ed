// Big fights: N foot soldiers a side (N = 25 … 1,000) in a melee on a generated open arena, one
// a case, red and blue in a checkerboard, so every soldier has enemies all around it within
// sight, at the same density whatever N. Red is the local player's camp, as in a player's match. Each soldier decides twice a
// second (staggered over the turns), and before deciding runs what the AI decider runs
// (ScanBeforeDecision: the enemy scan and the vision pass, each when its facade says it is time).
//
// The reference scans the same units on the same turns with a plain uniform grid of the
// units (rebuilt every turn, four cases a cell) and typed records made once (no interface look-up
// in the loop), under the same rules: candidates, hostility, vision and reaction radii, the line of
// sight over the ground, the categories and "does that enemy hold me in reach". The vision pass
// has no plain counterpart: both sides run the game's own. The answers are compared at every scan
// of a checking run (the facade's six category lists and the enemy-found flag against the
// reference's); the figures come from paired rounds, each side in a fresh process from the same
// warmed-up match, its own releases timed.
//
// Printed per N: ms per turn of ours and of the reference, their ratio, malloc calls per turn of
// ours after the warm-up, and the goal: 1,000 a side within 10 ms a turn on one core, cost linear
// in N, no allocation per turn.
//
// The whole turn (BM_BigFightTurn): the same melee, each soldier with the demo fighters' decision
// tree (move, flee, three shoot lists, approach, keep to the order) and a decider, and the turn is
// all of it: the clock and the moves, then every decider due deciding (its scan, its choice and
// what the choice does). N = 0 is the same turn on the empty arena. Printed per N: ms per turn,
// the cost per unit-turn beyond N = 0, and its growth from the size before (1.0 is linear).
//
// The duel's whole turn (BM_DuelTurn): the program itself plays the duel map, the computer in
// both camps, with N more foot soldiers a side (-ExtraSoldiers=N: ranks behind each camp's own),
// and everything a turn does is timed: the rules, the AI, the moves, the effects. Each round runs
// a short and a long match back to back in fresh processes and temporary folders; the difference
// of their processor time over the difference of their turns is a turn without the start-up.
// The turns timed are 1,200 to 1,400: the arena closes in at 1,200 and the camps meet; before
// that the ranks stand apart and a turn costs little whatever N.
// Printed per N as for the arena, N = 0 being the duel as the map plays it.
#include <benchmark/benchmark.h>

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/world/grid/FlatWorld.h"
#include "bench/BenchPairedRounds.h"
#include "bench/BenchVargantsRun.h"
#include "effects/EffectsClasses.h"
#include "effects/types/TypeWarrior.h"
#include "foundation/containers/NewList.h"
#include "foundation/containers/PointerIndexMap.h"
#include "foundation/containers/XalList.h"
#include "foundation/memory/XalGC.h"
#include "foundation/object/XalCast.h"
#include "foundation/services/CFFlags.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/parsing/QDLParser.h"
#include "render/core/RenderCoreClasses.h"
#include "render/scene/RenderSceneClasses.h"
#include "render/world/RenderWorldClasses.h"
#include "units/UnitsClasses.h"
#include "units/ai/Decideur.h"
#include "units/ai/DecisionDescriptor.h"
#include "units/combat/SoldatCarac.h"
#include "units/factories/WarriorKreator.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "world/WorldClasses.h"
#include "world/WorldContext.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/grid/GameWorld.h"
#include "world/grid/HighFieldCarac.h"
#include "world/grid/MapInfo.h"
#include "world/movement/EnnemyScanner.h"
#include "world/movement/GameWorldIterators.h"
#include "world/movement/ScannerTree.h"
#include "world/path/PathCaseTypes.h"
#include "world/path/PathControlerCase.h"
#include "world/quadtree/QuadTree.h"
#include "world/units/Camp.h"

// ---- malloc calls, counted where no sanitizer owns malloc ----
#if defined(__SANITIZE_ADDRESS__)
#define XAL_BIG_FIGHT_COUNTS_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define XAL_BIG_FIGHT_COUNTS_MALLOC 0
#endif
#endif
#ifndef XAL_BIG_FIGHT_COUNTS_MALLOC
#define XAL_BIG_FIGHT_COUNTS_MALLOC 1
#endif

namespace {
std::atomic<long> gMallocCalls{0};
// BIG_FIGHT_MALLOC_TRAP=1 (under a debugger): a trap at each allocation of a timed turn.
std::atomic<bool> gTrapMallocs{false};
}  // namespace

#if XAL_BIG_FIGHT_COUNTS_MALLOC
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void* malloc(size_t n) {
    gMallocCalls.fetch_add(1, std::memory_order_relaxed);
    if (gTrapMallocs.load(std::memory_order_relaxed)) std::raise(SIGTRAP);
    return __libc_malloc(n);
}
void* calloc(size_t a, size_t b) {
    gMallocCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(a, b);
}
void* realloc(void* p, size_t n) {
    gMallocCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}
void* aligned_alloc(size_t align, size_t n) {
    gMallocCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(align, n);
}
int posix_memalign(void** out, size_t align, size_t n) {
    gMallocCalls.fetch_add(1, std::memory_order_relaxed);
    void* p = __libc_memalign(align, n);
    if (!p) return 12;  // ENOMEM
    *out = p;
    return 0;
}
}
#endif

namespace {

constexpr double kTurnSeconds = 0.05;
constexpr int kDecisionTurns = 10;  // twice a second
// 15 s: every soldier has scanned 30 times, the alarms are up, and the lists and their member
// counts have grown to the most they hold (a list grows only past its largest; at 1,000 a side the
// last of that growth comes after about 13 s).
constexpr int kWarmUpTurns = 300;
constexpr int kTimedTurns = 40;
constexpr int kWorldCases = 128;
constexpr int kRounds = 7;

// ---- the arena ----

struct TArena {
    TCFFlags* Flags = nullptr;
    TQDLDatabase* Db = nullptr;
    TMapInfo* Map = nullptr;
    TGameWorld* World = nullptr;
    TCamp* Red = nullptr;
    TCamp* Blue = nullptr;
    TTypeWarrior* Type = nullptr;
    std::vector<TUnitBaliseWarrior*> Units;
    std::vector<TD3DVector> Posts;  // where each soldier sways about
    std::vector<TUnitBaliseIntelligenceDecideur*> Deciders;  // the whole turn's, one a soldier
    int Turn = 0;
};

TGameWorld* OpenArena(TMapInfo*& map) { return CreateFlatTestWorld(map, kWorldCases); }

TNewList* Categories(std::initializer_list<TUnitIACategory*> items) {
    auto* l = XalNew<TNewList>();
    for (TUnitIACategory* c : items) l->Add(c);
    return l;
}

// The demo fighters' decision tree.
TDecisionDescriptor* DemoTree() {
    auto* root = XalNew<TDecisionDescriptorPriorite>();
    root->DecisionDescriptorList = XalNew<TNewList>();
    auto add = [&](TDecisionDescriptor* d) { root->DecisionDescriptorList->Add(d); };
    add(XalNew<TDecisionDescriptorMove>());
    auto* flee = XalNew<TDecisionDescriptorFuitMenace>();
    flee->DistanceEnCasePourFuite = 3;
    flee->DistanceEnCasePourRetour = 6;
    add(flee);
    for (TDecisionDescriptorAvecPorteeTir* shoot : std::initializer_list<TDecisionDescriptorAvecPorteeTir*>{
             XalNew<TDecisionDescriptorTirCiblePrioritaireEnVisionDirecte>(),
             XalNew<TDecisionDescriptorTirCiblePreferentielleEnVisionDirecte>(),
             XalNew<TDecisionDescriptorTirCibleMoyenneEnVisionDirecte>()}) {
        shoot->PorteeTirEnCase = 5;
        add(shoot);
    }
    auto* approach = XalNew<TDecisionDescriptorApprocheCibleMoyenneEnVisionIndirecte>();
    approach->PorteeTirEnCase = 5;
    approach->SelectHorsDePortee = true;
    add(approach);
    add(XalNew<TDecisionDescriptorMoveAndAttackAlwaysTrue>());
    return root;
}

// The demo's foot soldier: vision 8 cases, reaction 6, direct fire; prefers champions, fights
// infantry, avoids buildings. With `decides`, the demo fighters' decision tree too.
TTypeWarrior* FootSoldier(bool decides) {
    auto* champion = XalNew<TUnitIACategory>();
    auto* infantry = XalNew<TUnitIACategory>();
    auto* building = XalNew<TUnitIACategory>();
    auto* type = XalNew<TTypeWarrior>();
    type->WarriorKreator = TWarriorKreator::FindKreatorByName("WKMarine");
    auto* carac = XalNew<TSoldatCarac>();
    carac->PV = 40;
    carac->Detectable = carac->Visualisable = carac->Blessable = carac->Selectionnable = true;
    type->SoldatCarac = carac;
    type->UnitIACategory = infantry;
    auto* scanner = XalNew<TScannerDescriptor>();
    scanner->AltitudeDeVision = 170;
    scanner->DistanceDeVisionFOW = 8;
    scanner->DistanceDeVisionReaction = 6;
    scanner->TirDirect = true;
    scanner->ScannerAnalysor = XalNew<TScannerAnalysor>();
    scanner->ScannerAnalysor->UnitIACategoryPreferentielleList = Categories({champion});
    scanner->ScannerAnalysor->UnitIACategoryMoyenneList = Categories({infantry});
    scanner->ScannerAnalysor->UnitIACategoryAEviterList = Categories({building});
    type->ScannerDescriptor = scanner;
    if (decides) {
        auto* micro = XalNew<TIAMicroDescriptor>();
        micro->DecisionDescriptor = DemoTree();
        type->IAMicroDescriptor = micro;
    }
    return type;
}

// The melee: both armies on one square of the arena, one soldier a case, red and blue in a
// checkerboard, the square growing with N, so that each soldier has enemies all around within
// sight and the density is the same at every N.
void RaiseArmies(TArena& a, int perSide) {
    const int side = int(std::ceil(std::sqrt(2.0 * perSide)));
    const float size = a.World->GetSizeCase();
    const int first = (kWorldCases - side) / 2;
    int red = 0, blue = 0;
    for (int r = 0; r < side + 1 && (red < perSide || blue < perSide); ++r)
        for (int c = 0; c < side + 1 && (red < perSide || blue < perSide); ++c) {
            const bool isRed = (r + c) % 2 == 0;
            if (isRed ? red >= perSide : blue >= perSide) continue;
            (isRed ? red : blue)++;
            const TD3DVector at{(float(first + r) + 0.5f) * size, (float(first + c) + 0.5f) * size, 600};
            TCamp* camp = isRed ? a.Red : a.Blue;
            auto* u =
                static_cast<TUnitBaliseWarrior*>(a.Type->CreateUnit(at, WorldContext().WorldFloor, nullptr, camp));
            u->SetFacadeEnnemyScanner(XalNew<TFacadeEnnemyScanner>(u));
            if (a.Type->IAMicroDescriptor) {
                CreateDeciderForUnit(u, false);
                a.Deciders.push_back(XalCast<TUnitBaliseIntelligenceDecideur>(u->GetDecider()));
                if (a.Deciders.back()) a.Deciders.back()->SetBehaviourActive(true);
            }
            a.Units.push_back(u);
            a.Posts.push_back(at);
        }
}

// A turn of the clock. The soldiers sway to and fro along the front, 0.4 case either way over
// 8 s, so that they move as fighters do (a soldier that moved scans sooner) and cross cases.
void StepTurn(TArena& a) {
    ++a.Turn;
    a.Flags->FGameTime += kTurnSeconds;
    ++a.Flags->FTurnNumber;
    StepXalGCForKillObject();
    const float size = a.World->GetSizeCase();
    for (size_t i = 0; i < a.Units.size(); ++i) {
        const double phase = 2 * M_PI * (a.Turn / 160.0 + double(i) * 0.37);
        TD3DVector p = a.Posts[i];
        p.y += 0.4f * size * float(std::sin(phase));
        a.Units[i]->SetPosition(p);
    }
}

bool DecidesThisTurn(const TArena& a, size_t i) { return (size_t(a.Turn) + i) % kDecisionTurns == 0; }

// One turn of ours: the deciders due run the game's scan step. Answers the CPU seconds of the
// scans (the clock's turn, the moves included, is the same on both sides and not counted).
double OurTurn(TArena& a) {
    StepTurn(a);
    const double start = CpuSeconds();
    for (size_t i = 0; i < a.Units.size(); ++i)
        if (DecidesThisTurn(a, i)) ScanBeforeDecision(a.Units[i]);
    return CpuSeconds() - start;
}

// One whole turn: the clock and the moves, then the deciders due decide. Answers its CPU seconds.
double WholeTurn(TArena& a) {
    const double start = CpuSeconds();
    StepTurn(a);
    for (size_t i = 0; i < a.Deciders.size(); ++i)
        if (a.Deciders[i] && DecidesThisTurn(a, i)) a.Deciders[i]->Decide();
    return CpuSeconds() - start;
}

TArena* BuildArena(int perSide, bool decides = false) {
    static bool registered = false;
    if (!registered) {
        RegisterClassesUpToUnits();
        CreateXalGCSingletons();
        EnsurePathCaseTypes();
        if (!TQDLParser::Global()) XalNew<TQDLParser>();
        CreateAllKreators();
        TScannerTree::BuildTree(XalNew<TScannerTreeRoot>(), 30, 30);
        registered = true;
    }
    auto* a = new TArena;
    a->Flags = XalNew<TCFFlags>();
    a->Flags->FGameTime = 100;
    a->Db = XalNew<TQDLDatabase>();
    ResetUnitXalList();
    TCamp::InitCamps();
    a->Red = TCamp::CreateNamed("Rouge", 0xFFFF0000u);
    a->Blue = TCamp::CreateNamed("Bleu", 0xFF0000FFu);
    for (TCamp* c : {a->Red, a->Blue}) c->CreateQuadTrees(10, 10, 10, 10, 10);
    WorldContext().LocalCamp = a->Red;
    a->World = OpenArena(a->Map);
    a->Type = FootSoldier(decides);
    RaiseArmies(*a, perSide);
    for (int t = 0; t < kWarmUpTurns; ++t)
        if (decides) WholeTurn(*a);
        else OurTurn(*a);
    return a;
}

// ---- the reference ----

enum TRefList { kPrefReach, kPrefSeen, kMoyReach, kMoySeen, kAvoidReach, kAvoidSeen, kRefLists };

const TFacadeEnnemyScanner::TListe kFacadeListOf[kRefLists] = {
    TFacadeEnnemyScanner::PreferentielleAPortee, TFacadeEnnemyScanner::PreferentielleVue,
    TFacadeEnnemyScanner::MoyenneAPortee,        TFacadeEnnemyScanner::MoyenneVue,
    TFacadeEnnemyScanner::AEviterAPortee,        TFacadeEnnemyScanner::AEviterVue};

struct TRefAnswer {
    std::vector<int> Lists[kRefLists];
    bool Found = false;
    void Clear() {
        for (std::vector<int>& l : Lists) l.clear();
        Found = false;
    }
};

// A plain scan: typed records made once, a uniform grid of the units rebuilt every turn.
class TReferenceScan {
public:
    TReferenceScan(TArena& arena) : FArena(arena), FWorld(arena.World) {
        FSize = FWorld->GetSizeCase();
        FCellsX = (FWorld->GetSizeInCaseX() + 3) / 4;
        FCellsY = (FWorld->GetSizeInCaseY() + 3) / 4;
        for (TUnitBaliseWarrior* u : arena.Units) {
            TRecord r;
            r.Unit = u;
            r.Scanner = u;
            r.Warrior = u;
            r.Facade = u->GetFacadeEnnemyScanner();
            r.HasParams = u->GetScannerParams(r.Params);
            r.Height = r.HasParams ? r.Params.AltitudeDeVision : 0.2f * FSize;
            r.Category = u->GetUnitIACategory();
            FIndex.Set(u, int32_t(FRecords.size()));
            FRecords.push_back(std::move(r));
        }
        FCellStart.assign(size_t(FCellsX * FCellsY + 1), 0);
        FAnswers.resize(FRecords.size());
        // Who holds whom in reach, as the facades stand now.
        FInReach.resize(FRecords.size());
        for (size_t i = 0; i < FRecords.size(); ++i) FillInReachFromFacade(i);
    }

    // Per turn: every unit's state and place, filed into the grid by a counting sort.
    void Rebuild() {
        std::fill(FCellStart.begin(), FCellStart.end(), 0);
        for (TRecord& r : FRecords) {
            TUnitBaliseWarrior* u = r.Unit;
            r.Standing = !u->IsDying() && !u->IsXalDead() && u->TunitBalise::IsShown();
            u->GetPosition(r.Position);
            r.Camp = u->GetCamp();
            r.Neutral = dynamic_cast<TCampNeutre*>(r.Camp) != nullptr;
            r.Row = FWorld->CaseIndexOf(r.Position.x);
            r.Column = FWorld->CaseIndexOf(r.Position.y);
            r.Cell = (r.Row / 4) * FCellsY + r.Column / 4;
            r.Blessable = r.Scanner->IsBlessable();
            r.Detectable = r.Warrior->IsDetectable();
            ++FCellStart[size_t(r.Cell) + 1];
        }
        for (size_t c = 1; c < FCellStart.size(); ++c) FCellStart[c] += FCellStart[c - 1];
        FCellUnits.resize(FRecords.size());
        FFill.assign(FCellStart.begin(), FCellStart.end() - 1);
        for (size_t i = 0; i < FRecords.size(); ++i) FCellUnits[size_t(FFill[size_t(FRecords[i].Cell)]++)] = int(i);
    }

    // The scan of unit i; `mirror` answers "does j hold i in reach" from this object's own last
    // answers and leaves its marks, else it answers from the facades and leaves no trace (the
    // checking run's reference answers just before our scan, which leaves them).
    void Scan(size_t self, bool mirror, TRefAnswer& out) {
        FEffects = mirror;
        out.Clear();
        TRecord& me = FRecords[self];
        TCamp* camp = me.Camp;
        const double now = FArena.Flags->FGameTime;
        const TD3DVector at = me.Position;
        // The radii, as the scanner loads them.
        float eyeAltitude = me.Params.AltitudeDeVision;
        int32_t vision = me.Params.DistanceDeVisionFOW, reaction = me.Params.DistanceDeVisionReaction;
        if (camp && camp->GetAlarmQuadTree() &&
            camp->GetAlarmQuadTree()->IsMarkedAround(FWorld->CaseIndexOf(at.x), FWorld->CaseIndexOf(at.y), now - 10)) {
            vision += 4;
            reaction += 4;
        }
        vision = int32_t(me.Scanner->ApplyLimiteDistanceDeVisionFOW(float(vision)));
        reaction = int32_t(me.Scanner->ApplyLimiteDistanceDeVisionReaction(float(reaction)));
        const float eyeZ = eyeAltitude + at.z;
        const TD3DVector eye{at.x, at.y, eyeZ};
        const bool local = camp && camp == WorldContext().LocalCamp;
        const bool confused = me.Scanner->IsConfused();
        const bool neutralScanner = dynamic_cast<TCampNeutre*>(camp) != nullptr;
        THelperPorteeDeTir range;
        const int32_t r0 = me.Row, c0 = me.Column;
        const int32_t firstRow = std::max(0, r0 - vision) / 4;
        const int32_t lastRow = std::min(FWorld->GetSizeInCaseX() - 1, r0 + vision) / 4;
        const int32_t firstCol = std::max(0, c0 - vision) / 4;
        const int32_t lastCol = std::min(FWorld->GetSizeInCaseY() - 1, c0 + vision) / 4;
        for (int32_t cr = firstRow; cr <= lastRow; ++cr)
            for (int32_t cc = firstCol; cc <= lastCol; ++cc) {
                const int cell = cr * FCellsY + cc;
                for (int k = FCellStart[size_t(cell)]; k < FCellStart[size_t(cell) + 1]; ++k) {
                    const size_t j = size_t(FCellUnits[size_t(k)]);
                    TRecord& him = FRecords[j];
                    if (j == self || !him.Standing || him.Neutral) continue;
                    if (!him.Blessable || !him.Detectable) continue;
                    const TD3DVector p = him.Position;
                    bool hostile;
                    if (neutralScanner) {
                        hostile = me.Params.Paranoiaque && him.Camp != camp;
                    } else {
                        hostile = me.Params.Paranoiaque ? !(TCamp::AreFriends(camp, him.Camp) && !him.Neutral)
                                                        : !TCamp::AreFriends(camp, him.Camp);
                        if (hostile && local) hostile = him.Facade && him.Facade->HasEnnemies();
                    }
                    if (confused) hostile = true;
                    const bool inVision = range.IsInRange(p, eye, float(vision) * FSize);
                    auto seen = [&] {
                        const int32_t viewer = int32_t(std::nearbyint(VecDistanceXY(p, at) / FSize));
                        return InLineOfSight(at, eyeZ, him) && !him.Warrior->IsInvisibleFor(viewer);
                    };
                    if (hostile) {
                        if (camp) Mark(camp->GetEnnemyZoneQuadTree(), p);
                        const bool inReaction = range.IsInRange(p, eye, float(reaction) * FSize);
                        const bool isSeen = (inVision || inReaction) && seen();
                        if (inVision && isSeen) {
                            if (camp) Mark(camp->GetEnnemyQuadTree(), p);
                            out.Found = true;
                            if (local) {
                                Detected(him, now);
                                if (camp) Mark(camp->GetVisionQuadTree(), p);
                            }
                        }
                        if (inReaction) {
                            if (isSeen) {
                                if (!local && camp) Mark(camp->GetAlarmQuadTree(), at);
                                Classify(self, j, true, mirror, out);
                            } else if (camp && camp->GetEnnemyQuadTree() &&
                                       camp->GetEnnemyQuadTree()->IsMarkedSince(FWorld->CaseIndexOf(p.x),
                                                                                FWorld->CaseIndexOf(p.y), now - 10)) {
                                Classify(self, j, !me.Params.TirDirect, mirror, out);
                            }
                        }
                    } else if (him.Camp != camp) {
                        if (camp) Mark(camp->GetEnnemyZoneQuadTree(), p);
                        if (local && inVision && seen()) {
                            Detected(him, now);
                            if (camp) Mark(camp->GetVisionQuadTree(), p);
                        }
                    }
                }
            }
        if (mirror) {
            FAnswers[self] = out;
            FInReach[self].clear();
            for (TRefList l : {kPrefReach, kMoyReach, kAvoidReach})
                for (int j : out.Lists[l]) FInReach[self].push_back(j);
            std::sort(FInReach[self].begin(), FInReach[self].end());
        }
    }

    // The facade's lists of unit i, in the reference's terms.
    void FacadeAnswer(size_t self, TRefAnswer& out) const {
        out.Clear();
        TFacadeEnnemyScanner* f = FRecords[self].Facade;
        for (int l = 0; l < kRefLists; ++l) Members(f, kFacadeListOf[l], out.Lists[l]);
    }

    size_t Count() const { return FRecords.size(); }

private:
    struct TRecord {
        TUnitBaliseWarrior* Unit = nullptr;
        IIScannerUnit* Scanner = nullptr;
        IIWarriorUnit* Warrior = nullptr;
        TFacadeEnnemyScanner* Facade = nullptr;
        TScannerParams Params;
        bool HasParams = false;
        float Height = 0;
        const void* Category = nullptr;
        // Refreshed every turn.
        TD3DVector Position{};
        TCamp* Camp = nullptr;
        bool Standing = false, Neutral = false, Blessable = false, Detectable = false;
        int32_t Row = 0, Column = 0, Cell = 0;
    };

    void Mark(TQuadTreeHead* q, const TD3DVector& p) const {
        if (q && FEffects) q->Mark(FWorld->CaseIndexOf(p.x), FWorld->CaseIndexOf(p.y));
    }
    void Detected(const TRecord& him, double now) const {
        if (FEffects) him.Unit->SetTimeDetected(now);
    }

    // The indexes of the members of one of a facade's lists.
    void Members(TFacadeEnnemyScanner* f, TFacadeEnnemyScanner::TListe which, std::vector<int>& out) const {
        TFormationList* list = f ? f->GetList(which) : nullptr;
        for (TXalListNode* n = list ? list->Nodes()->Head() : nullptr; n; n = n->GetNext()) {
            int32_t j = -1;
            if (FIndex.Find(n->GetData(), j)) out.push_back(j);
        }
    }

    void FillInReachFromFacade(size_t i) {
        FInReach[i].clear();
        for (TFacadeEnnemyScanner::TListe l : {TFacadeEnnemyScanner::PreferentielleAPortee,
                                               TFacadeEnnemyScanner::MoyenneAPortee, TFacadeEnnemyScanner::AEviterAPortee})
            Members(FRecords[i].Facade, l, FInReach[i]);
        std::sort(FInReach[i].begin(), FInReach[i].end());
    }

    // Does j hold i in reach: a walk of j's three in-reach lists, or the mirror's sorted answer.
    bool HoldsInReach(size_t j, size_t i, bool mirror) const {
        if (mirror) return std::binary_search(FInReach[j].begin(), FInReach[j].end(), int(i));
        TFacadeEnnemyScanner* f = FRecords[j].Facade;
        if (!f) return false;
        for (TFacadeEnnemyScanner::TListe l : {TFacadeEnnemyScanner::PreferentielleAPortee,
                                               TFacadeEnnemyScanner::MoyenneAPortee, TFacadeEnnemyScanner::AEviterAPortee}) {
            TFormationList* list = f->GetList(l);
            for (TXalListNode* n = list->Nodes()->Head(); n; n = n->GetNext())
                if (n->GetData() == FRecords[i].Unit) return true;
        }
        return false;
    }

    void Classify(size_t self, size_t j, bool inReach, bool mirror, TRefAnswer& out) const {
        const TRecord& me = FRecords[self];
        const TRecord& him = FRecords[j];
        auto in = [&](const TScannerCategories& l) { return l.Contains(him.Category); };
        TRefList reach, seen;
        if (him.Category && in(me.Params.Preferentielle)) {
            reach = kPrefReach, seen = kPrefSeen;
        } else if (him.Category && in(me.Params.Moyenne)) {
            reach = kMoyReach, seen = kMoySeen;
        } else if (him.Category && in(me.Params.AEviter)) {
            reach = kAvoidReach, seen = kAvoidSeen;
        } else {
            return;
        }
        if (!inReach) inReach = him.Facade && HoldsInReach(j, self, mirror);
        out.Lists[inReach ? reach : seen].push_back(int(j));
    }

    // The relief-star scanner's line of sight: the cases along the segment at quarter-case
    // steps, each once, their ground and the occupants' vision-block heights.
    bool InLineOfSight(const TD3DVector& from, float eyeZ, const TRecord& him) const {
        TPlancherGameWorld* ground = FWorld->GetPlancher();
        if (!ground) return true;
        const TD3DVector target = him.Position;
        const float d = VecDistanceXY(from, target);
        if (d <= 0) return true;
        const float targetElevation = std::atan2(target.z + him.Height - eyeZ, d);
        float highest = -10;
        const float step = FSize / 4;
        TPathControlerCase* last = nullptr;
        for (float s = 0; s <= d; s += step) {
            TD3DVector p;
            VecLerp(from, target, p, s / d);
            TPathControlerCase* c = ground->GetCaseChecked(FWorld->CaseIndexOf(p.x), FWorld->CaseIndexOf(p.y));
            if (!c || c == last) continue;
            last = c;
            const TD3DVector centre{c->GetCentreX(), c->GetCentreY(), 0};
            const float dist = VecDistanceXY(from, centre);
            float h = ground->GetAltitudeOnFloor(centre.x, centre.y);
            if (TPathControlerCaseOccupation* o = c->GetOccupation())
                h += dist <= FSize ? o->GetVisionBlockHeightNear(him.Unit) : o->GetVisionBlockHeight(him.Unit);
            highest = std::max(highest, std::atan2(h - eyeZ, std::max(dist, 1.0f)));
            if (highest > targetElevation) return false;
        }
        return true;
    }

    TArena& FArena;
    TGameWorld* FWorld;
    float FSize = 680;
    int32_t FCellsX = 0, FCellsY = 0;
    std::vector<TRecord> FRecords;
    std::vector<int> FCellStart, FCellUnits, FFill;
    std::vector<TRefAnswer> FAnswers;
    std::vector<std::vector<int>> FInReach;
    TPointerIndexMap FIndex;
    bool FEffects = true;
};

// The units that scan on each turn of the timed stretch, as a checking run found them, shared
// with the forked rounds.
struct TSchedule {
    int* Data = nullptr;  // per turn: count, then the units' indexes
    size_t Capacity = 0;
};

TSchedule MapSchedule(size_t units) {
    TSchedule s;
    s.Capacity = size_t(kTimedTurns) * (units + 1);
    void* p = mmap(nullptr, s.Capacity * sizeof(int), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    s.Data = p == MAP_FAILED ? nullptr : static_cast<int*>(p);
    return s;
}

bool SameAnswer(TRefAnswer a, TRefAnswer b) {
    for (int l = 0; l < kRefLists; ++l) {
        std::sort(a.Lists[l].begin(), a.Lists[l].end());
        std::sort(b.Lists[l].begin(), b.Lists[l].end());
        if (a.Lists[l] != b.Lists[l]) return false;
    }
    return true;
}

// The checking run, in a child: before each of our scans the reference answers from the same
// state; after it, the facade's lists must be the reference's. Fills the schedule; answers the
// count of mismatches, or a negative value when the child failed.
struct TCheck {
    long Scans = 0;
    long Mismatches = 0;
    long Found = 0;
};

TCheck CheckAndRecord(TArena& a, TSchedule& schedule) {
    TCheck result{-1, -1, 0};
    int fds[2];
    if (pipe(fds) != 0) return result;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        TCheck c;
        TReferenceScan ref(a);
        TRefAnswer mine, theirs;
        size_t at = 0;
        for (int t = 0; t < kTimedTurns; ++t) {
            StepTurn(a);
            ref.Rebuild();
            int* count = &schedule.Data[at++];
            *count = 0;
            for (size_t i = 0; i < a.Units.size(); ++i) {
                if (!DecidesThisTurn(a, i)) continue;
                TFacadeEnnemyScanner* f = a.Units[i]->GetFacadeEnnemyScanner();
                const double before = f->GetLastScanTime();
                ref.Scan(i, false, theirs);
                ScanBeforeDecision(a.Units[i]);
                if (f->GetLastScanTime() == before) continue;  // not its time: no scan
                schedule.Data[at++] = int(i);
                ++*count;
                ++c.Scans;
                ref.FacadeAnswer(i, mine);
                if (!SameAnswer(mine, theirs)) ++c.Mismatches;
                if (theirs.Found) ++c.Found;
            }
        }
        (void)!write(fds[1], &c, sizeof c);
        _exit(0);
    }
    close(fds[1]);
    if (pid > 0) {
        if (read(fds[0], &result, sizeof result) != sizeof result) result = TCheck{-1, -1, 0};
        int status = 0;
        waitpid(pid, &status, 0);
    }
    close(fds[0]);
    return result;
}

// ---- the timed sides ----

double OursSeconds(TArena& a, long* mallocsOut) {
    static const bool trap = std::getenv("BIG_FIGHT_MALLOC_TRAP") != nullptr;
    double seconds = 0;
    long mallocs = 0;
    for (int t = 0; t < kTimedTurns; ++t) {
        StepTurn(a);
        const long before = gMallocCalls.load();
        const double start = CpuSeconds();
        gTrapMallocs = trap;
        for (size_t i = 0; i < a.Units.size(); ++i)
            if (DecidesThisTurn(a, i)) ScanBeforeDecision(a.Units[i]);
        gTrapMallocs = false;
        seconds += CpuSeconds() - start;
        mallocs += gMallocCalls.load() - before;
    }
    if (mallocsOut) *mallocsOut = mallocs;
    return seconds;
}

double ReferenceSeconds(TArena& a, const TSchedule& schedule) {
    TReferenceScan ref(a);
    TRefAnswer answer;
    double seconds = 0;
    size_t at = 0;
    for (int t = 0; t < kTimedTurns; ++t) {
        StepTurn(a);
        const double start = CpuSeconds();
        ref.Rebuild();
        const int count = schedule.Data[at++];
        for (int k = 0; k < count; ++k) ref.Scan(size_t(schedule.Data[at++]), true, answer);
        // The vision pass is the game's own on both sides.
        for (size_t i = 0; i < a.Units.size(); ++i) {
            if (!DecidesThisTurn(a, i)) continue;
            TUnitBaliseWarrior* u = a.Units[i];
            TScannerParams params;
            u->GetScannerParams(params);
            TD3DVector here{};
            u->GetPosition(here);
            auto* vision =
                XalNew<TEnnemyScannerReliefEtoile>(u->GetCamp(), u->GetFacadeEnnemyScanner(), params, false, here.z, here);
            vision->UpdateVision();
            XalFree(vision);
        }
        seconds += CpuSeconds() - start;
    }
    return seconds;
}

struct TFigures {
    int PerSide = 0;
    double OursMs = -1, RefMs = -1;
    double Ratio = -1, RatioLow = -1, RatioHigh = -1;
    double MallocsPerTurn = -1;
    TCheck Check{-1, -1, 0};
};

std::vector<TFigures>& AllFigures() {
    static std::vector<TFigures> all;
    return all;
}

// Runs `work` in a child and reads back what it writes into the value.
template <class T> bool InChild(T& value, const std::function<void(T&)>& work) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        close(fds[0]);
        work(value);
        (void)!write(fds[1], &value, sizeof value);
        std::fflush(nullptr);
        _exit(0);
    }
    close(fds[1]);
    const bool ok = read(fds[0], &value, sizeof value) == sizeof value;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return ok;
}

// One size, in a child of its own so that every size starts from a clean process.
void MeasureSize(TFigures& fig) {
    TArena* a = BuildArena(fig.PerSide);
    TSchedule schedule = MapSchedule(a->Units.size());
    if (!schedule.Data) return;
    fig.Check = CheckAndRecord(*a, schedule);
    long mallocs = -1;
    if (InChild<long>(mallocs, [a](long& m) { OursSeconds(*a, &m); }) && XAL_BIG_FIGHT_COUNTS_MALLOC)
        fig.MallocsPerTurn = double(mallocs) / kTimedTurns;
    const TPairedTimes t = RunPairedRounds({{"ours", [a] { return OursSeconds(*a, nullptr); }},
                                            {"reference", [a, schedule] { return ReferenceSeconds(*a, schedule); }}},
                                           kRounds);
    fig.OursMs = t.Median("ours") / kTimedTurns * 1e3;
    fig.RefMs = t.Median("reference") / kTimedTurns * 1e3;
    const std::vector<double> r = t.Ratios("ours", "reference");
    if (!r.empty()) {
        fig.Ratio = MedianOf(r);
        fig.RatioLow = *std::min_element(r.begin(), r.end());
        fig.RatioHigh = *std::max_element(r.begin(), r.end());
    }
}

void BM_BigFight(benchmark::State& state) {
    TFigures fig;
    fig.PerSide = int(state.range(0));
    for (auto _ : state)
        if (!InChild<TFigures>(fig, MeasureSize)) state.SkipWithError("the measuring child failed");
    state.counters["ours_ms_per_turn"] = fig.OursMs;
    state.counters["ref_ms_per_turn"] = fig.RefMs;
    state.counters["mallocs_per_turn"] = fig.MallocsPerTurn;
    AllFigures().push_back(fig);
}
BENCHMARK(BM_BigFight)->Arg(25)->Arg(50)->Arg(100)->Arg(200)->Arg(500)->Arg(1000)->Iterations(1)->Unit(
    benchmark::kMillisecond);

// ---- the whole turn ----

struct TTurnFigures {
    int PerSide = 0;
    double Ms = -1, Low = -1, High = -1;
};

std::vector<TTurnFigures>& AllTurnFigures() {
    static std::vector<TTurnFigures> all;
    return all;
}

void MeasureTurn(TTurnFigures& fig) {
    TArena* a = BuildArena(fig.PerSide, true);
    // Each round is a forked child: its first turns copy the pages the deciders write, which no
    // game turn does, so they go untimed.
    const TPairedTimes t = RunPairedRounds({{"turn",
                                             [a] {
                                                 for (int k = 0; k < kDecisionTurns; ++k) WholeTurn(*a);
                                                 double s = 0;
                                                 for (int k = 0; k < kTimedTurns; ++k) s += WholeTurn(*a);
                                                 return s;
                                             }}},
                                           kRounds);
    fig.Ms = t.Median("turn") / kTimedTurns * 1e3;
    const std::vector<double>& all = t.Seconds[0];
    if (!all.empty()) {
        fig.Low = *std::min_element(all.begin(), all.end()) / kTimedTurns * 1e3;
        fig.High = *std::max_element(all.begin(), all.end()) / kTimedTurns * 1e3;
    }
}

void BM_BigFightTurn(benchmark::State& state) {
    TTurnFigures fig;
    fig.PerSide = int(state.range(0));
    for (auto _ : state)
        if (!InChild<TTurnFigures>(fig, MeasureTurn)) state.SkipWithError("the measuring child failed");
    state.counters["ms_per_turn"] = fig.Ms;
    AllTurnFigures().push_back(fig);
}
BENCHMARK(BM_BigFightTurn)->Arg(0)->Arg(25)->Arg(100)->Arg(250)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

void TurnSummary() {
    if (AllTurnFigures().empty()) return;
    std::printf("\nBig fight: the whole turn (clock, moves, the deciders due deciding), %d turns after %d, "
                "median of %d rounds\n",
                kTimedTurns, kWarmUpTurns, kRounds);
    double empty = 0;
    for (const TTurnFigures& f : AllTurnFigures())
        if (f.PerSide == 0) empty = f.Ms;
    std::printf("%8s %10s %18s %14s %8s\n", "a side", "ms/turn", "(spread)", "us/unit-turn", "growth");
    double previous = -1;
    const TTurnFigures* last = nullptr;
    for (const TTurnFigures& f : AllTurnFigures()) {
        if (f.PerSide == 0) {
            std::printf("%8d %10.3f (%6.3f-%6.3f) %14s %8s\n", 0, f.Ms, f.Low, f.High, "-", "-");
            continue;
        }
        const double perUnit = (f.Ms - empty) * 1e3 / (2.0 * f.PerSide);
        char growth[16] = "-";
        if (previous > 0) std::snprintf(growth, sizeof growth, "%.2f", perUnit / previous);
        std::printf("%8d %10.3f (%6.3f-%6.3f) %14.2f %8s\n", f.PerSide, f.Ms, f.Low, f.High, perUnit, growth);
        previous = perUnit;
        last = &f;
    }
    if (last)
        std::printf("goal | figure | met\n%d a side within 10 ms a whole turn | %.2f ms | %s\n", last->PerSide, last->Ms,
                    last->PerSide >= 1000 && last->Ms <= 10 ? "yes" : "no");
}

// ---- the duel's whole turn, the program playing ----

constexpr int kDuelShortTurns = 1200;
constexpr int kDuelLongTurns = 1400;
constexpr int kDuelRounds = 3;

struct TDuelFigures {
    int PerSide = 0;
    double Ms = 0, Low = 0, High = 0;
    bool Ok = true;
};

std::vector<TDuelFigures>& AllDuelFigures() {
    static std::vector<TDuelFigures> figures;
    return figures;
}

// Processor seconds of a computer-only duel of `turns` turns with `perSide` more soldiers a side,
// in its own temporary folders; negative when the program failed.
double DuelSeconds(int perSide, int turns) {
    std::error_code noTemp;
    std::string pattern = (std::filesystem::temp_directory_path(noTemp) / "xal-duel-fight-XXXXXX").string();
    char* folder = noTemp ? nullptr : mkdtemp(pattern.data());
    if (!folder) return -1;
    TVargantsRun run;
    run.Args = {"-directx=1", "-StartWindow=0", "-map=MapDuel", "-intro=0", "-backend=null", "-son=0",
                "-IAContreIA=1", "-seed=7", "-MatchTurns=" + std::to_string(turns),
                "-ExtraSoldiers=" + std::to_string(perSide)};
    run.Folders = folder;
    const TVargantsTimes t = RunVargants(run);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return t.Ok ? t.CpuSeconds : -1;
}

void BM_DuelTurn(benchmark::State& state) {
    TDuelFigures fig;
    fig.PerSide = int(state.range(0));
    std::vector<double> perTurn;
    for (auto _ : state)
        for (int r = 0; r < kDuelRounds; ++r) {
            const double a = DuelSeconds(fig.PerSide, kDuelShortTurns);
            const double b = a < 0 ? -1 : DuelSeconds(fig.PerSide, kDuelLongTurns);
            if (b < 0) {
                fig.Ok = false;
                state.SkipWithError(("the program " + VargantsProgram() + " did not play the duel").c_str());
                break;
            }
            perTurn.push_back(std::max(0.0, b - a) / double(kDuelLongTurns - kDuelShortTurns));
        }
    if (!perTurn.empty()) {
        fig.Ms = MedianOf(perTurn) * 1e3;
        fig.Low = *std::min_element(perTurn.begin(), perTurn.end()) * 1e3;
        fig.High = *std::max_element(perTurn.begin(), perTurn.end()) * 1e3;
    }
    state.counters["ms_per_turn"] = fig.Ms;
    AllDuelFigures().push_back(fig);
}
BENCHMARK(BM_DuelTurn)->Arg(0)->Arg(25)->Arg(100)->Arg(250)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

void DuelSummary() {
    if (AllDuelFigures().empty()) return;
    std::printf("\nThe duel map's whole turn, the computer in both camps, N more foot soldiers a side: turns %d-%d, "
                "median of %d paired rounds (processor time of the program)\n",
                kDuelShortTurns, kDuelLongTurns, kDuelRounds);
    double empty = 0;
    for (const TDuelFigures& f : AllDuelFigures())
        if (f.PerSide == 0) empty = f.Ms;
    std::printf("%8s %10s %20s %14s %8s\n", "N", "ms/turn", "(spread)", "us/unit-turn", "growth");
    double previous = -1;
    const TDuelFigures* last = nullptr;
    for (const TDuelFigures& f : AllDuelFigures()) {
        if (!f.Ok) {
            std::printf("%8d failed\n", f.PerSide);
            continue;
        }
        if (f.PerSide == 0) {
            std::printf("%8d %10.3f (%7.3f-%7.3f) %14s %8s\n", 0, f.Ms, f.Low, f.High, "-", "-");
            continue;
        }
        const double perUnit = (f.Ms - empty) * 1e3 / (2.0 * f.PerSide);
        char growth[16] = "-";
        if (previous > 0) std::snprintf(growth, sizeof growth, "%.2f", perUnit / previous);
        std::printf("%8d %10.3f (%7.3f-%7.3f) %14.2f %8s\n", f.PerSide, f.Ms, f.Low, f.High, perUnit, growth);
        previous = perUnit;
        last = &f;
    }
    if (last) {
        std::printf("goal | figure | met\n");
        std::printf("the duel with %d more a side within 10 ms a whole turn | %.2f ms | %s\n", last->PerSide, last->Ms,
                    last->PerSide >= 1000 && last->Ms <= 10 ? "yes" : "no");
        std::printf("linear growth (each size's unit-turn cost over the one before, at most 1.5) | last %s | -\n",
                    "see the growth column");
    }
}

void Summary() {
    DuelSummary();
    TurnSummary();
    if (AllFigures().empty()) return;
    std::printf("\nBig fight: the scanners' turn (ScanBeforeDecision of the deciders due), %d turns after %d, "
                "%d paired rounds\n",
                kTimedTurns, kWarmUpTurns, kRounds);
    std::printf("%8s %10s %10s %22s %14s %8s %12s\n", "a side", "ours ms", "ref ms", "ours/ref (spread)",
                "us/unit-turn", "mallocs", "mismatches");
    for (const TFigures& f : AllFigures())
        std::printf("%8d %10.3f %10.3f %8.2f (%5.2f-%5.2f) %14.2f %8.1f %5ld of %-5ld\n", f.PerSide, f.OursMs, f.RefMs,
                    f.Ratio, f.RatioLow, f.RatioHigh, f.OursMs * 1e3 / (2.0 * f.PerSide), f.MallocsPerTurn,
                    f.Check.Mismatches, f.Check.Scans);
    const TFigures& last = AllFigures().back();
    // Linear in N: beyond 500 a side the melee is wider than any soldier's sight (25 cases with
    // an alarm), so a soldier's work should not grow with N any more.
    const TFigures* wide = nullptr;
    for (const TFigures& f : AllFigures())
        if (f.PerSide == 500) wide = &f;
    const double growth = wide && wide != &last ? (last.OursMs / last.PerSide) / (wide->OursMs / wide->PerSide) : -1;
    bool answersMatch = true;
    for (const TFigures& f : AllFigures()) answersMatch &= f.Check.Mismatches == 0 && f.Check.Scans > 0;
    std::printf("goal | figure | met\n");
    std::printf("%d a side within 10 ms a turn | %.2f ms | %s\n", last.PerSide, last.OursMs,
                last.PerSide >= 1000 && last.OursMs <= 10 ? "yes" : "no");
    if (growth > 0)
        std::printf("cost linear in N (a unit's cost at %d a side / at 500, at most 1.5) | %.2f | %s\n", last.PerSide,
                    growth, growth <= 1.5 ? "yes" : "no");
    std::printf("no allocation per turn after warm-up | %.1f a turn at %d a side | %s\n", last.MallocsPerTurn,
                last.PerSide, last.MallocsPerTurn == 0 ? "yes" : last.MallocsPerTurn < 0 ? "not counted" : "no");
    std::printf("answers as the reference's at every scan | %s | %s\n", answersMatch ? "all" : "MISMATCH",
                answersMatch ? "yes" : "no");
}

}  // namespace

int main(int argc, char** argv) {
    // The data language's slots of the foundation's import table, as the game fills them.
    const TDataLanguageImports dataLanguage;
    // For a profiler: BIG_FIGHT_PROFILE=N runs only our turns at N a side (BIG_FIGHT_STRETCHES=K
    // stretches of them), with BIG_FIGHT_REFERENCE=1 the reference's; BIG_FIGHT_TURN_PROFILE=N
    // the whole turns at N a side.
    if (const char* n = std::getenv("BIG_FIGHT_TURN_PROFILE")) {
        TArena* a = BuildArena(std::atoi(n), true);
        double s = 0;
        for (int t = 0; t < kTimedTurns; ++t) s += WholeTurn(*a);
        std::printf("%s a side: %.3f ms a whole turn\n", n, s / kTimedTurns * 1e3);
        return 0;
    }
    if (const char* n = std::getenv("BIG_FIGHT_PROFILE")) {
        TArena* a = BuildArena(std::atoi(n));
        double s;
        if (std::getenv("BIG_FIGHT_REFERENCE")) {
            TSchedule schedule = MapSchedule(a->Units.size());
            CheckAndRecord(*a, schedule);
            s = ReferenceSeconds(*a, schedule);
        } else {
            s = 0;
            const int stretches = std::getenv("BIG_FIGHT_STRETCHES") ? std::atoi(std::getenv("BIG_FIGHT_STRETCHES")) : 1;
            for (int k = 0; k < stretches; ++k) {
                long mallocs = 0;
                s += OursSeconds(*a, &mallocs) / stretches;
                std::printf("stretch %d: %ld mallocs in %d turns\n", k + 1, mallocs, kTimedTurns);
            }
        }
        std::printf("%s a side: %.3f ms a turn\n", n, s / kTimedTurns * 1e3);
        return 0;
    }
    return RunBenchmarksThenSummary(argc, argv, Summary);
}
