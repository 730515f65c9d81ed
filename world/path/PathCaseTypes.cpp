/*
 * Makes the topologies and evaluators that path searches share for the whole run, and finds them
 * again by name. EnsurePathCaseTypes makes the topologies before the evaluators, because the
 * evaluators look their topologies up by name to give each its cost. Both kinds are kept in the
 * path context, where the lookups walk them in creation order; the evaluators and seven of the
 * topologies are also entered in the database when there is one.
 */
#include "world/path/PathCaseTypes.h"

#include "foundation/text/TextCase.h"
#include "qdl/db/QDLDatabase.h"
#include "world/WorldContext.h"
#include "world/path/GameWorldPathCells.h"
#include "world/path/PathControlerCase.h"

namespace {
void RegisterPathType(const std::string& name, TSuperXalObject* o) {
    if (TQDLDatabase* db = TQDLDatabase::Global()) db->AddObject(name, o);
}
}  // namespace

void CreatePathCaseTopologies() {
    // The order fixes the bit numbers the evaluators' masks use.
    static const char* const kNames[] = {"Plaine",           "Mer",           "PenteForte",
                                         "PenteFaible",      "AscenseurDirect", "AscenseurEchelle",
                                         "Plancher",         "PlainePetiteCase", "MerPetiteCase",
                                         "PenteFortePetiteCase", "PenteFaiblePetiteCase", "PlancherPetiteCase"};
    TPathControlerCaseTopology* t[12];
    for (int i = 0; i < 12; ++i) t[i] = TPathControlerCaseTopology::CreateNamed(kNames[i]);
    // The five small-cell topologies stay out of the database and are reached through
    // FindPathCaseTopology or, for four of them, the link made below.
    for (int i = 0; i < 7; ++i) RegisterPathType(std::string("PathControlerCaseTopology/") + kNames[i], t[i]);
    // The small-cell counterpart stands seven places on: Plaine (0) gets PlainePetiteCase (7),
    // PenteFaible (3) gets PenteFaiblePetiteCase (10).
    for (int i = 0; i < 4; ++i) t[i]->PathControlerCaseTopologyPetiteCase = t[7 + i];
}

void CreatePathCaseEvaluators() {
    auto topo = [](const char* n) { return FindPathCaseTopology(n); };
    auto make = [](TXalClassRef cls, const char* nom, bool diagonal, bool active) {
        TPathControlerCaseEvaluator* e = TPathControlerCaseEvaluator::CreateNamed(cls, nom);
        e->SetDiagonal(diagonal);
        e->SetActive(active);
        WorldContext().Path.Evaluators.push_back(e);
        // The database name repeats the class prefix: Soldat is entered as
        // PathControlerCaseEvaluator/PathControlerCaseEvaluatorSoldat, while FindPathCaseEvaluator
        // takes plain Soldat.
        RegisterPathType(std::string("PathControlerCaseEvaluator/PathControlerCaseEvaluator") + nom, e);
        return e;
    };
    TPathControlerCaseEvaluator* soldat = make(TPathControlerCaseEvaluatorKardun::StaticClass(), "Soldat", true, true);
    soldat->AddTopologyCost(topo("Plaine"), 1);
    soldat->AddTopologyCost(topo("PenteFaible"), 2);
    soldat->AddTopologyCost(topo("PlainePetiteCase"), 1);
    soldat->AddTopologyCost(topo("PenteFaiblePetiteCase"), 2);
    soldat->AddTopologyCost(topo("AscenseurDirect"), 0.1f);
    soldat->AddTopologyCost(topo("Plancher"), 1);
    // The costs of Soldat, with AscenseurEchelle added at 2.
    TPathControlerCaseEvaluator* echelle =
        make(TPathControlerCaseEvaluatorKardun::StaticClass(), "SoldatEchelle", true, true);
    echelle->AddTopologyCost(topo("Plaine"), 1);
    echelle->AddTopologyCost(topo("PenteFaible"), 2);
    echelle->AddTopologyCost(topo("Plancher"), 1);
    echelle->AddTopologyCost(topo("AscenseurDirect"), 0.1f);
    echelle->AddTopologyCost(topo("AscenseurEchelle"), 2);
    echelle->AddTopologyCost(topo("PlainePetiteCase"), 1);
    echelle->AddTopologyCost(topo("PenteFaiblePetiteCase"), 2);
    // Diagonal is off and no small-cell topology gets a cost, unlike the two above.
    TPathControlerCaseEvaluator* vehicule =
        make(TPathControlerCaseEvaluatorAvecOccupationForte::StaticClass(), "Vehicule", false, true);
    vehicule->AddTopologyCost(topo("Plaine"), 1);
    vehicule->AddTopologyCost(topo("PenteFaible"), 2);
    vehicule->AddTopologyCost(topo("AscenseurDirect"), 0.1f);
    vehicule->AddTopologyCost(topo("Plancher"), 1);
    make(TPathControlerCaseEvaluatorSansOccupation::StaticClass(), "Aerien", false, false);
}

void EnsurePathCaseTypes() {
    TPathContext& p = WorldContext().Path;
    if (p.TypesCreated) return;
    // Set before the work, so that a call made from within it returns at once instead of making
    // everything twice.
    p.TypesCreated = true;
    RegisterGameWorldPathCells();
    CreatePathCaseTopologies();
    CreatePathCaseEvaluators();
}

TPathControlerCaseTopology* FindPathCaseTopology(const std::string& nom) {
    // The comparison is exact, case included, and the first match wins.
    for (TPathControlerCaseTopology* t : WorldContext().Path.Topologies)
        if (t->Nom == nom) return t;
    return nullptr;
}

TPathControlerCaseEvaluator* FindPathCaseEvaluator(const std::string& nom) {
    for (TPathControlerCaseEvaluator* e : WorldContext().Path.Evaluators)
        if (e->Nom == nom) return e;
    return nullptr;
}

void SetPathCaseSize(float size) { WorldContext().Path.PathCaseSize = size; }
float GetPathCaseSize() { return WorldContext().Path.PathCaseSize; }
