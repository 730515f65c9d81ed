#pragma once
// Whether a box lies in a camera's view, wholly or in part, judged by projecting its corners
// (and, across the front plane, its edges' crossings) to the screen. Every camera navigator
// owns one.

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"

class TSuperCameraNavigator;
class TOrientedBoundingBox;

class TCameraBoundingBoxTesteur : public TSuperXalObject {
    XAL_CLASS(TCameraBoundingBoxTesteur, TSuperXalObject)
public:
    struct TScreenPoint {
        float x = 0, y = 0;
    };
    struct THomogeneous {
        float x = 0, y = 0, z = 0, w = 0;
    };

    TCameraBoundingBoxTesteur() = default;
    explicit TCameraBoundingBoxTesteur(TSuperCameraNavigator* camera);
    static TCameraBoundingBoxTesteur* Create(TSuperCameraNavigator* camera) {
        return XalNew<TCameraBoundingBoxTesteur>(camera);
    }

    // In normalised screen coordinates: (0, 0) the top left, (1, 1) the bottom right.
    void SetScreenWindow(float x0, float y0, float x1, float y1);
    // Re-reads the camera's clipping distances.
    void ProjectionChanged();

    void TestBox(const TD3DVector& minimum, const TD3DVector& maximum, float margin, bool& visible, bool& partial);
    void TestBoxInWindow(const TD3DVector& minimum, const TD3DVector& maximum, const TScreenPoint& windowMin,
                         const TScreenPoint& windowMax, float margin, bool& visible, bool& partial);
    void TestOrientedBox(const TOrientedBoundingBox& box, float margin, bool& visible, bool& partial);
    // True only when the sphere lies wholly beyond one side of the window (widened by the margin)
    // or beyond the back plane: then the tests above find anything inside it not visible. False
    // says nothing. Leaves what the last test produced as it was.
    bool SphereSurelyOutside(const TD3DVector& centre, float radius, float margin);
    // The same in two steps, for many spheres under one camera: the sides for the margin (false
    // when no sphere can be judged so), then each sphere against them. The sides stand until
    // the camera, its window or the margin asked changes.
    bool PrepareSides(float margin);
    bool SphereBeyondSides(const TD3DVector& centre, float radius) const;
    // True only when the sphere lies wholly within every side of the window, in front of the
    // front plane and before the back one, each by far more than the corners' rounding: then the
    // tests above find a box inside it wholly in view (visible, not partial). Meant for sides
    // prepared without margin (a margin widens the sides but not the window judged against).
    bool SphereWithinSides(const TD3DVector& centre, float radius) const;

    // A number that stays the same while everything a test reads of the camera does (its
    // matrix, clipping distances and window), and moves on whenever any of it changes: a box
    // that has not moved since a test under the same number would be answered the same. Never
    // 0, which callers keep for "none".
    uint64_t ViewStamp();

    TSuperCameraNavigator* GetCamera() const { return FCamera; }
    float GetFront() const { return FFront; }
    float GetBack() const { return FBack; }
    // What the last test produced.
    int GetPointCount() const { return FPointCount; }
    const TScreenPoint& GetPoint(int i) const { return FPoints[i < 0 ? 0 : (i >= kMaxPoints ? kMaxPoints - 1 : i)]; }
    float GetRectMinX() const { return FRectMin.x; }
    float GetRectMinY() const { return FRectMin.y; }
    float GetRectMaxX() const { return FRectMax.x; }
    float GetRectMaxY() const { return FRectMax.y; }
    float GetMinW() const { return FMinW; }
    float GetMaxW() const { return FMaxW; }

    // The box's 12 edges as pairs of corner indices (corner i: bit 0 for x, 1 for y, 2 for z).
    static constexpr int kEdges[12][2] = {{0, 1}, {0, 2}, {2, 3}, {1, 3}, {0, 4}, {1, 5},
                                          {2, 6}, {3, 7}, {4, 5}, {4, 6}, {6, 7}, {5, 7}};
    static constexpr int kMaxPoints = 21;

private:
    // Steps from the corners' projection onwards; the corners are already in FCorners.
    void JudgeCorners(const TScreenPoint& windowMin, const TScreenPoint& windowMax, float margin, bool& visible,
                      bool& partial);
    // The 8 corners of the unit cube through `rows` (unit cube to clip space, row-vector layout).
    void TransformUnitCube(const float (&rows)[4][4]);

    TSuperCameraNavigator* FCamera = nullptr;
    float FFront = 1, FBack = 1000;
    TScreenPoint FWindowMin{0, 0}, FWindowMax{1, 1};
    THomogeneous FCorners[8];
    float FMinW = 0, FMaxW = 0;
    TScreenPoint FPoints[kMaxPoints];
    int FPointCount = 0;
    TScreenPoint FRectMin, FRectMax;
    // The sides of the view in world space, for the camera matrix, window and margin they were
    // made for: a point p is beyond side k when Normal·p + Offset < 0.
    struct TSide {
        TD3DVector Normal;
        float Offset = 0, Length = 0, Scale = 0;
    };
    static constexpr int kSides = 5;
    TSide FSides[kSides];
    // w - front >= 0: in front of the front plane.
    TSide FFrontSide;
    TD3DMatrix FSidesMatrix{};
    TScreenPoint FSidesWindowMin{-1, -1}, FSidesWindowMax{-1, -1};
    float FSidesMargin = -1, FSidesBack = -1;
    bool FSidesValid = false;
    // What ViewStamp last saw.
    uint64_t FStamp = 0;
    TD3DMatrix FStampMatrix{};
    TScreenPoint FStampWindowMin{-1, -1}, FStampWindowMax{-1, -1};
    float FStampFront = -1, FStampBack = -1;
};

// The box tester of a camera; nil for a nil camera.
TCameraBoundingBoxTesteur* CameraBoxTesterOf(TSuperCameraNavigator* camera);
