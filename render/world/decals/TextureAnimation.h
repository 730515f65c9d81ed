#pragma once
// Animated textures of sprite-like looks (decals, particle sprites, thick lines): an animation
// is an ordered list of frames, each the object to render of one texture in the chosen layer
// with the small texture that holds the frame's image inside its group; a container holds the
// animations of one look, one of which each new decal picks.

#include <cstdint>

#include "foundation/object/SuperXalObject.h"
#include "render/core/geometry/VideoManagors.h"

class TNewList;
class TObjetARendre;
class TTSEncaps;
class TVirtualDrawer_Handler;

// One frame. Trim factors shrink the quad to the part of the image the texture grouper kept
// (left and top from −1, right and bottom up to 1; ±1 when nothing was cut away).
class TCoupleObjetARendreTextureSmall : public TSuperXalObject {
    XAL_CLASS(TCoupleObjetARendreTextureSmall, TSuperXalObject)
public:
    TCoupleObjetARendreTextureSmall() = default;
    // Keeps a counted reference on the object. A nil holder means the whole texture: the frame
    // then makes a holder of its own.
    TCoupleObjetARendreTextureSmall(TObjetARendre* object, TTSEncaps* holder);
    void AfterConstruction() override;
    void ReleaseResources() override;

    TObjetARendre* GetObjetARendre() const { return FObject; }
    TTSEncaps* GetHolder() const { return FHolder; }
    // Replaces the object (the new one with an added reference, the old one released).
    void SetObjetARendre(TObjetARendre* object);
    // The texture coordinates of the image inside the group's bitmap.
    float MinU = 0, MaxU = 1, MinV = 0, MaxV = 1;
    float Left = -1, Right = 1, Top = -1, Bottom = 1;

private:
    TObjetARendre* FObject = nullptr;
    TTSEncaps* FHolder = nullptr;
    bool FOwnsHolder = false;
};

class TTextureAnimation : public TSuperXalObjectWithRefCounter, public IIXalRessourceEnumerable {
    XAL_CLASS(TTextureAnimation, TSuperXalObjectWithRefCounter)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;

    // A new frame at the end; the first one also gives the first frame and the drawer handler.
    TCoupleObjetARendreTextureSmall* AddFrame(TObjetARendre* object, TTSEncaps* holder);
    TCoupleObjetARendreTextureSmall* GetFrame(int32_t index) const;
    // The frame for a phase in [0, 1): index ⌊phase × count⌋, kept inside the list (a phase of 1
    // or more shows the last frame, a negative one the first); nil without frames.
    TCoupleObjetARendreTextureSmall* GetFrameAt(float phase) const;
    TVirtualDrawer_Handler* GetDrawerHandler() const { return FDrawerHandler; }
    int32_t GetFrameCount() const { return FFrameCount; }
    TCoupleObjetARendreTextureSmall* GetFirstFrame() const { return FFirstFrame; }
    // The resources of every frame's object to render.
    void EnumerateRessources(TNewList* list) override;

private:
    TNewList* FFrames = nullptr;  // owned, with the frames
    int32_t FFrameCount = 0;
    TCoupleObjetARendreTextureSmall* FFirstFrame = nullptr;
    TVirtualDrawer_Handler* FDrawerHandler = nullptr;
};

class TTextureAnimationContainer : public TSuperXalObject {
    XAL_CLASS(TTextureAnimationContainer, TSuperXalObject)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;

    // Takes a reference; the first animation added is the default one.
    void AddAnimation(TTextureAnimation* animation);
    // Index 0 is the first animation; an index outside the list gives nil.
    TTextureAnimation* GetAnimation(int32_t index) const;
    int32_t GetCount() const { return FCount; }
    // The first animation's, read when asked: frames may come after the animation was added.
    TVirtualDrawer_Handler* GetDrawerHandler() const { return FFirst ? FFirst->GetDrawerHandler() : nullptr; }
    virtual void EnumerateRessources(TNewList* list);

private:
    TNewList* FAnimations = nullptr;  // owned; each animation counted once
    int32_t FCount = 0;
    TTextureAnimation* FFirst = nullptr;
};

// The handler of the drawers of an object to render: the one of its layer tree's root.
TVirtualDrawer_Handler* DrawerHandlerOf(TObjetARendre* object);
