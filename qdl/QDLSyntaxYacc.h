#pragma once
// The QDL parser class until the reductions build the parse tree: it checks the syntax and
// reports the first error the way every QDL parse does ("Symbols attendus : <...> ou <...>").

#include "qdl/SSYacc.h"

class TQDLSyntaxYacc : public SSYacc {
    XAL_CLASS(TQDLSyntaxYacc, SSYacc)
public:
    TQDLSyntaxYacc() = default;
    // Records the place and the expected tokens, runs error recovery and ends the parse.
    bool OnError(int32_t state, SSLexLexeme* lookahead) override;
    // A plain element stands for every left-hand side.
    SSYaccStackElement* Reduce(int32_t production, int32_t length) override;
    TSuperXalObject* GetResult() override { return nullptr; }
};
