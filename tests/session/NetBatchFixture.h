#pragma once
// What the codec and message tests share: an effect whose runs are counted, a class no peer may
// send, the codecs with the in-game allow-list, and machines that each carry the batch
// transport and a message task whose launches are recorded.

#include <string>
#include <vector>

#include "effects/EffectsClasses.h"
#include "effects/descriptors/EffetDescriptor.h"
#include "effects/rules/ScriptFonction.h"
#include "effects/sequencers/SequencerClasses.h"
#include "effects/values/XalValueEffets.h"
#include "foundation/containers/NewList.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/model/XALBObjects.h"
#include "session/SessionClasses.h"
#include "world/WorldClasses.h"
#include "session/net/GameNetApplicationQDLTransport.h"
#include "session/net/GameNetMessageTask.h"
#include "session/net/MessageFacet.h"
#include "session/net/NetworkClassAllowList.h"
#include "session/net/QDLDatabaseCodec.h"
#include "session/SessionFixture.h"

class TNetTestEffet : public TEffetDescriptor {
    XAL_CLASS(TNetTestEffet, TEffetDescriptor)
public:
    std::string Tag;
    int32_t Count = 0;
};

// Publishes an object property that takes anything: what a peer would need to smuggle a class.
class TNetForbiddenThing : public TSuperXalObject {
    XAL_CLASS(TNetForbiddenThing, TSuperXalObject)
public:
    std::string Text;
};

// The codecs, the allow-list and the classes the payloads name, for one test.
struct TNetCodecScope {
    TNetCodecScope() {
        RegisterDataLanguageClasses();
        RegisterWorldClasses();
        RegisterEffectsClasses();
        RegisterSessionClasses();
        RegisterClassArray({TNetTestEffet::StaticClass(), TNetForbiddenThing::StaticClass()});
        Codecs = XalNew<TQDLDatabaseCodec_Initialisation>();
        AllowInGameNetworkClasses();
        // The tests' effect travels as one of the game's own.
        AllowNetworkClass(TNetTestEffet::StaticClass(), false);
    }
    ~TNetCodecScope() {
        ClearNetworkClassAllowList();
        XalFree(Codecs);
    }
    TQDLDatabaseCodec_Initialisation* Codecs;
};

// One of each effect that acts on the whole match, as a map's data would write it: a map change,
// a replay, a database modification (the local player's name), a script, the ram disk cleaned.
inline std::vector<TEffetDescriptor*> NewWholeMatchEffects() {
    auto* map = XalNew<TEffetChangeMap>();
    map->MapName = "MapDuel";
    auto* base = XalNew<TEffetQDLDatabaseModificator>();
    base->ObjectToModifyString = "Test/NetTarget";
    base->PropertyName = "Tag";
    base->NewValue = TXALBString::CreateValue("changed by a peer");
    auto* script = XalNew<TEffetExecuteScript>();
    script->CodeFunction = "SendStringMessageToAll";
    return {map, XalNew<TEffetReplaySameMap>(), base, script, XalNew<TEffet_CleanRamDisk>()};
}

inline TNetTestEffet* NewTestEffet(const std::string& tag, int32_t count = 0) {
    auto* e = XalNew<TNetTestEffet>();
    e->Tag = tag;
    e->Count = count;
    return e;
}

inline TMessageEnveloppe* NewEnvelope(TEffetDescriptor* content, int64_t sender, int32_t index, bool nonGuaranteed) {
    auto* e = XalNew<TMessageEnveloppe>();
    e->MessageContent = content;
    e->SenderID = sender;
    e->MessageIndex = index;
    e->IsNonGuaranteed = nonGuaranteed;
    return e;
}

// A task that can always run what comes and records it instead of launching it.
class TRecordingMessageTask : public TGameNetMessageTask {
    XAL_CLASS(TRecordingMessageTask, TGameNetMessageTask)
public:
    using TGameNetMessageTask::TGameNetMessageTask;
    bool CanExecute() const override { return WorldReady; }
    void LaunchContent(TEffetDescriptor* content) override {
        auto* e = dynamic_cast<TNetTestEffet*>(content);
        Runs.push_back(e ? e->Tag : content->ClassName());
        XalFree(content);
    }
    bool WorldReady = true;
    std::vector<std::string> Runs;
};

// One machine of a network game with its batch transport, task and both facets.
struct TNetGameMachine {
    explicit TNetGameMachine(TReseauDataKindManager* kinds) {
        Transport = XalNew<TGameNetApplicationQDLTransport>(Net.M, kinds);
        Task = XalNew<TRecordingMessageTask>(&Net.Layer, Transport);
        Task->SetFacet(XalNew<TMessageFacetFillMessageList>(Task));
        Task->SetNonGuaranteedFacet(XalNew<TMessageFacetFillMessageListNonGuaranteed>(Task));
        Task->IsSynchronizedWithHost = [this] { return Synchronized; };
    }
    ~TNetGameMachine() {
        XalFree(Task);
        XalFree(Transport);
    }
    TNetMachine Net;
    TGameNetApplicationQDLTransport* Transport;
    TRecordingMessageTask* Task;
    bool Synchronized = true;
};
