#pragma once
// Data objects that ask for a cursor animation with a priority, and the arbiter that shows, once
// a turn, the animation of the highest request.

#include "foundation/object/SuperXalObject.h"
#include "foundation/services/MicroTimer.h"

class TCondition;
class TMicroTimer_IIOnTimer;
class TMouseCursorAnimation;
class TNewList;

class TSuperMouseCursorAnimationRequestor : public TSuperXalObject {
    XAL_CLASS(TSuperMouseCursorAnimationRequestor, TSuperXalObject)
public:
    // Joins the arbiter once loaded, leaves it when freed.
    void XalLoaded() override;
    void ReleaseResources() override;
    virtual TMouseCursorAnimation* GetRequestedAnimation(float& priority) {
        (void)priority;
        return nullptr;
    }
};

class TSingleAnimationMouseCursorAnimationRequestor : public TSuperMouseCursorAnimationRequestor {
    XAL_CLASS(TSingleAnimationMouseCursorAnimationRequestor, TSuperMouseCursorAnimationRequestor)
public:
    void XalLoaded() override;
    TMouseCursorAnimation* GetRequestedAnimation(float& priority) override;
    bool GetIsActive() const { return IsActive; }

    TMouseCursorAnimation* Animation = nullptr;  // not owned: a named animation
    float Priority = 0;
    bool IsActive = false;
};

class TMouseCursorAnimationRequestorActiveArea : public TSingleAnimationMouseCursorAnimationRequestor {
    XAL_CLASS(TMouseCursorAnimationRequestorActiveArea, TSingleAnimationMouseCursorAnimationRequestor)
public:
    TMouseCursorAnimation* GetRequestedAnimation(float& priority) override;
    virtual bool IsMouseInArea() { return false; }
    virtual void UpdateAreaSize() {}
};

// The area is a rectangle in fractions of the screen.
class TMouseCursorAnimationRequestorPropRectangle : public TMouseCursorAnimationRequestorActiveArea {
    XAL_CLASS(TMouseCursorAnimationRequestorPropRectangle, TMouseCursorAnimationRequestorActiveArea)
public:
    bool IsMouseInArea() override;
    void UpdateAreaSize() override;

    float MinPropX = 0, MinPropY = 0, MaxPropX = 0, MaxPropY = 0;

private:
    float FAreaWidth = 0, FAreaHeight = 0;
};

class TSingleAnimationMouseCursorAnimationRequestorFromCondition
    : public TSingleAnimationMouseCursorAnimationRequestor {
    XAL_CLASS(TSingleAnimationMouseCursorAnimationRequestorFromCondition,
              TSingleAnimationMouseCursorAnimationRequestor)
public:
    TMouseCursorAnimation* GetRequestedAnimation(float& priority) override;

    TCondition* Condition = nullptr;  // not owned

private:
    bool FAsked = false;  // the condition's last answer
};

class TMouseCursorAnimationPrioritizer : public TSuperXalObject, public virtual IIOnTimer {
    XAL_CLASS(TMouseCursorAnimationPrioritizer, TSuperXalObject)
public:
    // Becomes the global.
    void AfterConstruction() override;
    void ReleaseResources() override;
    static TMouseCursorAnimationPrioritizer* Global();

    void AddRequestor(TSuperMouseCursorAnimationRequestor* requestor);
    void RemoveRequestor(TSuperMouseCursorAnimationRequestor* requestor);
    // The strictly highest request above -1 wins, the first registered among equals; the cursor
    // is active exactly while one is granted.
    void ChooseAnimation();
    void OnTimer() override { ChooseAnimation(); }
    // The turn's call on the miscellaneous layer.
    void StartEveryTurn();

    TNewList* GetRequestorList() const { return RequestorList; }
    TNewList* RequestorList = nullptr;  // owned list, the requestors not

private:
    TMicroTimer_IIOnTimer* FTimer = nullptr;
};
