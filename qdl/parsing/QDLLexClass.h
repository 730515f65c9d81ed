#pragma once
// The QDL lexer: the generic runtime plus the token names that syntax errors print.

#include "qdl/parsing/SSLex.h"

class TQDLLexClass : public SSLex {
    XAL_CLASS(TQDLLexClass, SSLex)
public:
    TQDLLexClass() = default;
    // "Token Not Found" (and false) for a number that is no QDL token.
    bool TokenName(int32_t token, std::string& name) const override;
};
