/*
 * Puts off the later phases of file loads until the outermost transaction closes. A scope object
 * opens a level on the global manager and closes it on the way out. When the last level ends,
 * OnTransactionEnd looks at FDiscard and either runs the queued jobs or drops them; held objects
 * are released after the jobs on both routes.
 */
#include "qdl/db/QDLTransactionManager.h"

#include <cstddef>
#include <exception>

#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/loading/XalFileLoaderQDL.h"

XAL_IMPLEMENT_CLASS(TQDLTransactionManager)

namespace {
TQDLTransactionManager* gTransactions = nullptr;
}

void TQDLTransactionManager::RegisterVarGlobal() { gTransactions = this; }

void TQDLTransactionManager::ReleaseResources() {
    // Cleared only when it points here, so releasing a second manager leaves the registered one in
    // place.
    if (gTransactions == this) gTransactions = nullptr;
    DiscardQueue();
    TXalTransactionManager::ReleaseResources();
}

TQDLTransactionManager* TQDLTransactionManager::Global() {
    return gTransactions ? gTransactions : XalNew<TQDLTransactionManager>();
}

void TQDLTransactionManager::EndTransactionDiscarding() {
    FDiscard = true;
    // FDiscard is up only during this call, so closing an inner level drops nothing and a normal
    // outer end still runs the queue.
    EndTransaction();
    FDiscard = false;
}

void TQDLTransactionManager::DiscardQueue() {
    for (TNewXalFileLoaderQDL* job : FQueuedJobs) XalFree(job);
    FQueuedJobs.clear();
    std::vector<TSuperXalObject*> held;
    // Emptied before the releases: an object that hands over another one while dying appends to
    // the fresh FHeld, not to the vector being walked.
    held.swap(FHeld);
    for (TSuperXalObject* o : held) XalFree(o);
}

void TQDLTransactionManager::OnTransactionEnd() {
    if (FDiscard) {
        DiscardQueue();
        return;
    }
    // By index: a callback may load more files, queueing nothing (no transaction is open).
    size_t next = 0;
    try {
        for (; next < FQueuedJobs.size(); ++next) {
            TNewXalFileLoaderQDL* job = FQueuedJobs[next];
            RunJobPhases(job, job->Callback);
            XalFree(job);
            FQueuedJobs[next] = nullptr;
        }
    } catch (...) {
        // Quitting: what was queued still goes.
        XalFree(FQueuedJobs[next]);
        // With five jobs and a throw at index 2, slots 0 and 1 are already nil and 2 was just
        // released; erasing the first three leaves 3 and 4 for DiscardQueue.
        FQueuedJobs.erase(FQueuedJobs.begin(), FQueuedJobs.begin() + std::ptrdiff_t(next + 1));
        DiscardQueue();
        throw;
    }
    FQueuedJobs.clear();
    std::vector<TSuperXalObject*> held;
    held.swap(FHeld);
    for (TSuperXalObject* o : held) XalFree(o);
}

void TQDLTransactionManager::ReleaseAfterTransaction(TSuperXalObject* o) {
    if (!o) return;
    if (InTransaction()) FHeld.push_back(o);
    else XalFree(o);
}

TQDLTransactionScope::TQDLTransactionScope() { TQDLTransactionManager::Global()->BeginTransaction(); }
// Ending the level can run jobs that throw; without noexcept(false) such an exception would
// terminate the program.
TQDLTransactionScope::~TQDLTransactionScope() noexcept(false) {
    // Leaving through an exception: end the level without running the queue a second error
    // could come from; the queued jobs go with the manager.
    TQDLTransactionManager* tm = TQDLTransactionManager::Global();
    if (std::uncaught_exceptions() > 0) tm->EndTransactionDiscarding();
    else tm->EndTransaction();
}
