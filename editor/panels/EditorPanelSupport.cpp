/*
 * Finds a panel's controls by name through nested groups, and formats numbers with a decimal
 * separator chosen by the caller.
 */
#include "editor/panels/EditorPanelSupport.h"

#include <exception>
#include <locale>

#include "effects/values/XalValueAccesseur.h"
#include "foundation/text/XalUtils.h"

platform::forms::TControl* FindPanelControl(const platform::forms::TGroupBox& group, const std::string& name) {
    for (const auto& c : group.Children()) {
        // A group's own name is tested before its children, and the first match wins: the typed
        // overload returns null if that one is of another kind, even when a later namesake would
        // fit.
        if (c->Name() == name) return c.get();
        if (const auto* inner = dynamic_cast<const platform::forms::TGroupBox*>(c.get()))
            if (platform::forms::TControl* found = FindPanelControl(*inner, name)) return found;
    }
    return nullptr;
}

void SetPanelLabel(platform::forms::TLabel* label, const std::string& text) {
    if (label && label->Caption != text) label->Caption = text;
}

std::string FormatPanelNumber(double value, int digits, int precision, char decimalPoint) {
    std::string text = TXalValueAccesseur::FormatExtended(value, digits, precision);
    // With ',' as the separator, "1.50" becomes "1,50".
    for (char& c : text)
        if (c == '.') c = decimalPoint;
    return text;
}

char UserDecimalPoint() {
    try {
        // Reads a temporary locale, leaving the program's global one unchanged.
        return std::use_facet<std::numpunct<char>>(std::locale("")).decimal_point();
    } catch (const std::exception&) {
        return '.';  // LANG names a locale the system does not have
    }
}
