// A warrior's request queue in its save record: written as QDL text with the records of the
// units it names, read back and given to the rebuilt units, the shooter again among its target's
// attackers; a unit with the queue it is built with writes nothing, and a record without the key
// (an older save) leaves the rebuilt unit's queue alone.

#include <string>
#include <vector>

#include "foundation/containers/NewList.h"
#include "foundation/object/QDLDatabaseHook.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/save/QDLDatabase_Save.h"
#include "tests/units/records/RecordsText.h"
#include "tests/units/UnitsFixture.h"
#include "units/anim/requests/AnimStateRequestor.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "units/records/MapRecords.h"
#include "units/records/MapRecords_Combat.h"
#include "units/records/SaveKardun.h"

namespace {

class CombatRecordsTest : public UnitsFixture {
protected:
    void SetUp() override {
        UnitsFixture::SetUp();
        CreateMapObjectSavers();
        Soldier = XalNew<TTypeWarrior>();
        Soldier->WarriorKreator = TWarriorKreator::FindKreatorByName("WKMarine");
        Soldier->SoldatCarac = Carac(true, true);
        Soldier->UBSauvegardor = Db->FindObject("UBSauvegardor/UBSauvegardorUnitBalise");
        XalRegisterInQDLDatabase(Soldier, "TypeWarrior/Fantassin");
        Owned.push_back(Soldier);
        // Named, the records refer to the camps instead of carrying copies of them.
        XalRegisterInQDLDatabase(Bleu, "Camp/Bleu");
        XalRegisterInQDLDatabase(Rouge, "Camp/Rouge");
    }
    void TearDown() override {
        for (TAnimStateRequestor* r : Requestors) XalFree(r);
        Requestors.clear();
        TNWSaveKardunObject::KillAll();
        KillAllUnits();
        FreeSaveKardun();
        FreeMapObjectSavers();
        Db->ForgetObject(Bleu);
        Db->ForgetObject(Rouge);
        UnitsFixture::TearDown();
    }
    TUnitBaliseWarrior* Warrior(float x, TCamp* camp) {
        auto* w = dynamic_cast<TUnitBaliseWarrior*>(Soldier->CreateUnit({x, 3500, 0}, Floor(), nullptr, camp));
        // The fixture's units have no model: the queue is the requestor's own.
        if (w) Requestors.push_back(TAnimStateRequestor::Create(w));
        return w;
    }
    TAnimStateRequestor* RequestorOf(TunitBalise* u) { return AnimStateRequestorOf(u); }
    // The records of every unit, as a save makes them, written as text.
    std::string RecordsAsText() {
        return PreparedRecordsAsText(Db);
    }
    // The text read back into fresh records whose units are built anew (the saved ones stay, so
    // the new ones are told apart by their records), each given a requestor before the links.
    std::vector<TUnitBaliseWarrior*> LoadRecords(const std::string& text) {
        TNWSaveKardunObject::KillAll();
        XalFree(TQDLDatabase_Load::Global()->LoadText(text));
        TNewList* list = Db->ListNamespace("NWSaveKardunObject", true);
        std::vector<TNWSaveKardunUnitBalise*> records;
        for (int i = 0; i < list->GetCount(); ++i)
            if (auto* r = dynamic_cast<TNWSaveKardunUnitBalise*>(static_cast<TSuperXalObject*>(list->GetItem(i))))
                records.push_back(r);
        XalFree(list);
        std::vector<TUnitBaliseWarrior*> built;
        for (TNWSaveKardunUnitBalise* r : records) {
            r->Resolve();
            auto* w = dynamic_cast<TUnitBaliseWarrior*>(r->GetLiveObject());
            if (w) Requestors.push_back(TAnimStateRequestor::Create(w));
            built.push_back(w);
        }
        for (TNWSaveKardunUnitBalise* r : records) r->LinkReferences();
        return built;
    }
    static float X(TunitBalise* u) {
        TD3DVector p{};
        if (u) u->GetPosition(p);
        return p.x;
    }
    static TUnitBaliseWarrior* At(const std::vector<TUnitBaliseWarrior*>& units, float x) {
        for (TUnitBaliseWarrior* u : units)
            if (u && X(u) == x) return u;
        return nullptr;
    }

    TTypeWarrior* Soldier = nullptr;
    std::vector<TAnimStateRequestor*> Requestors;
};

TEST_F(CombatRecordsTest, AWarriorsRequestsComeBackToItsRebuiltSelfNamingTheRebuiltUnits) {
    TUnitBaliseWarrior* shooter = Warrior(3000, Bleu);
    TUnitBaliseWarrior* target = Warrior(3600, Rouge);
    TUnitBaliseWarrior* gunner = Warrior(4200, Bleu);
    TUnitBaliseWarrior* idle = Warrior(4800, Bleu);
    ASSERT_TRUE(shooter && target && gunner && idle);
    RequestorOf(shooter)->RequestShootEnnemy(target);
    RequestorOf(gunner)->RequestShootPosition({5000, 5200, 600}, Floor());

    const std::string text = RecordsAsText();
    // Only the units asked something carry a queue.
    size_t queues = 0;
    for (size_t at = text.find("Requests"); at != std::string::npos; at = text.find("Requests", at + 1)) ++queues;
    EXPECT_EQ(queues, 2u) << text;

    const std::vector<TUnitBaliseWarrior*> built = LoadRecords(text);
    ASSERT_EQ(built.size(), 4u) << text;
    TUnitBaliseWarrior* shooter2 = At(built, 3000);
    TUnitBaliseWarrior* target2 = At(built, 3600);
    TUnitBaliseWarrior* gunner2 = At(built, 4200);
    TUnitBaliseWarrior* idle2 = At(built, 4800);
    ASSERT_TRUE(shooter2 && target2 && gunner2 && idle2) << text;
    ASSERT_NE(shooter2, shooter);

    EXPECT_EQ(RequestorOf(shooter2)->GetShootCible(), target2) << text;
    EXPECT_TRUE(target2->EnsureAttackerList()->Contains(shooter2)) << text;
    auto* at = dynamic_cast<TAnimStateRequestShootPosition*>(RequestorOf(gunner2)->GetCurrentRequest());
    ASSERT_NE(at, nullptr) << text;
    EXPECT_FLOAT_EQ(at->GetPosition().x, 5000);
    EXPECT_FLOAT_EQ(at->GetPosition().y, 5200);
    EXPECT_EQ(at->GetPlancher(), Floor());
    ASSERT_EQ(RequestorOf(idle2)->GetRequests().size(), 1u);
    EXPECT_NE(dynamic_cast<TAnimStateRequestFollowFormation*>(RequestorOf(idle2)->GetCurrentRequest()), nullptr);
}

// A target gone before the save leaves the request where it last saw it, as the live one did.
TEST_F(CombatRecordsTest, AShotAtAnEnemyGoneSinceKeepsWhereItStoodLast) {
    TUnitBaliseWarrior* shooter = Warrior(3000, Bleu);
    TUnitBaliseWarrior* target = Warrior(3600, Rouge);
    ASSERT_TRUE(shooter && target);
    RequestorOf(shooter)->RequestShootEnnemy(target);
    target->Kill();

    const std::vector<TUnitBaliseWarrior*> built = LoadRecords(RecordsAsText());
    TUnitBaliseWarrior* shooter2 = At(built, 3000);
    ASSERT_NE(shooter2, nullptr);
    auto* shot = dynamic_cast<TAnimStateRequestShootEnnemy*>(RequestorOf(shooter2)->GetCurrentRequest());
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->GetCible(), nullptr);
    EXPECT_FLOAT_EQ(shot->GetLastPosition().x, 3600);
    EXPECT_EQ(shot->GetLastPlancher(), Floor());
}

}  // namespace
