/*
 * Adds the class references of the selectors and of the contexts with targets to the end of the
 * caller's list, leaving what the list already holds in place.
 */
#include "effects/selectors/SelectorClasses.h"

#include "effects/selectors/CibleSelectionneurs.h"
#include "effects/selectors/ContextAvecCible.h"

// Nothing checks for duplicates, so a second call on the same list would add each class again.
void AppendSelectorClasses(std::vector<TXalClassRef>& list) {
    for (TXalClassRef c : {
             // A new class must get its own entry for this function to pass it on. Where a base
             // class is listed, it stands before the classes derived from it, as
             // TFriendInCircle_CibleSelectionneur does before the enemy and same-camp circles.
             TUnitSelectedByUser_CibleSelectionneur::StaticClass(),
             TSameUnit_CibleSelectionneur::StaticClass(),
             TNewUnitBaliseAtSamePosition_CibleSelectionneur::StaticClass(),
             TFromContext_CibleSelectionneur::StaticClass(),
             TCampInCircle_CibleSelectionneur::StaticClass(),
             TFriendInCircle_CibleSelectionneur::StaticClass(),
             TEnnemyInCircle_CibleSelectionneur::StaticClass(),
             TSameCampInCircle_CibleSelectionneur::StaticClass(),
             TAllWarrior_CibleSelectionneur::StaticClass(),
             TLastCreatedUnitOfTypeWarrior_CibleSelectionneur::StaticClass(),
             TFromDecors_CibleSelectionneur::StaticClass(),
             TFormationListForTFromDecors_CibleSelectionneur::StaticClass(),
             TUnitBaliseCamp_CibleSelectionneur::StaticClass(),
             TXalWinControl_CibleSelectionneur::StaticClass(),
             TFromCibleSelectionneur_CibleSelectionneur::StaticClass(),
             TSelectSelonCondition_CibleSelectionneur::StaticClass(),
             TSelectNearestUnitsFromSubSelection_CibleSelectionneur::StaticClass(),
             TCombineCibleSelectionneur_CibleSelectionneur::StaticClass(),
             TCampSelectionneur_Constant::StaticClass(),
             TCampSelectionneur_FromCibleSelectionneur::StaticClass(),
             TContextDescriptorAvecCible::StaticClass(),
             TContextRunTimeForEffetAvecCible::StaticClass(),
             TIFControl_CibleSelectionneur::StaticClass(),
         })
        list.push_back(c);
}
