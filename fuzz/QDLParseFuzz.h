#pragma once
// The one entry point that runs the QDL lexer and parser over arbitrary bytes: the libFuzzer
// target calls it, and the test suite replays the committed corpus through it. Texts reach
// object building through the tests' data class TModelThing (tests/qdl/QDLTestThing.cpp, which
// the program that includes this header compiles too).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/containers/XalDico.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/db/QDLBinHelper.h"

#include "qdl/model/MemQDLObject.h"
#include "qdl/model/MemQDLTemplate.h"
#include "qdl/parsing/ParseResultInfo.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/parsing/QDLParser.h"
#include "qdl/model/QDLTables.h"
#include "tests/qdl/QDLTestThing.h"

// Parses `data` as QDL text. Any outcome but a crash, a hang or an exception that escapes is fine.
inline int XalFuzzQDLParse(const uint8_t* data, size_t size) {
    // The process's parser when it has one (the test suite's fixtures keep one): a second one
    // would take its place as the global parser and orphan it.
    TQDLParser* parser = TQDLParser::Global() ? TQDLParser::Global() : XalNew<TQDLParser>();
    TParseResultInfo* result = XalNew<TParseResultInfo>();
    const bool ok = parser->ParseString(std::string(reinterpret_cast<const char*>(data), size), result);
    // A failure always says where.
    if (!ok && result->Message.empty()) __builtin_trap();
    XalFree(result);
    parser->FreeSemanticGroups();  // a bare parse leaves its groups to the caller
    // The whole text-to-objects path: parse, memory phase, references; then the built objects go.
    static const bool registered = [] {
        RegisterDataLanguageClasses();
        RegisterClassForQDL(TModelThing::StaticClass());
        return true;
    }();
    (void)registered;
    // A database per text, as a fresh load has: names of one input never reach the next.
    TQDLDatabase* db = TQDLDatabase::Global() ? nullptr : XalNew<TQDLDatabase>();
    TQDLLoadInstance* instance = XalNew<TQDLLoadInstance>();
    std::string message;
    const bool loaded = LoadQDLText(std::string(reinterpret_cast<const char*>(data), size), instance, &message);
    if (loaded != ok) __builtin_trap();
    instance->ResolveCorrectors();
    ReleaseLoadedText(instance);
    XalFree(instance);
    if (db) XalFree(db);
    return 0;
}
