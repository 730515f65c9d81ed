/*
 * Sends one line of chat through the face that fits the application's role; a null application or
 * a missing face answers kDPRefused and sends nothing.
 */
#include "session/net/XalvorChat.h"

#include "session/net/GameNetApplication.h"
#include "session/net/GameNetApplicationWithEncoding.h"

XAL_IMPLEMENT_CLASS(TChatMessage)
XAL_MARK_INTERNAL(TChatMessage)

uint32_t SendChat(TGameNetApplication* application, const std::string& text) {
    if (!application) return kDPRefused;
    // The casts give both branches one common type.
    IIDPCommon* face = application->IsHost() ? static_cast<IIDPCommon*>(application->GetServerFace())
                                             : static_cast<IIDPCommon*>(application->GetClientFace());
    if (!face) return kDPRefused;
    return face->SendTextToAll(kNetMessageChat, text, kNetSendGuaranteed);
}
