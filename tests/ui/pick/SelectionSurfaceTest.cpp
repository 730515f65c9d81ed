// The selection rectangle: its drawn outline, clamping, the click threshold, and the handler
// base that drives it.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "render/core/RenderCoreContext.h"
#include "render/core/geometry/VideoManagors.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/core/textures/DisplayCritereTexture.h"
#include "render/scene/camera/XalViewport.h"
#include "tests/render/core/NullDeviceWrapper.h"
#include "ui/input/UserInputDispatch.h"
#include "ui/pick/SuperRectangleSelectionHandler.h"
#include "ui/pick/SurfaceDeSelection.h"

TEST(RectangleIM, OutlineGeometry) {
    // Created without a layer, since BuildGeometry needs only the corners and the colour.
    auto* r = TRectangleIM::Create(nullptr, kSelectionGreen);
    r->SetCorners({10, 20, 0.5f}, {110, 70, 0});
    TRectangleIMVertex v[4];
    uint16_t idx[8];
    r->BuildGeometry(v, idx);
    const float expected[4][2] = {{10, 20}, {110, 20}, {10, 70}, {110, 70}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v[i].x, expected[i][0]);
        EXPECT_EQ(v[i].y, expected[i][1]);
        EXPECT_EQ(v[i].z, 0.5f) << "all at the first corner's depth";
        EXPECT_EQ(v[i].colour, kSelectionGreen);
    }
    // The vertices run left to right, top row first, so the index pairs give the top (0-1), right
    // (1-3), bottom (3-2) and left (2-0) edges. Eight indices make four separate lines.
    EXPECT_EQ(std::vector<uint16_t>(idx, idx + 8), (std::vector<uint16_t>{0, 1, 1, 3, 3, 2, 2, 0}));
    // Shown, its layer draws it; hidden, no more.
    auto* handler = XalNew<TVirtualDrawer_Handler>();
    auto* drawn = TRectangleIM::Create(handler, kSelectionRed);
    drawn->SetVisible(true);
    // Visibility is membership of the handler's list: showing adds the rectangle and hiding takes
    // it out.
    EXPECT_EQ(handler->Drawers()->GetCount(), 1);
    drawn->SetVisible(false);
    EXPECT_EQ(handler->Drawers()->GetCount(), 0);
    XalFree(drawn);
    XalFree(handler);
    XalFree(r);
}

// In a layer, the shown outline reaches the device as four screen-space lines each frame; hidden,
// nothing is drawn (a rectangle left on screen after the release was the fault).
TEST(RectangleIM, DrawnAsScreenLinesOnlyWhileShown) {
    TNullDeviceWrapper d;
    CreateVertexClassesAndTypes();
    auto* vb = XalNew<TVBVideoManagor>();
    auto* ib = XalNew<TIBVideoManagor>();
    auto* layer = XalNew<TCalqueIMTerminal>(nullptr, "Selection");
    auto* r = TRectangleIM::CreateInLayer(layer, kSelectionGreen);
    r->SetCorners({20, 360, 0}, {560, 690, 0});
    // Plays one frame: the frame counter advances, the recorded calls are cleared so that only
    // this frame's remain, and the layer renders. Just the draw and vertex format calls are kept,
    // which is why a first letter of 'D' is enough to pick out the draw below.
    auto frame = [&] {
        ++RenderCore().DrawnFrames;
        d.System->ClearCalls();
        layer->Render();
        std::vector<std::string> draws;
        for (const std::string& c : d.System->Calls())
            if (c.rfind("DrawIndexedPrimitive", 0) == 0 || c.rfind("SetVertexShader", 0) == 0) draws.push_back(c);
        return draws;
    };
    // Corners are already set, yet nothing is drawn until the rectangle is made visible.
    EXPECT_TRUE(frame().empty());
    r->SetVisible(true);
    const std::vector<std::string> shown = frame();
    // Transformed vertices (x, y in pixels, rhw) with a colour: no world or view transform moves them.
    const std::string fvf = "SetVertexShader(" + std::to_string(TypeVertex(TVertexTypeKind::T_L_LineList_Vertex)->GetFVF()) + ")";
    EXPECT_NE(std::find(shown.begin(), shown.end(), fvf), shown.end()) << fvf;
    EXPECT_EQ(TypeVertex(TVertexTypeKind::T_L_LineList_Vertex)->GetFVF() & 0x004u, 0x004u);
    ASSERT_EQ(std::count_if(shown.begin(), shown.end(), [](const std::string& c) { return c[0] == 'D'; }), 1);
    const std::string draw = *std::find_if(shown.begin(), shown.end(), [](const std::string& c) { return c[0] == 'D'; });
    EXPECT_EQ(draw.rfind("DrawIndexedPrimitive(2,", 0), 0u) << draw << ": a line list";
    EXPECT_EQ(draw.substr(draw.size() - 3), ",4)") << draw << ": four lines";
    EXPECT_EQ(frame().size(), shown.size()) << "drawn again the next frame";
    r->SetVisible(false);
    EXPECT_TRUE(frame().empty());
    // Two frames were rendered while it was shown, so the count is at least 2.
    EXPECT_GE(r->GetDrawCount(), 2);
    // Released from the user down to what it uses: the rectangle before its layer, the layer
    // before the buffer managers, and the vertex classes last.
    XalFree(r);
    XalFree(layer);
    XalFree(ib);
    XalFree(vb);
    TDisplayCritereDXSurfaceForTextureIM::ReleaseDefaultCriteres();
    TDisplayCritereIMMaterial::ReleaseNoMaterialCritere();
    ReleaseVertexClassesAndTypes();
}

// Gives each test a global input dispatcher, a mouse state and a selection surface over an offset
// viewport. With its corner at (100, 50) and a size of 800 by 600 it covers x 100 to 900 and y 50
// to 650, so clamping to 0 or to the bare size would give wrong corners.
class SurfaceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        TUserInputDependantObject_Handler::Create();
        TMouseInterfaceInfo::SetCurrent(XalNew<TMouseInterfaceInfo>());
        Viewport = XalNew<TXalViewport>(800u, 600u);
        Viewport->dwX = 100;
        Viewport->dwY = 50;
        Surface = TSurfaceDeSelectionRectangle2D::Create(nullptr, 3, nullptr, Viewport);
    }
    // The surface goes before the viewport it was given, and the current input state is cleared
    // before the snapshots are freed.
    void TearDown() override {
        XalFree(Surface);
        XalFree(Viewport);
        XalFree(TUserInputDependantObject_Handler::Global());
        TMouseInterfaceInfo::SetCurrent(nullptr);
        SetCurrentUserInputState(nullptr);
        for (auto* s : States) XalFree(s);
    }
    // Makes a new snapshot the current input. A key counts as held when the high bit of its byte
    // is set, hence 0x80. The snapshot is kept in States because it has to outlive this call.
    void Mouse(float x, float y, bool down = false) {
        uint8_t keys[256] = {};
        if (down) keys[platform::kVkLButton] = 0x80;
        auto* s = TUserInputStateOnCreationTime::CreateWithKeyboard(keys);
        s->SetMousePosition(x, y);
        States.push_back(s);
        SetCurrentUserInputState(s);
    }
    TXalViewport* Viewport = nullptr;
    TSurfaceDeSelectionRectangle2D* Surface = nullptr;
    std::vector<TUserInputStateOnCreationTime*> States;
};

TEST_F(SurfaceFixture, CornersClampAndClickThreshold) {
    Mouse(20, 700);
    Surface->BeginAtCursor();
    // The cursor at (20, 700) lies left of and below the viewport, so the start is pulled to its
    // edges: x from 20 to 100 and y from 700 to 650.
    EXPECT_EQ(Surface->GetStart().x, 100);
    EXPECT_EQ(Surface->GetStart().y, 650);
    Surface->Show();
    Mouse(500, 300);
    Surface->UpdateToCursor();
    // The drag went upwards, from y 650 to 300. The min and max corners are sorted, while corner 2
    // of the rectangle simply follows the cursor.
    EXPECT_EQ(Surface->GetMinCorner().y, 300);
    EXPECT_EQ(Surface->GetMaxCorner().y, 650);
    EXPECT_EQ(Surface->GetRectangle()->GetCorner2().x, 500);
    EXPECT_FALSE(Surface->IsClick());
    struct TRow {
        float dx, dy;
        bool click;
    };
    // The limit is 8 pixels on each axis, inclusive and in both directions. A move of (8, 8) is
    // still a click although its length is about 11.3, so the axes are tested separately and not
    // as a distance.
    for (TRow row : {TRow{8, 8, true}, TRow{-8, 0, true}, TRow{8.5f, 0, false}, TRow{0, -9, false}}) {
        Mouse(400, 300);
        Surface->BeginAtCursor();
        Mouse(400 + row.dx, 300 + row.dy);
        Surface->UpdateToCursor();
        EXPECT_EQ(Surface->IsClick(), row.click) << row.dx << ", " << row.dy;
    }
    Surface->SetRemoveMode(true);
    EXPECT_EQ(Surface->GetRectangle()->GetColour(), kSelectionRed);
    Surface->SetRemoveMode(false);
    EXPECT_EQ(Surface->GetRectangle()->GetColour(), kSelectionGreen);
    // Debug mode adds a second rectangle, visible at once here because the surface is shown. Hide
    // covers both rectangles, and leaving debug mode drops the second one.
    Surface->SetDebugMode(true);
    ASSERT_NE(Surface->GetDebugRectangle(), nullptr);
    EXPECT_TRUE(Surface->GetDebugRectangle()->IsVisible());
    Surface->Hide();
    EXPECT_FALSE(Surface->GetDebugRectangle()->IsVisible());
    EXPECT_FALSE(Surface->GetRectangle()->IsVisible());
    Surface->SetDebugMode(false);
    EXPECT_EQ(Surface->GetDebugRectangle(), nullptr);
}

TEST_F(SurfaceFixture, TrackingNeedsTheButtonAndTheScene) {
    Mouse(400, 300, false);
    EXPECT_FALSE(Surface->ShouldTrack());
    Mouse(400, 300, true);
    EXPECT_TRUE(Surface->ShouldTrack());
}

namespace {
// Writes one letter per callback, so a single string proves both the order of the calls and how
// often they came.
class THandlerProbe : public TSuperRectangleSelectionHandler {
    XAL_CLASS(THandlerProbe, TSuperRectangleSelectionHandler)
public:
    void OnSelectionBegin() override { Events.push_back('b'); }
    void OnSelectionEnd() override { Events.push_back('e'); }
    void Update() override { Events.push_back('u'); }
    std::string Events;
};
}  // namespace
XAL_IMPLEMENT_CLASS(THandlerProbe)

TEST_F(SurfaceFixture, HandlerBeginsEndsAndGoesInactive) {
    auto* h = TSuperRectangleSelectionHandler::Create<THandlerProbe>(nullptr, Surface, Viewport);
    EXPECT_EQ(h->GetCurrentSurfaceDeSelection(), Surface);
    Mouse(300, 200);
    h->BeginSelection();
    h->BeginSelection();  // already on: nothing
    EXPECT_TRUE(Surface->IsShown());
    EXPECT_EQ(h->GetStartPoint().x, 300);
    // The handler is on and active, so this dispatch reaches Update and adds the "u".
    TUserInputDependantObject_Handler::Global()->DispatchUserInput();
    h->SetInactif(true);
    EXPECT_FALSE(Surface->IsShown()) << "going inactive hides the rectangle";
    TUserInputDependantObject_Handler::Global()->DispatchUserInput();  // inactive: not called
    // The selection is still on although the handler is inactive, so the first call reports the
    // end; the second finds nothing to end.
    h->EndSelection();
    h->EndSelection();
    EXPECT_EQ(h->Events, "bue");
    XalFree(h);
    // Freeing the handler also takes it off the global dispatcher, which would otherwise keep a
    // dead entry.
    EXPECT_EQ(TUserInputDependantObject_Handler::Global()->CountDependants(), 0);
}
