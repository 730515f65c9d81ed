/*
 * Loads a lexer table and a parse table, from a resource store or from two files, and runs parses
 * over them. ParseFile and ParseString only choose the consumer; RunParse chains consumer, lexer
 * and parser, runs them and turns the outcome into a result. The tables are shared by successive
 * parses, while the three chained objects live for one parse. AfterConstruction loads the tables,
 * so a subclass must have its table source settled by then.
 */
#include "qdl/parsing/GenericParser.h"
#include "qdl/parsing/ClassCast.h"

#include <memory>
#include <vector>

#include "foundation/services/XalMemoryStream.h"
#include "platform/FileSystem.h"
#include "qdl/parsing/ParseResultInfo.h"
#include "qdl/binary/RessourceStore.h"
#include "qdl/parsing/SSException.h"
#include "qdl/parsing/SSLex.h"
#include "qdl/parsing/SSLexConsumer.h"
#include "qdl/parsing/SSLexTable.h"
#include "qdl/parsing/SSYacc.h"
#include "qdl/parsing/SSYaccTable.h"

XAL_IMPLEMENT_CLASS(TGenericParser)

namespace {
struct TXalFreeDeleter {
    void operator()(TSuperXalObject* o) const { XalFree(o); }
};
template <class T> using TXalPtr = std::unique_ptr<T, TXalFreeDeleter>;

// Reads a whole table into memory; an unreadable file raises ELexFileError instead of giving an
// empty table.
std::vector<uint8_t> ReadTableFile(const std::string& name) {
    std::string bytes;
    if (!platform::ReadWholeFile(name, bytes)) throw ELexFileError("Cannot read the table \"" + name + "\"");
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}
}  // namespace

void TGenericParser::AfterConstruction() {
    TSuperXalObjectSingleton::AfterConstruction();
    LoadTables();
}

void TGenericParser::ReleaseResources() {
    XalFreeAndNil(FLexTable);
    XalFreeAndNil(FYaccTable);
    TSuperXalObjectSingleton::ReleaseResources();
}

TXalClassRef TGenericParser::GetLexClass() { return SSLex::StaticClass(); }
TXalClassRef TGenericParser::GetYaccClass() { return SSYacc::StaticClass(); }

void TGenericParser::LoadTables() {
    // The old tables go first, so a load that throws leaves the parser without tables rather than
    // with a stale pair.
    XalFreeAndNil(FLexTable);
    XalFreeAndNil(FYaccTable);
    std::vector<uint8_t> lex, yacc;
    if (FUseRessourceStore) {
        TRessourceStore* store = GetResourceStore();
        if (!store) throw ERessourceStoreError("no resource store");
        const TXalMemoryStream* l = store->ItemByName("Parse.dfa")->GetStream();
        const TXalMemoryStream* y = store->ItemByName("Parse.llr")->GetStream();
        lex.assign(l->Memory(), l->Memory() + l->GetSize());
        yacc.assign(y->Memory(), y->Memory() + y->GetSize());
    } else {
        lex = ReadTableFile(GetFullLexFileName());
        yacc = ReadTableFile(GetFullYaccFileName());
    }
    // Both tables load into local owners and reach the fields only when both succeeded. A bad
    // parse table therefore cannot leave a new lexer table standing alone.
    TXalPtr<SSLexTable> lt(XalNew<SSLexTable>());
    lt->Load(lex.data(), lex.size());
    TXalPtr<SSYaccTable> yt(XalNew<SSYaccTable>());
    yt->Load(yacc.data(), yacc.size());
    FLexTable = lt.release();
    FYaccTable = yt.release();
}

bool TGenericParser::ParseFile(const std::string& fileName, TParseResultInfo* result) {
    TXalPtr<SSLexFileConsumer> consumer(XalNew<SSLexFileConsumer>());
    consumer->Open(fileName, true, 4096, 16384);
    // Ownership passes to RunParse, which frees the consumer even when the parse throws.
    return RunParse(consumer.release(), fileName, result);
}

bool TGenericParser::ParseString(const std::string& text, TParseResultInfo* result) {
    auto* consumer = XalNew<SSLexStringConsumer>();
    consumer->SetText(text);
    return RunParse(consumer, std::string(), result);
}

bool TGenericParser::RunParse(SSLexConsumer* rawConsumer, const std::string& fileName, TParseResultInfo* result) {
    // Declared before the lexer and the parser because locals die in reverse order: the parser
    // goes first, then the lexer it reads from, then the consumer under the lexer.
    TXalPtr<SSLexConsumer> consumer(rawConsumer);
    TXalClassRef lexClass = GetLexClass();
    TXalClassRef yaccClass = GetYaccClass();
    // The classes come from virtual methods, so a subclass may return nil or something unrelated.
    // The static_casts below rely on this check.
    if (!lexClass || !lexClass->InheritsFrom(SSLex::StaticClass()) || !yaccClass ||
        !yaccClass->InheritsFrom(SSYacc::StaticClass()))
        throw SSException(SSException::TableMissing);
    TXalPtr<SSLex> lexer(static_cast<SSLex*>(lexClass->Create()));
    lexer->Open(consumer.get(), FLexTable);
    TXalPtr<SSYacc> parser(static_cast<SSYacc*>(yaccClass->Create()));
    parser->Open(lexer.get(), FYaccTable);
    parser->SetShowDialogs(false);
    parser->SetFileName(fileName);
    PrepareParser(parser.get());

    bool ok = false;
    std::string failure;
    int32_t failLine = 0, failOffset = 0;
    try {
        parser->Parse();
        // Parse can also return normally after a syntax error, so success is read from the
        // parser's error flag and not from the lack of an exception.
        ok = !parser->GetError();
    } catch (const SSException& e) {
        failure = e.what();
        failLine = e.GetLine();
        failOffset = e.GetOffset();
    } catch (const std::exception& e) {
        // A reduction that raises (a date the calendar refuses, a division by zero) fails the
        // parse like any other error instead of escaping past the caller's clean-up.
        failure = e.what();
    }
    if (result) {
        result->Success = ok;
        result->Document = nullptr;
        if (ok) {
            result->Line = 0;
            result->Offset = 0;
            result->Message.clear();
            // An element the parser owns dies with it: only what outlives the parse is handed on.
            TSuperXalObject* doc = parser->GetResult();
            // The cast gives nil for a document that is no stack element; such a document is
            // handed on as it is, like a claimed element.
            auto* element = XalClassCast<SSYaccStackElement>(doc);
            result->Document = (element && !element->IsClaimed()) ? nullptr : doc;
        } else if (parser->GetError() && !parser->GetMessageText().empty()) {
            // A syntax error was reported first; what failed after it is its consequence.
            result->Line = parser->GetErrorLine();
            result->Offset = parser->GetErrorOffset();
            result->Message = parser->GetMessageText();
        } else {
            // An exception: its own place (the lexer's), else the token the parser stood on.
            const SSLexLexeme* la = parser->GetLookahead();
            if (failLine == 0 && la) {
                failLine = la->Line;
                failOffset = la->Offset;
            }
            if (failure.empty()) failure = parser->GetMessageText();
            // Line and offset are taken from the same source, so they describe one place.
            result->Line = failLine ? failLine : parser->GetErrorLine();
            result->Offset = failLine ? failOffset : parser->GetErrorOffset();
            result->Message = failure;
        }
    }
    return ok;
}
