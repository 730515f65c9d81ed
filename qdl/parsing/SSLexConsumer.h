#pragma once
// Character sources of the lexer: a text in memory or a data file read through a buffer
// that grows only when one token does not fit.

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/object/SuperXalObject.h"

// A data file that cannot be opened or read.
class ELexFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SSLexConsumer : public TSuperXalObject {
    XAL_CLASS(SSLexConsumer, TSuperXalObject)
public:
    SSLexConsumer() = default;

    // Next character into Current(); false at the end. The first character of every consumer
    // is the start-of-text pseudo-character -1.
    virtual bool NextChar();
    // Appends characters after the fill limit; answers how many (0: nothing more).
    virtual size_t Refill() { return 0; }

    int Current() const { return FCurrent; }
    // The lexer's per-character read: buffered characters without a call; NextChar for the
    // rest (subclasses bring characters through Refill).
    bool ReadChar() {
        if (!FPendingStart && FRead < FLimit) {
            FCurrent = static_cast<unsigned char>(FBuffer[FRead++]);
            return true;
        }
        return NextChar();
    }

    // ---- the lexer's marks ----
    void MarkEnd() { FEnd = FRead; }
    void MarkTrail() { FTrail = FRead; }
    void EndAtTrail() { FEnd = FTrail; }
    // Characters read past the end mark are read again by the next scan.
    void Rewind() { FRead = FEnd; }
    // The token [start, end) is consumed: line and offset move past it.
    void Accept();
    // Start-of-line adjustment of a token that does not begin a line.
    void AdjustStartOfLine();

    const char* TokenStart() const { return FBuffer.data() + FStart; }
    size_t TokenLength() const { return FEnd - FStart; }
    // Everything read since the token start (the lexer's invalid-token text).
    size_t ReadLength() const { return FRead - FStart; }
    int32_t Line() const { return FLine; }
    int32_t Offset() const { return FOffset; }

protected:
    std::vector<char> FBuffer;  // capacity = size()
    size_t FLimit = 0;          // characters held
    size_t FStart = 0;          // start of the current token
    size_t FRead = 0;           // read position
    size_t FEnd = 0;            // end of the last accepted token
    size_t FTrail = 0;          // trailing-context mark
    int32_t FLine = 1;          // line and offset at the token start
    int32_t FOffset = 1;
    int FCurrent = 0;
    bool FPendingStart = true;  // the start-of-text pseudo-character is still to come
    bool FExhausted = false;    // the source has nothing more
};

class SSLexStringConsumer : public SSLexConsumer {
    XAL_CLASS(SSLexStringConsumer, SSLexConsumer)
public:
    SSLexStringConsumer() = default;
    // The buffer holds a copy of the text, taken as it is.
    void SetText(const std::string& text);
};

class SSLexFileConsumer : public SSLexConsumer {
    XAL_CLASS(SSLexFileConsumer, SSLexConsumer)
public:
    SSLexFileConsumer() = default;
    ~SSLexFileConsumer() override;
    // Opens the file; ELexFileError when it cannot be opened. RemoveControls drops every
    // carriage return and Ctrl-Z.
    void Open(const std::string& fileName, bool removeControls, size_t growStep, size_t firstSize);
    size_t Refill() override;
    void ReleaseResources() override;

private:
    void Close();

    std::FILE* FFile = nullptr;
    bool FRemoveControls = false;
    size_t FGrowStep = 4096;
};
