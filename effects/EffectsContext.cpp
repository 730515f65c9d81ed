#include "effects/EffectsContext.h"

#include "foundation/containers/NewList.h"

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

TReceivedRequestScope::TReceivedRequestScope(int64_t senderPlayerId) {
    TEffectsContext& c = EffectsContext();
    FWasReceiving = c.ReceivingRequest;
    FWasSender = c.ReceivingFrom;
    c.ReceivingRequest = true;
    c.ReceivingFrom = senderPlayerId;
}

TReceivedRequestScope::~TReceivedRequestScope() {
    TEffectsContext& c = EffectsContext();
    c.ReceivingRequest = FWasReceiving;
    c.ReceivingFrom = FWasSender;
}

bool IsRunningReceivedRequest(int64_t* sender) {
    const TEffectsContext& c = EffectsContext();
    if (sender) *sender = c.ReceivingFrom;
    return c.ReceivingRequest;
}
