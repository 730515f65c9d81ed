#include "ui/UiContext.h"

TUiContext::TUiContext() = default;
TUiContext::~TUiContext() = default;

TUiContext& UiContext() {
    static TUiContext context;
    return context;
}
