// A joiner arriving in a running game gets the host's map objects through the game state: the
// decors and markers as they stand when he asks (moved, placed or removed since the map loaded),
// rebuilt in a fresh world as copies under the host's identifiers, so that the host's later
// messages about them reach them. The records refer to each other by their place in the payload,
// and only a game state's read may build them.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

#include "effects/properties/AdditionalProperty.h"
#include "qdl/model/XALBObjects.h"
#include "session/NetBatchFixture.h"
#include "session/params/GameParamSynchro.h"
#include "tests/editor/EditorMapObjectsFixture.h"

namespace {

constexpr int64_t kJoiner = 9;  // the fixture's identifiers are the host's: player 7

class GameStateMapObjectsTest : public EditorMapObjectsFixture {
protected:
    void SetUp() override {
        EditorMapObjectsFixture::SetUp();
        Codecs = std::make_unique<TNetCodecScope>();
        AllowParamSynchroNetworkClasses();
        SetNetworkGame(true);
    }
    void TearDown() override {
        Codecs.reset();
        EditorMapObjectsFixture::TearDown();
    }

    // What a joiner must find of a host's object.
    struct TSeen {
        std::string Class;
        TD3DVector At{}, Heading{}, Scale{1, 1, 1};
        int64_t Player = 0;
        int32_t Index = 0;
    };
    static TSeen Seen(TunitBalise* u) {
        TSeen s;
        s.Class = u->ClassName();
        s.At = At(u);
        u->GetOrientation(s.Heading);
        if (auto* d = dynamic_cast<TUnitBaliseDecorsASE*>(u)) d->GetEditScale(s.Scale);
        s.Player = u->GetUnitID()->PlayerID;
        s.Index = u->GetUnitID()->UnitIndex;
        return s;
    }
    static bool Near(const TD3DVector& a, const TD3DVector& b) {
        return std::fabs(a.x - b.x) < 1 && std::fabs(a.y - b.y) < 1 && std::fabs(a.z - b.z) < 1;
    }
    static bool NearHeading(const TD3DVector& a, const TD3DVector& b) {
        return std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.y - b.y) < 1e-3f && std::fabs(a.z - b.z) < 1e-3f;
    }
    std::vector<uint8_t> Encode(int codec, const std::vector<TSuperXalObject*>& objects) {
        std::vector<uint8_t> out;
        std::string reason;
        EXPECT_TRUE(FindCodec(codec)->Encode(objects, out, reason)) << reason;
        return out;
    }

    std::unique_ptr<TNetCodecScope> Codecs;
};

TEST_F(GameStateMapObjectsTest, AJoinerRebuildsTheHostsMapObjectsAsTheyStandUnderTheHostsIdentifiers) {
    TTypeWarriorDecors* statue = DecorsType("Statue");
    // A named value of the type, under a name the data files (every machine has it).
    TXALBString* vie = TXALBString::CreateValue("Vie");
    XalRegisterInQDLDatabase(vie, "Effet/NomVie");
    Owned.push_back(vie);
    auto* value = XalNew<TAdditionalPropertySingle>();
    value->PropertyName = vie;
    statue->AdditionalPropertyList = XalNew<TNewList>();
    statue->AdditionalPropertyList->Add(value);
    Owned.push_back(value);
    TTypeWarriorVignette* passage = VignetteType("WKVignetteWayPoint", "PointDePassage");
    // The map's objects, then what happened to them once the match ran.
    TUnitBaliseDecorsASE* west = Decor(statue, "StatueOuest", 0, {2000, 2000, 0});
    TUnitBaliseDecorsASE* east = Decor(statue, "FigurineEst", 0, {5000, 2000, 0});
    auto* south = Marker<TVignetteWaypoint>(passage, "PassageSud", 2, {3000, 3000, 0});
    ASSERT_TRUE(west && east && south);
    south->AddToFormation(west);
    ASSERT_TRUE(west->SetEditPosition({2500, 2600, 0}));
    west->SetEditOrientation({0, 1, 0});
    west->SetEditScale({2, 2, 2});
    ASSERT_EQ(west->GetAdditionalPropertyList()->GetCount(), 1);
    static_cast<TAdditionalPropertySingle*>(west->GetAdditionalPropertyList()->GetItem(0))->Value = 42;
    east->Kill();
    TUnitBaliseDecorsASE* placed = Decor(statue, "Nouvelle", 1, {4000, 4000, 0});
    ASSERT_NE(placed, nullptr);
    std::map<std::string, TSeen> host;
    for (TunitBalise* u : std::initializer_list<TunitBalise*>{west, south, placed})
        host[dynamic_cast<IIEditable*>(u)->GetEditName()] = Seen(u);

    CreateSaveKardun();
    std::vector<TSuperXalObject*> records = GetSaveKardun()->SnapshotMapObjects();
    ASSERT_EQ(records.size(), 3u);
    auto* state = XalNew<TGameStateMessage>();
    std::vector<TSuperXalObject*> payload{state};
    payload.insert(payload.end(), records.begin(), records.end());
    // Both binary forms; the network form refers to records by position without shared naming.
    const std::map<int, std::vector<uint8_t>> sent = {{2, Encode(2, payload)}, {3, Encode(3, payload)}};
    XalFree(state);

    // The joiner's world: none of the host's objects.
    TNWSaveKardunObject::KillAll();
    KillAllUnits();
    ASSERT_EQ(CountLiveUnits(), 0);

    for (const auto& [codec, bytes] : sent) {
        SCOPED_TRACE(codec);
        // An in-game read builds no record; the game state's does.
        std::string reason;
        EXPECT_TRUE(FindCodec(codec)->DecodePeerObjects(bytes.data(), bytes.size(), SIZE_MAX, nullptr, reason).empty());
        EXPECT_NE(reason.find("not allowed"), std::string::npos) << reason;
        std::vector<TSuperXalObject*> got =
            FindCodec(codec)->DecodePeerObjects(bytes.data(), bytes.size(), kMaxGameStateObjects,
                                                &IsGameStateClassAllowed, reason);
        ASSERT_EQ(got.size(), 4u) << reason;
        ASSERT_NE(dynamic_cast<TGameStateMessage*>(got[0]), nullptr);
        const std::vector<TSuperXalObject*> received(got.begin() + 1, got.end());

        gDebugLines.clear();
        std::vector<TSuperXalObject*> built = RestoreGameStateRecords(received, false, kJoiner);
        ASSERT_EQ(built.size(), 3u);
        EXPECT_TRUE(DebugSaid("3 object(s) from the host's game state (0 already here as copies)"));
        for (TSuperXalObject* o : built) {
            auto* u = static_cast<TunitBalise*>(o);
            const std::string name = dynamic_cast<IIEditable*>(u)->GetEditName();
            SCOPED_TRACE(name);
            ASSERT_EQ(host.count(name), 1u);
            const TSeen now = Seen(u), was = host[name];
            EXPECT_EQ(now.Class, was.Class);
            EXPECT_TRUE(Near(now.At, was.At)) << VecToText(now.At) << " " << VecToText(was.At);
            EXPECT_TRUE(NearHeading(now.Heading, was.Heading)) << VecToText(now.Heading);
            EXPECT_TRUE(Near(now.Scale, was.Scale));
            // The host's identifier, filed here: its messages reach this copy.
            EXPECT_EQ(now.Player, was.Player);
            EXPECT_EQ(now.Index, was.Index);
            EXPECT_EQ(Ids->FindUnit(u->GetUnitID()), u);
            EXPECT_TRUE(u->GetIsReseau());
            // The records are freed below: nothing points at them.
            EXPECT_EQ(u->GetSaveRecordField(), nullptr);
        }
        auto* m = dynamic_cast<TVignette*>(Db->FindObject("Vignette/PassageSud"));
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(Hidden(m));
        ASSERT_NE(m->FormationList, nullptr);
        ASSERT_EQ(m->FormationList->Count(), 1);
        EXPECT_EQ(m->FormationList->GetUnitAt(0), Db->FindObject("Decors/StatueOuest"));
        EXPECT_EQ(Db->FindObject("Decors/FigurineEst"), nullptr);
        auto* copy = dynamic_cast<TUnitBaliseDecorsASE*>(Db->FindObject("Decors/StatueOuest"));
        ASSERT_NE(copy, nullptr);
        ASSERT_EQ(copy->GetAdditionalPropertyList()->GetCount(), 1);
        EXPECT_FLOAT_EQ(static_cast<TAdditionalPropertySingle*>(copy->GetAdditionalPropertyList()->GetItem(0))->Value, 42);

        for (TSuperXalObject* o : got) FreeDecodedObject(o);

        // The same state again, as if the objects had come as copies first: nothing is made
        // twice, and the marker links the copies it finds.
        m->RemoveFromFormation(m->FormationList->GetUnitAt(0));
        got = FindCodec(codec)->DecodePeerObjects(bytes.data(), bytes.size(), kMaxGameStateObjects,
                                                  &IsGameStateClassAllowed, reason);
        ASSERT_EQ(got.size(), 4u) << reason;
        gDebugLines.clear();
        EXPECT_EQ(RestoreGameStateRecords({got.begin() + 1, got.end()}, false, kJoiner).size(), 3u);
        EXPECT_TRUE(DebugSaid("(3 already here as copies)"));
        EXPECT_EQ(CountLiveUnits(), 3);
        EXPECT_EQ(m->FormationList->Count(), 1);
        for (TSuperXalObject* o : got) FreeDecodedObject(o);
        KillAllUnits();
    }
}

}  // namespace
