/*
 * Checks syntax without producing a result tree; on an error, position and expected symbols are
 * recorded before SyncError starts recovery.
 */
#include "qdl/QDLSyntaxYacc.h"

#include "qdl/SSLex.h"

XAL_IMPLEMENT_CLASS(TQDLSyntaxYacc)

bool TQDLSyntaxYacc::OnError(int32_t state, SSLexLexeme* lookahead) {
    SetErrorPosition(lookahead->Line, lookahead->Offset);
    SetMessageText(ExpectedSymbols(state));
    SyncError();
    return true;
}

SSYaccStackElement* TQDLSyntaxYacc::Reduce(int32_t, int32_t) { return NewElement(); }
