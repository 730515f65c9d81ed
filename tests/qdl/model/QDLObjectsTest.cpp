/*
 * Loads short QDL texts into a database in memory and checks the objects they build, the messages
 * they raise and what is released afterwards. A test calls Load, finds the results by name through
 * FDb and reads the messages with Texts(); references to objects that come later in a text stay
 * null until ResolveCorrectors runs. The loads of one test share the database, the load instance
 * and the recorded dialogs, so names are removed or varied and dialogs cleared between cases. The
 * operator tests compare expressions folded by the parser with the same ones evaluated during the
 * build.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "qdl/QDLLoadFixture.h"
#include "qdl/QDLTestThing.h"
#include "foundation/memory/HeapArena.h"
#include "foundation/containers/XalDico.h"
#include "platform/Dialog.h"
#include "qdl/model/MemQDLObject.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/parsing/QDLConstTable.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/parsing/ParseResultInfo.h"
#include "qdl/parsing/ParserState.h"
#include "qdl/parsing/QDLNode.h"
#include "qdl/parsing/QDLParser.h"
#include "qdl/db/DependencyPacket.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/model/QDLTables.h"
#include "foundation/object/XalEnum.h"

namespace {

// Ties the load fixture to TModelThing, the class whose properties most checks read back. A
// derived fixture that overrides SetUp has to call this one before its first Load, as
// QDLOperatorsTest does.
class QDLObjectsTest : public QDLLoadFixture {
protected:
    void SetUp() override { SetUpLoad(TModelThing::StaticClass()); }
    void TearDown() override { TearDownLoad(); }
    // Gives null both for a name the database does not know and for an object of another class, so
    // a test asserts on the result before reading fields where either can happen. Lookup ignores
    // case: Thing("parent") finds the object written as Parent.
    TModelThing* Thing(const std::string& name) { return dynamic_cast<TModelThing*>(FDb->FindObject(name)); }
};

// Reads a 32-bit word as the float that has the same bits. A plain cast would convert the number
// instead, and reading through a cast pointer would break the aliasing rules, hence memcpy:
// Bits(0x3F800000) is 1.0f, not 1065353216.0f.
float Bits(uint32_t w) {
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

// One QDL text per case, and what the object A it builds must hold.
struct TCase {
    // Shown in the trace, so that a failure inside the shared loop tells which text caused it.
    // Check is called with an A that is already known to be non-null.
    const char* Name;
    const char* Text;
    std::function<void(TModelThing*)> Check;
};

// Each text is loaded by itself and its A inspected. Expressions made of literals are folded by
// the parser, so these cases test literal reading, operator rules and the conversion to the
// property's type together.
TEST_F(QDLObjectsTest, TypedLiteralsAndFoldedExpressions) {
    // Division truncates towards zero and the remainder follows the dividend: -7 div 2 is -3 and
    // -7 % 2 is -1, since -3 * 2 - 1 = -7. A hex literal fills the 32 bits, so $FFFFFFFF reads as
    // -1. A float going into a 64-bit integer rounds halves to even: 2.5 gives 2, 3.5 gives 4.
    // DATE takes the day first. BYTEPACKET keeps the low byte of each number: 256 becomes 0 and
    // 511 becomes 255. D3DRGBA puts its fourth component in the top byte, so [1, 2, 3, 255] gives
    // 0xFF010203.
    const std::vector<TCase> cases = {
        {"int", "object A : TModelThing Int = 42 end", [](TModelThing* a) { EXPECT_EQ(a->FInt, 42); }},
        {"negative", "object A : TModelThing Int = -7 end", [](TModelThing* a) { EXPECT_EQ(a->FInt, -7); }},
        {"hex", "object A : TModelThing Int = $FFFFFFFF end", [](TModelThing* a) { EXPECT_EQ(a->FInt, -1); }},
        {"min int", "object A : TModelThing Int = -2147483648 end", [](TModelThing* a) { EXPECT_EQ(a->FInt, INT32_MIN); }},
        {"64-bit as float", "object A : TModelThing Big = 4294967296 end", [](TModelThing* a) { EXPECT_EQ(a->FBig, 4294967296LL); }},
        {"precedence", "object A : TModelThing Int = 2 + 3 * 4 end", [](TModelThing* a) { EXPECT_EQ(a->FInt, 14); }},
        {"div", "object A : TModelThing Int = -7 div 2 end", [](TModelThing* a) { EXPECT_EQ(a->FInt, -3); }},
        {"mod", "object A : TModelThing Int = -7 % 2 end", [](TModelThing* a) { EXPECT_EQ(a->FInt, -1); }},
        {"int to float", "object A : TModelThing Float = 3 end", [](TModelThing* a) { EXPECT_DOUBLE_EQ(a->FFloat, 3.0); }},
        {"mixed", "object A : TModelThing Float = 1 + 0.5 end", [](TModelThing* a) { EXPECT_DOUBLE_EQ(a->FFloat, 1.5); }},
        {"float to int64 rounds", "object A : TModelThing Big = 3.5 end", [](TModelThing* a) { EXPECT_EQ(a->FBig, 4); }},
        {"float to int64 rounds halves to even", "object A : TModelThing Big = 2.5 end", [](TModelThing* a) { EXPECT_EQ(a->FBig, 2); }},
        {"strings", "object A : TModelThing Text = \"A\" + 'B' + 'it''s' end", [](TModelThing* a) { EXPECT_EQ(a->FText, "ABit's"); }},
        {"bool", "object A : TModelThing Flag = not (FALSE or FALSE) and TRUE end", [](TModelThing* a) { EXPECT_TRUE(a->FFlag); }},
        {"enum by name", "object A : TModelThing Mood = Sleepy end", [](TModelThing* a) { EXPECT_EQ(a->FMood, TMood::Sleepy); }},
        {"date", "object A : TModelThing When = DATE[5, 3, 2004, 12, 0, 0] end",
         [](TModelThing* a) { EXPECT_DOUBLE_EQ(a->FDate, EncodeQDLDate(2004, 3, 5, 12, 0, 0, 0)); }},
        {"vector", "object A : TModelThing Position = VECTOR[1, -2.5, 3] end",
         [](TModelThing* a) { EXPECT_EQ(a->FPos.x, 1.f); EXPECT_EQ(a->FPos.y, -2.5f); EXPECT_EQ(a->FPos.z, 3.f); }},
        {"rgb", "object A : TModelThing Ambient = RGB[0.5, 0.25, 1] end",
         [](TModelThing* a) { EXPECT_EQ(a->FRGB[0], 0.5f); EXPECT_EQ(a->FRGB[1], 0.25f); EXPECT_EQ(a->FRGB[2], 1.f); }},
        // RGB names three components; the value's fourth is the opaque default.
        {"rgb value", "object A : TModelThing Items = [RGB[0.5, 0.25, 1]] end",
         [](TModelThing* a) {
             // The count is asserted before the item is fetched, so a list that was not built
             // stops the check here instead of being read through a null pointer.
             ASSERT_TRUE(a->FItems && a->FItems->GetCount() == 1);
             auto* v = dynamic_cast<TXALBRGB*>(a->FItems->GetItem(0));
             ASSERT_NE(v, nullptr);
             EXPECT_EQ(v->FValue[2], 1.f);
             EXPECT_EQ(v->FValue[3], 1.f);
         }},
        {"rgba", "object A : TModelThing Diffuse = RGBA[0.1, 0.2, 0.3, 0.4] end",
         [](TModelThing* a) { EXPECT_EQ(a->FRGBA[3], 0.4f); }},
        {"d3drgb", "object A : TModelThing Tint = D3DRGB[1, 2, 3] end", [](TModelThing* a) { EXPECT_EQ(a->FTint, 0x010203u); }},
        {"d3drgba", "object A : TModelThing Colour = D3DRGBA[1, 2, 3, 255] end",
         [](TModelThing* a) { EXPECT_EQ(a->FColour, 0xFF010203u); }},
        {"tripleint", "object A : TModelThing Cell = TRIPLEINT[1, 2, 3] end",
         [](TModelThing* a) { EXPECT_EQ(a->FCell[0], 1); EXPECT_EQ(a->FCell[2], 3); }},
        {"vertex words keep their bits",
         "object A : TModelThing Corner = VERTEX[$7FC00001, $80000000, $3F800000, 0, 1.5, $FFFFFFFF, $1, 2] end",
         [](TModelThing* a) {
             // Two ways of writing a word meet here: a $ literal is stored as it stands, while a
             // decimal number is stored as the bits of its float value. So $1 leaves the word 1,
             // but 2 leaves the bits of 2.0f, 0x40000000. Words are compared rather than floats
             // because a NaN is not equal even to itself and negative zero equals zero.
             EXPECT_EQ(a->FVertex[0], 0x7FC00001u);  // a NaN payload survives
             EXPECT_EQ(a->FVertex[1], 0x80000000u);
             EXPECT_EQ(a->FVertex[2], 0x3F800000u);
             EXPECT_EQ(Bits(a->FVertex[4]), 1.5f);
             EXPECT_EQ(a->FVertex[5], 0xFFFFFFFFu);
             EXPECT_EQ(a->FVertex[6], 1u);
             EXPECT_EQ(Bits(a->FVertex[7]), 2.f);
         }},
        {"matrix", "object A : TModelThing Transform = MATRIX_4x4[[1,0,0,0],[0,2,0,0],[0,0,3.5,0],[4,5,6,1]] end",
         [](TModelThing* a) { EXPECT_EQ(a->FMatrix.m[1][1], 2.f); EXPECT_EQ(a->FMatrix.m[2][2], 3.5f); EXPECT_EQ(a->FMatrix.m[3][1], 5.f); }},
        {"bytepacket", "object A : TModelThing Packet = BYTEPACKET[1, 256, 511] end",
         [](TModelThing* a) { EXPECT_EQ(a->FBytes, (std::vector<uint8_t>{1, 0, 255})); }},
        {"integerlist", "object A : TModelThing Ints = INTEGERLIST[3, -1, 7] end",
         [](TModelThing* a) { ASSERT_TRUE(a->FInts); ASSERT_EQ(a->FInts->GetCount(), 3); EXPECT_EQ(a->FInts->GetItem(1), -1); }},
        {"singlelist", "object A : TModelThing Singles = SINGLELIST[1, 2.5] end",
         [](TModelThing* a) { ASSERT_TRUE(a->FSingles); EXPECT_EQ(a->FSingles->GetItem(1), 2.5f); }},
        {"plain list into an integer list", "object A : TModelThing Ints = [3, -1, 7] end",
         [](TModelThing* a) { ASSERT_TRUE(a->FInts); ASSERT_EQ(a->FInts->GetCount(), 3); EXPECT_EQ(a->FInts->GetItem(1), -1); }},
        {"plain list into a single list", "object A : TModelThing Singles = [1, 2.5] end",
         [](TModelThing* a) { ASSERT_TRUE(a->FSingles); ASSERT_EQ(a->FSingles->GetCount(), 2); EXPECT_EQ(a->FSingles->GetItem(1), 2.5f); }},
        {"stringlist keeps strings and names", "object A : TModelThing Names = STRINGLIST['a', B, 3, \"c\" + \"d\"] end",
         [](TModelThing* a) {
             // Of the four items the number 3 is dropped, while the string, the bare name B and
             // the folded concatenation stay. That is why the count is 3 and cd sits at index 2.
             ASSERT_TRUE(a->FNames);
             ASSERT_EQ(a->FNames->GetCount(), 3);
             EXPECT_EQ(a->FNames->GetString(1), "B");
             EXPECT_EQ(a->FNames->GetString(2), "cd");
         }},
        {"const", "CONST Speed = 5 Twice = Speed * 2 end object A : TModelThing Int = Twice + Speed end",
         [](TModelThing* a) { EXPECT_EQ(a->FInt, 15); }},
        // Constants that hold a list or an operation left for the build.
        {"const lists and operations",
         "object O : TModelThing Int = 4 end "
         "CONST L = [1, 2] I = INTEGERLIST[3] B = O.Int * 2 end object A : TModelThing Items = L Ints = I Int = B + 1 end",
         [](TModelThing* a) {
             // B cannot be folded, as O.Int is known once O is built; the constant carries the
             // operation into A instead. There it gives 4 * 2 = 8, and B + 1 is 9.
             EXPECT_EQ(a->FInt, 9);
             ASSERT_TRUE(a->FItems && a->FInts);
             EXPECT_EQ(a->FItems->GetCount(), 2);
             EXPECT_EQ(a->FInts->GetItem(0), 3);
         }},
        {"header and namespace", "HEADER DATE = DATE[13, 12, 2026] VERSION = 1.5 COMMENTAIRE = 'x' end "
                                 "object A : TModelThing Int = 1 end",
         [](TModelThing* a) { EXPECT_EQ(a->FInt, 1); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(Load(c.Text)) << FMessage;
        TModelThing* a = Thing("A");
        ASSERT_NE(a, nullptr);
        // An ASSERT that fails inside Check leaves just that lambda, so the following cases still
        // run. The ASSERTs of this loop end the whole test, because without an A there is nothing
        // to check.
        c.Check(a);
        // The next case builds an A too. With the name still taken, the new object would be
        // refused as a duplicate and Thing would go on returning the old one.
        FDb->RemoveName("A");
    }
    // One check covers the whole table: no case may have raised a dialog. The streamed
    // Texts().front() is evaluated when the expectation fails, so the list has an entry by then.
    EXPECT_TRUE(FDialogs.Headless.Shown().empty()) << Texts().front();
}

// 64-bit literals keep every bit on their way to a property, whether written as integers,
// computed, or written as floats (held in the 80-bit extended type).
TEST_F(QDLObjectsTest, SixtyFourBitValuesReachPropertiesExactly) {
    // The values sit where a detour through a narrower type would show. 9007199254740993 is 2^53 +
    // 1, the first positive integer a double cannot hold. 4294967296 * 2147483647 + 4294967295 is
    // 2^63 - 2^32 + 2^32 - 1, which is INT64_MAX exactly, with no step overflowing on the way.
    // -2147483648 div -1 is 2147483648, which 32 bits cannot hold but 64 can.
    const struct {
        const char* Text;
        int64_t Big;
    } cases[] = {
        {"Big = 9223372036854775807", INT64_MAX},
        {"Big = -9223372036854775808", INT64_MIN},
        {"Big = 9007199254740993", (int64_t(1) << 53) + 1},
        {"Big = -9007199254740993", -(int64_t(1) << 53) - 1},
        {"Big = 9007199254740993.0", (int64_t(1) << 53) + 1},
        {"Big = 4294967296 * 2147483647 + 4294967295", INT64_MAX},
        {"Big = 9223372036854775807 - 1", INT64_MAX - 1},
        {"Big = 2147483647", INT32_MAX},
        // Integers are exact past 32 bits, written or computed.
        {"Big = 2147483647 + 1", int64_t(INT32_MAX) + 1},
        {"Big = -2147483648 div -1", int64_t(INT32_MAX) + 1},
        {"Big = O.Int + 1", int64_t(INT32_MAX) + 1},
        // Computed while building: a 64-bit constant and another object's property.
        {"Big = K * O.Int + (K - 1)", INT64_MAX},
        {"Big = K + O.Int + 0.25", (int64_t(1) << 32) + INT32_MAX},
    };
    // O stays in the database for all the cases, with Int at INT32_MAX. K has to be declared again
    // in each text, since constants end with the text that declares them.
    ASSERT_TRUE(Load("object O : TModelThing Int = 2147483647 end")) << FMessage;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        ASSERT_TRUE(Load(std::string("CONST K = 4294967296 end object A : TModelThing ") + c.Text + " end")) << FMessage;
        // With K at 2^32, K + O.Int + 0.25 is 6442450943.25 and rounds down to 2^32 + INT32_MAX.
        // The sum goes through a float because of the 0.25 and still loses no unit.
        EXPECT_EQ(Thing("A")->FBig, c.Big);
        FDb->RemoveName("A");
    }
    EXPECT_TRUE(FDialogs.Headless.Shown().empty()) << Texts().front();

    // A value that a property cannot hold is refused with a message, never stored cut.
    ASSERT_TRUE(Load("object B : TModelThing Int = 4294967296 Big = 1e30 Float = 9223372036854775807 Text = 'after' end"))
        << FMessage;
    TModelThing* b = Thing("B");
    ASSERT_NE(b, nullptr);
    // 4294967296 needs 33 bits and 1e30 is far beyond 64, so both assignments are refused and the
    // fields still hold 0. Float accepts 9223372036854775807 although a double rounds it to 2^63;
    // the literal on the expected side rounds the same way.
    EXPECT_EQ(b->FInt, 0);
    EXPECT_EQ(b->FBig, 0);
    EXPECT_DOUBLE_EQ(b->FFloat, 9223372036854775807.0);
    EXPECT_EQ(b->FText, "after");
    const auto texts = Texts();
    // Two refusals give two messages, in the order of the assignments. Each one repeats the value
    // that was read, and the float appears in its printed form, 1e+30.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "[Phase mémoire]\rFichier [] ligne 1 : la propriete [Int] de l'objet [B] de type [TModelThing] "
                        "n'est pas affectee : la valeur [4294967296] est hors limites");
    EXPECT_EQ(texts[1], "[Phase mémoire]\rFichier [] ligne 1 : la propriete [Big] de l'objet [B] de type [TModelThing] "
                        "n'est pas affectee : la valeur [1e+30] est hors limites");

    // An overflow while building fails that assignment instead of storing a wrapped value.
    ASSERT_TRUE(Load("CONST K = 4294967296 end object C : TModelThing Big = K * O.Int + K Int = 3 end")) << FMessage;
    ASSERT_NE(Thing("C"), nullptr);
    // K * O.Int + K is 2^63 - 2^32 + 2^32 = 2^63, one more than INT64_MAX. The literal form of
    // such an overflow fails the parse; here the operand is known during the build, so Big alone
    // is lost and Int after it is still set.
    EXPECT_EQ(Thing("C")->FBig, 0);
    EXPECT_EQ(Thing("C")->FInt, 3);
}

// Every literal kind turns into its parse node and back without losing its class or value.
TEST_F(QDLObjectsTest, ValueKindsRoundTripThroughParseNodes) {
    ASSERT_TRUE(Load("object A : TModelThing Items = [7, -4294967296, 2.5, TRUE, 'x''y', DATE[1, 2, 2003, 4, 5, 6],"
                     " VECTOR[1, 2, 3], RGB[0.5, 0.25, 1], RGBA[0.1, 0.2, 0.3, 0.4], VERTEX[$1, 2, 3, 4, 5, 6, 7, $FFFFFFFF],"
                     " TRIPLEINT[1, 20, 3], D3DRGB[1, 2, 3], D3DRGBA[1, 2, 3, 4]] end"))
        << FMessage;
    TNewList* items = Thing("A")->FItems;
    ASSERT_TRUE(items);
    ASSERT_EQ(items->GetCount(), 13);
    // In the order of the items above. The class depends on the size of the number as well as on
    // its spelling: 7 fits the 32-bit integer class, while -4294967296 needs the 64-bit one.
    const char* classes[] = {"TMemXALBInteger", "TMemXALBInt64", "TMemXALBExtended", "TMemXALBBoolean", "TMemXALBString",
                             "TMemXALBDate", "TMemXALBVector", "TMemXALBRGB", "TMemXALBRGBA", "TMemXALBVertex",
                             "TMemXALBTripleInteger", "TMemXALBD3DRGB", "TMemXALBD3DRGBA"};
    for (int i = 0; i < items->GetCount(); ++i) {
        auto* v = dynamic_cast<TXALBBase*>(items->GetItem(i));
        ASSERT_NE(v, nullptr);
        SCOPED_TRACE(v->ClassName());
        EXPECT_EQ(v->ClassName(), classes[i]);
        auto* node = dynamic_cast<TQDLYaccStackElement*>(v->CreateParseNode());
        ASSERT_NE(node, nullptr);
        // Made from a value, not read: there is no token behind it.
        EXPECT_EQ(node->GetLexemeText(), "<inacessible>");
        auto* back = dynamic_cast<TXALBBase*>(node->ToMemNode());
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->ClassName(), v->ClassName());
        // The class alone would not show a lost value, so the texts are compared too: they carry
        // the components, such as the doubled quote in 'x''y' or the last vertex word $FFFFFFFF.
        EXPECT_EQ(back->GetAsQDLText(), v->GetAsQDLText());
        // The node and the value made from it belong to this loop and are released here. The
        // original v stays in A's list.
        XalFree(back);
        XalFree(node);
    }
}

TEST_F(QDLObjectsTest, ObjectsNestListsMapsAndReferences) {
    ASSERT_TRUE(Load("object Other : TModelThing Int = 9 Text = 'o' end\n"
                     "object Parent : TModelThing\n"
                     "  Child = object Kid : TModelThing Owner = @FatherLink@ Int = Other.Int end\n"
                     "  object Loose : TModelThing Int = 2 end\n"
                     "  Items = [Other, nil, Later, object : TModelThing Int = 5 end, 'txt']\n"
                     "  Dico = MAP[('one', Other), ('two', 2)]\n"
                     "  Owner = Later\n"
                     "  Float = Other.Int * 2\n"
                     "end\n"
                     "object Later : TModelThing end\n"))
        << FMessage;
    // An object written inside another is registered under its parent's path. That holds for Kid,
    // which is the value of a property, and for Loose, which is attached to none: they are found
    // as Parent/Kid and Parent/Loose.
    TModelThing* other = Thing("Other");
    TModelThing* parent = Thing("parent");
    TModelThing* kid = Thing("Parent/Kid");
    ASSERT_TRUE(other && parent && kid);
    EXPECT_EQ(parent->FChild, kid);
    EXPECT_EQ(kid->FOwner, nullptr);  // the database builds with no father
    EXPECT_EQ(kid->FInt, 9);
    ASSERT_NE(Thing("Parent/Loose"), nullptr);
    ASSERT_TRUE(parent->FItems);
    // Items that have no object yet still take their slot, so the count is 5 and the positions
    // match the text. ResolveCorrectors relies on such slots to write a late object in its place.
    ASSERT_EQ(parent->FItems->GetCount(), 5);
    EXPECT_EQ(parent->FItems->GetItem(0), other);
    EXPECT_EQ(parent->FItems->GetItem(1), nullptr);
    EXPECT_EQ(parent->FItems->GetItem(2), nullptr);  // not built yet
    EXPECT_EQ(dynamic_cast<TModelThing*>(parent->FItems->GetItem(3))->FInt, 5);
    ASSERT_TRUE(parent->FMap);
    EXPECT_EQ(parent->FMap->Find("one"), other);
    // Other is written before Parent, so Other.Int is already 9 when the product is computed
    // during the build.
    EXPECT_DOUBLE_EQ(parent->FFloat, 18.0);
    // A forward reference is set once the file is built.
    EXPECT_EQ(parent->FOwner, nullptr);
    // The call fills in the waiting references and returns the names it could not find, so an
    // empty result means that nothing was left open. Owner was null just before it and holds Later
    // just after.
    EXPECT_TRUE(FInstance->ResolveCorrectors().empty());
    EXPECT_EQ(parent->FOwner, Thing("Later"));
    // Typed values kept in lists outlive the parse's nodes.
    auto* txt = dynamic_cast<TXALBString*>(parent->FItems->GetItem(4));
    ASSERT_NE(txt, nullptr);
    EXPECT_EQ(txt->FValue, "txt");
}

TEST_F(QDLObjectsTest, InheritedAndPrototypeObjects) {
    ASSERT_TRUE(Load("object Base : TModelThing Int = 1 Text = 'base' end\n"
                     "object Holder : TModelThing Child = Base end\n"
                     "object Derived : prototype(Base) Int = 2 end\n"))
        << FMessage;
    TModelThing* derived = Thing("Derived");
    ASSERT_NE(derived, nullptr);
    // The prototype's values are copied first and the object's own assignments follow: Text comes
    // from Base, Int from Derived. Base remains a separate object under its own name.
    EXPECT_EQ(derived->FInt, 2);
    EXPECT_EQ(derived->FText, "base");
    EXPECT_NE(derived, Thing("Base"));

    // An inherited block changes a copy of the object the property held.
    ASSERT_TRUE(Load("object H : TModelThing Child = Base Child = inherited Int = 7 end end")) << FMessage;
    TModelThing* h = Thing("H");
    ASSERT_TRUE(h && h->FChild);
    // After Child = Base the property refers to Base itself. Writing Int = 7 straight into it
    // would change Base for its other users, such as Holder. The block therefore works on a copy,
    // which starts from Base's values, so Text is still base, and Base keeps Int = 1.
    EXPECT_NE(h->FChild, Thing("Base"));
    EXPECT_EQ(h->FChild->FInt, 7);
    EXPECT_EQ(h->FChild->FText, "base");
    EXPECT_EQ(Thing("Base")->FInt, 1);

    // The prototype is resolved from the enclosing namespace.
    ASSERT_TRUE(Load("NAMESPACE PUBLIC Zone object ZBase : TModelThing Int = 5 end "
                     "object Copy : prototype(ZBase) Text = 'z' end"))
        << FMessage;
    // ZBase is registered as Zone/ZBase because of the namespace line. The bare name inside
    // prototype(...) is found since Copy is built in that same namespace.
    EXPECT_EQ(Thing("Zone/Copy")->FInt, 5);
    EXPECT_EQ(Thing("Zone/Copy")->FText, "z");

    // A missing prototype is named with its place, and the object is not registered.
    FInstance->FileName = "proto.qdl";
    ASSERT_TRUE(Load("object Lost :\n prototype(Nowhere) end")) << FMessage;
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0], "[Phase mémoire]\rFichier [proto.qdl] ligne 2 : L'objet prototype [Nowhere] est introuvable dans la BD");
    EXPECT_EQ(FDb->FindObject("Lost"), nullptr);
}

// Each data error names its file and line (where the text gives one), under the program's
// caption, and the load goes on.
TEST_F(QDLObjectsTest, DataErrorsKeepTheirTextsAndGoOn) {
    FInstance->FileName = "Data\\errors.qdl";
    ASSERT_TRUE(Load("object A : TModelThing\n  Int = 1\n  Missing = 2\n  Text = 'ok'\n"
                     "  Child = object : TModelThing VersionStrin = 3 end\nend\n"
                     "object A : TModelThing end\n"
                     "object V :\n  TVersionInf Int = 1 end\n"))
        << FMessage;
    TModelThing* a = Thing("A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->FText, "ok");  // the element after the missing one is still set
    ASSERT_NE(a->FChild, nullptr);
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], "Fichier [Data\\errors.qdl] ligne 3 : \r\nPropriete [Missing] non trouvee dans l'object [A] de type [TModelThing]");
    EXPECT_EQ(texts[1], "Fichier [Data\\errors.qdl] ligne 5 : \r\nPropriete [VersionStrin] non trouvee dans l'object [] de type [TModelThing]");
    EXPECT_EQ(texts[2], "[Phase mémoire]\rFichier [Data\\errors.qdl] : L'objet : \"A\" est défini plusieurs fois\"");
    EXPECT_EQ(texts[3], "[Phase mémoire]\rFichier [Data\\errors.qdl] ligne 9 : L'objet [V] : Cannot get class [TVersionInf]: it is not registered");
    // V never got a class to be built from, so no name may be left behind for it. A, by contrast,
    // is kept although two of its assignments failed.
    EXPECT_EQ(FDb->FindObject("V"), nullptr);
    for (const platform::TDialogRequest& d : FDialogs.Headless.Shown()) EXPECT_EQ(d.Caption, platform::kProgramTitle) << d.Text;
    // An unknown property is only told: OK goes on, there is nothing to abort.
    EXPECT_EQ(FDialogs.Headless.Shown()[0].Buttons, platform::TDialogButtons::Ok);

    // A second file with the same name: the database refuses the duplicate, naming both files.
    FDialogs.Headless.ClearShown();
    FInstance->FileName = "Data\\again.qdl";
    ASSERT_TRUE(Load("object A : TModelThing Int = 5 end")) << FMessage;
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0], "[Phase mémoire]\rFichier [Data\\again.qdl] : L'objet [A] est en double dans la BD (deja dans [Data\\errors.qdl])");
    // The object registered first keeps the name: Int is still 1 from errors.qdl and not 5 from
    // again.qdl. The refused load still returns true, as a duplicate is a data error and not a
    // parse error.
    EXPECT_EQ(Thing("A")->FInt, 1);

    FDialogs.Headless.ClearShown();
    ASSERT_TRUE(Load("object B : TModelThing Int = 7 % 2.0 Text = 'a' - 1 end")) << FMessage;
    ASSERT_EQ(Texts().size(), 2u);
    EXPECT_EQ(Texts()[0], "Modulo de deux types non compatibles !");
    // rfind with position 0 can match only at the start, so this is a test of the beginning of the
    // text. The check after it finds the operator standing between the two bracketed operands.
    EXPECT_EQ(Texts()[1].rfind("Combinaison de deux types non compatibles: : ", 0), 0u);
    EXPECT_NE(Texts()[1].find("]-["), std::string::npos);
    EXPECT_EQ(Thing("B")->FText, "");
}

// An owning property releases its object, and the database holds L as well. Accepting L would give
// it two owners and in the end two releases, so the assignment is refused with a message, whether
// the object is already built or still to come.
TEST_F(QDLObjectsTest, PropertiesThatOwnTheirObjectNeverTakeADatabaseObject) {
    FInstance->FileName = "own.qdl";
    ASSERT_TRUE(Load("object L : TNewList end\n"
                     "object B : TModelThing Items = L end\n"
                     "object A : TModelThing Items = L Items = [1] end\n"
                     "object F : TModelThing Items = Later end\n"
                     "object Later : TNewList end\n"))
        << FMessage;
    auto* l = dynamic_cast<TNewList*>(FDb->FindObject("L"));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(Thing("B")->FItems, nullptr);
    ASSERT_NE(Thing("A")->FItems, nullptr);
    EXPECT_NE(Thing("A")->FItems, l);
    // A tries L first and is refused, then gets its own list [1]. One item shows that the second
    // assignment went through and that the refusal did not block the property.
    EXPECT_EQ(Thing("A")->FItems->GetCount(), 1);
    // When F is built, Later is unknown and nothing can be said about it. The refusal is possible
    // once the reference is resolved, so the third message appears during this call. The name was
    // found, so it is not returned as missing although it was not assigned.
    EXPECT_TRUE(FInstance->ResolveCorrectors().empty());
    EXPECT_EQ(Thing("F")->FItems, nullptr);  // the forward reference is refused once resolved
    EXPECT_EQ(l->GetCount(), 0);             // L is still alive for the database
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "[Phase mémoire]\rFichier [own.qdl] ligne 2 : la propriete [Items] de l'objet [B] de type "
                        "[TModelThing] n'est pas affectee : la propriete possede son objet et [L] appartient deja a la base");
    EXPECT_NE(texts[1].find("ligne 3 : la propriete [Items] de l'objet [A]"), std::string::npos) << texts[1];
    EXPECT_NE(texts[2].find("ligne 4 : la propriete [Items] de l'objet [F]"), std::string::npos) << texts[2];
    EXPECT_NE(texts[2].find("[Later] appartient deja a la base"), std::string::npos) << texts[2];
}

TEST_F(QDLObjectsTest, PropertiesThatOwnTheirObjectReleaseWhatTheyReplaceOnce) {
    // Leaks and double releases show under the sanitizers.
    ASSERT_TRUE(Load("object C : TModelThing Items = [1] Items = [2, 3] Ints = INTEGERLIST[1] Ints = INTEGERLIST[2] "
                     "Names = STRINGLIST['a'] Names = NIL Dico = MAP[(1, 2)] Dico = MAP[(3, 4)] end\n"
                     "object D : TModelThing Items = object : TNewList end Child = object : TModelThing end end\n"
                     "object E : TModelThing Items = object Named : TNewList end end\n"))
        << FMessage;
    TModelThing* c = Thing("C");
    ASSERT_TRUE(c->FItems && c->FInts && c->FMap);
    // The last assignment counts: [2, 3] replaces [1], which gives two items, and INTEGERLIST[2]
    // replaces INTEGERLIST[1]. NIL is a valid value for an owning property and leaves it empty.
    EXPECT_EQ(c->FItems->GetCount(), 2);
    EXPECT_EQ(c->FInts->GetItem(0), 2);
    EXPECT_EQ(c->FNames, nullptr);
    // An anonymous object built for an owning property is the property's; for a referring
    // one it stays the load's.
    TModelThing* d = Thing("D");
    ASSERT_NE(d->FItems, nullptr);
    ASSERT_NE(d->FChild, nullptr);
    const auto& loaded = FInstance->LoadedObjects;
    // LoadedObjects lists what the load itself has to account for. An object that also appeared
    // there while an owning property held it would be released twice, so D's list must be absent
    // and D's child present exactly once.
    EXPECT_EQ(std::count(loaded.begin(), loaded.end(), d->FItems), 0);
    EXPECT_EQ(std::count(loaded.begin(), loaded.end(), d->FChild), 1);
    // A named one belongs to the database.
    EXPECT_EQ(Thing("E")->FItems, nullptr);
    EXPECT_NE(FDb->FindObject("E/Named"), nullptr);
    // The one message of this load is E's. The objects of C and D were accepted without a word,
    // the replaced ones included.
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_NE(Texts()[0].find("[E/Named] appartient deja a la base"), std::string::npos) << Texts()[0];
}

TEST_F(QDLObjectsTest, FailedAssignmentsSpeakOnceAndTheRestLoads) {
    FInstance->FileName = "cases.qdl";
    // L is there for the case Child = L, which needs an existing object of the wrong class.
    ASSERT_TRUE(Load("object L : TNewList end")) << FMessage;
    // One row for each way a value can fail to fit. Some are refused by the type of the property,
    // some by the property itself, as with Picky, and some by their content: a list with a single
    // unsuitable item is refused whole, so [1, 2.5] leaves no half-filled integer list. Why is the
    // end of the message and has to match to the letter.
    const struct {
        const char* Assignment;
        const char* Property;
        const char* Why;
    } cases[] = {
        {"Int = 2.5", "Int", "le nombre a virgule 2.5 ne va pas dans une propriete de type [Integer]"},
        {"Child = 3", "Child", "un entier ne va pas dans une propriete de type [Object]"},
        {"Int = 'x'", "Int", "un texte ne va pas dans une propriete de type [Integer]"},
        {"Text = True", "Text", "un booleen ne va pas dans une propriete de type [String]"},
        {"Mood = Furious", "Mood", "[Furious] n'est pas une valeur de [TMood]"},
        {"Child = L", "Child", "un objet de type [TNewList] ne va pas dans une propriete de type [TModelThing]"},
        {"Int = [1, 2]", "Int", "un objet de type [TNewList] ne va pas dans une propriete de type [Integer]"},
        {"Ints = [1, 'x']", "Ints", "['x'] n'est pas un entier : une liste de [TIntegerList] ne tient que des nombres"},
        {"Ints = [1, 2.5]", "Ints", "[2.5] n'est pas un entier : une liste de [TIntegerList] ne tient que des nombres"},
        {"Int = VECTOR[1, 2, 3]", "Int", "un vecteur ne va pas dans une propriete de type [Integer]"},
        {"Cell = VECTOR[1, 2, 3]", "Cell", "un vecteur ne va pas dans cette propriete"},
        {"Position = 5", "Position", "un entier ne va pas dans cette propriete"},
        {"Int = NIL", "Int", "NIL ne va pas dans une propriete de type [Integer]"},
        {"Picky = -1", "Picky", "Picky refuse les negatifs"},
        {"Items = @FatherLink@", "Items", "le lien vers le pere ne va pas dans une propriete qui possede son objet"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Assignment);
        FDialogs.Headless.ClearShown();
        // A new name for each case, A0, A1 and so on, so the objects of earlier cases can stay in
        // the database without clashing.
        const std::string name = "A" + std::to_string(n++);
        ASSERT_TRUE(Load("object " + name + " : TModelThing Int = 3\n  " + c.Assignment + "\n  Text = 'after' end"))
            << FMessage;
        TModelThing* a = Thing(name);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->FText, "after");
        // Rows that aim at Int itself are left out, as there Int is the property being refused. In
        // the other rows a changed Int would mean that the failed assignment touched something
        // else.
        if (std::string(c.Property) != "Int") {
            EXPECT_EQ(a->FInt, 3);
        }
        EXPECT_EQ(a->FChild, nullptr);
        const auto texts = Texts();
        // Exactly one message: a refusal reported both by the conversion and by the assignment
        // would show up here as two.
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0], "[Phase mémoire]\rFichier [cases.qdl] ligne 2 : la propriete [" + std::string(c.Property) +
                                "] de l'objet [" + name + "] de type [TModelThing] n'est pas affectee : " + c.Why);
    }
}

// A lying count in data is refused before anything is allocated; the list stays as it was.
TEST_F(QDLObjectsTest, AHugeListCountIsRefusedWithAMessage) {
    FInstance->FileName = "count.qdl";
    ASSERT_TRUE(Load("object L : TNewList Count = 2000000000 end")) << FMessage;
    auto* list = dynamic_cast<TNewList*>(FDb->FindObject("L"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), 0);
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 1u);
    // Fragments are compared instead of the whole text, so the limit that the message quotes can
    // change without breaking this test.
    EXPECT_NE(texts[0].find("[Count] de l'objet [L]"), std::string::npos) << texts[0];
    EXPECT_NE(texts[0].find("more than data may ask for"), std::string::npos) << texts[0];
}

// A file past the sizes the indexes start with: more names than the database's 2000, a name
// written twice, nested objects and parse lists of several blocks.
TEST_F(QDLObjectsTest, LargeFilesKeepEveryNameAndRefuseDuplicates) {
    constexpr int kCount = 6000;
    std::string text;
    // Each round registers two names, the object and its nested C, which makes 12000 in all. The
    // many objects named C do not clash, as each is registered under its own parent.
    for (int i = 0; i < kCount; ++i)
        text += "object O" + std::to_string(i) + " : TModelThing Int = " + std::to_string(i) +
                " Child = object C : TModelThing Int = 1 end end\n";
    text += "object o17 : TModelThing Int = -1 end\n";  // the same name without regard to case
    ASSERT_TRUE(Load(text)) << FMessage;
    // A sample of every seventh object keeps the test short. The names are asked for in lower case
    // here and with a capital for the child, so both spellings have to reach the same entries.
    for (int i = 0; i < kCount; i += 7) {
        SCOPED_TRACE(i);
        TModelThing* o = Thing("o" + std::to_string(i));
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->FInt, i);
        ASSERT_NE(o->FChild, nullptr);
        EXPECT_EQ(Thing("O" + std::to_string(i) + "/C"), o->FChild);
    }
    // The lower-case o17 came last with Int = -1. It was refused as a duplicate, so the first O17
    // keeps its place and its value.
    EXPECT_EQ(Thing("O17")->FInt, 17);
    // A load has to close the cleanup it opened, or the nodes of the next parse would be tied to
    // this one.
    EXPECT_EQ(CurrentParseCleanup(), nullptr);
}

TEST_F(QDLObjectsTest, ErrorsInsideReductionsFailTheParseCleanly) {
    // Each literal or folded operation here has no valid value: 31 February, month 13, a zero
    // divisor, nine hex digits where eight fill 32 bits, 3000000000 in a 32-bit component. The
    // last three pass the 64-bit limit; -9223372036854775808 div -1 would be 2^63, the one
    // quotient of two 64-bit integers that does not fit.
    const char* bad[] = {
        "object A : TModelThing When = DATE[31, 2, 2004] end",
        "object A : TModelThing When = DATE[1, 13, 2004] end",
        "object A : TModelThing Int = 1 div 0 end",
        "object A : TModelThing Int = 5 % 0 end",
        "object A : TModelThing Int = 99999999999999999999 end",
        "object A : TModelThing Int = $123456789 end",
        "object A : TModelThing Cell = TRIPLEINT[1, 2, 3000000000] end",
        "object A : TModelThing Big = 9223372036854775808 end",
        "object A : TModelThing Big = 9223372036854775807 + 1 end",
        "object A : TModelThing Big = -9223372036854775808 div -1 end",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Load(std::string("\n") + text));
        EXPECT_EQ(FMessage.rfind("(2,", 0), 0u) << FMessage;  // line and offset of the failure
        EXPECT_EQ(FDb->FindObject("A"), nullptr);
        // A failed parse has to leave the shared parser state as a good one does. With the parsing
        // flag or the cleanup still set, the next text in this loop would start inside the parse
        // that failed.
        EXPECT_FALSE(TParserState::Global()->GetIsParsing());
        EXPECT_EQ(CurrentParseCleanup(), nullptr);
    }
    // The parser works again afterwards.
    ASSERT_TRUE(Load("object A : TModelThing Int = 1 end")) << FMessage;
    EXPECT_EQ(Thing("A")->FInt, 1);
}

TEST_F(QDLObjectsTest, ConstantsStayInTheirFile) {
    ASSERT_TRUE(Load("CONST N = 1 N = 2 end object A : TModelThing Int = N end")) << FMessage;
    // The first N keeps its value, as with duplicate objects, and the second is reported once
    // without stopping the load.
    EXPECT_EQ(Thing("A")->FInt, 1);
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_NE(Texts()[0].find("La constante : \"N\" est initialisée plusieurs fois."), std::string::npos);
    // Mood takes a name, so the text parses even though N means nothing here. If the constant had
    // outlived its text, the parser would have put the number 1 in its place.
    ASSERT_TRUE(Load("object B : TModelThing Mood = N end")) << FMessage;
    EXPECT_EQ(Thing("B")->FMood, TMood::Calm);  // N is an ordinary (unknown) name here
}

TEST_F(QDLObjectsTest, DatabaseLookupRules) {
    auto* x = XalNew<TModelThing>();
    auto* x2 = XalNew<TModelThing>();
    auto* abx = XalNew<TModelThing>();
    auto* ax = XalNew<TModelThing>();
    // Child refers to its object without owning it, so releasing x further down leaves abx alive
    // for its own release at the end.
    x->FChild = abx;
    FDb->AddObject("X", x);
    FDb->AddObject("A/B/X", abx);
    FDb->AddObject("A/X", ax);
    // From A/B the names A/B/X, A/X and X could all be meant. A bare X takes the top-level entry
    // even though A/B/X is closer, while ../X goes up one step from A/B and asks for A/X.
    EXPECT_EQ(FDb->FindInNamespace("X", "A/B").Get(), x);  // the top-level X first
    EXPECT_EQ(FDb->FindInNamespace("../X", "A/B").Get(), ax);
    EXPECT_EQ(FDb->FindObject("a/b/x"), abx);
    // The part after the dot is a property of the object before it. X is looked up in the
    // database, then its Child is read, so no entry called X.Child is needed.
    EXPECT_EQ(FDb->FindObject("X.Child"), abx);  // a member, nothing registered
    EXPECT_EQ(FDb->GetPathValue("X.Child.Int").AsInt(), 0);
    // The path is followed again at each call, so a change made directly to the object is seen by
    // the next lookup.
    abx->FInt = 12;
    EXPECT_EQ(FDb->GetPathValue("X.Child.Int").AsInt(), 12);

    // Newest registration wins; removing it uncovers the older one.
    FDb->AddObject("X", x2);
    EXPECT_EQ(FDb->FindObject("X"), x2);
    FDb->RemoveName("X");
    EXPECT_EQ(FDb->FindObject("X"), x);

    // Forgetting an object removes only its own entries.
    FDb->AddObject("X", x2);
    // Releasing an object withdraws its own entries wherever they stand. Here that is the older
    // entry, hidden by x2; leaving it would let a later RemoveName uncover a pointer to freed
    // memory.
    XalFree(x);  // the older entry of X goes; x2 keeps the name
    EXPECT_EQ(FDb->FindObject("X"), x2);
    FDb->RemoveName("X");
    EXPECT_EQ(FDb->FindObject("X"), nullptr);
    // With no top-level X left, the same bare name now falls through to A/B/X.
    EXPECT_EQ(FDb->FindInNamespace("X", "A/B").Get(), abx);
    // The entry of x2 was already removed by name, so its release has nothing left to withdraw.
    // The objects were made by this test and are released by it.
    XalFree(x2);
    EXPECT_EQ(FDb->FindObject("X"), nullptr);
    XalFree(abx);
    XalFree(ax);
}

TEST_F(QDLObjectsTest, NamespacesAreMatchedByWholeSteps) {
    std::vector<TModelThing*> made;
    // GUI and UI2 contain the letters UI without being that step, so a match on part of a name
    // would catch them. The dot in U.I and the brackets in M(3) would have a special meaning if
    // the names were used as patterns.
    for (const char* n : {"UI/A", "UI/A/B", "ui/c", "GUI/x", "UI2/y", "U.I/z", "M(3)/w"}) {
        made.push_back(XalNew<TModelThing>());
        FDb->AddObject(n, made.back());
    }
    TNewList* flat = FDb->ListNamespace("UI", false);
    EXPECT_EQ(flat->GetCount(), 2);  // UI/A and ui/c
    // The caller releases the list it is given. The objects in it are not released with it, as the
    // lookups below still find them.
    XalFree(flat);
    TNewList* deep = FDb->ListNamespace("UI", true);
    // The recursive listing adds UI/A/B to the two direct members.
    EXPECT_EQ(deep->GetCount(), 3);
    XalFree(deep);
    TNewStringList* subs = FDb->ListSubNamespaces("UI", false);
    ASSERT_EQ(subs->GetCount(), 0);  // non-recursive entries hold no deeper step
    XalFree(subs);

    // Read as a pattern, U.I would not be limited to the literal dot. UI/A must still be there
    // after this call.
    FDb->RemoveNamespace("U.I");
    EXPECT_EQ(FDb->FindObject("U.I/z"), nullptr);
    EXPECT_NE(FDb->FindObject("UI/A"), nullptr);
    FDb->RemoveNamespace("M(3)");
    EXPECT_EQ(FDb->FindObject("M(3)/w"), nullptr);
    // Case is ignored here too, and the removal goes down through the deeper steps, so UI/A/B
    // disappears with UI/A.
    FDb->RemoveNamespace("ui");
    EXPECT_EQ(FDb->FindObject("UI/A"), nullptr);
    EXPECT_EQ(FDb->FindObject("UI/A/B"), nullptr);
    EXPECT_NE(FDb->FindObject("GUI/x"), nullptr);
    EXPECT_NE(FDb->FindObject("UI2/y"), nullptr);
    // RemoveNamespace drops names and leaves the objects alive, so each one is still released
    // here. GUI/x and UI2/y were still registered and go with their objects, which is why the
    // table ends empty.
    for (TModelThing* o : made) XalFree(o);
    EXPECT_EQ(FDb->GetContent()->Count(), 0u);
}

TEST_F(QDLObjectsTest, NamespaceDeclarationPrefixesNames) {
    ASSERT_TRUE(Load("NAMESPACE PUBLIC Game/Units object Tank : TModelThing Int = 3 object Gun : TModelThing end end")) << FMessage;
    EXPECT_NE(FDb->FindObject("Game/Units/Tank"), nullptr);
    // The namespace comes first, then the path of enclosing objects, so Gun inside Tank is
    // Game/Units/Tank/Gun.
    EXPECT_NE(FDb->FindObject("Game/Units/Tank/Gun"), nullptr);
}

TEST_F(QDLObjectsTest, InMemoryNodesWriteTheirText) {
    auto* header = XalNew<TMemQDLHeaderContent>();
    // The encoder takes year, month, day, while the text writes the day first: 2004, 3, 5 comes
    // out as DATE[5, 3, 2004, 12, 0, 0].
    header->Date = EncodeQDLDate(2004, 3, 5, 12, 0, 0, 0);
    header->Version = 1.5f;
    header->Comment = "Test";
    header->Authors->Add("A");
    header->Authors->Add("B");
    auto* lines = XalNew<TNewStringList>();
    header->WriteText(lines);
    const std::vector<std::string> want = {"HEADER", "\tDATE = DATE[5, 3, 2004, 12, 0, 0]", "\tVERSION = 1.5",
                                           "\tCOMMENTAIRE = 'Test'", "\tAUTEURS = STRINGLIST['A', 'B']", "END", ""};
    // Asserted before the loop, which reads as many lines as are wanted. The empty string at the
    // end counts as a line of its own.
    ASSERT_EQ(lines->GetCount(), int(want.size()));
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(lines->GetString(int(i)), want[i]);
    lines->Clear();
    auto* ns = XalNew<TMemQDLNamespace>();
    // The value 1 is written as PRIVATE.
    ns->Visibility = 1;
    ns->Name = "Interface";
    ns->WriteText(lines);
    EXPECT_EQ(lines->GetString(0), "NAMESPACE PRIVATE Interface");

    // A held node survives as many releases as its hold count.
    ns->SetHoldCount(2);
    {
        TXalReleaseSpy spy(ns);
        XalFree(ns);
        XalFree(ns);
        // Checked through the spy first: a node gone too early must fail here, not be read.
        EXPECT_FALSE(spy.Released());
        if (!spy.Released()) {
            EXPECT_EQ(ns->GetHoldCount(), 0);
            XalFree(ns);
            EXPECT_TRUE(spy.Released());
        }
    }
    XalFree(header);
    XalFree(lines);
}

TEST_F(QDLObjectsTest, GroupPrototypeBuildsNothingAndWritesItsText) {
    const std::string text = "GroupPrototype = [A, B] object G1 : TModelThing Int = 1 end end";
    ASSERT_TRUE(Load(text)) << FMessage;
    // The text is valid and loads, but the object written inside the group is a description and
    // not something to build. It gets no name in the database and no place among the loaded
    // objects.
    EXPECT_EQ(FDb->FindObject("G1"), nullptr);
    EXPECT_TRUE(FInstance->LoadedObjects.empty());

    // The node's text, read from the document before the parse's nodes go.
    BeginParseCleanup();
    auto* result = XalNew<TParseResultInfo>();
    // The parser is called directly because the check needs the document itself. Its nodes last
    // until EndParseCleanup, so the text is written and copied into plain strings before that
    // call.
    ASSERT_TRUE(TQDLParser::Global()->ParseQDLText(text, result, nullptr));
    auto* doc = dynamic_cast<TMemQDL*>(result->Document);
    ASSERT_TRUE(doc && doc->GetNodeList()->GetCount() == 1);
    auto* g = dynamic_cast<TMemQDLGroupPrototype*>(doc->GetNodeList()->GetItem(0));
    ASSERT_NE(g, nullptr);
    auto* lines = XalNew<TNewStringList>();
    g->WriteText(lines);
    std::vector<std::string> got;
    for (int i = 0; i < lines->GetCount(); ++i) got.push_back(lines->GetString(i));
    // The names A and B come back as quoted strings, and the nested object is written line by line
    // with its own end before the group's.
    EXPECT_EQ(got, (std::vector<std::string>{"GroupPrototype = ['A', 'B']", "object G1: TModelThing", "Int = 1", "end", "end"}));
    XalFree(lines);
    XalFree(result);
    EndParseCleanup();
}

TEST_F(QDLObjectsTest, ListsReplacedThroughOwningSettersGoOnce) {
    // The model's own node classes release the list they replace in their setters; the
    // loader must not release it a second time.
    ASSERT_TRUE(Load("object Z : TMemAnyList AnyList = [1, 2] AnyList = [3] end\n"
                     "object C : TMemQDLObjectContent ElementList = [1] end\n"))
        << FMessage;
    // The model's node classes can be named as types in a text, so they are built and registered
    // like other objects and their lists are set by property assignments.
    auto* z = dynamic_cast<TMemAnyList*>(FDb->FindObject("Z"));
    ASSERT_TRUE(z && z->GetAnyList());
    ASSERT_EQ(z->GetAnyList()->GetCount(), 1);
    // The values data gave are the lists' own: they go with them.
    auto* c = dynamic_cast<TMemQDLObjectContent*>(FDb->FindObject("C"));
    ASSERT_TRUE(c && c->GetElementList());
    EXPECT_EQ(c->GetElementList()->GetCount(), 1);
}

TEST_F(QDLObjectsTest, VertexTextRoundTripKeepsBits) {
    auto* v = XalNew<TXALBVertex>();
    // Patterns that a trip through decimal floats would disturb: a NaN with a payload, negative
    // zero, the smallest denormal as the word 1, all bits set, and the smallest normal float,
    // 0x00800000. Ordinary values such as 1.0 and zero stand beside them.
    const uint32_t words[8] = {0x7FC00001u, 0x80000000u, 0x3F800000u, 0, 0xDEADBEEFu, 1, 0xFFFFFFFFu, 0x00800000u};
    std::memcpy(v->FValue, words, sizeof words);
    const std::string text = "object A : TModelThing Corner = " + v->GetAsQDLText() + " end";
    XalFree(v);
    ASSERT_TRUE(Load(text)) << FMessage;
    // The raw memory is compared, since a comparison of floats would fail on the NaN words and
    // would accept positive zero in place of negative.
    EXPECT_EQ(std::memcmp(Thing("A")->FVertex, words, sizeof words), 0);
}

}  // namespace

// Nested groups build dotted names, so Black is reached as Colors.Dark.Black, written here without
// regard to case. Such a name is tried among the groups before it is taken for an object and its
// property.
TEST_F(QDLObjectsTest, SemanticGroupsNameValuesAheadOfEverythingElse) {
    ASSERT_TRUE(Load("GROUPE_SEMANTIQUE Colors\n"
                     "  Red = 1\n"
                     "  GROUPE_SEMANTIQUE Dark Black = 7 Label = 'night' end\n"
                     "  Red = 2\n"
                     "end\n"
                     "object Other : TModelThing Int = 4 end\n"
                     "object A : TModelThing\n"
                     "  Int = colors.dark.black\n"
                     "  Big = Colors.Red * 10\n"
                     "  Float = Colors.Red + Other.Int\n"
                     "  Text = Colors.Dark.Label\n"
                     "  Items = [Colors.Red, Colors.Red]\n"
                     "end\n"))
        << FMessage;
    // The duplicate is reported once; the first value stays.
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_NE(Texts()[0].find("Dans le corps du groupe semantique : Colors\rLe symbol : \"Red\" est initialisé plusieurs fois."),
              std::string::npos)
        << Texts()[0];
    TModelThing* a = Thing("A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->FInt, 7);
    EXPECT_EQ(a->FBig, 10);             // folded while parsing
    // Colors.Red is 1 and Other.Int is 4. The second is a property of a built object, so the sum
    // has to wait for the build.
    EXPECT_DOUBLE_EQ(a->FFloat, 5.0);   // evaluated while building: group first, then the database
    EXPECT_EQ(a->FText, "night");
    // Every use gets its own copy of the value.
    ASSERT_TRUE(a->FItems && a->FItems->GetCount() == 2);
    auto* r0 = dynamic_cast<TXALBInteger*>(a->FItems->GetItem(0));
    auto* r1 = dynamic_cast<TXALBInteger*>(a->FItems->GetItem(1));
    ASSERT_TRUE(r0 && r1);
    // Both items come from Colors.Red. If they were one object, the list and the group would each
    // release it.
    EXPECT_NE(r0, r1);
    EXPECT_EQ(r0->FValue, 1);

    // The groups lead the file's top-level objects, and the file depends on them.
    std::vector<std::string> names;
    for (TSuperXalObject* o : FInstance->TopLevelObjects)
        if (auto* g = dynamic_cast<TGroupeSemantique*>(o)) names.push_back(g->GSName);
    // Names are stored in capitals and with their full path, in the order of the text. The second
    // Red adds no entry, so there are three.
    EXPECT_EQ(names, (std::vector<std::string>{"COLORS.RED", "COLORS.DARK.BLACK", "COLORS.DARK.LABEL"}));
    ASSERT_TRUE(dynamic_cast<TGroupeSemantique*>(FInstance->TopLevelObjects[0]));
    EXPECT_EQ(FInstance->GetDependencyPacket()->GetSemanticGroups()->GetCount(), 3);
    EXPECT_GE(FInstance->GetDependencyPacket()->GetDatabaseEntries()->GetCount(), 1);  // Other

    // Releasing a group takes it out of the table.
    TQDLGroupeSemantiqueTable* table = TQDLGroupeSemantiqueTable::Global();
    ASSERT_NE(table->Find("Colors.Red"), nullptr);
    // The groups are released by the test, and the list is cleared straight after, so that no
    // later step on the instance meets pointers to released groups.
    for (TSuperXalObject* o : FInstance->TopLevelObjects)
        if (dynamic_cast<TGroupeSemantique*>(o)) XalFree(o);
    FInstance->TopLevelObjects.clear();
    EXPECT_EQ(table->Find("Colors.Red"), nullptr);

    // A text that fails to parse leaves no group behind.
    EXPECT_FALSE(Load("GROUPE_SEMANTIQUE Broken X = 1 end object"));
    EXPECT_EQ(table->Find("Broken.X"), nullptr);
    EXPECT_TRUE(FInstance->TopLevelObjects.empty());
}

TEST_F(QDLObjectsTest, SemanticGroupTableLooksUpThroughNamespacesAndAliases) {
    TQDLGroupeSemantiqueTable* table = TQDLGroupeSemantiqueTable::Ensure();
    auto value = [](int32_t v) {
        auto* i = XalNew<TMemXALBInteger>();
        i->FValue = v;
        return i;
    };
    auto alias = [](const char* name) {
        auto* n = XalNew<TMemQDLName>();
        n->Name = name;
        return n;
    };
    // A group takes the namespace that is current when it is made. The same name G.X can thus
    // exist twice: inA stands under A, while top is made after the pop and stands at the top
    // level.
    FDb->PushNamespace("A");
    auto* inA = XalNew<TGroupeSemantique>(value(1), "f.qdl", "G.X");
    auto* onlyInA = XalNew<TGroupeSemantique>(value(3), "f.qdl", "H.Y");
    FDb->PopNamespace();
    auto* top = XalNew<TGroupeSemantique>(value(2), "f.qdl", "G.X");
    // L.A names L.B and L.B names L.A, a closed loop for the lookup further down. P.Y is the plain
    // case, an alias whose target is a real value.
    auto* loopA = XalNew<TGroupeSemantique>(alias("L.B"), "f.qdl", "L.A");
    auto* loopB = XalNew<TGroupeSemantique>(alias("L.A"), "f.qdl", "L.B");
    auto* toTop = XalNew<TGroupeSemantique>(alias("G.X"), "f.qdl", "P.Y");
    FDb->PushNamespace("A");
    FDb->PushNamespace("B");
    // A/B/G.X, then G.X at the top, then A/G.X.
    EXPECT_EQ(table->Find("g.x"), top);
    EXPECT_EQ(table->Find("H.Y"), onlyInA);
    FDb->PopNamespace();
    // Now A is the current namespace and is asked first, so its own G.X hides the top one. The
    // same name gives another group than one step deeper.
    EXPECT_EQ(table->Find("G.X"), inA);
    FDb->ClearNamespaceContext();
    EXPECT_EQ(table->Find("G.X"), top);
    // H.Y was made under A. With no namespace in force, just the top level is searched.
    EXPECT_EQ(table->Find("H.Y"), nullptr);
    EXPECT_EQ(table->Find("P.Y"), top);  // an alias stands for its group
    // A loop of aliases ends instead of running for ever.
    TSuperXalObject* l = table->Find("L.A");
    // Either group of the loop is accepted: what matters is that the lookup returns, not the point
    // at which it stops.
    EXPECT_TRUE(l == loopA || l == loopB);
    for (TGroupeSemantique* g : {inA, onlyInA, top, loopA, loopB, toTop}) XalFree(g);  // each with its value
    EXPECT_EQ(table->Find("G.X"), nullptr);
}

TEST_F(QDLObjectsTest, PrototypeCopiesWhatItsPropertiesOwnAndSharesWhatTheyReferTo) {
    ASSERT_TRUE(Load("object Shared : TModelThing Int = 1 end\n"
                     "object Base : TModelThing Int = 3 Child = object : TModelThing Int = 8 end Owner = Shared\n"
                     "  Part = object : TModelThing Int = 9 Owner = Shared end end\n"))
        << FMessage;
    // Set after the first load and before the second, so it can affect the load of Copy but not
    // that of Base and Shared.
    FInstance->SharedNames.push_back("Shared");
    ASSERT_TRUE(Load("object Copy : prototype(Base) Int = 4 end\n")) << FMessage;
    TModelThing* base = Thing("Base");
    TModelThing* copy = Thing("Copy");
    ASSERT_TRUE(base && copy && base->FPart && copy->FPart);
    EXPECT_EQ(copy->FInt, 4);
    EXPECT_EQ(base->FInt, 3);
    // Child and Owner refer to their objects: the copy refers to the same ones. Part owns its
    // object: the copy gets its own.
    EXPECT_EQ(copy->FChild, base->FChild);
    // Both objects refer to the very same Shared, compared here by pointer. A copy with equal
    // fields would not pass.
    EXPECT_EQ(copy->FOwner, Thing("Shared"));
    EXPECT_NE(copy->FPart, base->FPart);
    // The copied part has the value 9 of the original, and its own Owner still refers to Shared.
    // The rule for owned and referred objects thus holds inside the copy as well.
    EXPECT_EQ(copy->FPart->FInt, 9);
    EXPECT_EQ(copy->FPart->FOwner, Thing("Shared"));
    // The copy depends on the prototype and on the listed object.
    EXPECT_EQ(FInstance->GetDependencyPacket()->GetDatabaseEntries()->GetCount(), 2);
}

TEST_F(QDLObjectsTest, PrototypeFromASemanticGroupCopiesItsBodyFirst) {
    ASSERT_TRUE(Load("GROUPE_SEMANTIQUE Kinds Soldier = object : TModelThing Int = 5 Text = 'pike' end end\n"
                     "object O : prototype(Kinds.Soldier) Text = 'sword' end\n"))
        << FMessage;
    TModelThing* o = Thing("O");
    ASSERT_NE(o, nullptr);
    // The body of the group's object is carried out first and the assignments of O after it. Int
    // stays 5, while sword replaces pike.
    EXPECT_EQ(o->FInt, 5);
    EXPECT_EQ(o->FText, "sword");
    // The groups are released here as well, and the list is emptied so that it keeps no pointers
    // to them.
    for (TSuperXalObject* g : FInstance->TopLevelObjects)
        if (dynamic_cast<TGroupeSemantique*>(g)) XalFree(g);
    FInstance->TopLevelObjects.clear();
}

TEST_F(QDLObjectsTest, ForwardReferencesInListsAndMapsAreCorrectedOnceTheFileIsBuilt) {
    ASSERT_TRUE(Load("object A : TModelThing\n"
                     "  Items = [Later, nil, Other, object Made : prototype(Proto) Int = 3 end]\n"
                     "  Dico = MAP[('k', Later)]\n"
                     "end\n"
                     "object Other : TModelThing end\n"
                     "object Later : TModelThing end\n"
                     "object Proto : TModelThing Text = 'p' end\n"))
        << FMessage;
    TModelThing* a = Thing("A");
    ASSERT_TRUE(a && a->FItems && a->FMap);
    ASSERT_EQ(a->FItems->GetCount(), 4);
    // Later, Other and Proto all come after A in the text, so the three items that wait for them
    // are null, like the nil item.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(a->FItems->GetItem(i), nullptr) << i;
    // Three correctors: the name, the object node and the map value; nil gets none.
    EXPECT_EQ(FInstance->GetCorrectorCount(), 4);
    EXPECT_TRUE(FInstance->ResolveCorrectors().empty());
    EXPECT_EQ(a->FItems->GetItem(0), Thing("Later"));
    EXPECT_EQ(a->FItems->GetItem(1), nullptr);
    EXPECT_EQ(a->FItems->GetItem(2), Thing("Other"));
    auto* made = dynamic_cast<TModelThing*>(a->FItems->GetItem(3));
    ASSERT_NE(made, nullptr);
    // Made could not be built until Proto existed, so it is built during the resolve: first the
    // prototype's Text, then its own Int. It still gets the name A/Made, so the place where it was
    // written is remembered.
    EXPECT_EQ(made->FText, "p");
    EXPECT_EQ(made->FInt, 3);
    EXPECT_EQ(Thing("A/Made"), made);
    EXPECT_EQ(a->FMap->Find("k"), Thing("Later"));
}

TEST_F(QDLObjectsTest, CorrectorsOfAReleasedListWriteNothing) {
    // The first list is released when the second replaces it; its pending item must not be
    // written into freed memory, and the name stays unreported since nothing waits for it.
    ASSERT_TRUE(Load("object A : TModelThing Items = [Missing] Items = [Missing2] end")) << FMessage;
    TModelThing* a = Thing("A");
    ASSERT_TRUE(a && a->FItems);
    // The names returned are those still wanted and not found. Missing2 belongs to the list that A
    // holds, so it is reported; Missing has no list left to go into.
    EXPECT_EQ(FInstance->ResolveCorrectors(), (std::vector<std::string>{"Missing2"}));
    ASSERT_TRUE(Load("object B : TModelThing Items = [Absent] end")) << FMessage;
    // The list is released by the test itself and not by a second assignment. Its waiting item has
    // to be dropped all the same, so Absent is not reported.
    XalFreeAndNil(Thing("B")->FItems);
    EXPECT_TRUE(FInstance->ResolveCorrectors().empty());
}


namespace {
TEST_F(QDLObjectsTest, LoadingATextAgainUsesNoMoreObjectMemory) {
    // What a load makes either goes with its objects and groups or with the parse's nodes.
    const char* texts[] = {
        "CONST X = 1 Y = 'abc' end object A : TModelThing Int = X Text = Y end",
        "GROUPE_SEMANTIQUE G X = 1 GROUPE_SEMANTIQUE H Y = 'abc' end end object A : TModelThing Int = G.X * 2 end",
        "GROUPE_SEMANTIQUE G X = 1 end object",  // fails to parse
        "CONST C = 1 end GROUPE_SEMANTIQUE G A = C B = C end object A : TModelThing Int = G.A + G.B end",
        "CONST C = 2 end GROUPE_SEMANTIQUE G S = object : TModelThing Int = C Items = [C, 'x'] end end "
        "object A : prototype(G.S) Text = 'a' end",
        "object B : TModelThing Int = 1 end object A : prototype(B) Items = [B, Later, 'x'] Dico = MAP[('k', B)] end",
        "object B : TModelThing Int = 2 end object A : TModelThing Child = B Child = inherited Int = 3 end end",
        "object A : TModelThing Int = Missing.Int + 1 Owner = Nowhere end",
        "object A : TModelThing Items = [object : Unknown Int = 1 end, object P : prototype(Later) end] end "
        "object Later : TModelThing end",
    };
    // One complete life of a load: read, resolve, release the objects that no container owns,
    // release the groups, and last the instance, whose lists both loops read. The result of
    // LoadQDLText is not looked at, since one of the texts is meant to fail.
    auto cycle = [](const char* text) {
        auto* inst = XalNew<TQDLLoadInstance>();
        std::string message;
        LoadQDLText(text, inst, &message);
        inst->ResolveCorrectors();
        for (TSuperXalObject* o : inst->LoadedObjects)
            if (!inst->IsOwnedByContainer(o)) XalFree(o);
        for (TSuperXalObject* o : inst->TopLevelObjects)
            if (dynamic_cast<TGroupeSemantique*>(o)) XalFree(o);
        XalFree(inst);
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        // A first round outside the measurement lets whatever is made once and kept settle, so
        // that it does not count as growth.
        cycle(text);
        const size_t before = GetHeapStatistics(1).Allocated;
        for (int i = 0; i < 5; ++i) cycle(text);
        // The figure has to match exactly after five more rounds, so even one small object left
        // behind by each load is noticed.
        EXPECT_EQ(GetHeapStatistics(1).Allocated, before);
    }
}
}  // namespace

namespace {

// What a text made of object A, and what it said.
struct TOutcome {
    // The values stay at these defaults when no A was built, so a failed parse shows as Parsed
    // false, zeros and an empty text.
    bool Parsed = false;
    std::string ParseMessage;
    int32_t Int = 0;
    int64_t Big = 0;
    double Float = 0;
    std::string Text;
    bool Flag = false;
    std::vector<std::string> Texts;
};

class QDLOperatorsTest : public QDLObjectsTest {
protected:
    // M holds one operand of every kind the operators take.
    void SetUp() override {
        // The base fixture prepares the database that the load of M needs, so it runs first.
        QDLObjectsTest::SetUp();
        ASSERT_TRUE(Load("object M : TModelThing Int = -7 Big = 4294967296 Float = 2.5 Text = 'ab' Flag = TRUE end"))
            << FMessage;
    }

    // Loads an A with the given assignments, copies its fields and takes the name away again, so
    // that the next run can build a new one. The dialogs are cleared at the start, so Texts holds
    // the messages of this run alone. M is left in place for the runs that follow.
    TOutcome Run(const std::string& body) {
        FDialogs.Headless.ClearShown();
        TOutcome r;
        r.Parsed = Load("object A : TModelThing " + body + " end");
        r.ParseMessage = FMessage;
        if (TModelThing* a = Thing("A")) {
            r.Int = a->FInt;
            r.Big = a->FBig;
            r.Float = a->FFloat;
            r.Text = a->FText;
            r.Flag = a->FFlag;
            FDb->RemoveName("A");
        }
        r.Texts = Texts();
        return r;
    }
};

struct TOperandKind {
    const char* Literal;
    const char* Member;  // the same value, read from M
};

// Each literal equals the property of M beside it, as SetUp writes it. The two have to be changed
// together, or the literal and the member runs would no longer compute the same thing.
const TOperandKind kOperands[] = {
    {"-7", "M.Int"}, {"4294967296", "M.Big"}, {"2.5", "M.Float"}, {"'ab'", "M.Text"}, {"TRUE", "M.Flag"},
};

// Every operator over every pair of operand kinds, assigned to a property of each kind: written
// with literals (folded by the parser) and with either operand naming a member (evaluated while
// building), it sets the same values and says the same things. An error the parser meets fails
// its parse; the build gives the same text for the assignment it fails.
TEST_F(QDLOperatorsTest, LiteralsAndMembersGiveTheSameResultsAndMessages) {
    // Seven operators over five kinds on each side make 175 expressions. Each runs three times:
    // with literals, with a member on the left and with a member on the right.
    const char* binary[] = {"+", "-", "*", "div", "%", "and", "or"};
    // The expression goes into five properties of different types in one text, so its conversion
    // to each of them is compared too, with the refusals it causes.
    auto body = [](const std::string& e) {
        return "Int = " + e + " Big = " + e + " Float = " + e + " Text = " + e + " Flag = " + e;
    };
    // It returns nothing because the ASSERT macros leave a function with a plain return. The first
    // argument has to be the run with literals, as it decides which comparison applies.
    auto same = [](const TOutcome& literal, const TOutcome& member) {
        if (!literal.Parsed) {
            // "... n'est pas affectee : <why>" for each property, <why> being the parse's message.
            ASSERT_TRUE(member.Parsed) << member.ParseMessage;
            // A member is unknown to the parser, so the text parses and the operation fails later,
            // once for each of the five assignments.
            ASSERT_EQ(member.Texts.size(), 5u);
            for (const std::string& t : member.Texts) {
                const size_t at = t.find("n'est pas affectee : ");
                ASSERT_NE(at, std::string::npos) << t;
                // 21 is the length of the phrase searched for above, so what remains is the
                // reason. It is sought inside the parse message and not compared with it, because
                // that message also carries the place of the failure.
                EXPECT_NE(literal.ParseMessage.find(t.substr(at + 21)), std::string::npos) << literal.ParseMessage << "\n" << t;
            }
            return;
        }
        ASSERT_TRUE(member.Parsed) << member.ParseMessage;
        EXPECT_EQ(member.Int, literal.Int);
        EXPECT_EQ(member.Big, literal.Big);
        // Compared exactly and without a tolerance: folding and building have to reach the same
        // double.
        EXPECT_EQ(member.Float, literal.Float);
        EXPECT_EQ(member.Text, literal.Text);
        EXPECT_EQ(member.Flag, literal.Flag);
        EXPECT_EQ(member.Texts, literal.Texts);
    };
    int failedParses = 0;
    for (const char* op : binary)
        for (const TOperandKind& a : kOperands)
            for (const TOperandKind& b : kOperands) {
                const std::string lit = std::string(a.Literal) + " " + op + " " + b.Literal;
                SCOPED_TRACE(lit);
                const TOutcome literal = Run(body(lit));
                failedParses += !literal.Parsed;
                same(literal, Run(body(std::string(a.Member) + " " + op + " " + b.Literal)));
                same(literal, Run(body(std::string(a.Literal) + " " + op + " " + b.Member)));
            }
    for (const TOperandKind& a : kOperands) {
        SCOPED_TRACE(std::string("not ") + a.Literal);
        same(Run(body(std::string("not ") + a.Literal)), Run(body(std::string("not ") + a.Member)));
    }
    // Operands of unsuitable types do not count here. They raise a dialog and the parse goes on;
    // the product 2^64 is what makes it fail.
    EXPECT_EQ(failedParses, 1);  // 4294967296 * 4294967296 leaves 64 bits
}

// What the operators give, on literals and on members alike.
TEST_F(QDLOperatorsTest, ResultsOfTheOperators) {
    // Check runs on both forms of a case, so an expected message has to be the same whether the
    // operands were written out or read from M. Operators follow the usual signs: -7 div 2 is -3,
    // and 4294967296 % -7 keeps the sign of the dividend.
    const struct {
        const char* Body;  // L and R stand for the operands, written as in Literal or as in Member
        const char* Left;
        const char* Right;
        std::function<void(const TOutcome&)> Check;
    } cases[] = {
        {"Big = L * R", "4294967296", "2", [](const TOutcome& o) { EXPECT_EQ(o.Big, 8589934592LL); }},
        {"Int = L % R", "-7", "2", [](const TOutcome& o) { EXPECT_EQ(o.Int, -1); }},
        {"Int = L div R", "-7", "2", [](const TOutcome& o) { EXPECT_EQ(o.Int, -3); }},
        {"Big = L + R", "4294967296", "-7", [](const TOutcome& o) { EXPECT_EQ(o.Big, 4294967289LL); }},
        {"Big = L % R", "4294967296", "-7", [](const TOutcome& o) { EXPECT_EQ(o.Big, 4294967296LL % -7); }},
        {"Float = L - R", "-7", "2.5", [](const TOutcome& o) { EXPECT_DOUBLE_EQ(o.Float, -9.5); }},
        {"Float = L div R", "2.5", "-7", [](const TOutcome& o) { EXPECT_DOUBLE_EQ(o.Float, 2.5 / -7); }},
        {"Text = L + R", "'ab'", "'ab'", [](const TOutcome& o) { EXPECT_EQ(o.Text, "abab"); }},
        {"Flag = L and not R", "TRUE", "TRUE", [](const TOutcome& o) { EXPECT_FALSE(o.Flag); }},
        {"Flag = L or R", "FALSE", "TRUE", [](const TOutcome& o) { EXPECT_TRUE(o.Flag); }},
        // A 32-bit sum that leaves 32 bits is refused by a 32-bit property, never wrapped.
        {"Int = L + R Text = 'after'", "2147483647", "-7 * -1 - 6", [](const TOutcome& o) {
             // -7 * -1 - 6 is 1, so the sum is 2147483648, one more than a 32-bit property can
             // hold. It is computed in full and refused at the assignment, which leaves Int at 0
             // and lets Text go through.
             EXPECT_EQ(o.Int, 0);
             EXPECT_EQ(o.Text, "after");
             ASSERT_EQ(o.Texts.size(), 1u);
             EXPECT_NE(o.Texts[0].find("la valeur [2147483648] est hors limites"), std::string::npos) << o.Texts[0];
         }},
        {"Int = L % R", "-7", "2.5", [](const TOutcome& o) {
             ASSERT_EQ(o.Texts.size(), 1u);
             EXPECT_EQ(o.Texts[0], "Modulo de deux types non compatibles !");
         }},
        {"Flag = L and R", "-7", "TRUE", [](const TOutcome& o) {
             ASSERT_EQ(o.Texts.size(), 1u);
             EXPECT_EQ(o.Texts[0], "AND entre deux types non compatibles !");
         }},
        {"Text = L - R", "'ab'", "2.5", [](const TOutcome& o) {
             ASSERT_EQ(o.Texts.size(), 1u);
             // The message quotes the values and types of the operands. For the member run this
             // means that M.Text is shown as the 'ab' it holds and not by its path.
             EXPECT_EQ(o.Texts[0], "Combinaison de deux types non compatibles: : ['ab'] de type [TXALBString]-[2.5] de type "
                                   "[TXALBExtended]");
         }},
    };
    // Finds the property of M that holds a literal by comparing the spelling. 4294967296 becomes
    // M.Big, while 2 or FALSE has no row and is used as written, so a case can mix one member with
    // one literal.
    auto member = [](const std::string& literal) -> std::string {
        for (const TOperandKind& k : kOperands)
            if (literal == k.Literal) return k.Member;
        return literal;  // no member holds it: stays written
    };
    auto fill = [](std::string body, const std::string& l, const std::string& r) {
        body.replace(body.find('L'), 1, l);
        body.replace(body.find('R'), 1, r);
        return body;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Body + std::string(" with ") + c.Left + ", " + c.Right);
        const TOutcome literal = Run(fill(c.Body, c.Left, c.Right));
        // A type error still parses and is told by a dialog, so the cases that expect a message
        // pass this line as well.
        ASSERT_TRUE(literal.Parsed) << literal.ParseMessage;
        c.Check(literal);
        c.Check(Run(fill(c.Body, member(c.Left), member(c.Right))));
    }
    // A 64-bit member reads whole.
    const TOutcome copy = Run("Big = M.Big");
    EXPECT_EQ(copy.Big, 4294967296LL);
    EXPECT_TRUE(copy.Texts.empty()) << copy.Texts.front();
}


// An operation on members is kept as a node until the build; written back as text, it reads
// back to the same values.
TEST_F(QDLOperatorsTest, OperationsOnMembersWriteTextThatReadsBack) {
    // Each expression reads a member, which keeps the parser from folding it to a number and
    // leaves an operation to be written back.
    const std::string text = "object A : TModelThing Int = M.Int % 3 Flag = not M.Flag or M.Flag Big = M.Big div 2 end";
    // Opened before the parse and closed after the text is written, because the document's nodes
    // are released with it. Later steps use the string alone.
    BeginParseCleanup();
    auto* result = XalNew<TParseResultInfo>();
    ASSERT_TRUE(TQDLParser::Global()->ParseQDLText(text, result, nullptr));
    auto* doc = dynamic_cast<TMemQDL*>(result->Document);
    ASSERT_TRUE(doc && doc->GetNodeList()->GetCount() == 1);
    auto* lines = XalNew<TNewStringList>();
    dynamic_cast<TMemQDLBase*>(doc->GetNodeList()->GetItem(0))->WriteText(lines);
    // The lines joined, blanks collapsed.
    std::string written;
    // Each line is given a leading blank, and a blank is skipped at the start of the result or
    // after another blank. The comparison below therefore does not depend on line breaks or on
    // spaces used for indenting.
    for (int i = 0; i < lines->GetCount(); ++i)
        for (char ch : " " + lines->GetString(i))
            if (ch != ' ' || (!written.empty() && written.back() != ' ')) written += ch;
    XalFree(lines);
    XalFree(result);
    EndParseCleanup();
    EXPECT_EQ(written, "object A: TModelThing Int = M.Int % 3 Flag = not M.Flag or M.Flag Big = M.Big div 2 end");

    const size_t from = written.find("Int =");
    // Run adds the object line and the final end itself, so just the assignments are passed on:
    // from Int = up to the closing blank and end, which are 4 characters.
    const TOutcome o = Run(written.substr(from, written.size() - 4 - from));
    EXPECT_TRUE(o.Texts.empty()) << o.Texts.front();
    // M.Int is -7 and -7 % 3 is -1. For Flag, not applies to its own operand: (not TRUE) or TRUE
    // is true, where not (TRUE or TRUE) would be false, so the written text has kept the grouping.
    // Big is 4294967296 div 2, which is past 32 bits.
    EXPECT_EQ(o.Int, -1);
    EXPECT_TRUE(o.Flag);
    EXPECT_EQ(o.Big, 2147483648LL);
}

}  // namespace
