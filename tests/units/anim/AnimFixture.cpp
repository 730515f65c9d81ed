// The classes of the animation fixture.

#include "tests/units/anim/AnimFixture.h"

// Turns each effect launch into a counted countdown order, and logs a state's start or end before
// the base class acts on it.
XAL_IMPLEMENT_CLASS(TAnimTestEffet)
XAL_IMPLEMENT_CLASS(TAnimTestEffetOrder)
XAL_IMPLEMENT_CLASS(TAnimTestRequest)
XAL_IMPLEMENT_CLASS(TAnimTestState)
XAL_IMPLEMENT_CLASS(TAnimTestMachine)

void TAnimTestEffet::CreateOrders(TEffetDescriptor*, TContainerOrder* order, TEffetContextParam*, TSuperXalObject*) {
    ++Launches;
    auto* o = TContainerOrder::CreateWithPere<TAnimTestEffetOrder>(order);
    // With Turns = 2, two steps only count down and the third finishes the order.
    o->Left = Turns;
}

void TAnimTestState::OnStart() {
    if (Log) Log->push_back(Name + " start");
    TAnimStateLanceEffetWithOnEnd::OnStart();
}

void TAnimTestState::OnEnd() {
    if (Log) Log->push_back(Name + " end");
    if (OnEndSwitch) {
        // This switch replaces the base class's end handling, which the return skips.
        FMachine->SwitchToState(OnEndSwitch);
        return;
    }
    TAnimStateLanceEffetWithOnEnd::OnEnd();
}
