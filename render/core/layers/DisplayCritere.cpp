#include "render/core/layers/DisplayCritere.h"

#include "render/core/RenderCoreContext.h"

XAL_IMPLEMENT_CLASS(TDisplayCommand)
XAL_IMPLEMENT_CLASS(TDisplayCritere)

int64_t NextDisplayPass() { return ++RenderCore().DisplayPassCounter; }

void SetDisplayPassCounter(int64_t value) { RenderCore().DisplayPassCounter = value; }

void TDisplayCritere::Join(TDisplayCommand* c, int64_t stamp, TDisplayCritere* parent) {
    if (FPassStamp != stamp) {
        FPassStamp = stamp;
        parent->FChildren.push_back(this);
    }
    FCommands.push_back(c);
    if (FCommands.size() == 1) FirstCommandJoined();
}

void TDisplayCritere::DrawChildren(int32_t level) {
    // A child's pass may not add to this list (it sorts one level further), so indexes hold.
    for (size_t i = 0; i < FChildren.size(); ++i) FChildren[i]->GroupPass(level);
    FChildren.clear();
    FBusy = false;
}

void TDisplayCritere::DrawCommands(TXalList* list) {
    if (!list || list->IsEmpty()) return;
    FBusy = true;
    Apply();
    const int64_t s = NextDisplayPass();
    for (TXalListNode* n = list->Head(); n; n = n->GetNext()) {
        auto* c = static_cast<TDisplayCommand*>(n);
        TDisplayCritere* k = c->GetCritere(0);
        if (k) {
            k->Join(c, s, this);
        } else {
            FCommands.push_back(c);  // no criterion: drawn under the root alone
        }
    }
    // Commands without a criterion at level 0 cannot be sorted: they draw under the root state.
    for (size_t i = 0; i < FCommands.size(); ++i) FCommands[i]->Execute();
    FCommands.clear();
    DrawChildren(1);
}

void TDisplayCritere::GroupPass(int32_t level) {
    if (FCommands.empty()) return;
    FBusy = true;
    Apply();
    const int64_t s = NextDisplayPass();
    // A command may join this very criterion again one level down only if it returned it for two
    // levels; the count taken now keeps the walk on this pass's commands.
    const size_t n = FCommands.size();
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
        TDisplayCommand* c = FCommands[i];
        if (c->Depth() == level) {
            c->Execute();
            continue;
        }
        TDisplayCritere* j = c->GetCritere(level);
        if (!j || j == this) {
            c->Execute();  // nothing further to sort it by
            continue;
        }
        j->Join(c, s, this);
        ++kept;
    }
    (void)kept;
    FCommands.clear();
    DrawChildren(level + 1);
}
