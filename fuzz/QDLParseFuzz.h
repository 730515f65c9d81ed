#pragma once
// The one entry point that runs the QDL lexer and parser over arbitrary bytes: the libFuzzer
// target calls it, and the test suite replays the committed corpus through it.

#include <cstddef>
#include <cstdint>
#include <string>

#include "qdl/model/MemQDLObject.h"
#include "qdl/model/MemQDLTemplate.h"
#include "qdl/parsing/ParseResultInfo.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/parsing/QDLParser.h"
#include "qdl/model/QDLTables.h"

// Parses `data` as QDL text. Any outcome but a crash, a hang or an exception that escapes is fine.
inline int XalFuzzQDLParse(const uint8_t* data, size_t size) {
    static TQDLParser* parser = XalNew<TQDLParser>();
    TParseResultInfo* result = XalNew<TParseResultInfo>();
    const bool ok = parser->ParseString(std::string(reinterpret_cast<const char*>(data), size), result);
    // A failure always says where.
    if (!ok && result->Message.empty()) __builtin_trap();
    XalFree(result);
    parser->FreeSemanticGroups();  // a bare parse leaves its groups to the caller
    // The whole text-to-objects path: parse, memory phase, references; then the built objects go.
    if (!TQDLDatabase::Global()) XalNew<TQDLDatabase>();
    TQDLLoadInstance* instance = XalNew<TQDLLoadInstance>();
    std::string message;
    const bool loaded = LoadQDLText(std::string(reinterpret_cast<const char*>(data), size), instance, &message);
    if (loaded != ok) __builtin_trap();
    instance->ResolveCorrectors();
    for (TSuperXalObject* o : instance->LoadedObjects) XalFree(o);
    // The file's semantic groups and templates are among its top-level objects; they go with it.
    for (TSuperXalObject* o : instance->TopLevelObjects)
        if (dynamic_cast<TGroupeSemantique*>(o) || dynamic_cast<TMemQDLTemplate*>(o)) XalFree(o);
    XalFree(instance);
    return 0;
}
