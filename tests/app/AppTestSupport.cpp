/*
 * Holds the XAL_IMPLEMENT_CLASS half of the two classes declared with XAL_CLASS.
 */
#include "AppTestSupport.h"

XAL_IMPLEMENT_CLASS(TRecordingTask)
XAL_IMPLEMENT_CLASS(TTestControler)
