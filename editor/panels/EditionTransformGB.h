#pragma once
// The Edition tab's scale, orientation and altitude panels: they change the selected objects in
// place, by a step or to a value typed in.

#include <cstdint>
#include <string>

#include "editor/form/TournamentEditorControl.h"
#include "foundation/math/D3DVector.h"

class TRectangleSelectionHandler_TournamentEditor;

namespace platform::forms {
class TCheckBox;
class TEdit;
class TRadioGroup;
}  // namespace platform::forms

// Reads a whole number (an optional sign and digits, spaces around): false otherwise.
bool ParseEditorInteger(const std::string& text, int32_t& out);

class TTournamentEditor_EditionScaleGB : public TTournamentEditor_GroupBox {
    XAL_CLASS(TTournamentEditor_EditionScaleGB, TTournamentEditor_GroupBox)
public:
    enum TAxes { aXYZ, aXY, aX, aY, aZ };

    TTournamentEditor_EditionScaleGB() = default;
    TTournamentEditor_EditionScaleGB(platform::forms::TGroupBox* group,
                                     TRectangleSelectionHandler_TournamentEditor* handler)
        : TTournamentEditor_GroupBox(group), FHandler(handler) {}

    static void BuildControls(platform::forms::TGroupBox& group);
    // Binds to the group's controls.
    void Init() override;

    // Each component at random in [first, second): first + r / 1000 × (second − first), r drawn
    // for each component in 0 … 999.
    static void RandomScale(TD3DVector& out, float first, float second);
    // The factor vector combined into the scale of every selected object that scales.
    void ApplyScale(bool absolute, float first, float second);
    // The buttons: ++, +, −, −− (relative, wider with "hasard"), "1" and "Apply".
    void UpUp();
    void Up();
    void Down();
    void DownDown();
    void One();
    void ApplyTyped();
    // The window makes its selection handler after some panels.
    void SetSelectionHandler(TRectangleSelectionHandler_TournamentEditor* handler) { FHandler = handler; }

private:
    bool Checked(platform::forms::TCheckBox* box) const;
    TRectangleSelectionHandler_TournamentEditor* FHandler = nullptr;
    platform::forms::TRadioGroup* FAxes = nullptr;
    platform::forms::TCheckBox* FMinEqualsMax = nullptr;
    platform::forms::TEdit* FMin = nullptr;
    platform::forms::TEdit* FMax = nullptr;
    platform::forms::TCheckBox* FAbsolute = nullptr;
    platform::forms::TCheckBox* FRandom = nullptr;
    platform::forms::TCheckBox* FUniform = nullptr;
};

class TTournamentEditor_EditionOrientationGB : public TTournamentEditor_GroupBox {
    XAL_CLASS(TTournamentEditor_EditionOrientationGB, TTournamentEditor_GroupBox)
public:
    enum TRuleKind { rkAbsolute, rkRelative, rkCardinalRandom, rkRandom };
    // What turns a current heading (degrees) into the new angle.
    struct TRule {
        TRuleKind Kind = rkAbsolute;
        int32_t Angle = 0;
        int32_t operator()(float heading) const;
    };

    TTournamentEditor_EditionOrientationGB() = default;
    TTournamentEditor_EditionOrientationGB(platform::forms::TGroupBox* group,
                                           TRectangleSelectionHandler_TournamentEditor* handler)
        : TTournamentEditor_GroupBox(group), FHandler(handler) {}

    static void BuildControls(platform::forms::TGroupBox& group);
    void Init() override;

    // Turns the selected objects (and, with "Orientation Groupe", their positions about their
    // mean by the rule's angle from 0).
    void ApplyOrientation(const TRule& rule);
    // "Apply": the typed angle, absolute when "Absolu" is checked.
    void ApplyTyped();
    int32_t GetAngle() const { return FAngle; }
    // The window makes its selection handler after some panels.
    void SetSelectionHandler(TRectangleSelectionHandler_TournamentEditor* handler) { FHandler = handler; }

private:
    TRectangleSelectionHandler_TournamentEditor* FHandler = nullptr;
    platform::forms::TCheckBox* FAbsolute = nullptr;
    platform::forms::TEdit* FAngleEdit = nullptr;
    platform::forms::TCheckBox* FGroup = nullptr;
    int32_t FAngle = 0;
};

class TTournamentEditor_AltitudeGB : public TTournamentEditor_GroupBox {
    XAL_CLASS(TTournamentEditor_AltitudeGB, TTournamentEditor_GroupBox)
public:
    TTournamentEditor_AltitudeGB() = default;
    TTournamentEditor_AltitudeGB(platform::forms::TGroupBox* group, TRectangleSelectionHandler_TournamentEditor* handler);

    static void BuildControls(platform::forms::TGroupBox& group);

    // Added to the altitude of every selected decor.
    void Step(float step);
    // Every selected decor at their mean height.
    void Flatten();
    // The window makes its selection handler after some panels.
    void SetSelectionHandler(TRectangleSelectionHandler_TournamentEditor* handler) { FHandler = handler; }

private:
    TRectangleSelectionHandler_TournamentEditor* FHandler = nullptr;
};
