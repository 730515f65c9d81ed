// Lists and maps own the values made for them, as their property declares: what a file's load
// built stays readable, copyable and savable once the load is over and its instance released,
// read from the text and from its generated binary alike.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "foundation/containers/FormationListBase.h"
#include "foundation/containers/NewList.h"
#include "foundation/containers/XalDico.h"
#include "foundation/object/ObjectPropertyExplorer.h"
#include "foundation/services/XalMemoryStream.h"
#include "platform/FileSystem.h"
#include "platform/TempFolder.h"
#include "qdl/ContainerOwnershipWalk.h"
#include "qdl/QDLLoadFixture.h"
#include "qdl/QDLTestThing.h"
#include "qdl/binary/QDLDatabaseHelperBinaireVersionNonOptim_Save.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/loading/XalFileLoaderQDL.h"
#include "qdl/save/QDLDatabase_Save.h"

namespace {

// A holder whose list only refers to named objects.
class TRefersThing : public TSuperXalObject {
    XAL_CLASS(TRefersThing, TSuperXalObject)
public:
    void ReleaseResources() override {
        XalReleaseOwnedProperties(this, StaticClass());
        TSuperXalObject::ReleaseResources();
    }
    TNewList* FRefs = nullptr;
};

}  // namespace

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TRefersThing)
void TRefersThing::BindProperties(TPropertyBinder<TRefersThing>& b) {
    b.prop("Refs", &TRefersThing::FRefs).owned().items(TXalItemOwnership::Refers);
}

namespace {

std::string Text(TSuperXalObject* v) {
    if (!v) return "nil";
    if (auto* x = dynamic_cast<TXALBBase*>(v)) return x->GetAsQDLText();
    if (auto* m = dynamic_cast<TModelThing*>(v)) return "thing " + std::to_string(m->FInt);
    if (auto* l = dynamic_cast<TNewList*>(v)) {
        std::string r = "[";
        for (int i = 0; i < l->GetCount(); ++i) r += (i ? ", " : "") + Text(l->GetItem(i));
        return r + "]";
    }
    return v->ClassName();
}

class ContainerOwnershipTest : public QDLLoadFixture {
public:
    void SetUp() override {
        SetUpLoad(TModelThing::StaticClass());
        RegisterClassForQDL(TRefersThing::StaticClass());
        FRoot = FTemp.Path + "/Kardun/";
        FDm = TDirectoryManager::CreateOnRoot(FRoot);
    }
    void TearDown() override {
        FreeAll();
        XalFree(FDm);
        TearDownLoad();
    }
    void WriteSource(const std::string& rel, const std::string& text) {
        const std::string p = FRoot + rel;
        platform::CreateFolders(p.substr(0, p.rfind('/')));
        ASSERT_TRUE(platform::WriteWholeFile(p, text));
        ASSERT_TRUE(platform::SetModifiedTime(p, 1700000000));
        platform::ClearFolderCache();
    }
    bool HasBinary(const std::string& rel) const {
        std::string bytes;
        return platform::ReadWholeFile(FRoot + rel, bytes) && !bytes.empty();
    }
    // Loads the file as every module does: its load instance is released before this returns.
    void LoadFile(const std::string& name) {
        for (TSuperXalObject* o : TQDLDatabase_Load::Global()->LoadFileObjectsNow(name)) FLoaded.insert(o);
    }
    // Both savers write the object; the text is answered.
    std::string SaveBoth(TSuperXalObject* o) {
        auto* list = XalNew<TNewList>();
        list->Add(o);
        auto* saver = XalNew<TQDLDatabase_Save>();
        std::string text;
        saver->ObjectsToText(list, nullptr, text);
        XalFree(saver);
        XalFree(list);
        TXalMemoryStream* bin = TQDLDatabaseHelperBinaireVersionNonOptim_Save::Global()->SaveToStream({o});
        EXPECT_NE(bin, nullptr);
        XalFree(bin);
        return text;
    }
    void FreeAll() {
        TNewList* all = FDb->ListAllObjects();
        for (int i = 0; i < all->GetCount(); ++i) FLoaded.insert(all->GetItem(i));
        XalFree(all);
        for (TSuperXalObject* o : FLoaded) XalFree(o);
        FLoaded.clear();
    }

    TTempFolder FTemp;
    std::string FRoot;
    TDirectoryManager* FDm = nullptr;
    std::set<TSuperXalObject*> FLoaded;
};

TEST_F(ContainerOwnershipTest, EveryKindOfItemOutlivesItsLoadFromTextAndFromBinary) {
    WriteSource("Data/Units/l.qdl",
                "object N : TModelThing Int = 4 end\n"
                "object L : TModelThing\n"
                "  Items = [1, 'two', 3.5, 4294967296, TRUE, object : TModelThing Int = 9 end, N, Later, [5, [6]], nil]\n"
                "  Dico = MAP[('k', 7), ('f', 2.5), ('s', 'x'), ('o', object : TModelThing Int = 3 end), ('n', N),"
                " ('l', Later), ('m', MAP[('i', 8)])]\n"
                "end\n"
                "object Later : TModelThing Int = 5 end\n");
    for (const char* from : {"text", "binary"}) {
        SCOPED_TRACE(from);
        EXPECT_EQ(HasBinary("Data/Units/zzGen/l.qdlBin"), std::string(from) == "binary");
        LoadFile("Data\\Units\\l.qdl");
        auto* l = dynamic_cast<TModelThing*>(FDb->FindObject("L"));
        TSuperXalObject* n = FDb->FindObject("N");
        TSuperXalObject* later = FDb->FindObject("Later");
        ASSERT_TRUE(l && n && later && l->FItems && l->FMap);
        EXPECT_EQ(Text(l->FItems), "[1, 'two', 3.5, 4294967296, TRUE, thing 9, thing 4, thing 5, [5, [6]], nil]");
        EXPECT_EQ(l->FItems->GetItem(6), n);
        EXPECT_EQ(l->FItems->GetItem(7), later);
        EXPECT_EQ(Text(l->FMap->Find("k")), "7");
        EXPECT_EQ(Text(l->FMap->Find("f")), "2.5");
        EXPECT_EQ(Text(l->FMap->Find("s")), "'x'");
        EXPECT_EQ(Text(l->FMap->Find("o")), "thing 3");
        EXPECT_EQ(l->FMap->Find("n"), n);
        EXPECT_EQ(l->FMap->Find("l"), later);
        auto* inner = dynamic_cast<TXalDico*>(l->FMap->Find("m"));
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(Text(inner->Find("i")), "8");

        const std::string saved = SaveBoth(l);
        for (const char* part : {"'two'", "Int = 9", "N,", "Later", "'K'", "'I'"})
            EXPECT_NE(saved.find(part), std::string::npos) << part << " in\n" << saved;

        // A copy owns copies of the values and shares the named objects; it goes on its own.
        auto* copy = static_cast<TModelThing*>(l->Clone());
        ASSERT_TRUE(copy->FItems && copy->FMap);
        EXPECT_EQ(Text(copy->FItems), Text(l->FItems));
        EXPECT_NE(copy->FItems->GetItem(0), l->FItems->GetItem(0));
        EXPECT_NE(copy->FItems->GetItem(5), l->FItems->GetItem(5));
        EXPECT_EQ(copy->FItems->GetItem(6), n);
        EXPECT_EQ(copy->FMap->Find("n"), n);
        EXPECT_NE(copy->FMap->Find("o"), l->FMap->Find("o"));
        XalFree(copy);
        FreeAll();
        // The named objects went with the database entries: items referring to them are gone
        // with their holder, never released twice.
    }
}

TEST_F(ContainerOwnershipTest, AValueInAListThatOnlyRefersToNamedObjectsIsRefused) {
    WriteSource("Data/Units/r.qdl",
                "object N : TModelThing Int = 4 end\n"
                "object R : TRefersThing Refs = [N] end\n"
                "object S : TRefersThing Refs = [N, 5] end\n");
    LoadFile("Data\\Units\\r.qdl");
    auto* r = dynamic_cast<TRefersThing*>(FDb->FindObject("R"));
    auto* s = dynamic_cast<TRefersThing*>(FDb->FindObject("S"));
    ASSERT_TRUE(r && s);
    ASSERT_NE(r->FRefs, nullptr);
    EXPECT_EQ(r->FRefs->GetItem(0), FDb->FindObject("N"));
    // The list with a value is refused whole, with a message naming the value.
    EXPECT_EQ(s->FRefs, nullptr);
    const std::vector<std::string> shown = Texts();
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(shown.back().find("[5]"), std::string::npos) << shown.back();
    EXPECT_NE(shown.back().find("Refs"), std::string::npos) << shown.back();
}

// A list or map the object refuses (no such property, or a property of another kind) goes with
// the objects it owned, and the load lists none of those; what it only referred to (a named
// object, an item of a container that owns none) stays the load's. Before, the owned objects
// went with the refused value while the load still listed them, and its release touched them.
TEST_F(ContainerOwnershipTest, ARefusedListOrMapGoesWithTheObjectsItOwned) {
    using TNames = std::vector<std::string>;
    const struct {
        const char* Value;
        TNames Listed;
    } cases[] = {
        {"Nope = [1, object B : TModelThing Int = 7 end, object : TModelThing end]", {"A/B", "A", "C"}},
        // refused before anything of it is made
        {"Nope = MAP[('k', object B : TModelThing Int = 7 end), ('a', object : TModelThing end)]", {"A", "C"}},
        {"Int = [object B : TModelThing Int = 7 end, object : TModelThing end]", {"A/B", "A", "C"}},
        // built for a property that owns no items: the anonymous object is the load's
        {"Int = MAP[(1, object B : TModelThing Int = 7 end), (2, object : TModelThing end)]", {"A/B", "", "A", "C"}},
        {"Nope = [[object B : TModelThing Int = 7 end], MAP[(1, object : TModelThing end)]]", {"A/B", "A", "C"}},
        // not refused but replaced: the property releases the list it held with what it owned
        {"Items = [object : TModelThing end, [object : TModelThing end]] Items = []", {"A", "C"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        auto* instance = XalNew<TQDLLoadInstance>();
        LoadQDLText(std::string("object A : TModelThing ") + c.Value + " end object C : TModelThing Int = 3 end", instance);
        TNames listed;
        for (TSuperXalObject* o : instance->LoadedObjects) {
            EXPECT_EQ(o->ClassName(), "TModelThing");
            listed.push_back(FDb->GetObjectName(o));
        }
        EXPECT_EQ(listed, c.Listed);
        ReleaseLoadedText(instance);
        XalFree(instance);
    }
}

// Every class linked in with a list or map property keeps its items once its load is over.
TEST_F(ContainerOwnershipTest, EveryRegisteredListOrMapPropertyKeepsItsItemsOnceItsLoadIsOver) {
    const std::set<std::string> seen = container_walk::WalkListAndMapProperties("TModelThing");
    for (const char* known : {"TModelThing.Items", "TModelThing.Dico", "TNewDicoEtranger.DicoTraduction",
                              "TDicoEtrangerIndex.DicoEtrangerEntryList", "TProfileAnalysor.ProfileList_Mauvais",
                              "TRefersThing.Refs"})
        EXPECT_TRUE(seen.count(known)) << known;
}

}  // namespace
