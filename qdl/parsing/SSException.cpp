/*
 * Turns a runtime error code into its fixed text and stores code, message and position in the
 * exception the lexer and parser throw.
 */
#include "qdl/parsing/SSException.h"

const char* SSException::CodeText(int32_t code) {
    switch (code) {
    case InvalidToken: return "SSLex0105e: Invalid token, Line %ld, Offset %ld, %s";
    case TableMissing: return "SSYacc0109e: Table missing, required";
    case LexerMissing: return "SSYacc0110e: Lexer missing, required";
    case InvalidTable: return "SSYacc0102e: Parse failed, invalid table";
    case ReadPastEof: return "SSYacc0103e: Attempted read past eof";
    case InvalidIndex: return "SSYacc0108e: Invalid index on ElementFromxxx";
    case SyncNoToken: return "SSYacc0105e: SyncErr failed, no valid token";
    case SyncEof: return "SSYacc0106e: SyncErr failed, eof";
    // NestingTooDeep (20) has no case and also ends here, so its message must come through the
    // longer constructor.
    default: return "";
    }
}

// Line and offset stay at their default 0, meaning no place in the text.
SSException::SSException(int32_t code) : SSException(code, CodeText(code)) {}

// The base class keeps its own copy of the message, so a temporary string is fine here.
SSException::SSException(int32_t code, const std::string& message, int32_t line, int32_t offset)
    : std::runtime_error(message), FCode(code), FLine(line), FOffset(offset) {}
