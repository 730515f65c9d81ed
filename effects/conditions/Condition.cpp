/*
 * Registers the base condition and its two constant answers, and builds the dialog text that
 * identifies the condition in error.
 */
#include "effects/conditions/Condition.h"

#include "foundation/services/XalLogger.h"
#include "qdl/db/QDLBinHelper.h"

XAL_IMPLEMENT_CLASS(TCondition)
XAL_IMPLEMENT_CLASS(TConditionTrue)
XAL_IMPLEMENT_CLASS(TConditionFalse)

void TCondition::ReportError(const std::string& message) const {
    ShowAbortIgnoreError("Erreur dans la Condition [" + GetQDLName(this) + "] de type [" + ClassName() + "]\r\n" + message);
}
