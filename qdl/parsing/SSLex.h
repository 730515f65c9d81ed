#pragma once
// The table-driven lexer: runs the automaton of the current lexical mode over the
// consumer's characters (longest match) and hands out tokens as reference-counted lexemes.

#include <cstdint>
#include <string>

#include "foundation/object/SuperXalObject.h"

class SSLexConsumer;
class SSLexTable;
class SSLexExpressionList;
class SSStack;

class SSLexLexeme : public TSuperXalObject {
    XAL_CLASS(SSLexLexeme, TSuperXalObject)
public:
    SSLexLexeme() = default;

    std::string Text;
    int32_t Line = 0;
    int32_t Offset = 0;
    int32_t Length = 0;
    int32_t Token = 0;

    int GetRefCount() const override { return FRefCount; }
    void SetRefCount(int v) override { FRefCount = v; }
    bool IsRefCounted() const override { return true; }
    // True when this was the last reference: the holder then releases the lexeme.
    bool Release() { return FRefCount-- == 1; }

private:
    int32_t FRefCount = 0;
};

// Drops one reference of `l` and releases it when that was the last; sets `l` to nil. While a
// lexer is open, a released lexeme waits on a short spare list for the next token instead
// (never in the system-allocator mode, where each must die at once for the sanitizer).
void SSReleaseLexeme(SSLexLexeme*& l);
// A lexeme from the spare list, else a new one.
SSLexLexeme* SSNewLexeme();

class SSLex : public TSuperXalObject {
    XAL_CLASS(SSLex, TSuperXalObject)
public:
    SSLex() = default;
    // Create(Consumer, Table): starts in mode 0. Neither is owned.
    void Open(SSLexConsumer* consumer, SSLexTable* table);
    void ReleaseResources() override;

    virtual void OnInvalidToken();
    virtual SSLexLexeme* MakeLexeme(int32_t token);
    // The name of a token for messages; false when the lexer knows none.
    virtual bool TokenName(int32_t token, std::string& name) const;

    // The next token, or nil at the end of the input. Raises SSException(InvalidToken).
    SSLexLexeme* NextToken();

    SSLexConsumer* GetConsumer() const { return FConsumer; }
    SSLexTable* GetTable() const { return FTable; }
    size_t ModeDepth() const;
    // Where the input stands now (after the last token: where the end of text lies).
    int32_t Line() const;
    int32_t Offset() const;

private:
    void ApplyModeChange(uint32_t flags, uint32_t mode);

    bool FOpen = false;  // counted among the open lexers
    SSLexConsumer* FConsumer = nullptr;
    SSLexTable* FTable = nullptr;
    SSLexExpressionList* FList = nullptr;
    SSStack* FModes = nullptr;
    int FState = 0;
};
