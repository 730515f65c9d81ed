/*
 * Files each profile in shared lists, turns its tick totals into milliseconds per turn, and keeps
 * an optional history of values. A profile registers once its construction is over, which builds
 * the lists and categories on first need; EndTour then closes each turn, and release takes the
 * profile out of every list again. The lists, categories and task profiles live in one structure
 * reached through G(), and nothing here locks it. DoneProfileCategories tears all of it down and
 * allows a later rebuild.
 */
#include "foundation/services/XalProfile.h"

#include <algorithm>
#include <array>

#include "foundation/containers/XalAnneau.h"
#include "foundation/services/ListProfile.h"
#include "foundation/services/FoundationImports.h"
#include "foundation/services/ProfileAnalysor.h"
#include "foundation/services/XalProfileCategorie.h"
#include "foundation/text/XalUtils.h"

// ---- counter ----
namespace {
// The program's cycle counter unless a test installs its own.
TProfileCounterFn gCounter = &ReadCycleCounterInt;
double gTicksPerMicrosecond = 0;  // 0: the cycle counter's own rate
}  // namespace

void SetProfileCounter(TProfileCounterFn fn, double ticksPerMicrosecond) {
    // Function and rate are accepted only as a pair; a null function or a rate of 0 or less
    // restores the program's counter with its own rate, so ticks are never converted with the
    // other counter's rate.
    if (fn && ticksPerMicrosecond > 0) {
        gCounter = fn;
        gTicksPerMicrosecond = ticksPerMicrosecond;
    } else {
        gCounter = &ReadCycleCounterInt;
        gTicksPerMicrosecond = 0;
    }
}
int64_t ProfileReadCounter() { return gCounter(); }
double ProfileTicksPerMicrosecond() {
    return gTicksPerMicrosecond > 0 ? gTicksPerMicrosecond : CycleTicksPerMicrosecond();
}
// The factor 1000 goes from microseconds to milliseconds: at 2.5 ticks per microsecond, 5000 ticks
// give 5000 / 2500 = 2 ms.
float ProfileCyclesToMs(int64_t ticks) { return float(double(ticks) / (ProfileTicksPerMicrosecond() * 1000.0)); }

// ---- global lists ----
namespace {
constexpr int kSortedLists = 11;

struct TProfileGlobals {
    bool Ready = false;
    std::vector<TXalProfileMegaCategorie*> Megas;
    std::vector<TXalProfileCategorie*> Categories;
    TListProfile* Gathered = nullptr;
    TListOfListProfile* ListOfLists = nullptr;
    TListProfile* All = nullptr;
    TProfileAnalysor* Analysor = nullptr;
    TListProfile* Always = nullptr;
    TListProfile* NoSort2 = nullptr;
    TListProfile_Calque* Layers = nullptr;
    std::array<TListProfile*, kSortedLists> Sorted{};
    std::array<std::string, 151> Indent;
    std::array<TXalProfile*, size_t(TTaskProfileSlot::Count)> TaskProfiles{};
};
// The structure is made on first use, so a profile created during static initialisation still
// finds it ready.
TProfileGlobals& G() {
    static TProfileGlobals g;
    return g;
}

// Every list a profile may have joined, so that a released profile leaves them all.
void ForEachProfileList(void (*fn)(TListProfile*, const TXalProfile*), const TXalProfile* p) {
    TProfileGlobals& g = G();
    // Before the lists are built, or after they are released, there is nothing to leave.
    if (!g.ListOfLists) return;
    for (int32_t i = 0; i < g.ListOfLists->GetCount(); ++i) fn(g.ListOfLists->GetList(i), p);
}
}  // namespace

// ---- TXalProfile ----
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalProfile)
void TXalProfile::BindProperties(TPropertyBinder<TXalProfile>& b) {
    b.prop("NomProfile", &TXalProfile::GetNomProfile, &TXalProfile::SetNomProfile);
    b.prop("DureeTourEnMs", &TXalProfile::GetDureeTourEnMs, &TXalProfile::SetDureeTourEnMs);
    b.prop("Total_DureeTourEnMs", &TXalProfile::GetTotalDureeTourEnMs, &TXalProfile::SetTotalDureeTourEnMs);
    b.readonly("NbHit", &TXalProfile::GetNbHit);
    b.readonly("NbHitTour", &TXalProfile::GetNbHitTour);
    b.readonly("DureeMoyenneParTourEnMs", &TXalProfile::GetDureeMoyenneParTourEnMs);
    b.readonly("Z_HistoryMin", &TXalProfile::GetHistoryMin);
    b.readonly("Z_HistoryMax", &TXalProfile::GetHistoryMax);
    b.readonly("Z_HistoryMoyenne", &TXalProfile::GetHistoryMoyenne);
    b.readonly("Z_ALigneSep", &TXalProfile::GetALigneSep);
    b.prop("Z_UseHistory", &TXalProfile::GetUseHistory, &TXalProfile::SetUseHistory);
}
XAL_IMPLEMENT_CLASS(TXalProfileInInspector)
XAL_IMPLEMENT_CLASS(TXalProfileWithMS)
XAL_IMPLEMENT_CLASS(TXalProfileAlways)
XAL_IMPLEMENT_CLASS(TXalProfileTour)
XAL_IMPLEMENT_CLASS(TXalProfileRecursif)
XAL_IMPLEMENT_CLASS(TXalProfileOrder)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalProfileCluster)
void TXalProfileCluster::BindProperties(TPropertyBinder<TXalProfileCluster>& b) {
    b.readonly("DureeMS", &TXalProfileCluster::GetDureeMS);
}

TXalProfile::TXalProfile(std::string name, TXalProfile* parent)
    : FNomProfile(std::move(name)), FParent(parent) {}

void TXalProfile::AfterConstruction() {
    inherited::AfterConstruction();
    FKeepsTotal = KeepsTotal() ? 1 : 0;
    FConstructed = 1;
    // Registration waits until here because a virtual call from the base constructor would not
    // reach a derived class's RegisterInCategorie.
    Register();
}

void TXalProfile::ReleaseResources() {
    // A released profile must not stay behind in the lists: the inspector and the worst list
    // would read freed memory.
    ForEachProfileList([](TListProfile* l, const TXalProfile* p) {
        // Repeated until Remove answers a negative number, since a profile added twice to a list
        // must leave it twice.
        while (l->Remove(p) >= 0) {}
    }, this);
    // The analyser may already be gone when a profile outlives DoneProfileCategories.
    if (TProfileAnalysor* a = G().Analysor) a->ForgetProfile(this);
    // Emptying the slot keeps GetTaskProfile from returning a dead profile and lets
    // CreateTaskProfiles fill it again.
    for (TXalProfile*& slot : G().TaskProfiles)
        if (slot == this) slot = nullptr;
    XalFreeAndNil(FHistory);
    inherited::ReleaseResources();
}

void TXalProfile::Register() {
    InitProfileCategories();
    // Every profile that comes through here joins the full list, plus the list its class picks in
    // RegisterInCategorie.
    G().All->Add(this);
    RegisterInCategorie();
}

std::string TXalProfile::GetCategorie() const { return FParent ? "Gal" : "GalSansPere"; }

void TXalProfile::RegisterInCategorie() {
    InitProfileCategories();
    // Sorted list 1 takes profiles with a parent and list 0 those without, the same split as "Gal"
    // and "GalSansPere" in GetCategorie.
    ProfileListSorted(FParent ? 1 : 0)->Add(this);
}

void TXalProfileAlways::RegisterInCategorie() {
    InitProfileCategories();
    G().Always->Add(this);
}

void TXalProfileOrder::RegisterInCategorie() {
    InitProfileCategories();
    ProfileListSorted(2)->Add(this);
}

// Both differences must be taken before the marks move. With FTotal at 9000 and the last mark at
// 6000, the turn gets 3000 ticks and the mark becomes 9000; a second call with no new time gives
// 0.
void TXalProfile::EndTour() {
    FTurnTicks = FTotal - FTotalAtTurnEnd;
    FDureeTourEnMs = ProfileCyclesToMs(FTurnTicks);
    FNbHitTour = FNbHit - FNbHitAtTurnEnd;
    // An idle turn leaves the last measured duration in place.
    if (FDureeTourEnMs > 0) FLastNonZeroTurnMs = FDureeTourEnMs;
    FTotalAtTurnEnd = FTotal;
    FNbHitAtTurnEnd = FNbHit;
    if (FKeepsTotal) FTotalDureeTourEnMs = ProfileCyclesToMs(FTotal);
}

float TXalProfile::GetDureeMoyenneParTourEnMs() const {
    int32_t turn = 0;
    const TProfileTurnFn turnSource = FoundationImports().ProfileTurn;
    // -1 means no average: no turn source is installed, it gives no turn, or the turn is 0, which
    // would divide by zero. Otherwise a total of 120 ms at turn 40 gives 3.
    if (!turnSource || !turnSource(turn) || turn == 0) return -1;
    return FTotalDureeTourEnMs / float(turn);
}

float TXalProfile::GetHistoryMax() const {
    if (!FHistory) return -1;
    // Starting from 0 makes a test for the empty mark -1 needless. A history with nothing recorded
    // therefore gives 0, whereas GetHistoryMin gives -1.
    float m = 0;
    for (int i = 0; i < FHistory->GetSize(); ++i) m = std::max(m, FHistory->GetSlot(i));
    return m;
}

float TXalProfile::GetHistoryMin() const {
    if (!FHistory) return -1;
    bool any = false;
    float m = 0;
    for (int i = 0; i < FHistory->GetSize(); ++i) {
        const float v = FHistory->GetSlot(i);
        if (v == -1) continue;
        // The first real value is taken as it is; comparing it with the initial 0 would make every
        // minimum 0.
        m = any ? std::min(m, v) : v;
        any = true;
    }
    return any ? m : -1;
}

// Empty slots count neither in the sum nor in the divisor: 2, 4 and -1 give 3. The result is -1
// without a history and 0 when nothing is recorded yet.
float TXalProfile::GetHistoryMoyenne() const {
    if (!FHistory) return -1;
    double sum = 0;
    int n = 0;
    for (int i = 0; i < FHistory->GetSize(); ++i) {
        const float v = FHistory->GetSlot(i);
        if (v == -1) continue;
        sum += v;
        ++n;
    }
    return n ? float(sum / n) : 0;
}

void TXalProfile::SetUseHistory(bool v) {
    // Setting the same state again must do nothing, or the profile would join the history list
    // twice and its ring would be leaked.
    if (v == GetUseHistory()) return;
    InitProfileCategories();
    TListProfile* with = G().Analysor->GetProfileListWithHistory();
    if (v) {
        with->Add(this);
        FHistory = XalNew<TXalAnneauSingle>(kHistorySize);
        // -1 marks a slot not written yet; the minimum and the mean skip it.
        for (int i = 0; i < kHistorySize; ++i) FHistory->SetSlot(i, -1.0f);
    } else {
        with->Remove(this);
        XalFreeAndNil(FHistory);
    }
}

void TXalProfile::WriteHistory(float v) {
    // Callers need not test whether the history is on. A value of exactly -1 would be read back as
    // an empty slot.
    if (!FHistory) return;
    FHistory->SetCurrent(v);
    FHistory->Next();
}

// ---- categories and lists ----
void InitProfileCategories() {
    TProfileGlobals& g = G();
    if (g.Ready) return;
    // Set before anything is built, so a call made back into this function during the building
    // returns at once.
    g.Ready = true;
    // The list of lists first: every list created after it joins it.
    g.ListOfLists = XalNew<TListOfListProfile>();
    g.Gathered = XalNew<TListProfile>();
    g.All = XalNew<TListProfile>();
    g.Analysor = XalNew<TProfileAnalysor>();
    g.Always = XalNew<TListProfileNoSort>();
    g.NoSort2 = XalNew<TListProfileNoSort>();
    g.Layers = XalNew<TListProfile_Calque>();
    for (auto& l : g.Sorted) l = XalNew<TListProfile>();
    // Entry i holds i dots, from none at 0 to 150 at the last index.
    for (size_t i = 0; i < g.Indent.size(); ++i) g.Indent[i] = std::string(i, '.');

    struct TCat { const char* Name; const char* Code; };
    struct TMega { const char* Name; std::vector<TCat> Cats; };
    // The codes are not unique: "C" serves IACalcul, IAPrecis and MSCalque. Look a category up by
    // its name.
    const TMega table[] = {
        {"A_Importants", {{"Always", "A"}, {"MSImportant", "B"}, {"IACalcul", "C"}, {"IAPrecis", "C"}}},
        {"B_Order", {{"Order", "G"}, {"OrderPattern", "G2"}, {"OrderIgnore", "H"}}},
        {"C_Action", {{"Action", "I"}, {"ActionDecideur", "J"}}},
        {"D_3D", {{"MSCalque", "C"}, {"Texture", "N"}}},
        {"E_UnitBalise", {{"UnitBalise", "K"}, {"Mobile", "L"}, {"TourInfo", "M"}}},
        {"F_Autres", {{"Gal", "D"}, {"GalSansPere", "E"}}},
        {"G_QMRTests", {{"QMR", "Z1"}}},
        {"H_QMRTests2", {{"QMR2", "Z2"}}},
        {"H_QMRTests3", {{"QMR3", "Z3"}}},
    };
    for (const TMega& m : table) {
        auto* mega = XalNew<TXalProfileMegaCategorie>(m.Name);
        g.Megas.push_back(mega);
        for (const TCat& c : m.Cats) {
            auto* cat = XalNew<TXalProfileCategorie>(c.Name, c.Code, mega);
            mega->AddCategorie(cat);
            // Each category is also kept in this flat list, which FindProfileCategorie searches
            // and DoneProfileCategories releases.
            g.Categories.push_back(cat);
        }
    }
}

void DoneProfileCategories() {
    // Goes first, while the lists still exist, so that the task profiles can leave them. It runs
    // even when the categories were never built.
    ReleaseTaskProfiles();
    TProfileGlobals& g = G();
    if (!g.Ready) return;
    for (TXalProfileCategorie* c : g.Categories) XalFree(c);
    for (TXalProfileMegaCategorie* m : g.Megas) XalFree(m);
    g.Categories.clear();
    g.Megas.clear();
    XalFreeAndNil(g.Analysor);
    for (auto& l : g.Sorted) XalFreeAndNil(l);
    XalFreeAndNil(g.Layers);
    XalFreeAndNil(g.NoSort2);
    XalFreeAndNil(g.Always);
    XalFreeAndNil(g.All);
    XalFreeAndNil(g.Gathered);
    // Released last, as it was created first. Once it is nil, a profile released later skips the
    // search through the lists.
    XalFreeAndNil(g.ListOfLists);
    // Lets the next InitProfileCategories build everything anew.
    g.Ready = false;
}

bool ProfileCategoriesReady() { return G().Ready; }
// This and the accessors around it do not build the lists; they give nil until
// InitProfileCategories has run and again after DoneProfileCategories.
TListProfile* ProfileListAll() { return G().All; }
TListProfile* ProfileListGathered() { return G().Gathered; }
TListOfListProfile* ProfileListOfLists() { return G().ListOfLists; }
TProfileAnalysor* ProfileAnalysor() { return G().Analysor; }
TListProfile* ProfileListAlways() { return G().Always; }
TListProfile* ProfileListNoSort2() { return G().NoSort2; }
TListProfile_Calque* ProfileListLayers() { return G().Layers; }
TListProfile* ProfileListSorted(int i) {
    // Valid indexes are 0 to 10; any other gives nil.
    return (i >= 0 && i < kSortedLists) ? G().Sorted[size_t(i)] : nullptr;
}
const std::vector<TXalProfileMegaCategorie*>& ProfileMegaCategories() { return G().Megas; }

TXalProfileCategorie* FindProfileCategorie(const std::string& name) {
    for (TXalProfileCategorie* c : G().Categories)
        if (c->GetName() == name) return c;
    return nullptr;
}

const std::string& ProfileIndent(int i) {
    InitProfileCategories();
    // Depths outside the table are clamped: -3 gives an empty string and 200 gives 150 dots.
    return G().Indent[size_t(std::clamp(i, 0, 150))];
}

// ---- task profiles ----
void CreateTaskProfiles() {
    TProfileGlobals& g = G();
    // Returns a reference to the slot's pointer, so the same call serves to test the slot and to
    // fill it.
    auto slot = [&g](TTaskProfileSlot s) -> TXalProfile*& { return g.TaskProfiles[size_t(s)]; };
    const std::pair<TTaskProfileSlot, const char*> always[] = {
        {TTaskProfileSlot::VeryFast, "VeryFast"}, {TTaskProfileSlot::NonPausable, "Non pausable"},
        {TTaskProfileSlot::Reseau, "Reseau"},     {TTaskProfileSlot::Prior, "Prior"},
        {TTaskProfileSlot::System, "System"},     {TTaskProfileSlot::Idle, "Idle"},
        {TTaskProfileSlot::Affich, "Affich"},
    };
    for (const auto& [s, name] : always)
        if (!slot(s)) slot(s) = XalNew<TXalProfileAlways>(name);
    if (!slot(TTaskProfileSlot::Tour)) slot(TTaskProfileSlot::Tour) = XalNew<TXalProfileTour>("Tour");
    if (!slot(TTaskProfileSlot::TourInfo)) slot(TTaskProfileSlot::TourInfo) = XalNew<TXalProfileAlways>("TourInfo");
    if (!slot(TTaskProfileSlot::Autre)) slot(TTaskProfileSlot::Autre) = XalNew<TXalProfileAlways>("Autre");
}

TXalProfile* GetTaskProfile(TTaskProfileSlot slot) {
    const size_t i = size_t(slot);
    // Count itself, or any value beyond it, gives nil instead of reading past the array.
    return i < G().TaskProfiles.size() ? G().TaskProfiles[i] : nullptr;
}

void ReleaseTaskProfiles() {
    for (TXalProfile*& p : G().TaskProfiles) {
        TXalProfile* q = p;
        // The slot is emptied before the release, so nothing that runs during it can fetch the
        // dying profile through GetTaskProfile.
        p = nullptr;
        XalFree(q);
    }
}
