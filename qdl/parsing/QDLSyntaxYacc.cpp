#include "qdl/parsing/QDLSyntaxYacc.h"

#include "qdl/parsing/SSLex.h"

XAL_IMPLEMENT_CLASS(TQDLSyntaxYacc)

bool TQDLSyntaxYacc::OnError(int32_t state, SSLexLexeme* lookahead) {
    SetErrorPosition(lookahead->Line, lookahead->Offset);
    SetMessageText(ExpectedSymbols(state));
    SyncError();
    return true;
}

SSYaccStackElement* TQDLSyntaxYacc::NewElement() {
    if (FPool.empty()) return SSYacc::NewElement();
    SSYaccStackElement* e = FPool.back();
    FPool.pop_back();
    return e;
}

void TQDLSyntaxYacc::Recycle(SSYaccStackElement* e) {
    // Only elements the parser releases itself can come back: nothing else holds them.
    if (e->IsClaimed()) return;
    e->SetLexeme(nullptr);
    e->SetState(0);
    FPool.push_back(e);
}

SSYaccStackElement* TQDLSyntaxYacc::Reduce(int32_t, int32_t length) {
    if (length == 0) return NewElement();
    SSYaccStackElement* first = ElementFromProduction(0);
    for (int32_t i = 1; i < length; ++i) Recycle(ElementFromProduction(i));
    first->SetLexeme(nullptr);
    return first;
}
