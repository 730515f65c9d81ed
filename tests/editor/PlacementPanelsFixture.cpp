/*
 * Gives the header's two XAL_CLASS test doubles their single implementation.
 */
#include "tests/editor/PlacementPanelsFixture.h"

XAL_IMPLEMENT_CLASS(TPanelTestPick)
XAL_IMPLEMENT_CLASS(TPanelTestMouseInfo)
