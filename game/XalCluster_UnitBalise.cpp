/*
 * Loads the data that units depend on, in stages: semantic parameters first, then the default unit
 * files, then effects and unit types. Each stage passes its own namespace and file masks to
 * LoadMasksInNamespace, with the other preparation steps placed between them.
 */
#include "game/XalCluster_UnitBalise.h"

#include "game/NamespaceLoads.h"
#include "game/PendingStepStub.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLTransactionManager.h"

XAL_IMPLEMENT_CLASS(TXalCluster_UnitBalise)

void TXalCluster_UnitBalise::Initialise() {
    inherited::Initialise();
    RunPendingStep("path-case topologies and evaluators");
    RunPendingStep("fresh asynchronous unit-type loader");
    // The null last argument means that no list of the loaded objects is kept, so this class has
    // nothing to hand to an undo at shutdown.
    LoadMasksInNamespace("",
                         {"DataLight\\DefaultQDL\\Unites\\ParametreSemantiques\\*.qdl",
                          "DataLight\\DefaultQDL\\Unites\\ParametreSemantiques\\*.qdlZodiGen"},
                         false, nullptr);
    LoadMasksInNamespace("Default", {"DataLight\\DefaultQDL\\Unites\\*.qdl", "DataLight\\DefaultQDL\\Unites\\*.qdlZodiGen"},
                         false, nullptr);
    RunPendingStep("helper naming created mobiles");
    RunPendingStep("unit-type list and after-load helper");
    // Without a database the effects and unit types are skipped, while the steps after the block
    // still run.
    if (TQDLDatabase::Global()) {
        // Effects and unit types refer to each other: one transaction resolves them together.
        TQDLTransactionScope transaction;
        LoadMasksInNamespace("Effet",
                             {"dataLight\\Effet\\EffetSons\\*.qdlZoDIGen", "dataLight\\Effet\\EffetSons\\*.qdl",
                              "dataLight\\Effet\\EffetUnites\\*.qdlZoDIGen", "dataLight\\Effet\\EffetUnites\\*.qdl",
                              "dataLight\\Effet\\EffetMiniMap\\*.qdlZoDIGen"},
                             true, nullptr);
        // This load has to stay inside the scope opened above; the block ends right after it, so
        // the later steps run with the transaction closed.
        LoadMasksInNamespace("TypeWarrior", {"DataLight\\TypeWarrior\\*.qdlZoDIGen", "DataLight\\TypeWarrior\\*.qdl"}, true,
                             nullptr);
    }
    RunPendingStep("soldier characteristics");
    RunPendingStep("game metadata");
    RunPendingStep("unit factories (Usine.qdl)");
    RunPendingStep("fog of war, AI options, firing-range helper");
    RunPendingStep("network: in-game update data kind");
}
