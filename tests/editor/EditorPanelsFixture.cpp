/*
 * Expands the class macro for two test classes in one translation unit.
 */
#include "tests/editor/EditorPanelsFixture.h"

XAL_IMPLEMENT_CLASS(TPanelTestPick)
XAL_IMPLEMENT_CLASS(TPanelTestMouseInfo)
