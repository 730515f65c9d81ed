#pragma once
// A display mode: size, colour depth, window or full screen, anti-aliasing. The read-only form
// is what a running device reports; the published form is what settings files hold.

#include <cstdint>

#include "foundation/object/SuperXalObject.h"

class TXalDirectXResolutionReadOnly : public TSuperXalObject {
    XAL_CLASS(TXalDirectXResolutionReadOnly, TSuperXalObject)
public:
    TXalDirectXResolutionReadOnly() = default;
    TXalDirectXResolutionReadOnly(int32_t width, int32_t height, int32_t bitDepth, bool windowed, bool antiAlias,
                                  int32_t multiSampleType)
        : FWidth(width), FHeight(height), FBitDepth(bitDepth), FWindowed(windowed), FAntiAlias(antiAlias),
          FMultiSampleType(multiSampleType) {}

    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    int32_t BitDepth() const { return FBitDepth; }
    bool Windowed() const { return FWindowed; }
    bool AntiAlias() const { return FAntiAlias; }
    int32_t MultiSampleType() const { return FMultiSampleType; }

    int32_t FWidth = 0;
    int32_t FHeight = 0;
    int32_t FBitDepth = 0;
    bool FWindowed = false;
    bool FAntiAlias = false;
    int32_t FMultiSampleType = 0;
};

class TXalDirectXResolution : public TXalDirectXResolutionReadOnly {
    XAL_CLASS(TXalDirectXResolution, TXalDirectXResolutionReadOnly)
public:
    static constexpr int32_t kDefaultWidth = 1024, kDefaultHeight = 768, kDefaultBitDepth = 32;
    using TXalDirectXResolutionReadOnly::TXalDirectXResolutionReadOnly;
    TXalDirectXResolution() = default;

    // Each bad field gets a box, then its default: a mode the device cannot take is never kept.
    void XalLoaded() override;

    // The published accessors (the fields belong to the read-only base).
#define XAL_RESOLUTION_FIELD(T, N) \
    T Get##N() const { return F##N; } \
    void Set##N(T v) { F##N = v; }
    XAL_RESOLUTION_FIELD(int32_t, Width)
    XAL_RESOLUTION_FIELD(int32_t, Height)
    XAL_RESOLUTION_FIELD(int32_t, BitDepth)
    XAL_RESOLUTION_FIELD(bool, Windowed)
    XAL_RESOLUTION_FIELD(bool, AntiAlias)
    XAL_RESOLUTION_FIELD(int32_t, MultiSampleType)
#undef XAL_RESOLUTION_FIELD
};
