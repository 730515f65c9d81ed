#pragma once
// The editor's panels over the flat test world, headless: a small window with the "Creation",
// "Edition" and "Camera" tabs, the editor's selection handler (kept inactive: the panels drive
// the selection themselves), a pick that meets the ground four world units per pixel at height
// 600 (and nothing right of pixel 700), and replayed input states with the right button.
#include <gtest/gtest.h>

#include <vector>

#include "editor/RectangleSelectionHandler_TournamentEditor.h"
#include "editor/panels/PositionGB.h"
#include "platform/forms/Form.h"
#include "platform/forms/Views.h"
#include "platform/input/InputState.h"
#include "render/scene/camera/XalViewport.h"
#include "tests/units/UnitsFixture.h"
#include "ui/input/UserInputDispatch.h"
#include "ui/input/UserInputState.h"
#include "ui/pick/TourInfoPick.h"
#include "world/units/Editable.h"

class TPanelTestPick : public TTourInfoPick {
    XAL_CLASS(TPanelTestPick, TTourInfoPick)
public:
    bool PickAtScreenPoint(const TD3DVector& p, TD3DVector& point, bool, TPlancher*& floor) override {
        floor = nullptr;
        if (p.x > 700) return false;
        point = {p.x * 4, p.y * 4, 600};
        floor = Floor ? Floor : WorldContext().WorldFloor;
        return true;
    }
    // The floor the pick answers instead of the world's.
    TPlancher* Floor = nullptr;
};

// Says the mouse is outside the screen while Outside is set.
class TPanelTestMouseInfo : public TMouseInterfaceInfo {
    XAL_CLASS(TPanelTestMouseInfo, TMouseInterfaceInfo)
public:
    bool IsMouseInScreen(const TVirtualUserInputState&) override { return !Outside; }
    bool Outside = false;
};

class PlacementPanelsFixture : public UnitsFixture {
protected:
    void SetUp() override {
        UnitsFixture::SetUp();
        TUserInputDependantObject_Handler::Create();
        MouseInfo = XalNew<TPanelTestMouseInfo>();
        TMouseInterfaceInfo::SetCurrent(MouseInfo);
        Viewport = XalNew<TXalViewport>(800u, 600u);
        Pick = TTourInfoPick::CreateOn<TPanelTestPick>(nullptr);
        Pick->SetView(nullptr, Viewport, nullptr);
        Selection = TRectangleSelectionHandler_TournamentEditor::CreateEditor(nullptr, nullptr, Viewport);
        Selection->SetInactif(true);

        Pages = &Form.Add<platform::forms::TPageControl>("MainPageControl");
        Pages->AddPage("CreationTabSheet", "Creation");
        Pages->AddPage("EditionTabSheet", "Edition");
        Pages->AddPage("CameraTabSheet", "Camera");
        Form.Show();
    }
    void TearDown() override {
        FreePanels();
        XalFree(Selection);
        XalFree(Pick);
        XalFree(Viewport);
        XalFree(TUserInputDependantObject_Handler::Global());
        TMouseInterfaceInfo::SetCurrent(nullptr);
        SetCurrentUserInputState(nullptr);
        for (TUserInputStateOnCreationTime* s : States) XalFree(s);
        UnitsFixture::TearDown();
    }
    // Panels go before the units and the window they watch.
    virtual void FreePanels() {}

    platform::forms::TTabSheet& Tab(int index) { return Pages->Page(index); }
    void ShowTab(int index) { ASSERT_TRUE(Pages->InputPage(index)); }
    TEditorSelectionSource SelectionSource() {
        return [this] { return Selection; };
    }

    // One replayed input state: the mouse at a pixel, the right button as given.
    void Input(float x, float y, bool rightDown) {
        uint8_t keys[256] = {};
        if (rightDown) keys[platform::kVkRButton] = 0x80;
        auto* s = TUserInputStateOnCreationTime::CreateWithKeyboard(keys);
        s->SetMousePosition(x, y);
        States.push_back(s);
        SetCurrentUserInputState(s);
        TUserInputDependantObject_Handler::Global()->DispatchUserInput();
    }
    void Select(const std::vector<IIEditable*>& objects) {
        Selection->BeginBatch();
        for (IIEditable* e : objects) Selection->AddSelected(e);
        Selection->EndBatch();
    }

    platform::forms::TForm Form{"TournamentEditorForTest", "Tournament Editor"};
    platform::forms::TPageControl* Pages = nullptr;
    TPanelTestMouseInfo* MouseInfo = nullptr;
    TXalViewport* Viewport = nullptr;
    TPanelTestPick* Pick = nullptr;
    TRectangleSelectionHandler_TournamentEditor* Selection = nullptr;
    std::vector<TUserInputStateOnCreationTime*> States;
};
