/*
 * Answers the camera's questions about the world and the current input, and ties a navigator to
 * the input dispatch. The world is looked up again on each query, so the answers follow whatever
 * world the context holds; with none, sizes and altitude are zero and a position comes back
 * unclamped. Input reaches the navigator through a link object, which stays connected for as long
 * as the caller keeps the returned pointer.
 */
#include "game/GameCameraEnvironment.h"

#include "render/scene/movers/CameraNavigator.h"
#include "ui/input/UserInputDispatch.h"
#include "world/WorldContext.h"
#include "world/grid/GameWorld.h"

namespace {
const TGameWorld* World() { return WorldContext().GameWorld; }

class TCameraInputLink : public IICameraInputRegistration, public IIUserInputDependantObject {
public:
    // The node is given this object's address, so the link must stay where it was built; the heap
    // allocation at registration ensures that.
    explicit TCameraInputLink(TCameraNavigator* navigator) : FNavigator(navigator) {
        FNode = TUserInputDependantCallbackObject::Create(this);
    }
    // The node is owned here, the navigator only borrowed: it must outlive the link.
    ~TCameraInputLink() override { delete FNode; }

    bool IsUserInputActive() override { return FNavigator != nullptr; }
    void OnUserInput() override { FNavigator->OnUserInput(); }

    // Not a root object: the dispatcher only calls the two operations above.
    TSuperXalObject* GetXalObject() override { return nullptr; }
    void ReleaseResources() override {}
    bool IsXalAlive() const override { return true; }
    TXalClassRef GetClassType() const override { return nullptr; }
    // Destruction and Free do nothing because the unique_ptr from the registration owns the link.
    void XalDestroy() override {}
    void* GetExtraData() const override { return nullptr; }
    void Free() override {}

private:
    TCameraNavigator* FNavigator;
    TUserInputDependantCallbackObject* FNode = nullptr;
};
}  // namespace

bool TGameCameraEnvironment::HasWorld() const { return World() != nullptr; }

float TGameCameraEnvironment::WorldSizeX() const { return World() ? World()->GetWorldSizeX() : 0; }

float TGameCameraEnvironment::WorldSizeY() const { return World() ? World()->GetWorldSizeY() : 0; }

TD3DVector TGameCameraEnvironment::ClampedCopy(const TD3DVector& p) const {
    TD3DVector out = p;
    if (World()) World()->ClampToWorld(out);
    return out;
}

float TGameCameraEnvironment::GetAltitude(const TD3DVector& p) const {
    return World() ? World()->GetAltitude(p) : 0;
}

const platform::TInputState& TGameCameraEnvironment::InputState() const {
    const TVirtualUserInputState* state = CurrentUserInputState();
    // The reference returned is to this one member, refilled on each call, so a caller comparing
    // two states must copy the first.
    FInput = state ? state->AsPlatformState() : platform::TInputState{};
    return FInput;
}

std::unique_ptr<IICameraInputRegistration> RegisterCameraWithInputDispatch(TCameraNavigator* navigator) {
    if (!navigator || !TUserInputDependantObject_Handler::Global()) return nullptr;
    return std::make_unique<TCameraInputLink>(navigator);
}
