#include "qdl/parsing/SSLex.h"

#include <cstdio>

#include "qdl/parsing/SSException.h"
#include "qdl/parsing/SSLexConsumer.h"
#include "qdl/parsing/SSLexTable.h"
#include "qdl/parsing/SSStack.h"

XAL_IMPLEMENT_CLASS(SSLexLexeme)
XAL_IMPLEMENT_CLASS(SSLex)

void SSReleaseLexeme(SSLexLexeme*& l) {
    SSLexLexeme* p = l;
    l = nullptr;
    if (p && p->Release()) XalFree(p);
}

void SSLex::Open(SSLexConsumer* consumer, SSLexTable* table) {
    if (!table || table->ListCount() == 0) throw SSException(SSException::TableMissing);
    FConsumer = consumer;
    FTable = table;
    if (!FModes) FModes = XalNew<SSStack>();
    FModes->Clear();
    FList = table->List(0);
    FModes->Push(FList);
}

void SSLex::ReleaseResources() {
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

SSLexLexeme* SSLex::MakeLexeme(int32_t token) {
    auto* l = XalNew<SSLexLexeme>();
    l->Text.assign(FConsumer->TokenStart(), FConsumer->TokenLength());
    l->Length = int32_t(FConsumer->TokenLength());
    l->Line = FConsumer->Line();
    l->Offset = FConsumer->Offset();
    l->Token = token;
    return l;
}

void SSLex::OnInvalidToken() {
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
        if (rec.Flags & SSLexFlagEndAtTrail) FConsumer->EndAtTrail();
        FConsumer->Rewind();
        if (rec.Flags & SSLexFlagSkip) {
            FConsumer->Accept();
            ApplyModeChange(rec.Flags, rec.PushMode);
            continue;
        }
        ApplyModeChange(rec.Flags, rec.PushMode);
        if (rec.Flags & SSLexFlagStartOfLine) FConsumer->AdjustStartOfLine();
        SSLexLexeme* l = MakeLexeme(rec.Token);
        FConsumer->Accept();
        return l;
    }
}
