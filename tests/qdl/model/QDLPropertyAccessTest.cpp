/*
 * Checks how property values are read from and written to an object by name or property info, as
 * value objects and as variants. TQDLSink supplies the targets: BindProperties registers the
 * published properties and RegisterQDLTypeInfo the extra ones, so a test can set a field directly
 * and read it through the property layer, or store through the layer and inspect the field. The
 * fixture gives each test a fresh sink and frees it afterwards. Within a test the steps share that
 * sink, and several expectations depend on what an earlier step stored.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "foundation/services/FoundationImports.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/model/QDLPropertyAccess.h"
#include "qdl/model/XALBObjects.h"
#include "foundation/object/XalEnum.h"

namespace {

// The ordinals matter to the tests: Stop is 0, Walk 1 and Run 2. As set members they become the
// bits 1, 2 and 4.
XAL_ENUM(TSpeed, Stop, Walk, Run)

// Published properties of the kinds the property layer reads, and extra properties of
// kinds 1 to 12.
class TQDLSink : public TSuperXalObject {
    XAL_CLASS(TQDLSink, TSuperXalObject)
public:
    // An extra property is bound either straight to a member with field, or through a getter and
    // setter pair with prop. Being registered does not make a property readable as a value: Cell
    // is listed here, yet GetPropertyAsValue gives nothing for it.
    static void RegisterQDLTypeInfo(TXalClassRef) {
        TXalTypeInfoBuilder<TQDLSink> t;
        t.field("Position", TXalExtraKind::Vector, &TQDLSink::FPos);
        t.prop("Content", TXalExtraKind::ObjectList, &TQDLSink::GetHeld, &TQDLSink::SetHeld);
        t.field("Transform", TXalExtraKind::Matrix, &TQDLSink::FMatrix);
        t.prop("Packet", TXalExtraKind::BytePacket, &TQDLSink::GetPacket, &TQDLSink::SetPacket);
        t.field("Kind", TXalExtraKind::ClassRef, &TQDLSink::FKind);
        t.prop("CountedPacket", TXalExtraKind::BytePacketCount, &TQDLSink::GetPacket, &TQDLSink::SetPacket);
        t.field("Cell", TXalExtraKind::TripleInt, &TQDLSink::FCell);
        t.prop("Lines", TXalExtraKind::StringList, &TQDLSink::GetHeld, &TQDLSink::SetHeld);
        t.field("Ambient", TXalExtraKind::RGB, &TQDLSink::FRGB);
        t.field("Diffuse", TXalExtraKind::RGBA, &TQDLSink::FRGBA);
        t.field("Tint", TXalExtraKind::D3DColorNoAlpha, &TQDLSink::FTint);
        t.field("Colour", TXalExtraKind::D3DColor, &TQDLSink::FColour);
    }
    TSuperXalObject* GetHeld() const { return FHeld; }
    // Keeps the bare pointer without copying or freeing the old one. Content and Lines both use
    // this slot, so a store to one shows up in the other.
    void SetHeld(TSuperXalObject* v) { FHeld = v; }
    // Builds a packet from the current bytes on each call, so two reads give separate packets and
    // neither aliases FBytes.
    TXALBBytePacket* GetPacket() const { return TXALBBytePacket::CreateFromData(FBytes.data(), int32_t(FBytes.size())); }
    // Copies the bytes out, so the sink holds no reference to p afterwards. p must not be null.
    void SetPacket(TXALBBytePacket* p) { FBytes.assign(p->Bytes(), p->Bytes() + p->Size()); }

    int32_t FInt = 0;
    uint8_t FByte = 0;
    char FLetter = 0;
    TSpeed FSpeed = TSpeed::Stop;
    bool FFlag = false;
    uint32_t FSpeeds = 0;
    int64_t FBig = 0;
    double FFloat = 0;
    std::string FText;
    TXalVariant FVar;
    TQDLSink* FChild = nullptr;

    TD3DVector FPos;
    TSuperXalObject* FHeld = nullptr;
    TD3DMatrix FMatrix;
    std::vector<uint8_t> FBytes;
    TXalClassRef FKind = nullptr;
    int32_t FCell[3] = {};
    // Four floats although Ambient uses three: the spare last one lets a test detect a store that
    // writes too far.
    float FRGB[4] = {};
    float FRGBA[4] = {};
    uint32_t FTint = 0;
    uint32_t FColour = 0;
};

}  // namespace

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TQDLSink)
void TQDLSink::BindProperties(TPropertyBinder<TQDLSink>& b) {
    // The declared default of 3 is separate from the field's initial value, which is 0.
    b.prop("Int", &TQDLSink::FInt).def(3);
    b.prop("Byte", &TQDLSink::FByte);
    b.prop("Letter", &TQDLSink::FLetter);
    b.prop("Speed", &TQDLSink::FSpeed).enums(XalEnumInfo<TSpeed>());
    b.prop("Flag", &TQDLSink::FFlag);
    b.prop("Speeds", &TQDLSink::FSpeeds).asSet(XalEnumInfo<TSpeed>());
    b.prop("Big", &TQDLSink::FBig);
    b.prop("Float", &TQDLSink::FFloat);
    b.prop("Text", &TQDLSink::FText);
    b.prop("Var", &TQDLSink::FVar);
    b.prop("Child", &TQDLSink::FChild);
}

namespace {

struct TAccessFixture : ::testing::Test {
    TQDLSink* S = nullptr;
    void SetUp() override { S = static_cast<TQDLSink*>(TQDLSink::StaticClass()->Create()); }
    void TearDown() override { XalFree(S); }
};

TEST_F(TAccessFixture, PropertiesReadAsValues) {
    S->FFlag = true;
    S->FInt = -4;
    // This is -(2^53 + 1), which a double cannot hold exactly. A read that passed through floating
    // point would print ...992 instead of ...993.
    S->FBig = -9007199254740993;
    S->FFloat = 0.25;
    S->FText = "it's";
    S->FChild = S;
    S->FPos = {1, 2, 3};
    S->FRGB[0] = 0.5f;
    S->FRGB[3] = 7;
    S->FRGBA[1] = 1;
    S->FMatrix.m[3][3] = 1;
    struct TRow {
        const char* name;
        TXalClassRef cls;  // nil: no value made
        bool created;
        std::string text;
    };
    // Names such as "flag", "position" and "AMBIENT" differ in case from their registration, so
    // lookup has to ignore case for both published and extra properties.
    const std::vector<TRow> rows = {
        {"flag", TXALBBoolean::StaticClass(), true, "TRUE"},
        {"Int", TXALBInteger::StaticClass(), true, "-4"},
        {"Speed", TXALBInteger::StaticClass(), true, "0"},
        {"Float", TXALBExtended::StaticClass(), true, "0.25"},
        {"Text", TXALBString::StaticClass(), true, "'it''s'"},
        {"Big", TXALBInt64::StaticClass(), true, "-9007199254740993"},
        {"Letter", nullptr, false, ""},
        {"Speeds", nullptr, false, ""},
        {"Var", nullptr, false, ""},
        {"position", TXALBVector::StaticClass(), true, "VECTOR[1, 2, 3]"},
        {"AMBIENT", TXALBRGB::StaticClass(), true, "RGB[0.5, 0,0]"},
        {"Diffuse", TXALBRGBA::StaticClass(), true, "RGBA[0, 1,0,0]"},
        {"Cell", nullptr, false, ""},
        {"Missing", nullptr, false, ""},
    };
    for (const TRow& r : rows) {
        const TBuiltObject v = GetPropertyAsValue(S, r.name);
        EXPECT_EQ(v.IsOwned(), r.created) << r.name;
        EXPECT_EQ(v ? v->GetClassType() : nullptr, r.cls) << r.name;
        // For rows without a value the cast of a null pointer yields null, which skips the text
        // comparison.
        if (auto* tv = dynamic_cast<TXALBBase*>(v.Get())) {
            EXPECT_EQ(tv->GetAsQDLText(), r.text) << r.name;
        }
    }
    {
        // An object property hands back the object itself, not a new wrapper value. The result is
        // therefore not owned, and S is still there for TearDown to free.
        const TBuiltObject child = GetPropertyAsValue(S, "Child");
        EXPECT_EQ(child.Get(), S);
        EXPECT_FALSE(child.IsOwned());
    }
    // A null child gives the same result as an unsupported or missing property: a null pointer
    // that is not owned.
    S->FChild = nullptr;
    const TBuiltObject none = GetPropertyAsValue(S, "Child");
    EXPECT_EQ(none.Get(), nullptr);
    EXPECT_FALSE(none.IsOwned());
    const TBuiltObject m = GetPropertyAsValue(S, "transform");
    EXPECT_EQ(static_cast<TXALBMatrix4x4*>(m.Get())->FValue.m[3][3], 1);
    EXPECT_EQ(S->FRGB[3], 7) << "reading never changes the object";
}

TEST_F(TAccessFixture, ValuesReadWithLinksCarryTheirReference) {
    const TQDLNameHook before = FoundationImports().QDLNameHook;
    FoundationImports().QDLNameHook = [](const TSuperXalObject*, void*) { return std::string("Units/Sink"); };
    const TBuiltObject v = GetPropertyAsValueEx(S, "Int", true);
    // The hook is global, so it is put back before the ASSERT, which would leave the function on
    // failure. The text is requested only after this, so the value must already carry its
    // reference, "Units/Sink" joined to "Int" by a dot.
    FoundationImports().QDLNameHook = before;
    ASSERT_TRUE(v.IsOwned());
    EXPECT_EQ(static_cast<TXALBBase*>(v.Get())->GetAsQDLText(), "Units/Sink.Int");
}

TEST_F(TAccessFixture, VariantsReadAndStoreByKind) {
    S->FInt = 9;
    S->FText = "t";
    EXPECT_EQ(GetPropertyAsVariant(S, "Int"), TXalVariant::FromInt(9));
    EXPECT_EQ(GetPropertyAsVariant(S, "Text"), TXalVariant::FromString("t"));
    EXPECT_EQ(GetPropertyAsVariant(S, "Float"), TXalVariant::FromFloat(0));
    EXPECT_EQ(GetPropertyAsVariant(S, "Big"), TXalVariant::FromInt(0));
    // A missing name reads as integer 0, just like the zero in Big above, so the variant alone
    // cannot tell the two apart.
    EXPECT_EQ(GetPropertyAsVariant(S, "Missing"), TXalVariant::FromInt(0));

    auto prop = [&](const char* n) { return S->GetClassType()->FindProperty(n); };
    struct TRow {
        const char* what;
        const char* name;
        TXalVariant v;
        std::function<bool()> check;
    };
    // Rows run in order on one sink and some lean on their predecessor: "bad text" expects the 12
    // stored just before it, and the unknown set name expects the 6 left by [Walk, Run], which is
    // 2 + 4. Keep such pairs together when adding rows.
    const std::vector<TRow> rows = {
        {"clamped high", "Byte", TXalVariant::FromInt(300), [&] { return S->FByte == 255; }},
        {"clamped low", "Byte", TXalVariant::FromInt(-1), [&] { return S->FByte == 0; }},
        {"truncated", "Int", TXalVariant::FromFloat(-2.9), [&] { return S->FInt == -2; }},
        {"numeric text", "Int", TXalVariant::FromString("12"), [&] { return S->FInt == 12; }},
        {"bad text stores nothing", "Int", TXalVariant::FromString("x"), [&] { return S->FInt == 12; }},
        {"char", "Letter", TXalVariant::FromInt(65), [&] { return S->FLetter == 'A'; }},
        {"enumeration by name", "Speed", TXalVariant::FromString("run"), [&] { return S->FSpeed == TSpeed::Run; }},
        {"enumeration clamped", "Speed", TXalVariant::FromInt(9), [&] { return S->FSpeed == TSpeed::Run; }},
        {"Boolean by name", "Flag", TXalVariant::FromString("True"), [&] { return S->FFlag; }},
        {"Boolean clamped", "Flag", TXalVariant::FromInt(0), [&] { return !S->FFlag; }},
        {"set bits", "Speeds", TXalVariant::FromInt(5), [&] { return S->FSpeeds == 5u; }},
        {"set names", "Speeds", TXalVariant::FromString("[Walk, Run]"), [&] { return S->FSpeeds == 6u; }},
        {"set unknown name", "Speeds", TXalVariant::FromString("[Fly]"), [&] { return S->FSpeeds == 6u; }},
        {"float", "Float", TXalVariant::FromString("1.5"), [&] { return S->FFloat == 1.5; }},
        {"string", "Text", TXalVariant::FromFloat(0.5), [&] { return S->FText == "0.5"; }},
        {"variant as it is", "Var", TXalVariant::FromBool(true), [&] { return S->FVar == TXalVariant::FromBool(true); }},
        {"int64", "Big", TXalVariant::FromFloat(1e30), [&] { return S->FBig == INT64_MAX; }},
        {"object stores nothing", "Child", TXalVariant::FromObject(S), [&] { return S->FChild == nullptr; }},
    };
    for (const TRow& r : rows) {
        SetPropValueFromVariant(S, prop(r.name), r.v);
        EXPECT_TRUE(r.check()) << r.what;
    }
    // Int holds 12 by now, so the 3 can only come from its declared default. Byte declares none
    // and falls back to 0.
    EXPECT_EQ(EffectivePropDefault(prop("Int")), 3);
    EXPECT_EQ(EffectivePropDefault(prop("Byte")), 0);
}

TEST_F(TAccessFixture, ValuesStoreIntoPublishedAndExtraProperties) {
    std::vector<TSuperXalObject*> made;
    // SetPropertyByName leaves the value with the caller, so each one made here is recorded and
    // freed once at the end.
    auto keep = [&](TSuperXalObject* o) {
        made.push_back(o);
        return o;
    };
    S->FRGB[3] = 7;
    SetPropertyByName(S, "Float", keep(TXALBInteger::CreateValue(2)));
    EXPECT_EQ(S->FFloat, 2.0);
    SetPropertyByName(S, "Int", keep(TXALBBoolean::CreateValue(true)));
    EXPECT_EQ(S->FInt, 1);
    // Stricter than the variant route, where -2.9 was truncated to -2 and stored: here 3.5 is
    // dropped and Int keeps the 1 from the Boolean.
    SetPropertyByName(S, "Int", keep(TXALBExtended::CreateValue(3.5)));
    EXPECT_EQ(S->FInt, 1) << "a float never fills an integer";
    SetPropertyByName(S, "Text", keep(TXALBString::CreateValue("a'b")));
    EXPECT_EQ(S->FText, "a'b");
    SetPropertyByName(S, "Position", keep(TXALBVector::CreateValue(4, 5, 6)));
    EXPECT_EQ(S->FPos.y, 5);
    SetPropertyByName(S, "Ambient", keep(TXALBRGB::CreateValue(1, 1, 1, 1)));
    EXPECT_EQ(S->FRGB[2], 1);
    EXPECT_EQ(S->FRGB[3], 7) << "an RGB property takes three floats";
    SetPropertyByName(S, "Diffuse", keep(TXALBRGBA::CreateValue(1, 1, 1, 1)));
    EXPECT_EQ(S->FRGBA[3], 1);
    // S is not passed through keep, because the fixture frees it and a second free would follow.
    SetPropertyByName(S, "Child", S);
    EXPECT_EQ(S->FChild, S);
    SetPropertyByName(S, "Child", nullptr);
    EXPECT_EQ(S->FChild, nullptr);
    // An unknown name has no field to check; the call only has to return.
    SetPropertyByName(S, "Nothing", keep(TXALBInteger::CreateValue(1)));

    // The plain values' own stores, which never check.
    TD3DMatrix m;
    // An off-diagonal element, so a transposed copy would put the 8 in [1][0] and be noticed.
    m.m[0][1] = 8;
    keep(TXALBMatrix4x4::CreateValue(m));
    static_cast<TXALBBase*>(made.back())->SetToProperty(S, "transform", "Sink");
    EXPECT_EQ(S->FMatrix.m[0][1], 8);
    keep(TXALBInt64::CreateValue(-5));
    static_cast<TXALBBase*>(made.back())->SetToProperty(S, "Big", "Sink");
    EXPECT_EQ(S->FBig, -5);
    keep(TXALBInteger::CreateValue(2));
    static_cast<TXALBBase*>(made.back())->SetToProperty(S, "Speed", "Sink");
    EXPECT_EQ(S->FSpeed, TSpeed::Run);
    // The last value made is still the integer 2. An absent name is passed over, and a text
    // property does not take an integer, so Text keeps its earlier content.
    static_cast<TXALBBase*>(made.back())->SetToProperty(S, "Absent", "Sink");
    static_cast<TXALBBase*>(made.back())->SetToProperty(S, "Text", "Sink");
    EXPECT_EQ(S->FText, "a'b");
    // Runs after the last use of made.back(), which refers to these same objects.
    for (TSuperXalObject* o : made) XalFree(o);

    const float zero[16] = {};
    const float one[4] = {0, 1, 0, 1};
    EXPECT_TRUE(IsZeroMatrix(zero));
    EXPECT_TRUE(IsZeroRGBA(zero));
    EXPECT_FALSE(IsZeroRGBA(one));
    // The top byte, alpha, does not count: 0xFF000000 is black because its lower 24 bits are zero,
    // while a single low bit makes the next colour not black.
    EXPECT_TRUE(IsBlackD3DColor(0xFF000000u));
    EXPECT_FALSE(IsBlackD3DColor(0x00000001u));
}

}  // namespace
