/*
 * Turns a translation key into a resource that holds the text to show, and fills resource lists
 * with such entries. The lookup runs once, in the constructor, while both list functions pass
 * through one filter that drops empty and numeric keys before any lookup.
 */
#include "ui/text/XalRessourceTexteTraduit.h"

#include "app/settings/NotTexteTraduitAnalysor.h"
#include "foundation/containers/NewDicoEtranger.h"
#include "foundation/text/NewStringList.h"
#include "foundation/text/WideStringList.h"
#include "foundation/text/XalUtils.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalRessourceTexteTraduit)

void TXalRessourceTexteTraduit::BindProperties(TPropertyBinder<TXalRessourceTexteTraduit>& b) {
    b.prop("TexteATraduire", &TXalRessourceTexteTraduit::TexteATraduire);
    b.prop("Texte", &TXalRessourceTexteTraduit::Texte);
}

TXalRessourceTexteTraduit::TXalRessourceTexteTraduit(const std::string& key) : TXalRessource(key) {
    TexteATraduire = key;
    TNewDicoEtranger* dico = GetDicoEtranger();
    // With no dictionary or no entry for it, a key "Attack" gives "*?*?*? Attack*?*?*? ", the
    // trailing blank being part of the mark.
    if (dico && dico->HasTranslation(key))
        Texte = WideToUtf8(dico->Translate(key));
    else
        Texte = std::string(kMissingMark) + key + kMissingMark;
    // Reported whether or not a translation was found.
    if (TNotTexteTraduitAnalysor* collector = TNotTexteTraduitAnalysor::Global()) collector->Report(key);
}

TXalRessourceTexteTraduit* TXalRessourceTexteTraduit::AddToList(TRessourceList* list, const std::string& key) {
    if (!list || key.empty() || IsNumericText(key)) return nullptr;
    auto* r = XalNew<TXalRessourceTexteTraduit>(key);
    // Ownership is set for the whole list, so the returned pointer is only borrowed.
    list->SetOwnsItems(true);
    list->Add(r);
    return r;
}

void TXalRessourceTexteTraduit::AddTexts(const std::string& key, const TNewStringList* strings,
                                         TRessourceList* list) {
    AddToList(list, key);
    if (strings)
        for (int i = 0; i < strings->GetCount(); ++i) AddToList(list, strings->GetString(i));
}
