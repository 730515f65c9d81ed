// Map-object save records: read from QDL text and rebuilt, written back and read again, a type
// gone from the data, named values restored by name, the records freed under live units, the
// mirror rule, a floor carrier that rebuilt nothing, and a warrior's order and place in the unit
// list.

#include <cmath>
#include <string>
#include <vector>

#include "effects/properties/AdditionalProperty.h"
#include "foundation/containers/NewList.h"
#include "foundation/object/QDLDatabaseHook.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/model/XALBObjects.h"
#include "qdl/save/QDLDatabase_Save.h"
#include "tests/units/records/RecordsText.h"
#include "tests/units/UnitsFixture.h"
#include "units/UnitsContext.h"
#include "units/UnitsImports.h"
#include "world/WorldImports.h"
#include "units/decors/UnitBaliseDecorsASE.h"
#include "units/decors/Vignette.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "units/records/MapRecords.h"
#include "units/records/SaveKardun.h"
#include "units/vignettes/VignetteKinds.h"
#include "world/mobiles/MobilePosition.h"
#include "world/params/OrderInterfaceParam.h"

namespace {

// Takes map objects through a full save and load: live units become records, the records become
// QDL text, and the text becomes records and units again. SaveAllAsText and LoadAndRestore are the
// two halves of that trip, and some tests feed the second half with text written by hand. Records,
// unit types and the blue camp meet in Db, where the text refers to them by name, so types and
// camp are registered before a load. A save ends by killing records and units, so that what is
// found after the load was built by it. Results are read through Rebuilt when the record's name is
// known, and otherwise by walking the unit list.
class MapRecordsTest : public UnitsFixture {
protected:
    // The savers are created before the types because each type looks its own up in Db by name.
    // The names given to the types here are the ones the QDL texts use in their TypeWarrior lines,
    // so the two must change together.
    void SetUp() override {
        UnitsFixture::SetUp();
        CreateMapObjectSavers();
        Decors = XalNew<TTypeWarriorDecors>();
        Decors->WarriorKreator = TWarriorKreator::FindKreatorByName("WK_UnitBaliseDecorsASE");
        Decors->UBSauvegardor = Db->FindObject("UBSauvegardor/UBSauvegardorDecors");
        Register(Decors, "TypeWarrior/Decors/Statue");
        Repere = XalNew<TTypeWarriorVignette>();
        Repere->WarriorKreator = TWarriorKreator::FindKreatorByName("WKVignetteRepere");
        Repere->UBSauvegardor = Db->FindObject("UBSauvegardor/UBSauvegardorVignette");
        Register(Repere, "TypeWarrior/Vignette/Repere");
        Soldier = XalNew<TTypeWarrior>();
        Soldier->WarriorKreator = TWarriorKreator::FindKreatorByName("WKMarine");
        Soldier->SoldatCarac = Carac(true, true);
        Soldier->UBSauvegardor = Db->FindObject("UBSauvegardor/UBSauvegardorUnitBalise");
        Register(Soldier, "TypeWarrior/Fantassin");
        XalRegisterInQDLDatabase(Bleu, "Camp/Bleu");
    }
    // The records go while the units still live, because KillAll also clears the pointers the
    // units keep to them. The units go next, ahead of the savers and types they were made with.
    // The order services are reset here since SaveAllAsText leaves them installed.
    void TearDown() override {
        WorldImports().OrderParamServices = nullptr;
        TNWSaveKardunObject::KillAll();
        KillAllUnits();
        FreeSaveKardun();
        FreeLoadObjets3D();
        FreeMapObjectSavers();
        Db->ForgetObject(Bleu);
        UnitsFixture::TearDown();
    }
    // Does two jobs: the name in Db lets QDL text refer to the object, and the entry in Owned
    // hands it to the fixture's list. Bleu is registered without it and is therefore forgotten by
    // hand in TearDown.
    void Register(TSuperXalObject* o, const char* name) {
        XalRegisterInQDLDatabase(o, name);
        Owned.push_back(o);
    }
    // Saves every live object as the game's save does (the units' answers to the order blocks
    // installed: a save names units by record), returns the text and kills what was saved.
    std::string SaveAllAsText() {
        // Left in place on return, so that a LoadAndRestore that follows in the same test still
        // has the services when it reads the order blocks back.
        WorldImports().OrderParamServices = &UnitsOrderParamServices();
        CreateSaveKardun();
        // The saving state spans the making of the text and is switched off before the records and
        // units are killed.
        GetSaveKardun()->SetSaving(true);
        const std::string text = PreparedRecordsAsText(Db);
        GetSaveKardun()->SetSaving(false);
        // The text is already a string of its own here, so records and units can both go. A load
        // that follows then starts from an empty record namespace, and a name found in it comes
        // from the text.
        TNWSaveKardunObject::KillAll();
        KillAllUnits();
        return text;
    }
    // Loads QDL text as the map's files would be, then rebuilds every record it held.
    std::vector<TSuperXalObject*> LoadAndRestore(const std::string& text) {
        // The load instance can be freed at once: the records it read stay in Db, where RestoreAll
        // and the listing below find them.
        TQDLLoadInstance* instance = TQDLDatabase_Load::Global()->LoadText(text);
        XalFree(instance);
        CreateSaveKardun();
        GetSaveKardun()->RestoreAll();
        // Records that rebuilt nothing are left out, so the size counts the objects built and not
        // the records read: four records of which two have no type give 2.
        std::vector<TSuperXalObject*> built;
        TNewList* records = Db->ListNamespace("NWSaveKardunObject", true);
        for (int i = 0; i < records->GetCount(); ++i)
            if (auto* r = dynamic_cast<TSaveKardunObject*>(static_cast<TSuperXalObject*>(records->GetItem(i))))
                if (r->GetLiveObject()) built.push_back(r->GetLiveObject());
        // This frees the list alone. The records stay in Db, and Rebuilt can still look them up by
        // name after this method returns.
        XalFree(records);
        return built;
    }
    // Goes by way of the record: the name is the record's, and the unit is whatever that record
    // has as its live object. Null comes back when the record is not there, when it built nothing,
    // or when the object is of another class.
    template <class T> T* Rebuilt(const char* name) {
        auto* r = dynamic_cast<TSaveKardunObject*>(Db->FindObject(std::string("NWSaveKardunObject/") + name));
        return r ? dynamic_cast<T*>(r->GetLiveObject()) : nullptr;
    }
    static TD3DVector At(TunitBalise* u) {
        TD3DVector p{};
        u->GetPosition(p);
        return p;
    }
    // The heading is a direction and not a set of angles, which is why the tests compare its
    // components with values such as 1 or -1.
    static TD3DVector Heading(TunitBalise* u) {
        TD3DVector p{};
        u->GetOrientation(p);
        return p;
    }
    // The name string goes into Owned but the property does not. The caller has to put the
    // property in Owned or free it itself, and the test of saved values does both.
    TAdditionalPropertySingle* Value(const char* name, float v) {
        auto* p = XalNew<TAdditionalPropertySingle>();
        p->PropertyName = NameObject(name);
        p->Value = v;
        return p;
    }
    TXALBString* NameObject(const char* name) {
        auto* s = TXALBString::CreateValue(name);
        Owned.push_back(s);
        return s;
    }

    // These three types stand behind the TNWSaveKardunDecors, TNWSaveKardunVignette and
    // TNWSaveKardunUnitBalise records of the texts, in that order. SetUp fills them in before a
    // test body runs.
    TTypeWarriorDecors* Decors = nullptr;
    TTypeWarriorVignette* Repere = nullptr;
    TTypeWarrior* Soldier = nullptr;
};

// One record for each path through the rebuild: a decor with scale and edit name, a local warrior,
// a mirror warrior with an identifier, and a marker that lists another record. The marker's check
// is that its list holds the rebuilt unit itself, which needs the link made from record to live
// object.
TEST_F(MapRecordsTest, RecordsReadFromTextRebuildTheirObjectsAndLinkMembers) {
    const std::vector<TSuperXalObject*> built = LoadAndRestore(R"(
object NWSaveKardunObject/Statue : TNWSaveKardunDecors
  TypeWarrior = TypeWarrior/Decors/Statue
  X = 2000 Y = 2500 Z = 600
  Orientation_X = 0 Orientation_Y = 0 Orientation_Z = 0
  Scale_X = 2 Scale_Y = 2 Scale_Z = 3
  EditName = 'Statue'
end
object NWSaveKardunObject/Garde : TNWSaveKardunUnitBalise
  TypeWarrior = TypeWarrior/Fantassin
  X = 3000 Y = 3000 Z = 600
  Orientation_X = 0 Orientation_Y = 2 Orientation_Z = 0
  Camp = Camp/Bleu
  ModeReactivite = mrSentinelle
end
object NWSaveKardunObject/Ailleurs : TNWSaveKardunUnitBalise
  TypeWarrior = TypeWarrior/Fantassin
  X = 3500 Y = 3000 Z = 600
  Orientation_X = -0.707107 Orientation_Y = -0.7071065
  Camp = Camp/Bleu
  UnitID = object : TUnitID PlayerID = 3 UnitIndex = 9 end
  IsMirror = True
end
object NWSaveKardunObject/Centre : TNWSaveKardunVignette
  TypeWarrior = TypeWarrior/Vignette/Repere
  X = 4000 Y = 4000 Z = 600
  EditName = 'Centre'
  List = [NWSaveKardunObject/Garde]
end
)");
    ASSERT_EQ(built.size(), 4u);

    auto* statue = Rebuilt<TUnitBaliseDecorsASE>("Statue");
    ASSERT_NE(statue, nullptr);
    EXPECT_EQ(statue->GetEditName(), "Statue");
    EXPECT_FLOAT_EQ(At(statue).x, 2000.0f);
    EXPECT_FLOAT_EQ(At(statue).y, 2500.0f);
    // A zero heading is (1, 0, 0), never NaN.
    const TD3DVector h = Heading(statue);
    EXPECT_FLOAT_EQ(h.x, 1.0f);
    EXPECT_FALSE(std::isnan(h.y));
    TD3DVector scale{};
    statue->GetEditScale(scale);
    EXPECT_FLOAT_EQ(scale.z, 3.0f);
    // The link runs both ways: the record knows its live object, and the rebuilt unit points back
    // at the record it came from, so a later save can reuse it.
    EXPECT_EQ(statue->GetSaveRecordField(), Db->FindObject("NWSaveKardunObject/Statue"));

    auto* garde = Rebuilt<TUnitBaliseWarrior>("Garde");
    ASSERT_NE(garde, nullptr);
    EXPECT_EQ(garde->GetCamp(), Bleu);
    EXPECT_EQ(garde->GetModeReactivite(), TWarriorReaction::mrSentinelle);
    // The text gives (0, 2, 0), a vector of length 2, and the unit reports y as 1: a heading
    // clearly off unit length is normalised on the way in.
    EXPECT_NEAR(Heading(garde).y, 1.0f, 1e-5);
    EXPECT_FALSE(garde->GetIsReseau());

    // Without a network session the loaded mirror flag stands: the unit is built as a mirror.
    auto* ailleurs = Rebuilt<TUnitBaliseWarrior>("Ailleurs");
    ASSERT_NE(ailleurs, nullptr);
    EXPECT_TRUE(ailleurs->GetIsReseau());
    // A heading saved as a unit's own (its length a hair off 1) comes back to the bit.
    EXPECT_EQ(Heading(ailleurs).x, -0.707107f);
    // Exact equality is meant here, since EXPECT_FLOAT_EQ would let a difference of a few last
    // bits through. The squares of the two components add up to about 0.9999999, so the pair is
    // close to length 1 without being on it.
    EXPECT_EQ(Heading(ailleurs).y, -0.7071065f);
    ASSERT_NE(ailleurs->GetUnitID(), nullptr);
    EXPECT_EQ(ailleurs->GetUnitID()->PlayerID, 3);

    auto* centre = Rebuilt<TVignette>("Centre");
    ASSERT_NE(centre, nullptr);
    ASSERT_NE(centre->FormationList, nullptr);
    ASSERT_EQ(centre->FormationList->Count(), 1);
    EXPECT_EQ(centre->FormationList->GetUnitAt(0), garde);
}

// Perdu and DecorPerdu have no TypeWarrior line, which is how a type gone from the data looks to
// the rebuild. Groupe and SurPerdu are sound themselves but refer to Perdu, so they show that a
// reference to a record without a unit does not stop its holder from being built.
TEST_F(MapRecordsTest, ARecordWhoseTypeIsGoneWarnsAndBuildsNothing) {
    // The count is taken before the load and subtracted afterwards, so dialogs shown earlier do
    // not matter.
    const uint64_t before = Dialogs.Headless.ShownCount();
    const std::vector<TSuperXalObject*> built = LoadAndRestore(R"(
object NWSaveKardunObject/Perdu : TNWSaveKardunUnitBalise
  X = 3000 Y = 3000 Z = 600
end
object NWSaveKardunObject/DecorPerdu : TNWSaveKardunDecors
  X = 3000 Y = 3000 Z = 600
end
object NWSaveKardunObject/Groupe : TNWSaveKardunVignette
  TypeWarrior = TypeWarrior/Vignette/Repere
  X = 4000 Y = 4000 Z = 600
  List = [NWSaveKardunObject/Perdu]
end
object NWSaveKardunObject/SurPerdu : TNWSaveKardunUnitBalise
  TypeWarrior = TypeWarrior/Fantassin
  X = 2000 Y = 2000 Z = 600
  PorteurPlancher = NWSaveKardunObject/Perdu
  NomPlancher = 'Pont'
end
)");
    // The marker and the unit whose floor carrier rebuilt nothing (it stands on the world's).
    ASSERT_EQ(built.size(), 2u);
    // One warning for Perdu and one for DecorPerdu. The references to Perdu from Groupe and
    // SurPerdu add none of their own.
    EXPECT_EQ(Dialogs.Headless.ShownCount() - before, 2u);
    EXPECT_NE(Dialogs.Headless.Last().Text.find("le type warrior a peut être été supprimé"), std::string::npos);

    auto* groupe = Rebuilt<TVignette>("Groupe");
    ASSERT_NE(groupe, nullptr);
    // No list at all and an empty list are both accepted; what must not happen is an entry for the
    // unit that was not built.
    EXPECT_TRUE(!groupe->FormationList || groupe->FormationList->Count() == 0);

    auto* sur = Rebuilt<TunitBalise>("SurPerdu");
    ASSERT_NE(sur, nullptr);
    ASSERT_NE(sur->GetMobilePosition(), nullptr);
    // The floor 'Pont' was to be found on the carrier, and there is no carrier. The unit has to
    // end up on the world's floor and not with a null one.
    EXPECT_EQ(sur->GetMobilePosition()->GetPlancher(), Floor());
}

TEST_F(MapRecordsTest, SavedValuesGoIntoTheUnitsValuesOfTheSameNameAndClassTheRestAppended) {
    // The type now gives C, A (reordered) and D as an integer; the save had A to E as floats.
    Soldier->AdditionalPropertyList = XalNew<TNewList>();
    // The same name as a saved value but another class: this is the case where a match on the name
    // alone would put a float's value into an integer property.
    auto* d = XalNew<TAdditionalPropertyInteger>();
    d->PropertyName = NameObject("D");
    for (TSuperXalObject* p : std::initializer_list<TSuperXalObject*>{Value("C", 0), Value("A", 0), d}) {
        Soldier->AdditionalPropertyList->Add(p);
        Owned.push_back(p);
    }
    auto* unit = dynamic_cast<TUnitBaliseWarrior*>(Soldier->CreateUnit({3000, 3000, 0}, Floor(), nullptr, Rouge));
    ASSERT_NE(unit, nullptr);
    ASSERT_EQ(unit->GetAdditionalPropertyList()->GetCount(), 3);

    auto* saved = XalNew<TNewList>();
    for (auto [name, v] : std::vector<std::pair<const char*, float>>{{"A", 1}, {"B", 2}, {"C", 3}, {"D", 4}, {"E", 5}})
        saved->Add(Value(name, v));
    // C and A match by name and class and take 3 and 1 where they stand, keeping the unit's order.
    // The integer D does not match the saved float D and is left alone. B, D and E are then
    // appended in the order of the save, so 3 values become 6.
    RestoreAdditionalProperties(unit, saved);

    // The class is part of the expectation because D appears twice in the result, and the class is
    // what tells the unit's integer from the appended float.
    struct Expect {
        const char* Name;
        TXalClassRef Class;
        float Value;
    };
    const Expect expected[] = {{"C", TAdditionalPropertySingle::StaticClass(), 3},
                               {"A", TAdditionalPropertySingle::StaticClass(), 1},
                               {"D", TAdditionalPropertyInteger::StaticClass(), 0},
                               {"B", TAdditionalPropertySingle::StaticClass(), 2},
                               {"D", TAdditionalPropertySingle::StaticClass(), 4},
                               {"E", TAdditionalPropertySingle::StaticClass(), 5}};
    TNewList* own = unit->GetAdditionalPropertyList();
    ASSERT_EQ(own->GetCount(), 6);
    for (int i = 0; i < 6; ++i) {
        auto* p = static_cast<TAdditionalProperty*>(own->GetItem(i));
        SCOPED_TRACE(i);
        EXPECT_EQ(p->PropertyName->GetAsRawText(), expected[i].Name);
        EXPECT_EQ(p->GetClassType(), expected[i].Class);
        // Values are compared for the floats. For the integer D the name and class checked above
        // are what counts, and the 0 in its row is not read.
        if (auto* s = dynamic_cast<TAdditionalPropertySingle*>(p)) {
            EXPECT_FLOAT_EQ(s->Value, expected[i].Value);
        }
        // Appended values are the unit's.
        if (i >= 3) {
            EXPECT_EQ(p->GetOwner(), unit);
        }
    }
    // What the saved list holds is still the test's to free, item by item, and before the list,
    // since the items are reached through it.
    for (int i = 0; i < saved->GetCount(); ++i) XalFree(static_cast<TSuperXalObject*>(saved->GetItem(i)));
    XalFree(saved);
}

// A unit keeps a pointer to its record, and GetSaveRecord uses it. GetSaveRecordField shows that
// pointer as it stands, while GetSaveRecord makes a record when there is none, so the checks for
// null after KillAll have to use the first.
TEST_F(MapRecordsTest, KillAllLeavesNoLiveUnitPointingAtAFreedRecord) {
    auto* statue = dynamic_cast<TUnitBaliseDecorsASE*>(Decors->CreateUnit({2000, 2000, 0}, Floor(), nullptr, nullptr));
    auto* garde = Soldier->CreateUnit({3000, 3000, 0}, Floor(), nullptr, Rouge);
    ASSERT_NE(statue, nullptr);
    ASSERT_NE(garde, nullptr);
    // Set before the record is asked for, because the record is registered under the edit name.
    statue->SetEditName("Statue");
    TSaveKardunObject* first = statue->GetSaveRecord();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Db->FindObject("NWSaveKardunObject/Statue"), first);
    // Stored again: one name, the same one.
    first->StoreFrom(statue);
    EXPECT_EQ(Db->FindObject("NWSaveKardunObject/Statue"), first);
    // The soldier has no edit name, yet it gets a record too. Asking for it here gives KillAll a
    // second kind of unit whose pointer it must clear.
    ASSERT_NE(MapObjectSaveRecord(garde), nullptr);

    TNWSaveKardunObject::KillAll();
    EXPECT_EQ(statue->GetSaveRecordField(), nullptr);
    EXPECT_EQ(garde->GetSaveRecordField(), nullptr);
    EXPECT_EQ(Db->FindObject("NWSaveKardunObject/Statue"), nullptr);
    // A fresh record on demand (reading the freed one would stop the sanitiser here).
    TSaveKardunObject* again = statue->GetSaveRecord();
    ASSERT_NE(again, nullptr);
    // The new record is tied to the same live statue, so the unit can be saved again after its
    // first record was freed.
    EXPECT_EQ(again->GetLiveObject(), statue);
}

// Does the save step by step instead of calling SaveAllAsText, so that the snapshot can be counted
// between Prepare and the writing.
TEST_F(MapRecordsTest, SavedObjectsWrittenAsTextLoadBackTheSame) {
    auto* statue = dynamic_cast<TUnitBaliseDecorsASE*>(Decors->CreateUnit({2000, 2500, 0}, Floor(), nullptr, nullptr));
    ASSERT_NE(statue, nullptr);
    statue->SetEditName("Statue");
    statue->SetEditOrientation({0, -1, 0});
    statue->SetEditScale({1, 2, 3});
    auto* centre = dynamic_cast<TVignette*>(Repere->CreateUnit({4000, 4500, 0}, Floor(), nullptr, Bleu));
    ASSERT_NE(centre, nullptr);
    centre->SetEditName("Centre");
    auto* garde = dynamic_cast<TUnitBaliseWarrior*>(Soldier->CreateUnit({3000, 3500, 0}, Floor(), nullptr, Bleu));
    ASSERT_NE(garde, nullptr);
    garde->SetModeReactivite(TWarriorReaction::mrSentinelle);
    // Units whose type has no saver are not saved.
    ASSERT_NE(Type("WKMarine")->CreateUnit({3100, 3100, 0}, Floor(), nullptr, Rouge), nullptr);

    CreateSaveKardun();
    GetSaveKardun()->Prepare();
    // Four units are alive, and three are counted: the statue, the marker and the soldier of the
    // registered type.
    ASSERT_EQ(GetSaveKardun()->GetSnapshot()->GetCount(), 3);
    TNewList* records = Db->ListNamespace("NWSaveKardunObject", true);
    auto* writer = XalNew<TQDLDatabase_Save>();
    std::string text;
    writer->ObjectsToText(records, nullptr, text);
    XalFree(writer);
    XalFree(records);

    // With the saved units still alive, the walk over the unit list further down could count the
    // old soldier as a rebuilt one, hence the check that none is left.
    TNWSaveKardunObject::KillAll();
    KillAllUnits();
    ASSERT_EQ(CountLiveUnits(), 0);
    ASSERT_EQ(LoadAndRestore(text).size(), 3u) << text;

    auto* s = Rebuilt<TUnitBaliseDecorsASE>("Statue");
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(At(s).x, 2000.0f);
    EXPECT_FLOAT_EQ(At(s).y, 2500.0f);
    EXPECT_NEAR(Heading(s).y, -1.0f, 1e-5);
    TD3DVector scale{};
    s->GetEditScale(scale);
    EXPECT_FLOAT_EQ(scale.y, 2.0f);
    auto* c = Rebuilt<TVignette>("Centre");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetCamp(), Bleu);
    EXPECT_FLOAT_EQ(At(c).y, 4500.0f);
    // The soldier was given no edit name, so the test has no record name to pass to Rebuilt. It is
    // found in the unit list by its type instead.
    int soldiers = 0;
    for (TXalListNode* n = GetUnitXalList()->Head(); n; n = n->GetNext()) {
        auto* u = dynamic_cast<TUnitBaliseWarrior*>(static_cast<TunitBalise*>(n->GetData()));
        if (!u || u->IsDying() || u->GetUnitType() != Soldier) continue;
        ++soldiers;
        EXPECT_EQ(u->GetCamp(), Bleu);
        EXPECT_EQ(u->GetModeReactivite(), TWarriorReaction::mrSentinelle);
        EXPECT_FLOAT_EQ(At(u).x, 3000.0f);
    }
    // Without this count the test would pass when no soldier came back, as the checks in the loop
    // would not run.
    EXPECT_EQ(soldiers, 1);
}

// The cases fit one rule: an identifier with player 0 is the host's, and a mirror anywhere but on
// the host; with another number the unit is a mirror when that number differs from the local
// player's, whether or not this machine is the host.
TEST(MapRecordMirrorRule, TheIdentifiersPlayerDecides) {
    struct Case {
        int64_t Player;
        bool Host;
        int64_t Local;
        bool Mirror;
    };
    const Case cases[] = {
        {3, false, 3, false},  // loaded by its own player: local
        {3, false, 5, true},   // another player's
        {3, true, 5, true},    // the host loads another player's too
        {0, false, 5, true},   // the host's object on a client
        {0, true, 1, false},   // the host's object on the host
    };
    for (const Case& c : cases) {
        auto* id = XalNew<TUnitID>();
        id->PlayerID = c.Player;
        EXPECT_EQ(IsMirrorUnitID(id, c.Host, c.Local), c.Mirror) << c.Player << " " << c.Host << " " << c.Local;
        XalFree(id);
    }
    // A unit without an identifier counts as local, even on a machine that is not the host.
    EXPECT_FALSE(IsMirrorUnitID(nullptr, false, 1));
}

}  // namespace

// What a warrior's record gives back beyond its place: the order it was following and its place
// in the world's unit list (what walks the list, the scanners and the deciders, meets the units
// in the order the saved match did).
TEST_F(MapRecordsTest, SavedWarriorsGetTheirOrdersAndTheirPlacesInTheUnitList) {
    // These pointers are good until SaveAllAsText, which kills the units. What is compared after
    // the load is therefore copied out first, into ordered and before.
    std::vector<TUnitBaliseWarrior*> made;
    for (float x : {3000.0f, 3400.0f, 3800.0f}) {
        made.push_back(dynamic_cast<TUnitBaliseWarrior*>(Soldier->CreateUnit({x, 3500, 0}, Floor(), nullptr, Bleu)));
        ASSERT_NE(made.back(), nullptr);
    }
    // Just the middle warrior gets a move order, so an order given back to the wrong unit shows up
    // as a position other than 3400.
    made[1]->SetOrderInterfaceParam(
        TOrderInterfaceParam::CreateToPointForUnit(made[1], false, false, false, Floor(), {6000, 6500, 0}));
    // Read back from the block and not taken as 6000, 6500, so the comparison is with what the
    // block held at the save.
    const TD3DVector ordered = made[1]->GetOrderInterfaceParam()->GetPointPicked();
    // The units are other objects after the load, so the order is compared by x. That works
    // because the three warriors stand at different x: 3000, 3400 and 3800.
    auto listedXs = [this] {
        std::vector<float> xs;
        for (TXalListNode* n = GetUnitXalList()->Head(); n; n = n->GetNext()) {
            auto* u = dynamic_cast<TUnitBaliseWarrior*>(static_cast<TunitBalise*>(n->GetData()));
            if (u && !u->IsDying() && u->GetUnitType() == Soldier) xs.push_back(At(u).x);
        }
        return xs;
    };
    const std::vector<float> before = listedXs();

    const std::string text = SaveAllAsText();
    ASSERT_EQ(LoadAndRestore(text).size(), 3u) << text;

    EXPECT_EQ(listedXs(), before) << text;
    int moving = 0;
    for (TXalListNode* n = GetUnitXalList()->Head(); n; n = n->GetNext()) {
        auto* u = dynamic_cast<TUnitBaliseWarrior*>(static_cast<TunitBalise*>(n->GetData()));
        TOrderInterfaceParam* block = u && !u->IsDying() ? u->GetOrderInterfaceParam() : nullptr;
        // A warrior that was given no move can still have a block, so having one is not enough to
        // be counted.
        if (!block || !block->IsMove()) continue;
        ++moving;
        EXPECT_FLOAT_EQ(At(u).x, 3400.0f);
        // The block has to name the rebuilt warrior as its carrier, which shows that the unit
        // reference in the saved block was resolved to the new object.
        EXPECT_EQ(block->GetFirstCarrier(), u);
        EXPECT_FLOAT_EQ(block->GetPointPicked().x, ordered.x);
        EXPECT_FLOAT_EQ(block->GetPointPicked().y, ordered.y);
    }
    EXPECT_EQ(moving, 1) << text;
}

// When a warrior's order was given goes with its save: the load gives the order back (which
// stamps it with the load's turn), then puts back the saved turn and time.
TEST_F(MapRecordsTest, ASavedWarriorKeepsWhenItsOrderWasGiven) {
    auto* w = dynamic_cast<TUnitBaliseWarrior*>(Soldier->CreateUnit({3000, 3500, 0}, Floor(), nullptr, Bleu));
    ASSERT_NE(w, nullptr);
    w->SetOrderInterfaceParam(TOrderInterfaceParam::CreateToPointForUnit(w, false, false, false, Floor(), {6000, 6500, 0}));
    // Has to come after SetOrderInterfaceParam, which stamps the order with the current turn and
    // time and would overwrite these two.
    w->RestoreOrderTime(117, 5.75);

    const std::string text = SaveAllAsText();
    const std::vector<TSuperXalObject*> built = LoadAndRestore(text);
    ASSERT_EQ(built.size(), 1u) << text;
    auto* loaded = dynamic_cast<TUnitBaliseWarrior*>(built[0]);
    ASSERT_TRUE(loaded && loaded->GetOrderInterfaceParam()) << text;
    EXPECT_EQ(loaded->GetOrderTurn(), 117) << text;
    // The comparison can be exact: 5.75 is 23/4, which binary floating point holds without
    // rounding.
    EXPECT_EQ(loaded->GetOrderTime(), 5.75) << text;
}

// A peer's order block names units the other peers number their own way: a warrior saved in a
// network game goes without it (its load keeps the factory's default block).
TEST_F(MapRecordsTest, AWarriorSavedInANetworkGameLeavesItsOrderBlockOut) {
    auto* w = dynamic_cast<TUnitBaliseWarrior*>(Soldier->CreateUnit({3000, 3500, 0}, Floor(), nullptr, Bleu));
    ASSERT_NE(w, nullptr);
    w->SetOrderInterfaceParam(TOrderInterfaceParam::CreateToPointForUnit(w, false, false, false, Floor(), {6000, 6500, 0}));

    // A reference to the shared import, so assigning to it changes what the units code calls. The
    // copy in solo is what puts it back.
    auto& session = UnitsImports().NetworkSessionInfo;
    const auto solo = session;
    session = [](bool& isHost, int64_t& localPlayerID) {
        isHost = true;
        localPlayerID = 1;
        return true;
    };
    const std::string text = SaveAllAsText();
    // Put back before the first check, because a failing ASSERT leaves the test at once and later
    // tests would run with the network session still on.
    session = solo;
    // Guards the next check: a text with no warrior in it would have no order block either.
    ASSERT_NE(text.find("TNWSaveKardunUnitBalise"), std::string::npos) << "the warrior is saved";
    EXPECT_EQ(text.find("OrderInterfaceParam"), std::string::npos) << text;
}
