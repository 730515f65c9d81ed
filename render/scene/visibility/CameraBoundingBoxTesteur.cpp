#include "render/scene/visibility/CameraBoundingBoxTesteur.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/scene/visibility/BoundingVolume.h"
#include "render/scene/camera/SuperCameraNavigator.h"

XAL_IMPLEMENT_CLASS(TCameraBoundingBoxTesteur)
XAL_MARK_INTERNAL(TCameraBoundingBoxTesteur)

TCameraBoundingBoxTesteur::TCameraBoundingBoxTesteur(TSuperCameraNavigator* camera) : FCamera(camera) {
    ProjectionChanged();
}

void TCameraBoundingBoxTesteur::SetScreenWindow(float x0, float y0, float x1, float y1) {
    FWindowMin = {x0, y0};
    FWindowMax = {x1, y1};
}

void TCameraBoundingBoxTesteur::ProjectionChanged() {
    if (!FCamera) return;
    FFront = FCamera->GetFrontClipping();
    FBack = FCamera->GetBackClipping();
}

void TCameraBoundingBoxTesteur::TestBox(const TD3DVector& minimum, const TD3DVector& maximum, float margin,
                                        bool& visible, bool& partial) {
    TestBoxInWindow(minimum, maximum, FWindowMin, FWindowMax, margin, visible, partial);
}

void TCameraBoundingBoxTesteur::TestBoxInWindow(const TD3DVector& minimum, const TD3DVector& maximum,
                                                const TScreenPoint& windowMin, const TScreenPoint& windowMax,
                                                float margin, bool& visible, bool& partial) {
    // A tester made without a camera has nothing to judge by: it hides nothing.
    if (!FCamera) {
        visible = partial = true;
        return;
    }
    // A camera inside the box sees it whatever its corners project to.
    const TD3DVector eye = FCamera->GetPosition();
    if (minimum.x < eye.x && eye.x < maximum.x && minimum.y < eye.y && eye.y < maximum.y && minimum.z < eye.z &&
        eye.z < maximum.z) {
        visible = true;
        partial = true;
        return;
    }
    // The unit cube's edges scaled by the box, then through the camera: one row per axis.
    const TD3DMatrix& m = FCamera->GetCombinedMatrix();
    const float ex = maximum.x - minimum.x, ey = maximum.y - minimum.y, ez = maximum.z - minimum.z;
    float rows[4][4];
    for (int c = 0; c < 4; ++c) {
        rows[0][c] = ex * m.m[0][c];
        rows[1][c] = ey * m.m[1][c];
        rows[2][c] = ez * m.m[2][c];
        rows[3][c] = minimum.x * m.m[0][c] + minimum.y * m.m[1][c] + minimum.z * m.m[2][c] + m.m[3][c];
    }
    TransformUnitCube(rows);
    JudgeCorners(windowMin, windowMax, margin, visible, partial);
}

void TCameraBoundingBoxTesteur::TestOrientedBox(const TOrientedBoundingBox& box, float margin, bool& visible,
                                                bool& partial) {
    if (!FCamera) {
        visible = partial = true;
        return;
    }
    // The box matrix (unit cube to world), then the camera's.
    TD3DMatrix boxToClip;
    MatrixMultiply(FCamera->GetCombinedMatrix(), box.GetBoxMatrix(), boxToClip);
    TransformUnitCube(boxToClip.m);
    JudgeCorners(FWindowMin, FWindowMax, margin, visible, partial);
}

uint64_t TCameraBoundingBoxTesteur::ViewStamp() {
    const TD3DMatrix& m = FCamera ? FCamera->GetCombinedMatrix() : FStampMatrix;
    if (FStamp == 0 || std::memcmp(&m, &FStampMatrix, sizeof m) != 0 || FFront != FStampFront || FBack != FStampBack ||
        FWindowMin.x != FStampWindowMin.x || FWindowMin.y != FStampWindowMin.y || FWindowMax.x != FStampWindowMax.x ||
        FWindowMax.y != FStampWindowMax.y) {
        FStampMatrix = m;
        FStampFront = FFront;
        FStampBack = FBack;
        FStampWindowMin = FWindowMin;
        FStampWindowMax = FWindowMax;
        ++FStamp;
    }
    return FStamp;
}

bool TCameraBoundingBoxTesteur::SphereSurelyOutside(const TD3DVector& centre, float radius, float margin) {
    return PrepareSides(margin) && SphereBeyondSides(centre, radius);
}

bool TCameraBoundingBoxTesteur::PrepareSides(float margin) {
    // Behind a front plane at or before the eye, w no longer keeps its sign.
    if (!FCamera || !(FFront > 0)) return false;
    const TD3DMatrix& m = FCamera->GetCombinedMatrix();
    if (!FSidesValid || std::memcmp(&m, &FSidesMatrix, sizeof m) != 0 || margin != FSidesMargin ||
        FBack != FSidesBack || FWindowMin.x != FSidesWindowMin.x || FWindowMin.y != FSidesWindowMin.y ||
        FWindowMax.x != FSidesWindowMax.x || FWindowMax.y != FSidesWindowMax.y) {
        FSidesMatrix = m;
        FSidesMargin = margin;
        FSidesBack = FBack;
        FSidesWindowMin = FWindowMin;
        FSidesWindowMax = FWindowMax;
        // A point's clip coordinates are linear in it (column c: p·m[0..2][c] + m[3][c]); the
        // judged screen point is ((x/w + 1) / 2, (1 - y/w) / 2), w > 0 wherever a point counts.
        // So each side is a linear function of the point: a box whose every corner (and every
        // crossing of the front plane, a mix of corners) makes it negative projects wholly
        // beyond that side, and the exact test rejects it.
        auto side = [&m](float kx, float ky, float kw, float k1, TSide& s) {
            s.Normal = Vec3Set(kx * m.m[0][0] + ky * m.m[0][1] + kw * m.m[0][3],
                               kx * m.m[1][0] + ky * m.m[1][1] + kw * m.m[1][3],
                               kx * m.m[2][0] + ky * m.m[2][1] + kw * m.m[2][3]);
            s.Offset = kx * m.m[3][0] + ky * m.m[3][1] + kw * m.m[3][3] + k1;
            s.Length = std::sqrt(s.Normal.x * s.Normal.x + s.Normal.y * s.Normal.y + s.Normal.z * s.Normal.z);
            s.Scale = std::fabs(s.Offset);
        };
        const float left = 2 * (FWindowMin.x - margin) - 1, right = 2 * (FWindowMax.x + margin) - 1;
        const float top = 1 - 2 * (FWindowMin.y - margin), bottom = 1 - 2 * (FWindowMax.y + margin);
        side(1, 0, -left, 0, FSides[0]);    // x - left·w >= 0
        side(-1, 0, right, 0, FSides[1]);   // right·w - x >= 0
        side(0, -1, top, 0, FSides[2]);     // top·w - y >= 0
        side(0, 1, -bottom, 0, FSides[3]);  // y - bottom·w >= 0
        side(0, 0, -1, FBack, FSides[4]);   // back - w >= 0
        side(0, 0, 1, -FFront, FFrontSide);  // w - front >= 0
        FSidesValid = true;
    }
    return true;
}

bool TCameraBoundingBoxTesteur::SphereBeyondSides(const TD3DVector& centre, float radius) const {
    // The corners are projected in single precision: keep well clear of the side, by far more
    // than their rounding, so that only what the exact test surely rejects is rejected here.
    const float reach = std::fabs(centre.x) + std::fabs(centre.y) + std::fabs(centre.z) + radius;
    for (const TSide& s : FSides) {
        const float d = s.Normal.x * centre.x + s.Normal.y * centre.y + s.Normal.z * centre.z + s.Offset;
        const float slack = 1e-4f * (s.Length * reach + s.Scale) + 1e-6f;
        if (d + radius * s.Length < -slack) return true;
    }
    return false;
}

bool TCameraBoundingBoxTesteur::SphereWithinSides(const TD3DVector& centre, float radius) const {
    // The same slack as above, the other way: every corner projects strictly inside.
    const float reach = std::fabs(centre.x) + std::fabs(centre.y) + std::fabs(centre.z) + radius;
    auto within = [&](const TSide& s) {
        const float d = s.Normal.x * centre.x + s.Normal.y * centre.y + s.Normal.z * centre.z + s.Offset;
        const float slack = 1e-4f * (s.Length * reach + s.Scale) + 1e-6f;
        return d - radius * s.Length > slack;
    };
    for (const TSide& s : FSides)
        if (!within(s)) return false;
    return within(FFrontSide);
}

void TCameraBoundingBoxTesteur::TransformUnitCube(const float (&rows)[4][4]) {
    // Corner i is the sum of the origin's row and the rows of the axes whose bit is set.
    for (int i = 0; i < 8; ++i) {
        float h[4];
        for (int c = 0; c < 4; ++c) {
            float v = rows[3][c];
            if (i & 1) v += rows[0][c];
            if (i & 2) v += rows[1][c];
            if (i & 4) v += rows[2][c];
            h[c] = v;
        }
        FCorners[i] = {h[0], h[1], h[2], h[3]};
    }
}

void TCameraBoundingBoxTesteur::JudgeCorners(const TScreenPoint& windowMin, const TScreenPoint& windowMax,
                                             float margin, bool& visible, bool& partial) {
    FMinW = FMaxW = FCorners[0].w;
    for (int i = 1; i < 8; ++i) {
        FMinW = std::min(FMinW, FCorners[i].w);
        FMaxW = std::max(FMaxW, FCorners[i].w);
    }
    const float front = FFront;
    FPointCount = 0;
    if (FMinW > front) {
        for (const THomogeneous& c : FCorners)
            FPoints[FPointCount++] = {(c.x / c.w + 1) * 0.5f, (1 - c.y / c.w) * 0.5f};
    } else {
        for (const THomogeneous& c : FCorners)
            if (c.w > front) FPoints[FPointCount++] = {(c.x / c.w + 1) * 0.5f, (1 - c.y / c.w) * 0.5f};
        // Where an edge crosses the front plane it is seen at the plane: a wall beside the eye
        // whose corners all lie behind it or far to the side is still found.
        for (const auto& e : kEdges) {
            const THomogeneous& a = FCorners[e[0]];
            const THomogeneous& b = FCorners[e[1]];
            const float d1 = a.w - front, d2 = b.w - front;
            if (!((d1 > 0 && d2 < 0) || (d1 <= 0 && d2 > 0))) continue;
            const float t = d1 / (d1 - d2);
            const float x = a.x + (b.x - a.x) * t;
            const float y = a.y + (b.y - a.y) * t;
            FPoints[FPointCount++] = {(x / front + 1) * 0.5f, (1 - y / front) * 0.5f};
        }
    }
    // Wholly beyond the back plane: the camera draws nothing of it.
    if (FPointCount == 0 || FMinW > FBack) {
        visible = false;
        partial = true;
        return;
    }
    FRectMin = FRectMax = FPoints[0];
    for (int i = 1; i < FPointCount; ++i) {
        FRectMin.x = std::min(FRectMin.x, FPoints[i].x);
        FRectMin.y = std::min(FRectMin.y, FPoints[i].y);
        FRectMax.x = std::max(FRectMax.x, FPoints[i].x);
        FRectMax.y = std::max(FRectMax.y, FPoints[i].y);
    }
    if (margin != 0) {
        FRectMin.x -= margin;
        FRectMin.y -= margin;
        FRectMax.x += margin;
        FRectMax.y += margin;
    }
    if (FRectMax.x < windowMin.x || FRectMin.x > windowMax.x || FRectMax.y < windowMin.y || FRectMin.y > windowMax.y) {
        visible = false;
        partial = true;
        return;
    }
    visible = true;
    partial = !(FMaxW < FBack && FMinW > front && FRectMin.x > windowMin.x && FRectMin.y > windowMin.y &&
                FRectMax.x < windowMax.x && FRectMax.y < windowMax.y);
}

TCameraBoundingBoxTesteur* CameraBoxTesterOf(TSuperCameraNavigator* camera) {
    return camera ? camera->GetBoxTesteur() : nullptr;
}

// ---- the navigator's side: its tester lives and dies with it ----

void TSuperCameraNavigator::CreateBoxTesteur() {
    if (!FBoxTesteur) FBoxTesteur = TCameraBoundingBoxTesteur::Create(this);
}

void TSuperCameraNavigator::ReleaseBoxTesteur() { XalFreeAndNil(FBoxTesteur); }

void TSuperCameraNavigator::BoxTesteurProjectionChanged() {
    if (FBoxTesteur) FBoxTesteur->ProjectionChanged();
}

void TSuperCameraNavigator::TestBox(const TD3DVector& minimum, const TD3DVector& maximum, float margin,
                                    bool& visible, bool& partial) {
    FBoxTesteur->TestBox(minimum, maximum, margin, visible, partial);
}

void TSuperCameraNavigator::TestBoxWithScreenRect(const TD3DVector& minimum, const TD3DVector& maximum,
                                                  const TD3DVector& windowMin, const TD3DVector& windowMax,
                                                  float margin, bool& visible, bool& partial) {
    FBoxTesteur->TestBoxInWindow(minimum, maximum, {windowMin.x, windowMin.y}, {windowMax.x, windowMax.y}, margin,
                                 visible, partial);
}

void TSuperCameraNavigator::TestOrientedBox(TOrientedBoundingBox* box, float margin, bool& visible, bool& partial) {
    if (box) FBoxTesteur->TestOrientedBox(*box, margin, visible, partial);
}
