#pragma once
// Shared fixtures of the QDL tests: a parser whose reductions record the productions they
// reduce, and a lexer run over a text.

#include <string>
#include <vector>

#include "qdl/parsing/ParseResultInfo.h"
#include "qdl/parsing/QDLLexClass.h"
#include "qdl/parsing/QDLParser.h"
#include "qdl/parsing/QDLSyntaxYacc.h"
#include "qdl/parsing/SSLexConsumer.h"

// Records every production it reduces.
class TRecordingYacc : public TQDLSyntaxYacc {
    XAL_CLASS(TRecordingYacc, TQDLSyntaxYacc)
public:
    TRecordingYacc() = default;
    SSYaccStackElement* Reduce(int32_t production, int32_t length) override;

    static inline std::vector<int> Reduced;
    // When set, runs inside every reduction (a test raises from it).
    static inline void (*OnReduce)(TRecordingYacc* self, int production) = nullptr;
};

class TRecordingQDLParser : public TQDLParser {
    XAL_CLASS(TRecordingQDLParser, TQDLParser)
public:
    TRecordingQDLParser() = default;
    TXalClassRef GetYaccClass() override { return TRecordingYacc::StaticClass(); }
    // It builds no document, so it must not stand in for the loaders' global parser.
    void RegisterVarGlobal() override {}

    // The one instance of the tests (kept for the whole run).
    static TRecordingQDLParser* Get();
};

struct TParsed {
    bool Ok = false;
    int Line = 0;
    int Offset = 0;
    std::string Message;
    std::vector<int> Productions;
};

TParsed ParseQDL(const std::string& text);

struct TLexed {
    int Token;
    std::string Text;
    int Line;
    int Offset;
};

// All tokens of `text` (throws what the lexer throws).
std::vector<TLexed> LexQDL(const std::string& text);
