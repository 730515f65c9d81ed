/*
 * Pins the text and byte forms of QDL values, and how they compare, convert, divide, clone and
 * account for memory. The first test drives a table of values through three text readings and two
 * binary forms; the writers differ in how they write tags and names, so a payload such as FBFFFFFF
 * for -5 is the same in both. The other tests build values directly and check one family of rules
 * each. The tests own the values they create and hand them to XalFree, and the clone test installs
 * the property copier before its first clone.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>

#include "foundation/containers/ColBlock.h"
#include "foundation/object/PublishedPropertyCopier.h"
#include "qdl/model/XALBObjects.h"
#include "qdl/binary/XalBuffer.h"

namespace {

// The file form writes every tag and name length as 32 bits, the network form narrows them.
struct TFileForm : IIQDLBinaryValueWriter {
    void WriteTag(TXalBuffer*& b, int tag) override { WriteBufferInt32(b, tag); }
    void WriteName(TXalBuffer*& b, const std::string& n) override { WriteBufferString32(b, n); }
};
struct TNetworkForm : IIQDLBinaryValueWriter {
    // The cast keeps the low eight bits, which loses nothing for the tags in the table below: the
    // largest is $23, for the boolean.
    void WriteTag(TXalBuffer*& b, int tag) override { WriteBufferByte(b, uint8_t(tag)); }
    // The reference Obj.Count has nine characters, so its length is 09000000 in the file form and
    // a single 09 here.
    void WriteName(TXalBuffer*& b, const std::string& n) override { WriteBufferString8(b, n); }
};

std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char k[] = "0123456789ABCDEF";
    std::string s;
    for (uint8_t b : bytes) {
        // The high half of the byte goes first, so the digits read in stream order: the integer -5
        // is stored low byte first and shows as FBFFFFFF.
        s += k[b >> 4];
        s += k[b & 15];
    }
    return s;
}

// Runs one value through a writer of type W and returns what it wrote as hex. The writer takes the
// buffer pointer by reference and may leave cur on a later chunk, so head is kept apart as the
// start for both reading and freeing.
template <class W> std::string Binary(const TXALBBase* v) {
    W w;
    TXalBuffer* head = TXalBuffer::CreateChunk(nullptr, 256);
    TXalBuffer* cur = head;
    v->WriteBinary(cur, w);
    std::string r = Hex(head->ToBytes());
    XalFree(head);
    return r;
}

// One row of the table. The fields are filled by position, so a new one must go in the same place
// in each row. make builds a new value when the loop calls it; qdl, str and raw are the expected
// results of GetAsQDLText, GetAsString and GetAsRawText, while file and net are the hex of the two
// binary forms.
struct TValueCase {
    const char* what;
    std::function<TXALBBase*()> make;
    std::string qdl, str, raw, file, net;
};

TEST(XALBObjects, TextAndBinaryFormsOfEveryKind) {
    uint32_t zeros[8] = {};
    // The braces zero the matrix, so the loop below has to set just the four diagonal ones.
    TD3DMatrix identity{};
    for (int i = 0; i < 4; ++i) identity.m[i][i] = 1;
    uint8_t twelve[12];
    for (int i = 0; i < 12; ++i) twelve[i] = uint8_t(i);

    const std::vector<TValueCase> cases = {
        {"integer", [] { return TXALBInteger::CreateValue(-5); }, "-5", "-5", "-5", "00000000FBFFFFFF", "00FBFFFFFF"},
        {"float 0.5", [] { return TXALBExtended::CreateValue(0.5); }, "0.5", "0.5", "0.5", "010000000000003F", "010000003F"},
        {"float 2", [] { return TXALBExtended::CreateValue(2.0); }, "2", "2", "2", "0100000000000040", "0100000040"},
        {"float 1/3", [] { return TXALBExtended::CreateValue(1.0 / 3.0); }, "0.333333", "0.333333", "0.333333", "01000000ABAAAA3E", "01ABAAAA3E"},
        {"tiny negative", [] { return TXALBExtended::CreateValue(-1e-9); }, "0", "0", "0", "010000005F7089B0", "015F7089B0"},
        {"string", [] { return TXALBString::CreateValue("l'eau"); }, "'l''eau'", "l''eau", "l'eau", "02000000050000006C27656175",
         "02050000006C27656175"},
        {"boolean", [] { return TXALBBoolean::CreateValue(true); }, "TRUE", "TRUE", "TRUE", "2300000001", "2301"},
        {"date", [] { return TXALBDate::CreateValue(EncodeQDLDate(2003, 2, 1, 4, 5, 6, 789)); }, "DATE[1, 2, 2003, 4, 5, 6]", "",
         "DATE[1, 2, 2003, 4, 5, 6]", "", ""},
        {"vertex", [&] { return TXALBVertex::CreateValue(zeros); }, "VERTEX[$0, $0, $0, $0, $0, $0, $0, $0]", "",
         "VERTEX[$0, $0, $0, $0, $0, $0, $0, $0]", "09000000" + std::string(64, '0'), "09" + std::string(64, '0')},
        {"rgb", [] { return TXALBRGB::CreateValue(1, 0.5f, 0, 1); }, "RGB[1, 0.5,0]", "", "RGB[1, 0.5,0]",
         "1B0000000000803F0000003F000000000000803F", "1B0000803F0000003F000000000000803F"},
        {"rgba", [] { return TXALBRGBA::CreateValue(1, 0.5f, 0, 1); }, "RGBA[1, 0.5,0,1]", "", "RGBA[1, 0.5,0,1]",
         "1C0000000000803F0000003F000000000000803F", "1C0000803F0000003F000000000000803F"},
        {"packed colour", [] { return TXALD3DColor::CreateValue(0x80FF4020u); }, "D3DRGBA[255, 64,32,128]", "",
         "D3DRGBA[255, 64,32,128]", "", ""},
        {"packed colour without alpha", [] { return TXALD3DColorNoAlpha::CreateValue(0x80FF4020u); }, "D3DRGB[255, 64,32]", "",
         "D3DRGB[255, 64,32]", "", ""},
        {"vector", [] { return TXALBVector::CreateValue(1, 2.5f, -3); }, "VECTOR[1, 2.5, -3]", "", "VECTOR[1, 2.5, -3]",
         "0C0000000000803F00002040000040C0", "0C0000803F00002040000040C0"},
        {"triple", [] { return TXALBTripleInteger::CreateValue(1, -2, 3); }, "TRIPLEINT[1, -2, 3]", "", "TRIPLEINT[1, -2, 3]",
         "1700000001000000FEFFFFFF03000000", "1701000000FEFFFFFF03000000"},
        {"int64", [] { return TXALBInt64::CreateValue(int64_t(1) << 40); }, "1099511627776", "1099511627776", "1099511627776",
         "1F000000" "0000000000010000", "1F" "0000000000010000"},
        {"matrix", [&] { return TXALBMatrix4x4::CreateValue(identity); },
         "MATRIX_4x4[[1,0,0,0],\r\n           [0,1,0,0],\r\n           [0,0,1,0],\r\n           [0,0,0,1]]\r\n", "",
         "MATRIX_4x4[[1,0,0,0],\r\n           [0,1,0,0],\r\n           [0,0,1,0],\r\n           [0,0,0,1]]\r\n",
         "0D000000" "0000803F000000000000000000000000" "000000000000803F0000000000000000"
         "00000000000000000000803F00000000" "000000000000000000000000" "0000803F",
         "0D" "0000803F000000000000000000000000" "000000000000803F0000000000000000"
         "00000000000000000000803F00000000" "000000000000000000000000" "0000803F"},
        {"twelve bytes", [&] { return TXALBBytePacket::CreateFromData(twelve, 12); },
         "BYTEPACKET[ \r\n$00,$01,$02,$03,$04,$05,$06,$07,$08,$09,\r\n$0A,$0B]\r\n", "",
         "BYTEPACKET[ \r\n$00,$01,$02,$03,$04,$05,$06,$07,$08,$09,\r\n$0A,$0B]\r\n", "", ""},
        {"ten bytes", [&] { return TXALBBytePacket::CreateFromData(twelve, 10); },
         "BYTEPACKET[ \r\n$00,$01,$02,$03,$04,$05,$06,$07,$08,$09]\r\n", "",
         "BYTEPACKET[ \r\n$00,$01,$02,$03,$04,$05,$06,$07,$08,$09]\r\n", "", ""},
        {"empty packet", [] { return TXALBBytePacket::CreateFromData(nullptr, 0); }, "BYTEPACKET[ ]\r\n", "", "BYTEPACKET[ ]\r\n", "", ""},
        {"object", [] { return TXALBSuperXalObject::CreateValue(nullptr); }, "", "", "", "", ""},
        {"integer with a reference",
         [] {
             // The reference takes the place of the value: the 3 appears in none of the expected
             // forms. The texts give the name, and the binary forms give tag $19 followed by the
             // name instead of tag 0 and the number.
             auto* v = TXALBInteger::CreateValue(3);
             v->SetDynamicReference("Obj.Count");
             return v;
         },
         "Obj.Count", "Obj.Count", "Obj.Count", "19000000" "09000000" "4F626A2E436F756E74", "19" "09" "4F626A2E436F756E74"},
        {"colours ignore a reference",
         [] {
             // Here the reference is ignored by the texts alone. They still show the colour's
             // numbers, while both binary forms write tag $19 and the ten characters of
             // Obj.Colour.
             auto* v = TXALBRGB::CreateValue(0, 0, 0, 0);
             v->SetDynamicReference("Obj.Colour");
             return v;
         },
         "RGB[0, 0,0]", "", "RGB[0, 0,0]", "19000000" "0A000000" "4F626A2E436F6C6F7572", "19" "0A" "4F626A2E436F6C6F7572"},
    };
    // The loop must run inside this function, because some rows capture the local arrays and the
    // matrix by reference.
    for (const TValueCase& c : cases) {
        TXALBBase* v = c.make();
        EXPECT_EQ(v->GetAsQDLText(), c.qdl) << c.what;
        EXPECT_EQ(v->GetAsString(), c.str) << c.what;
        EXPECT_EQ(v->GetAsRawText(), c.raw) << c.what;
        // Wrapping the literal in a std::string makes this a comparison of characters; two plain
        // char pointers would be compared by address.
        if (c.what != std::string("date")) {
            EXPECT_EQ(Binary<TFileForm>(v), c.file) << c.what;
            EXPECT_EQ(Binary<TNetworkForm>(v), c.net) << c.what;
        } else {
            // The date's payload is not compared, only its tag and its total size: 24 hex digits
            // are 12 bytes, 4 for the tag and 8 for the payload.
            EXPECT_EQ(Binary<TFileForm>(v).substr(0, 8), "08000000");
            EXPECT_EQ(Binary<TFileForm>(v).size(), 24u);
        }
        XalFree(v);
    }
}

TEST(XALBObjects, HelpersFormatAsTheWritersNeed) {
    EXPECT_EQ(FormatHexDollar(0), "$0");
    EXPECT_EQ(FormatHexDollar(0xDEADBEEF), "$DEADBEEF");
    // Nineteen significant digits are enough to show that the double nearest to 0.1 lies slightly
    // above it.
    EXPECT_EQ(FormatFloatDotLong(0.1), "0.1000000000000000056");
    EXPECT_EQ(FormatFloatDot(-2.5), "-2.5");
    const float rgb[3] = {1, 0.5f, 0};
    // The helpers put a space after each comma, unlike the colour values' own text above, which is
    // RGB[1, 0.5,0]. The two spellings are separate expectations and must not be merged.
    EXPECT_EQ(RGBToQDLText(rgb), "RGB[1, 0.5, 0]");
    const float rgba[4] = {1, 0.5f, 0, 1};
    EXPECT_EQ(RGBAToQDLText(rgba), "RGBA[1, 0.5, 0, 1]");
    // The packed colour holds alpha in its top byte, then red, green and blue: $80, $FF, $40, $20.
    // The text moves alpha to the end, giving 255, 64, 32, 128.
    EXPECT_EQ(D3DColorToQDLText(0x80FF4020u), "D3DRGBA[255, 64, 32, 128]");
    EXPECT_EQ(PropertyNotFoundMessage("Obj", "Prop", "TFoo"), "\r\nPropriete [Prop] non trouvee dans l'object [Obj] de type [TFoo]");
    int y, mo, d, h, mi, s;
    DecodeQDLDate(0.0, y, mo, d, h, mi, s);
    // Day zero is 30 December 1899; the three parts are packed into one number, 1899 * 10000 + 12
    // * 100 + 30, so that one check covers them.
    EXPECT_EQ(y * 10000 + mo * 100 + d, 18991230);
    DecodeQDLDate(EncodeQDLDate(2004, 3, 5, 23, 59, 59, 999), y, mo, d, h, mi, s);
    // The 999 milliseconds are dropped, not rounded up; rounding would carry 23:59:59 over into
    // the next day.
    EXPECT_EQ(DateToQDLText(EncodeQDLDate(2004, 3, 5, 23, 59, 59, 999)), "DATE[5, 3, 2004, 23, 59, 59]");
    // A day number far beyond the calendar must raise a data error instead of producing a text.
    EXPECT_THROW(DateToQDLText(1e300), EQDLValueError);
}

// A comparison reads the other value as the receiver's own kind, so the result depends on which
// side is asked and on what the other kind answers to that reading.
TEST(XALBObjects, ReadingsAndComparisonsFollowTheOtherValuesKind) {
    TXALBExtended* half = TXALBExtended::CreateValue(0.5);
    TXALBExtended* half2 = TXALBExtended::CreateValue(0.5);
    TXALBExtended* three = TXALBExtended::CreateValue(3);
    TXALBInteger* i3 = TXALBInteger::CreateValue(3);
    TXALBInteger* i4 = TXALBInteger::CreateValue(4);
    TXALBBoolean* t = TXALBBoolean::CreateValue(true);
    TXALBBoolean* f = TXALBBoolean::CreateValue(false);
    TSuperXalObject* target = TSuperXalObject::StaticClass()->Create();
    TXALBSuperXalObject* r1 = TXALBSuperXalObject::CreateValue(target);
    TXALBSuperXalObject* r2 = TXALBSuperXalObject::CreateValue(target);

    EXPECT_FALSE(half->IsGreaterThan(half2));
    EXPECT_TRUE(half->IsEqual(half2));
    EXPECT_TRUE(three->IsGreaterThan(half));
    EXPECT_FALSE(three->IsEqual(i3)) << "an integer read as a float reads 0";
    EXPECT_TRUE(i3->IsDifferent(i4));
    EXPECT_FALSE(i3->IsEqual(nullptr));
    EXPECT_TRUE(t->IsDifferent(f));
    EXPECT_FALSE(t->IsDifferent(t));
    // Two separate wrappers around the same object count as equal, while a value of another kind
    // does not.
    EXPECT_TRUE(r1->IsEqual(r2));
    EXPECT_FALSE(r1->IsEqual(i3));
    // The assignments overwrite i4 and half, so they have to follow the comparisons that rely on 4
    // and 0.5.
    i4->AssignFrom(i3);
    EXPECT_EQ(i4->FValue, 3);
    half->AssignFrom(three);
    EXPECT_EQ(half->FValue, 3.0);
    TXALBInt64* big = TXALBInt64::CreateValue(-9);
    EXPECT_EQ(big->GetAsInt64(), -9);
    XalFree(big);
    EXPECT_EQ(i3->GetAsVariant(), TXalVariant::FromInt(3));
    EXPECT_EQ(t->GetAsVariant(), TXalVariant::FromBool(true));
    // Unlike the float reading used by IsEqual above, this helper does convert an integer, so 3
    // gives 3.0. A boolean still gives 0, even when it is true.
    EXPECT_EQ(ValueAsFloat(i3), 3.0);
    EXPECT_EQ(ValueAsFloat(three), 3.0);
    EXPECT_EQ(ValueAsFloat(t), 0.0);

    // The target is freed as an entry of its own, after the two values that refer to it, since
    // those do not own it.
    for (TSuperXalObject* o : std::vector<TSuperXalObject*>{half, half2, three, i3, i4, t, f, r1, r2, target}) XalFree(o);
}

// Fault: the integer reading of a string reads its raw text, never its quoted form.
TEST(XALBObjects, StringReadsItsRawTextAsAnInteger) {
    // Blanks around the number are accepted and a dollar sign starts a hex number. Hex may fill
    // all 32 bits, so $FFFFFFFF wraps to -1, while decimals must lie within the signed range.
    struct {
        const char* text;
        int32_t want;
    } ok[] = {{"42", 42}, {"  -7 ", -7}, {"$1F", 31}, {"$FFFFFFFF", -1}, {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN}};
    for (auto& c : ok) {
        TXALBString* s = TXALBString::CreateValue(c.text);
        EXPECT_EQ(s->GetAsInteger(), c.want) << c.text;
        XalFree(s);
    }
    // The quoted '42' fails because the quotes are part of the raw text, and 2147483648 is one
    // more than the largest 32-bit integer.
    for (const char* bad : {"abc", "", "'42'", "2147483648", "4 2", "--1", "$"}) {
        TXALBString* s = TXALBString::CreateValue(bad);
        EXPECT_THROW(s->GetAsInteger(), EQDLValueError) << bad;
        XalFree(s);
    }
}

// Fault: integer division by zero and INT_MIN div -1 are data errors, not traps.
TEST(XALBObjects, IntegerDivisionErrorsAreDataErrors) {
    // Division cuts towards zero and the remainder takes the sign of the dividend: -3 * 2 + -1 =
    // -7. Rounding down would give -4 and 1.
    EXPECT_EQ(QDLIntegerDiv(-7, 2), -3);
    EXPECT_EQ(QDLIntegerMod(-7, 2), -1);
    EXPECT_EQ(QDLInt64Div(INT64_MIN, 1), INT64_MIN);
    EXPECT_THROW(QDLIntegerDiv(7, 0), EQDLValueError);
    EXPECT_THROW(QDLIntegerMod(7, 0), EQDLValueError);
    // The quotient would be 2147483648, one more than the type can hold. The remainder below is
    // refused for the same operands, although mathematically it is 0.
    EXPECT_THROW(QDLIntegerDiv(INT32_MIN, -1), EQDLValueError);
    EXPECT_THROW(QDLIntegerMod(INT32_MIN, -1), EQDLValueError);
    EXPECT_THROW(QDLInt64Div(INT64_MIN, -1), EQDLValueError);
    EXPECT_THROW(QDLInt64Mod(1, 0), EQDLValueError);
}

TEST(XALBObjects, VariantsPacketsAndClonesKeepTheirValues) {
    InstallPropertyCopier();
    struct {
        TXalVariant v;
        TXalClassRef cls;
    } rows[] = {{TXalVariant::FromInt(7), TXALBInteger::StaticClass()},
                {TXalVariant::FromInt(int64_t(1) << 40), TXALBInt64::StaticClass()},
                {TXalVariant::FromFloat(1.5), TXALBExtended::StaticClass()},
                {TXalVariant::FromString("s"), TXALBString::StaticClass()},
                {TXalVariant::FromBool(true), TXALBBoolean::StaticClass()},
                {TXalVariant::FromObject(nullptr), nullptr},
                {TXalVariant(), nullptr}};
    // The class follows the variant's kind and, for integers, its size: 7 fits 32 bits, but 1 <<
    // 40 needs TXALBInt64. A null object and an unset variant give no value.
    for (auto& r : rows) {
        TXALBBase* v = CreateValueFromVariant(r.v);
        EXPECT_EQ(v ? v->GetClassType() : nullptr, r.cls);
        if (v) {
            EXPECT_EQ(v->GetAsVariant(), r.v);
        }
        // For the last two rows v is null here, so XalFree has to accept null.
        XalFree(v);
    }

    // Clones copy raw values that no published property carries; an extended float keeps
    // the bits a double would lose.
    TXALBExtended* wide = TXALBExtended::CreateValue(9007199254740993.0L);
    auto* wideCopy = static_cast<TXALBExtended*>(wide->Clone());
    EXPECT_EQ(wideCopy->FValue, 9007199254740993.0L);
    // The number is 2 to the power 53, plus 1. Taking that power away leaves 1 when the copy kept
    // its full width, and 0 if it went through a double on the way.
    EXPECT_NE(double(wideCopy->FValue - 9007199254740992.0L), 0.0);
    XalFree(wideCopy);
    XalFree(wide);
    TXALBRGBA* c = TXALBRGBA::CreateValue(0.1f, 0.2f, 0.3f, 0.4f);
    auto* cc = static_cast<TXALBRGBA*>(c->Clone());
    EXPECT_EQ(cc->FValue[3], 0.4f);
    TXALBVector* v = TXALBVector::CreateValue(1, 2, 3);
    auto* vc = static_cast<TXALBVector*>(v->Clone());
    EXPECT_EQ(vc->FValue.z, 3);
    const uint8_t bytes[3] = {9, 8, 7};
    TXALBBytePacket* p = TXALBBytePacket::CreateFromData(bytes, 3);
    auto* pc = static_cast<TXALBBytePacket*>(p->Clone());
    // This is an ASSERT because the next line reads the third byte, which must exist.
    ASSERT_EQ(pc->Size(), 3);
    EXPECT_EQ(pc->Bytes()[2], 7);
    EXPECT_EQ(pc->GetCRC(), p->GetCRC());
    const uint8_t check[9] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    // The cast merely suits the parameter type. The array is const, so nothing may write through
    // this packet.
    TXALBBytePacket* known = TXALBBytePacket::CreateOnData(const_cast<uint8_t*>(check), 9);
    // CBF43926 is the well-known CRC-32 check value for the digits 1 to 9; inverting it undoes the
    // usual last step and leaves 340BC6D9.
    EXPECT_EQ(known->GetCRC(), ~0xCBF43926u) << "the program's CRC skips the final inversion";
    XalFree(known);
    EXPECT_EQ(p->ToMemNode(), nullptr) << "no in-memory class for packets";
    // The in-memory vector answers once the model's classes are registered (other tests of
    // this executable may have done so).
    if (TXALBBase* m = v->ToMemNode()) {
        // The answer is a different class from the clone's, but still a TXALBVector, which is what
        // the cast below relies on.
        EXPECT_EQ(m->ClassName(), "TMemXALBVector");
        EXPECT_EQ(static_cast<TXALBVector*>(m)->FValue.z, 3);
        XalFree(m);
    }

    // A wrapped block is never freed by the packet; counted global memory is given back.
    uint8_t mine[4] = {1, 2, 3, 4};
    TXALBBytePacket* on = TXALBBytePacket::CreateOnData(mine, 4);
    EXPECT_TRUE(on->IsNotOwned());
    // The counter is global to the program, so the test compares against its present value and not
    // against zero.
    const int64_t before = GlobalAllocCountedBytes();
    auto* g = XalNew<TXALBBytePacket_GlobalAlloc>();
    g->AssignPacket(on);
    EXPECT_EQ(GlobalAllocCountedBytes(), before + 4);
    EXPECT_EQ(g->GetTotalMemorySize(), g->GetClassMemorySize() + 4);
    // The four counted bytes must be given back by this call, before the counter is read again.
    XalFree(g);
    EXPECT_EQ(GlobalAllocCountedBytes(), before);
    XalFree(on);
    // The array is on the stack and is read after its packet is gone, to show that the packet left
    // the bytes alone.
    EXPECT_EQ(mine[3], 4);
    for (TSuperXalObject* o : std::vector<TSuperXalObject*>{c, cc, v, vc, p, pc}) XalFree(o);
}

}  // namespace
