/*
 * Checks UTF-7 decoding, then the translation dictionary that can apply it, and last the index
 * that finds a dictionary file for a pair of languages. The dictionary reads its values through a
 * function slot in FoundationImports, which the test fills with a reader for its own value class
 * before the first lookup. Objects are set through their properties, as a load would do it, and
 * the containers adopt their items, so freeing the outer object is enough.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "foundation/containers/NewDicoEtranger.h"
#include "foundation/containers/NewList.h"
#include "foundation/containers/XalDico.h"
#include "foundation/object/XalException.h"
#include "foundation/text/XalUnicode.h"
#include "foundation/services/FoundationImports.h"

namespace {

std::u16string Utf7(const std::string& s) {
    std::u16string w;
    DecodeUTF7(s, w);
    return w;
}

// A stand-in for the data layer's typed value holding a wide text.
class TWideValue : public TSuperXalObject {
    XAL_CLASS(TWideValue, TSuperXalObject)
public:
    std::u16string Text;
};

TWideValue* Value(std::u16string t) {
    auto* v = XalNew<TWideValue>();
    v->Text = std::move(t);
    return v;
}

TDicoEtrangerEntry* Entry(const char* mother, const char* local, const char* file) {
    auto* e = XalNew<TDicoEtrangerEntry>();
    e->LangueMere = mother;
    e->LangueLocale = local;
    e->DicoQDLShortFilename = file;
    return e;
}

}  // namespace

XAL_IMPLEMENT_CLASS(TWideValue)

TEST(XalUnicode, DecodesUtf7) {
    // Inside a run each base64 digit gives 6 bits and each 16 bits make one character. "Jjo" gives
    // 18 bits: 0x263A and 2 spare bits, which are dropped. "A" alone gives 6, too few for a
    // character.
    struct { const char* in; std::u16string out; } cases[] = {
        {"Hi Mom -+Jjo--!", u"Hi Mom -\u263A-!"},  // the smiley between two hyphens
        {"A+ImIDkQ.", u"A\u2262\u0391."},
        {"A+-B", u"A+B"},
        {"+ZeVnLIqe-", u"\u65E5\u672C\u8A9E"},
        {"plain text", u"plain text"},
        {"", u""},
        {"+", u""},
        {"a+Jjo", u"a\u263A"},          // a run ended by the end of the text
        {"+Jjo-+-x", u"\u263A+x"},      // "+-" right after a run
        {"+Jjo+-x", u"\u263Ax"},        // "+" is a base64 digit inside a run
        {"+A", u""},                    // too few bits: dropped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Utf7(c.in), c.out);
    }
    std::u16string appended = u"x";
    // Decoding appends to the output, so a caller that wants only the new text must pass an empty
    // string.
    DecodeUTF7("y", appended);
    EXPECT_EQ(appended, u"xy");
}

TEST(NewDicoEtranger, TranslateWithAndWithoutUtf7) {
    // The cast is unchecked, so while this function is installed the dictionary may hold only
    // TWideValue objects.
    FoundationImports().TranslationText = [](TSuperXalObject* v) { return static_cast<TWideValue*>(v)->Text; };
    auto* d = XalNew<TNewDicoEtranger>();
    EXPECT_EQ(d->LangueMere, "DEV");
    EXPECT_EQ(d->LangueLocale, "DEV");
    auto* dico = XalNew<TXalDico>();
    // The map owns its values, as one read for the property does.
    for (auto [key, value] : {std::pair{"Bonjour", Value(u"Hello")}, std::pair{"Smiley", Value(u"Hi Mom -+Jjo--!")}}) {
        dico->Add(key, value);
        dico->AdoptItem(value);
    }
    SetObjectProp(d, "DicoTraduction", dico);
    EXPECT_TRUE(d->HasTranslation("bonjour"));
    EXPECT_FALSE(d->HasTranslation("Absent"));
    EXPECT_EQ(d->Translate("Bonjour"), u"Hello");
    // A key without a translation comes back as the text itself, widened from UTF-8.
    EXPECT_EQ(d->Translate("Absent key \xC3\xA9"), u"Absent key \u00E9");
    EXPECT_EQ(d->Translate(""), u"");
    EXPECT_EQ(d->Translate("Smiley"), u"Hi Mom -+Jjo--!");
    // Decoding happens at lookup, not when the map is set: the same stored value now reads
    // differently.
    SetOrdProp(d, "UseUTF7Encoding", 1);
    EXPECT_EQ(d->Translate("Smiley"), u"Hi Mom -\u263A-!");
    EXPECT_EQ(d->Translate("Absent"), u"Absent");
    XalFree(d);
    // The slot is shared by the whole process and would otherwise keep pointing at this test's
    // reader.
    FoundationImports().TranslationText = nullptr;
}

TEST(NewDicoEtranger, LanguagesAndDateFormat) {
    auto* loaded = static_cast<TNewDicoEtranger*>(TNewDicoEtranger::StaticClass()->CreateForLoad());
    // Creation for a load leaves the languages empty, unlike XalNew, which gives "DEV" for both.
    EXPECT_EQ(loaded->LangueMere, "");
    SetStrProp(loaded, "LangueLocale", "us");
    loaded->XalLoaded();
    EXPECT_EQ(loaded->GetDateFormat(), "mm/dd/yy");
    loaded->LangueLocale = "FR";
    // The date format is worked out in XalLoaded, so it is called again after the language
    // changes.
    loaded->XalLoaded();
    EXPECT_EQ(loaded->GetDateFormat(), "dd/mm/yy");
    SetDicoEtranger(loaded);
    EXPECT_EQ(GetDicoEtranger(), loaded);
    XalFree(loaded);
    // Freeing the current dictionary also clears the global pointer, so no caller is left with a
    // dead one.
    EXPECT_EQ(GetDicoEtranger(), nullptr);
}

TEST(NewDicoEtranger, FindDicoFile) {
    auto* index = XalNew<TDicoEtrangerIndex>();
    auto* list = XalNew<TNewList>();
    // The list owns its entries, as one read for the property does.
    for (TDicoEtrangerEntry* e : {Entry("FR", "UK", "DicoFrUk.qdl"), Entry("fr", "de", "DicoFrDe.qdl"),
                                  Entry("FR", "DE", "Second.qdl")}) {
        list->Add(e);
        list->AdoptItem(e);
    }
    SetObjectProp(index, "DicoEtrangerEntryList", list);
    // Two entries match this pair when case is ignored; the first in list order wins.
    EXPECT_EQ(FindDicoFile(index, "Fr", "DE"), "DicoFrDe.qdl");
    EXPECT_EQ(FindDicoFile(index, "FR", "uk"), "DicoFrUk.qdl");
    EXPECT_EQ(FindDicoFile(index, "IT", "UK"), "");
    EXPECT_EQ(FindDicoFile(nullptr, "FR", "UK"), "");
    index->SetDicoEtrangerEntryList(XalNew<TNewList>());  // the old list and entries go
    EXPECT_EQ(FindDicoFile(index, "FR", "UK"), "");
    XalFree(index);
}
