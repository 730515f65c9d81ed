// Decors and markers: built and placed by their factories, named under their namespaces, moved
// on their floor, realised into their objects, includes that reach their own folder, names
// received from peers, and the marker target selectors.

#include <string>
#include <vector>

#include "effects/misc/EffetDivers.h"
#include "effects/properties/EffetAdditionalPropertyClasses.h"
#include "effects/targets/EffetDescriptorSurCible.h"
#include "foundation/containers/NewList.h"
#include "foundation/object/QDLDatabaseHook.h"
#include "tests/units/UnitsFixture.h"
#include "units/UnitsContext.h"
#include "render/scene/XalScalable.h"
#include "render/scene/arena/SupportGraphicBoundingBox.h"
#include "render/world/graphics/GraphicCarac.h"
#include "render/world/graphics/GraphicCaracModel3D.h"
#include "units/decors/MapObjectEditing.h"
#include "units/decors/UnitBaliseDecorsASE.h"
#include "units/decors/Vignette.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "units/vignettes/VignetteKinds.h"
#include "world/mobiles/MobilePosition.h"
#include "world/mobiles/MobileSonBoundingBox.h"

namespace {

// A save record the editor can collect, and the saver that makes it.
class TRecordForMapObjectTest : public TSaveKardunObject, public IIEditableSave {
    XAL_CLASS(TRecordForMapObjectTest, TSaveKardunObject)
};
class TSaverForMapObjectTest : public TSuperXalObject, public IIUBSauvegardor {
    XAL_CLASS(TSaverForMapObjectTest, TSuperXalObject)
public:
    // The saver keeps a pointer to each record it makes, because the test's TearDown frees the
    // records through Made.
    TSaveKardunObject* MakeRecord(TunitBalise* unit) override {
        auto* r = TSaveKardunObject::CreateFor<TRecordForMapObjectTest>(unit);
        Made.push_back(r);
        return r;
    }
    std::vector<TSaveKardunObject*> Made;
};
XAL_IMPLEMENT_CLASS(TRecordForMapObjectTest)
XAL_IMPLEMENT_CLASS(TSaverForMapObjectTest)

class MapObjectsTest : public UnitsFixture {
protected:
    // Undoes what a test may have put into the shared context, then kills the units, and frees the
    // save records and their savers after that.
    void TearDown() override {
        TUnitsContext& c = UnitsContext();
        // Test lambdas installed here capture locals by reference, and those locals are gone by
        // now. Dropping the imports before the units are killed keeps such a lambda from being
        // called late.
        c.Imports = TUnitsImports{};
        c.IncludeFolders.clear();
        c.PlayerCamp = nullptr;
        KillAllUnits();
        // Records were made for units, so they go after KillAllUnits. Each saver's records are
        // freed before the saver, whose list is needed to find them.
        for (TSaverForMapObjectTest* s : Savers) {
            for (TSaveKardunObject* r : s->Made) XalFree(r);
            XalFree(s);
        }
        UnitsFixture::TearDown();
    }

    // Builds a decor type in code instead of loading one. The registered name matters, since the
    // category and short name shown in the editor are cut from it.
    TTypeWarriorDecors* DecorsType(const char* name, bool flat = false) {
        auto* t = XalNew<TTypeWarriorDecors>();
        t->WarriorKreator = TWarriorKreator::FindKreatorByName("WK_UnitBaliseDecorsASE");
        t->FlatOnLand = flat;
        XalRegisterInQDLDatabase(t, name);
        Owned.push_back(t);
        return t;
    }
    // The kreator's name decides which marker class the type builds, so a caller of Marker must
    // ask for a matching T. The camp goes into the descriptor, not into the units created later.
    TTypeWarriorVignette* VignetteType(const char* kreator, const char* name, TCamp* camp = nullptr) {
        auto* t = XalNew<TTypeWarriorVignette>();
        t->WarriorKreator = TWarriorKreator::FindKreatorByName(kreator);
        XalRegisterInQDLDatabase(t, name);
        auto* d = XalNew<TVignetteDescriptor>();
        d->Description = "Point de passage";
        d->Camp = camp;
        t->VignetteDescriptor = d;
        Owned.push_back(d);
        Owned.push_back(t);
        return t;
    }
    // Creates without a camp. The cast turns both a failed creation and a unit of another class
    // into null.
    TUnitBaliseDecorsASE* Decor(TTypeWarrior* type, const TD3DVector& at = {2000, 2000, 0}) {
        return dynamic_cast<TUnitBaliseDecorsASE*>(type->CreateUnit(at, Floor(), nullptr, nullptr));
    }
    // T must fit the class that the type's kreator builds, or the cast gives null. The camp here
    // is the unit's own, separate from the one in the type's descriptor.
    template <class T = TVignette>
    T* Marker(TTypeWarrior* type, const TD3DVector& at = {3000, 3000, 0}, TCamp* camp = nullptr) {
        return dynamic_cast<T*>(type->CreateUnit(at, Floor(), nullptr, camp));
    }
    // Makes a new saver per call, so two types given Saver() do not share one. TearDown frees them
    // through Savers.
    TSaverForMapObjectTest* Saver() {
        Savers.push_back(XalNew<TSaverForMapObjectTest>());
        return Savers.back();
    }
    static TD3DVector At(TunitBalise* u) {
        TD3DVector p{};
        u->GetPosition(p);
        return p;
    }
    std::vector<TSaverForMapObjectTest*> Savers;
};

TEST_F(MapObjectsTest, DecorsFactoryNumbersPlacesOnFloorAndTiltsWhenFlatOnLand) {
    TTypeWarriorDecors* rock = DecorsType("TypeWarrior/Decors/Rocher");
    TTypeWarriorDecors* flat = DecorsType("TypeWarrior/Decors/Dalle", true);
    auto* kreator = dynamic_cast<TWarriorKreator_UnitBaliseDecorsASE*>(
        TWarriorKreator::FindKreatorByName("WK_UnitBaliseDecorsASE"));
    ASSERT_NE(kreator, nullptr);
    EXPECT_EQ(TQDLDatabase::Global()->FindObject("WarriorKreator/WarriorKreator_UnitBaliseDecorsASE"), kreator);
    // The count belongs to the kreator and may already have been raised by earlier decors, so the
    // numbers below are checked relative to it. With a count of 4, the two decors would be
    // numbered 4 and 5.
    const int first = kreator->GetDecorsCount();

    TUnitBaliseDecorsASE* a = Decor(rock, {2000, 2000, 0});
    TUnitBaliseDecorsASE* b = Decor(flat, {2500, 1500, 0});
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The floor gives the height: the flat world stands at 600.
    EXPECT_FLOAT_EQ(At(a).z, 600.0f);
    EXPECT_EQ(a->GetDecorsNumber(), first);
    EXPECT_EQ(b->GetDecorsNumber(), first + 1);
    std::string text;
    b->GetEditDescription(text);
    EXPECT_EQ(text, "Decors n°" + std::to_string(first + 1));
    b->GetEditTypeName(text);
    // The type name loses its first part: "TypeWarrior/Decors/Dalle" is shown as "Decors/Dalle".
    EXPECT_EQ(text, "Decors/Dalle");
    EXPECT_FALSE(a->GetEditDevName().empty());
    // Both decors are unnamed here, so the names compared are ones they received without
    // SetEditName.
    EXPECT_NE(a->GetEditDevName(), b->GetEditDevName());

    auto* pa = dynamic_cast<TMobilePositionForUnitBaliseDecorsASE*>(a->GetMobilePosition());
    auto* pb = dynamic_cast<TMobilePositionForUnitBaliseDecorsASE*>(b->GetMobilePosition());
    ASSERT_NE(pa, nullptr);
    ASSERT_NE(pb, nullptr);
    // The type's FlatOnLand must have reached the position object, as that is what computes the
    // matrix.
    EXPECT_FALSE(pa->GetFlatOnLand());
    EXPECT_TRUE(pb->GetFlatOnLand());
    // Turned a quarter: x axis along +y, position as translation, both ways on flat ground.
    for (TUnitBaliseDecorsASE* d : {a, b}) {
        d->SetEditOrientation({0, 1, 0});
        TD3DMatrix m{};
        d->GetMobilePosition()->ComputeMatrix(m);
        // Rows of the matrix hold the axes: row 0 is the object's x axis, here (0, 1, 0), row 2
        // its up axis and row 3 the translation. The tilted decor gives the same result because
        // the ground is level.
        EXPECT_NEAR(m.m[0][0], 0, 1e-5);
        EXPECT_NEAR(m.m[0][1], 1, 1e-5);
        EXPECT_NEAR(m.m[2][2], 1, 1e-5);
        EXPECT_FLOAT_EQ(m.m[3][0], At(d).x);
        EXPECT_FLOAT_EQ(m.m[3][2], 600.0f);
    }
}

// The height asked for is ignored. The decor asks for 9999 and lands at 600 + 50 = 650; the marker
// asks for -5 and lands at 600 + 30 = 630.
TEST_F(MapObjectsTest, EditPositionFollowsTheFloorPlusAltitudeAndRefusesOutsideIt) {
    TUnitBaliseDecorsASE* d = Decor(DecorsType("TypeWarrior/Decors/Rocher"));
    auto* m = Marker(VignetteType("WKVignette", "TypeWarrior/Vignette/Point"));
    ASSERT_NE(d, nullptr);
    ASSERT_NE(m, nullptr);
    // A decor's altitude moves it at once; a marker's only waits for the next move.
    d->SetDecorsAltitude(50);
    EXPECT_FLOAT_EQ(At(d).z, 650.0f);
    m->Altitude = 30;
    EXPECT_FLOAT_EQ(At(m).z, 600.0f);

    struct Case {
        // Object and Unit are one object seen through two bases: the first is used to move it, the
        // second to read where it is.
        IIEditable* Object;
        TunitBalise* Unit;
        TD3DVector To;
        bool Moved;
        float Z;
    } cases[] = {
        {d, d, {1000, 1200, 9999}, true, 650},
        {m, m, {1500, 900, -5}, true, 630},
        {d, d, {-10, 1200, 0}, false, 650},
        {m, m, {1500, 900000, 0}, false, 630},
    };
    // Order matters: the refused rows expect the heights that the accepted rows before them
    // produced.
    for (const Case& c : cases) {
        // Taken before the call, since a refused move is judged by x and y staying exactly where
        // they were.
        const TD3DVector before = At(c.Unit);
        EXPECT_EQ(c.Object->SetEditPosition(c.To), c.Moved) << c.To.x << "," << c.To.y;
        const TD3DVector now = At(c.Unit);
        if (c.Moved) {
            EXPECT_FLOAT_EQ(now.x, c.To.x);
            EXPECT_FLOAT_EQ(now.y, c.To.y);
        } else {
            EXPECT_FLOAT_EQ(now.x, before.x);
            EXPECT_FLOAT_EQ(now.y, before.y);
        }
        // Checked in both branches: a refusal must not reset the height to the bare floor either.
        EXPECT_FLOAT_EQ(now.z, c.Z);
    }
    // A marker has no scale of its own.
    EXPECT_FALSE(m->SetEditScale({2, 2, 2}));
    TD3DVector s{};
    m->GetEditScale(s);
    EXPECT_FLOAT_EQ(s.x, 1.0f);
    EXPECT_TRUE(d->SetEditScale({2, 3, 4}));
    d->GetEditScale(s);
    EXPECT_FLOAT_EQ(s.y, 3.0f);
}

// An edit name is filed in the database under the kind's prefix, so uniqueness holds per prefix:
// "Decors/Arbre" and "Vignette/Arbre" can exist side by side.
TEST_F(MapObjectsTest, EditNamesAreUniquePerNamespaceAndATakenOneGivesAnErrorBox) {
    TTypeWarriorDecors* rock = DecorsType("TypeWarrior/Decors/Rocher");
    TTypeWarriorVignette* point = VignetteType("WKVignette", "TypeWarrior/Vignette/Point");
    TUnitBaliseDecorsASE* a = Decor(rock);
    TUnitBaliseDecorsASE* b = Decor(rock);
    TVignette* m = Marker(point);
    TQDLDatabase* db = TQDLDatabase::Global();

    a->SetEditName("Arbre");
    EXPECT_EQ(db->FindObject("Decors/Arbre"), a);
    // A marker may take the name a decor has: the namespaces differ.
    m->SetEditName("Arbre");
    EXPECT_EQ(db->FindObject("Vignette/Arbre"), m);
    EXPECT_EQ(Dialogs.Headless.ShownCount(), 0u);

    b->SetEditName("Arbre");
    ASSERT_EQ(Dialogs.Headless.ShownCount(), 1u);
    EXPECT_EQ(Dialogs.Headless.Last().Text, "Ce nom de décors [Arbre] existe déjà, utilisez un autre nom.");
    // The refused decor had no name before, so it stays without one; the entry checked next still
    // points to the first decor.
    EXPECT_EQ(b->GetEditName(), "");
    EXPECT_EQ(db->FindObject("Decors/Arbre"), a);

    // Renaming frees the old entry; an empty name files nothing.
    a->SetEditName("Chene");
    // Both lookups are needed: the first shows that the old key was removed, the second that the
    // new one was filed.
    EXPECT_EQ(db->FindObject("Decors/Arbre"), nullptr);
    EXPECT_EQ(db->FindObject("Decors/Chene"), a);
    a->SetEditName("");
    EXPECT_EQ(db->FindObject("Decors/Chene"), nullptr);
    // A dead decor leaves its name.
    m->EditKill();
    // The object killed is the marker, so the entry to disappear is "Vignette/Arbre". It is looked
    // up after Collect, not straight after the kill.
    Collect();
    EXPECT_EQ(db->FindObject("Vignette/Arbre"), nullptr);
}

// A peer sends the full database key, such as "Decors/Arbre", whereas SetEditName takes the last
// part alone. The key is accepted when its prefix is that of the object's own kind and exactly one
// plain name follows.
TEST_F(MapObjectsTest, ANameReceivedFromAPeerIsItsNamespaceAndOneNameOnly) {
    TUnitBaliseDecorsASE* d = Decor(DecorsType("TypeWarrior/Decors/Rocher"));
    TVignette* m = Marker(VignetteType("WKVignette", "TypeWarrior/Vignette/Point"));
    TQDLDatabase* db = TQDLDatabase::Global();
    // The two accepted rows come first, so each refused row is tried on an object that already has
    // a name to lose. The refusals cover a foreign prefix, a deeper path, an empty name, "..", a
    // backslash and a colon.
    struct Case {
        TunitBalise* Unit;
        const char* Name;
        bool Applied;
    } cases[] = {
        {d, "Decors/Arbre", true},
        {m, "Vignette/Depart", true},
        {d, "Vignette/Arbre", false},         // another kind's namespace
        {m, "TypeWarrior/Fantassin", false},  // a unit type's name
        {d, "Decors/../TypeWarrior/Fantassin", false},
        {d, "Decors/Sous/Arbre", false},
        {m, "Vignette/a\\b", false},
        {d, "Decors/", false},
        {d, "Decors/..", false},
        {m, "Vignette/C:", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ApplyReceivedMapObjectName(c.Unit, c.Name), c.Applied) << c.Name;
        if (c.Applied) {
            // The received key is used unchanged for the lookup, which shows that the prefix was
            // neither doubled nor dropped.
            EXPECT_EQ(db->FindObject(c.Name), c.Unit) << c.Name;
        }
    }
    // The refused names changed nothing.
    EXPECT_EQ(d->GetEditName(), "Arbre");
    EXPECT_EQ(m->GetEditName(), "Depart");
    EXPECT_EQ(db->FindObject("TypeWarrior/Fantassin"), nullptr);
}

// What a rename sends to the peers: the name for the object's identifier, from a local object.
std::vector<std::string> gSentNames;
// Takes the place of the network send. The name effect comes wrapped in a target effect, so two
// casts are needed, and a null or different effect fails them quietly. The name is copied into the
// list first, because the effect is then freed here whatever its kind.
void KeepSentName(TEffetDescriptor* effet, const TUnitID* key, bool guaranteed) {
    auto* sur = dynamic_cast<TEffetDescriptorSurCible*>(effet);
    auto* name = sur ? dynamic_cast<TEffetAddInDatabaseWithName*>(sur->Effet) : nullptr;
    if (name && key && guaranteed) gSentNames.push_back(name->DBName);
    FreeAdditionalPropertyMirrorEffet(effet);
}

// Sending depends on three things shown here: a network game, an object that is not a mirror, and
// a name that really changes.
TEST_F(MapObjectsTest, ALocalObjectsNewNameIsSentToThePeers) {
    SetNetworkGame(true);
    TUnitBaliseDecorsASE* d = Decor(DecorsType("TypeWarrior/Decors/Rocher"));
    TVignette* m = Marker(VignetteType("WKVignette", "TypeWarrior/Vignette/Point"));
    TVignette* mirror = Marker(VignetteType("WKVignette", "TypeWarrior/Vignette/Autre"));
    // The identifier is what tells the peers which object the name is for; KeepSentName drops a
    // name sent without one.
    ASSERT_NE(d->GetUnitID(), nullptr);
    mirror->SetIsReseau(true);
    // The list is a global that outlives a test, so it is emptied before the send function is
    // installed.
    gSentNames.clear();
    EffectsImports().SendEffet = &KeepSentName;
    d->SetEditName("Arbre");
    m->SetEditName("Depart");
    mirror->SetEditName("Ailleurs");
    d->SetEditName("Arbre");  // unchanged: nothing to say
    // Four renames give two messages: the mirror's and the repeated one are missing. The names go
    // out with their prefix, in the form that ApplyReceivedMapObjectName accepts.
    EXPECT_EQ(gSentNames, (std::vector<std::string>{"Decors/Arbre", "Vignette/Depart"}));
}

// Creating through the editor fails with null outside the world; inside it, the orientation, scale
// and camp of the result are checked.
TEST_F(MapObjectsTest, EditorCreatesDecorsAndMarkersInsideTheWorldOnly) {
    TTypeWarriorDecors* rock = DecorsType("TypeWarrior/Decors/Rocher");
    TTypeWarriorVignette* blue = VignetteType("WKVignette", "TypeWarrior/Vignette/Bleu", Bleu);
    TTypeWarriorVignette* plain = VignetteType("WKVignette", "TypeWarrior/Vignette");
    std::string s;
    // The category is the second part of the registered name, so "TypeWarrior/Decors/Rocher" gives
    // "Decors".
    rock->GetEditCategory(s);
    EXPECT_EQ(s, "Decors");
    blue->GetEditCategory(s);
    EXPECT_EQ(s, "Vignette");
    blue->GetEditShortName(s);
    EXPECT_EQ(s, "Vignette/Bleu");  // after the first separator, the second kept
    // With a single separator there is nothing more to keep: "TypeWarrior/Vignette" gives
    // "Vignette".
    plain->GetEditShortName(s);
    EXPECT_EQ(s, "Vignette");

    // A negative x is enough to be outside, even though y is within the world.
    const TD3DVector outside{-100, 500, 0};
    EXPECT_EQ(rock->CreateEditable(outside, {1, 0, 0}, {1, 1, 1}, -1, nullptr), nullptr);
    EXPECT_EQ(blue->CreateEditable(outside, {1, 0, 0}, {1, 1, 1}, -1, nullptr), nullptr);

    IIEditable* d = rock->CreateEditable({1000, 1000, 0}, {0, 1, 0}, {2, 2, 2}, -1, nullptr);
    ASSERT_NE(d, nullptr);
    TD3DVector v{};
    d->GetEditOrientation(v);
    EXPECT_NEAR(v.y, 1, 1e-5);
    d->GetEditScale(v);
    EXPECT_FLOAT_EQ(v.x, 2.0f);
    // No floor is named in the call, yet the object ends up on the one that the position lies
    // over.
    EXPECT_EQ(d->GetEditPlancher(), Floor());

    // A marker takes its descriptor's camp, else the local player's.
    auto* mb = dynamic_cast<TunitBalise*>(blue->CreateEditable({1000, 1000, 0}, {0, 1, 0}, {2, 2, 2}, -1, nullptr));
    auto* mp = dynamic_cast<TunitBalise*>(plain->CreateEditable({1000, 1000, 0}, {0, 1, 0}, {2, 2, 2}, -1, nullptr));
    ASSERT_NE(mb, nullptr);
    ASSERT_NE(mp, nullptr);
    // The first type's descriptor holds Bleu. The second was built with a null camp, so its marker
    // falls back to Rouge, the local player's.
    EXPECT_EQ(mb->GetCamp(), Bleu);
    EXPECT_EQ(mp->GetCamp(), Rouge);
}

// Collecting from a marker also collects the members of its formation. The pass number keeps an
// object reached by two routes from being added twice.
TEST_F(MapObjectsTest, SaveRecordsAreCollectedOncePerPassWithTheMarkersMembers) {
    TTypeWarriorDecors* rock = DecorsType("TypeWarrior/Decors/Rocher");
    TTypeWarriorVignette* group = VignetteType("WKVignetteGroup", "TypeWarrior/Vignette/Groupe");
    // Each type gets a saver of its own; without one there would be nothing to make the record.
    rock->UBSauvegardor = Saver();
    group->UBSauvegardor = Saver();
    TUnitBaliseDecorsASE* d = Decor(rock);
    TVignette* g = Marker(group);
    g->AddToFormation(d);
    auto* records = XalNew<TNewList>();
    g->CollectSaveRecords(7, records);
    // One record for the marker and one for the decor in its formation.
    EXPECT_EQ(records->GetCount(), 2);
    // The same pass again, from the marker or its member, adds nothing; the record is kept.
    g->CollectSaveRecords(7, records);
    d->CollectSaveRecords(7, records);
    EXPECT_EQ(records->GetCount(), 2);
    // A new pass number with the same list still leaves two entries: no second record is added for
    // the decor.
    d->CollectSaveRecords(8, records);
    EXPECT_EQ(records->GetCount(), 2);
    EXPECT_EQ(d->GetSaveRecord(), d->GetSaveRecordField());
    // This frees the list; the records themselves are left to TearDown, which frees them through
    // the savers.
    XalFree(records);
    // The units must let go of their records, which are freed separately. The casts give both
    // pointers one type, which the braced list needs for its element type to be deduced.
    for (TunitBalise* u : {static_cast<TunitBalise*>(d), static_cast<TunitBalise*>(g)}) u->SetSaveRecordField(nullptr);
}

// One marker of each kind is realised, to show what it makes and what the new object takes over
// from it.
TEST_F(MapObjectsTest, MarkersRealiseIntoTheirKindsObjects) {
    TTypeWarrior* soldier = Type("WKMarine", Carac(true, true));
    TTypeWarrior* waypointUnit = Type("WKUnitBaliseWayPoint");
    TTypeWarriorVignette* creation = VignetteType("WKVignetteCreationUnit", "TypeWarrior/Vignette/Creation");
    TTypeWarriorVignette* repere = VignetteType("WKVignetteRepere", "TypeWarrior/Vignette/Repere");
    TTypeWarriorVignette* effet = VignetteType("WKVignetteEffet", "TypeWarrior/Vignette/Effet");
    TTypeWarriorVignette* waypoint = VignetteType("WKVignetteWayPoint", "TypeWarrior/Vignette/WayPoint");

    auto* c = Marker<TVignetteCreationUnit>(creation, {3000, 3000, 0}, Bleu);
    ASSERT_NE(c, nullptr);
    // The unit type must be set before Realise, which reads it to know what to build.
    c->TypeWarriorToCreate = soldier;
    c->Altitude = 20;
    c->SetEditOrientation({0, -1, 0});
    TunitBalise* u = c->Realise();
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->GetCamp(), Bleu);
    EXPECT_TRUE(c->GetMobilePosition()->IsHidden());
    EXPECT_EQ(c->GetLastRealObject(), u);
    EXPECT_FLOAT_EQ(At(u).x, 3000.0f);
    // The floor at 600 plus the marker's altitude of 20. The altitude counts here even though the
    // marker itself has not been moved since it was set.
    EXPECT_FLOAT_EQ(At(u).z, 620.0f);
    TD3DVector heading{};
    u->GetOrientation(heading);
    // The heading was given to the marker, not to the unit, so finding it here shows that it was
    // passed on.
    EXPECT_NEAR(heading.y, -1, 1e-5);

    // A reference mark makes nothing; an effect marker without effect realises as a plain one.
    auto* r = Marker(repere);
    // The type is set all the same, so the null result comes from the marker's kind and not from a
    // missing type.
    r->TypeWarriorToCreate = soldier;
    EXPECT_EQ(r->Realise(), nullptr);
    auto* e = Marker<TVignetteEffet>(effet);
    e->TypeWarriorToCreate = soldier;
    EXPECT_NE(e->Realise(), nullptr);

    // A waypoint's real object takes the parameter's altitude.
    auto* w = Marker<TVignetteWaypoint>(waypoint);
    // The test never creates this parameter: the marker already has it after creation, and the
    // static_cast on the next line relies on this check.
    ASSERT_NE(dynamic_cast<TObjetParametreForVignetteWayPoint*>(w->Parametre), nullptr);
    // Set before Realise, since the height is handed to the waypoint when it is made.
    static_cast<TObjetParametreForVignetteWayPoint*>(w->Parametre)->TrueAltitude = 75;
    w->TypeWarriorToCreate = waypointUnit;
    auto* made = dynamic_cast<TUnitBaliseWayPoint*>(w->Realise());
    ASSERT_NE(made, nullptr);
    EXPECT_FLOAT_EQ(made->GetWayPointAltitude(), 75.0f);

    // A mirror realises nothing; killing the marker kills what it made.
    auto* mirror = Marker<TVignetteCreationUnit>(creation);
    // As with the reference mark, a type is given so that being a mirror is what prevents the
    // creation.
    mirror->TypeWarriorToCreate = soldier;
    mirror->SetIsReseau(true);
    EXPECT_EQ(mirror->Realise(), nullptr);
    // Counted after all the markers exist. Killing the creation marker must then remove exactly
    // two units: itself and the soldier it made.
    const int before = CountLiveUnits();
    c->EditKill();
    Collect();
    EXPECT_EQ(CountLiveUnits(), before - 2);
}

// The four rows separate two questions: whether a unit is made, which depends on AutoStart or a
// forced call, and which reaction it gets, which follows the marker's WarriorMode.
TEST_F(MapObjectsTest, CreationMarkerWaitsWithoutAutoStartAndPassesSentinelMode) {
    TTypeWarrior* soldier = Type("WKMarine", Carac(true, true));
    TTypeWarriorVignette* creation = VignetteType("WKVignetteCreationUnit", "TypeWarrior/Vignette/Creation");
    struct Case {
        bool AutoStart, Forced;
        TModeReactivite Mode;
        bool Made;
        // Has no meaning in the row where nothing is made, because the check on it is skipped
        // there.
        TWarriorReaction Reaction;
    } cases[] = {
        {true, false, TModeReactivite::mrAgressif, true, TWarriorReaction::mrAgressif},
        {true, false, TModeReactivite::mrSentinelle, true, TWarriorReaction::mrSentinelle},
        {false, false, TModeReactivite::mrSentinelle, false, TWarriorReaction::mrAgressif},
        {false, true, TModeReactivite::mrSentinelle, true, TWarriorReaction::mrSentinelle},
    };
    for (const Case& k : cases) {
        auto* c = Marker<TVignetteCreationUnit>(creation);
        c->TypeWarriorToCreate = soldier;
        c->AutoStart = k.AutoStart;
        c->WarriorMode = k.Mode;
        // RealiseForced is what overrides AutoStart being false: rows three and four differ in
        // nothing else but this call.
        auto* w = dynamic_cast<TUnitBaliseWarrior*>(k.Forced ? c->RealiseForced() : c->Realise());
        EXPECT_EQ(w != nullptr, k.Made);
        // Outside the check on the unit on purpose: the marker is hidden even when it is still
        // waiting and has made nothing.
        EXPECT_TRUE(c->GetMobilePosition()->IsHidden());
        if (w) {
            EXPECT_EQ(w->GetModeReactivite(), k.Reaction);
        }
    }
}

// A marker whose camp equals the context's PlayerCamp does not pass that camp on. It was placed
// for Bleu, but the unit belongs to Rouge, the local player's camp.
TEST_F(MapObjectsTest, PlayerCampMarkersRealiseInTheLocalPlayersCamp) {
    TTypeWarrior* soldier = Type("WKMarine", Carac(true, true));
    auto* c = Marker<TVignetteCreationUnit>(VignetteType("WKVignetteCreationUnit", "TypeWarrior/Vignette/C"),
                                            {3000, 3000, 0}, Bleu);
    c->TypeWarriorToCreate = soldier;
    // Set after the marker was created, so the comparison takes place when it is realised.
    // TearDown puts the value back to null.
    UnitsContext().PlayerCamp = Bleu;
    TunitBalise* u = c->Realise();
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->GetCamp(), Rouge);
}

// ---- includes ----

TEST_F(MapObjectsTest, IncludeMovesItsObjectsToTheMarkerAndRefusesItsOwnFolderAgain) {
    TTypeWarriorVignette* include = VignetteType("WKVignetteIncludeQDL", "TypeWarrior/Vignette/Include");
    TTypeWarriorVignette* point = VignetteType("WKVignette", "TypeWarrior/Vignette/Point");
    // Filled on each load request, so its size tells how many folders were really loaded.
    std::vector<std::string> loads;
    // The folder "Objets3D\Tour" holds two markers and an include of that same folder, written
    // another way; "Objets3D\Porte" holds one marker.
    UnitsImports().LoadObjets3DFolder = [&](const std::string& folder, std::vector<TSuperXalObject*>& out) {
        // Stands in for loading a folder from disk: it creates the markers directly and hands them
        // back through out, as the include expects to receive what it loaded.
        loads.push_back(folder);
        // Compared by key and not by text, since one folder can be spelled in several ways.
        if (IncludeFolderKey(folder) == "OBJETS3D\\TOUR") {
            auto* a = Marker(point, {1000, 1000, 0});
            auto* b = Marker(point, {2000, 1000, 0});
            a->SetEditName("Gauche");
            auto* again = Marker<TVignetteIncludeQDL>(include, {1500, 1000, 0});
            // Differs from the outer include's spelling in case, in the direction of the
            // separators and by a trailing separator, and must still be recognised as the same
            // folder.
            again->Objets3DDirectory = "objets3d/tour/";
            again->UseAbsolutePosition = true;
            // The inner include is returned along with the markers, so it too becomes one of the
            // objects that the outer include owns and realises.
            out = {a, b, again};
        } else {
            out = {Marker(point, {4000, 4000, 0})};
        }
    };
    std::vector<std::pair<std::string, std::string>> scripts;
    UnitsImports().LoadEffetMapFolder = [&](const std::string& folder, const std::string& name) {
        scripts.emplace_back(folder, name);
    };
    auto* tour = Marker<TVignetteIncludeQDL>(include, {3000, 5000, 0});
    tour->Objets3DDirectory = "Objets3D\\Tour";
    tour->EffetMapDirectory = "Objets3D\\Tour\\EffetMap";
    // The name must be set before Realise, because the scripts and the included objects are named
    // after it.
    tour->SetEditName("Donjon");
    tour->Realise();
    // Its scripts come under the include's name; the inner include, refused, brings none.
    EXPECT_EQ(scripts, (std::vector<std::pair<std::string, std::string>>{{"Objets3D\\Tour\\EffetMap", "Donjon"}}));

    // The inner include is refused with an error box: the folder loads once and realising ends.
    ASSERT_EQ(loads.size(), 1u);
    ASSERT_EQ(Dialogs.Headless.ShownCount(), 1u);
    EXPECT_NE(Dialogs.Headless.Last().Text.find("objets3d/tour/"), std::string::npos) << Dialogs.Headless.Last().Text;
    // The context lists the folders being included. It has to be empty again afterwards, or a
    // later include of one of them would be refused.
    EXPECT_TRUE(UnitsContext().IncludeFolders.empty());

    // Moved by the barycentre to the marker, and named under the include.
    std::vector<TunitBalise*> made;
    // The list carries its own cursor, moved by First and Next, so the units are copied out before
    // anything else uses it.
    TFormationList* list = tour->GetRealObjects();
    for (list->First(); !list->IsDone(); list->Next()) made.push_back(list->GetCurrentUnit());
    ASSERT_EQ(made.size(), 3u);
    TD3DVector centre{};
    // Adds a third of each position, which gives the mean for the three objects asserted above.
    // They were loaded at x 1000, 2000 and 1500 with y 1000, so their mean is (1500, 1000); a
    // common shift of 1500 and 4000 brings it to the marker at (3000, 5000).
    for (TunitBalise* u : made) centre.x += At(u).x / 3, centre.y += At(u).y / 3;
    EXPECT_NEAR(centre.x, 3000, 0.5);
    EXPECT_NEAR(centre.y, 5000, 0.5);
    // The object was named "Gauche" while loading and is then found one level deeper, under the
    // include's name, which keeps two includes of one folder from clashing.
    EXPECT_NE(TQDLDatabase::Global()->FindObject("Vignette/Donjon/Gauche"), nullptr);
    EXPECT_EQ(tour->GetIncludeName(), "Donjon");

    // Another folder, after the first, includes normally.
    auto* porte = Marker<TVignetteIncludeQDL>(include);
    porte->Objets3DDirectory = "Objets3D\\Porte";
    porte->Realise();
    EXPECT_EQ(loads.size(), 2u);
    // Still the one box from the inner include: this folder raised none.
    EXPECT_EQ(Dialogs.Headless.ShownCount(), 1u);
}

// An include with no folder set is not an error that stops the marker: it shows a box, loads
// nothing and builds the unit type it was given.
TEST_F(MapObjectsTest, IncludeWithoutFolderSaysSoAndRealisesAsAPlainMarker) {
    auto* m = Marker<TVignetteIncludeQDL>(VignetteType("WKVignetteIncludeQDL", "TypeWarrior/Vignette/Include"),
                                          {3000, 3000, 0});
    int loads = 0;
    // Counts calls instead of loading, so that an attempt with an empty folder name would be
    // noticed.
    UnitsImports().LoadObjets3DFolder = [&](const std::string&, std::vector<TSuperXalObject*>&) { ++loads; };
    m->TypeWarriorToCreate = Type("WKMarine", Carac(true, true));
    EXPECT_NE(m->Realise(), nullptr);
    EXPECT_EQ(loads, 0);
    ASSERT_EQ(Dialogs.Headless.ShownCount(), 1u);
    // Looks for a fragment, which leaves the rest of the message free to change.
    EXPECT_NE(Dialogs.Headless.Last().Text.find("n'a pas de Objets3DFilenameFilter"), std::string::npos);
}

// ---- target selectors ----

TEST_F(MapObjectsTest, VignetteSelectorPicksItsMarkersInOrderAndForgetsDeadOnes) {
    TTypeWarriorVignette* point = VignetteType("WKVignette", "TypeWarrior/Vignette/Point");
    TVignette* a = Marker(point, {1000, 1000, 0});
    TVignette* b = Marker(point, {2000, 1000, 0});
    auto* sel = XalNew<TFromVignette_CibleSelectionneur>();
    sel->VignetteList = XalNew<TNewList>();
    // The first marker is listed twice on purpose: duplicates are kept, and each entry gives a
    // target of its own.
    for (TVignette* v : {a, b, a}) sel->VignetteList->Add(v);
    // The list was filled in code, so the test calls XalLoaded itself, after the last marker has
    // been added.
    sel->XalLoaded();

    auto* mobiles = XalNew<TNewList>();
    sel->SelectCibles(nullptr, nullptr, nullptr, mobiles, nullptr);
    ASSERT_EQ(mobiles->GetCount(), 3);
    // The targets are the markers' mobile positions, not the markers themselves.
    EXPECT_EQ(mobiles->GetItem(0), a->GetMobilePosition());
    EXPECT_EQ(mobiles->GetItem(1), b->GetMobilePosition());
    EXPECT_EQ(mobiles->GetItem(2), a->GetMobilePosition());

    a->EditKill();
    Collect();
    // Emptied first, so that the count below covers the second selection alone.
    mobiles->Clear();
    sel->SelectCibles(nullptr, nullptr, nullptr, mobiles, nullptr);
    // Both entries of the dead marker are gone, which takes the count from three to one.
    ASSERT_EQ(mobiles->GetCount(), 1);
    EXPECT_EQ(mobiles->GetItem(0), b->GetMobilePosition());
    XalFree(mobiles);
    XalFree(sel);
}

// Unlike the previous selector, this one gives the units that the markers made. Two flags filter
// them by whether they are inside a warp.
TEST_F(MapObjectsTest, RealObjectSelectorFiltersUnitsInWarps) {
    TTypeWarrior* soldier = Type("WKMarine", Carac(true, true));
    TTypeWarriorVignette* group = VignetteType("WKVignetteGroup", "TypeWarrior/Vignette/Groupe");
    TVignette* g = Marker(group);
    g->TypeWarriorToCreate = soldier;
    auto* inside = dynamic_cast<TUnitBaliseWarrior*>(g->Realise());
    ASSERT_NE(inside, nullptr);
    // A second realisation of another marker of the list gives the free unit.
    TVignette* h = Marker(group, {4000, 4000, 0});
    h->TypeWarriorToCreate = soldier;
    TunitBalise* free = h->Realise();
    ASSERT_NE(free, nullptr);
    // A plain object will do as the warp: the selector is asked whether a unit is in one, not
    // which one.
    auto* warp = XalNew<TSuperXalObject>();
    inside->SetContainingWarp(warp);

    // The flags are independent filters. Setting both leaves nothing, since a unit is either in a
    // warp or not.
    struct Case {
        bool Exclude, Only;
        std::vector<TunitBalise*> Picked;
    } cases[] = {
        {false, false, {inside, free}},
        {true, false, {free}},
        {false, true, {inside}},
        {true, true, {}},
    };
    // A new selector per row, so that no state from one pair of flags reaches the next.
    for (const Case& c : cases) {
        auto* sel = XalNew<TFromVignetteRealObject_CibleSelectionneur>();
        sel->VignetteList = XalNew<TNewList>();
        sel->VignetteList->Add(g);
        sel->VignetteList->Add(h);
        sel->XalLoaded();
        sel->ExcludeUnitInWarp = c.Exclude;
        sel->OnlyUnitInWarp = c.Only;
        auto* mobiles = XalNew<TNewList>();
        sel->SelectCibles(nullptr, nullptr, nullptr, mobiles, nullptr);
        ASSERT_EQ(mobiles->GetCount(), int(c.Picked.size())) << c.Exclude << c.Only;
        // Order counts as well: the targets follow the order of the markers in the list.
        for (size_t i = 0; i < c.Picked.size(); ++i)
            EXPECT_EQ(mobiles->GetItem(int(i)), c.Picked[i]->GetMobilePosition());
        XalFree(mobiles);
        XalFree(sel);
    }
    // The unit's pointer is cleared before the warp is freed, otherwise the unit would go on
    // pointing to freed memory.
    inside->SetContainingWarp(nullptr);
    XalFree(warp);
}

}  // namespace

namespace {

// The editor's two boxes on a decor and on a marker: green selection and wider blue highlight
// sons of the shown mobile, each gone when hidden, the other kept.
TEST_F(MapObjectsTest, SelectionAndHighlightBoxesAreBoxSonsOfTheShownMobile) {
    // The boxes are made through this import, so it must be set before anything is selected.
    // TearDown resets it with the other imports.
    UnitsImports().MakeEditBox = &MakeMapObjectEditBox;
    struct TBoxCase {
        bool Highlight;
        TD3DVector Min, Max;
        uint32_t Bottom, Top;
    };
    // The highlight is 800 wide and 700 high against 400 and 500 for the selection, so the two
    // stay distinguishable when both are shown.
    const TBoxCase cases[] = {{false, {-200, -200, 0}, {200, 200, 500}, 0xFF00FF00u, 0xFF80FF80u},
                              {true, {-400, -400, 0}, {400, 400, 700}, 0xFF0000FFu, 0xFF8080FFu}};
    TUnitBaliseDecorsASE* decor = Decor(DecorsType("TypeWarrior/DecorBoxes"));
    TVignette* marker = Marker(VignetteType("WKVignette", "TypeWarrior/VignetteBoxes"));
    ASSERT_NE(decor, nullptr);
    ASSERT_NE(marker, nullptr);
    // Pairs of one object seen as a unit, to reach its mobiles, and as an editable, to switch its
    // boxes.
    const std::pair<TUnitBaliseGeneric*, IIEditable*> objects[] = {{decor, decor}, {marker, marker}};
    for (const auto& pair : objects) {
        TUnitBaliseGeneric* unit = pair.first;
        IIEditable* object = pair.second;
        for (const TBoxCase& c : cases) {
            SCOPED_TRACE(c.Highlight);
            // Lets both rows share one body: the row's flag chooses which of the two switches is
            // used.
            auto set = [&](bool on) {
                if (c.Highlight) object->SetEditHighlighted(on);
                else object->SetEditSelected(on);
            };
            // Without a graphic the object has no model mobile: give it a plain one.
            if (!unit->GetShownMobile())
                unit->GetMobilePosition()->SetModelMobile(unit->GetMobilePosition()->CreateSon<TMobileSon>());
            set(true);
            TMobile* shown = unit->GetShownMobile();
            ASSERT_NE(shown, nullptr);
            // Exactly one son, which also shows that the box of the previous row was removed.
            ASSERT_EQ(shown->CountSons(), 1);
            auto* box = dynamic_cast<TMobileSonBoundingBox*>(static_cast<TMobile*>(shown->GetSons()->Head()));
            ASSERT_NE(box, nullptr);
            ASSERT_NE(box->GetBox(), nullptr);
            // Compared exactly, because the plain mobile is not scaled and the measures arrive
            // unchanged.
            EXPECT_EQ(box->GetBox()->Minimum().x, c.Min.x);
            EXPECT_EQ(box->GetBox()->Minimum().z, c.Min.z);
            EXPECT_EQ(box->GetBox()->Maximum().y, c.Max.y);
            EXPECT_EQ(box->GetBox()->Maximum().z, c.Max.z);
            set(true);  // shown already: no second box
            EXPECT_EQ(shown->CountSons(), 1);
            set(false);
            EXPECT_EQ(shown->CountSons(), 0);
            // The pointer is read after the box was hidden, which relies on the mobile being
            // marked as dying and not freed at once.
            EXPECT_TRUE(box->IsDying() || box->IsXalDead());
        }
    }
    // Both shown, the object dies with them.
    decor->SetEditSelected(true);
    decor->SetEditHighlighted(true);
    // Selection and highlight are two separate sons, so one does not replace the other.
    EXPECT_EQ(decor->GetShownMobile()->CountSons(), 2);
    decor->Kill();
}

}  // namespace

// Whether a decor is seen depends here on its type: without soldier characteristics it is scenery,
// seen by all camps; with them it can be hidden in the fog.
TEST_F(MapObjectsTest, SceneryDecorsAreSeenByEveryCampUnderTheFogOfWar) {
    Flags->FUseFogOfWar = Flags->FFogOfWarOption = true;
    // Must be off at first, since the editor sees all decors and would make the hidden one
    // visible.
    Flags->FEditor = false;
    TTypeWarriorDecors* scenery = DecorsType("TypeWarrior/Decors/Arbre");
    TTypeWarriorDecors* hidden = DecorsType("TypeWarrior/Decors/Piege");
    hidden->SoldatCarac = Carac(true, false);  // the type's own
    // Created directly and not through Decor, which passes no camp: the decors must belong to
    // Bleu, a camp other than the local player's.
    auto* tree = dynamic_cast<TUnitBaliseDecorsASE*>(scenery->CreateUnit({2000, 2000, 0}, Floor(), nullptr, Bleu));
    auto* trap = dynamic_cast<TUnitBaliseDecorsASE*>(hidden->CreateUnit({2500, 2000, 0}, Floor(), nullptr, Bleu));
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(trap, nullptr);
    // The other camp's scenery is seen; a decor with soldier characteristics that are not
    // visualisable follows the warriors' rule, except for the editor, which sees every decor.
    EXPECT_TRUE(tree->IsShown());
    EXPECT_FALSE(trap->IsShown());
    Flags->FEditor = true;
    EXPECT_TRUE(trap->IsShown());
    Flags->FEditor = false;
    // Inside a warp or a container nothing is seen.
    tree->SetNotShown(true);
    EXPECT_FALSE(tree->IsShown());
    tree->SetNotShown(false);
    // Without a graphic description neither has a mesh to show; both are counted.
    const TDecorMeshes m = RefreshDecorMeshes();
    // Being seen and having a mesh are different matters: the tree passes IsShown again by now,
    // yet adds nothing to the shown count.
    EXPECT_EQ(m.Decors, 2);
    EXPECT_EQ(m.Shown, 0);
}

// A decor's scale is its own, relative to the one its type gives its model: the editor's and the
// records' scale of 1 keeps a mesh made one unit high at its type's 150.
TEST_F(MapObjectsTest, DecorScaleIsRelativeToItsTypesModelScale) {
    TTypeWarriorDecors* tall = DecorsType("TypeWarrior/Decors/Grand");
    // The type's graphics are completed before Decor is called, because the model gets its scale
    // from them when it is built.
    auto* graphics = XalNew<TGraphicDescriptor>();
    auto* carac = XalNew<TGraphicCaracGeometric>();
    carac->ScaleX = carac->ScaleY = carac->ScaleZ = 150;
    graphics->GraphicCarac = carac;  // the descriptor's own
    tall->GraphicDescriptor = graphics;
    // The descriptor alone is added to Owned. Its GraphicCarac belongs to it, so adding that as
    // well would free it twice.
    Owned.push_back(graphics);
    TUnitBaliseDecorsASE* decor = Decor(tall);
    ASSERT_NE(decor, nullptr);
    // With a graphic description the decor has a model of its own, so no plain mobile has to be
    // supplied as in the box test.
    auto* model = dynamic_cast<IIXalScalable*>(decor->GetShownMobile());
    ASSERT_NE(model, nullptr);
    // Pairs of the decor's own scale and the scale expected on the model, their product per axis:
    // (2, 1, 0.5) times 150 gives (300, 150, 75).
    const std::pair<TD3DVector, TD3DVector> cases[] = {{{1, 1, 1}, {150, 150, 150}}, {{2, 1, 0.5f}, {300, 150, 75}}};
    for (const auto& [own, shown] : cases) {
        decor->SetEditScale(own);
        TD3DVector s{};
        decor->GetEditScale(s);
        // The editor must read back the value it set, not the product, or saving and reloading
        // would multiply by 150 again.
        EXPECT_EQ(s.x, own.x);
        EXPECT_EQ(s.z, own.z);
        EXPECT_FLOAT_EQ(model->GetScale().x, shown.x);
        EXPECT_FLOAT_EQ(model->GetScale().y, shown.y);
        EXPECT_FLOAT_EQ(model->GetScale().z, shown.z);
    }
    // The selection box keeps its world measures under the scaled model.
    UnitsImports().MakeEditBox = &MakeMapObjectEditBox;
    // Puts back the scale of 1 after the last row, so that 150 is the factor on all axes for the
    // box below.
    decor->SetEditScale({1, 1, 1});
    decor->SetEditSelected(true);
    TMobile* shownMobile = decor->GetShownMobile();
    ASSERT_EQ(shownMobile->CountSons(), 1);
    auto* box = dynamic_cast<TMobileSonBoundingBox*>(static_cast<TMobile*>(shownMobile->GetSons()->Head()));
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->GetBox(), nullptr);
    // The box is a son of the scaled model, so its stored corners are divided by the scale: -200 /
    // 150 is about -1.333 and 500 / 150 about 3.333. Multiplying by 150 gives the world measures
    // back, within rounding.
    EXPECT_NEAR(box->GetBox()->Minimum().x * 150, -200, 1e-3f);
    EXPECT_NEAR(box->GetBox()->Maximum().z * 150, 500, 1e-3f);
    decor->SetEditSelected(false);
}
