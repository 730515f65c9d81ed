/*
 * Drives a table-based shift-reduce parse. Parse keeps one lookahead, looks up the action for the
 * current state and that token, and shifts, reduces, accepts or reports an error until it can
 * return; subclasses build the results in Reduce and may recover through OnError and SyncError.
 * The stack only borrows its elements: Push enters each unclaimed one in FOwned, which keeps it
 * alive after it is popped, until ReleaseResources. Lexemes are shared by reference count between
 * the lookahead, the cache and the elements. Open must come before Parse.
 */
#include "qdl/parsing/SSYacc.h"

#include <algorithm>

#include "platform/Dialog.h"
#include "qdl/parsing/ParserState.h"
#include "qdl/parsing/SSException.h"
#include "qdl/parsing/SSLex.h"
#include "qdl/parsing/SSYaccTable.h"

XAL_IMPLEMENT_CLASS(SSYaccStackElement)
XAL_IMPLEMENT_CLASS(SSYaccStack)
XAL_IMPLEMENT_CLASS(SSSetOfLongint)
XAL_IMPLEMENT_CLASS(SSYacc)

namespace {
SSParseCleanupHook gCleanupHook = nullptr;
}  // namespace

void SSSetParseCleanupHook(SSParseCleanupHook hook) { gCleanupHook = hook; }

// ---------------------------------------------------------------------------------------

SSYaccStackElement::~SSYaccStackElement() {
    SSReleaseLexeme(FLexeme);
    XalFreeAndNil(FObject);
}

void SSYaccStackElement::AfterConstruction() {
    TSuperXalObjectFlaged::AfterConstruction();
    if (!IsCreatingForLoad()) OnCreated();
}

void SSYaccStackElement::ReleaseResources() {
    SSReleaseLexeme(FLexeme);
    XalFreeAndNil(FObject);
    TSuperXalObjectFlaged::ReleaseResources();
}

void SSYaccStackElement::OnCreated() {
    // An element the hook claims is skipped by Adopt, so the parser will not free it.
    if (gCleanupHook && TParserState::Global()->IsQDLParse()) FClaimed = gCleanupHook(this);
}

// Clears the ownership mark as well, so the element must no longer be in a parser's FOwned: the
// next Push would list it a second time and it would be freed twice.
void SSYaccStackElement::ResetForReuse() {
    SSReleaseLexeme(FLexeme);
    XalFreeAndNil(FObject);
    FState = 0;
    FClaimed = false;
    FOwnedByParser = false;
    FHeldByModel = false;
}

void SSYaccStackElement::SetLexeme(SSLexLexeme* l) {
    // The new reference is taken first, so setting the lexeme already held cannot free it.
    if (l) l->AddRef();
    SSReleaseLexeme(FLexeme);
    FLexeme = l;
}

// ---------------------------------------------------------------------------------------

void SSSetOfLongint::Add(int32_t v) {
    if (Contains(v)) return;
    FItems.push_back(v);
}

bool SSSetOfLongint::Contains(int32_t v) const {
    return std::find(FItems.begin(), FItems.end(), v) != FItems.end();
}

// ---------------------------------------------------------------------------------------

void SSYacc::Open(SSLex* lexer, SSYaccTable* table) {
    if (!table) throw SSException(SSException::TableMissing);
    FLexer = lexer;
    FTable = table;
    if (!FStack) FStack = XalNew<SSYaccStack>();
    // A bottom element in state 0 gives the first reductions a state to take their goto from.
    SSYaccStackElement* e = NewElement();
    e->SetState(0);
    Push(e);
    FState = 0;
    Init();
}

void SSYacc::ReleaseResources() {
    SSReleaseLexeme(FLookahead);
    for (auto*& l : FCache) SSReleaseLexeme(l);
    FCache.clear();
    SSReleaseLexeme(FEndLexeme);
    XalFreeAndNil(FStack);
    // Elements go last: they may hold the lexemes above.
    std::vector<SSYaccStackElement*> owned;
    owned.swap(FOwned);
    for (auto* e : owned) XalFree(e);
    FResult = nullptr;
    TSuperXalObject::ReleaseResources();
}

void SSYacc::Adopt(SSYaccStackElement* e) {
    // The mark keeps an element from being listed twice, so Parse can adopt early and let Push
    // adopt again.
    if (e->FOwnedByParser || e->FClaimed) return;
    e->FOwnedByParser = true;
    FOwned.push_back(e);
}

void SSYacc::Push(SSYaccStackElement* e) {
    Adopt(e);
    FStack->Push(e);
}

SSYaccStackElement* SSYacc::NewElement() { return XalNew<SSYaccStackElement>(); }

SSYaccStackElement* SSYacc::ShiftElement() {
    SSYaccStackElement* e = NewElement();
    e->SetLexeme(FLookahead);
    return e;
}

SSLexLexeme* SSYacc::NextLexeme() {
    if (!FLexer) throw SSException(SSException::LexerMissing);
    return FLexer->NextToken();
}

bool SSYacc::OnError(int32_t, SSLexLexeme*) { return true; }

bool SSYacc::OnConflictError(int32_t state, SSLexLexeme* lookahead, SSLexLexeme*) {
    return OnError(state, lookahead);
}

// Without an override each reduction yields nil, which Parse reports as an error.
SSYaccStackElement* SSYacc::Reduce(int32_t, int32_t) { return nullptr; }

// Index 0 is the leftmost symbol of the production. With 5 elements and FLength 3, index 0 is
// stack position 2 and index 2 is position 4, the top; index 3 would be position 5 and raises. It
// works inside Reduce because the elements are popped only afterwards.
SSYaccStackElement* SSYacc::ElementFromProduction(int32_t index) const {
    const int64_t at = int64_t(FStack ? FStack->Count() : 0) - FLength + index;
    if (!FStack || index < 0 || at < 0 || at >= int64_t(FStack->Count()))
        throw SSException(SSException::InvalidIndex);
    return FStack->Element(size_t(at));
}

// Cached lexemes come first, then the lexer's, then one end-of-text lexeme; a further call raises
// ReadPastEof. The caller must take its own reference at once, as a lexeme from the cache or the
// lexer may arrive with none.
SSLexLexeme* SSYacc::RawLexeme() {
    if (!FCache.empty()) {
        SSLexLexeme* l = FCache.front();
        FCache.pop_front();
        // The cache's reference passes to the caller's.
        l->DecRef();
        return l;
    }
    if (FEndOfText) {
        if (FShowDialogs)
            platform::ShowMessage("Dans \"" + FFileName + "\", regarder à partir de (" + std::to_string(FErrorLine) +
                          "," + std::to_string(FErrorOffset) + ")");
        throw SSException(SSException::ReadPastEof);
    }
    SSLexLexeme* l = NextLexeme();
    if (l) return l;
    FEndOfText = true;
    FEndLexeme = XalNew<SSLexLexeme>();
    FEndLexeme->Text = "eof";
    FEndLexeme->Token = kEndOfTextToken;
    // Where the text ends, so an unfinished construct is reported at its true place.
    if (FLexer) {
        FEndLexeme->Line = FLexer->Line();
        FEndLexeme->Offset = FLexer->Offset();
    }
    // FEndLexeme keeps a reference of its own, so dropping the lookahead does not free it.
    FEndLexeme->AddRef();
    return FEndLexeme;
}

void SSYacc::ReadLookahead() {
    while (true) {
        SSLexLexeme* l = RawLexeme();
        l->AddRef();
        int filtered = 0;
        try {
            filtered = FilterLexeme(l);
        } catch (...) {
            // A filter that refuses the text (nesting too deep) must not leave the lexeme behind.
            SSReleaseLexeme(l);
            throw;
        }
        // Zero from the filter keeps the lexeme; any other answer drops it and reads the next. The
        // old lookahead is released only once its successor is in hand, so an exception leaves it
        // in place.
        if (filtered == 0) {
            SSReleaseLexeme(FLookahead);
            FLookahead = l;
            return;
        }
        SSReleaseLexeme(l);
    }
}

void SSYacc::LookupAction() {
    uint32_t w = 0;
    if (FTable->FindAction(size_t(FState), FLookahead->Token, w)) {
        FActionWord = w;
        FAction = SSYaccTable::Kind(w);
    } else {
        FActionWord = 0;
        FAction = SSYaccAction::Error;
    }
}

// Answers true when there was an error, even if recovery later reached Accept. FResult is set only
// on Accept.
bool SSYacc::Parse() {
    if (!FTable || !FStack) throw SSException(SSException::TableMissing);
    ReadLookahead();
    LookupAction();
    while (true) {
        switch (FAction) {
        case SSYaccAction::Shift: {
            const int32_t target = int32_t(FActionWord & SSYaccTable::TargetMask);
            // ShiftElement takes the current lookahead, so it has to run before ReadLookahead
            // replaces it.
            SSYaccStackElement* e = ShiftElement();
            Adopt(e);
            e->SetState(target);
            Push(e);
            FState = target;
            ReadLookahead();
            LookupAction();
            break;
        }
        case SSYaccAction::Reduce: {
            // A reduction consumes no input: the lookahead stays and is looked up again in the new
            // state. With states 0, 4, 7 on the stack and length 2, state 0 is uncovered and its
            // goto for FLeft becomes the new state.
            FProduction = int32_t(FActionWord & SSYaccTable::TargetMask);
            FLength = int32_t(FTable->ProductionLength(size_t(FProduction)));
            FLeft = FTable->ProductionLeft(size_t(FProduction));
            // The bottom element always stays: a table that pops it is broken.
            if (size_t(FLength) >= FStack->Count()) throw SSException(SSException::InvalidTable);
            // Called while the right-hand side is still on the stack, for ElementFromProduction to
            // reach it.
            SSYaccStackElement* e = Reduce(FProduction, FLength);
            // Owned from here on, so an invalid table below cannot lose it.
            if (e) Adopt(e);
            if (!e) {
                // Reported, never taken for a success.
                FError = true;
                if (FLookahead) SetErrorPosition(FLookahead->Line, FLookahead->Offset);
                return true;
            }
            FStack->PopMany(size_t(FLength));
            FState = FStack->TopElement()->GetState();
            uint32_t target = 0;
            if (!FTable->FindGoto(size_t(FState), FLeft, target)) throw SSException(SSException::InvalidTable);
            e->SetState(int32_t(target));
            Push(e);
            FState = int32_t(target);
            LookupAction();
            break;
        }
        case SSYaccAction::Accept:
            FResult = FStack->TopElement();
            return FError;
        case SSYaccAction::Error: {
            FError = true;
            SetErrorPosition(FLookahead->Line, FLookahead->Offset);
            const int32_t state = FState;
            const SSLexLexeme* la = FLookahead;
            // True ends the parse. An override that answers false must have changed the action,
            // state or lookahead, for instance through SyncError.
            if (OnError(FState, FLookahead)) return true;
            // A hook that neither recovered nor moved on would loop for ever.
            if (FAction == SSYaccAction::Error && state == FState && la == FLookahead) return true;
            break;
        }
        default:
            throw SSException(SSException::InvalidTable);
        }
    }
}

void SSYacc::SyncError() {
    // Recovery has three steps: collect the tokens on which some state of the stack can resume,
    // skip input until one of them is the lookahead, then pop to a state that has an action for
    // it.
    SSSetOfLongint sync;
    for (size_t i = 0; i < FStack->Count(); ++i) {
        const size_t st = size_t(FStack->Element(i)->GetState());
        const uint32_t flags = FTable->RowFlags(st);
        size_t n = 0;
        if (flags & SSYaccTable::RowSyncAll) {
            const SSYaccEntry* a = FTable->Actions(st, n);
            for (size_t k = 0; k < n; ++k) sync.Add(a[k].Key);
        }
        if (flags & SSYaccTable::RowSyncMarked) {
            const SSYaccEntry* a = FTable->Actions(st, n);
            for (size_t k = 0; k < n; ++k)
                if (a[k].Action & SSYaccTable::SyncBit) sync.Add(a[k].Key);
        }
        if (flags & SSYaccTable::RowHasError) {
            // The keys come from the row of the error state, because that is the state entered
            // after the error element is pushed.
            const SSYaccEntry* a = FTable->Actions(FTable->ErrorState(st), n);
            for (size_t k = 0; k < n; ++k) sync.Add(a[k].Key);
        }
    }
    if (sync.Count() == 0) throw SSException(SSException::SyncNoToken);

    while (!sync.Contains(FLookahead->Token)) {
        SSLexLexeme* l = RawLexeme();
        l->AddRef();
        // Unlike in ReadLookahead, a lexeme the filter rejects ends the recovery instead of being
        // passed over.
        if (FilterLexeme(l) != 0) {
            SSReleaseLexeme(l);
            throw SSException(SSException::SyncEof);
        }
        SSReleaseLexeme(FLookahead);
        FLookahead = l;
    }

    while (FStack->Count() > 0) {
        const size_t st = size_t(FStack->TopElement()->GetState());
        const uint32_t flags = FTable->RowFlags(st);
        uint32_t w = 0;
        if (flags & SSYaccTable::RowHasError) {
            const size_t es = FTable->ErrorState(st);
            if (FTable->FindAction(es, FLookahead->Token, w)) {
                // An error element stands in for what was popped, placed at the lookahead's
                // position. The action found in the error state is set directly, so Parse carries
                // on without another lookup.
                auto* lex = XalNew<SSLexLexeme>();
                lex->Text = "error";
                lex->Token = -2;
                lex->Line = FLookahead->Line;
                lex->Offset = FLookahead->Offset;
                SSYaccStackElement* e = NewElement();
                e->SetLexeme(lex);
                e->SetState(int32_t(es));
                Push(e);
                FState = int32_t(es);
                FActionWord = w;
                FAction = SSYaccTable::Kind(w);
                return;
            }
        } else if ((flags & (SSYaccTable::RowSyncMarked | SSYaccTable::RowSyncAll)) &&
                   FTable->FindAction(st, FLookahead->Token, w)) {
            FState = int32_t(st);
            FActionWord = w;
            FAction = SSYaccTable::Kind(w);
            return;
        }
        // The bottom element stays on the stack even when recovery fails.
        if (FStack->Count() == 1) break;
        FStack->Pop();
    }
    throw SSException(SSException::SyncNoToken);
}

// Lists the keys of the state's action row; without a lexer, keys 5 and 9 give "Symbols attendus :
// <5> ou <9>".
std::string SSYacc::ExpectedSymbols(int32_t state) const {
    std::string m = "Symbols attendus : ";
    size_t n = 0;
    const SSYaccEntry* a = FTable->Actions(size_t(state), n);
    std::string name;
    for (size_t i = 0; i < n; ++i) {
        if (i) m += " ou ";
        if (!FLexer || !FLexer->TokenName(a[i].Key, name)) {
            if (!FLexer) name = std::to_string(a[i].Key);
        }
        m += "<" + name + ">";
    }
    return m;
}
