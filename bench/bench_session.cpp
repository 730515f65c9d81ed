// The network layer against references on the same work. First the payloads: 200 envelopes of
// the kinds a match sends (position lists without guarantee, shoot, use and follow requests
// wrapped on their unit's selector, guaranteed), in batches of 10 as the message task sends
// them, through each codec and through msgpack-c packing the same fields as plain structs:
// bytes, encode and decode times (paired rounds, each side in a fresh process, releases timed).
// Then the time from sending one guaranteed envelope to its execution on the other machine of
// a session over the loopback (the batch goes the turn it is queued, both machines driven
// without sleeping), against a bare ENet ping-pong of a message of the same size, one-way
// times measured the same way on one thread.
//
// The text codec is timed encoding only: peers refuse a text payload, so nothing decodes one.
// Without msgpack-c (libmsgpack-cxx-dev) the msgpack rows are missing and the summary says so.

#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#ifdef XAL_BENCH_MSGPACK
#define MSGPACK_NO_BOOST
#include <msgpack.hpp>
#endif

#include "BenchPairedRounds.h"

#include "effects/EffectsClasses.h"
#include "effects/properties/EffetAdditionalPropertyClasses.h"
#include "effects/targets/CibleInfo.h"
#include "effects/targets/EffetDescriptorSurCible.h"
#include "foundation/containers/NewList.h"
#include "foundation/services/TaskLayer.h"
#include "platform/Dialog.h"
#include "qdl/db/QDLBinHelper.h"
#include "session/SessionClasses.h"
#include "session/net/GameNetApplicationManager.h"
#include "session/net/GameNetApplicationQDLTransport.h"
#include "session/net/GameNetMessageTask.h"
#include "session/net/MessageFacet.h"
#include "session/net/NetworkClassAllowList.h"
#include "session/net/QDLDatabaseCodec.h"
#include "units/UnitsClasses.h"
#include "units/anim/requests/EffetRequest.h"
#include "world/WorldClasses.h"
#include "world/units/UnitBalise.h"

namespace {

constexpr int kEnvelopes = 200;
constexpr int kPerBatch = 10;
constexpr int kBatches = kEnvelopes / kPerBatch;
// Passes over the 200 envelopes in one timed run: one pass is a few hundred microseconds.
constexpr int kPasses = 20;
constexpr int kCodecRounds = 9;
// The latency rounds: each side's sends per round (alternating directions), and the rounds.
constexpr int kSendsPerRound = 40;
constexpr int kLatencyRounds = 10;

// ---- the envelopes, as the game builds them ----

TUnitID* NewId(int64_t player, int32_t index) {
    auto* id = XalNew<TUnitID>();
    id->PlayerID = player;
    id->UnitIndex = index;
    return id;
}

TFromUnitID_CibleSelectionneur* SelectorFor(int64_t player, int32_t index) {
    auto* s = XalNew<TFromUnitID_CibleSelectionneur>();
    s->UnitIdList->Add(NewId(player, index));
    return s;
}

// The values of envelope `i`: what both the objects and the plain structs are made from.
struct TEnvelopeValues {
    int64_t Sender;
    int32_t Index;  // 0: without guarantee
    int Kind;       // 0 position list, 1 shoot enemy, 2 shoot position, 3 use, 4 follow formation
    int Nodes;      // position list: 1 to 3
    int32_t Unit, Other;
    float X, Y, Z, Hx, Hy, Ecart;
};

TEnvelopeValues ValuesOf(int i) {
    TEnvelopeValues v{};
    v.Sender = 2;
    // Batches alternate: ten position lists, then ten numbered requests.
    const bool positions = (i / kPerBatch) % 2 == 0;
    v.Kind = positions ? 0 : 1 + i % 4;
    v.Index = positions ? 0 : 1 + i / 2;
    v.Nodes = 1 + i % 3;
    v.Unit = 100 + i % 37;
    v.Other = 300 + i % 11;
    v.X = 120.25f + float(i) * 3.5f;
    v.Y = 88.5f - float(i) * 1.25f;
    v.Z = 4.0f + float(i % 5) * 0.5f;
    v.Hx = 0.6f;
    v.Hy = 0.8f;
    v.Ecart = 0.05f * float(1 + i % 4);
    return v;
}

TEffetDescriptor* NewRequest(const TEnvelopeValues& v) {
    TEffetDescriptor* effet = nullptr;
    switch (v.Kind) {
    case 1: {
        auto* e = XalNew<TEffet_RequestShootEnnemy>();
        e->CibleParam = SelectorFor(1, v.Other);
        effet = e;
        break;
    }
    case 2: {
        auto* s = XalNew<TPositionFixe_CibleSelectionneur>();
        TConcreteXalPosition* place = TConcreteXalPosition::Create({v.X, v.Y, v.Z}, nullptr, {v.Hx, v.Hy, 0});
        s->PositionList->Add(place);
        s->PositionList->AdoptItem(place);
        auto* e = XalNew<TEffet_RequestShootPosition>();
        e->CibleParam = s;
        effet = e;
        break;
    }
    case 3: {
        auto* e = XalNew<TEffet_RequestUtilise>();
        e->CibleParam = SelectorFor(v.Sender, v.Other);
        e->ExecuteOnlyEnLocal = v.Other % 2 == 0;
        effet = e;
        break;
    }
    default: effet = XalNew<TEffet_RequestFollowFormation>(); break;
    }
    auto* on = XalNew<TEffetDescriptorSurCible>();
    on->Cible = SelectorFor(v.Sender, v.Unit);
    on->Effet = effet;
    return on;
}

TEffetDescriptor* NewContent(const TEnvelopeValues& v) {
    if (v.Kind != 0) return NewRequest(v);
    auto* list = XalNew<TEffet_RequestSubmitPositionList>();
    for (int k = 0; k < v.Nodes; ++k) {
        TUnitID* id = NewId(v.Sender, v.Unit + k);
        list->AddNode(TSubmitPositionNode::Create(id, {v.X + float(k), v.Y, v.Z}, {v.Hx, v.Hy, 0}, v.Ecart, nullptr));
        XalFree(id);
    }
    return list;
}

TMessageEnveloppe* NewEnvelope(int i) {
    const TEnvelopeValues v = ValuesOf(i);
    auto* e = XalNew<TMessageEnveloppe>();
    e->SenderID = v.Sender;
    e->MessageIndex = v.Index;
    e->IsNonGuaranteed = v.Index == 0;
    e->MessageContent = NewContent(v);
    return e;
}

// An envelope's content with everything it holds (selectors and their lists, the inner effect).
void FreeContent(TEffetDescriptor* content) { FreeRequestEffet(content); }

void FreeBatch(TSuperXalObject* batch) {
    if (auto* list = dynamic_cast<TNewList*>(batch))
        for (int i = 0; i < list->GetCount(); ++i)
            if (auto* e = dynamic_cast<TMessageEnveloppe*>(list->GetItem(i))) {
                FreeContent(e->MessageContent);
                e->MessageContent = nullptr;
            }
    FreeDecodedObject(batch);
}

// The classes the payloads name, the codecs and the in-game allow-list, for the program's life.
struct TNetScope {
    TNetScope() {
        RegisterDataLanguageClasses();
        RegisterWorldClasses();
        RegisterEffectsClasses();
        RegisterUnitsClasses();
        RegisterSessionClasses();
        Codecs = XalNew<TQDLDatabaseCodec_Initialisation>();
        AllowInGameNetworkClasses();
        for (int b = 0; b < kBatches; ++b) {
            auto* batch = XalNew<TNewList>();
            for (int k = 0; k < kPerBatch; ++k) batch->Add(NewEnvelope(b * kPerBatch + k));
            Batches.push_back(batch);
        }
        for (int id = 1; id <= 3; ++id) {
            std::vector<std::vector<uint8_t>>& out = Encoded[id - 1];
            for (TNewList* batch : Batches) {
                out.emplace_back();
                std::string reason;
                if (!FindCodec(id)->Encode({batch}, out.back(), reason))
                    std::fprintf(stderr, "codec %d refuses the batch: %s\n", id, reason.c_str());
            }
        }
    }
    size_t Bytes(int id) const {
        size_t n = 0;
        for (const auto& p : Encoded[id - 1]) n += p.size();
        return n;
    }
    TQDLDatabaseCodec_Initialisation* Codecs;
    std::vector<TNewList*> Batches;
    std::vector<std::vector<uint8_t>> Encoded[3];
};

TNetScope& Scope() {
    static TNetScope* s = new TNetScope();  // lives until the end: the forked sides read it
    return *s;
}

// One pass: the 200 envelopes encoded by codec `id`, each payload released.
void EncodePass(int id) {
    TQDLDatabaseCodec* codec = FindCodec(id);
    for (TNewList* batch : Scope().Batches) {
        std::vector<uint8_t> out;
        std::string reason;
        codec->Encode({batch}, out, reason);
        benchmark::DoNotOptimize(out.data());
    }
}

// One pass: the 200 envelopes decoded by codec `id` as a peer's payloads, then released.
bool DecodePass(int id) {
    TQDLDatabaseCodec* codec = FindCodec(id);
    bool ok = true;
    for (const std::vector<uint8_t>& p : Scope().Encoded[id - 1]) {
        std::string reason;
        TSuperXalObject* back = codec->DecodePeerPayload(p.data(), p.size(), reason);
        ok = ok && back;
        if (back) FreeBatch(back);
    }
    return ok;
}

// ---- the same data as plain structs, through msgpack-c ----

#ifdef XAL_BENCH_MSGPACK
struct MUnitId {
    int64_t PlayerID = 0;
    int32_t UnitIndex = 0;
    MSGPACK_DEFINE(PlayerID, UnitIndex)
};
struct MVec {
    float X = 0, Y = 0, Z = 0;
    MSGPACK_DEFINE(X, Y, Z)
};
struct MPosition {
    MVec Position3D, Orientation;
    MSGPACK_DEFINE(Position3D, Orientation)
};
struct MNode {
    MUnitId UnitId;
    MPosition XalPosition;
    float Ecart = 0;
    MSGPACK_DEFINE(UnitId, XalPosition, Ecart)
};
// A descriptor's fields; Kind names its class, as the codecs' class numbers do.
struct MEffetBase {
    int32_t Kind = 0;
    int32_t Priorite = 0, PoidsPourProba = 0;
    bool FireAndForget = false, NonPausable = false, IsFromEffetMap = false;
    MSGPACK_DEFINE(Kind, Priorite, PoidsPourProba, FireAndForget, NonPausable, IsFromEffetMap)
};
// The request on the selector: its target's identifiers or positions, the use request's flag.
struct MRequest {
    MEffetBase Base;
    std::vector<MUnitId> CibleUnits;
    std::vector<MPosition> CiblePositions;
    bool ExecuteOnlyEnLocal = false;
    MSGPACK_DEFINE(Base, CibleUnits, CiblePositions, ExecuteOnlyEnLocal)
};
// The content: a position list (Nodes) or a request on its unit's selector (Cible, Effet).
struct MContent {
    MEffetBase Base;
    std::vector<MNode> Nodes;
    std::vector<MUnitId> Cible;
    std::vector<MRequest> Effet;  // none or one
    bool Instantane = false, IsEnDirectSurCible = false;
    MSGPACK_DEFINE(Base, Nodes, Cible, Effet, Instantane, IsEnDirectSurCible)
};
struct MEnvelope {
    int64_t SenderID = 0;
    int32_t MessageIndex = 0;
    bool IsNonGuaranteed = false;
    MContent MessageContent;
    MSGPACK_DEFINE(SenderID, MessageIndex, IsNonGuaranteed, MessageContent)
};
using MBatch = std::vector<MEnvelope>;

MEnvelope PlainEnvelope(int i) {
    const TEnvelopeValues v = ValuesOf(i);
    MEnvelope e;
    e.SenderID = v.Sender;
    e.MessageIndex = v.Index;
    e.IsNonGuaranteed = v.Index == 0;
    MContent& c = e.MessageContent;
    if (v.Kind == 0) {
        c.Base.Kind = 1;
        for (int k = 0; k < v.Nodes; ++k)
            c.Nodes.push_back({{v.Sender, v.Unit + k}, {{v.X + float(k), v.Y, v.Z}, {v.Hx, v.Hy, 0}}, v.Ecart});
        return e;
    }
    c.Base.Kind = 2;
    c.Cible.push_back({v.Sender, v.Unit});
    MRequest r;
    r.Base.Kind = 2 + v.Kind;
    if (v.Kind == 1) r.CibleUnits.push_back({1, v.Other});
    if (v.Kind == 2) r.CiblePositions.push_back({{v.X, v.Y, v.Z}, {v.Hx, v.Hy, 0}});
    if (v.Kind == 3) {
        r.CibleUnits.push_back({v.Sender, v.Other});
        r.ExecuteOnlyEnLocal = v.Other % 2 == 0;
    }
    c.Effet.push_back(r);
    return e;
}

struct TPlainData {
    TPlainData() {
        for (int b = 0; b < kBatches; ++b) {
            Batches.emplace_back();
            for (int k = 0; k < kPerBatch; ++k) Batches.back().push_back(PlainEnvelope(b * kPerBatch + k));
            msgpack::sbuffer buf;
            msgpack::pack(buf, Batches.back());
            Packed.emplace_back(buf.data(), buf.data() + buf.size());
        }
    }
    size_t Bytes() const {
        size_t n = 0;
        for (const auto& p : Packed) n += p.size();
        return n;
    }
    std::vector<MBatch> Batches;
    std::vector<std::vector<char>> Packed;
};

TPlainData& Plain() {
    static TPlainData* d = new TPlainData();
    return *d;
}

void MsgpackEncodePass() {
    for (const MBatch& batch : Plain().Batches) {
        msgpack::sbuffer buf;
        msgpack::pack(buf, batch);
        benchmark::DoNotOptimize(buf.data());
    }
}

bool MsgpackDecodePass() {
    bool ok = true;
    for (const std::vector<char>& p : Plain().Packed) {
        msgpack::object_handle oh = msgpack::unpack(p.data(), p.size());
        MBatch batch = oh.get().as<MBatch>();
        ok = ok && batch.size() == size_t(kPerBatch);
        benchmark::DoNotOptimize(batch.data());
    }
    return ok;
}
#endif

const char* CodecName(int id) { return id == 1 ? "text" : id == 2 ? "binary" : "network binary"; }

void BM_Encode(benchmark::State& state) {
    const int id = int(state.range(0));
    Scope();
    for (auto _ : state) EncodePass(id);
    state.SetLabel(CodecName(id));
    state.SetItemsProcessed(state.iterations() * kEnvelopes);
    state.counters["bytes"] = double(Scope().Bytes(id));
}
BENCHMARK(BM_Encode)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

void BM_Decode(benchmark::State& state) {
    const int id = int(state.range(0));
    Scope();
    for (auto _ : state)
        if (!DecodePass(id)) state.SkipWithError("a payload was refused");
    state.SetLabel(CodecName(id));
    state.SetItemsProcessed(state.iterations() * kEnvelopes);
}
BENCHMARK(BM_Decode)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

#ifdef XAL_BENCH_MSGPACK
void BM_Encode_Msgpack(benchmark::State& state) {
    Plain();
    for (auto _ : state) MsgpackEncodePass();
    state.SetItemsProcessed(state.iterations() * kEnvelopes);
    state.counters["bytes"] = double(Plain().Bytes());
}
BENCHMARK(BM_Encode_Msgpack)->Unit(benchmark::kMicrosecond);

void BM_Decode_Msgpack(benchmark::State& state) {
    Plain();
    for (auto _ : state)
        if (!MsgpackDecodePass()) state.SkipWithError("a batch came back short");
    state.SetItemsProcessed(state.iterations() * kEnvelopes);
}
BENCHMARK(BM_Decode_Msgpack)->Unit(benchmark::kMicrosecond);
#endif

// CPU seconds of kPasses passes of `pass` (negative when one failed).
double Timed(const std::function<bool()>& pass) {
    const double start = CpuSeconds();
    bool ok = true;
    for (int i = 0; i < kPasses; ++i) ok = pass() && ok;
    const double s = CpuSeconds() - start;
    return ok ? s : -1;
}

void CodecSummary() {
    TNetScope& s = Scope();
    std::vector<TPairedSide> sides;
    for (int id = 1; id <= 3; ++id)
        sides.push_back({std::string("enc ") + CodecName(id), [id] { return Timed([id] { EncodePass(id); return true; }); }});
    for (int id = 2; id <= 3; ++id)
        sides.push_back({std::string("dec ") + CodecName(id), [id] { return Timed([id] { return DecodePass(id); }); }});
#ifdef XAL_BENCH_MSGPACK
    Plain();
    sides.push_back({"enc msgpack", [] { return Timed([] { MsgpackEncodePass(); return true; }); }});
    sides.push_back({"dec msgpack", [] { return Timed([] { return MsgpackDecodePass(); }); }});
    const size_t refBytes = Plain().Bytes();
#endif
    const TPairedTimes t = RunPairedRounds(sides, kCodecRounds);
    const auto us = [&t](const std::string& side) { return t.Median(side) / kPasses * 1e6; };
    std::printf("\n%d envelopes in %d batches of %d, %d paired rounds in fresh processes (%d passes each, "
                "releases timed); times per 200 envelopes, ratios ours / msgpack with the rounds' spread:\n",
                kEnvelopes, kBatches, kPerBatch, kCodecRounds, kPasses);
#ifdef XAL_BENCH_MSGPACK
    std::printf("  %-15s %7zu bytes                  encode %8.1f us                    decode %8.1f us\n", "msgpack",
                refBytes, us("enc msgpack"), us("dec msgpack"));
#else
    std::printf("  msgpack-c missing (libmsgpack-cxx-dev): no reference rows, our figures alone\n");
#endif
    for (int id = 1; id <= 3; ++id) {
        const std::string enc = std::string("enc ") + CodecName(id), dec = std::string("dec ") + CodecName(id);
        std::printf("  %-15s %7zu bytes", CodecName(id), s.Bytes(id));
#ifdef XAL_BENCH_MSGPACK
        std::printf(" (x%5.2f)", double(s.Bytes(id)) / double(refBytes));
        std::printf("   encode %8.1f us (x %-17s)", us(enc), RatioText(t, enc, "enc msgpack").c_str());
        if (id == 1) std::printf("   decode n/a: peers refuse text payloads\n");
        else std::printf("   decode %8.1f us (x %s)\n", us(dec), RatioText(t, dec, "dec msgpack").c_str());
#else
        std::printf("   encode %8.1f us", us(enc));
        if (id == 1) std::printf("   decode n/a: peers refuse text payloads\n");
        else std::printf("   decode %8.1f us\n", us(dec));
#endif
    }
}

// ---- send to execution over the loopback ----

class TBenchStandInLayer : public IITaskLayer {
public:
    void ScheduleIn(TTask*, int32_t) override {}
    void ScheduleAt(TTask*, double) override {}
    void Unlink(TTask*) override {}
};

}  // namespace

// Runs what arrives at once, and notes when.
class TBenchMessageTask : public TGameNetMessageTask {
    XAL_CLASS(TBenchMessageTask, TGameNetMessageTask)
public:
    using TGameNetMessageTask::TGameNetMessageTask;
    bool CanExecute() const override { return true; }
    void LaunchContent(TEffetDescriptor* content) override {
        ++Executed;
        FreeContent(content);
    }
    uint64_t Executed = 0;
};
XAL_IMPLEMENT_CLASS(TBenchMessageTask)
XAL_MARK_INTERNAL(TBenchMessageTask)

namespace {

using TClock = std::chrono::steady_clock;

// One machine of the session: its manager, batch transport and message task on the network
// binary codec. Its game clock moves a second a turn, so every turn's batch is due at once:
// the batch period is out of the measure.
struct TBenchMachine {
    explicit TBenchMachine(TReseauDataKindManager* kinds) {
        M = XalNew<TGameNetApplicationManager>(&Layer, "{8F2C3A10-5B7E-4D21-9C3F-0A1B2C3D4E5F}", nullptr);
        Transport = XalNew<TGameNetApplicationQDLTransport>(M, kinds);
        Transport->Codec = FindCodec(3);
        Task = XalNew<TBenchMessageTask>(&Layer, Transport);
        Task->SetFacet(XalNew<TMessageFacetFillMessageList>(Task));
        Task->SetNonGuaranteedFacet(XalNew<TMessageFacetFillMessageListNonGuaranteed>(Task));
        Task->IsSynchronizedWithHost = [] { return true; };
    }
    ~TBenchMachine() {
        M->Stop();
        XalFree(Task);
        XalFree(Transport);
        XalFree(M);
    }
    void Turn() {
        M->ProcessMessages();
        Task->RunTurn(Clock += 1);
    }
    TBenchStandInLayer Layer;
    TGameNetApplicationManager* M;
    TGameNetApplicationQDLTransport* Transport;
    TBenchMessageTask* Task;
    double Clock = 0;
};

// A host and a joiner in this process over 127.0.0.1.
struct TBenchSession {
    TBenchSession() {
        Kinds = XalNew<TReseauDataKindManager>();
        InGame = XalNew<TReseauDataKind_InGameUpdateMessage>();
        Kinds->Register(InGame);
        Host = new TBenchMachine(Kinds);
        Joiner = new TBenchMachine(Kinds);
    }
    ~TBenchSession() {
        delete Joiner;
        delete Host;
        XalFree(InGame);
        XalFree(Kinds);
    }
    bool Pump(const std::function<bool()>& done) {
        const auto end = TClock::now() + std::chrono::seconds(5);
        while (!done()) {
            Host->M->ProcessMessages();
            Joiner->M->ProcessMessages();
            if (TClock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    bool Join() {
        if (Host->M->GetServerFace()->Start("Arene", false, 0, nullptr, 4, "Hote", 0, "") != 0) return false;
        IIDPClient* c = Joiner->M->GetClientFace();
        if (c->Start("127.0.0.1", Host->M->GetPeer()->GetSessionPort()) != 0 || !NetSucceeded(c->EnumerateHosts()))
            return false;
        if (!Pump([&] { return !Joiner->M->GetSessionInfos().empty(); })) return false;
        c->JoinGame(0, "Bob");
        return Pump([&] {
            return Host->M->GetPlayerNames().size() == 2 && Joiner->M->GetPlayerNames().size() == 2;
        });
    }
    // Seconds from the send of one guaranteed envelope by `from` to its execution by `to`; both
    // machines are driven without pause until then (negative after 2 seconds).
    double SendToExecution(TBenchMachine& from, TBenchMachine& to, int i) {
        const uint64_t before = to.Task->Executed;
        TEnvelopeValues v = ValuesOf(kPerBatch + i % kPerBatch);  // a numbered request
        const auto start = TClock::now();
        from.Task->GetFacet()->SendEffet(NewRequest(v), nullptr);
        from.Turn();
        const auto end = start + std::chrono::seconds(2);
        while (to.Task->Executed == before) {
            to.Turn();
            from.M->ProcessMessages();
            if (TClock::now() > end) return -1;
        }
        return std::chrono::duration<double>(TClock::now() - start).count();
    }
    TReseauDataKindManager* Kinds;
    TReseauDataKind_InGameUpdateMessage* InGame;
    TBenchMachine* Host;
    TBenchMachine* Joiner;
};

// Two bare ENet hosts in this process over 127.0.0.1, serviced from one thread without pause.
struct TENetPair {
    TENetPair() {
        enet_initialize();
        ENetAddress a{};
        enet_address_set_host(&a, "127.0.0.1");
        a.port = 0;
        Server = enet_host_create(&a, 4, 2, 0, 0);
        Client = enet_host_create(nullptr, 1, 2, 0, 0);
        if (!Server || !Client) return;
        ENetAddress to{};
        enet_address_set_host(&to, "127.0.0.1");
        to.port = Server->address.port;
        ToServer = enet_host_connect(Client, &to, 2, 0);
        const auto end = TClock::now() + std::chrono::seconds(5);
        while (!ToClient && TClock::now() < end) {
            ENetEvent ev;
            while (enet_host_service(Server, &ev, 0) > 0)
                if (ev.type == ENET_EVENT_TYPE_CONNECT) ToClient = ev.peer;
            while (enet_host_service(Client, &ev, 0) > 0) {}
        }
        const auto settle = TClock::now() + std::chrono::milliseconds(100);
        while (TClock::now() < settle) Service();
    }
    ~TENetPair() {
        if (Client) enet_host_destroy(Client);
        if (Server) enet_host_destroy(Server);
        enet_deinitialize();
    }
    bool Ok() const { return ToClient && ToServer; }
    // Services both hosts once; answers the host that received a packet (nil: none).
    ENetHost* Service() {
        ENetHost* got = nullptr;
        for (ENetHost* h : {Server, Client}) {
            ENetEvent ev;
            while (enet_host_service(h, &ev, 0) > 0)
                if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                    got = h;
                    enet_packet_destroy(ev.packet);
                }
        }
        return got;
    }
    // Seconds from a reliable send of `bytes` bytes by one host to its reception by the other.
    double OneWay(bool fromServer, size_t bytes) {
        std::vector<uint8_t> frame(bytes, 0x5A);
        const auto start = TClock::now();
        ENetPacket* p = enet_packet_create(frame.data(), frame.size(), ENET_PACKET_FLAG_RELIABLE);
        enet_peer_send(fromServer ? ToClient : ToServer, 0, p);
        enet_host_flush(fromServer ? Server : Client);
        ENetHost* want = fromServer ? Client : Server;
        const auto end = start + std::chrono::seconds(2);
        while (Service() != want)
            if (TClock::now() > end) return -1;
        return std::chrono::duration<double>(TClock::now() - start).count();
    }
    ENetHost* Server = nullptr;
    ENetHost* Client = nullptr;
    ENetPeer* ToClient = nullptr;
    ENetPeer* ToServer = nullptr;
};

double MedianOfPositive(const std::vector<double>& v) {
    std::vector<double> ok;
    for (double x : v)
        if (x > 0) ok.push_back(x);
    return MedianOf(ok);
}

void LatencySummary() {
    platform::TScopedDialogs quiet;
    Scope();
    TBenchSession session;
    if (!session.Join()) {
        std::printf("\nsend to execution: the host and the joiner could not meet over 127.0.0.1: not measured\n");
        return;
    }
    TENetPair bare;
    if (!bare.Ok()) {
        std::printf("\nsend to execution: the bare ENet pair could not connect: not measured\n");
        return;
    }
    // The frame of one envelope as the transport sends it (header and payload): the bare
    // ping-pong carries as many bytes.
    const int64_t sentBefore = session.Host->Transport->NbOctetsSent;
    for (int i = 0; i < 4; ++i) session.SendToExecution(*session.Host, *session.Joiner, i);  // warm both ways
    const size_t frame = size_t((session.Host->Transport->NbOctetsSent - sentBefore) / 4);
    for (int i = 0; i < 4; ++i) session.SendToExecution(*session.Joiner, *session.Host, i);
    for (int i = 0; i < 8; ++i) bare.OneWay(i % 2 == 0, frame);

    // Each send waits an untimed pause first, 0 to 2.5 ms drawn the same for both sides, both
    // machines driven meanwhile: a send then falls at any moment of the receiving worker's
    // wait, as an effect does in a match, not just after its last wake (which a send that
    // follows an execution at once would meet every time).
    const auto pause = [](uint32_t& seed, const std::function<void()>& drive) {
        seed = seed * 1103515245u + 12345u;
        const auto until = TClock::now() + std::chrono::microseconds((seed >> 8) % 2500);
        while (TClock::now() < until) drive();
    };
    const auto driveOurs = [&session] {
        session.Host->Turn();
        session.Joiner->Turn();
    };
    const auto driveTheirs = [&bare] { bare.Service(); };
    std::vector<double> ours, theirs, ratios, roundOurs, roundTheirs;
    int failed = 0;
    for (int r = 0; r < kLatencyRounds; ++r) {
        std::vector<double> a, b;
        uint32_t seedOurs = 12345u + uint32_t(r), seedTheirs = seedOurs;
        const auto runOurs = [&] {
            for (int i = 0; i < kSendsPerRound; ++i) {
                pause(seedOurs, driveOurs);
                const bool fromHost = i % 2 == 0;
                const double s = session.SendToExecution(fromHost ? *session.Host : *session.Joiner,
                                                         fromHost ? *session.Joiner : *session.Host, i);
                if (s < 0) ++failed;
                a.push_back(s);
            }
        };
        const auto runTheirs = [&] {
            for (int i = 0; i < kSendsPerRound; ++i) {
                pause(seedTheirs, driveTheirs);
                const double s = bare.OneWay(i % 2 == 0, frame);
                if (s < 0) ++failed;
                b.push_back(s);
            }
        };
        if (r % 2) runTheirs(), runOurs();
        else runOurs(), runTheirs();
        ours.insert(ours.end(), a.begin(), a.end());
        theirs.insert(theirs.end(), b.begin(), b.end());
        const double ma = MedianOfPositive(a), mb = MedianOfPositive(b);
        roundOurs.push_back(ma);
        roundTheirs.push_back(mb);
        if (ma > 0 && mb > 0) ratios.push_back(ma / mb);
    }
    const auto spread = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.1f-%.1f", v.front() * 1e6, v.back() * 1e6);
        return std::string(buf);
    };
    std::printf("\nsend to execution over 127.0.0.1, %d one-way sends per side in %d paired rounds, directions "
                "alternating, each after an untimed pause of 0-2.5 ms, both sides driven without sleeping (wall clock; "
                "round medians' spread):\n",
                kSendsPerRound * kLatencyRounds, kLatencyRounds);
    std::printf("  ours: one guaranteed envelope (%zu bytes with its header, network binary codec, batch sent the turn it is "
                "queued) to its execution: median %.1f us (%s)\n",
                frame, MedianOfPositive(ours) * 1e6, spread(roundOurs).c_str());
    const auto pct = [](const std::vector<double>& all, double q) {
        std::vector<double> v;
        for (double x : all)
            if (x > 0) v.push_back(x);
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[size_t(q * double(v.size() - 1))] * 1e6;
    };
    std::printf("  bare ENet: a reliable %zu-byte packet to its reception: median %.1f us (%s)\n", frame,
                MedianOfPositive(theirs) * 1e6, spread(roundTheirs).c_str());
    // Ours waits for the receiving session's worker, which services its socket every 2 ms or
    // when this machine queues a message: half that wait on average, the rest is the codec,
    // the queues and the facet. The fastest sends met the worker awake.
    std::printf("  sends: ours fastest %.1f us, 10th-90th percentile %.1f-%.1f us; ENet fastest %.1f us, %.1f-%.1f us\n",
                pct(ours, 0), pct(ours, 0.1), pct(ours, 0.9), pct(theirs, 0), pct(theirs, 0.1), pct(theirs, 0.9));
    if (!ratios.empty())
        std::printf("  ours / ENet %.2f (%.2f-%.2f)%s\n", MedianOf(ratios), *std::min_element(ratios.begin(), ratios.end()),
                    *std::max_element(ratios.begin(), ratios.end()),
                    failed ? ("; " + std::to_string(failed) + " sends lost past 2 s").c_str() : "");
}

}  // namespace

int main(int argc, char** argv) {
    // The data language's slots of the foundation's import table, as the game fills them.
    const TDataLanguageImports dataLanguage;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    // The forked rounds first: the session's network threads come after.
    CodecSummary();
    LatencySummary();
    benchmark::Shutdown();
    return 0;
}
