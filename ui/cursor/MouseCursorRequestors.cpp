/*
 * Chooses which animation the mouse cursor shows from requests made by data objects. Requestors
 * join the global arbiter when they load and leave it when freed; on its timer the arbiter asks
 * them for an animation and a priority, then hands the winner to the global TMouseCursor. The more
 * specific requestors return null when their own test fails and otherwise defer to their parent
 * class. The arbiter must be constructed before the requestors load, since a requestor that finds
 * none does not register.
 */
#include "ui/cursor/MouseCursorRequestors.h"

#include "app/tasks/CalqueTask.h"
#include "app/tasks/TaskControler.h"
#include "effects/conditions/Condition.h"
#include "effects/conditions/ConditionServices.h"
#include "foundation/containers/NewList.h"
#include "foundation/services/XalLogger.h"
#include "ui/UiContext.h"
#include "ui/cursor/MouseCursor.h"

XAL_IMPLEMENT_CLASS(TSuperMouseCursorAnimationRequestor)

void TSuperMouseCursorAnimationRequestor::XalLoaded() {
    TSuperXalObject::XalLoaded();
    if (TMouseCursorAnimationPrioritizer* arbiter = TMouseCursorAnimationPrioritizer::Global())
        arbiter->AddRequestor(this);
}

void TSuperMouseCursorAnimationRequestor::ReleaseResources() {
    // The arbiter's list does not own its entries, so this one must go before the object does, or
    // the next turn would call a freed requestor.
    if (TMouseCursorAnimationPrioritizer* arbiter = TMouseCursorAnimationPrioritizer::Global())
        arbiter->RemoveRequestor(this);
    TSuperXalObject::ReleaseResources();
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TSingleAnimationMouseCursorAnimationRequestor)
void TSingleAnimationMouseCursorAnimationRequestor::BindProperties(
    TPropertyBinder<TSingleAnimationMouseCursorAnimationRequestor>& b) {
    using C = TSingleAnimationMouseCursorAnimationRequestor;
    b.prop("Animation", &C::Animation);
    b.prop("Priority", &C::Priority);
    b.readonly("IsActive", &C::GetIsActive);
}

void TSingleAnimationMouseCursorAnimationRequestor::XalLoaded() {
    // Set before the parent registers this object, so it is already active when the arbiter first
    // asks.
    IsActive = true;
    TSuperMouseCursorAnimationRequestor::XalLoaded();
}

TMouseCursorAnimation* TSingleAnimationMouseCursorAnimationRequestor::GetRequestedAnimation(float& priority) {
    // On this path priority is left as the caller set it; the arbiter ignores it when the
    // animation is null.
    if (!IsActive) return nullptr;
    priority = Priority;
    return Animation;
}

XAL_IMPLEMENT_CLASS(TMouseCursorAnimationRequestorActiveArea)

TMouseCursorAnimation* TMouseCursorAnimationRequestorActiveArea::GetRequestedAnimation(float& priority) {
    // The default IsMouseInArea answers false, so a subclass has to override it before its
    // animation can be requested.
    if (!IsMouseInArea()) return nullptr;
    return TSingleAnimationMouseCursorAnimationRequestor::GetRequestedAnimation(priority);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMouseCursorAnimationRequestorPropRectangle)
void TMouseCursorAnimationRequestorPropRectangle::BindProperties(
    TPropertyBinder<TMouseCursorAnimationRequestorPropRectangle>& b) {
    using C = TMouseCursorAnimationRequestorPropRectangle;
    b.prop("MinPropX", &C::MinPropX);
    b.prop("MinPropY", &C::MinPropY);
    b.prop("MaxPropX", &C::MaxPropX);
    b.prop("MaxPropY", &C::MaxPropY);
}

void TMouseCursorAnimationRequestorPropRectangle::UpdateAreaSize() {
    float w = 0, h = 0;
    // When the screen size is not available the last known one is kept; it starts at 0, which
    // IsMouseInArea refuses.
    if (ConditionServices().GetScreenSize(w, h)) {
        FAreaWidth = w;
        FAreaHeight = h;
    }
}

bool TMouseCursorAnimationRequestorPropRectangle::IsMouseInArea() {
    UpdateAreaSize();
    float x = 0, y = 0;
    // Without a screen size there is no fraction to compare.
    if (!ConditionServices().GetMousePosition(x, y) || FAreaWidth <= 0 || FAreaHeight <= 0) return false;
    // On an 800 pixel wide screen a mouse at x 400 gives 0.5. Both bounds are inclusive, so a
    // rectangle from 0.5 to 1 accepts it.
    const float px = x / FAreaWidth, py = y / FAreaHeight;
    return MinPropX <= px && px <= MaxPropX && MinPropY <= py && py <= MaxPropY;
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TSingleAnimationMouseCursorAnimationRequestorFromCondition)
void TSingleAnimationMouseCursorAnimationRequestorFromCondition::BindProperties(
    TPropertyBinder<TSingleAnimationMouseCursorAnimationRequestorFromCondition>& b) {
    b.prop("Condition", &TSingleAnimationMouseCursorAnimationRequestorFromCondition::Condition);
}

TMouseCursorAnimation* TSingleAnimationMouseCursorAnimationRequestorFromCondition::GetRequestedAnimation(
    float& priority) {
    // A missing condition counts as a refusal. The condition is evaluated before IsActive is
    // looked at, so the log follows it even for an inactive requestor.
    const bool asked = Condition && Condition->Evaluate(nullptr);
    // Each change of a cursor rule's answer is logged once, so that a run shows which rules the
    // mouse met.
    if (asked != FAsked) {
        FAsked = asked;
        SendDebugMessage("Cursor : " + GetQDLName(this) +
                         (asked ? " asks for " + (Animation ? GetQDLName(Animation) : std::string("none"))
                                : std::string(" no longer asks")));
    }
    if (!asked) return nullptr;
    return TSingleAnimationMouseCursorAnimationRequestor::GetRequestedAnimation(priority);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMouseCursorAnimationPrioritizer)
void TMouseCursorAnimationPrioritizer::BindProperties(TPropertyBinder<TMouseCursorAnimationPrioritizer>& b) {
    b.readonly("RequestorList", &TMouseCursorAnimationPrioritizer::GetRequestorList);
}

void TMouseCursorAnimationPrioritizer::AfterConstruction() {
    TSuperXalObject::AfterConstruction();
    if (!RequestorList) RequestorList = XalNew<TNewList>();
    UiContext().CursorPrioritizer = this;
}

TMouseCursorAnimationPrioritizer* TMouseCursorAnimationPrioritizer::Global() { return UiContext().CursorPrioritizer; }

void TMouseCursorAnimationPrioritizer::ReleaseResources() {
    if (FTimer) FTimer->Kill();
    FTimer = nullptr;
    // Cleared only while it still points here, so that freeing an older arbiter does not unhook a
    // newer one.
    if (UiContext().CursorPrioritizer == this) UiContext().CursorPrioritizer = nullptr;
    if (RequestorList) RequestorList->XalDestroy();
    RequestorList = nullptr;
    TSuperXalObject::ReleaseResources();
}

void TMouseCursorAnimationPrioritizer::StartEveryTurn() {
    // Calling this again is harmless once the timer exists. If the layer is not there yet nothing
    // is created, and a later call can still succeed.
    if (!FTimer && CalqueDivers()) FTimer = TMicroTimer_IIOnTimer::Create(this, CalqueDivers());
}

void TMouseCursorAnimationPrioritizer::AddRequestor(TSuperMouseCursorAnimationRequestor* requestor) {
    // Duplicates are refused because RemoveRequestor deletes a single entry; a second one would
    // outlive its requestor.
    if (requestor && RequestorList && RequestorList->IndexOf(requestor) < 0) RequestorList->Add(requestor);
}

void TMouseCursorAnimationPrioritizer::RemoveRequestor(TSuperMouseCursorAnimationRequestor* requestor) {
    if (!RequestorList) return;
    const int i = RequestorList->IndexOf(requestor);
    if (i >= 0) RequestorList->Delete(i);
}

void TMouseCursorAnimationPrioritizer::ChooseAnimation() {
    float best = -1;
    TMouseCursorAnimation* chosen = nullptr;
    if (RequestorList)
        for (int i = 0; i < RequestorList->GetCount(); ++i) {
            auto* r = static_cast<TSuperMouseCursorAnimationRequestor*>(RequestorList->GetItem(i));
            // Reset for each requestor, so one that leaves it unset counts as 0 instead of
            // inheriting the previous priority.
            float priority = 0;
            TMouseCursorAnimation* a = r->GetRequestedAnimation(priority);
            // With priorities 0, 2 and 2 the second requestor wins: 0 beats the starting -1, 2
            // beats 0, and the last 2 is not greater.
            if (a && priority > best) {
                best = priority;
                chosen = a;
            }
        }
    TMouseCursor* cursor = TMouseCursor::Global();
    if (!cursor) return;
    cursor->SetActive(chosen != nullptr);
    cursor->SetAnimation(chosen);
}
