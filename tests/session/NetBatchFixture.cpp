/*
 * Gives the header's three classes their class-system definitions; the two that go into payloads
 * also publish fields by name, which is how "Tag" can be set from data.
 */
#include "session/NetBatchFixture.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TNetTestEffet)
void TNetTestEffet::BindProperties(TPropertyBinder<TNetTestEffet>& b) {
    b.prop("Tag", &TNetTestEffet::Tag);
    b.prop("Count", &TNetTestEffet::Count);
}
XAL_MARK_INTERNAL(TNetTestEffet)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TNetForbiddenThing)
void TNetForbiddenThing::BindProperties(TPropertyBinder<TNetForbiddenThing>& b) { b.prop("Text", &TNetForbiddenThing::Text); }
XAL_MARK_INTERNAL(TNetForbiddenThing)
XAL_IMPLEMENT_CLASS(TRecordingMessageTask)
XAL_MARK_INTERNAL(TRecordingMessageTask)
