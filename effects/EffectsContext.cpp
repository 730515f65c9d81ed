/*
 * Holds the state the effects share and decides which requests received from other players may act
 * here. A TReceivedRequestScope marks the time during which a request runs and whom it came from;
 * the checks below read that mark, let everything through when none is set, and otherwise record a
 * refusal against the sender. ReceivedCopyAllowed is the widest of them: it weighs the sender's
 * camp, the units the map makes and the copies already alive, then the position. The map's units
 * are counted once for each world and map loader.
 */
#include "effects/EffectsContext.h"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "effects/targetparam/EffetDescriptorAvecCibleParam.h"
#include "effects/types/TypeWarrior.h"
#include "foundation/containers/NewList.h"
#include "qdl/db/QDLDatabase.h"
#include "world/grid/GameWorld.h"
#include "world/units/Camp.h"
#include "world/units/UnitBalise.h"

TEffectsContext::TEffectsContext() = default;
TEffectsContext::~TEffectsContext() = default;

TEffectsContext& EffectsContext() {
    // Never destroyed: what the run keeps to its end (types made once, lists of them) stays
    // reachable for the leak checker, which looks after the static destructors have run.
    static TEffectsContext& context = *new TEffectsContext;
    return context;
}

TEffectsImports& EffectsImports() { return EffectsContext().Imports; }

// A snapshot: each entry says whether its import is set at the time of the call. A new import
// needs its own line here to be listed.
TImportSlots EffectsImportSlots() {
    const TEffectsImports& i = EffectsImports();
    constexpr const char* t = "TEffectsImports";
    return {{t, "AddObjectKilledWithUnit", i.AddObjectKilledWithUnit != nullptr},
            {t, "AdditionalPropertyList", i.AdditionalPropertyList != nullptr},
            {t, "IsNetworkGame", i.IsNetworkGame != nullptr},
            {t, "SendEffet", i.SendEffet != nullptr},
            {t, "SendEffetToAll", i.SendEffetToAll != nullptr},
            {t, "PlayerCamp", i.PlayerCamp != nullptr},
            {t, "UnitHitPointsRatio", i.UnitHitPointsRatio != nullptr},
            {t, "TargetParam.RequestShootPosition", i.TargetParam.RequestShootPosition != nullptr},
            {t, "TargetParam.RequestShootEnnemy", i.TargetParam.RequestShootEnnemy != nullptr},
            {t, "TargetParam.AddToTroop", i.TargetParam.AddToTroop != nullptr},
            {t, "TargetParam.AddInWarpOf", i.TargetParam.AddInWarpOf != nullptr},
            {t, "TargetParam.HasWarp", i.TargetParam.HasWarp != nullptr},
            {t, "TargetParam.SetHitPoints", i.TargetParam.SetHitPoints != nullptr},
            {t, "TargetParam.SetSentinelle", i.TargetParam.SetSentinelle != nullptr},
            {t, "Misc.RequestAnimAction", i.Misc.RequestAnimAction != nullptr},
            {t, "Misc.FillSelectionGroup", i.Misc.FillSelectionGroup != nullptr},
            {t, "Misc.SelectUnits", i.Misc.SelectUnits != nullptr},
            {t, "Interface.ShowTextBox", i.Interface.ShowTextBox != nullptr},
            {t, "Interface.Scene2DPosition", i.Interface.Scene2DPosition != nullptr},
            {t, "Interface.SetDecalTextureAnimation", i.Interface.SetDecalTextureAnimation != nullptr},
            {t, "Interface.BuildDecalTextureAnimation", i.Interface.BuildDecalTextureAnimation != nullptr},
            {t, "GameMode", i.GameMode != nullptr},
            {t, "Sound", bool(i.Sound)},
            {t, "ConditionServices", i.ConditionServices != nullptr},
            {t, "ValueServices", i.ValueServices != nullptr},
            {t, "Ambient", i.Ambient != nullptr},
            {t, "Shell", i.Shell != nullptr}};
}

// Keeps the four previous values so that scopes can nest. If a request from player 5 runs inside
// one from player 3, refusals are charged to 5 until the inner scope ends, then to 3 again. Scopes
// must therefore end in the reverse order of their making.
TReceivedRequestScope::TReceivedRequestScope(int64_t senderPlayerId, uint32_t index, bool guaranteed) {
    TEffectsContext& c = EffectsContext();
    FWasReceiving = c.ReceivingRequest;
    FWasSender = c.ReceivingFrom;
    FWasIndex = c.ReceivingIndex;
    FWasGuaranteed = c.ReceivingGuaranteed;
    c.ReceivingRequest = true;
    c.ReceivingFrom = senderPlayerId;
    c.ReceivingIndex = index;
    c.ReceivingGuaranteed = guaranteed;
}

TReceivedRequestScope::~TReceivedRequestScope() {
    TEffectsContext& c = EffectsContext();
    c.ReceivingRequest = FWasReceiving;
    c.ReceivingFrom = FWasSender;
    c.ReceivingIndex = FWasIndex;
    c.ReceivingGuaranteed = FWasGuaranteed;
}

// True means that a request was running and has been refused; outside a request nothing is
// recorded and the answer is false, so local actions go on.
bool RefuseReceived(const std::string& kind, const std::string& detail) {
    TEffectsContext& c = EffectsContext();
    if (!c.ReceivingRequest) return false;
    c.ReceivedRefusals.Refuse("player " + std::to_string(c.ReceivingFrom), kind, detail);
    return true;
}

bool IsCopyOfPlayer(const TunitBalise* unit, int64_t player) {
    const TUnitID* id = unit ? unit->GetUnitID() : nullptr;
    return unit && unit->GetIsReseau() && id && id->PlayerID == player;
}

// True tells the caller to stop, the opposite sense of the Allowed checks.
bool RefuseReceivedWholeMatchEffect(const TSuperXalObject* effect) {
    if (!IsRunningReceivedRequest()) return false;
    return RefuseReceived(std::string(effect ? effect->ClassName() : std::string("an effect")) + " acts on the whole match");
}

// Three tests in turn: the name lies under one of the prefixes, its components are plain, and no
// object other than a unit holds it. The name must be longer than the prefix, so "Decors/" alone
// is refused.
bool ReceivedNameAllowed(const std::string& name) {
    if (!IsRunningReceivedRequest()) return true;
    static constexpr const char* kCopyNamespaces[] = {"Decors/", "Vignette/", "TypeWarrior/UnitBalise/"};
    bool under = false;
    for (const char* prefix : kCopyNamespaces)
        if (name.size() > std::string_view(prefix).size() && name.compare(0, std::string_view(prefix).size(), prefix) == 0)
            under = true;
    // Plain components only: nothing empty, no "." or "..", no backslash to be read as a separator.
    bool plain = name.find('\\') == std::string::npos;
    // The bound is <= so that a trailing slash gets one more pass: in "Decors/a/" the last part is
    // empty and the name is refused. "Decors/a/../b" stops at its third part.
    for (size_t from = 0; plain && from <= name.size();) {
        const size_t slash = name.find('/', from);
        const std::string part = name.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
        plain = !part.empty() && part != "." && part != "..";
        if (slash == std::string::npos) break;
        from = slash + 1;
    }
    if (!under || !plain) {
        RefuseReceived("a name outside the copies' names", name);
        return false;
    }
    TQDLDatabase* db = TQDLDatabase::Global();
    TSuperXalObject* held = db ? db->FindObject(name) : nullptr;
    if (held && !dynamic_cast<TunitBalise*>(held)) {
        RefuseReceived("a name held by " + held->ClassName(), name);
        return false;
    }
    return true;
}

// The sender is written even when no request is running, so read it only after a true answer.
bool IsRunningReceivedRequest(int64_t* sender) {
    const TEffectsContext& c = EffectsContext();
    if (sender) *sender = c.ReceivingFrom;
    return c.ReceivingRequest;
}

namespace {
std::string CampText(const TCamp* camp) {
    if (!camp) return "no camp";
    const std::string name = GetQDLName(camp);
    return "camp " + (!name.empty() ? name : !camp->Nom.empty() ? camp->Nom : std::to_string(camp->GetNumero()));
}

// A null type reads "type none", an unnamed one "type without a name".
std::string TypeText(const TTypeWarrior* type) {
    const std::string name = type ? GetQDLName(type) : std::string();
    return "type " + (name.empty() ? std::string(type ? "without a name" : "none") : name);
}

// A camp's own unit: one a camp, made by the camp's factory on every machine.
bool IsCampUnitType(const TTypeWarrior* type) {
    // Compares the exact class name, so a class derived from that kreator does not count.
    return type && type->WarriorKreator && type->WarriorKreator->ClassName() == "TWarriorKreatorUnitBaliseCamp";
}

// How many units of `type` the map played makes in `camp`.
int32_t MapFields(const TCamp* camp, const TTypeWarrior* type) {
    TEffectsContext::TMapFielded& f = EffectsContext().MapFielded;
    const void* world = CurrentGameWorld();
    const void* loader = EffectsContext().EffetMapLoader;
    // Counts are kept until the world or the loader changes. Counted is needed as well: before the
    // first count both pointers may be null and would already match.
    if (!f.Counted || f.World != world || f.Loader != loader) {
        f.Counts.clear();
        f.Counted = true;
        f.World = world;
        f.Loader = loader;
        if (TQDLDatabase* db = TQDLDatabase::Global()) {
            TNewList* made = db->ListObjectsOfClass(TEffetCreateUnit::StaticClass());
            for (int i = 0; made && i < made->GetCount(); ++i) {
                auto* create = dynamic_cast<TEffetCreateUnit*>(static_cast<TSuperXalObject*>(made->GetItem(i)));
                // Mirrors are left out, as are effects lacking a camp or a type. Two effects
                // making type T in camp C give Counts[C][T] = 2.
                if (create && !create->IsMirror && create->Camp && create->TypeWarriorToCreate)
                    ++f.Counts[create->Camp][create->TypeWarriorToCreate];
            }
            XalFree(made);
        }
    }
    // The camp's own unit is counted even though no effect of the map makes it. The lookups use
    // find, so asking about an unknown camp or type adds no entry.
    int32_t n = IsCampUnitType(type) ? 1 : 0;
    if (const auto inCamp = f.Counts.find(camp); inCamp != f.Counts.end())
        if (const auto t = inCamp->second.find(type); t != inCamp->second.end()) n += t->second;
    return n;
}

// The sender's copies of `type` that live here (in `camp` only, when given).
int32_t LivingCopies(int64_t sender, const TTypeWarrior* type, const TCamp* camp = nullptr) {
    int32_t n = 0;
    const TUnitXalList* list = GetUnitXalList();
    for (const TXalListNode* node = list ? list->Head() : nullptr; node; node = node->GetNext()) {
        auto* u = dynamic_cast<TunitBalise*>(static_cast<TSuperXalObject*>(node->GetData()));
        const TUnitID* id = u ? u->GetUnitID() : nullptr;
        // Dying units no longer count, so a copy can be replaced while the old one is still going
        // away.
        if (id && id->PlayerID == sender && u->GetIsReseau() && u->GetUnitType() == type && !u->IsDying() &&
            (!camp || u->GetCamp() == camp))
            ++n;
    }
    return n;
}
}  // namespace

bool ReceivedPointOnMap(const TD3DVector& point, const std::string& what) {
    if (!IsRunningReceivedRequest()) return true;
    const TGameWorld* world = CurrentGameWorld();
    if (!world) return true;
    // The height is the floor's business; a height past any world's is no place either.
    constexpr float kHighest = 1e6f;
    if (world->IsInside(point) && std::isfinite(point.z) && std::fabs(point.z) <= kHighest) return true;
    // Three floats in %.6g take at most 12 characters each, such as -1.23457e+38, so two spaces
    // and the end mark bring the text to 39.
    char at[96];
    std::snprintf(at, sizeof at, "%.6g %.6g %.6g", double(point.x), double(point.y), double(point.z));
    RefuseReceived("a position outside the map", what + " at " + at);
    return false;
}

bool ReceivedCopyAllowed(TTypeWarrior* type, TCamp* camp, const TD3DVector& point) {
    int64_t sender = 0;
    if (!IsRunningReceivedRequest(&sender)) return true;
    // The host makes the map's units, in every camp: the others build the copies it sends.
    IIGameModeServices* game = EffectsImports().GameMode;
    // Going through uint32_t keeps a host ID with its top bit set positive: 0x80000001 widens to
    // 2147483649 and can equal the sender's 64-bit ID.
    if (game && sender != 0 && int64_t(uint32_t(game->GetHostPlayerID())) == sender)
        return ReceivedPointOnMap(point, "a copy's creation");
    const auto& playerCamp = EffectsImports().PlayerCamp;
    TCamp* own = playerCamp ? playerCamp(sender) : nullptr;
    // Every machine makes each camp's own unit (its clock and scores): one a camp, whoever's.
    if (camp && camp != own && IsCampUnitType(type)) {
        if (LivingCopies(sender, type, camp) >= 1) {
            RefuseReceived("more copies than its side fields", TypeText(type) + ", 1 in " + CampText(camp));
            return false;
        }
        return ReceivedPointOnMap(point, "a copy's creation");
    }
    // A sender without a camp has a null own, so everything but camp units is refused here.
    if (!camp || camp != own) {
        // The camp in the kind: an army spread over the camps shows in each.
        RefuseReceived(camp ? "a copy in " + CampText(camp) + ", not its own" : "a copy in no camp", TypeText(type));
        return false;
    }
    const int32_t fielded = MapFields(camp, type);
    if (fielded <= 0) {
        RefuseReceived("a copy of a type its side does not field", TypeText(type) + ", " + CampText(camp));
        return false;
    }
    // With 2 fielded, a second copy passes while 1 is alive and a third is refused. Camp units are
    // counted in this camp alone, since the sender's copies of other camps' units have the same
    // type and would use up the single place. Other types are counted over all camps.
    if (LivingCopies(sender, type, IsCampUnitType(type) ? camp : nullptr) >= fielded) {
        RefuseReceived("more copies than its side fields",
                       TypeText(type) + ", " + std::to_string(fielded) + " in the map");
        return false;
    }
    return ReceivedPointOnMap(point, "a copy's creation");
}
