/*
 * Runs the current mode's automaton over the consumer's characters and turns each longest match
 * into a lexeme. Open binds consumer and table and pushes list 0 as the bottom mode. NextToken
 * then scans, backs up to the last accepting position, applies the matched state's pop and push,
 * and builds a lexeme unless the state says skip. Between tokens FList is the top of FModes. The
 * spare lexemes and the count of open lexers are shared by all lexers.
 */
#include "qdl/parsing/SSLex.h"

#include <cstdio>
#include <vector>

#include "foundation/memory/HeapArena.h"
#include "qdl/parsing/ClassCast.h"

#include "qdl/parsing/SSException.h"
#include "qdl/parsing/SSLexConsumer.h"
#include "qdl/parsing/SSLexTable.h"
#include "qdl/parsing/SSStack.h"

XAL_IMPLEMENT_CLASS(SSLexLexeme)
XAL_IMPLEMENT_CLASS(SSLex)

namespace {
// A text makes one lexeme per token and drops most of them a few tokens later: the spare list
// serves the next tokens from the lexemes just dropped, their text buffers included. It fills
// only while a lexer is open, and is emptied when the last one closes.
constexpr size_t kMaxSpareLexemes = 256;
std::vector<SSLexLexeme*> gSpareLexemes;
int gOpenLexers = 0;

void FreeSpareLexemes() {
    std::vector<SSLexLexeme*> spare;
    spare.swap(gSpareLexemes);
    for (SSLexLexeme* l : spare) XalFree(l);
}
}  // namespace

// Release answers true only on the step from 1 to 0, so a lexeme nobody has referenced yet is not
// freed here: take a reference first.
void SSReleaseLexeme(SSLexLexeme*& l) {
    SSLexLexeme* p = l;
    l = nullptr;
    if (!p || !p->Release()) return;
    // Only plain SSLexLexeme objects are kept, because SSNewLexeme must not hand out a subclass
    // that some MakeLexeme override created.
    if (gOpenLexers > 0 && gSpareLexemes.size() < kMaxSpareLexemes && !XalSystemAllocMode() &&
        p->GetClassType() == XalClassOf<SSLexLexeme>()) {
        if (p->Text.capacity() > 1024) std::string().swap(p->Text);  // a long string's buffer goes
        else p->Text.clear();
        p->Line = p->Offset = p->Length = p->Token = 0;
        p->SetRefCount(0);
        gSpareLexemes.push_back(p);
        return;
    }
    XalFree(p);
}

SSLexLexeme* SSNewLexeme() {
    if (gSpareLexemes.empty()) return XalNew<SSLexLexeme>();
    SSLexLexeme* l = gSpareLexemes.back();
    gSpareLexemes.pop_back();
    return l;
}

void SSLex::Open(SSLexConsumer* consumer, SSLexTable* table) {
    if (!table || table->ListCount() == 0) throw SSException(SSException::TableMissing);
    // Counted once per lexer however often it is reopened, to match the single decrement in
    // ReleaseResources.
    if (!FOpen) {
        FOpen = true;
        ++gOpenLexers;
    }
    FConsumer = consumer;
    FTable = table;
    if (!FModes) FModes = XalNew<SSStack>();
    FModes->Clear();
    FList = table->List(0);
    FModes->Push(FList);
}

void SSLex::ReleaseResources() {
    if (FOpen) {
        FOpen = false;
        if (--gOpenLexers == 0) FreeSpareLexemes();
    }
    XalFreeAndNil(FModes);
    TSuperXalObject::ReleaseResources();
}

size_t SSLex::ModeDepth() const { return FModes ? FModes->Count() : 0; }
int32_t SSLex::Line() const { return FConsumer ? FConsumer->Line() : 0; }
int32_t SSLex::Offset() const { return FConsumer ? FConsumer->Offset() : 0; }

bool SSLex::TokenName(int32_t, std::string& name) const {
    name.clear();
    return false;
}

// Must run before Accept: until then the consumer's marks still enclose the token, and its line
// and offset are those of the token's start.
SSLexLexeme* SSLex::MakeLexeme(int32_t token) {
    SSLexLexeme* l = SSNewLexeme();
    l->Text.assign(FConsumer->TokenStart(), FConsumer->TokenLength());
    l->Length = int32_t(FConsumer->TokenLength());
    l->Line = FConsumer->Line();
    l->Offset = FConsumer->Offset();
    l->Token = token;
    return l;
}

void SSLex::OnInvalidToken() {
    // No end was accepted, so the text is everything read, including the character that had no
    // transition. snprintf cuts it to fit the message.
    const std::string text(FConsumer->TokenStart(), FConsumer->ReadLength());
    char message[256];
    std::snprintf(message, sizeof message, SSException::CodeText(SSException::InvalidToken),
                  long(FConsumer->Line()), long(FConsumer->Offset()), text.c_str());
    throw SSException(SSException::InvalidToken, message, FConsumer->Line(), FConsumer->Offset());
}

void SSLex::ApplyModeChange(uint32_t flags, uint32_t mode) {
    // The bottom mode is never popped, whatever a table asks.
    if ((flags & SSLexFlagPop) && FModes->Count() > 1) FModes->Pop();
    if (flags & SSLexFlagPush) FModes->Push(FTable->List(mode));
    FList = static_cast<SSLexExpressionList*>(FModes->Top());
}

SSLexLexeme* SSLex::NextToken() {
    if (!FConsumer || !FList) return nullptr;
    while (true) {
        FState = 0;
        int accepted = -1;
        bool any = false;
        while (FConsumer->ReadChar()) {
            const int c = FConsumer->Current();
            const int next = FList->Next(size_t(FState), c);
            if (next < 0) {
                // A table without a start-of-text transition simply ignores it.
                if (c == -1 && FState == 0) continue;
                any = true;
                break;
            }
            any = true;
            FState = next;
            const uint32_t flags = FList->Record(size_t(next)).Flags;
            // The scan goes on after an accepting state in search of a longer match. If "a" and
            // "abc" are tokens and the input is "abd", the end mark stays after "a"; the failure
            // on "d" then rewinds, and "bd" is read again.
            if (flags & SSLexFlagAccept) {
                accepted = next;
                FConsumer->MarkEnd();
            }
            if (flags & SSLexFlagTrailMark) FConsumer->MarkTrail();
        }
        if (!any) return nullptr;
        if (accepted < 0) {
            OnInvalidToken();
            // An override that does not raise drops what was read and goes on.
            FConsumer->MarkEnd();
            FConsumer->Accept();
            continue;
        }
        const SSLexStateRecord& rec = FList->Record(size_t(accepted));
        // Text after the trail mark only served to recognise the token; moving the end back before
        // Rewind returns it to the next scan.
        if (rec.Flags & SSLexFlagEndAtTrail) FConsumer->EndAtTrail();
        FConsumer->Rewind();
        if (rec.Flags & SSLexFlagSkip) {
            FConsumer->Accept();
            ApplyModeChange(rec.Flags, rec.PushMode);
            continue;
        }
        ApplyModeChange(rec.Flags, rec.PushMode);
        // This may move the token's start, line and offset, so it has to precede MakeLexeme.
        if (rec.Flags & SSLexFlagStartOfLine) FConsumer->AdjustStartOfLine();
        SSLexLexeme* l = MakeLexeme(rec.Token);
        FConsumer->Accept();
        return l;
    }
}
