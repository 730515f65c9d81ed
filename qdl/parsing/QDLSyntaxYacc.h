#pragma once
// The QDL parser class until the reductions build the parse tree: it checks the syntax and
// reports the first error the way every QDL parse does ("Symbols attendus : <...> ou <...>").

#include <vector>

#include "qdl/parsing/SSYacc.h"

class TQDLSyntaxYacc : public SSYacc {
    XAL_CLASS(TQDLSyntaxYacc, SSYacc)
public:
    TQDLSyntaxYacc() = default;
    // Records the place and the expected tokens, runs error recovery and ends the parse.
    bool OnError(int32_t state, SSLexLexeme* lookahead) override;
    // A plain element stands for every left-hand side: the first right-hand one when there is
    // one, and the others go back to the pool, since no tree keeps them.
    SSYaccStackElement* Reduce(int32_t production, int32_t length) override;
    SSYaccStackElement* NewElement() override;
    TSuperXalObject* GetResult() override { return nullptr; }

protected:
    // The lexeme that opened a string still open at the top of the stack; nil when none is.
    const SSLexLexeme* OpenString() const;
    // Elements the parser still owns and no one references, ready to be used again.
    void Recycle(SSYaccStackElement* e);

private:
    std::vector<SSYaccStackElement*> FPool;
};
