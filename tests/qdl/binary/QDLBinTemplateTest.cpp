// Templates in a file's binary: read back, they are the templates the text made, and objects
// made from them later come out the same.

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/containers/XalDico.h"
#include "qdl/QDLTestThing.h"
#include "qdl/binary/QDLBinFixture.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/binary/QDLBinFormat.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/model/MemQDLTemplate.h"
#include "qdl/model/QDLTables.h"

namespace {

class QDLBinTemplateTest : public QDLBinFixture {
protected:
    // One shape below builds its prototype from TModelThing, so that class must be known as well
    // as the TBinThing the base set-up is given.
    void SetUp() override {
        QDLBinFixture::SetUp();
        // A prototype's copy goes through every property the class has: one without extra lists.
        RegisterClassForQDL(TModelThing::StaticClass());
    }

    // Each template of the table: its key, its file and its text form.
    std::vector<std::string> TemplateTexts() {
        std::vector<std::string> r;
        TQDLTemplateTable* table = TQDLTemplateTable::Global();
        // A missing table answers the same as an empty one, so the tests can check for "no
        // templates" with empty() alone.
        if (!table || !table->GetDico()) return r;
        // The list is this method's to free, while the templates in it stay in the table.
        TNewList* all = table->GetDico()->GetObjectList();
        for (int i = 0; i < all->GetCount(); ++i) {
            auto* t = dynamic_cast<TMemQDLTemplate*>(all->GetItem(i));
            if (!t) continue;
            auto* lines = XalNew<TNewStringList>();
            t->WriteText(lines);
            // Key and file lead the text, so a template that came back under another name or file
            // would differ even with the same body.
            std::string text = t->GetKey() + " [" + t->GetFullFileName() + "]\n";
            for (int j = 0; j < lines->GetCount(); ++j) text += lines->GetString(j) + "\n";
            XalFree(lines);
            r.push_back(text);
        }
        XalFree(all);
        // Sorted so that the comparison does not depend on the order in which the table lists its
        // templates.
        std::sort(r.begin(), r.end());
        return r;
    }

    // Loads `text` as another file would, and answers the binary of what it built (which holds
    // every value of its objects); the objects are released.
    std::vector<uint8_t> LoadUser(const std::string& text, const std::string& ns = {}) {
        // Load and WriteLoaded work on FInstance, so the user text gets a temporary one. The first
        // file's instance, and with it the templates the text needs, stays loaded meanwhile.
        TQDLLoadInstance* own = FInstance;
        FInstance = XalNew<TQDLLoadInstance>();
        if (!ns.empty()) FDb->PushNamespace(ns);
        const bool ok = Load(text);
        // Popped before the result is checked, so a failed load leaves the namespace as it was
        // too.
        if (!ns.empty()) FDb->PopNamespace();
        // A non-fatal check: the lines below must still run to put FInstance back, and a fatal one
        // cannot be used in a function that returns a value.
        EXPECT_TRUE(ok) << FMessage;
        FInstance->ResolveCorrectors();
        // Written before the release, since the bytes are taken from the live objects.
        std::vector<uint8_t> bytes = WriteLoaded(ns);
        ReleaseLoadedText(FInstance);
        XalFree(FInstance);
        FInstance = own;
        return bytes;
    }
};

struct TTemplateShape {
    const char* Name;
    const char* Definitions;  // the file cached
    const char* User;         // a later file using its templates
};

// Most shapes make X with the defaults and Y with values of its own. In the first, X gets Int 5,
// Small 300 and Text 'dix', while Y gets -2, 1 and 'x'; B has no default, so both give it. In the
// shape with expressions the tree itself must survive, not a computed value: K = 2 gives Int 7 and
// K = 10 gives 31.
const TTemplateShape kShapes[] = {
    {"parameters, defaults and references to them",
     "template T [A = 5, B, C = 'dix'] : TBinThing Int = <A> Small = <B> Text = <C> Flag = TRUE end\n",
     "object X : Template(T) B = 300 end object Y : Template(T) A = -2 B = 1 C = 'x' Big = 5000000000 end"},
    {"lists, maps, string and number lists in the body",
     "template L [N = 3] : TBinThing Items = [1, 2.5, 'trois', [<N>, TRUE]] Names = STRINGLIST['a', '<N>'] "
     "Ints = INTEGERLIST[1, 2, 3] Singles = SINGLELIST[1.5, 2] Dico = MAP[('k', 1), ('m', 'v')] end\n",
     "object X : Template(L) end object Y : Template(L) N = 9 end"},
    {"nested objects, references and father links",
     "object Target : TBinThing Int = 1 end\n"
     "template N [WHO = Target] : TBinThing Child = <WHO> Owned = object : TBinThing Int = 4 Owner = father end "
     "Items = [object : TBinThing Text = 'item' end, Target] end\n",
     "object Other : TBinThing Int = 2 end object X : Template(N) end object Y : Template(N) WHO = Other end"},
    {"expressions and values of every literal kind",
     "template E [K = 2] : TBinThing Int = <K> * 3 + 1 Float = 1.25 * 4 Single = 0.5 Big = 9000000000 "
     "Position = VECTOR[1, 2, 3] Mood = Angry Text = 'a' + 'b' end\n",
     "object X : Template(E) end object Y : Template(E) K = 10 end"},
    {"a template derived from another, in one file",
     "template Base [A = 1] : TBinThing Int = <A> Small = 10 Text = 'base' end\n"
     "template Derived [B = 2] : Template(Base) Small = <B> end\n",
     "object X : Template(Derived) end object Y : Template(Derived) A = 7 B = 8 end"},
    {"a template over a prototype",
     "object Proto : TModelThing Int = 11 Text = 'proto' end\n"
     "template P [S = 3] : Prototype(Proto) Int = <S> Flag = TRUE end\n",
     "object X : Template(P) end object Y : Template(P) S = 4 Text = 'own' end"},
    {"an object of the file made from its template",
     "template T [A = 5] : TBinThing Int = <A> end object Here : Template(T) A = 6 end\n",
     "object X : Template(T) A = 8 end"},
};

TEST_F(QDLBinTemplateTest, TemplatesReadBackAsTheTextMadeThemAndBuildTheSameObjects) {
    for (const TTemplateShape& shape : kShapes) {
        SCOPED_TRACE(shape.Name);
        ASSERT_TRUE(Load(shape.Definitions)) << FMessage;
        FInstance->ResolveCorrectors();
        const std::vector<std::string> fromText = TemplateTexts();
        // Without this, a shape that made no template would pass the comparisons below with two
        // empty lists.
        ASSERT_FALSE(fromText.empty());
        const std::vector<uint8_t> binary = WriteLoaded();
        ASSERT_FALSE(binary.empty()) << "no binary written";
        const std::vector<uint8_t> userFromText = LoadUser(shape.User);
        // Written again after the templates were used. The binary read back is later rewritten
        // before any use, so equal bytes also show that building objects did not alter the
        // templates.
        const std::vector<uint8_t> fileFromText = WriteLoaded();

        // Everything made from the text goes first, so what the table holds after the read can
        // only come from the binary.
        ReleaseLoaded();
        EXPECT_TRUE(TemplateTexts().empty()) << "releasing the file releases its templates";

        const TQDLBinReadResult r = ReadBack(binary);
        ASSERT_FALSE(r.Stale) << r.Reason;
        EXPECT_EQ(TemplateTexts(), fromText);
        EXPECT_EQ(WriteLoaded(), fileFromText) << "the binary written again is the same";
        EXPECT_EQ(LoadUser(shape.User), userFromText);
        // Shapes reuse names such as T and X, so each must be gone before the next one loads.
        ReleaseLoaded();
        EXPECT_TRUE(TemplateTexts().empty());
    }
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(Texts().empty()) << Texts().front();
}

TEST_F(QDLBinTemplateTest, ATemplateReadInANamespaceIsFoundFromIt) {
    FDb->PushNamespace("Mod");
    ASSERT_TRUE(Load("template T [A = 5] : TBinThing Int = <A> end\n")) << FMessage;
    // Popped before the write, so the write and the read below depend on their "Mod" argument
    // alone. The user text is then loaded in Mod/Sub and names T without a prefix, which makes the
    // search go up to the enclosing namespace.
    FDb->PopNamespace();
    const std::vector<std::string> fromText = TemplateTexts();
    const std::vector<uint8_t> binary = WriteLoaded("Mod");
    const std::vector<uint8_t> user = LoadUser("object X : Template(T) A = 2 end", "Mod/Sub");
    ReleaseLoaded();

    ASSERT_FALSE(ReadBack(binary, "Mod").Stale);
    EXPECT_EQ(TemplateTexts(), fromText);
    EXPECT_EQ(LoadUser("object X : Template(T) A = 2 end", "Mod/Sub"), user);
    EXPECT_TRUE(Texts().empty());
}

// A damaged template record is refused as damaged, and leaves no template and no node behind
// (the sanitizer's leak check sees the nodes).
TEST_F(QDLBinTemplateTest, ADamagedTreeIsRefusedAndLeavesNothing) {
    // Objects stand on both sides of the template, so a refusal may come when some are already
    // built, and the read has to take those back too.
    ASSERT_TRUE(Load("object A : TBinThing Int = 1 end\n"
                     "template T [A = 5, B = [1, 'x', VECTOR[1, 2, 3]]] : TBinThing Int = <A> * 2 "
                     "Owned = object : TBinThing Text = 'in' end end\n"
                     "object Z : TBinThing Int = 2 end\n"))
        << FMessage;
    const std::vector<uint8_t> binary = WriteLoaded();
    ReleaseLoaded();
    // Every cut and every flipped byte of the template's record.
    int refused = 0;
    // Starts after the 12-byte header of three offsets, so the damage falls on the records and
    // dictionaries. Each byte is changed in two ways and the length stays the same.
    for (size_t at = 12; at < binary.size(); ++at)
        for (int change = 0; change < 2; ++change) {
            std::vector<uint8_t> bad = binary;
            // Inverts all the bits, 0x05 becoming 0xFA; the other change sets 0x7F, which in the
            // top byte of a 32-bit count makes it huge but still positive.
            if (change == 0) bad[at] ^= 0xFF;
            else bad[at] = 0x7F;
            const TQDLBinReadResult r = ReadBack(bad);
            // Some changes give another readable binary, for instance one with a different number,
            // so an accepted read is no failure; it only has to release completely below.
            if (r.Stale) {
                ++refused;
                EXPECT_TRUE(TemplateTexts().empty()) << "at byte " << at;
                EXPECT_EQ(FInstance->TopLevelObjects.size(), 0u);
            }
            ReleaseLoaded();
            EXPECT_TRUE(TemplateTexts().empty());
        }
    // The checks on refusal run only inside the branch above, so at least one refusal is needed
    // for them to mean something.
    EXPECT_GT(refused, 0);
}

TEST_F(QDLBinTemplateTest, ATemplateWhoseTreeHoldsWhatTheFormCannotCarryLeavesTheFileUncached) {
    ASSERT_TRUE(Load("template T [A = 5] : TBinThing Int = <A> end\n")) << FMessage;
    auto* t = dynamic_cast<TMemQDLTemplate*>(TQDLTemplateTable::Global()->Find("T"));
    ASSERT_NE(t, nullptr);
    // A default no text can give: an object of the data class.
    auto* odd = XalNew<TBinThing>();
    // Index 0 is A, the template's only parameter.
    t->NameListWithOptValue->PutObject(0, odd);
    EXPECT_TRUE(WriteLoaded().empty());
    // The slot is emptied before odd is freed, so the template does not keep a pointer to a freed
    // object when it is released at tear-down.
    t->NameListWithOptValue->PutObject(0, nullptr);
    XalFree(odd);
}

}  // namespace
