#pragma once
// The table-driven LALR(1) parser runtime: pulls tokens from a lexer, follows a parse table,
// keeps a stack of elements and asks its subclass for the element of every reduction.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "foundation/containers/XalDico.h"
#include "qdl/parsing/SSStack.h"
#include "qdl/parsing/SSYaccTable.h"

class SSLex;
class SSLexLexeme;

class SSYaccStackElement : public TSuperXalObjectFlaged {
    XAL_CLASS(SSYaccStackElement, TSuperXalObjectFlaged)
public:
    SSYaccStackElement() = default;
    ~SSYaccStackElement() override;
    void AfterConstruction() override;
    void ReleaseResources() override;

    // Called once built (not while building for load): a parse may take the element over.
    virtual void OnCreated();
    // Back to the state of a new element, so a parse can hand it out again in place of
    // releasing it and making another; OnCreated is called again by whoever hands it out.
    virtual void ResetForReuse();

    SSLexLexeme* GetLexeme() const { return FLexeme; }
    // Holds one reference of `l` (the previous one is dropped).
    void SetLexeme(SSLexLexeme* l);
    int32_t GetState() const { return FState; }
    void SetState(int32_t s) { FState = s; }
    // An object released with the element.
    TSuperXalObject* GetObject() const { return FObject; }
    void SetObject(TSuperXalObject* o) { FObject = o; }

    // True once someone other than the parser (the parse's free list) releases it.
    bool IsClaimed() const { return FClaimed; }
    void SetClaimed(bool v) { FClaimed = v; }
    // True when a node of the in-memory model holds it (its counterpart, or a part of one):
    // it outlives the reduction that made it.
    bool IsHeldByModel() const { return FHeldByModel; }
    void SetHeldByModel(bool v) { FHeldByModel = v; }

private:
    friend class SSYacc;
    SSLexLexeme* FLexeme = nullptr;
    int32_t FState = 0;
    TSuperXalObject* FObject = nullptr;
    bool FClaimed = false;
    bool FOwnedByParser = false;
    bool FHeldByModel = false;
};

// Takes an element made while a QDL parse runs (the parse's free list); answers true when it
// now releases the element. Installed by the in-memory model.
using SSParseCleanupHook = bool (*)(SSYaccStackElement* e);
void SSSetParseCleanupHook(SSParseCleanupHook hook);

class SSYaccStack : public SSStack {
    XAL_CLASS(SSYaccStack, SSStack)
public:
    SSYaccStack() = default;
    SSYaccStackElement* TopElement() const { return static_cast<SSYaccStackElement*>(Top()); }
    SSYaccStackElement* Element(size_t i) const { return static_cast<SSYaccStackElement*>(At(i)); }
};

// Distinct 32-bit integers.
class SSSetOfLongint : public TSuperXalObject {
    XAL_CLASS(SSSetOfLongint, TSuperXalObject)
public:
    SSSetOfLongint() { FItems.reserve(16); }
    void Add(int32_t v);
    bool Contains(int32_t v) const;
    size_t Count() const { return FItems.size(); }
    int32_t At(size_t i) const { return FItems[i]; }

private:
    std::vector<int32_t> FItems;
};

class SSYacc : public TSuperXalObject {
    XAL_CLASS(SSYacc, TSuperXalObject)
public:
    // The token of the lexeme that stands for the end of the text.
    static constexpr int32_t kEndOfTextToken = -1;
    SSYacc() = default;
    // Create(Lexer, Table): SSException(TableMissing) without a table. Neither is owned.
    void Open(SSLex* lexer, SSYaccTable* table);
    void ReleaseResources() override;

    virtual void Init() {}
    // True when the parse stopped early; callers read GetError() for the outcome.
    virtual bool Parse();
    virtual SSLexLexeme* NextLexeme();
    virtual SSYaccStackElement* ShiftElement();
    virtual SSYaccStackElement* NewElement();
    // 0 accepts the lexeme; anything else drops it (and fails error recovery).
    virtual int FilterLexeme(SSLexLexeme* l) { (void)l; return 0; }
    // Answers true to end the parse.
    virtual bool OnError(int32_t state, SSLexLexeme* lookahead);
    virtual bool OnConflictError(int32_t state, SSLexLexeme* lookahead, SSLexLexeme* second);
    // The element that stands for the left-hand side of `production`; nil ends the parse as a
    // failure.
    virtual SSYaccStackElement* Reduce(int32_t production, int32_t length);
    virtual TSuperXalObject* GetResult() { return FResult; }

    // During Reduce: the element of the index-th right-hand symbol (0 = first).
    SSYaccStackElement* ElementFromProduction(int32_t index) const;
    // Error recovery; SSException 16, 18 or 19 when it cannot synchronise.
    void SyncError();

    // "Symbols attendus : " with the names of the tokens `state` accepts, in table order.
    std::string ExpectedSymbols(int32_t state) const;

    SSLex* GetLexer() const { return FLexer; }
    SSYaccTable* GetTable() const { return FTable; }
    SSYaccStack* GetStack() const { return FStack; }
    SSLexLexeme* GetLookahead() const { return FLookahead; }
    int32_t GetState() const { return FState; }
    int32_t GetProduction() const { return FProduction; }
    bool GetError() const { return FError; }
    bool GetEndOfText() const { return FEndOfText; }
    int32_t GetErrorLine() const { return FErrorLine; }
    int32_t GetErrorOffset() const { return FErrorOffset; }
    void SetErrorPosition(int32_t line, int32_t offset) { FErrorLine = line; FErrorOffset = offset; }
    const std::string& GetMessageText() const { return FMessage; }
    void SetMessageText(const std::string& m) { FMessage = m; }
    bool GetShowDialogs() const { return FShowDialogs; }
    void SetShowDialogs(bool v) { FShowDialogs = v; }
    const std::string& GetFileName() const { return FFileName; }
    void SetFileName(const std::string& f) { FFileName = f; }
    // Marks the parse as failed (a reduction that refuses its input).
    void SetError(bool v) { FError = v; }

protected:
    // Reads the next lookahead (cache, then lexer, then the end-of-text lexeme) and looks up
    // its action in the current state.
    void ReadLookahead();
    void LookupAction();
    void Push(SSYaccStackElement* e);

private:
    SSLexLexeme* RawLexeme();
    void Adopt(SSYaccStackElement* e);

    SSLex* FLexer = nullptr;
    SSYaccTable* FTable = nullptr;
    SSYaccStack* FStack = nullptr;
    int32_t FState = 0;
    SSYaccAction FAction = SSYaccAction::Error;
    uint32_t FActionWord = 0;
    int32_t FProduction = 0;
    int32_t FLeft = 0;
    int32_t FLength = 0;
    SSLexLexeme* FLookahead = nullptr;
    std::deque<SSLexLexeme*> FCache;  // read ahead, taken back oldest first
    SSLexLexeme* FEndLexeme = nullptr;
    SSYaccStackElement* FResult = nullptr;
    bool FError = false;
    bool FEndOfText = false;
    bool FShowDialogs = true;
    int32_t FErrorLine = 0;
    int32_t FErrorOffset = 0;
    std::string FMessage;
    std::string FFileName;
    // Every element the parser pushed and no one else releases.
    std::vector<SSYaccStackElement*> FOwned;
};
