#pragma once
// The game's rectangle selection: a left press over the 3D world starts it, each input state
// drags it and highlights what a release would select, and the release turns the click, double
// click or rectangle, with Shift, Ctrl and Alt, into a new selection of at most 20 units of one
// level (the rules of TRectangleSelectionHandlerWarband).

#include <cstdint>
#include <vector>

#include "ui/pick/SuperRectangleSelectionHandler.h"

class TFormationList;
class TGroupeNiveauDeSelection;
class TXalNotifyEventObject_WithEvent;
class TunitBalise;

class TRectangleSelectionHandler : public TSuperRectangleSelectionHandler {
    XAL_CLASS(TRectangleSelectionHandler, TSuperRectangleSelectionHandler)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;

    void OnSelectionBegin() override;
    void OnSelectionEnd() override;
    void Update() override;

    // ---- overridable, in this order ----
    virtual void CollectUnits(TFormationList* out, bool isRectangle, bool doubleClick) {
        (void)out, (void)isRectangle, (void)doubleClick;
    }
    virtual void OnSelectionChanged() { FSelectionChanged = true; }
    virtual TunitBalise* GetUnselectedUnitUnderMouse() { return nullptr; }

    bool GetSelectionChanged() const { return FSelectionChanged; }
    TFormationList* GetHighlightCandidates() const { return FHighlightCandidates; }
    TFormationList* GetSelectionResult() const { return FSelectionResult; }
    bool GetDoubleClickAtStart() const { return FDoubleClickAtStart; }

protected:
    bool FSelectionChanged = false;
    TFormationList* FHighlightCandidates = nullptr;
    TFormationList* FSelectionResult = nullptr;
    bool FDoubleClickAtStart = false;
};

// What the rules read of the moment: the modifiers, where the mouse is, the unit under it and
// what the surface collected. Kept apart from the input so the rules are one function.
struct TSelectionRequest {
    bool Shift = false, Ctrl = false, Alt = false, DoubleClick = false;
    bool Rectangle = false;
    bool OverInterface = false;
    TunitBalise* UnderMouse = nullptr;
    std::vector<TunitBalise*> InRectangle;
    std::vector<TunitBalise*> Selected;
    // The units on the whole screen, asked of the surface the first time a rule needs them.
    TSurfaceDeSelection* Surface = nullptr;
    std::vector<TunitBalise*> OnScreen;
    bool OnScreenKnown = false;
};

class TRectangleSelectionHandlerWarband : public TRectangleSelectionHandler {
    XAL_CLASS(TRectangleSelectionHandlerWarband, TRectangleSelectionHandler)
public:
    static constexpr int32_t kLevelCount = 5;

    // Made, it becomes the interface's handler (freeing a previous one), filed as
    // "SYSTEM/RectangleSelectionHandler".
    static TRectangleSelectionHandlerWarband* Create(TSuperCameraNavigator* camera, TSurfaceDeSelection* surface,
                                                     TXalViewport* viewport);
    static TRectangleSelectionHandlerWarband* Global();
    void AfterConstruction() override;
    void ReleaseResources() override;

    void CollectUnits(TFormationList* out, bool isRectangle, bool doubleClick) override;
    // Then, with more than one unit selected, each selected warrior remembers the whole
    // selection as its group.
    void OnSelectionChanged() override;
    TunitBalise* GetUnselectedUnitUnderMouse() override;

    // The surface becomes the handler's own, freed with it.
    TRectangleSelectionHandlerWarband* OwnSurface(TSurfaceDeSelection* surface) {
        FOwnedSurface = surface;
        return this;
    }

    // The land-click control's left press: a selection starts while the mouse is over the 3D
    // scene.
    void BeginIfInScene();
    // The on-screen units of the type (a unit type); with Shift added to the selection.
    void SelectAllUnitDansEcranDeType(TSuperXalObject* type);

    // The rules themselves, on a request.
    std::vector<TunitBalise*> Resolve(TSelectionRequest& request);
    // 0..3 for the first of the four own levels that accepts the unit, -1 for none.
    int32_t LevelOf(TunitBalise* unit);
    static bool IsSoldierLevel(int32_t level) { return level == 0 || level == 1; }
    TGroupeNiveauDeSelection* GetLevel(int32_t i) const;
    // The selection handler's maximum (20 without a handler).
    static int32_t GetMaxSelection();

    // The events interface data lists (the land-click control's left press, its activation),
    // published under their names ("SYSTEM/RectangleSelectionHandler.OnLeftClick").
    TXalNotifyEventObject_WithEvent* GetSetActif() const { return SetActifEvent; }
    TXalNotifyEventObject_WithEvent* GetSetInactif() const { return SetInactifEvent; }
    TXalNotifyEventObject_WithEvent* GetOnLeftClick() const { return OnLeftClickEvent; }
    TXalNotifyEventObject_WithEvent* GetSelectAllOfType() const { return SelectAllOfTypeEvent; }
    TXalNotifyEventObject_WithEvent* SetActifEvent = nullptr;
    TXalNotifyEventObject_WithEvent* SetInactifEvent = nullptr;
    TXalNotifyEventObject_WithEvent* OnLeftClickEvent = nullptr;
    TXalNotifyEventObject_WithEvent* SelectAllOfTypeEvent = nullptr;

private:
    void HandleSetActif(TSuperXalObject* sender, int32_t value);
    void HandleSetInactif(TSuperXalObject* sender, int32_t value);
    void HandleLeftClick(TSuperXalObject* sender, int32_t value);
    void HandleSelectAllOfType(TSuperXalObject* sender, int32_t value);

    TSelectionRequest MakeRequest(bool isRectangle, bool doubleClick);
    std::vector<TunitBalise*> SelectFromRectangle(const std::vector<TunitBalise*>& r);
    std::vector<TunitBalise*> SelectAllOfTypeOnScreen(TSelectionRequest& q, TunitBalise* p);
    std::vector<TunitBalise*> ShiftClick(TSelectionRequest& q, TunitBalise* p);
    std::vector<TunitBalise*> ShiftAddAllOfType(TSelectionRequest& q, TunitBalise* p);
    std::vector<TunitBalise*> ShiftRectangle(TSelectionRequest& q, const std::vector<TunitBalise*>& r);
    // The on-screen units of exactly the type, without those of `without`.
    std::vector<TunitBalise*> OnScreenOfType(TSelectionRequest& q, TSuperXalObject* type,
                                             const std::vector<TunitBalise*>& without);
    std::vector<TunitBalise*> AltClick(TunitBalise* p);
    // The best level of the selected units (-1 when none).
    int32_t SelectionLevel(const TSelectionRequest& q);

    TGroupeNiveauDeSelection* FLevels[kLevelCount] = {};
    TSurfaceDeSelection* FOwnedSurface = nullptr;
};

// The first n units of the list (none when n <= 0).
void TruncateUnits(std::vector<TunitBalise*>& list, int32_t n);
