#pragma once
// The load transaction: while one is open, files are parsed at once but their references,
// regenerations and notifications wait for the end of the outermost transaction, so that
// references between the files resolve whatever their order. Objects whose release must wait
// for that end are held too.

#include <vector>

#include "foundation/services/XalTransactionManager.h"

class TNewXalFileLoaderQDL;

class TQDLTransactionManager : public TXalTransactionManager {
    XAL_CLASS(TQDLTransactionManager, TXalTransactionManager)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    // The manager (made on first use).
    static TQDLTransactionManager* Global();

    // Runs the three phases of every queued job in order, releasing each, then releases the
    // held objects.
    void OnTransactionEnd() override;
    // Owned from now on; run when the outermost transaction ends.
    void QueueJob(TNewXalFileLoaderQDL* job) { FQueuedJobs.push_back(job); }
    // Released at once outside a transaction, at its end inside one.
    void ReleaseAfterTransaction(TSuperXalObject* o);
    int QueuedJobCount() const { return int(FQueuedJobs.size()); }
    // Ends a level; when it is the outermost, the queued jobs and held objects are released
    // without running (an error is leaving the load).
    void EndTransactionDiscarding();
    int HeldObjectCount() const { return int(FHeld.size()); }

private:
    void DiscardQueue();
    std::vector<TNewXalFileLoaderQDL*> FQueuedJobs;
    bool FDiscard = false;
    std::vector<TSuperXalObject*> FHeld;
};

// Opens a load transaction for the life of the scope.
class TQDLTransactionScope {
public:
    TQDLTransactionScope();
    ~TQDLTransactionScope() noexcept(false);
    TQDLTransactionScope(const TQDLTransactionScope&) = delete;
    TQDLTransactionScope& operator=(const TQDLTransactionScope&) = delete;
};
