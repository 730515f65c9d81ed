#include "render/scene/visibility/CameraBoundingBoxTesteur.h"

#include <algorithm>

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
    // A camera inside the box sees it whatever its corners project to.
    const TD3DVector eye = FCamera->GetPosition();
    if (minimum.x < eye.x && eye.x < maximum.x && minimum.y < eye.y && eye.y < maximum.y && minimum.z < eye.z &&
        eye.z < maximum.z) {
        visible = true;
        partial = true;
        return;
    }
    TD3DVector corners[8];
    for (int i = 0; i < 8; ++i)
        corners[i] = Vec3Set((i & 1) ? maximum.x : minimum.x, (i & 2) ? maximum.y : minimum.y,
                             (i & 4) ? maximum.z : minimum.z);
    TransformCorners(corners);
    JudgeCorners(windowMin, windowMax, margin, visible, partial);
}

void TCameraBoundingBoxTesteur::TestOrientedBox(const TOrientedBoundingBox& box, float margin, bool& visible,
                                                bool& partial) {
    TD3DVector corners[8];
    for (int i = 0; i < 8; ++i) corners[i] = box.GetCorner(i & 1, (i >> 1) & 1, (i >> 2) & 1);
    TransformCorners(corners);
    JudgeCorners(FWindowMin, FWindowMax, margin, visible, partial);
}

void TCameraBoundingBoxTesteur::TransformCorners(const TD3DVector* corners) {
    const TD3DMatrix& m = FCamera->GetCombinedMatrix();
    for (int i = 0; i < 8; ++i) {
        const TD3DVector& p = corners[i];
        THomogeneous& h = FCorners[i];
        h.x = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
        h.y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
        h.z = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2];
        h.w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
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
