/*
 * Draws the property inspector over a small test class that has one property of each of five
 * kinds. The class binds its properties by name, the inspector turns them into grid rows, and the
 * nested object's rows are reached by a dotted path and expanded before drawing.
 */
#include <gtest/gtest.h>

#include <string>

#include "editor/proplist/XalZPropList.h"
#include "platform/forms/FormOnDisplay.h"
#include "platform/forms/Views.h"

namespace {

class TShownThing : public TSuperXalObject {
    XAL_CLASS(TShownThing, TSuperXalObject)
public:
    std::string Nom = "Arbre";
    int32_t Count = 3;
    float Scale = 1.5f;
    bool Visible = true;
    TSuperXalObject* Other = nullptr;
};

}  // namespace

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TShownThing)
void TShownThing::BindProperties(TPropertyBinder<TShownThing>& b) {
    b.prop("Nom", &TShownThing::Nom);
    b.prop("Count", &TShownThing::Count);
    b.prop("Scale", &TShownThing::Scale);
    b.prop("Visible", &TShownThing::Visible);
    b.prop("Other", &TShownThing::Other);
}

namespace {

// The inspector's window drawn for real around an object with a nested one, expanded.
TEST(PropListOnDisplay, InspectorWindowDraws) {
    auto* inner = XalNew<TShownThing>();
    auto* shown = XalNew<TShownThing>();
    shown->Other = inner;
    {
        // The inner block ends the window before the two objects it shows are freed.
        TfmNewPropFrm window;
        window.InspectObject(shown);
        auto& grid = window.Form().Get<platform::forms::TPropertyGrid>("XalZPropList1");
        ASSERT_NE(grid.FindPath("Other.Nom"), nullptr);
        grid.FindPath("Other")->Expanded = true;
        xal_test::ExpectFormDraws(window.Form());
    }
    XalFree(shown);
    XalFree(inner);
}

}  // namespace
