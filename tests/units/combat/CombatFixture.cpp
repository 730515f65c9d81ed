// The classes of the shared combat fixture.

#include "tests/units/combat/CombatFixture.h"

XAL_IMPLEMENT_CLASS(TCombatTestUnit)
XAL_IMPLEMENT_CLASS(TCombatTestChangePV)
XAL_IMPLEMENT_CLASS(TCombatTestTable)
XAL_IMPLEMENT_CLASS(TCombatTestTableComponent)
