#include "qdl/parsing/QDLSyntaxYacc.h"

#include "qdl/parsing/SSLex.h"

XAL_IMPLEMENT_CLASS(TQDLSyntaxYacc)

const SSLexLexeme* TQDLSyntaxYacc::OpenString() const {
    const SSYaccStack* stack = GetStack();
    if (!stack || !GetLexer()) return nullptr;
    std::string name;
    for (size_t i = stack->Count(); i-- > 0;) {
        const SSLexLexeme* l = stack->Element(i)->GetLexeme();
        if (!l || !GetLexer()->TokenName(l->Token, name)) continue;
        if (name == "STRINGEND") return nullptr;
        if (name == "STRINGSTART") return l;
    }
    return nullptr;
}

bool TQDLSyntaxYacc::OnError(int32_t state, SSLexLexeme* lookahead) {
    SetErrorPosition(lookahead->Line, lookahead->Offset);
    SetMessageText(ExpectedSymbols(state));
    // A string left open runs to the end of the text (single quotes span lines): the place to
    // look at is where it opened.
    if (lookahead->Token == kEndOfTextToken) {
        if (const SSLexLexeme* open = OpenString()) {
            SetErrorPosition(open->Line, open->Offset);
            SetMessageText("Chaine non terminee : elle commence ici et court jusqu'a la fin du texte");
        }
    }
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
