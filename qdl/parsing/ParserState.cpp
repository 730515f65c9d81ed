/*
 * Keeps the current parsing flag and context, with a stack of the outer values for nested parses.
 * Enter and Leave work in pairs, and each change here ends in Update, which refreshes the cached
 * answer of IsQDLParse.
 */
#include "qdl/parsing/ParserState.h"

namespace {
TParserState* gParserState = nullptr;
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TParsingInstance)
void TParsingInstance::BindProperties(TPropertyBinder<TParsingInstance>& b) {
    b.prop("IsParsing", &TParsingInstance::GetIsParsing, &TParsingInstance::SetIsParsing);
    b.prop("ParseContext", &TParsingInstance::GetParseContext, &TParsingInstance::SetParseContext);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TParserState)
void TParserState::BindProperties(TPropertyBinder<TParserState>& b) {
    b.prop("IsParsing", &TParserState::GetIsParsing, &TParserState::SetIsParsing);
    b.prop("ParseContext", &TParserState::GetParseContext, &TParserState::SetParseContext);
}

void TParserState::RegisterVarGlobal() {
    gParserState = this;
    FIsParsing = false;
    FParseContext.clear();
    Update();
    FStack.clear();
}

void TParserState::ReleaseResources() {
    for (auto* p : FStack) XalFree(p);
    FStack.clear();
    if (gParserState == this) gParserState = nullptr;
    TSuperXalObjectSingleton::ReleaseResources();
}

TParserState* TParserState::Global() {
    // The new object is not assigned here: RegisterVarGlobal is what sets gParserState.
    if (!gParserState) XalNew<TParserState>();
    return gParserState;
}

void TParserState::Enter(bool isParsing, const std::string& context) {
    // The outer values are saved before they are overwritten. Entering a QDL parse and then a
    // different context makes IsQDLParse false until the inner Leave restores the first pair.
    auto* saved = XalNew<TParsingInstance>();
    saved->SetIsParsing(FIsParsing);
    saved->SetParseContext(FParseContext);
    FStack.push_back(saved);
    FIsParsing = isParsing;
    FParseContext = context;
    Update();
}

void TParserState::Leave() {
    // A Leave without an Enter falls back to the idle state instead of popping an empty stack.
    if (FStack.empty()) {
        FIsParsing = false;
        FParseContext.clear();
        Update();
        return;
    }
    TParsingInstance* saved = FStack.back();
    FStack.pop_back();
    FIsParsing = saved->GetIsParsing();
    FParseContext = saved->GetParseContext();
    Update();
    XalFree(saved);
}
