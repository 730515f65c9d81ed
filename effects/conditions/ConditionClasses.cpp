/*
 * Appends the three basic condition classes, base first, after whatever the list already holds.
 */
#include "effects/conditions/ConditionClasses.h"

#include "effects/conditions/Condition.h"

void AppendConditionClasses(std::vector<TXalClassRef>& list) {
    for (TXalClassRef c : {TCondition::StaticClass(), TConditionTrue::StaticClass(), TConditionFalse::StaticClass()})
        list.push_back(c);
}
