// Texts entered among an object's resources: translated when the dictionary knows them, framed
// by a mark when not, and never for empty or purely numeric texts.
#include <gtest/gtest.h>

#include <string>

#include "foundation/containers/NewDicoEtranger.h"
#include "foundation/containers/XalDico.h"
#include "foundation/text/NewStringList.h"
#include "qdl/loading/DicoEtrangerLoader.h"
#include "qdl/loading/XalRessource.h"
#include "qdl/model/XALBObjects.h"
#include "ui/text/XalRessourceTexteTraduit.h"

namespace {

TEST(TranslatedTextTest, KeysAreTranslatedOrMarkedAndNumbersAreLeftOut) {
    // The dictionary below stores TXALBString values rather than plain strings, so this function
    // is installed before a text is looked up.
    FoundationImports().TranslationText = &TranslationTextOfValue;
    auto* dico = XalNew<TNewDicoEtranger>();
    auto* map = XalNew<TXalDico>(16);
    auto* value = TXALBString::CreateValue("Life");
    map->Add("Vie", value);
    // The test frees neither value nor map itself: both are handed on here, and the closing
    // XalFree of dico is the only release.
    map->AdoptItem(value);
    dico->SetDicoTraduction(map);
    SetDicoEtranger(dico);

    auto* more = XalNew<TNewStringList>();
    for (const char* s : {"Mort", "12 %", "", "3/4", "+5:00"}) more->Add(s);
    auto* list = XalNew<TRessourceList>();
    // "Vie" goes in ahead of the list's entries. Of the five entries only "Mort" passes, so the
    // count ends at 2; the second call, with an empty text and a null list, must add nothing.
    TXalRessourceTexteTraduit::AddTexts("Vie", more, list);
    TXalRessourceTexteTraduit::AddTexts("", nullptr, list);

    ASSERT_EQ(list->GetCount(), 2);
    auto* life = dynamic_cast<TXalRessourceTexteTraduit*>(list->Ressource(0));
    auto* death = dynamic_cast<TXalRessourceTexteTraduit*>(list->Ressource(1));
    ASSERT_TRUE(life && death);
    EXPECT_EQ(life->GetPath(), "Vie");
    EXPECT_EQ(life->TexteATraduire, "Vie");
    EXPECT_EQ(life->Texte, "Life");
    EXPECT_EQ(death->TexteATraduire, "Mort");
    EXPECT_EQ(death->Texte, "*?*?*? Mort*?*?*? ");

    XalFree(list);
    XalFree(more);
    // The global is cleared before the dictionary is freed, so it is not left pointing at freed
    // memory.
    SetDicoEtranger(nullptr);
    XalFree(dico);
}

}  // namespace

#include "foundation/containers/NewList.h"
#include "platform/Dialog.h"
#include "ui/text/GraphicCaracTextBox.h"
#include "foundation/services/FoundationImports.h"

namespace {

TEST(TextBoxDescriptionTest, CaptionsAreTranslatedThenTakeTheirParametersInOnePass) {
    FoundationImports().TranslationText = &TranslationTextOfValue;
    auto* dico = XalNew<TNewDicoEtranger>();
    auto* map = XalNew<TXalDico>(16);
    // "Duel" names its second parameter first, so the expected text shows that parameters go in by
    // number and not by position.
    for (auto [key, text] : {std::pair{"Vie", "Life"}, std::pair{"Duel", "%2 against %1"}}) {
        auto* v = TXALBString::CreateValue(text);
        map->Add(key, v);
        map->AdoptItem(v);
    }
    dico->SetDicoTraduction(map);
    SetDicoEtranger(dico);
    platform::TScopedDialogs dialogs;

    auto* carac = XalNew<TGraphicCaracTextBox>();
    carac->CaptionList = XalNew<TNewStringList>();
    carac->CaptionList->Add("Vie");
    carac->CaptionList->Add("Duel");
    carac->ParameterList = XalNew<TNewList>();
    // The first player is named like a marker: it must come out as typed.
    carac->ParameterList->Add(TXALBString::CreateValue("%2"));
    carac->ParameterList->Add(TXALBString::CreateValue("Bob"));
    carac->G = 300;
    carac->A = 128;
    carac->PrepareText();

    const std::vector<std::u16string>& s = carac->GetPreparedStrings();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_TRUE(s[0] == u"Life");
    // %2 gives "Bob" and %1 gives the typed "%2". A second pass over the result would replace that
    // too and yield "Bob against Bob".
    EXPECT_TRUE(s[1] == u"Bob against %2");
    // Green out of range: reported, made 255; the second colour copies the first.
    ASSERT_EQ(dialogs.Headless.ShownCount(), 1u);
    EXPECT_NE(dialogs.Headless.Last().Text.find("Composante verte [300]"), std::string::npos);
    // Packed as alpha, red, green, blue: 128 is 0x80, green 300 is cut to 0xFF, and red and blue,
    // left unset here, come out 0.
    EXPECT_EQ(carac->GetColour1(), 0x8000FF00u);
    EXPECT_EQ(carac->GetColour2(), 0x8000FF00u);

    // The parameters are freed by hand and the list emptied before carac goes, so no freed pointer
    // is left in it.
    for (int i = 0; i < carac->ParameterList->GetCount(); ++i) XalFree(carac->ParameterList->GetItem(i));
    carac->ParameterList->Clear();
    XalFree(carac);
    SetDicoEtranger(nullptr);
    XalFree(dico);
}

}  // namespace
