#pragma once
// The one entry point that runs the QDL lexer and parser over arbitrary bytes: the libFuzzer
// target calls it, and the test suite replays the committed corpus through it.

#include <cstddef>
#include <cstdint>
#include <string>

#include "qdl/ParseResultInfo.h"
#include "qdl/QDLParser.h"

// Parses `data` as QDL text. Any outcome but a crash, a hang or an exception that escapes is fine.
inline int XalFuzzQDLParse(const uint8_t* data, size_t size) {
    static TQDLParser* parser = XalNew<TQDLParser>();
    TParseResultInfo* result = XalNew<TParseResultInfo>();
    const bool ok = parser->ParseString(std::string(reinterpret_cast<const char*>(data), size), result);
    // A failure always says where.
    if (!ok && result->Message.empty()) __builtin_trap();
    XalFree(result);
    return 0;
}
