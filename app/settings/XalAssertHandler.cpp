/*
 * Keeps a chain of handlers and asks them what to do about a failed assertion.
 * RegisterAssertHandler puts each new handler at the head, RunAssertHandlers walks from there
 * until one answers true, and FreeAssertHandlers empties the chain. The logging handlers pass on
 * the answer they were given, so in the installed chain it is the message box that can let the
 * program go on.
 */
#include "app/settings/XalAssertHandler.h"

#include <csignal>

#include "foundation/services/XalLigneCommande.h"
#include "foundation/services/XalLogger.h"
#include "platform/CallStack.h"
#include "platform/Dialog.h"

XAL_IMPLEMENT_CLASS(TXalAssertHandler)
XAL_IMPLEMENT_CLASS(TXalAssertHandlerXalDebug)
XAL_IMPLEMENT_CLASS(TXalAssertHandlerYesCard)
XAL_IMPLEMENT_CLASS(TXalAssertHandlerMessageBox)
XAL_IMPLEMENT_CLASS(TXalAssertHandlerXalDebugCallStack)
XAL_IMPLEMENT_CLASS(TXalListNodeXalAssert)

namespace {
TXalList* gAssertHandlers = nullptr;
TXalAssertHandlerYesCard* gYesCard = nullptr;
}  // namespace

bool TXalAssertHandler::HandleAssert(bool, const std::string&) { return false; }

bool TXalAssertHandlerXalDebug::HandleAssert(bool handled, const std::string& message) {
    SendDebugMessage("XalAssert - " + message);
    return handled;
}

bool TXalAssertHandlerYesCard::HandleAssert(bool, const std::string&) { return true; }

bool TXalAssertHandlerMessageBox::HandleAssert(bool handled, const std::string& message) {
    if (handled || FIgnoreAll) return true;
    const platform::TDialogAnswer a = platform::ShowDialog(platform::TDialogIcon::Warning,
                                                           platform::TDialogButtons::AbortIgnoreAll,
                                                           "Assert Failed", message);
    if (a == platform::TDialogAnswer::All) FIgnoreAll = true;
    return a == platform::TDialogAnswer::Ignore || a == platform::TDialogAnswer::All;
}

bool TXalAssertHandlerXalDebugCallStack::HandleAssert(bool handled, const std::string&) {
    // Only worth the capture while someone reads the messages.
    if (DebugMessagesOn()) {
        for (const std::string& line : platform::CaptureCallStack(1)) SendDebugMessage(line);
        SendDebugMessage("");
    }
    return handled;
}

void TXalListNodeXalAssert::ReleaseResources() {
    if (TXalAssertHandler* h = Handler()) {
        // Detaches the handler first, so the base class release finds no pointer to a freed
        // object.
        SetData(nullptr);
        XalFree(h);
    }
    TXalListNode_AllocNormal::ReleaseResources();
}

TXalList* AssertHandlerList() { return gAssertHandlers; }

void RegisterAssertHandler(TXalAssertHandler* handler) {
    if (!gAssertHandlers) gAssertHandlers = XalNew<TXalList>();
    gAssertHandlers->AddFirst(XalNew<TXalListNodeXalAssert>(handler));
}

bool RunAssertHandlers(bool handled, const std::string& message) {
    if (handled) return true;
    if (!gAssertHandlers) return false;
    bool answer = false;
    // `handled` is false by now, so a logging handler answers false and the walk goes on to the
    // next node.
    for (TXalListNode* n = gAssertHandlers->Head(); n && !answer; n = n->GetNext())
        answer = static_cast<TXalListNodeXalAssert*>(n)->Handler()->HandleAssert(handled, message);
    return answer;
}

void FreeAssertHandlers() {
    if (gAssertHandlers) {
        // Takes the head afresh each time, because the node just freed can no longer give its
        // successor.
        while (TXalListNode* n = gAssertHandlers->Head()) {
            gAssertHandlers->Remove(n);
            XalFree(n);
        }
        XalFreeAndNil(gAssertHandlers);
    }
    // This one is in no node, so emptying the chain does not free it.
    XalFreeAndNil(gYesCard);
}

void InstallAssertHandlers() {
    auto* box = XalNew<TXalAssertHandlerMessageBox>();
    auto* debug = XalNew<TXalAssertHandlerXalDebug>();
    auto* stack = XalNew<TXalAssertHandlerXalDebugCallStack>();
    // Made with the others but kept out of the chain.
    if (!gYesCard) gYesCard = XalNew<TXalAssertHandlerYesCard>();
    // The box goes in first to be asked last: its true would end the walk before the message and
    // the stack were logged.
    RegisterAssertHandler(box);
    RegisterAssertHandler(debug);
    RegisterAssertHandler(stack);
}

void BreakAtAssertWhenAsked() {
    // Without a debugger attached, SIGTRAP's default action ends the process.
    if (TXalLigneCommande* o = XalLigneCommande(); o && o->GetBool("-AssertBreak")) std::raise(SIGTRAP);
}
