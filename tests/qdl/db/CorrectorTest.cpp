// Reference fix-ups of a loaded file: correctors, their error box, load notifications and
// the records of which name filled which place.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/containers/NewList.h"
#include "foundation/containers/XalDico.h"
#include "foundation/object/XalException.h"
#include "foundation/object/XalTypeInfo.h"
#include "qdl/QDLLoadFixture.h"
#include "qdl/db/Corrector.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/db/QDLLoadInstance.h"

namespace {

// Written by both load hooks below, in the order the calls come. It is global, so it outlives a
// test and SetUp has to clear it.
std::vector<std::string> gEvents;

// The class the loaded texts name. Text, Other and Items are published properties; Where is an
// extra one, declared through the type info instead. The two hooks log their call with the thing's
// Text, so the log tells the order of notifications.
class TCorrThing : public TSuperXalObject {
    XAL_CLASS(TCorrThing, TSuperXalObject)
public:
    static void RegisterQDLTypeInfo(TXalClassRef) {
        TXalTypeInfoBuilder<TCorrThing> t;
        t.field("Where", TXalExtraKind::Vector, &TCorrThing::FWhere);
    }
    void ReleaseResources() override {
        // The list goes here, before the base class lets go of its own resources. FOther is a
        // plain reference and is left alone: in the first test A and B point at each other, so
        // freeing it would release them twice.
        XalFreeAndNil(FItems);
        TSuperXalObject::ReleaseResources();
    }
    void XalLoaded() override {
        // The " with " part needs FOther set at the moment of the call, so the logged text shows
        // whether the reference was resolved before the notification.
        gEvents.push_back("loaded " + FText + (FOther ? " with " + FOther->FText : std::string()));
    }
    void ReservedHook29() override { gEvents.push_back("hook " + FText); }

    std::string FText;
    TCorrThing* FOther = nullptr;
    TNewList* FItems = nullptr;
    TD3DVector FWhere;
};

}  // namespace

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TCorrThing)
void TCorrThing::BindProperties(TPropertyBinder<TCorrThing>& b) {
    b.prop("Text", &TCorrThing::FText);
    b.prop("Other", &TCorrThing::FOther);
    b.prop("Items", &TCorrThing::FItems).owned().items(TXalItemOwnership::Owns);
}

namespace {

class CorrectorTest : public QDLLoadFixture {
protected:
    void SetUp() override {
        SetUpLoad(TCorrThing::StaticClass());
        gEvents.clear();
    }
    void TearDown() override { TearDownLoad(); }
    // Names are full registered names, such as Zone/A. The result is null both for an unknown name
    // and for an object of another class.
    TCorrThing* Thing(const std::string& name) { return dynamic_cast<TCorrThing*>(FDb->FindObject(name)); }
};

TEST_F(CorrectorTest, AForwardReferenceIsSetBeforeAnyObjectOfTheFileIsNotified) {
    ASSERT_TRUE(Load("object A : TCorrThing Text = 'a' Other = B Items = [B, C] end\n"
                     "object B : TCorrThing Text = 'b' Other = A end\n"
                     "object C : TCorrThing Text = 'c' end\n"))
        << FMessage;
    // B stands later in the text, so Load has queued the reference and left the place null.
    EXPECT_EQ(Thing("A")->FOther, nullptr);
    std::vector<TSuperXalObject*> called;
    FInstance->ResolveReferences();
    FInstance->SendLoadNotifications([&](TSuperXalObject* o) { called.push_back(o); });
    EXPECT_FALSE(FInstance->HasFailed());
    EXPECT_EQ(FInstance->GetCorrectorCount(), 0);
    EXPECT_EQ(Thing("A")->FItems->GetItem(1), Thing("C"));
    // Every XalLoaded, then every second hook, then the callback, each in build order.
    EXPECT_EQ(gEvents, (std::vector<std::string>{"loaded a with b", "loaded b with a", "loaded c", "hook a", "hook b", "hook c"}));
    EXPECT_EQ(called, (std::vector<TSuperXalObject*>{Thing("A"), Thing("B"), Thing("C")}));
}

TEST_F(CorrectorTest, UnresolvedNamesAreReportedInQueueOrderAndIgnoreMarksTheInstanceFailed) {
    // The namespace is current during the load alone. It is popped before the references are
    // resolved, so the Zone/A in the messages has to come from what the load kept, not from the
    // stack.
    FDb->PushNamespace("Zone");
    ASSERT_TRUE(Load("object A : TCorrThing Other = Nowhere Items = [Gone] end")) << FMessage;
    FDb->PopNamespace();
    // Set after the load and still present in both messages: the file name is read when a
    // reference fails, not when it is queued.
    FInstance->FileName = "Data\\a.qdl";
    FDialogs.Headless.Script({platform::TDialogAnswer::Ignore, platform::TDialogAnswer::Ignore});
    FInstance->ResolveReferences();
    // Looked up from the object being filled, inside the namespace; each names its file, and
    // the line of a property's reference.
    EXPECT_EQ(Texts(), (std::vector<std::string>{
                           "Fichier [Data\\a.qdl] ligne 1 : L'objet <Nowhere> dans le namespace <Zone/A> est introuvable dans la BD",
                           "Fichier [Data\\a.qdl] : L'objet <Gone> dans le namespace <Zone/A> est introuvable dans la BD"}));
    EXPECT_EQ(FDialogs.Headless.Last().Buttons, platform::TDialogButtons::AbortIgnore);
    EXPECT_TRUE(FInstance->HasFailed());
    // Ignore leaves the places as they were.
    EXPECT_EQ(Thing("Zone/A")->FOther, nullptr);
    EXPECT_EQ(Thing("Zone/A")->FItems->GetItem(0), nullptr);
}

TEST_F(CorrectorTest, AbortOnAnUnresolvedNameQuitsAsAFailureAndReleasesTheRestOfTheQueue) {
    ASSERT_TRUE(Load("object A : TCorrThing Other = Nowhere Items = [Gone, Lost] end")) << FMessage;
    // A single answer for three unresolved names: the first dialog ends the run, and Gone and Lost
    // are not reported.
    FDialogs.Headless.Script({platform::TDialogAnswer::Abort});
    try {
        FInstance->ResolveReferences();
        FAIL() << "Abort must end the program";
    } catch (const EQuitGame& e) {
        EXPECT_TRUE(e.IsFailure());
        EXPECT_NE(e.ExitStatus(), 0);
    }
    EXPECT_EQ(FDialogs.Headless.Shown().size(), 1u);
    // The two correctors still waiting are gone too, although the exception left ResolveReferences
    // early.
    EXPECT_EQ(FInstance->GetCorrectorCount(), 0);
}

TEST_F(CorrectorTest, ANamePropertyTheClassDoesNotPublishIsReportedAsSuch) {
    ASSERT_TRUE(Load("object A : TCorrThing end object B : TCorrThing end")) << FMessage;
    // Queued by hand to set up the case: the object B exists, so what fails is the property Nope
    // on the class of A.
    FInstance->AddNameCorrector("", "B", "Nope", Thing("A"));
    FDialogs.Headless.Script({platform::TDialogAnswer::Ignore});
    FInstance->ResolveReferences();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Utiliser PUBLISHED dans TCorrThing pour les properties a serialiser !"}));
    EXPECT_TRUE(FInstance->HasFailed());
}

TEST_F(CorrectorTest, AnObjectLoadedTwiceIsNotifiedTwice) {
    ASSERT_TRUE(Load("object A : TCorrThing Text = 'a' end")) << FMessage;
    // A now stands twice in LoadedObjects: once from the load and once from here.
    FInstance->AddLoadedObject(Thing("A"));
    int calls = 0;
    FInstance->SendLoadNotifications([&](TSuperXalObject*) { ++calls; });
    // The hooks run in two passes over the whole list, so both "loaded" entries precede both
    // "hook" entries.
    EXPECT_EQ(gEvents, (std::vector<std::string>{"loaded a", "loaded a", "hook a", "hook a"}));
    EXPECT_EQ(calls, 2);
    // Takes the extra entry off again, so that TearDown meets A once.
    FInstance->LoadedObjects.pop_back();
}

TEST_F(CorrectorTest, ReferenceRecordsAreFoundByPlaceOnly) {
    ASSERT_TRUE(Load("object A : TCorrThing Items = [nil, nil] end object B : TCorrThing end")) << FMessage;
    TCorrThing* a = Thing("A");
    TCorrThing* b = Thing("B");
    const TXalPropInfo* other = a->GetClassType()->FindProperty("Other");
    const TXalExtraPropInfo* where = FindExtraProperty(a, "Where");
    auto* dico = XalNew<TXalDico>();
    std::string name;
    EXPECT_FALSE(FInstance->FindPropertyReference(a, other, name));  // no records at all yet
    // The records are made directly, without resolving anything. A property is passed in one of
    // two places, the extra one first and the published one last, with null in the other.
    FInstance->RecordPropertyReference(a, "B", nullptr, other);
    FInstance->RecordPropertyReference(a, "Spot.Where", where, nullptr);
    FInstance->RecordListReference(a->FItems, "B.Other", 1);
    FInstance->RecordDicoReference(dico, "B", "key");
    struct TCase {
        const char* What;
        std::function<bool(std::string&)> Find;
        const char* Expected;  // nil: not found
    };
    // Each miss differs from a recorded place in one part: position 0 for 1, key2 for key, object
    // b for a.
    const TCase cases[] = {
        {"property", [&](std::string& n) { return FInstance->FindPropertyReference(a, other, n); }, "B"},
        {"extra property", [&](std::string& n) { return FInstance->FindExtraPropertyReference(a, where, n); }, "Spot.Where"},
        {"list position", [&](std::string& n) { return FInstance->FindListReference(a->FItems, 1, n); }, "B.Other"},
        {"other position", [&](std::string& n) { return FInstance->FindListReference(a->FItems, 0, n); }, nullptr},
        {"map key", [&](std::string& n) { return FInstance->FindDicoReference(dico, "key", n); }, "B"},
        {"other key", [&](std::string& n) { return FInstance->FindDicoReference(dico, "key2", n); }, nullptr},
        {"other object", [&](std::string& n) { return FInstance->FindPropertyReference(b, other, n); }, nullptr},
    };
    for (const TCase& c : cases) {
        std::string n;
        EXPECT_EQ(c.Find(n), c.Expected != nullptr) << c.What;
        if (c.Expected) {
            EXPECT_EQ(n, c.Expected) << c.What;
        }
    }
    XalFree(dico);
}

TEST_F(CorrectorTest, ADottedReferenceIsRecordedByPlaceAndRegistersTheObjectItReaches) {
    ASSERT_TRUE(Load("object A : TCorrThing Text = 'a' Other = object : TCorrThing Text = 'inner' end end\n"
                     "object B : TCorrThing Other = A.Other Items = [nil, A.Other] end\n"))
        << FMessage;
    FInstance->ResolveReferences();
    TCorrThing* inner = Thing("A")->FOther;
    TCorrThing* b = Thing("B");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(b->FOther, inner);
    EXPECT_EQ(b->FItems->GetItem(1), inner);
    // Resolving the dotted name registered inner under that very path, so from now on it can be
    // found by name.
    EXPECT_TRUE(FDb->IsRegistered(inner));
    EXPECT_EQ(FDb->GetObjectName(inner), "A.Other");
    std::string name;
    EXPECT_TRUE(FInstance->FindListReference(b->FItems, 1, name));
    EXPECT_EQ(name, "A.Other");
    EXPECT_TRUE(FInstance->FindPropertyReference(b, b->GetClassType()->FindProperty("Other"), name));
    EXPECT_EQ(name, "A.Other");
    // A plain name that is registered already changes nothing.
    const size_t before = FDb->GetContent()->Count();
    // Called directly, as B has no dot to follow; the count of names would grow if it were entered
    // a second time.
    TQDLDatabase_Load::RegisterDottedName("B", "", FInstance);
    EXPECT_EQ(FDb->GetContent()->Count(), before);
}

}  // namespace
