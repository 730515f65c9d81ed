#pragma once
// A text the player sees, entered among an object's resources under its translation key. An
// untranslated key is framed by a mark so that it stands out on screen and can be collected.

#include <string>

#include "qdl/loading/XalRessource.h"

class TNewStringList;

class TXalRessourceTexteTraduit : public TXalRessource {
    XAL_CLASS(TXalRessourceTexteTraduit, TXalRessource)
public:
    static constexpr const char* kMissingMark = "*?*?*? ";

    TXalRessourceTexteTraduit() = default;
    // Translates the key now through the foreign-language dictionary and reports it to the
    // collector of untranslated texts.
    explicit TXalRessourceTexteTraduit(const std::string& key);

    // Nothing for an empty key or one made only of number characters (digits, blank, "$",
    // "%", "+", "-", "/", ":"): those are shown as they are.
    static TXalRessourceTexteTraduit* AddToList(TRessourceList* list, const std::string& key);
    // The key, then every string of `strings` when there is a list.
    static void AddTexts(const std::string& key, const TNewStringList* strings, TRessourceList* list);

    std::string TexteATraduire;
    std::string Texte;
};
