/*
 * Runs the parser and the lexer over a text and hands back plain values that tests can compare.
 * ParseQDL collects the productions that TRecordingYacc notes in a static list, and LexQDL borrows
 * the lex table of the same shared parser.
 */
#include <gtest/gtest.h>

#include "qdl/QDLTestSupport.h"

#include "qdl/parsing/SSLex.h"

XAL_IMPLEMENT_CLASS(TRecordingYacc)
XAL_IMPLEMENT_CLASS(TRecordingQDLParser)

SSYaccStackElement* TRecordingYacc::Reduce(int32_t production, int32_t length) {
    // Every right-hand element must be reachable while reducing.
    for (int32_t i = 0; i < length; ++i) ElementFromProduction(i);
    // Recorded before the hook runs, so a production whose hook throws is still in the list.
    Reduced.push_back(production);
    if (OnReduce) OnReduce(this, production);
    return NewElement();
}

TRecordingQDLParser* TRecordingQDLParser::Get() {
    static TRecordingQDLParser* parser = XalNew<TRecordingQDLParser>();
    return parser;
}

TParsed ParseQDL(const std::string& text) {
    // The list is shared by all parses, so it must be emptied first.
    TRecordingYacc::Reduced.clear();
    auto* result = XalNew<TParseResultInfo>();
    TParsed p;
    p.Ok = TRecordingQDLParser::Get()->ParseString(text, result);
    EXPECT_EQ(p.Ok, result->Success);
    p.Line = result->Line;
    p.Offset = result->Offset;
    p.Message = result->Message;
    p.Productions = TRecordingYacc::Reduced;
    XalFree(result);
    return p;
}

std::vector<TLexed> LexQDL(const std::string& text) {
    auto* consumer = XalNew<SSLexStringConsumer>();
    consumer->SetText(text);
    auto* lexer = XalNew<TQDLLexClass>();
    std::vector<TLexed> out;
    try {
        lexer->Open(consumer, TRecordingQDLParser::Get()->GetLexTable());
        while (SSLexLexeme* l = lexer->NextToken()) {
            // The values are copied because the lexeme is freed next.
            out.push_back({l->Token, l->Text, l->Line, l->Offset});
            XalFree(l);
        }
    } catch (...) {
        // Frees both objects before passing the exception on.
        XalFree(lexer);
        XalFree(consumer);
        throw;
    }
    XalFree(lexer);
    XalFree(consumer);
    return out;
}
