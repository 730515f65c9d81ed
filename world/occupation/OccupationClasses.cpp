/*
 * Appends the class reference of the ground-occupation class to the caller's list.
 */
#include "world/occupation/OccupationClasses.h"

#include "world/occupation/MobileSonOccupeCaseAuSol.h"

void AppendOccupationClasses(std::vector<TXalClassRef>& list) {
    list.push_back(TMobileSonOccupeCaseAuSol::StaticClass());
}
