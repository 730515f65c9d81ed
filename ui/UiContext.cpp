#include "ui/UiContext.h"

#include "ui/input/UserInputScript.h"
#include "ui/keys/KeyCommandHooks.h"

TUiContext::TUiContext() = default;
TUiContext::~TUiContext() = default;

TUiContext& UiContext() {
    // Never destroyed: what the run keeps to its end (types made once, lists of them) stays
    // reachable for the leak checker, which looks after the static destructors have run.
    static TUiContext& context = *new TUiContext;
    return context;
}

TUiImports& UiImports() { return UiContext().Imports; }

TImportSlots UiImportSlots() {
    const TUiImports& i = UiImports();
    constexpr const char* t = "TUiImports";
    return {{t, "DescribeForInputScript", bool(i.DescribeForInputScript)},
            {t, "FormsForInputScript", bool(i.FormsForInputScript)},
            {t, "PickOnDynamicLandPosition", i.PickOnDynamicLandPosition != nullptr}};
}
