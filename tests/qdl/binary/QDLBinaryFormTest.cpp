#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <functional>

#include "foundation/services/XalMemoryStream.h"
#include "platform/FileSystem.h"
#include "platform/TempFolder.h"
#include "qdl/binary/QDLDatabaseHelperBinaireVersionNonOptim_Load.h"
#include "qdl/files/DataFatComponent.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/binary/QDLBinFixture.h"
#include "qdl/binary/DevNameManager.h"
#include "qdl/binary/QDLDatabaseHelperBinaireVersionNonOptim_Save.h"
#include "qdl/binary/ReseauQDLBin_Load.h"
#include "qdl/binary/ReseauQDLBin_Save.h"
#include "qdl/binary/SavedObjectListManager.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/model/QDLTables.h"

namespace {

// A class without extra or father properties.
class TBinPlain : public TSuperXalObject {
    XAL_CLASS(TBinPlain, TSuperXalObject)
public:
    int32_t FValue = 7;
};

}  // namespace

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TBinPlain)
void TBinPlain::BindProperties(TPropertyBinder<TBinPlain>& b) { b.prop("Value", &TBinPlain::FValue).def(7); }

namespace {

// A class no test gives a network number.
class TBinUnnumbered : public TSuperXalObject {
    XAL_CLASS(TBinUnnumbered, TSuperXalObject)
};

}  // namespace

XAL_IMPLEMENT_CLASS(TBinUnnumbered)

namespace {

// A list and a map of classes of their own, and a class whose properties declare them.
class TBinOwnList : public TNewList {
    XAL_CLASS(TBinOwnList, TNewList)
};

class TBinOwnMap : public TXalDico {
    XAL_CLASS(TBinOwnMap, TXalDico)
};

class TBinHolder : public TSuperXalObject {
    XAL_CLASS(TBinHolder, TSuperXalObject)
public:
    void ReleaseResources() override {
        XalReleaseOwnedProperties(this, StaticClass());
        TSuperXalObject::ReleaseResources();
    }
    TBinOwnList* FList = nullptr;
    TBinOwnMap* FMap = nullptr;
};

}  // namespace

XAL_IMPLEMENT_CLASS(TBinOwnList)
XAL_IMPLEMENT_CLASS(TBinOwnMap)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TBinHolder)
void TBinHolder::BindProperties(TPropertyBinder<TBinHolder>& b) {
    b.prop("List", &TBinHolder::FList).owned().items(TXalItemOwnership::Owns);
    b.prop("Table", &TBinHolder::FMap).owned().items(TXalItemOwnership::Owns);
}

namespace {

// Every kind of value the data language gives a property or a list item.
const char* const kEveryKind =
    "object Other : TBinThing Int = 9 Text = 'o' end\n"
    "object A : TBinThing\n"
    "  Int = 300 Small = 0 Big = -4294967296 Flag = TRUE Mood = Sleepy Wide = -1 Single = 0.5 Float = 2.25\n"
    "  Text = 'it''s' Picky = 70000\n"
    "  Child = Other\n"
    "  Owned = object : TBinThing Int = -1 Owner = @FatherLink@ end\n"
    "  Items = [7, -4294967296, 2.5, TRUE, FALSE, 'x''y', DATE[1, 2, 2003, 4, 5, 6], VECTOR[1, 2, 3], RGB[0.5, 0.25, 1],\n"
    "           RGBA[0.1, 0.2, 0.3, 0.4], VERTEX[$1, 2, 3, 4, 5, 6, 7, $FFFFFFFF], TRIPLEINT[1, 20, 3], D3DRGB[1, 2, 3],\n"
    "           D3DRGBA[1, 2, 3, 4], nil, Other, object : TBinThing Int = 5 end, [1, [2]], INTEGERLIST[4], 'last']\n"
    "  Names = STRINGLIST['a', 'b c'] Ints = INTEGERLIST[3, -1, 7] Singles = SINGLELIST[1, 2.5]\n"
    "  Dico = MAP[('one', Other), ('two', 2)]\n"
    "  Position = VECTOR[1, -2.5, 3] Ambient = RGB[0.5, 0.25, 1] Diffuse = RGBA[0, 1, 0, 1] Tint = D3DRGB[1, 2, 3]\n"
    "  Colour = D3DRGBA[1, 2, 3, 255] Cell = TRIPLEINT[1, 2, 3] Transform = MATRIX_4x4[[1,0,0,0],[0,2,0,0],[0,0,3.5,0],[4,5,6,1]]\n"
    "  Corner = VERTEX[$7FC00001, $80000000, $3F800000, 0, 1.5, $FFFFFFFF, $1, 2]\n"
    "  Packet = BYTEPACKET[1, 256, 511]\n"
    "end\n";

// What the text cannot say is set in code: a char, a set, a variant, a class, counted bytes, the
// extra lists.
void SetCodeOnlyValues(TBinThing* a, TBinThing* other) {
    a->FLetter = 'Q';
    a->FMoods = 0b101;
    a->FVar = TXalVariant::FromString("var");
    a->FKind = TBinThing::StaticClass();
    a->FCountedBytes = {9, 8, 7, 6};
    a->FCountedElements = 2;
    a->FTags = XalNew<TNewStringList>();
    a->FTags->Add("t1");
    a->FContent = XalNew<TNewList>();
    a->FContent->Add(other);
    a->FContent->Add(nullptr);
}

template <class T> T* ItemAs(TNewList* l, int i) { return dynamic_cast<T*>(l->GetItem(i)); }

void CheckEveryKind(TBinThing* a, TBinThing* other) {
    ASSERT_TRUE(a && other);
    EXPECT_EQ(a->FInt, 300);
    EXPECT_EQ(a->FSmall, 0);
    EXPECT_EQ(a->FBig, -4294967296LL);
    EXPECT_TRUE(a->FFlag);
    EXPECT_EQ(a->FLetter, 'Q');
    EXPECT_EQ(a->FMood, TBinMood::Sleepy);
    EXPECT_EQ(a->FMoods, 0b101u);
    EXPECT_EQ(a->FWide, 0xFFFFFFFFu);
    EXPECT_EQ(a->FSingle, 0.5f);
    EXPECT_EQ(a->FFloat, 2.25);
    EXPECT_EQ(a->FText, "it's");
    EXPECT_EQ(a->FPicky, 70000);
    EXPECT_EQ(a->FVar, TXalVariant::FromString("var"));
    EXPECT_EQ(a->FChild, other);
    ASSERT_NE(a->FOwned, nullptr);
    EXPECT_EQ(a->FOwned->FInt, -1);
    ASSERT_NE(a->FItems, nullptr);
    TNewList* items = a->FItems;
    ASSERT_EQ(items->GetCount(), 20);
    EXPECT_EQ(ItemAs<TXALBInteger>(items, 0)->FValue, 7);
    EXPECT_EQ(ItemAs<TXALBInt64>(items, 1)->FValue, -4294967296LL);
    EXPECT_EQ(ItemAs<TXALBExtended>(items, 2)->FValue, 2.5L);
    // Booleans stay Booleans.
    ASSERT_NE(ItemAs<TXALBBoolean>(items, 3), nullptr);
    EXPECT_TRUE(ItemAs<TXALBBoolean>(items, 3)->FValue);
    ASSERT_NE(ItemAs<TXALBBoolean>(items, 4), nullptr);
    EXPECT_FALSE(ItemAs<TXALBBoolean>(items, 4)->FValue);
    EXPECT_EQ(ItemAs<TXALBString>(items, 5)->FValue, "x'y");
    EXPECT_DOUBLE_EQ(ItemAs<TXALBDate>(items, 6)->FValue, EncodeQDLDate(2003, 2, 1, 4, 5, 6, 0));
    EXPECT_EQ(ItemAs<TXALBVector>(items, 7)->FValue.y, 2.f);
    EXPECT_EQ(ItemAs<TXALBRGB>(items, 8)->FValue[1], 0.25f);
    ASSERT_NE(ItemAs<TXALBRGBA>(items, 9), nullptr);
    EXPECT_EQ(ItemAs<TXALBRGBA>(items, 9)->FValue[3], 0.4f);
    EXPECT_EQ(ItemAs<TXALBVertex>(items, 10)->FValue[7], 0xFFFFFFFFu);
    EXPECT_EQ(ItemAs<TXALBTripleInteger>(items, 11)->FValue[1], 20);
    EXPECT_EQ(ItemAs<TXALD3DColorNoAlpha>(items, 12)->FColor & 0xFFFFFFu, 0x010203u);
    EXPECT_EQ(ItemAs<TXALD3DColor>(items, 13)->FColor, 0x04010203u);
    EXPECT_EQ(items->GetItem(14), nullptr);
    EXPECT_EQ(items->GetItem(15), other);
    ASSERT_NE(ItemAs<TBinThing>(items, 16), nullptr);
    EXPECT_EQ(ItemAs<TBinThing>(items, 16)->FInt, 5);
    ASSERT_NE(ItemAs<TNewList>(items, 17), nullptr);
    EXPECT_EQ(ItemAs<TNewList>(items, 17)->GetCount(), 2);
    ASSERT_NE(ItemAs<TIntegerList>(items, 18), nullptr);
    EXPECT_EQ(ItemAs<TXALBString>(items, 19)->FValue, "last");
    ASSERT_TRUE(a->FNames && a->FInts && a->FSingles && a->FMap);
    EXPECT_EQ(a->FNames->GetString(1), "b c");
    EXPECT_EQ(a->FInts->GetItem(1), -1);
    EXPECT_EQ(a->FSingles->GetItem(1), 2.5f);
    EXPECT_EQ(a->FMap->Find("one"), other);
    ASSERT_NE(dynamic_cast<TXALBInteger*>(a->FMap->Find("two")), nullptr);
    EXPECT_EQ(a->FPos.y, -2.5f);
    EXPECT_EQ(a->FRGB[2], 1.f);
    EXPECT_EQ(a->FRGBA[1], 1.f);
    EXPECT_EQ(a->FTint & 0xFFFFFFu, 0x010203u);
    EXPECT_EQ(a->FColour, 0xFF010203u);
    EXPECT_EQ(a->FCell[2], 3);
    EXPECT_EQ(a->FVertex[0], 0x7FC00001u);
    EXPECT_EQ(a->FMatrix.m[3][1], 5.f);
    EXPECT_EQ(a->FBytes, (std::vector<uint8_t>{1, 0, 255}));
    EXPECT_EQ(a->FKind, TBinThing::StaticClass());
    EXPECT_EQ(a->FCountedBytes, (std::vector<uint8_t>{9, 8, 7, 6}));
    EXPECT_EQ(a->FCountedElements, 2);
    ASSERT_TRUE(a->FTags && a->FTags->GetCount() == 1);
    EXPECT_EQ(a->FTags->GetString(0), "t1");
    ASSERT_TRUE(a->FContent && a->FContent->GetCount() == 2);
    EXPECT_EQ(a->FContent->GetItem(0), other);
    EXPECT_EQ(a->FContent->GetItem(1), nullptr);
}

class QDLBinaryFormTest : public QDLBinFixture {};

// Objects -> binary -> objects keeps every value and its kind, and writing the objects read back
// gives the same bytes: the dictionaries go in index order.
TEST_F(QDLBinaryFormTest, EveryValueKindRoundTripsAndRewritesToTheSameBytes) {
    ASSERT_TRUE(Load(kEveryKind)) << FMessage;
    ASSERT_TRUE(FInstance->ResolveCorrectors().empty());
    SetCodeOnlyValues(Thing("A"), Thing("Other"));
    const std::vector<uint8_t> first = WriteLoaded();
    EXPECT_EQ(WriteLoaded(), first);

    ReleaseLoaded();
    EXPECT_EQ(FDb->FindObject("A"), nullptr);

    // A property renamed since the binary was written makes it stale, and nothing is read.
    std::vector<uint8_t> renamed = first;
    const std::string picky = "Picky";
    auto at = std::search(renamed.begin(), renamed.end(), picky.begin(), picky.end());
    ASSERT_NE(at, renamed.end());
    at[4] = 'u';
    const TQDLBinReadResult stale = ReadBack(renamed);
    EXPECT_TRUE(stale.Stale);
    EXPECT_NE(stale.Reason.find("[Picku]"), std::string::npos) << stale.Reason;
    EXPECT_EQ(FDb->FindObject("A"), nullptr);
    EXPECT_TRUE(FInstance->LoadedObjects.empty());

    const TQDLBinReadResult r = ReadBack(first);
    ASSERT_FALSE(r.Stale) << r.Reason;
    CheckEveryKind(Thing("A"), Thing("Other"));
    // The object nested under a property gets the father of the object that holds it (none at
    // the top level), as the text's father link gave.
    EXPECT_EQ(Thing("A")->FOwned->FOwner, nullptr);
    // An object read in a list gets the list's owner as its father.
    EXPECT_EQ(dynamic_cast<TBinThing*>(Thing("A")->FItems->GetItem(16))->FOwner, Thing("A"));
    EXPECT_EQ(WriteLoaded(), first);
    EXPECT_TRUE(FDialogs.Headless.Shown().empty()) << Texts().front();
}

TEST_F(QDLBinaryFormTest, TheNetworkFormRoundTripsThroughTheRegistryNumbers) {
    ASSERT_TRUE(Load(kEveryKind)) << FMessage;
    ASSERT_TRUE(FInstance->ResolveCorrectors().empty());
    TBinThing* a = Thing("A");
    TBinThing* other = Thing("Other");
    SetCodeOnlyValues(a, other);
    TXalMemoryStream* s = TReseauQDLBin_Save::Global()->SaveObjects({a});
    const std::vector<uint8_t> bytes = StreamBytes(s);
    XalFree(s);
    // No dictionaries; the header's other offsets are -1.
    ASSERT_GE(bytes.size(), 12u);
    int32_t header[3];
    std::memcpy(header, bytes.data(), 12);
    EXPECT_EQ(header[0], int32_t(bytes.size()));
    EXPECT_EQ(header[1], -1);
    EXPECT_EQ(header[2], -1);

    TReseauQDLBin_Load* reader = TReseauQDLBin_Load::Global();
    auto* instance = XalNew<TQDLLoadInstance>();
    // With no allow-list, a peer may name no class at all.
    EXPECT_THROW(reader->ReadStreamOrThrow(bytes.data(), bytes.size(), instance), EQDLBinError);
    EXPECT_TRUE(instance->LoadedObjects.empty());
    // Lists and maps travel by their own tags: the peer names no list class.
    reader->SetClassAllowList([](TXalClassRef c) { return c == TBinThing::StaticClass(); });
    const size_t names = FDb->GetContent()->Count();
    reader->ReadStreamOrThrow(bytes.data(), bytes.size(), instance);
    // A received object registers no name.
    EXPECT_EQ(FDb->GetContent()->Count(), names);
    ASSERT_EQ(instance->TopLevelObjects.size(), 1u);
    instance->ResolveCorrectors();
    auto* copy = dynamic_cast<TBinThing*>(instance->TopLevelObjects[0]);
    ASSERT_NE(copy, a);
    CheckEveryKind(copy, other);
    reader->SetClassAllowList(nullptr);
    for (TSuperXalObject* o : instance->LoadedObjects)
        if (!instance->IsOwnedByContainer(o)) XalFree(o);
    XalFree(instance);
}

// The byte examples: the empty binary, an object left at its defaults, the ordinal widths.
TEST_F(QDLBinaryFormTest, ByteLayoutOfSmallSaves) {
    auto* writer = TQDLDatabaseHelperBinaireVersionNonOptim_Save::Global();
    auto save = [&](const std::vector<TSuperXalObject*>& objects) {
        TXalMemoryStream* s = writer->SaveToStream(objects);
        std::vector<uint8_t> r = StreamBytes(s);
        XalFree(s);
        return r;
    };
    auto words = [](std::initializer_list<int32_t> w) {
        std::vector<uint8_t> r(w.size() * 4);
        std::memcpy(r.data(), std::data(w), r.size());
        return r;
    };
    const std::vector<uint8_t> empty = save({});
    EXPECT_EQ(empty, words({12, 12, 12}));
    // It reads back as nothing, and not stale.
    ASSERT_FALSE(ReadBack(empty).Stale);
    EXPECT_TRUE(FInstance->TopLevelObjects.empty());

    // An object at its defaults: head and end mark only, then the class dictionary.
    auto* t = XalNew<TBinPlain>();
    std::vector<uint8_t> expected = words({24, 24 + 8 + 9, 24 + 8 + 9, 16, 0, 18, 0, 9});
    for (char c : std::string("TBinPlain")) expected.push_back(uint8_t(c));
    EXPECT_EQ(save({t}), expected);

    struct {
        int32_t Value;
        int Tag;  // -1: nothing written
        std::vector<uint8_t> Payload;
    } cases[] = {{300, 33, {0x2C, 0x01}}, {-1, 0, {0xFF, 0xFF, 0xFF, 0xFF}}, {200, 32, {200}}, {7, -1, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        t->FValue = c.Value;
        const std::vector<uint8_t> bytes = save({t});
        int32_t record[3];
        std::memcpy(record, bytes.data() + 12, sizeof record);
        ASSERT_EQ(record[0], 16);
        if (c.Tag < 0) {
            EXPECT_EQ(record[2], 18);
            continue;
        }
        EXPECT_EQ(record[2], c.Tag);
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 28, bytes.begin() + 28 + long(c.Payload.size())), c.Payload);
    }

    // A class reference holding no class is the nil tag, and reads back as none; an empty
    // extra string list is still written, with count 0.
    auto* thing = XalNew<TBinThing>();
    thing->FKind = TBinPlain::StaticClass();
    TXalMemoryStream* s = writer->SaveToStream({thing});
    thing->FKind = nullptr;
    XalFree(thing);
    const std::vector<uint8_t> withKind = StreamBytes(s);
    XalFree(s);
    thing = XalNew<TBinThing>();
    const std::vector<uint8_t> noKind = save({thing});
    XalFree(thing);
    int32_t w[9];
    std::memcpy(w, noKind.data() + 12, sizeof w);
    // 16 class | 19 Owner | 34 Kind | 6 Tags 0 | 7 Content 0 | 18
    EXPECT_EQ(std::vector<int32_t>(w, w + 9), (std::vector<int32_t>{16, 0, 19, 0, 34, 1, 6, 2, 0}));
    ASSERT_FALSE(ReadBack(noKind).Stale);
    ASSERT_EQ(FInstance->TopLevelObjects.size(), 1u);
    EXPECT_EQ(static_cast<TBinThing*>(FInstance->TopLevelObjects[0])->FKind, nullptr);
    EXPECT_NE(withKind, noKind);
    XalFree(t);
}

TEST_F(QDLBinaryFormTest, NetworkPrimitivesAreNarrowAndRefuseWhatDoesNotFit) {
    auto* w = XalNew<TReseauQDLBin_Save>();
    TXalBuffer* head = XalNew<TXalBuffer>();
    TXalBuffer* b = head;
    w->WriteTag(b, 35);
    w->WriteName(b, "abcd");
    w->WriteNumber(b, 300, "property");
    EXPECT_EQ(head->ToBytes(), (std::vector<uint8_t>{35, 4, 'A', 'B', 'C', 'D', 0x2C, 0x01}));
    EXPECT_THROW(w->WriteNumber(b, 65536, "property"), EQDLBinWriteError);
    EXPECT_THROW(w->WriteNumber(b, -1, "class"), EQDLBinWriteError);
    EXPECT_THROW(w->WriteString(b, std::string(256, 'x')), EQDLBinWriteError);
    const size_t before = head->TotalSize();
    w->WriteString(b, std::string(255, 'x'));
    EXPECT_EQ(head->TotalSize(), before + 256);
    XalFree(head);
    XalFree(w);

    // A saved object with a text too long for the network is refused whole.
    auto* t = XalNew<TBinThing>();
    t->FText = std::string(300, 'y');
    EXPECT_THROW(XalFree(TReseauQDLBin_Save::Global()->SaveObjects({t})), EQDLBinWriteError);
    XalFree(t);
}


// A binary written in a namespace (its prefix stripped) registers its objects again under the
// namespace it is read in, and its references find them there.
TEST_F(QDLBinaryFormTest, NamesAreWrittenRelativeToTheNamespace) {
    ASSERT_TRUE(Load("NAMESPACE PUBLIC Effet object E1 : TBinThing Child = E2 end object E2 : TBinThing Int = 2 end")) << FMessage;
    ASSERT_TRUE(FInstance->ResolveCorrectors().empty());
    ASSERT_NE(Thing("Effet/E1"), nullptr);
    const std::vector<uint8_t> bytes = WriteLoaded("Effet");
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.find("Effet"), std::string::npos);
    ReleaseLoaded();
    ASSERT_FALSE(ReadBack(bytes, "Effet").Stale);
    ASSERT_NE(Thing("Effet/E1"), nullptr);
    EXPECT_EQ(Thing("E1"), nullptr);
    EXPECT_EQ(Thing("Effet/E1")->FChild, Thing("Effet/E2"));

    // A named object nested in another is a record of its own under its full name.
    ReleaseLoaded();
    ASSERT_TRUE(Load("object Parent : TBinThing Child = object Kid : TBinThing Int = 3 Child = Sibling end "
                     "object Sibling : TBinThing Int = 4 end end")) << FMessage;
    ASSERT_TRUE(FInstance->ResolveCorrectors().empty());
    ASSERT_NE(Thing("Parent/Kid"), nullptr);
    const std::vector<uint8_t> nested = WriteLoaded();
    ReleaseLoaded();
    ASSERT_FALSE(ReadBack(nested).Stale);
    ASSERT_TRUE(Thing("Parent") && Thing("Parent/Kid"));
    EXPECT_EQ(Thing("Parent")->FChild, Thing("Parent/Kid"));
    EXPECT_EQ(Thing("Parent/Kid")->FInt, 3);
    EXPECT_EQ(Thing("Parent/Kid")->FChild, Thing("Parent/Sibling"));
}

// An unnamed object reached from two saved objects is named for the time of the save, written
// once, and both references find the same object again.
TEST_F(QDLBinaryFormTest, SharedObjectsAreWrittenOnceUnderATemporaryName) {
    auto* a = XalNew<TBinThing>();
    auto* b = XalNew<TBinThing>();
    auto* shared = XalNew<TBinThing>();
    shared->FInt = 42;
    a->FChild = b->FChild = shared;
    FDb->AddObject("SA", a, 1);
    FDb->AddObject("SB", b, 1);
    SetAutoNaming(true);
    auto* written = XalNew<TNewList>();
    TXalMemoryStream* s = TQDLDatabaseHelperBinaireVersionNonOptim_Save::Global()->SaveToStream({a, b}, written);
    SetAutoNaming(false);
    const std::vector<uint8_t> bytes = StreamBytes(s);
    XalFree(s);
    EXPECT_EQ(written->GetCount(), 3);
    XalFree(written);
    EXPECT_FALSE(shared->IsInQDLDatabase());  // the name went with the save
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find(std::string(kSavedObjectsNamespace) + "/"), std::string::npos);
    XalFree(a);
    XalFree(b);
    XalFree(shared);

    ASSERT_FALSE(ReadBack(bytes).Stale);
    TBinThing* ra = Thing("SA");
    TBinThing* rb = Thing("SB");
    ASSERT_TRUE(ra && rb && ra->FChild);
    EXPECT_EQ(ra->FChild, rb->FChild);
    EXPECT_EQ(ra->FChild->FInt, 42);
    TNewList* saved = FDb->ListNamespace(kSavedObjectsNamespace, true);
    EXPECT_NE(saved->GetCount(), 0);
    XalFree(saved);
    ClearSavedNamespace();
}

// Variants go by their type, never as raw memory; a list item without a binary form of its
// own is written as nil, so the list keeps its count.
TEST_F(QDLBinaryFormTest, VariantsTravelByTypeAndEveryListItemIsWritten) {
    const TXalVariant variants[] = {TXalVariant::FromInt(-5), TXalVariant::FromFloat(2.5), TXalVariant::FromBool(true),
                                    TXalVariant::FromString("text")};
    for (const TXalVariant& v : variants) {
        SCOPED_TRACE(v.AsString());
        auto* t = XalNew<TBinThing>();
        t->FVar = v;
        t->FItems = XalNew<TNewList>();
        auto* anonymousRef = TXALBSuperXalObject::CreateValue(t);  // refers to an unnamed object
        t->FItems->Add(anonymousRef);
        t->FItems->Add(TXALBInteger::CreateValue(3));
        TXalMemoryStream* s = TQDLDatabaseHelperBinaireVersionNonOptim_Save::Global()->SaveToStream({t});
        const std::vector<uint8_t> bytes = StreamBytes(s);
        XalFree(s);
        XalFree(t->FItems->GetItem(1));
        XalFree(anonymousRef);
        XalFree(t);
        ASSERT_FALSE(ReadBack(bytes).Stale);
        ASSERT_EQ(FInstance->TopLevelObjects.size(), 1u);
        auto* back = static_cast<TBinThing*>(FInstance->TopLevelObjects[0]);
        EXPECT_EQ(back->FVar.Tag(), v.Tag());
        EXPECT_EQ(back->FVar, v);
        ASSERT_TRUE(back->FItems && back->FItems->GetCount() == 2);
        EXPECT_EQ(back->FItems->GetItem(0), nullptr);
        EXPECT_EQ(dynamic_cast<TXALBInteger*>(back->FItems->GetItem(1))->FValue, 3);
        ReleaseLoaded();
    }
}

// The regeneration writes the binary of what the source built, unless a reference of the
// source failed or the file defines what the binary form does not carry.
TEST_F(QDLBinaryFormTest, RegenerationWritesOnlyWhatTheBinaryCanCarry) {
    ASSERT_TRUE(Load("object R : TBinThing Int = 4 end")) << FMessage;
    TQDLBinToGenerate::TStamp stamp{};
    auto* job = XalNew<TQDLBinToGenerate>(nullptr, nullptr, nullptr, QDLBinObjectsOfInstance(FInstance), 0, stamp, "r.qdlBin", "r.qdl");
    EXPECT_EQ(job->Run(FInstance, {}, true), nullptr);
    TXalMemoryStream* s = job->Run(FInstance, {});
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(StreamBytes(s), WriteLoaded());
    XalFree(s);
    auto* group = XalNew<TGroupeSemantique>();
    FInstance->AddTopLevelObject(group);
    EXPECT_FALSE(CanCacheAsQDLBin(FInstance));
    EXPECT_EQ(job->Run(FInstance, {}), nullptr);
    FInstance->TopLevelObjects.pop_back();
    XalFree(group);
    XalFree(job);
}

TEST(QDLDevNameManagerTest, NamesCountWithinOneSecondAndCanBeGivenBack) {
    TDevNameManager names;
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 14;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 7;
    EXPECT_EQ(names.NewUniqueNameAt(t, "ana"), "ana_2026a12m14j_09h05b07s_000000");
    const std::string second = names.NewUniqueNameAt(t, "ana");
    EXPECT_EQ(second, "ana_2026a12m14j_09h05b07s_000001");
    names.GiveBackName(second);
    EXPECT_EQ(names.NewUniqueNameAt(t, "ana"), second);
    t.tm_sec = 8;
    EXPECT_EQ(names.NewUniqueNameAt(t, "ana"), "ana_2026a12m14j_09h05b08s_000000");
}

// ---- stale and damaged binaries ----

// Builds binaries by hand: records, then the three dictionaries.
struct TBinBuilder {
    std::vector<uint8_t> Records, Classes, Props, Extras;
    static void W(std::vector<uint8_t>& v, int32_t w) {
        const auto* p = reinterpret_cast<const uint8_t*>(&w);
        v.insert(v.end(), p, p + 4);
    }
    static void S(std::vector<uint8_t>& v, const std::string& t) {
        W(v, int32_t(t.size()));
        v.insert(v.end(), t.begin(), t.end());
    }
    TBinBuilder& R(std::initializer_list<int32_t> words) {
        for (int32_t w : words) W(Records, w);
        return *this;
    }
    TBinBuilder& RS(const std::string& t) {
        S(Records, t);
        return *this;
    }
    TBinBuilder& Class(int32_t i, const std::string& name) {
        W(Classes, i);
        S(Classes, name);
        return *this;
    }
    TBinBuilder& Prop(int32_t i, int32_t cls, const std::string& name, bool extra = false) {
        auto& v = extra ? Extras : Props;
        W(v, i);
        W(v, cls);
        S(v, name);
        return *this;
    }
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> r;
        const int32_t c = 12 + int32_t(Records.size());
        W(r, c);
        W(r, c + int32_t(Classes.size()));
        W(r, c + int32_t(Classes.size() + Props.size()));
        for (const auto* v : {&Records, &Classes, &Props, &Extras}) r.insert(r.end(), v->begin(), v->end());
        return r;
    }
};

// A named TBinThing "N" with Int = 5, its dictionaries naming class 0 and property 0.
TBinBuilder Named() {
    TBinBuilder b;
    b.Class(0, "TBinThing").Prop(0, 0, "Int").R({15, 0}).RS("N");
    return b;
}

TEST_F(QDLBinaryFormTest, StaleAndDamagedBinariesLeaveNothingBehind) {
    RegisterClassForQDL(TBinPlain::StaticClass());
    ASSERT_FALSE(ReadBack(Named().R({0, 0, 5, 18}).Bytes()).Stale);
    ASSERT_NE(Thing("N"), nullptr);
    EXPECT_EQ(Thing("N")->FInt, 5);
    ReleaseLoaded();

    struct TCase {
        const char* Name;
        std::vector<uint8_t> Bytes;
        const char* Reason;
    };
    auto deep = [] {
        TBinBuilder b;
        b.Class(0, "TBinThing").Prop(0, 0, "Items").R({15, 0}).RS("N").R({7, 0});
        for (int i = 0; i < 1000; ++i) b.R({1, 7});  // a list holding a list holding ...
        return b.Bytes();
    };
    const std::vector<TCase> cases = {
        {"renamed property", TBinBuilder().Class(0, "TBinThing").Prop(0, 0, "Gone").R({15, 0}).RS("N").R({18}).Bytes(),
         "stale binary: class [TBinThing] has no property [Gone]"},
        {"unknown class", TBinBuilder().Class(0, "TNoSuchClass").R({15, 0}).RS("N").R({18}).Bytes(),
         "stale binary: class [TNoSuchClass] is not registered"},
        {"value the setter refuses", TBinBuilder().Class(0, "TBinThing").Prop(0, 0, "Picky").R({15, 0}).RS("N").R({0, 0, -5, 18}).Bytes(),
         "stale binary: property [Picky] refused its value"},
        {"short header", {12, 0, 0, 0, 12}, "damaged binary: shorter than its 12-byte header"},
        {"lying header", [] { auto v = Named().R({18}).Bytes(); v[0] = 200; return v; }(), "damaged binary: the header's offsets"},
        {"record cut short", Named().R({0, 0}).Bytes(), "damaged binary: the data is cut short"},
        {"record not closed", Named().R({0, 0, 5}).Bytes(), "damaged binary: an object record of class [TBinThing] is not closed"},
        {"bad class index", TBinBuilder().Class(0, "TBinThing").R({16, 3, 18}).Bytes(), "damaged binary: class index 3"},
        {"bad property index", Named().R({0, 9, 5, 18}).Bytes(), "damaged binary: property index 9"},
        {"property of another class", Named().Class(1, "TBinPlain").Prop(1, 1, "Value").R({0, 1, 5, 18}).Bytes(),
         "damaged binary: property [Value] does not belong to class [TBinThing]"},
        {"property of another class after one of its own",
         TBinBuilder().Class(0, "TBinThing").Class(1, "TBinPlain").Prop(1, 1, "Value").R({16, 1, 0, 1, 5, 18, 15, 0}).RS("N").R({0, 1, 5, 18}).Bytes(),
         "damaged binary: property [Value] does not belong to class [TBinThing]"},
        {"unknown tag", Named().R({99, 0, 18}).Bytes(), "damaged binary: tag 99"},
        {"lying count", TBinBuilder().Class(0, "TBinThing").Prop(0, 0, "Ints").R({15, 0}).RS("N").R({5, 0, 0x7FFFFFFF, 18}).Bytes(),
         "damaged binary: a count of 2147483647"},
        {"lying name length", [] { TBinBuilder b; b.Class(0, "TBinThing").R({15, 0, 1000}); return b.Bytes(); }(),
         "damaged binary: the data is cut short"},
        {"Boolean of 2", [] { auto b = TBinBuilder().Class(0, "TBinThing").Prop(0, 0, "Flag"); b.R({15, 0}).RS("N").R({35, 0}); b.Records.push_back(2); b.R({18}); return b.Bytes(); }(),
         "damaged binary: a Boolean of value 2"},
        {"class defined twice", TBinBuilder().Class(0, "TBinThing").Class(0, "TBinThing").R({16, 0, 18}).Bytes(),
         "damaged binary: dictionary index 0 is defined twice"},
        {"named object in a property", TBinBuilder().Class(0, "TBinThing").Prop(0, 0, "Owned").R({15, 0}).RS("N").R({17, 0, 15, 0}).RS("M").R({18, 18}).Bytes(),
         "damaged binary: a named object record where"},
        {"nesting without end", deep(), "damaged binary: objects and lists nested deeper than"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const size_t names = FDb->GetContent()->Count();
        const TQDLBinReadResult r = ReadBack(c.Bytes);
        EXPECT_TRUE(r.Stale);
        EXPECT_EQ(r.Reason.rfind(c.Reason, 0), 0u) << r.Reason;
        EXPECT_EQ(FDb->GetContent()->Count(), names);
        EXPECT_EQ(FDb->FindObject("N"), nullptr);
        EXPECT_TRUE(FInstance->LoadedObjects.empty());
        EXPECT_TRUE(FInstance->TopLevelObjects.empty());
    }
}

// An unsigned 32-bit field (a pack's checksum) is a 32-bit integer to the format: its upper
// half travels under the integer tag as a negative number. The 64-bit tag of earlier writers
// still reads.
TEST_F(QDLBinaryFormTest, AnUnsigned32BitFieldTravelsUnderTheIntegerTag) {
    constexpr uint32_t kCrcOfAbc = 0xCADBBE3D;  // -891568579 as a signed 32-bit integer
    auto* t = XalNew<TBinThing>();
    t->FWide = kCrcOfAbc;
    TXalMemoryStream* s = TQDLDatabaseHelperBinaireVersionNonOptim_Save::Global()->SaveToStream({t});
    const std::vector<uint8_t> bytes = StreamBytes(s);
    XalFree(s);
    XalFree(t);
    // The record's first value: tag, property index, then the value's bits.
    int32_t record[5];
    ASSERT_GE(bytes.size(), 12 + sizeof record);
    std::memcpy(record, bytes.data() + 12, sizeof record);
    EXPECT_EQ(record[2], 0);
    EXPECT_EQ(record[4], -891568579);
    ASSERT_FALSE(ReadBack(bytes).Stale);
    ASSERT_EQ(FInstance->TopLevelObjects.size(), 1u);
    EXPECT_EQ(static_cast<TBinThing*>(FInstance->TopLevelObjects[0])->FWide, kCrcOfAbc);
    ReleaseLoaded();

    auto wide = [] { return TBinBuilder().Class(0, "TBinThing").Prop(0, 0, "Wide").R({15, 0}).RS("N"); };
    struct {
        const char* Name;
        std::vector<uint8_t> Bytes;
        uint32_t Want;
    } cases[] = {
        {"integer tag", wide().R({0, 0, -891568579, 18}).Bytes(), kCrcOfAbc},
        {"64-bit tag", wide().R({31, 0, -891568579, 0, 18}).Bytes(), kCrcOfAbc},
        {"integer tag, all bits", wide().R({0, 0, -1, 18}).Bytes(), 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TQDLBinReadResult r = ReadBack(c.Bytes);
        ASSERT_FALSE(r.Stale) << r.Reason;
        ASSERT_NE(Thing("N"), nullptr);
        EXPECT_EQ(Thing("N")->FWide, c.Want);
        ReleaseLoaded();
    }
    // A signed field still refuses a value beyond its range.
    const TQDLBinReadResult r = ReadBack(Named().R({31, 0, 0, 1, 18}).Bytes());
    EXPECT_TRUE(r.Stale);
    EXPECT_NE(r.Reason.find("does not fit property [Int]"), std::string::npos) << r.Reason;
}

// Every byte of a rich binary changed in turn, and every shorter length: a clear answer each
// time, never a crash or a read out of bounds (the sanitizers watch), and nothing left behind
// by a refused read.
TEST_F(QDLBinaryFormTest, DamageAnywhereIsReportedAndReleased) {
    ASSERT_TRUE(Load(kEveryKind)) << FMessage;
    ASSERT_TRUE(FInstance->ResolveCorrectors().empty());
    SetCodeOnlyValues(Thing("A"), Thing("Other"));
    const std::vector<uint8_t> good = WriteLoaded();
    TXalMemoryStream* s = TReseauQDLBin_Save::Global()->SaveObjects({Thing("A")});
    const std::vector<uint8_t> network = StreamBytes(s);
    XalFree(s);
    ReleaseLoaded();
    const size_t names = FDb->GetContent()->Count();
    int refused = 0;
    bool asNetwork = false;
    auto tryRead = [&](const std::vector<uint8_t>& bytes) {
        const TQDLBinReadResult r = asNetwork ? TReseauQDLBin_Load::Global()->ReadStream(bytes.data(), bytes.size(), FInstance)
                                              : ReadBack(bytes);
        if (r.Stale) {
            ++refused;
            EXPECT_FALSE(r.Reason.empty());
            EXPECT_TRUE(FInstance->LoadedObjects.empty());
            EXPECT_EQ(FDb->GetContent()->Count(), names);
        }
        ReleaseLoaded();
    };
    for (size_t n = 0; n < good.size(); n += 7) tryRead(std::vector<uint8_t>(good.begin(), good.begin() + long(n)));
    for (size_t i = 0; i < good.size(); ++i) {
        for (uint8_t change : {uint8_t(0xFF), uint8_t(0x01)}) {
            std::vector<uint8_t> bad = good;
            bad[i] = uint8_t(bad[i] + change);
            tryRead(bad);
        }
    }
    EXPECT_GT(refused, int(good.size()));

    // The same for the network form, which comes from peers.
    asNetwork = true;
    refused = 0;
    TReseauQDLBin_Load::Global()->SetClassAllowList([](TXalClassRef c) { return c == TBinThing::StaticClass(); });
    for (size_t n = 0; n < network.size(); n += 3) tryRead(std::vector<uint8_t>(network.begin(), network.begin() + long(n)));
    for (size_t i = 0; i < network.size(); ++i) {
        std::vector<uint8_t> bad = network;
        bad[i] = uint8_t(bad[i] + 0x81);
        tryRead(bad);
    }
    TReseauQDLBin_Load::Global()->SetClassAllowList(nullptr);
    EXPECT_GT(refused, int(network.size() / 2));
}


// Reads of whole files and streams, as the data pack's table and later subsystems make them.
TEST_F(QDLBinaryFormTest, FilesAndStreamsAnswerTheirFirstObjectAndNameWhatIsDamaged) {
    // A refers forward to B, an object of the same file: the read itself sets it.
    ASSERT_TRUE(Load("object A : TBinThing Int = 1 Child = B end\nobject B : TBinThing Int = 5 end\n")) << FMessage;
    ASSERT_TRUE(FInstance->ResolveCorrectors().empty());
    const std::vector<uint8_t> good = WriteLoaded();
    ReleaseLoaded();
    TTempFolder temp;
    const std::string root = temp.Path + "/Kardun/";
    ASSERT_TRUE(platform::CreateFolders(root + "Data/Config"));
    ASSERT_TRUE(platform::WriteWholeFile(root + "Data/Config/good.bin", std::string(good.begin(), good.end())));
    ASSERT_TRUE(platform::WriteWholeFile(root + "Data/Config/cut.bin", std::string(good.begin(), good.end() - 3)));
    TDirectoryManager* dm = TDirectoryManager::CreateOnRoot(root);
    auto* reader = TQDLDatabaseHelperBinaireVersionNonOptim_Load::Global();
    auto releaseNamed = [&] {
        for (const char* n : {"A", "B"}) XalFree(Thing(n));
    };

    auto* a = dynamic_cast<TBinThing*>(reader->LoadFirstObject("Data\\Config\\good.bin"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, Thing("A"));
    EXPECT_EQ(a->FInt, 1);
    ASSERT_NE(Thing("B"), nullptr);
    EXPECT_EQ(a->FChild, Thing("B"));
    releaseNamed();

    // The streams handed over are the callers' (XalFree).
    auto streamOf = [](const std::vector<uint8_t>& bytes, size_t n) {
        auto* s = new TXalMemoryStream(int64_t(n));
        if (n) std::memcpy(s->Memory(), bytes.data(), n);
        return s;
    };
    TXalMemoryStream* stream = streamOf(good, good.size());
    reader->LoadStreamIntoDatabase(*stream);
    XalFree(stream);
    ASSERT_NE(Thing("A"), nullptr);
    EXPECT_EQ(Thing("A")->FChild, Thing("B"));
    releaseNamed();

    const size_t names = FDb->GetContent()->Count();
    auto expectRefused = [&](const std::function<void()>& read, const std::string& where) {
        try {
            read();
            ADD_FAILURE() << "read " << where;
        } catch (const EQDLBinError& e) {
            const std::string expected = "[" + where + "] damaged binary: the data is cut short";
            EXPECT_EQ(std::string(e.what()).rfind(expected, 0), 0u) << e.what();
        }
        EXPECT_EQ(FDb->GetContent()->Count(), names);
        EXPECT_EQ(Thing("A"), nullptr);
    };
    expectRefused([&] { reader->LoadFirstObject("Data\\Config\\cut.bin"); }, "Data\\Config\\cut.bin");
    TXalMemoryStream* cut = streamOf(good, good.size() - 3);
    expectRefused([&] { reader->LoadFirstObjectFromStream(*cut); }, "A partir d'un memory stream");
    expectRefused([&] { reader->LoadStreamIntoDatabase(*cut); }, "A partir d'un memory stream");
    XalFree(cut);
    EXPECT_THROW(reader->LoadFirstObject("Data\\Config\\none.bin"), EDataFileNotFound);

    // A binary of no object answers none.
    const std::vector<uint8_t> nothing = WriteLoaded();
    TXalMemoryStream* empty = streamOf(nothing, nothing.size());
    EXPECT_EQ(reader->LoadFirstObjectFromStream(*empty), nullptr);
    XalFree(empty);
    XalFree(dm);
}

}  // namespace

// A cached binary refers to the objects of its own records by position: backward and forward
// references are set by the read itself, without a name look-up or a corrector; a nested
// object names the later records (it may be gone before they are read); a position beyond the
// records is damage.
TEST_F(QDLBinaryFormTest, ReferencesToTheFilesOwnRecordsAreSetByTheRead) {
    ASSERT_TRUE(Load("object B : TBinThing end object A : TBinThing Child = B "
                     "Owned = object : TBinThing Child = B Picky = 1 end Items = [B, D] end "
                     "object C : TBinThing Child = D Owned = object : TBinThing Child = D end end "
                     "object D : TBinThing Child = D end"))
        << FMessage;
    ASSERT_TRUE(FInstance->ResolveCorrectors().empty());
    const std::vector<uint8_t> bytes = WriteLoaded();
    ReleaseLoaded();

    const TQDLBinReadResult r = ReadQDLBinIntoInstance(bytes.data(), bytes.size(), FInstance, {});
    ASSERT_FALSE(r.Stale) << r.Reason;
    EXPECT_EQ(Thing("A")->FChild, Thing("B"));
    EXPECT_EQ(Thing("A")->FOwned->FChild, Thing("B"));
    EXPECT_EQ(Thing("C")->FChild, Thing("D"));
    EXPECT_EQ(Thing("D")->FChild, Thing("D"));
    // A list item gives an earlier record; C's nested object and the later item wait for
    // their names.
    ASSERT_EQ(Thing("A")->FItems->GetCount(), 2);
    EXPECT_EQ(Thing("A")->FItems->GetItem(0), Thing("B"));
    EXPECT_EQ(FInstance->GetCorrectorCount(), 2);
    EXPECT_TRUE(FInstance->ResolveCorrectors().empty());
    EXPECT_EQ(Thing("C")->FOwned->FChild, Thing("D"));
    EXPECT_EQ(Thing("A")->FItems->GetItem(1), Thing("D"));
    EXPECT_EQ(WriteLoaded(), bytes);
    ReleaseLoaded();

    // The last reference (tag, property index, record) names record 3, D: make it name record 4,
    // which does not exist.
    std::vector<uint8_t> damaged = bytes;
    const uint8_t tag[4] = {QDLBIN_TAG_RECORD_REF, 0, 0, 0};
    auto at = std::find_end(damaged.begin(), damaged.end(), tag, tag + 4);
    ASSERT_LT(at + 8, damaged.end());
    ASSERT_EQ(at[8], 3);
    at[8] = 4;
    const TQDLBinReadResult bad = ReadQDLBinIntoInstance(damaged.data(), damaged.size(), FInstance, {});
    EXPECT_TRUE(bad.Stale);
    EXPECT_NE(bad.Reason.find("record 4"), std::string::npos) << bad.Reason;
    EXPECT_EQ(FDb->FindObject("A"), nullptr);
    EXPECT_TRUE(FInstance->LoadedObjects.empty());
}

// The writers share one object walker: a write refused half-way (an object of a class without a
// network number) leaves it as it was, and the next write still gives the later records.
TEST_F(QDLBinaryFormTest, ARefusedWriteLeavesTheNextWriteUnchanged) {
    ASSERT_TRUE(Load("object C : TBinThing Child = D end object D : TBinThing Child = C end")) << FMessage;
    ASSERT_TRUE(FInstance->ResolveCorrectors().empty());
    const std::vector<uint8_t> before = WriteLoaded();
    auto* unnumbered = XalNew<TBinUnnumbered>();
    EXPECT_THROW(XalFree(TReseauQDLBin_Save::Global()->SaveObjects({unnumbered})), EQDLBinWriteError);
    XalFree(unnumbered);
    EXPECT_EQ(WriteLoaded(), before);
    ReleaseLoaded();

    const TQDLBinReadResult r = ReadQDLBinIntoInstance(before.data(), before.size(), FInstance, {});
    ASSERT_FALSE(r.Stale) << r.Reason;
    EXPECT_EQ(FInstance->GetCorrectorCount(), 0);
    EXPECT_EQ(Thing("C")->FChild, Thing("D"));
}

// A name of another file already registered when the binary is read is set at once, as the
// text loader sets it, in the namespace the reference was read in.
TEST_F(QDLBinaryFormTest, NamesAlreadyRegisteredAreSetAsTheyAreRead) {
    auto* external = XalNew<TBinThing>();
    FDb->AddObject("Ext", external, 1);
    ASSERT_TRUE(Load("object A : TBinThing Child = Ext end")) << FMessage;
    ASSERT_TRUE(FInstance->ResolveCorrectors().empty());
    const std::vector<uint8_t> bytes = WriteLoaded();
    ReleaseLoaded();

    const TQDLBinReadResult r = ReadQDLBinIntoInstance(bytes.data(), bytes.size(), FInstance, {});
    ASSERT_FALSE(r.Stale) << r.Reason;
    EXPECT_EQ(FInstance->GetCorrectorCount(), 0);
    EXPECT_EQ(Thing("A")->FChild, external);
    ReleaseLoaded();
    XalFree(external);
}

// A map read back finds every key however it is spelt, names left for later included, and keeps
// growing when entries are added after the read.
TEST_F(QDLBinaryFormTest, MapsOfEverySizeFindTheirKeysAfterTheRead) {
    for (int count : {1, 2, 40}) {
        SCOPED_TRACE(count);
        std::string text = "object A : TBinThing Dico = MAP[";
        for (int i = 0; i < count; ++i)
            text += std::string(i ? ", " : "") + "('Key" + std::to_string(i) + "', " + (i % 3 == 1 ? "Later" : std::to_string(i)) + ")";
        text += "] end\nobject Later : TBinThing Int = 5 end\n";
        ASSERT_TRUE(Load(text)) << FMessage;
        ASSERT_TRUE(FInstance->ResolveCorrectors().empty());
        const std::vector<uint8_t> bytes = WriteLoaded();
        ReleaseLoaded();

        const TQDLBinReadResult r = ReadBack(bytes);
        ASSERT_FALSE(r.Stale) << r.Reason;
        ASSERT_TRUE(FInstance->ResolveCorrectors().empty());
        TXalDico* map = Thing("A")->FMap;
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->GetCount(), count);
        for (int i = 0; i < count; ++i) {
            TSuperXalObject* item = map->Find("kEY" + std::to_string(i));
            if (i % 3 == 1) {
                EXPECT_EQ(item, Thing("Later")) << i;
            } else {
                auto* n = dynamic_cast<TXALBInteger*>(item);
                ASSERT_NE(n, nullptr) << i;
                EXPECT_EQ(n->FValue, i);
            }
        }
        for (int i = 0; i < 200; ++i) map->Add("More" + std::to_string(i), nullptr);
        EXPECT_EQ(map->GetCount(), count + 200);
        if (count) EXPECT_NE(map->Find("Key0"), nullptr);
        ReleaseLoaded();
    }
}

// Extended numbers decode to the value encoded, bit for bit, across the normal range, the
// denormals and the specials; a pattern the encoder never writes (no integer bit) still decodes
// to the number its bits say.
TEST(QDLExtendedNumberTest, DecodingGivesBackWhatWasEncoded) {
    const long double values[] = {0.0L, -0.0L, 1.0L, -2.5L, 1e-300L, 3.4e38L, 1.18973149535723176502e+4932L,
                                  std::numeric_limits<long double>::denorm_min(), std::numeric_limits<long double>::min(),
                                  std::numeric_limits<long double>::infinity(), -std::numeric_limits<long double>::infinity()};
    for (long double v : values) {
        uint8_t bytes[10];
        EncodeExtended80(v, bytes);
        const long double back = DecodeExtended80(bytes);
        EXPECT_EQ(std::memcmp(&back, &v, 10), 0) << double(v);
    }
    uint8_t nan[10];
    EncodeExtended80(std::numeric_limits<long double>::quiet_NaN(), nan);
    EXPECT_TRUE(std::isnan(DecodeExtended80(nan)));
    // Exponent of 1.0, mantissa 0x4000...: one half, read without the integer bit.
    const uint8_t unnormal[10] = {0, 0, 0, 0, 0, 0, 0, 0x40, 0xFF, 0x3F};
    EXPECT_EQ(DecodeExtended80(unnormal), 0.5L);
}

// A property that declares a list or map class of its own gets that class back from the binary,
// as from the text: a plain list would not fit it and every cached load would be refused, and
// a registered list class written as an object would come back without its items.
TEST_F(QDLBinaryFormTest, ListsAndMapsComeBackInTheClassTheirPropertyDeclares) {
    for (TXalClassRef c : {TBinHolder::StaticClass(), TBinOwnList::StaticClass(), TBinOwnMap::StaticClass()})
        RegisterClassForQDL(c);
    ASSERT_TRUE(Load("object H : TBinHolder List = [1, 'two', Other] Table = MAP[('k', 3), ('o', Other)] end\n"
                     "object Other : TBinThing Int = 4 end\n")) << FMessage;
    ASSERT_TRUE(FInstance->ResolveCorrectors().empty());
    const std::vector<uint8_t> bytes = WriteLoaded();
    ReleaseLoaded();

    const TQDLBinReadResult r = ReadBack(bytes);
    ASSERT_FALSE(r.Stale) << r.Reason;
    auto* h = dynamic_cast<TBinHolder*>(FDb->FindObject("H"));
    ASSERT_NE(h, nullptr);
    ASSERT_NE(h->FList, nullptr);
    ASSERT_NE(h->FMap, nullptr);
    EXPECT_EQ(h->FList->GetClassType(), TBinOwnList::StaticClass());
    EXPECT_EQ(h->FMap->GetClassType(), TBinOwnMap::StaticClass());
    ASSERT_EQ(h->FList->GetCount(), 3);
    EXPECT_EQ(h->FList->GetItem(2), Thing("Other"));
    EXPECT_EQ(h->FMap->Find("O"), Thing("Other"));
    auto* k = dynamic_cast<TXALBInteger*>(h->FMap->Find("k"));
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->FValue, 3);
    EXPECT_EQ(WriteLoaded(), bytes);
}
