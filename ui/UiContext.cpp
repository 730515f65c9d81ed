#include "ui/UiContext.h"

#include "ui/input/UserInputScript.h"

TUiContext::TUiContext() = default;
TUiContext::~TUiContext() = default;

TUiContext& UiContext() {
    static TUiContext context;
    return context;
}
