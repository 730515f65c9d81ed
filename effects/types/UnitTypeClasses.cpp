/*
 * Appends the class references of the unit-type descriptors and helpers to a list the caller
 * passes in. Entries already there stay in front, and nothing checks for duplicates, so a second
 * call on the same list adds the whole set again.
 */
#include "effects/types/UnitTypeClasses.h"

#include "effects/types/TypeWarrior.h"
#include "effects/types/UnitTypeHelpers.h"

void AppendUnitTypeClasses(std::vector<TXalClassRef>& list) {
    // The brace order is the order of the list. THackOnUB stands before TCommonHackOnUB and
    // TGraphicDataAnimSimple before TGraphicDataAnim, so those bases precede the classes derived
    // from them; keep this when adding a class.
    for (TXalClassRef c :
         {TUnitIACategory::StaticClass(), TMouvementDescriptor::StaticClass(), TMortDescriptorComponent::StaticClass(),
          THierarchyDescriptor::StaticClass(), TScannerAnalysor::StaticClass(), TScannerDescriptor::StaticClass(),
          TUtilisationDescriptor::StaticClass(), TIAMicroDescriptor::StaticClass(),
          TBasicBoundingBoxDescriptor::StaticClass(), TBasicBoundingBoxDescriptorForVisibility::StaticClass(),
          TMinimapDescriptor::StaticClass(), TScriptDefinition::StaticClass(), TVignetteDescriptor::StaticClass(),
          TVignetteDescriptorAction::StaticClass(), TPlacementCarac::StaticClass(),
          TPlacementDescriptor::StaticClass(), TTypeWarriorVignette::StaticClass(),
          TTypeWarriorDecors::StaticClass(), THackOnUB::StaticClass(), TCommonHackOnUB::StaticClass(),
          TVirtualHelper_CreateAdditionalPropertyMobile::StaticClass(),
          TTypeWarriorModeGeneration_RessourcesEnumeration::StaticClass(),
          THelperTypeWarriorAfterXalLoad::StaticClass(), TTypeWarrior_AsyncLoad::StaticClass(),
          TXalRessourceTypeWarrior::StaticClass(), TPassageDescriptor::StaticClass(),
          TGraphicDataAnimSimple::StaticClass(), TGraphicDataAnim::StaticClass()})
        list.push_back(c);
}
