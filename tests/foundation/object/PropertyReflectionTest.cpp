/*
 * Tests the description of objects through published and extra properties, and the services built
 * on it: exploring, access by name, assigning, cloning, dependency analysis and storing into
 * owning properties. TKitchenSink carries the many property kinds, Filled gives them telling
 * values, and TRecorder turns each visit into a line of text. The small container classes mean
 * nothing to the explorer until they are registered, which the fixture does before each test.
 * Objects go into the fixture's Owned list, directly through Make or by hand for copies, and
 * TearDown releases what is still alive.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <sstream>

#include "foundation/object/FoundationClassList.h"
#include "foundation/containers/NewList.h"
#include "foundation/containers/NewList_Class.h"
#include "foundation/text/NewStringList.h"
#include "foundation/containers/XalDico.h"
#include "foundation/object/ObjectPropertyExplorer.h"
#include "foundation/object/PublishedPropertyCopier.h"
#include "foundation/object/XalTypeInfo.h"
#include "foundation/object/XalEnum.h"

namespace {

// Small stand-ins for the containers: the explorer knows them only through their registration.
class TRefTestBag : public TSuperXalObject {
    XAL_CLASS(TRefTestBag, TSuperXalObject)
public:
    std::vector<TSuperXalObject*> Items;
};
// The list and the dictionary share the bag's storage, so one visit function and one clone
// function serve both. They are separate classes so that each can be registered as its own
// container kind.
class TRefTestList : public TRefTestBag {
    XAL_CLASS(TRefTestList, TRefTestBag)
};
class TRefTestDico : public TRefTestBag {
    XAL_CLASS(TRefTestDico, TRefTestBag)
};
class TRefTestIntList : public TSuperXalObject {
    XAL_CLASS(TRefTestIntList, TSuperXalObject)
public:
    std::vector<int> Values;
};
class TRefTestStrList : public TSuperXalObject {
    XAL_CLASS(TRefTestStrList, TSuperXalObject)
public:
    std::vector<std::string> Lines;
};
class TRefTestPacket : public TSuperXalObject {
    XAL_CLASS(TRefTestPacket, TSuperXalObject)
public:
    std::string Bytes;
    // Number of packets now alive. A property read makes a new packet, so a value above zero after
    // a visit means that one was not released.
    static inline int Live = 0;
    TRefTestPacket() { ++Live; }
    ~TRefTestPacket() override { --Live; }
};

void ForEachItem(TSuperXalObject* c, TXalItemVisitFn visit, void* ctx) {
    // Items are passed on as stored, null entries included, so the visitor has to cope with null.
    for (TSuperXalObject* o : static_cast<TRefTestBag*>(c)->Items) visit(o, ctx);
}
TSuperXalObject* CloneList(const TSuperXalObject* c) {
    auto* src = static_cast<const TRefTestBag*>(c);
    // Created through the source's run-time class, so the same function returns a TRefTestList or
    // a TRefTestDico. Only the pointers are copied: source and copy hold the same items.
    auto* dst = static_cast<TRefTestBag*>(src->GetClassType()->Create());
    dst->Items = src->Items;
    return dst;
}
TSuperXalObject* CloneStrList(const TSuperXalObject* c) {
    auto* dst = XalNew<TRefTestStrList>();
    dst->Lines = static_cast<const TRefTestStrList*>(c)->Lines;
    return dst;
}

void RegisterTestContainers() {
    // The registration serves the whole process while every fixture test calls this function, so
    // only the first call does the work.
    static bool done = false;
    if (done) return;
    done = true;
    InstallPropertyCopier();
    // An integer list holds no objects to visit, so it has no visit function; no clone function is
    // given either.
    XalRegisterContainerClass(TXalContainerKind::IntegerList, TRefTestIntList::StaticClass(), nullptr);
    XalRegisterContainerClass(TXalContainerKind::ObjectList, TRefTestList::StaticClass(), &ForEachItem, &CloneList);
    XalRegisterContainerClass(TXalContainerKind::Dico, TRefTestDico::StaticClass(), &ForEachItem, &CloneList);
    XalRegisterContainerClass(TXalContainerKind::StringList, TRefTestStrList::StaticClass(), nullptr, &CloneStrList);
}

// The values count from 0, which is why a recorded Fast reads as 2.
XAL_ENUM(TMode, Off, Slow, Fast)

struct TVec3 { float x, y, z; };
// Values like these reach the explorer's visitor as untyped pointers and are read back as arrays,
// so the structs must stay plain runs of 4-byte members in this order.
struct TMat16 { float m[16]; };
struct TTriple { int32_t a, b, c; };
struct TColor4 { float r, g, b, a; };
struct TVertex8 { uint32_t w[8]; };

// A published property of every kind, and an extra property of every kind.
class TKitchenSink : public TSuperXalObject {
    XAL_CLASS(TKitchenSink, TSuperXalObject)
public:
    TKitchenSink() {
        // An object created to be loaded or copied into skips these defaults. They must agree with
        // the defaults declared in BindProperties: 5, 1.5 and Slow.
        if (!IsCreatingForLoad()) {
            FIntDef = 5;
            FFloatDef = 1.5f;
            FMode = TMode::Slow;
        }
    }
    void ReleaseResources() override {
        // FOwned is the only object this class releases. The other object fields are plain
        // references, so a test has to see to the objects behind them.
        XalFreeAndNil(FOwned);
        TSuperXalObject::ReleaseResources();
    }
    std::string GetName() const { return FName; }
    void SetName(const std::string& v) { FName = v; }
    // Decides whether Hidden counts as stored: while FHidden is 0, an exploration passes over the
    // property.
    bool IsHiddenStored() const { return FHidden != 0; }

    TRefTestList* GetExtraList() const { return FExtraList; }
    // Replaces the pointer and releases nothing. A clone that receives a list of its own through
    // this setter therefore leaves that list to the test.
    void SetExtraList(TRefTestList* v) { FExtraList = v; }
    TRefTestStrList* GetExtraLines() const { return FExtraLines; }
    void SetExtraLines(TRefTestStrList* v) { FExtraLines = v; }
    TRefTestPacket* GetPacket() const {
        // Each read makes a new packet that belongs to the caller, which has to release it.
        auto* p = XalNew<TRefTestPacket>();
        p->Bytes = FPacketBytes;
        return p;
    }
    // Copies the bytes and keeps no pointer, so the packet stays with the caller. A null packet
    // empties the stored bytes.
    void SetPacket(TRefTestPacket* p) { FPacketBytes = p ? p->Bytes : std::string(); }
    TColor4 GetRGBA() const { return FRGBA; }
    void SetRGBA(const TColor4& v) { FRGBA = v; }

    static void RegisterQDLTypeInfo(TXalClassRef) {
        // The explorer visits these extras in the order of declaration, after the published
        // properties. Packet and CountedPacket use the same accessors and differ only in their
        // kind, so both report the same bytes.
        TXalTypeInfoBuilder<TKitchenSink> t;
        t.field("Position", TXalExtraKind::Vector, &TKitchenSink::FPos);
        t.prop("Content", TXalExtraKind::ObjectList, &TKitchenSink::GetExtraList, &TKitchenSink::SetExtraList);
        t.field("Transform", TXalExtraKind::Matrix, &TKitchenSink::FMatrix);
        t.prop("Packet", TXalExtraKind::BytePacket, &TKitchenSink::GetPacket, &TKitchenSink::SetPacket);
        t.field("Kind", TXalExtraKind::ClassRef, &TKitchenSink::FKind);
        t.prop("CountedPacket", TXalExtraKind::BytePacketCount, &TKitchenSink::GetPacket, &TKitchenSink::SetPacket);
        t.field("Cell", TXalExtraKind::TripleInt, &TKitchenSink::FCell);
        t.prop("Lines", TXalExtraKind::StringList, &TKitchenSink::GetExtraLines, &TKitchenSink::SetExtraLines);
        t.field("Ambient", TXalExtraKind::RGB, &TKitchenSink::FRGB);
        t.prop("Diffuse", TXalExtraKind::RGBA, &TKitchenSink::GetRGBA, &TKitchenSink::SetRGBA);
        t.field("Tint", TXalExtraKind::D3DColorNoAlpha, &TKitchenSink::FTint);
        t.field("Colour", TXalExtraKind::D3DColor, &TKitchenSink::FColour);
        t.field("Corner", TXalExtraKind::Vertex, &TKitchenSink::FVertex);
        // Names a property that is also published below; it adds no visit of its own, but
        // IsFatherProperty answers true for it.
        t.father("Parent");
    }

    std::string FName;
    int32_t FInt = 0;
    int32_t FIntDef = 0;
    uint8_t FByte = 0;
    int64_t FBig = 0;
    char FChar = 0;
    TMode FMode = TMode::Off;
    bool FFlag = false;
    uint32_t FSet = 0;
    float FFloatDef = 0;
    double FDouble = 0;
    std::string FText;
    TXalVariant FVar;
    TKitchenSink* FChild = nullptr;
    TSuperXalObject* FRef = nullptr;
    TRefTestList* FList = nullptr;
    TRefTestDico* FDico = nullptr;
    TRefTestIntList* FInts = nullptr;
    TRefTestStrList* FStrings = nullptr;
    TSuperXalObject* FSpecial = nullptr;
    TSuperXalObject* FParent = nullptr;
    int32_t FHidden = 0;
    TSuperXalObject* FOwned = nullptr;

    TVec3 FPos{};
    TRefTestList* FExtraList = nullptr;
    TMat16 FMatrix{};
    std::string FPacketBytes;
    TXalClassRef FKind = nullptr;
    TTriple FCell{};
    TRefTestStrList* FExtraLines = nullptr;
    // Four floats although the RGB kind uses three: the spare one shows whether a read or a write
    // goes too far.
    TColor4 FRGB{};
    TColor4 FRGBA{};
    uint32_t FTint = 0;
    uint32_t FColour = 0;
    TVertex8 FVertex{};
};

class TKitchenSinkChild : public TKitchenSink {
    XAL_CLASS(TKitchenSinkChild, TKitchenSink)
public:
    int32_t FExtra = 0;
};

// Publishes one of its parent's names again, in another case.
class TKitchenSinkRepublished : public TKitchenSink {
    XAL_CLASS(TKitchenSinkRepublished, TKitchenSink)
public:
    int64_t FOwnInt = 0;
};

// Records every visit as "slot name=value".
class TRecorder : public TObjectPropertyExplorer {
    XAL_CLASS(TRecorder, TObjectPropertyExplorer)
public:
    std::vector<std::string> Log;
    void Add(const char* slot, const std::string& name, const std::string& v) { Log.push_back(std::string(slot) + " " + name + "=" + v); }
    static std::string Obj(O v) { return v ? v->ClassName() : "nil"; }
    // Reads n floats from v, so the caller must pass no more than the value holds. Separators go
    // before each number but the first, as in "1,2,3".
    static std::string Floats(const void* v, int n) {
        std::ostringstream s;
        const float* f = static_cast<const float*>(v);
        for (int i = 0; i < n; ++i) s << (i ? "," : "") << f[i];
        return s.str();
    }
    void VisitString(O, int, const std::string& v, P p) override { Add("String", p->Name, v); }
    void VisitInteger(O, int, int64_t v, P p) override { Add("Integer", p->Name, std::to_string(v)); }
    void VisitInt64(O, int, int64_t v, P p) override { Add("Int64", p->Name, std::to_string(v)); }
    // Characters are logged by their code, so 'Q' appears as 81.
    void VisitChar(O, int, int64_t v, P p) override { Add("Char", p->Name, std::to_string(v)); }
    void VisitSet(O, int, int64_t v, P p) override { Add("Set", p->Name, std::to_string(v)); }
    void VisitEnumeration(O, int, int64_t v, P p) override { Add("Enumeration", p->Name, std::to_string(v)); }
    void VisitBoolean(O, int, bool v, P p) override { Add("Boolean", p->Name, v ? "1" : "0"); }
    void VisitVariant(O, int, const TXalVariant& v, P p) override { Add("Variant", p->Name, v.AsString()); }
    void VisitSingle(O, int, float v, P p) override { Add("Single", p->Name, std::to_string(v)); }
    void VisitDouble(O, int, double v, P p) override { Add("Double", p->Name, std::to_string(v)); }
    void VisitIntegerList(O, int, O v, P p) override { Add("IntegerList", p->Name, Obj(v)); }
    // This visit receives no value, so the log line ends after the equals sign.
    void VisitSpecialObject(O, int, P p) override { Add("Special", p->Name, ""); }
    void VisitObjectList(O, int, O v, P p) override { Add("ObjectList", p->Name, Obj(v)); }
    void VisitStringList(O, int, O v, P p) override { Add("StringList", p->Name, Obj(v)); }
    void VisitDico(O, int, O v, P p) override { Add("Dico", p->Name, Obj(v)); }
    void VisitObject(O, int, O v, P p) override { Add("Object", p->Name, Obj(v)); }
    void VisitExtra1(O, int, const void* v, X x) override { Add("Extra1", x->Name, Floats(v, 3)); }
    void VisitExtra2(O, int, O v, X x) override { Add("Extra2", x->Name, Obj(v)); }
    // Logs only the first of the 16 floats, the one that Filled sets.
    void VisitExtra3(O, int, const void* v, X x) override { Add("Extra3", x->Name, Floats(v, 1)); }
    // The packet lives only for the visit, so its bytes are copied into the log and the pointer is
    // not kept.
    void VisitExtra4(O, int, O v, X x) override { Add("Extra4", x->Name, static_cast<TRefTestPacket*>(v)->Bytes); }
    void VisitExtra5(O, int, TXalClassRef v, X x) override { Add("Extra5", x->Name, v ? v->ClassName() : "nil"); }
    void VisitExtra6(O, int, O v, X x) override { Add("Extra6", x->Name, static_cast<TRefTestPacket*>(v)->Bytes); }
    void VisitExtra7(O, int, const void* v, X x) override {
        const auto* t = static_cast<const int32_t*>(v);
        Add("Extra7", x->Name, std::to_string(t[0]) + "," + std::to_string(t[1]) + "," + std::to_string(t[2]));
    }
    void VisitExtra8(O, int, O v, X x) override { Add("Extra8", x->Name, Obj(v)); }
    void VisitExtra9(O, int, const void* v, X x) override { Add("Extra9", x->Name, Floats(v, 4)); }
    void VisitExtra10(O, int, const void* v, X x) override { Add("Extra10", x->Name, Floats(v, 4)); }
    void VisitExtra11(O, int, uint32_t v, X x) override { Add("Extra11", x->Name, std::to_string(v)); }
    void VisitExtra12(O, int, uint32_t v, X x) override { Add("Extra12", x->Name, std::to_string(v)); }
    // Logs the last of the eight words, index 7, so a vertex that was cut short would show.
    void VisitExtraVertex(O, int, const void* v, X x) override { Add("Vertex", x->Name, std::to_string(static_cast<const uint32_t*>(v)[7])); }
};

}  // namespace

XAL_IMPLEMENT_CLASS(TRefTestBag)
XAL_IMPLEMENT_CLASS(TRefTestList)
XAL_IMPLEMENT_CLASS(TRefTestDico)
XAL_IMPLEMENT_CLASS(TRefTestIntList)
XAL_IMPLEMENT_CLASS(TRefTestStrList)
XAL_IMPLEMENT_CLASS(TRefTestPacket)
XAL_IMPLEMENT_CLASS(TRecorder)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TKitchenSink)
void TKitchenSink::BindProperties(TPropertyBinder<TKitchenSink>& b) {
    // The order of this table is the order of the visits, which the exploring test compares line
    // by line. Name is bound through accessors, the other properties directly to their fields.
    b.prop("Name", &TKitchenSink::GetName, &TKitchenSink::SetName);
    b.prop("Int", &TKitchenSink::FInt);
    b.prop("IntDef", &TKitchenSink::FIntDef).def(5);
    b.prop("Byte", &TKitchenSink::FByte);
    b.prop("Big", &TKitchenSink::FBig);
    b.prop("Letter", &TKitchenSink::FChar);
    // The enumeration's type information goes with the binding, and the declared default matches
    // the constructor's.
    b.prop("Mode", &TKitchenSink::FMode).enums(XalEnumInfo<TMode>()).def(TMode::Slow);
    b.prop("Flag", &TKitchenSink::FFlag);
    // Declared as a set over TMode, so the plain 32-bit field is visited as a set and not as an
    // integer.
    b.prop("Modes", &TKitchenSink::FSet).asSet(XalEnumInfo<TMode>());
    b.prop("FloatDef", &TKitchenSink::FFloatDef).def(1.5);
    b.prop("Precise", &TKitchenSink::FDouble);
    b.prop("Text", &TKitchenSink::FText);
    b.prop("Var", &TKitchenSink::FVar);
    b.prop("Child", &TKitchenSink::FChild);
    b.prop("Ref", &TKitchenSink::FRef);
    b.prop("List", &TKitchenSink::FList);
    b.prop("Dico", &TKitchenSink::FDico);
    b.prop("Ints", &TKitchenSink::FInts);
    b.prop("Strings", &TKitchenSink::FStrings);
    // A special property is announced without its value, and a clone leaves it alone on both
    // sides.
    b.prop("Special", &TKitchenSink::FSpecial).special();
    b.prop("Parent", &TKitchenSink::FParent);
    b.prop("Hidden", &TKitchenSink::FHidden).stored(&TKitchenSink::IsHiddenStored);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TKitchenSinkChild)
void TKitchenSinkChild::BindProperties(TPropertyBinder<TKitchenSinkChild>& b) { b.prop("ExtraInt", &TKitchenSinkChild::FExtra); }
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TKitchenSinkRepublished)
void TKitchenSinkRepublished::BindProperties(TPropertyBinder<TKitchenSinkRepublished>& b) {
    // Differs from the inherited "Int" only by case. A lookup in this class finds this one, while
    // the parent class still finds its own.
    b.prop("int", &TKitchenSinkRepublished::FOwnInt);
}

namespace {
// Owns two parts and refers to one object: what a copy gives each kind of property.
class TCopyTree : public TSuperXalObject {
    XAL_CLASS(TCopyTree, TSuperXalObject)
public:
    void ReleaseResources() override {
        // Releases exactly the two fields that are bound as owned below. Field and binding must
        // agree: a copy gets its own object in an owned property, and it is this code that
        // releases it.
        XalFreeAndNil(FPart);
        XalFreeAndNil(FSpare);
        TSuperXalObject::ReleaseResources();
    }
    int32_t FValue = 0;
    TCopyTree* FPart = nullptr;
    TCopyTree* FSpare = nullptr;
    // A plain reference, not released here; it may point back to the object that owns this one.
    TSuperXalObject* FRef = nullptr;
};
}  // namespace
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TCopyTree)
void TCopyTree::BindProperties(TPropertyBinder<TCopyTree>& b) {
    b.prop("Value", &TCopyTree::FValue);
    b.prop("Part", &TCopyTree::FPart).owned();
    b.prop("Spare", &TCopyTree::FSpare).owned();
    b.prop("Ref", &TCopyTree::FRef);
}

namespace {

struct TRefFixture : ::testing::Test {
    // The objects TearDown has to release. An entry may be null, may occur twice, or may be gone
    // already because its holder released it.
    std::vector<TSuperXalObject*> Owned;
    void SetUp() override { RegisterTestContainers(); }
    // Each made object goes once: one a property owns goes with its holder.
    void TearDown() override {
        std::vector<std::unique_ptr<TXalReleaseSpy>> spies;
        std::set<TSuperXalObject*> seen;
        std::vector<std::pair<TSuperXalObject*, TXalReleaseSpy*>> order;
        for (TSuperXalObject* o : Owned)
            if (o && seen.insert(o).second) {
                // All spies are attached before anything is freed, because freeing one object may
                // release others in the list. Later the spy is asked, not the object, which may no
                // longer exist.
                spies.push_back(std::make_unique<TXalReleaseSpy>(o));
                order.emplace_back(o, spies.back().get());
            }
        for (auto& [o, spy] : order)
            if (!spy->Released()) {
                // Removes the mark that Named sets; no database stands behind it in these tests.
                o->SetInQDLDatabase(false);
                XalFree(o);
            }
    }
    template <class T> T* Make() {
        // Creates the object through its class reference and leaves it to TearDown. Objects that a
        // property will own are often made with XalNew instead, since their holder releases them.
        T* o = static_cast<T*>(T::StaticClass()->Create());
        Owned.push_back(o);
        return o;
    }
    TSuperXalObject* Named() {
        auto* n = Make<TKitchenSink>();
        // The mark alone makes the object count as named for cloning and for the dependency
        // analyser.
        n->SetInQDLDatabase(true);
        return n;
    }
    TKitchenSink* Filled() {
        // The values are chosen to expose a wrong conversion: -7 needs its sign, 200 does not fit
        // a signed byte, and 1 shifted by 40 does not fit 32 bits. The fourth float of FRGB, 7,
        // and the top byte of FTint, FF, must not appear when those properties are read.
        auto* k = Make<TKitchenSink>();
        k->FName = "Sink";
        k->FInt = -7;
        k->FByte = 200;
        k->FBig = int64_t(1) << 40;
        k->FChar = 'Q';
        k->FMode = TMode::Fast;
        k->FFlag = true;
        k->FSet = 5;
        k->FFloatDef = 2.25f;
        k->FDouble = 0.125;
        k->FText = "l'eau";
        k->FVar = TXalVariant::FromInt(9);
        k->FList = Make<TRefTestList>();
        k->FDico = Make<TRefTestDico>();
        k->FInts = Make<TRefTestIntList>();
        k->FStrings = Make<TRefTestStrList>();
        k->FPos = {1, 2, 3};
        k->FExtraList = Make<TRefTestList>();
        k->FMatrix.m[0] = 4;
        k->FPacketBytes = "abc";
        k->FKind = TKitchenSinkChild::StaticClass();
        k->FCell = {7, -8, 9};
        k->FExtraLines = Make<TRefTestStrList>();
        k->FRGB = {0.5f, 0.25f, 1, 7};
        k->FRGBA = {0, 1, 0, 1};
        k->FTint = 0xFF102030u;
        k->FColour = 0x80FF4020u;
        k->FVertex.w[7] = 99;
        return k;
    }
};

TEST_F(TRefFixture, ExploreVisitsEveryKindInTableOrder) {
    TKitchenSink* k = Filled();
    auto* r = Make<TRecorder>();
    // Cleared first, so that only packets made by this exploration are counted.
    TRefTestPacket::Live = 0;
    r->Explore(k);
    EXPECT_EQ(TRefTestPacket::Live, 0) << "packets made for the visit are released after it";
    // Ambient ends in 0 although its field holds 7, since only three floats are read. Tint is
    // 0xFF102030 without its top byte: 0x102030 is 1056816. Colour keeps all four bytes:
    // 0x80FF4020 is 2164211744.
    const std::vector<std::string> expected = {
        "String Name=Sink", "Integer Int=-7", "Integer IntDef=5", "Integer Byte=200", "Int64 Big=1099511627776",
        "Char Letter=81", "Enumeration Mode=2", "Boolean Flag=1", "Set Modes=5", "Single FloatDef=2.250000",
        "Double Precise=0.125000", "String Text=l'eau", "Variant Var=9", "Object Child=nil", "Object Ref=nil",
        "ObjectList List=TRefTestList", "Dico Dico=TRefTestDico", "IntegerList Ints=TRefTestIntList",
        "StringList Strings=TRefTestStrList", "Special Special=", "Object Parent=nil",
        // Hidden is not stored (0): not visited.
        "Extra1 Position=1,2,3", "Extra2 Content=TRefTestList", "Extra3 Transform=4", "Extra4 Packet=abc",
        "Extra5 Kind=TKitchenSinkChild", "Extra6 CountedPacket=abc", "Extra7 Cell=7,-8,9",
        "Extra8 Lines=TRefTestStrList", "Extra9 Ambient=0.5,0.25,1,0", "Extra10 Diffuse=0,1,0,1",
        "Extra11 Tint=1056816", "Extra12 Colour=2164211744", "Vertex Corner=99"};
    EXPECT_EQ(r->Log, expected);

    // A subclass finds the extras its ancestor declared, and explores once only.
    auto* c = Make<TKitchenSinkChild>();
    auto* r2 = Make<TRecorder>();
    r2->ExploreOnce(c);
    r2->ExploreOnce(c);
    r2->ExploreOnce(nullptr);
    // One line more than for the parent class, for ExtraInt. The second call and the null one add
    // nothing.
    EXPECT_EQ(r2->Log.size(), expected.size() + 1);
    EXPECT_TRUE(r2->WasVisited(c));
    // The child class declares no extras, so the lookup returns the very record of its parent.
    EXPECT_EQ(FindTypeInfo(TKitchenSinkChild::StaticClass()), FindTypeInfo(TKitchenSink::StaticClass()));
    EXPECT_NE(FindExtraPropertyOfClass(TKitchenSinkChild::StaticClass(), "position"), nullptr);
}

TEST_F(TRefFixture, ExtraFieldRulesForColours) {
    TKitchenSink* k = Filled();
    const TXalExtraPropInfo* rgb = FindExtraProperty(k, "AMBIENT");
    const TXalExtraPropInfo* tint = FindExtraProperty(k, "tint");
    ASSERT_TRUE(rgb && tint);
    TColor4 c{9, 9, 9, 9};
    // Writes the first three floats only, so r becomes 9 while a keeps its 7.
    XalWriteExtraProp(k, rgb, &c);
    EXPECT_EQ(k->FRGB.r, 9);
    EXPECT_EQ(k->FRGB.a, 7) << "an RGB write leaves the fourth float";
    uint32_t w = 0;
    XalReadExtraProp(k, tint, &w);
    EXPECT_EQ(w, 0x102030u);
    EXPECT_EQ(k->FTint, 0xFF102030u) << "reading never changes the object";
    // The top byte of the written value is ignored and the field keeps its own: 0xFF102030 becomes
    // 0xFFABCDEF. The clone test shows the other side, where a field that starts at 0 ends as
    // 0x00102030.
    w = 0x00ABCDEFu;
    XalWriteExtraProp(k, tint, &w);
    EXPECT_EQ(k->FTint, 0xFFABCDEFu);
    EXPECT_EQ(GetClassRefProp(k, FindExtraProperty(k, "Kind")), TKitchenSinkChild::StaticClass());
    const TXalTypeInfo* ti = FindTypeInfo(k->GetClassType());
    // Parent and Ref are both plain object properties; only the father declaration tells them
    // apart.
    EXPECT_TRUE(ti->IsFatherProperty(k->GetClassType()->FindProperty("Parent")));
    EXPECT_FALSE(ti->IsFatherProperty(k->GetClassType()->FindProperty("Ref")));
}

// Typed get and set by name: one row per case; wrong kinds and absent names are neutral.
TEST_F(TRefFixture, GetAndSetByNameTable) {
    TKitchenSink* k = Filled();
    // Its class does not descend from TKitchenSink, so the Child property must refuse it.
    TSuperXalObject* other = Make<TRefTestIntList>();
    struct TCase {
        const char* what;
        std::function<void()> act;
        std::function<bool()> check;
    };
    // The rows work on one object and run from top to bottom, and some rely on an earlier one:
    // "int64 on integer does nothing" expects the 42 stored by "ord on integer". A new row belongs
    // where the values it expects still hold. Access by name refuses a char as an ordinal, while
    // AssignOrdProp, which takes the property record, stores it.
    const std::vector<TCase> cases = {
        {"string", [&] { SetStrPropByName(k, "text", "x"); }, [&] { return GetStrPropByName(k, "TEXT") == "x"; }},
        {"string via accessors", [&] { SetStrPropByName(k, "Name", "N"); }, [&] { return k->FName == "N"; }},
        {"ord on integer", [&] { SetOrdPropByName(k, "Int", 42); }, [&] { return GetOrdPropByName(k, "int") == 42; }},
        {"ord on enumeration", [&] { SetOrdPropByName(k, "Mode", 0); }, [&] { return k->FMode == TMode::Off; }},
        {"ord on string does nothing", [&] { SetOrdPropByName(k, "Text", 3); }, [&] { return k->FText == "x"; }},
        {"ord on char is refused", [&] { SetOrdPropByName(k, "Letter", 'A'); }, [&] { return k->FChar == 'Q'; }},
        {"int64", [&] { SetInt64PropByName(k, "Big", -(int64_t(1) << 50)); }, [&] { return k->FBig == -(int64_t(1) << 50); }},
        {"int64 on integer does nothing", [&] { SetInt64PropByName(k, "Int", 1); }, [&] { return k->FInt == 42; }},
        {"float single", [&] { SetFloatPropByName(k, "FloatDef", 0.5); }, [&] { return GetFloatPropByName(k, "FloatDef") == 0.5; }},
        {"float double", [&] { SetFloatPropByName(k, "Precise", 1e-9); }, [&] { return k->FDouble == 1e-9; }},
        {"float on integer reads 0", [] {}, [&] { return GetFloatPropByName(k, "Int") == 0.0; }},
        {"bool", [&] { SetBoolPropByName(k, "Flag", 0); }, [&] { return !GetBoolPropByName(k, "Flag") && !k->FFlag; }},
        {"bool on integer reads false", [] {}, [&] { return !GetBoolPropByName(k, "Int"); }},
        {"bool index 2 sets nothing", [&] { SetBoolPropByName(k, "Flag", 2); }, [&] { return !k->FFlag; }},
        {"object", [&] { SetObjPropByName(k, "Child", k); }, [&] { return GetObjPropByName(k, "child") == k; }},
        {"object of a wrong class is refused", [&] { SetObjPropByName(k, "Child", other); }, [&] { return k->FChild == k; }},
        {"variant int", [&] { SetVariantPropByName(k, "Int", TXalVariant::FromInt(5)); }, [&] { return k->FInt == 5; }},
        {"variant float", [&] { SetVariantPropByName(k, "Precise", TXalVariant::FromFloat(2)); }, [&] { return k->FDouble == 2; }},
        {"variant string", [&] { SetVariantPropByName(k, "Text", TXalVariant::FromString("s")); }, [&] { return k->FText == "s"; }},
        {"variant bool", [&] { SetVariantPropByName(k, "Flag", TXalVariant::FromBool(true)); }, [&] { return k->FFlag; }},
        {"variant object sets nothing", [&] { SetVariantPropByName(k, "Child", TXalVariant::FromObject(nullptr)); }, [&] { return k->FChild == k; }},
        {"absent names are neutral", [&] { SetOrdPropByName(k, "Nope", 1); SetStrPropByName(nullptr, "Text", "y"); },
         [&] { return GetStrPropByName(k, "Nope").empty() && GetOrdPropByName(k, "Nope") == 0 && GetObjPropByName(k, "Nope") == nullptr; }},
        {"AssignOrdProp on a char", [&] { AssignOrdProp(k, k->GetClassType()->FindProperty("Letter"), 'Z'); }, [&] { return k->FChar == 'Z'; }},
        {"AssignOrdProp on a set", [&] { AssignOrdProp(k, k->GetClassType()->FindProperty("Modes"), 2); }, [&] { return k->FSet == 2u; }},
    };
    for (const TCase& c : cases) {
        c.act();
        EXPECT_TRUE(c.check()) << c.what;
    }
}

TEST_F(TRefFixture, AutoAssignerSkipsNameAndReportsEachProperty) {
    TKitchenSink* src = Filled();
    auto* dst = Make<TKitchenSink>();
    int count = 0;
    // The assigner is shared, so the hook is taken off again below; its context points at a local
    // counter.
    XalAutoAssigner().SetOnAssigned([](const TXalPropInfo*, void* ctx) { ++*static_cast<int*>(ctx); }, &count);
    // The destination comes first here, whereas AssignPublished, used further down, takes the
    // source first.
    XalAutoAssigner().Assign(dst, src);
    XalAutoAssigner().SetOnAssigned(nullptr, nullptr);
    EXPECT_EQ(dst->FName, "");
    EXPECT_EQ(dst->FInt, -7);
    EXPECT_EQ(dst->FMode, TMode::Fast);
    EXPECT_TRUE(dst->FFlag);
    EXPECT_EQ(dst->FText, "l'eau");
    EXPECT_EQ(dst->FList, src->FList) << "objects are the same reference";
    EXPECT_EQ(dst->FBig, 0) << "64-bit integers are not among the assigned kinds";
    // Every property but one is reported. That includes Big, whose value is not copied: the hook
    // reports properties gone through, not values changed.
    EXPECT_EQ(count, int(src->GetClassType()->Properties().size()) - 1);
}

TEST_F(TRefFixture, CloneCopiesEveryKindAndSharesWhatItsPropertiesReferTo) {
    TKitchenSink* src = Filled();
    TSuperXalObject* named = Named();
    auto* unnamed = Make<TKitchenSink>();
    unnamed->FInt = 11;
    src->FRef = named;
    src->FChild = unnamed;
    src->FSpecial = named;
    src->FHidden = 0;
    src->FList->Items = {named, unnamed};

    auto* c = static_cast<TKitchenSink*>(src->Clone());
    // Nobody owns a fresh clone, so it joins the list before an assertion can end the test.
    Owned.push_back(c);
    ASSERT_EQ(c->GetClassType(), TKitchenSink::StaticClass());
    EXPECT_EQ(c->FRef, named);
    // None of these properties owns its object: a copy would belong to nobody.
    EXPECT_EQ(c->FChild, unnamed);
    // Special properties: neither side written.
    EXPECT_EQ(src->FSpecial, named);
    EXPECT_EQ(c->FSpecial, nullptr);
    // Values of every kind.
    EXPECT_EQ(c->FName, "Sink");
    EXPECT_EQ(c->FInt, -7);
    EXPECT_EQ(c->FIntDef, 5);
    EXPECT_EQ(c->FByte, 200);
    EXPECT_EQ(c->FBig, int64_t(1) << 40);
    EXPECT_EQ(c->FChar, 'Q');
    EXPECT_EQ(c->FMode, TMode::Fast);
    EXPECT_TRUE(c->FFlag);
    EXPECT_EQ(c->FSet, 5u);
    EXPECT_EQ(c->FFloatDef, 2.25f);
    EXPECT_EQ(c->FDouble, 0.125);
    EXPECT_EQ(c->FVar, TXalVariant::FromInt(9));
    EXPECT_EQ(c->FInts, src->FInts) << "integer lists are shared";
    EXPECT_EQ(c->FList, src->FList);
    EXPECT_EQ(c->FDico, src->FDico);
    EXPECT_EQ(c->FStrings, src->FStrings);
    // Extras.
    EXPECT_EQ(c->FPos.y, 2);
    EXPECT_EQ(c->FMatrix.m[0], 4);
    EXPECT_EQ(c->FPacketBytes, "abc");
    EXPECT_EQ(c->FKind, TKitchenSinkChild::StaticClass());
    EXPECT_EQ(c->FCell.b, -8);
    EXPECT_EQ(c->FRGB.g, 0.25f);
    EXPECT_EQ(c->FRGB.a, 0) << "an RGB copy leaves the destination's fourth float";
    EXPECT_EQ(c->FRGBA.g, 1);
    // The source holds 0xFF102030. The read drops the top byte and the write keeps the clone's
    // own, which is 0.
    EXPECT_EQ(c->FTint, 0x102030u);
    EXPECT_EQ(c->FColour, 0x80FF4020u);
    EXPECT_EQ(c->FVertex.w[7], 99u);
    // Unlike the published lists above, the extra lists are copied with the clone functions given
    // at registration. The clone does not release them, so the test takes them over.
    ASSERT_NE(c->FExtraList, src->FExtraList);
    Owned.push_back(c->FExtraList);
    Owned.push_back(c->FExtraLines);
}

TEST_F(TRefFixture, CloneLeavesUnstoredAndForeignPropertiesAtConstructedValues) {
    auto* src = Make<TKitchenSink>();
    src->FIntDef = 9;
    src->FHidden = 0;  // not stored
    // Clones into a subclass: the properties both classes share are copied, while ExtraInt,
    // unknown to the source, keeps its constructed value.
    auto* c = static_cast<TKitchenSinkChild*>(src->Clone(TKitchenSinkChild::StaticClass()));
    Owned.push_back(c);
    EXPECT_EQ(c->GetClassType(), TKitchenSinkChild::StaticClass());
    EXPECT_EQ(c->FIntDef, 9);
    EXPECT_EQ(c->FExtra, 0);
    // Built for copy: constructors skipped their defaults, so an unvisited default stays empty.
    auto* back = static_cast<TKitchenSink*>(c->Clone(TKitchenSink::StaticClass()));
    Owned.push_back(back);
    EXPECT_EQ(back->FIntDef, 9);
}

TEST_F(TRefFixture, CloneOfACycleOfUnnamedObjectsEnds) {
    auto* a = Make<TCopyTree>();
    // Not added to Owned: a holds b in an owning property and releases it.
    auto* b = XalNew<TCopyTree>();
    a->FPart = b;  // a owns b, which refers back to a
    b->FRef = a;
    auto* c = static_cast<TCopyTree*>(a->Clone());
    Owned.push_back(c);
    ASSERT_NE(c->FPart, nullptr);
    EXPECT_NE(c->FPart, b);
    // Ref normally shares its object, but this one points at a, whose clone is still being built,
    // so the copy is linked to that clone and not to the original.
    EXPECT_EQ(c->FPart->FRef, c) << "the back reference meets the clone in progress";
}

TEST_F(TRefFixture, OwningPropertiesGetCopiesAndReferringOnesTheSameObject) {
    TSuperXalObject* named = Named();
    auto* src = Make<TCopyTree>();
    auto* part = XalNew<TCopyTree>();
    part->FValue = 8;
    src->FPart = part;
    // The same object sits in an owning and in a referring property. In the copy, Part holds a
    // clone of it with the value 8 while Ref still points at the original.
    src->FRef = part;
    auto* namedTree = XalNew<TCopyTree>();
    namedTree->SetInQDLDatabase(true);
    src->FSpare = namedTree;
    namedTree->FRef = named;
    auto* c = static_cast<TCopyTree*>(src->Clone());
    Owned.push_back(c);
    ASSERT_TRUE(c->FPart && c->FSpare);
    EXPECT_NE(c->FPart, part);
    EXPECT_EQ(c->FPart->FValue, 8);
    EXPECT_EQ(c->FRef, part) << "a referring property shares even an unnamed object";
    EXPECT_NE(c->FSpare, namedTree) << "an owning property gets its own copy of a named object too";
    EXPECT_EQ(c->FSpare->FRef, named);
    // Taken out of src before it is freed by hand; otherwise src would release it a second time
    // through its owning Spare property.
    src->FSpare = nullptr;
    namedTree->SetInQDLDatabase(false);
    XalFree(namedTree);
}

TEST_F(TRefFixture, CloneDeepFollowsTheListAtEveryDepth) {
    auto* src = Make<TCopyTree>();
    auto* listed = XalNew<TCopyTree>();
    auto* unlisted = XalNew<TCopyTree>();
    auto* grandchild = XalNew<TCopyTree>();
    TSuperXalObject* named = Named();
    src->FPart = listed;
    listed->FPart = grandchild;
    listed->FRef = named;
    src->FSpare = unlisted;
    unlisted->FValue = 4;
    // Names objects on two levels: listed hangs on src, grandchild on listed. The list must still
    // apply when the copy has gone down one level.
    std::vector<TSuperXalObject*> toClone = {listed, grandchild};

    auto* c = static_cast<TCopyTree*>(src->CloneDeep(&toClone, false));
    Owned.push_back(c);
    ASSERT_TRUE(c->FPart && c->FPart->FPart && c->FSpare);
    EXPECT_NE(c->FPart, listed);
    EXPECT_NE(c->FPart->FPart, grandchild);
    EXPECT_EQ(c->FPart->FRef, named) << "a referring property: shared";
    EXPECT_NE(c->FSpare, unlisted) << "unlisted unnamed: a plain clone";
    EXPECT_EQ(c->FSpare->FValue, 4);

    // Nil list: everything an owning property holds is deep-cloned.
    auto* all = static_cast<TCopyTree*>(src->CloneDeep(nullptr, false));
    Owned.push_back(all);
    ASSERT_TRUE(all->FPart && all->FPart->FPart);
    EXPECT_NE(all->FPart->FPart, grandchild);
}

TEST_F(TRefFixture, DependencyAnalyserListsParentsFirstAndSkipsNamedAndNonStreamable) {
    auto* ns = static_cast<TNonStreambleClassList*>(TNonStreambleClassList::StaticClass()->Create());
    Owned.push_back(ns);
    // Creating the object was enough to make it the global list; it stays so until TearDown
    // releases it.
    EXPECT_EQ(NonStreambleClassList(), ns);
    const TXalClassRef mobiles[] = {TKitchenSinkChild::StaticClass(), TRefTestIntList::StaticClass()};
    // The second argument is the last index, not the count: 0 takes only the first class, so the
    // integer list class stays streamable and is collected below.
    ns->AddArray(mobiles, 0);
    EXPECT_EQ(ns->Classes()->GetCount(), 1);

    auto* root = Make<TKitchenSink>();
    auto* a = Make<TKitchenSink>();
    auto* a1 = Make<TKitchenSink>();
    auto* mobile = Make<TKitchenSinkChild>();
    auto* behindMobile = Make<TKitchenSink>();
    TSuperXalObject* named = Named();
    auto* behindNamed = Make<TKitchenSink>();
    auto* list = Make<TRefTestList>();
    auto* item = Make<TKitchenSink>();
    auto* ints = Make<TRefTestIntList>();
    root->FChild = a;
    a->FChild = a1;
    a->FRef = root;  // walks back to an explored object: collected again, not walked again
    root->FRef = mobile;
    mobile->FChild = behindMobile;
    root->FParent = named;
    static_cast<TKitchenSink*>(named)->FChild = behindNamed;
    root->FList = list;
    // The null item must be skipped without harm, and the named one must neither be collected nor
    // lead to behindNamed.
    list->Items = {item, nullptr, named};
    root->FInts = ints;
    ints->Values = {1};

    auto* d = Make<TObjectDependancyAnalysor>();
    d->ExploreOnce(root);
    // An object list is not collected itself: its items are walked.
    const std::vector<TSuperXalObject*> want = {a, a1, root, item, ints};
    EXPECT_EQ(d->Found(), want);
    EXPECT_FALSE(IsNonStreamable(root));
    EXPECT_TRUE(IsNonStreamable(mobile));
    d->Reset();
    EXPECT_TRUE(d->Found().empty());
}

// Names are found without regard to case, the nearest declaration first, in tables large enough to
// be looked up by hash as in small ones.
TEST(PropertyLookup, ByNameAnyCaseNearestDeclarationFirst) {
    for (TXalClassRef cls : {TKitchenSink::StaticClass(), TKitchenSinkChild::StaticClass(), TKitchenSinkRepublished::StaticClass(),
                             TRefTestBag::StaticClass()}) {
        SCOPED_TRACE(cls->ClassName());
        const auto& props = cls->Properties();
        for (size_t i = 0; i < props.size(); ++i) {
            // What a walk from the last declaration finds.
            const TXalPropInfo* nearest = nullptr;
            // Inherited properties stand before a class's own, so the first match from the end is
            // the nearest declaration. Testing k before it is lowered keeps the unsigned index
            // from running below zero, also for an empty table.
            for (size_t k = props.size(); k-- > 0 && !nearest;)
                if (XalSameTextAZ(props[k]->Name, props[i]->Name)) nearest = props[k];
            EXPECT_EQ(cls->FindProperty(XalUpperAZ(props[i]->Name)), nearest) << props[i]->Name;
            std::string lower = props[i]->Name;
            for (char& c : lower) c = XalLowerAZ(c);
            EXPECT_EQ(cls->FindProperty(lower), nearest) << props[i]->Name;
        }
        EXPECT_EQ(cls->FindProperty("NoSuchProperty"), nullptr);
        EXPECT_EQ(cls->FindProperty(""), nullptr);
    }
    for (TXalClassRef cls : {TKitchenSinkRepublished::StaticClass(), TKitchenSink::StaticClass()}) {
        const TXalPropInfo* p = cls->FindProperty("INT");
        ASSERT_NE(p, nullptr) << cls->ClassName();
        // Republished finds its own "int" and TKitchenSink its "Int", so each class is the owner
        // of what it finds.
        EXPECT_EQ(p->Owner, cls);
    }
}

TEST(FoundationClassList, BasesComeBeforeTheirSubclasses) {
    const auto& list = FoundationClassList();
    for (size_t i = 0; i < list.size(); ++i) {
        TXalClassRef parent = list[i]->ClassParent();
        if (!parent) continue;
        bool before = false;
        // Stays false also when the parent is not in the list, so a class may only be listed if
        // its parent is listed too.
        for (size_t j = 0; j < i; ++j) before |= list[j] == parent;
        EXPECT_TRUE(before) << list[i]->ClassName();
    }
}

}  // namespace

namespace {

class THoldsLists : public TSuperXalObject {
    XAL_CLASS(THoldsLists, TSuperXalObject)
public:
    TNewList* FItems = nullptr;
    TIntegerList* FNumbers = nullptr;
    TXalDico* FByName = nullptr;
};

}  // namespace

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(THoldsLists)
void THoldsLists::BindProperties(TPropertyBinder<THoldsLists>& b) {
    // Owned, so a clone gets lists of its own (the test releases them).
    b.prop("Items", &THoldsLists::FItems).owned();
    // Not owned, unlike the other two: a clone shares this list with its source.
    b.prop("Numbers", &THoldsLists::FNumbers);
    b.prop("ByName", &THoldsLists::FByName).owned();
}

namespace {

// Owns its lists, each made when it is built: a copy must give the destination lists of its own
// and release the ones it replaces.
class TOwnsLists : public TSuperXalObject {
    XAL_CLASS(TOwnsLists, TSuperXalObject)
public:
    // There is no check for creation for load here, so an object built as a clone starts with two
    // lists as well, and these have to be released when the copied ones are stored.
    TOwnsLists() : FItems(XalNew<TNewList>()), FNumbers(XalNew<TIntegerList>()) {}
    void ReleaseResources() override {
        // The same two fields are bound as owned below, while FRef is neither owned nor released.
        XalFreeAndNil(FItems);
        XalFreeAndNil(FNumbers);
        TSuperXalObject::ReleaseResources();
    }
    TNewList* FItems;
    TIntegerList* FNumbers;
    TKitchenSink* FRef = nullptr;
};

}  // namespace

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOwnsLists)
void TOwnsLists::BindProperties(TPropertyBinder<TOwnsLists>& b) {
    b.prop("Items", &TOwnsLists::FItems).owned();
    b.prop("Numbers", &TOwnsLists::FNumbers).owned();
    b.prop("Ref", &TOwnsLists::FRef);
}

namespace {

TEST_F(TRefFixture, ProgramListsAreExploredAndClonedAsContainers) {
    auto* h = Make<THoldsLists>();
    auto* list = Make<TNewList>();
    auto* numbers = Make<TIntegerList>();
    TSuperXalObject* named = Named();
    auto* unnamed = Make<TKitchenSink>();
    list->Add(named);
    list->Add(unnamed);
    numbers->Add(3);
    h->FItems = list;
    h->FNumbers = numbers;
    auto* dico = Make<TXalDico>();
    auto* inDico = Make<TKitchenSink>();
    dico->Add("a", inDico);
    h->FByName = dico;

    auto* d = Make<TObjectDependancyAnalysor>();
    d->ExploreOnce(h);
    // The list and the dictionary are walked but not collected, and the named item is skipped. The
    // integer list has no items to walk, so it is collected itself.
    EXPECT_EQ(d->Found(), (std::vector<TSuperXalObject*>{unnamed, numbers, inDico}));

    auto* c = static_cast<THoldsLists*>(h->Clone());
    Owned.push_back(c);
    ASSERT_NE(c->FItems, list);
    Owned.push_back(c->FItems);
    ASSERT_EQ(c->FItems->GetCount(), 2);
    EXPECT_EQ(c->FItems->GetItem(0), named);
    // A copied list treats its items by name: the named one is shared and the unnamed one cloned.
    // That clone belongs to nobody, so the test takes it over.
    EXPECT_NE(c->FItems->GetItem(1), unnamed);
    Owned.push_back(c->FItems->GetItem(1));
    EXPECT_EQ(c->FNumbers, numbers);
    ASSERT_NE(c->FByName, dico);
    Owned.push_back(c->FByName);
    // The key was added as "a" and is found as "A". Unlike the list, the dictionary does not clone
    // the unnamed object it holds.
    EXPECT_EQ(c->FByName->Find("A"), inDico) << "the dictionary's copy holds the same objects";

    // A list cloned through the root copies its items, and its content copies into another.
    TSuperXalObject* asRoot = list;
    auto* lc = static_cast<TNewList*>(asRoot->Clone());
    Owned.push_back(lc);
    ASSERT_EQ(lc->GetCount(), 2);
    Owned.push_back(lc->GetItem(1));
    auto* into = Make<TNewList>();
    AssignPublished(list, into);
    ASSERT_EQ(into->GetCount(), 2);
    // Assigning content shares the items, where cloning the list made a new object for this one.
    EXPECT_EQ(into->GetItem(1), unnamed);
    EXPECT_NE(FindExtraPropertyOfClass(TNewList::StaticClass(), "contentlist"), nullptr);
    EXPECT_EQ(FindExtraPropertyOfClass(TNewStringList::StaticClass(), "ContentList")->Kind, TXalExtraKind::StringList);
}

TEST_F(TRefFixture, StoringIntoAnOwningPropertyReleasesWhatItReplacesButNeverANamedObject) {
    auto* h = Make<TOwnsLists>();
    const TXalPropInfo* items = h->GetClassType()->FindProperty("Items");
    ASSERT_TRUE(items->OwnsObject());
    EXPECT_FALSE(h->GetClassType()->FindProperty("Ref")->OwnsObject());
    // The list made by the constructor goes (the sanitizers see a leak otherwise).
    ASSERT_TRUE(XalStoreObjectProp(h, items, XalNew<TNewList>()));
    auto* named = Make<TNewList>();
    named->SetInQDLDatabase(true);
    ASSERT_TRUE(XalStoreObjectProp(h, items, named));
    // Replaces the named list with null. An unnamed list would be released here; reading its count
    // afterwards shows that this one was not.
    ASSERT_TRUE(XalStoreObjectProp(h, items, nullptr));
    EXPECT_EQ(named->GetCount(), 0) << "the database's list is still alive";
    // Refused: objects of a class the property does not take.
    EXPECT_FALSE(XalStoreObjectProp(h, items, Make<TKitchenSink>()));
    EXPECT_FALSE(XalStoreObjectProp(h, h->GetClassType()->FindProperty("Numbers"), named));
    EXPECT_EQ(h->FItems, nullptr);
}

TEST_F(TRefFixture, PropertiesThatOwnTheirValueGetTheirOwnCopy) {
    auto* src = Make<TOwnsLists>();
    TSuperXalObject* named = Named();
    src->FItems->Add(named);
    src->FNumbers->Add(3);
    src->FRef = static_cast<TKitchenSink*>(named);
    // An empty list, unlike a null one, asks for no object to be cloned deeply; the owned lists
    // must be copied all the same.
    const std::vector<TSuperXalObject*> none;
    // The same checks run on a plain clone and on a deep one, since both have to respect ownership
    // in the same way.
    for (auto* c : {static_cast<TOwnsLists*>(src->Clone()), static_cast<TOwnsLists*>(src->CloneDeep(&none, false))}) {
        Owned.push_back(c);
        // The lists the copy was built with are released under the sanitizers' watch.
        ASSERT_NE(c->FNumbers, src->FNumbers);
        ASSERT_EQ(c->FNumbers->GetCount(), 1);
        EXPECT_EQ(c->FNumbers->GetItem(0), 3);
        ASSERT_NE(c->FItems, src->FItems);
        ASSERT_EQ(c->FItems->GetCount(), 1);
        EXPECT_EQ(c->FItems->GetItem(0), named);
        EXPECT_EQ(c->FRef, named) << "a referring property shares a named object";
    }
}

}  // namespace
