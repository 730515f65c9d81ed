/*
 * Implements the two test classes that the fixture header declares.
 */
#include "ConditionFixture.h"

XAL_IMPLEMENT_CLASS(TCondTestCibles)
XAL_IMPLEMENT_CLASS(TCondTestCounting)
