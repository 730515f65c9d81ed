#pragma once
// The deferred-free collectors' task: every turn both rings move one slot on and free what
// came due; a destruction that fails is shown and the collection goes on.

#include "foundation/services/Task.h"

class TTaskGC : public TTask {
    XAL_CLASS(TTaskGC, TTask)
public:
    using TTask::TTask;
    void Execute() override;
};
