/*
 * Implements the XAL classes that the fixture header declares.
 */
#include "ControlFixture.h"

XAL_IMPLEMENT_CLASS(TTestPanelMobile)
XAL_IMPLEMENT_CLASS(TEffetLogName)
XAL_IMPLEMENT_CLASS(TCountingEvent)
XAL_IMPLEMENT_CLASS(TTestMouseInterfaceInfo)
