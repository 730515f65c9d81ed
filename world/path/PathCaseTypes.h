#pragma once
// The topologies and evaluators the program makes once, and the world-cell size that the
// point cells read.

#include <string>

class TPathControlerCaseTopology;
class TPathControlerCaseEvaluator;

// Makes the twelve topologies, then the four evaluators, the first time; nothing later.
void EnsurePathCaseTypes();
void CreatePathCaseTopologies();
void CreatePathCaseEvaluators();
// By name ("Plaine", "MerPetiteCase"...); nil before EnsurePathCaseTypes or for an unknown name.
TPathControlerCaseTopology* FindPathCaseTopology(const std::string& nom);
// By name ("Soldat", "SoldatEchelle", "Vehicule", "Aerien"); nil when unknown.
TPathControlerCaseEvaluator* FindPathCaseEvaluator(const std::string& nom);

void SetPathCaseSize(float size);
float GetPathCaseSize();
