/*
 * Keeps the texture frames that sprite-like looks draw and picks one by phase or by index. A frame
 * couples a counted object to render with the texture rectangle and trim factors read once from
 * its holder; an animation owns its frames, and a container holds a counted reference per added
 * animation. The lists are made in AfterConstruction, so adding must wait until then. Counts and
 * first-item pointers are cached beside the lists and must change together with them.
 */
#include "render/world/decals/TextureAnimation.h"

#include <cmath>

#include "foundation/containers/NewList.h"
#include "render/core/layers/CalqueIM.h"
#include "render/core/textures/TextureGrouper.h"

XAL_IMPLEMENT_CLASS(TCoupleObjetARendreTextureSmall)
XAL_IMPLEMENT_CLASS(TTextureAnimation)
XAL_IMPLEMENT_CLASS(TTextureAnimationContainer)
XAL_MARK_INTERNAL(TCoupleObjetARendreTextureSmall)
XAL_MARK_INTERNAL(TTextureAnimation)
XAL_MARK_INTERNAL(TTextureAnimationContainer)

TVirtualDrawer_Handler* DrawerHandlerOf(TObjetARendre* object) {
    // The drawer handler is read at the root of the layer tree, so a nested layer gives the same
    // answer as its topmost owner; no object or no layer gives nil.
    TCalqueIM* top = object ? object->Layer() : nullptr;
    while (top && top->Owner()) top = top->Owner();
    return top ? top->DrawerHandler() : nullptr;
}

// ---- frame ----
TCoupleObjetARendreTextureSmall::TCoupleObjetARendreTextureSmall(TObjetARendre* object, TTSEncaps* holder)
    : FHolder(holder) {
    SetObjetARendre(object);
}

void TCoupleObjetARendreTextureSmall::AfterConstruction() {
    TSuperXalObject::AfterConstruction();
    // FOwnsHolder records that the holder was made here, so that ReleaseResources frees this one
    // and leaves a holder passed in by the caller alone.
    if (!FHolder) {
        FHolder = TTSEncaps::CreateUV(0, 0, 1, 1);
        FOwnsHolder = true;
    }
    const TTextureSmall* t = FHolder->GetTextureSmall();
    if (!t) return;
    MinU = t->minU, MaxU = t->maxU, MinV = t->minV, MaxV = t->maxV;
    // A small texture without pixel sizes (a plain rectangle) is taken whole.
    const float w = t->WidthPixel, h = t->HeightPixel;
    if (w > 0) {
        // The float w keeps the division from truncating, and XPixelOptimMax is the last kept
        // pixel, hence the extra 1. With w = 64 and kept pixels 16 to 47, Left is 16/64 - 1 =
        // -0.75 and Right is 1 - 16/64 = 0.75; keeping 0 to 63 gives -1 and 1.
        Left = float(t->XPixelOptimMin / w - 1);
        Right = float(1 - (w - 1 - t->XPixelOptimMax) / w);
    }
    if (h > 0) {
        Top = float(t->YPixelOptimMin / h - 1);
        Bottom = float(1 - (h - 1 - t->YPixelOptimMax) / h);
    }
}

void TCoupleObjetARendreTextureSmall::SetObjetARendre(TObjetARendre* object) {
    if (object == FObject) return;
    // The new reference is taken and stored before the old one is dropped, so FObject never points
    // at an object already released.
    if (object) object->AddRef();
    TObjetARendre* old = FObject;
    FObject = object;
    if (old) old->ReleaseRef();
}

void TCoupleObjetARendreTextureSmall::ReleaseResources() {
    SetObjetARendre(nullptr);
    if (FOwnsHolder) XalFree(FHolder);
    FHolder = nullptr;
    TSuperXalObject::ReleaseResources();
}

// ---- animation ----
void TTextureAnimation::AfterConstruction() {
    TSuperXalObjectWithRefCounter::AfterConstruction();
    FFrames = XalNew<TNewList>();
}

void TTextureAnimation::ReleaseResources() {
    if (FFrames) {
        // This destroys the frames as well as emptying the list, so FFirstFrame and the count must
        // be reset below or they would refer to freed frames.
        FFrames->ClearAndFree();
        XalFreeAndNil(FFrames);
    }
    FFrameCount = 0;
    FFirstFrame = nullptr;
    FDrawerHandler = nullptr;
    TSuperXalObjectWithRefCounter::ReleaseResources();
}

TCoupleObjetARendreTextureSmall* TTextureAnimation::AddFrame(TObjetARendre* object, TTSEncaps* holder) {
    auto* frame = XalNew<TCoupleObjetARendreTextureSmall>(object, holder);
    FFrames->Add(frame);
    FFrameCount = FFrames->GetCount();
    // The first frame settles the drawer handler for the whole animation; a later frame in another
    // layer tree doesn't change it.
    if (!FFirstFrame) {
        FFirstFrame = frame;
        FDrawerHandler = DrawerHandlerOf(object);
    }
    return frame;
}

TCoupleObjetARendreTextureSmall* TTextureAnimation::GetFrame(int32_t index) const {
    if (index < 0 || index >= FFrameCount) return nullptr;
    return static_cast<TCoupleObjetARendreTextureSmall*>(FFrames->GetItem(index));
}

TCoupleObjetARendreTextureSmall* TTextureAnimation::GetFrameAt(float phase) const {
    if (FFrameCount <= 0) return nullptr;
    if (!(phase > 0)) return FFirstFrame;  // 0, negatives and NaN
    // With 4 frames, phase 0.6 gives floor(2.4) = 2, and phase 1 gives 4, which is cut to 3. The
    // comparison is made in double, before the cast, because a huge phase would not fit int32_t.
    const double i = std::floor(double(phase) * FFrameCount);
    return GetFrame(i >= FFrameCount ? FFrameCount - 1 : int32_t(i));
}

void TTextureAnimation::EnumerateRessources(TNewList* list) {
    for (int32_t i = 0; i < FFrameCount; ++i)
        if (TCoupleObjetARendreTextureSmall* f = GetFrame(i)) EnumRessourcesIfAny(f->GetObjetARendre(), list);
}

// ---- container ----
void TTextureAnimationContainer::AfterConstruction() {
    TSuperXalObject::AfterConstruction();
    FAnimations = XalNew<TNewList>();
}

void TTextureAnimationContainer::ReleaseResources() {
    if (FAnimations) {
        // Drops the reference AddAnimation took for this entry; an animation added twice is listed
        // twice and released twice, so the counts balance.
        for (int32_t i = FAnimations->GetCount() - 1; i >= 0; --i) FAnimations->GetItem(i)->ReleaseRef();
        XalFreeAndNil(FAnimations);
    }
    FCount = 0;
    FFirst = nullptr;
    TSuperXalObject::ReleaseResources();
}

void TTextureAnimationContainer::AddAnimation(TTextureAnimation* animation) {
    if (!animation) return;
    animation->AddRef();
    FAnimations->Add(animation);
    FCount = FAnimations->GetCount();
    if (!FFirst) FFirst = animation;
}

TTextureAnimation* TTextureAnimationContainer::GetAnimation(int32_t index) const {
    // Answered from FFirst without touching the list, so an empty container gives nil here too.
    if (index == 0) return FFirst;
    if (index < 0 || index >= FCount) return nullptr;
    return static_cast<TTextureAnimation*>(FAnimations->GetItem(index));
}

void TTextureAnimationContainer::EnumerateRessources(TNewList* list) {
    for (int32_t i = 0; i < FCount; ++i) EnumRessourcesIfAny(FAnimations->GetItem(i), list);
}
