#include "effects/EffectsContext.h"

#include <string_view>

#include "foundation/containers/NewList.h"
#include "qdl/db/QDLDatabase.h"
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

TImportSlots EffectsImportSlots() {
    const TEffectsImports& i = EffectsImports();
    constexpr const char* t = "TEffectsImports";
    return {{t, "AddObjectKilledWithUnit", i.AddObjectKilledWithUnit != nullptr},
            {t, "AdditionalPropertyList", i.AdditionalPropertyList != nullptr},
            {t, "IsNetworkGame", i.IsNetworkGame != nullptr},
            {t, "SendEffet", i.SendEffet != nullptr},
            {t, "SendEffetToAll", i.SendEffetToAll != nullptr},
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
            {t, "Sound", i.Sound != nullptr},
            {t, "ConditionServices", i.ConditionServices != nullptr},
            {t, "ValueServices", i.ValueServices != nullptr},
            {t, "Ambient", i.Ambient != nullptr},
            {t, "Shell", i.Shell != nullptr}};
}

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

bool RefuseReceivedWholeMatchEffect(const TSuperXalObject* effect) {
    if (!IsRunningReceivedRequest()) return false;
    return RefuseReceived(std::string(effect ? effect->ClassName() : std::string("an effect")) + " acts on the whole match");
}

bool ReceivedNameAllowed(const std::string& name) {
    if (!IsRunningReceivedRequest()) return true;
    static constexpr const char* kCopyNamespaces[] = {"Decors/", "Vignette/", "TypeWarrior/UnitBalise/"};
    bool under = false;
    for (const char* prefix : kCopyNamespaces)
        if (name.size() > std::string_view(prefix).size() && name.compare(0, std::string_view(prefix).size(), prefix) == 0)
            under = true;
    // Plain components only: nothing empty, no "." or "..", no backslash to be read as a separator.
    bool plain = name.find('\\') == std::string::npos;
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

bool IsRunningReceivedRequest(int64_t* sender) {
    const TEffectsContext& c = EffectsContext();
    if (sender) *sender = c.ReceivingFrom;
    return c.ReceivingRequest;
}
