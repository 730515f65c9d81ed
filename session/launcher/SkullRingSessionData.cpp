/*
 * Converts session data between the launcher's plain struct and an object whose fields are bound
 * by property name. CreateFrom copies the struct into a new object for a host's session.
 * DecodeSessionData goes the other way: it decodes a received payload, accepts a single class,
 * copies the fields out and frees what was decoded.
 */
#include "session/launcher/SkullRingSessionData.h"

#include "session/net/QDLDatabaseCodec.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TSkullRingSessionData)
void TSkullRingSessionData::BindProperties(TPropertyBinder<TSkullRingSessionData>& b) {
    b.prop("NomObjectifDev", &TSkullRingSessionData::NomObjectifDev);
    b.prop("NomModeInfoDev", &TSkullRingSessionData::NomModeInfoDev);
    b.prop("NomCarteDev", &TSkullRingSessionData::NomCarteDev);
    b.prop("PlayerMax", &TSkullRingSessionData::PlayerMax);
}

TSkullRingSessionData* TSkullRingSessionData::CreateFrom(const TLauncherSessionData& data) {
    auto* d = XalNew<TSkullRingSessionData>();
    d->NomObjectifDev = data.NomObjectifDev;
    d->NomModeInfoDev = data.NomModeInfoDev;
    d->NomCarteDev = data.NomCarteDev;
    d->PlayerMax = data.PlayerMax;
    return d;
}

std::optional<TLauncherSessionData> DecodeSessionData(const std::vector<uint8_t>& payload, std::string& reason) {
    if (payload.empty()) {
        reason = "no session data";
        return std::nullopt;
    }
    // The temporary only supplies the id; the decoding is done by the codec that FindCodec
    // returns.
    TQDLDatabaseCodec* codec = FindCodec(TQDLDatabaseCodec_QDLBin_NonOptim().GetCodecId());
    if (!codec) {
        reason = "no codec for the session data";
        return std::nullopt;
    }
    // A session answer comes from anyone on the network: only this one class is built.
    std::vector<TSuperXalObject*> objects = codec->DecodePeerObjects(
        payload.data(), payload.size(), 1, [](TXalClassRef c) { return c == TSkullRingSessionData::StaticClass(); },
        reason);
    if (objects.empty()) return std::nullopt;
    std::optional<TLauncherSessionData> out;
    if (auto* d = dynamic_cast<TSkullRingSessionData*>(objects.front())) {
        // The strings are copied, so the result outlives the objects freed below.
        out = TLauncherSessionData{d->NomObjectifDev, d->NomModeInfoDev, d->NomCarteDev, d->PlayerMax};
    } else {
        reason = "the session data holds a " + objects.front()->ClassName();
    }
    // An object of another class is freed here too, once its class name is in the reason.
    for (TSuperXalObject* o : objects) FreeDecodedObject(o);
    return out;
}
