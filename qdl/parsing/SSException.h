#pragma once
// The error of the lexer and parser runtimes: a fixed code and its text.

#include <cstdint>
#include <stdexcept>
#include <string>

class SSException : public std::runtime_error {
public:
    enum : int32_t {
        InvalidToken = 9,
        TableMissing = 10,
        LexerMissing = 11,
        InvalidTable = 15,
        ReadPastEof = 16,
        InvalidIndex = 17,
        SyncNoToken = 18,
        SyncEof = 19,
        NestingTooDeep = 20,
    };

    // The code's own text.
    explicit SSException(int32_t code);
    SSException(int32_t code, const std::string& message, int32_t line = 0, int32_t offset = 0);

    int32_t GetErrorCode() const { return FCode; }
    // Where in the text the error lies (0 when it is not tied to a place).
    int32_t GetLine() const { return FLine; }
    int32_t GetOffset() const { return FOffset; }

    // The fixed text of a code; empty for unknown codes.
    static const char* CodeText(int32_t code);

private:
    int32_t FCode;
    int32_t FLine;
    int32_t FOffset;
};
