/*
 * Checks that a QDL database written as text comes out in an exact layout and loads back into
 * equal objects. Small test classes supply the properties; a test loads a source text through the
 * fixture, may change the objects in memory, writes them by name, then compares the lines or loads
 * the result into a reset database. Describe and DescribeValue turn an object graph into one
 * string, which is what two loads are compared by. A class has to be registered before a text that
 * uses it is loaded, and objects must be looked up again after Reset. Tests that install a filter,
 * a dump, a manager factory or a census writer take it out again, because the saver or global
 * state would otherwise carry it into later writes.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/containers/ColBlock.h"
#include "foundation/containers/FormationListBase.h"
#include "foundation/containers/NewList.h"
#include "foundation/containers/XalDico.h"
#include "foundation/memory/HeapStatusAnalysor.h"
#include "foundation/services/FoundationImports.h"
#include "platform/FileSystem.h"
#include "foundation/object/XalEnum.h"
#include "foundation/object/XalTypeInfo.h"
#include "foundation/text/NewStringList.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/model/XALBObjects.h"
#include "qdl/save/QDLDatabase_SaveQDLBinTxtHelper.h"
#include "qdl/save/QDLSaveFilter.h"
#include "qdl/save/SaveFixture.h"

namespace {

// Calm is what a new TSaveThing holds, so a mood of Calm gives no line in the text, while Sleepy
// is written by its name.
XAL_ENUM(TSaveMood, Calm, Angry, Sleepy)

// One property of every kind the writer knows, published and extra.
class TSaveThing : public TSuperXalObjectFlaged {
    XAL_CLASS(TSaveThing, TSuperXalObjectFlaged)
public:
    // The extra kinds have no entry in BindProperties and are known to QDL through this list
    // alone. Owner is in both: it is bound there as a property and marked here as the father,
    // which is why a written TSaveThing carries the line Owner = @fatherLink@.
    static void RegisterQDLTypeInfo(TXalClassRef) {
        TXalTypeInfoBuilder<TSaveThing> t;
        t.field("Position", TXalExtraKind::Vector, &TSaveThing::FPos);
        t.field("Ambient", TXalExtraKind::RGB, &TSaveThing::FRGB);
        t.field("Diffuse", TXalExtraKind::RGBA, &TSaveThing::FRGBA);
        t.field("Tint", TXalExtraKind::D3DColorNoAlpha, &TSaveThing::FTint);
        t.field("Colour", TXalExtraKind::D3DColor, &TSaveThing::FColour);
        t.field("Cell", TXalExtraKind::TripleInt, &TSaveThing::FCell);
        t.field("Corner", TXalExtraKind::Vertex, &TSaveThing::FVertex);
        t.field("Transform", TXalExtraKind::Matrix, &TSaveThing::FMatrix);
        // The packet goes through a getter and a setter, not a field, because the object keeps
        // plain bytes and has no packet object to point at.
        t.prop("Packet", TXalExtraKind::BytePacket, &TSaveThing::GetPacket, &TSaveThing::SetPacket);
        t.field("Kind", TXalExtraKind::ClassRef, &TSaveThing::FKind);
        t.father("Owner");
    }
    // Frees what is bound as owned() and then lets the base class finish. FRef and FOwner are left
    // alone because they point at objects held elsewhere; freeing them here would destroy an
    // object its real holder still uses.
    void ReleaseResources() override {
        XalFreeAndNil(FChild);
        XalFreeAndNil(FItems);
        XalFreeAndNil(FNames);
        XalFreeAndNil(FInts);
        XalFreeAndNil(FSingles);
        XalFreeAndNil(FMap);
        TSuperXalObjectFlaged::ReleaseResources();
    }
    // Builds a packet from the stored bytes at each call, so a later change of FBytes does not
    // reach a packet handed out earlier. Without bytes it answers null.
    TXALBBytePacket* GetPacket() const {
        return FBytes.empty() ? nullptr : TXALBBytePacket::CreateFromData(FBytes.data(), int32_t(FBytes.size()));
    }
    // Copies the bytes out and keeps no pointer to the packet. Null leaves the present bytes as
    // they are and does not clear them.
    void SetPacket(TXALBBytePacket* p) {
        if (p) FBytes.assign(p->Bytes(), p->Bytes() + p->Size());
    }
    // Constantly false, so Hidden is left out of the text even when it holds a string.
    bool IsHiddenStored() const { return false; }

    int32_t FInt = 0;
    // Has to agree with def(5) in BindProperties. A Count of 5 is left out of the text, and the
    // reader then relies on a new object starting with 5.
    int32_t FCount = 5;
    int64_t FBig = 0;
    double FDouble = 0;
    float FSingle = 0;
    std::string FText;
    std::string FHidden;
    bool FFlag = false;
    bool FOn = true;
    TSaveMood FMood = TSaveMood::Calm;
    char FLetter = 0;
    TXalVariant FVar;
    // The child belongs to this object, unlike FRef and FOwner below, so a chain of children is
    // freed from its top.
    TSaveThing* FChild = nullptr;
    TSaveThing* FRef = nullptr;
    TSaveThing* FOwner = nullptr;
    TNewList* FItems = nullptr;
    TNewStringList* FNames = nullptr;
    TIntegerList* FInts = nullptr;
    TSingleList* FSingles = nullptr;
    TXalDico* FMap = nullptr;

    TD3DVector FPos;
    // Has room for four floats, though Describe compares just the first 12 bytes, the three
    // components of an RGB value.
    float FRGB[4] = {};
    float FRGBA[4] = {};
    // A colour kind without alpha: Describe masks off the top byte, so a difference there does not
    // count.
    uint32_t FTint = 0;
    uint32_t FColour = 0;
    int32_t FCell[3] = {};
    uint32_t FVertex[8] = {};
    TD3DMatrix FMatrix;
    std::vector<uint8_t> FBytes;
    TXalClassRef FKind = nullptr;
};

// A plain class without a father property, for the exact shapes of blocks.
class TFoo : public TSuperXalObject {
    XAL_CLASS(TFoo, TSuperXalObject)
public:
    // FChild, FItems and FNames are bound as owned, so they go before the base class releases its
    // part.
    void ReleaseResources() override {
        XalFreeAndNil(FChild);
        XalFreeAndNil(FItems);
        XalFreeAndNil(FNames);
        TSuperXalObject::ReleaseResources();
    }
    int32_t FCount = 0;
    std::string FLabel;
    TFoo* FChild = nullptr;
    TNewList* FItems = nullptr;
    TNewStringList* FNames = nullptr;
};

// A mode and its set, as the effects keep them: the set it belongs to is data, whether it is the
// current one and which of its modes is current are the objects' own state, shown read-only.
class TModeThing : public TSuperXalObject {
    XAL_CLASS(TModeThing, TSuperXalObject)
public:
    // The getters are bound as read-only, so the tests set the fields behind them directly to
    // imitate a running object.
    bool GetIsActive() const { return FActive; }
    int32_t GetSwitches() const { return FSwitches; }
    std::string GetState() const { return FActive ? "on" : "off"; }
    TModeThing* GetCurrent() const { return FCurrent; }
    TModeThing* FSet = nullptr;
    TModeThing* FCurrent = nullptr;
    bool FActive = false;
    int32_t FSwitches = 0;
};

}  // namespace

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TModeThing)
void TModeThing::BindProperties(TPropertyBinder<TModeThing>& b) {
    // The one property here that the loader may set, and so the one that appears in the text; the
    // rest are bound with readonly().
    b.prop("ModeSet", &TModeThing::FSet);
    b.readonly("IsActive", &TModeThing::GetIsActive);
    b.readonly("Switches", &TModeThing::GetSwitches);
    b.readonly("State", &TModeThing::GetState);
    b.readonly("Current", &TModeThing::GetCurrent);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TSaveThing)
void TSaveThing::BindProperties(TPropertyBinder<TSaveThing>& b) {
    // The order of these calls is the order of the written lines, whatever order the source text
    // had, and the extra kinds follow after them. Moving a call changes the expected lines in the
    // tests.
    b.prop("Int", &TSaveThing::FInt);
    // The default decides what is left out: 5 gives no line, while 0 is written as Count = 0.
    b.prop("Count", &TSaveThing::FCount).def(5);
    b.prop("Big", &TSaveThing::FBig);
    b.prop("Double", &TSaveThing::FDouble);
    b.prop("Single", &TSaveThing::FSingle);
    b.prop("Text", &TSaveThing::FText);
    // The stored() check overrides the value: a false answer drops the line without regard to what
    // FHidden holds.
    b.prop("Hidden", &TSaveThing::FHidden).stored(&TSaveThing::IsHiddenStored);
    b.prop("Flag", &TSaveThing::FFlag);
    // FOn starts as true, so the declared default must be true as well. A false value then gets a
    // line, which reads On = False.
    b.prop("On", &TSaveThing::FOn).def(true);
    b.prop("Mood", &TSaveThing::FMood).enums(XalEnumInfo<TSaveMood>());
    b.prop("Letter", &TSaveThing::FLetter);
    b.prop("Var", &TSaveThing::FVar);
    b.prop("Child", &TSaveThing::FChild).owned();
    b.prop("Ref", &TSaveThing::FRef);
    b.prop("Owner", &TSaveThing::FOwner);
    // owned() speaks of the list object, items() of the elements in it; the dictionary below is
    // bound in the same way.
    b.prop("Items", &TSaveThing::FItems).owned().items(TXalItemOwnership::Owns);
    b.prop("Names", &TSaveThing::FNames).owned();
    b.prop("Ints", &TSaveThing::FInts).owned();
    b.prop("Singles", &TSaveThing::FSingles).owned();
    b.prop("Dico", &TSaveThing::FMap).owned().items(TXalItemOwnership::Owns);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TFoo)
void TFoo::BindProperties(TPropertyBinder<TFoo>& b) {
    b.prop("Count", &TFoo::FCount);
    b.prop("Label", &TFoo::FLabel);
    b.prop("Child", &TFoo::FChild).owned();
    b.prop("Items", &TFoo::FItems).owned().items(TXalItemOwnership::Owns);
    b.prop("Names", &TFoo::FNames).owned();
}

namespace {

// Gives each byte in hex followed by a dot, without padding: the bytes 1, 2, 255 become "1.2.ff.".
// The cast to int keeps the stream from printing a byte as a character. With n = 0 the pointer is
// not read, so an empty vector may be passed.
std::string Hex(const void* p, size_t n) {
    std::ostringstream s;
    const auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) s << std::hex << int(b[i]) << ".";
    return s.str();
}

// Declared ahead because the two functions call each other: Describe needs it for lists and
// dictionaries, and it needs Describe for unnamed things inside them.
std::string DescribeValue(TSuperXalObject* v);

// Everything a TSaveThing holds, floats by their bits, so that two loads compare exactly.
std::string Describe(TSaveThing* t) {
    // Null has a text of its own, which ends the recursion through FChild and lets a failed lookup
    // be described too. Two failed lookups therefore compare equal.
    if (!t) return "nil";
    std::ostringstream s;
    // Ref is given by name and Owner just as set or nil, because following either could lead back
    // to this object and recurse without end. The tag of Var stands beside its text so that a
    // number and a string with the same characters differ.
    s << "Int=" << t->FInt << " Count=" << t->FCount << " Big=" << t->FBig << " Double=" << Hex(&t->FDouble, 8)
      << " Single=" << Hex(&t->FSingle, 4) << " Text=[" << t->FText << "] Flag=" << t->FFlag << " On=" << t->FOn
      << " Mood=" << int(t->FMood) << " Letter=" << int(t->FLetter) << " Var=" << int(t->FVar.Tag()) << ":"
      << t->FVar.AsString() << " Ref=" << GetQDLName(t->FRef) << " Owner=" << (t->FOwner ? "set" : "nil")
      << " Child={" << Describe(t->FChild) << "}";
    s << " Items=" << DescribeValue(t->FItems) << " Names=";
    if (t->FNames)
        for (int i = 0; i < t->FNames->GetCount(); ++i) s << "[" << t->FNames->GetString(i) << "]";
    s << " Ints=";
    if (t->FInts)
        for (int i = 0; i < t->FInts->GetCount(); ++i) s << t->FInts->GetItem(i) << ",";
    s << " Singles=";
    if (t->FSingles)
        for (int i = 0; i < t->FSingles->GetCount(); ++i) {
            // Copied to a local because Hex needs an address to read the bits from.
            const float f = t->FSingles->GetItem(i);
            s << Hex(&f, 4) << ",";
        }
    s << " Dico=" << DescribeValue(t->FMap);
    // The sizes are in bytes: 12 is three 32-bit components, 16 is four, 32 is the eight words of
    // a vertex and 64 the sixteen floats of the matrix.
    s << " Pos=" << Hex(&t->FPos, 12) << " RGB=" << Hex(t->FRGB, 12) << " RGBA=" << Hex(t->FRGBA, 16)
      << " Tint=" << (t->FTint & 0xFFFFFF) << " Colour=" << t->FColour << " Cell=" << Hex(t->FCell, 12)
      << " Vertex=" << Hex(t->FVertex, 32) << " Matrix=" << Hex(&t->FMatrix, 64)
      << " Bytes=" << Hex(t->FBytes.data(), t->FBytes.size()) << " Kind=" << (t->FKind ? t->FKind->ClassName() : "nil");
    return s.str();
}

std::string DescribeValue(TSuperXalObject* v) {
    if (!v) return "nil";
    // A named thing is reduced to its name and an unnamed one is described in full. This matches
    // the text form, where a named object is a reference and an unnamed one a nested block, and it
    // stops the walk at objects described elsewhere.
    if (auto* t = dynamic_cast<TSaveThing*>(v)) {
        const std::string name = GetQDLName(t);
        return name.empty() ? "{" + Describe(t) + "}" : "ref:" + name;
    }
    if (auto* l = dynamic_cast<TNewList*>(v)) {
        std::string r = "[";
        // An empty place shows as "nil;", so a nil item that got lost or moved changes the string.
        for (int i = 0; i < l->GetCount(); ++i) r += DescribeValue(l->GetItem(i)) + ";";
        return r + "]";
    }
    if (auto* d = dynamic_cast<TXalDico*>(v)) {
        std::string r = "MAP{";
        d->ForEachNode([&](TStDictNode* n) {
            r += n->Name + "=>" + DescribeValue(static_cast<TSuperXalObject*>(n->Data)) + ";";
            return true;
        });
        return r + "}";
    }
    // The remaining value objects are told apart by class and raw text together, so the same text
    // under another class does not pass as equal.
    if (auto* b = dynamic_cast<TXALBBase*>(v)) return v->ClassName() + "(" + b->GetAsRawText() + ")";
    return v->ClassName();
}

class QDLTextWriterTest : public SaveFixture {
protected:
    // SetUpSave takes one class, so TFoo is registered by hand. The tests load TFoo and other
    // registered classes again after Reset without a new registration.
    void SetUp() override {
        SetUpSave(TSaveThing::StaticClass());
        RegisterClassForQDL(TFoo::StaticClass());
    }
    void TearDown() override { TearDownSave(); }
    // Answers null both for an unknown name and for an object of another class, such as a TFoo.
    TSaveThing* Thing(const std::string& name) { return dynamic_cast<TSaveThing*>(FDb->FindObject(name)); }

    // Loads `text`, writes the named objects, loads that text into a fresh database and writes
    // it again: both texts and both sets of objects must agree. Answers the first text.
    std::string RoundTrip(const std::string& text, const std::vector<std::string>& names) {
        EXPECT_TRUE(Load(text)) << FMessage;
        // A load can succeed and still leave messages, so both are checked. The part after << is
        // evaluated when the check fails, so front() is not called on an empty list.
        EXPECT_TRUE(Texts().empty()) << Texts().front();
        const std::string first = Write(names);
        // The descriptions are taken as strings before Reset, because the first set of objects
        // does not outlast its database.
        std::vector<std::string> before;
        for (const auto& n : names) before.push_back(Describe(Thing(n)));
        Reset();
        EXPECT_TRUE(Load(first)) << FMessage << "\n" << first;
        EXPECT_TRUE(Texts().empty()) << Texts().front() << "\n" << first;
        for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(Describe(Thing(names[i])), before[i]) << first;
        // Writing what was just read must give the same text again, which catches a value that
        // drifts a little with each save.
        EXPECT_EQ(Write(names), first);
        return first;
    }
};

TEST_F(QDLTextWriterTest, ObjectBlocksHaveTheDocumentedShape) {
    // Holder lists Child before Label and Lists has Names before Items; the expected lines have
    // them the other way round, following the order in BindProperties.
    ASSERT_TRUE(Load("object Bar : TFoo Count = 3 end\n"
                     "object Holder : TFoo Child = object : TFoo Count = 1 end Label = 'It''s' end\n"
                     "object Kid : TSaveThing end\n"
                     "object Lists : TFoo Names = STRINGLIST[\"a\", \"b\"] Items = [Bar, nil, 7] end"))
        << FMessage;
    EXPECT_EQ(WriteLines({"Bar"}), (std::vector<std::string>{"object Bar: TFoo", "  Count = 3", "end"}));

    // The nested block keeps the column of its "object"; its end stands in that column.
    EXPECT_EQ(WriteLines({"Holder"}), (std::vector<std::string>{"object Holder: TFoo",
                                                                "  Label = 'It''s'",
                                                                "  Child = object : TFoo",
                                                                "            Count = 1",
                                                                "          end",
                                                                "end"}));
    // A father property is written as the link, whatever it holds.
    EXPECT_EQ(WriteLines({"Kid"}), (std::vector<std::string>{"object Kid: TSaveThing", "  Owner = @fatherLink@", "end"}));

    // Continued items stand under the first one. "  Items = [" takes 11 columns, so NIL and 7 are
    // indented by 11; "  Names = STRINGLIST[" takes 21, so "b" is indented by 21.
    EXPECT_EQ(WriteLines({"Lists"}), (std::vector<std::string>{"object Lists: TFoo",
                                                               "  Items = [Bar,",
                                                               "           NIL,",
                                                               "           7]",
                                                               "  Names = STRINGLIST[\"a\",",
                                                               "                     \"b\"]",
                                                               "end"}));
}

TEST_F(QDLTextWriterTest, DefaultsEmptiesAndUnstoredPropertiesAreLeftOut) {
    ASSERT_TRUE(Load("object Plain : TSaveThing end\n"
                     "object Changed : TSaveThing Count = 0 On = FALSE Mood = Sleepy Letter = 65 Big = -5000000000 end"))
        << FMessage;
    auto* changed = Thing("Changed");
    // Given a non-empty value so that its absence from the text can come from the stored() check
    // and not from an empty string.
    changed->FHidden = "never written";
    EXPECT_EQ(WriteLines({"Plain"}), (std::vector<std::string>{"object Plain: TSaveThing", "  Owner = @fatherLink@", "end"}));
    // Count and On appear because 0 and False differ from their defaults 5 and true. Letter, a
    // char, is written as its number, and Big needs more than 32 bits.
    EXPECT_EQ(WriteLines({"Changed"}), (std::vector<std::string>{"object Changed: TSaveThing",
                                                                 "  Count = 0",
                                                                 "  Big = -5000000000",
                                                                 "  On = False",
                                                                 "  Mood = Sleepy",
                                                                 "  Letter = 65",
                                                                 "  Owner = @fatherLink@",
                                                                 "end"}));
}

// Read-only properties hold what the object made itself: the loader refuses them, so the text
// leaves them out and reads back without an error, however they stood when written.
TEST_F(QDLTextWriterTest, ReadOnlyPropertiesAreLeftOutAndTheTextReadsBack) {
    // SetUp does not register this class, and the load below needs it.
    RegisterClassForQDL(TModeThing::StaticClass());
    ASSERT_TRUE(Load("object Phases : TModeThing end\n"
                     "object Phase/Coup : TModeThing ModeSet = Phases end"))
        << FMessage;
    auto* set = dynamic_cast<TModeThing*>(FDb->FindObject("Phases"));
    auto* coup = dynamic_cast<TModeThing*>(FDb->FindObject("Phase/Coup"));
    ASSERT_TRUE(set && coup);
    // All three fields feed read-only properties, so they are set by hand. With them set, a
    // missing line shows that the property was skipped, not that it held its default.
    set->FCurrent = coup;
    set->FSwitches = 3;
    coup->FActive = true;
    const std::string text = Write({"Phases", "Phase/Coup"});
    EXPECT_EQ(SplitCRLF(text), (std::vector<std::string>{"object Phases: TModeThing", "end",
                                                         "object Phase/Coup: TModeThing", "  ModeSet = Phases", "end"}));
    Reset();
    EXPECT_TRUE(Load(text)) << FMessage << "\n" << text;
    EXPECT_TRUE(Texts().empty()) << Texts().front() << "\n" << text;
    auto* back = dynamic_cast<TModeThing*>(FDb->FindObject("Phase/Coup"));
    ASSERT_NE(back, nullptr);
    // Compared with the Phases of the second load, which shows the link was resolved by name in
    // the new database.
    EXPECT_EQ(back->FSet, FDb->FindObject("Phases"));
    // The active state was true when written and is back at its initial value, since the text does
    // not carry it.
    EXPECT_FALSE(back->FActive);
}

TEST_F(QDLTextWriterTest, EveryValueKindReadsBackEqual) {
    // The values are picked for their edges: Big and the item 9000000000 do not fit in 32 bits,
    // 0.1 has no exact binary form, Names ends with an empty string, and Items mixes plain values,
    // a reference, nil, a nested list and an unnamed object.
    const std::string text =
        "object Target : TSaveThing Int = 9 end\n"
        "object All : TSaveThing\n"
        "  Int = -12 Count = 7 Big = 123456789012 Double = 0.1 Single = 2.75 Text = 'a ''quoted'' text'\n"
        "  Flag = TRUE On = FALSE Mood = Angry Letter = 90 Var = 'var text'\n"
        "  Child = object : TSaveThing Int = 3 Owner = @fatherLink@ Names = STRINGLIST[\"x\"] end\n"
        "  Ref = Target\n"
        "  Items = [1, -2, 2.5, 'str', TRUE, Target, nil, VECTOR[1, 2.5, -3], RGB[0.5, 0.25, 1],\n"
        "           RGBA[0.1, 0.2, 0.3, 0.4], [4, 5], object : TSaveThing Int = 8 end, 9000000000,\n"
        "           DATE[25, 12, 2024, 10, 30, 15], D3DRGBA[1, 2, 3, 4], TRIPLEINT[7, 8, 9]]\n"
        "  Names = STRINGLIST[\"one\", \"two words\", \"\"]\n"
        "  Ints = INTEGERLIST[1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, -12]\n"
        "  Singles = SINGLELIST[0.5, 1.25, -3, 0.1]\n"
        "  Dico = MAP[('k1', 1), ('k2', 'two'), ('k3', Target), ('k4', object : TSaveThing Int = 4 end)]\n"
        "  Position = VECTOR[1.5, -2, 1e-7]\n"
        "  Ambient = RGB[0.2, 0.4, 0.6]\n"
        "  Diffuse = RGBA[0.1, 0.3, 0.5, 0.7]\n"
        "  Tint = D3DRGB[10, 20, 30]\n"
        "  Colour = D3DRGBA[1, 2, 3, 4]\n"
        "  Cell = TRIPLEINT[4, 5, 6]\n"
        "  Corner = VERTEX[1, 2, 3, 4, 5, 6, 7, $FFFFFFFF]\n"
        "  Transform = MATRIX_4x4[[1, 0, 0, 0], [0, 1, 0, 0], [0, 0, 1, 0], [0.5, 2, 3, 1]]\n"
        "  Packet = BYTEPACKET[1, 2, 255, 0, 128]\n"
        "  Kind = TFoo\n"
        "end\n";
    // RoundTrip leaves the second load in the database, so the checks below look at values that
    // passed through the written text as well as the source.
    const std::string written = RoundTrip(text, {"Target", "All"});
    auto* all = Thing("All");
    ASSERT_NE(all, nullptr);
    // Spot checks that the values did arrive (a value lost by both loads would compare equal).
    EXPECT_EQ(all->FBig, 123456789012);
    EXPECT_EQ(all->FDouble, 0.1);
    EXPECT_EQ(all->FText, "a 'quoted' text");
    EXPECT_EQ(all->FVar.Tag(), TXalVariant::TTag::String);
    EXPECT_EQ(all->FRef, Thing("Target"));
    ASSERT_NE(all->FChild, nullptr);
    ASSERT_NE(all->FItems, nullptr);
    // Each entry counts once, including nil, the nested list and the nested object. Nil keeps its
    // own place at index 6, after Target.
    EXPECT_EQ(all->FItems->GetCount(), 16);
    EXPECT_EQ(all->FItems->GetItem(6), nullptr);
    ASSERT_NE(all->FMap, nullptr);
    EXPECT_EQ(all->FMap->GetCount(), 4);
    EXPECT_EQ(all->FInts->GetCount(), 12);
    EXPECT_EQ(all->FPos.z, 1e-7f);
    EXPECT_EQ(all->FVertex[7], 0xFFFFFFFFu);
    // Row 3, column 0: the first number of the fourth bracketed row, which shows that rows and
    // columns were not swapped.
    EXPECT_EQ(all->FMatrix.m[3][0], 0.5f);
    EXPECT_EQ(all->FBytes, (std::vector<uint8_t>{1, 2, 255, 0, 128}));
    EXPECT_EQ(all->FKind, TFoo::StaticClass());
    EXPECT_NE(written.find("Kind = TFoo"), std::string::npos);
}

TEST_F(QDLTextWriterTest, StringsWithQuotesAndLineEndsReadBack) {
    ASSERT_TRUE(Load("object S : TSaveThing end")) << FMessage;
    auto* s = Thing("S");
    // Set in memory and not loaded, so the quoting in the text is all the writer's work.
    s->FText = "it's \"both\"\nand two lines";
    s->FNames = XalNew<TNewStringList>();
    for (const char* v : {"say \"hi\"", "", "line\nbreak", "it's", "\"", "{not a comment}"}) s->FNames->Add(v);
    const std::string text = Write({"S"});
    // Inside double quotes a double quote is written twice: say "hi" becomes "say ""hi""", whose
    // last three quotes are the doubled one and the closing one.
    EXPECT_NE(text.find("\"say \"\"hi\"\"\""), std::string::npos) << text;
    const std::string before = Describe(s);
    Reset();
    ASSERT_TRUE(Load(text)) << FMessage << "\n" << text;
    EXPECT_EQ(Describe(Thing("S")), before) << text;
}

TEST_F(QDLTextWriterTest, FloatsReadBackBitForBit) {
    // Besides everyday numbers these hold the ends of the range: 5e-324 is the smallest double
    // above zero, and 0.30000000000000004 needs all 17 digits to differ from 0.3.
    const double doubles[] = {0.5, 0.1, 1.0 / 3.0, 3.0, -2.5, 1e-7, 1e300, 123456789012345.0, 4294967296.0,
                              5e-324, DBL_MAX, -DBL_MIN, 0.30000000000000004};
    // 16777217 is 2^24 + 1, which a float cannot hold, so the array really stores 16777216. 1e-45f
    // is the smallest float above zero.
    const float singles[] = {0.5f, 0.1f, 1.0f / 3.0f, 3.0f, 1e-7f, FLT_MAX, FLT_MIN, 1e-45f, 16777217.0f, -0.333333343f};
    ASSERT_TRUE(Load("object F : TSaveThing end")) << FMessage;
    for (double d : doubles) {
        for (float f : singles) {
            // Each of the 130 pairs starts from an empty database, so no value is left over from
            // the pair before.
            Reset();
            ASSERT_TRUE(Load("object F : TSaveThing end")) << FMessage;
            Thing("F")->FDouble = d;
            Thing("F")->FSingle = f;
            const std::string text = Write({"F"});
            Reset();
            ASSERT_TRUE(Load(text)) << FMessage << "\n" << text;
            EXPECT_EQ(Thing("F")->FDouble, d) << text;
            EXPECT_EQ(Thing("F")->FSingle, f) << text;
        }
    }
    // Infinities and NaN have no literal: a property keeps its default, a component becomes 0,
    // and the text still loads without a message.
    Reset();
    // Loaded as 1.5 and then overwritten, so reading back 0.0 shows that the line was left out and
    // the default of a new object stands.
    ASSERT_TRUE(Load("object F : TSaveThing Double = 1.5 end")) << FMessage;
    Thing("F")->FDouble = std::numeric_limits<double>::infinity();
    Thing("F")->FPos.y = std::nanf("");
    Thing("F")->FSingles = XalNew<TSingleList>();
    // An item without a literal must still take its place, or the 2.0 after it would move to index
    // 0; the count of 2 below checks this.
    Thing("F")->FSingles->Add(-std::numeric_limits<float>::infinity());
    Thing("F")->FSingles->Add(2.0f);
    const std::string odd = Write({"F"});
    Reset();
    ASSERT_TRUE(Load(odd)) << FMessage << "\n" << odd;
    EXPECT_TRUE(Texts().empty()) << Texts().front();
    EXPECT_EQ(Thing("F")->FDouble, 0.0);
    EXPECT_EQ(Thing("F")->FPos.y, 0.0f);
    ASSERT_NE(Thing("F")->FSingles, nullptr);
    EXPECT_EQ(Thing("F")->FSingles->GetCount(), 2);

    // The number texts themselves: short, with a point or an exponent so they read as floats.
    EXPECT_EQ(FloatToQDLText(0.5), "0.5");
    EXPECT_EQ(FloatToQDLText(3.0), "3.0");
    // Short digits for a float: widened to double, 0.1f would need a long row of digits, yet "0.1"
    // already reads back as the same float.
    EXPECT_EQ(SingleToQDLText(0.1f), "0.1");
    // The empty text tells the caller that the value has no literal.
    EXPECT_EQ(FloatToQDLText(std::numeric_limits<double>::infinity()), "");
    EXPECT_EQ(FloatToQDLText(std::nan("")), "");
}

TEST_F(QDLTextWriterTest, WrittenListGetsEveryObjectOnce) {
    // B is reachable three times, twice through the list of A and once by name, and A is asked for
    // twice.
    ASSERT_TRUE(Load("object A : TSaveThing Child = object : TSaveThing end Items = [B, B] end\n"
                     "object B : TSaveThing end"))
        << FMessage;
    auto* written = XalNew<TNewList>();
    // The second argument collects the objects as they are written; the list stays with the
    // caller, who frees it below.
    Write({"A", "B", "A"}, written);
    EXPECT_EQ(written->GetCount(), 3);  // A, its child, B
    EXPECT_EQ(written->GetItem(0), Thing("A"));
    EXPECT_EQ(written->GetItem(1), Thing("A")->FChild);
    EXPECT_EQ(written->GetItem(2), Thing("B"));
    XalFree(written);
}

TEST_F(QDLTextWriterTest, UnnamedObjectsHoldingEachOtherAreRefusedNotLooped) {
    ASSERT_TRUE(Load("object A : TSaveThing Child = object : TSaveThing end Items = [1] end")) << FMessage;
    auto* a = Thing("A");
    auto* list = XalNew<TNewList>();
    list->Add(a);
    std::string text;
    // A child that refers to itself and has no name; a list that holds itself.
    a->FChild->FRef = a->FChild;
    EXPECT_THROW(FSaver->ObjectsToText(list, nullptr, text), EQDLSaveError);
    // The first loop is undone before the second is made, so the next exception can come from the
    // list alone.
    a->FChild->FRef = nullptr;
    a->FItems->Add(a->FItems);
    EXPECT_THROW(FSaver->ObjectsToText(list, nullptr, text), EQDLSaveError);
    // The list must stop holding itself before the write below, which has to succeed and shows
    // that the saver still works after two refusals.
    a->FItems->DeleteLast();
    FSaver->ObjectsToText(list, nullptr, text);
    XalFree(list);

    // A chain of unnamed objects too deep for the stack is refused; a deep one that fits is written.
    for (int depth : {60, 201}) {
        auto* top = XalNew<TSaveThing>();
        TSaveThing* last = top;
        // Hangs a new object under the last one and steps down to it. The top counts as the first,
        // so the loop starts at 1 and the chain has exactly depth objects.
        for (int i = 1; i < depth; ++i) last = last->FChild = XalNew<TSaveThing>();
        TColBlock* block = nullptr;
        // 201 is one step past the 200 used here as the limit. A chain that fits has three lines
        // per object, its opening, its Owner and its end, since the opening of a child shares the
        // Child line of its parent: 60 objects give 180 lines.
        if (depth > 200) EXPECT_THROW(block = top->SaveToQDL(""), EQDLSaveError);
        else EXPECT_EQ((block = top->SaveToQDL(""))->GetCount(), 3 * depth);
        // Still null for the refused depth, because the assignment did not take place.
        XalFree(block);
        XalFree(top);
    }
}

TEST_F(QDLTextWriterTest, SaveFilterReplacesPacketsByTheirChecksum) {
    ASSERT_TRUE(Load("object P : TSaveThing Packet = BYTEPACKET[1, 2, 3] end\nobject E : TSaveThing end")) << FMessage;
    auto* filter = XalNew<TQDLSaveFilter>();
    filter->Switch = 1;
    FSaver->SetSaveFilter(filter);
    // A packet with the same three bytes supplies the expected checksum, so the test holds no
    // fixed number for it.
    auto* packet = TXALBBytePacket::CreateFromData("\x01\x02\x03", 3);
    // Eight hex digits and the closing zero.
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08X", packet->GetCRC());
    XalFree(packet);
    EXPECT_EQ(WriteLines({"P"}), (std::vector<std::string>{"object P: TSaveThing", "  Owner = @fatherLink@",
                                                           std::string("  Packet = ##FILTER## (CRC = ") + crc + ")", "end"}));
    // An object without a packet still gets the line, with the checksum 0.
    EXPECT_EQ(WriteLines({"E"})[2], "  Packet = ##FILTER## (CRC = 00000000)");
    // Taken out of the saver before the filter is freed below; the next write must not find it,
    // and the packet bytes come back in full.
    FSaver->ClearSaveFilter();
    const auto plain = WriteLines({"P"});
    ASSERT_EQ(plain.size(), 5u);
    // The opening bracket is followed by a space and the bytes start on a line of their own, as
    // two-digit hex with a $ sign.
    EXPECT_EQ(plain[2], "  Packet = BYTEPACKET[ ");
    EXPECT_EQ(plain[3], "           $01,$02,$03]");
    XalFree(filter);

    TQDLSaveFilter* global = CreateGlobalSaveFilter();
    EXPECT_EQ(global->Switch, 1);
    // A second call answers the filter that exists already, and freeing it also clears the global
    // pointer, as the last check shows.
    EXPECT_EQ(CreateGlobalSaveFilter(), global);
    XalFree(global);
    EXPECT_EQ(GlobalSaveFilter(), nullptr);
}

// Reference records of a test load: one per property, list item or map key.
class TRecordedInstance : public TSuperXalObject, public IIQDLReferenceRecords {
    XAL_CLASS(TRecordedInstance, TSuperXalObject)
public:
    // A true answer makes the writer put the recorded name in place of the value. False lets it
    // write the property as usual, which is what happens for all but Ref.
    bool FindPropertyReference(const TSuperXalObject*, const TXalPropInfo* p, std::string& name) override {
        if (p->Name != "Ref") return false;
        name = "Recorded/Ref";
        return true;
    }
    bool FindExtraPropertyReference(const TSuperXalObject*, const TXalExtraPropInfo* p, std::string& name) override {
        if (p->Name != "Position") return false;
        name = "Recorded/Pos";
        return true;
    }
    bool FindListReference(const TSuperXalObject*, int position, std::string& name) override {
        // Positions count from 0, so 1 is the second item, the 2 in [1, 2].
        if (position != 1) return false;
        name = "Recorded/Item";
        return true;
    }
    bool FindDicoReference(const TSuperXalObject*, const std::string& key, std::string& name) override {
        // The key arrives in upper case: the source text says 'k' and the dictionary holds 'K'.
        if (key != "K") return false;
        name = "Recorded/Value";
        return true;
    }
};

}  // namespace

XAL_IMPLEMENT_CLASS(TRecordedInstance)
XAL_MARK_INTERNAL(TRecordedInstance)

namespace {

TEST_F(QDLTextWriterTest, DumpModeWritesNamesRelativeAndReferencesAsRead) {
    ASSERT_TRUE(Load("NAMESPACE PUBLIC Zone\n"
                     "object Box : TSaveThing Ref = Other Items = [1, 2] Dico = MAP[('k', 1), ('j', 2)] end\n"
                     "object Other : TSaveThing end"))
        << FMessage;
    auto* records = XalNew<TRecordedInstance>();
    auto* dump = FSaver->DumpHelper();
    // The namespace is given in lower case on purpose of the check: Zone/Box must still lose its
    // prefix, so case does not matter here.
    dump->Begin(records, "zone");
    const auto lines = WriteLines({"Zone/Box"});
    // Dump mode ends before the records are freed, since the helper was given a pointer to them.
    dump->End();
    EXPECT_FALSE(dump->IsActive());
    XalFree(records);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "object Box: TSaveThing");
    const std::string text = [&] {
        std::string t;
        for (const auto& l : lines) t += l + "\n";
        return t;
    }();
    EXPECT_NE(text.find("Ref = Recorded/Ref"), std::string::npos) << text;
    // The bracket right after the name shows that the recorded item was the last one in the list.
    EXPECT_NE(text.find("Recorded/Item]"), std::string::npos) << text;
    EXPECT_NE(text.find("( 'K', Recorded/Value)"), std::string::npos) << text;
    // Out of dump mode the full name and the values come back.
    EXPECT_EQ(WriteLines({"Zone/Box"})[0], "object Zone/Box: TSaveThing");
}

}  // namespace

namespace {

TEST_F(QDLTextWriterTest, DictionariesOfOtherClassesWriteTheirMap) {
    ASSERT_TRUE(Load("object Target : TSaveThing end")) << FMessage;
    auto* dico = XalNew<TXalDicoForFlag>();
    // An empty dictionary still gives a block, with MAP[] as its text, and not null.
    TColBlock* empty = dico->SaveToQDL("");
    EXPECT_EQ(empty->GetString(0), "MAP[]");
    XalFree(empty);
    dico->Add("key", Thing("Target"));
    TColBlock* block = dico->SaveToQDL("");
    ASSERT_EQ(block->GetCount(), 2);
    // The key is written in upper case, and the value goes on the next line under the opening
    // quote of the key, six columns in.
    EXPECT_EQ(block->GetString(0), "MAP[( 'KEY',");
    EXPECT_EQ(block->GetString(1), "      Target)]");
    XalFree(block);
    XalFree(dico);
}

TEST_F(QDLTextWriterTest, HeapCensusIsWrittenThroughTheSaver) {
    // As the program fills the foundation's slot.
    FoundationImports().HeapCensusWriter = &WriteHeapCensusAsQDLText;
    THeapStatusAnalysor* analysor = THeapStatusAnalysor::Get();
    const bool written = analysor->WriteCensus("census.qdl");
    // Cleared before the first assertion, because a failing ASSERT leaves the test at once and the
    // slot would stay filled for the tests that follow.
    FoundationImports().HeapCensusWriter = nullptr;
    ASSERT_TRUE(written);
    std::string text;
    ASSERT_TRUE(platform::ReadWholeFile(THeapStatusAnalysor::CensusFolder() + "census.qdl", text));
    XalFree(THeapStatusAnalysor::Existing());
    // Searching backwards from position 0 can match at the very start alone, so this is a test of
    // the prefix. The census object has no name, hence the gap before the colon.
    EXPECT_EQ(text.rfind("object : THeapStatusAnalysor\r\n", 0), 0u) << text.substr(0, 200);
    EXPECT_TRUE(Load(text)) << FMessage;
}

}  // namespace

namespace {

// A manager that names every object in `Shared` and appends it to the save, as the binary
// writer's manager does with objects reached from two places.
class TNamingManager : public TSuperXalObject, public IIQDLSavedObjectManager {
    XAL_CLASS(TNamingManager, TSuperXalObject)
public:
    // Both steps are needed: the name lets A and B write a reference, and the place in objects
    // gives the shared object a block of its own for that reference to find.
    void NameSharedObjects(std::vector<TSuperXalObject*>& objects) override {
        for (size_t i = 0; i < Shared.size(); ++i) {
            TQDLDatabase::Global()->AddObject("AutomaticObj/S" + std::to_string(i), Shared[i], 1);
            objects.push_back(Shared[i]);
        }
    }
    void CollectWritten(TSuperXalObject* o) override { Collected.push_back(o); }
    void ObjectDone() override {}
    void ReleaseResources() override {
        // Takes the names back when the manager is released, so the objects are unnamed again once
        // the save is over.
        for (TSuperXalObject* o : Shared) TQDLDatabase::Global()->ForgetObject(o);
        ++Released;
        TSuperXalObject::ReleaseResources();
    }
    // Static because the manager is made by the factory during the save and gone afterwards, so
    // the test has no instance to ask. The values outlast a test and must be reset by hand.
    static inline std::vector<TSuperXalObject*> Shared;
    static inline std::vector<TSuperXalObject*> Collected;
    static inline int Released = 0;
};

}  // namespace

XAL_IMPLEMENT_CLASS(TNamingManager)
XAL_MARK_INTERNAL(TNamingManager)

namespace {

TEST_F(QDLTextWriterTest, SharedObjectsNamedByTheManagerAreWrittenOnceAndReferred) {
    ASSERT_TRUE(Load("object A : TSaveThing end object B : TSaveThing end")) << FMessage;
    // Has no name and is bound to A and B through Ref, which does not own, so the test frees it
    // itself.
    auto* shared = XalNew<TSaveThing>();
    shared->FInt = 77;
    Thing("A")->FRef = shared;
    Thing("B")->FRef = shared;
    TNamingManager::Shared = {shared};
    TNamingManager::Collected.clear();
    TNamingManager::Released = 0;
    TQDLDatabase_Save::SetSavedObjectManagerFactory([](TNewList*) -> IIQDLSavedObjectManager* {
        return XalNew<TNamingManager>();
    });
    const std::string text = Write({"A", "B"});
    // Removed right after the write, so that other saves run without this manager.
    TQDLDatabase_Save::SetSavedObjectManagerFactory(nullptr);
    EXPECT_EQ(TNamingManager::Released, 1);
    EXPECT_EQ(GetQDLName(shared), "");  // the names end with the save
    // A, B and the shared object: it is reached twice but collected once.
    EXPECT_EQ(TNamingManager::Collected.size(), 3u);
    EXPECT_NE(text.find("Ref = AutomaticObj/S0"), std::string::npos) << text;
    EXPECT_NE(text.find("object AutomaticObj/S0: TSaveThing\r\n  Int = 77"), std::string::npos) << text;
    // The references are cleared first, so that A and B are not left pointing at a freed object
    // when the fixture tears down.
    Thing("A")->FRef = Thing("B")->FRef = nullptr;
    XalFree(shared);
    TNamingManager::Shared.clear();
}

}  // namespace

namespace {

TEST_F(QDLTextWriterTest, FormationListIsItsClassNameThenItsMembers) {
    auto* named = XalNew<TKillableXalObject>();
    auto* unnamed = XalNew<TKillableXalObject>();
    // A name in the database is what makes the first member a reference; the second has none and
    // is written as a block.
    FDb->AddObject("Troop/Leader", named);
    auto* list = XalNew<TKillableList>();
    list->AddLast(named);
    list->AddLast(unnamed);
    TColBlock* block = FSaver->WriteValue(list);
    ASSERT_NE(block, nullptr);
    std::vector<std::string> lines;
    for (int i = 0; i < block->GetCount(); ++i) lines.push_back(block->GetString(i));
    // The class name comes first, in quotes, and the members follow one column in. The closing
    // bracket joins the end line of the last block.
    EXPECT_EQ(lines, (std::vector<std::string>{"['TKillableList',", " Troop/Leader,", " object : TKillableXalObject",
                                               " end]"}));
    XalFree(block);
    XalFree(list);
    // An empty one writes nothing as a property, and its class alone as a list item.
    auto* empty = XalNew<TKillableList>();
    // Null means there is no value to write, so a property would get no line. A list item cannot
    // be dropped without moving its neighbours, so WriteListItem still answers a block.
    EXPECT_EQ(FSaver->WriteValue(empty), nullptr);
    TColBlock* item = FSaver->WriteListItem(empty);
    EXPECT_EQ(item->GetString(0), "['TKillableList']");
    XalFree(item);
    XalFree(empty);
    // The members are freed by the test, after the list that merely links them.
    XalFree(unnamed);
    XalFree(named);
}

}  // namespace

namespace {

TEST_F(QDLTextWriterTest, OnlyNamesTheReaderReadsBackAreWritten) {
    // A reserved word counts as a whole name, so Ns/end and endless pass while end fails. END and
    // Nil are refused too, whereas of vector and VECTOR just the upper-case form is.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"Unit1", true},      {"Ns/Sub/Obj.x", true}, {"_a<b>", true},   {"vector", true}, {"Ns/end", true},
        {"endless", true},    {"end", false},         {"END", false},    {"Nil", false},   {"VECTOR", false},
        {"9lives", false},    {"has space", false},   {"jean-paul", false}, {"", false},   {"caf\xC3\xA9", false},
    };
    for (const auto& [name, ok] : cases) {
        EXPECT_EQ(IsQDLNameText(name), ok) << name;
        // The accepted names are also loaded for real, so that the check and the reader are held
        // to the same rules.
        if (!ok || name.empty()) continue;
        Reset();
        EXPECT_TRUE(Load("object " + name + " : TFoo Count = 2 end")) << name << ": " << FMessage;
        EXPECT_NE(FDb->FindObject(name), nullptr) << name;
    }
    Reset();
    auto* odd = XalNew<TFoo>();
    // The database takes such a name without complaint; it is the writer that refuses it, since
    // the text could not be read back.
    FDb->AddObject("has space", odd);
    auto* list = XalNew<TNewList>();
    list->Add(odd);
    std::string text;
    EXPECT_THROW(FSaver->ObjectsToText(list, nullptr, text), EQDLSaveError);
    XalFree(list);
    XalFree(odd);
}

}  // namespace
