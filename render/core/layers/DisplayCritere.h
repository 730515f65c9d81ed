#pragma once
// Display commands and the criteria that sort them: a layer groups its commands by each state in
// turn (texture of stage 0, texture of stage 1, render state, material) so that every state
// reaches the device once per group instead of once per object.

#include <cstdint>
#include <vector>

#include "foundation/containers/XalList.h"

class TDisplayCritere;

// A drawing command; a node, so it lives in one list at a time and moves without allocation.
class TDisplayCommand : public TXalListNode {
    XAL_CLASS(TDisplayCommand, TXalListNode)
    XAL_ROOT_ALLOCATED()
public:
    explicit TDisplayCommand(int32_t depth = 0) : FDepth(depth) {}
    // The level at which the command is executed instead of being sorted further.
    int32_t Depth() const { return FDepth; }
    // The command's criterion of a sort level (0-based); nil when it has none.
    virtual TDisplayCritere* GetCritere(int32_t level) { (void)level; return nullptr; }
    virtual void Execute() {}

private:
    int32_t FDepth;
};

// One distinct state value; between passes its lists are empty (they keep their capacity, so
// a frame allocates nothing once the lists have grown).
class TDisplayCritere : public TSuperXalObject {
    XAL_CLASS(TDisplayCritere, TSuperXalObject)
public:
    // Called when the first command of a pass joins the criterion.
    virtual void FirstCommandJoined() {}
    virtual void Apply() {}

    // Sorts and draws every command of `list` with this criterion as root.
    void DrawCommands(TXalList* list);

    int64_t PassStamp() const { return FPassStamp; }
    bool Busy() const { return FBusy; }

private:
    void GroupPass(int32_t level);
    void Join(TDisplayCommand* c, int64_t stamp, TDisplayCritere* parent);
    void DrawChildren(int32_t level);

    std::vector<TDisplayCritere*> FChildren;
    std::vector<TDisplayCommand*> FCommands;
    // 0 for a new criterion; passes are numbered from 1 and never wrap.
    int64_t FPassStamp = 0;
    bool FBusy = false;
};

// A fresh pass stamp: 64 bits, so it never wraps back onto 0 or onto a stale stamp.
int64_t NextDisplayPass();
// The last stamp given (for tools that need to start elsewhere).
void SetDisplayPassCounter(int64_t value);
