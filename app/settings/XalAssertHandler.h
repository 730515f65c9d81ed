#pragma once
// The assertion chain: when an internal invariant breaks, the handlers are asked in turn from
// the most recently registered; the first that answers true lets the program go on. The
// engine base installs the program's chain (call stack, debug message, message box).

#include <string>

#include "foundation/containers/XalList.h"
#include "foundation/object/SuperXalObject.h"

class IIXalAssert {
public:
    virtual ~IIXalAssert() = default;
    // `handled` is what the earlier handlers answered; true lets the program go on.
    virtual bool HandleAssert(bool handled, const std::string& message) = 0;
};

class TXalAssertHandler : public TSuperXalObject, public IIXalAssert {
    XAL_CLASS(TXalAssertHandler, TSuperXalObject)
public:
    bool HandleAssert(bool handled, const std::string& message) override;
};

// "XalAssert - " and the message to the developer messages; passes `handled` on.
class TXalAssertHandlerXalDebug : public TXalAssertHandler {
    XAL_CLASS(TXalAssertHandlerXalDebug, TXalAssertHandler)
public:
    bool HandleAssert(bool handled, const std::string& message) override;
};

// Answers true: every assertion is let through (not in the program's chain).
class TXalAssertHandlerYesCard : public TXalAssertHandler {
    XAL_CLASS(TXalAssertHandlerYesCard, TXalAssertHandler)
public:
    bool HandleAssert(bool handled, const std::string& message) override;
};

// A warning box with Abort, Ignore and All. All is remembered: later assertions go through
// without a box. Abort (or closing the box) answers false.
class TXalAssertHandlerMessageBox : public TXalAssertHandler {
    XAL_CLASS(TXalAssertHandlerMessageBox, TXalAssertHandler)
public:
    bool HandleAssert(bool handled, const std::string& message) override;
    bool IgnoresAll() const { return FIgnoreAll; }

private:
    bool FIgnoreAll = false;
};

// The call stack, a line a message, then an empty message; passes `handled` on.
class TXalAssertHandlerXalDebugCallStack : public TXalAssertHandler {
    XAL_CLASS(TXalAssertHandlerXalDebugCallStack, TXalAssertHandler)
public:
    bool HandleAssert(bool handled, const std::string& message) override;
};

// A list node holding one handler, which it frees with itself.
class TXalListNodeXalAssert : public TXalListNode_AllocNormal {
    XAL_CLASS(TXalListNodeXalAssert, TXalListNode_AllocNormal)
public:
    TXalListNodeXalAssert() = default;
    explicit TXalListNodeXalAssert(TXalAssertHandler* handler) : TXalListNode_AllocNormal(handler) {}
    void ReleaseResources() override;
    TXalAssertHandler* Handler() const { return static_cast<TXalAssertHandler*>(GetData()); }
};

// Puts the handler (which the chain then owns) at the head of the chain; the chain is made on
// first use.
void RegisterAssertHandler(TXalAssertHandler* handler);
// Asks the chain from its head until a handler answers true; true at once when `handled`,
// false when there is no chain.
bool RunAssertHandlers(bool handled, const std::string& message);
// Frees the chain and its handlers (tests; the program keeps its chain to the end).
void FreeAssertHandlers();
// The chain, nil before the first registration.
TXalList* AssertHandlerList();
// Creates the four handlers, registers message box, debug message and call stack in that
// order (so the call stack runs first), and hooks the chain into AssertFailed.
void InstallAssertHandlers();
// Breaks into the debugger when "-AssertBreak" is on (the program puts it in the foundation's
// import AssertBreakHook, run after the chain let a failed assertion through).
void BreakAtAssertWhenAsked();
