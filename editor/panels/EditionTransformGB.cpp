/*
 * Changes the scale, direction and altitude of the selected objects from three groups of buttons
 * and typed fields. Each action takes the selection as a vector of its own, reads an object's
 * present value through its editing interface, works out the new one and writes it back at once.
 * Scale buttons and typed bounds meet in ApplyScale, orientation buttons and the typed angle in
 * ApplyOrientation through a small rule object. Typed text is checked in full before an object is
 * touched. Controls are found by name, and a missing one falls back to a default or is left
 * unbound.
 */
#include "editor/panels/EditionTransformGB.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "editor/RectangleSelectionHandler_TournamentEditor.h"
#include "editor/panels/EditorPanelSupport.h"
#include "foundation/text/XalUtils.h"
#include "platform/Dialog.h"
#include "platform/Random.h"
#include "platform/forms/Controls.h"
#include "world/units/Editable.h"

XAL_IMPLEMENT_CLASS(TTournamentEditor_EditionScaleGB)
XAL_IMPLEMENT_CLASS(TTournamentEditor_EditionOrientationGB)
XAL_IMPLEMENT_CLASS(TTournamentEditor_AltitudeGB)

namespace {
void ShowEditorError(const std::string& text) {
    platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, platform::kProgramTitle, text);
}

template <class T>
T* FindChild(platform::forms::TGroupBox* group, const char* name) {
    // A nil group gives nil, like a missing control, so the panels can be set up without their
    // window.
    return group ? FindPanelControl<T>(*group, name) : nullptr;
}

void OnClickOf(platform::forms::TGroupBox* group, const char* name, std::function<void()> fn) {
    // Looked up as the base control type, since a click handler is all that is needed. A missing
    // control is skipped and its action is then not bound.
    if (auto* c = FindChild<platform::forms::TControl>(group, name))
        c->OnClick = [fn = std::move(fn)](platform::forms::TControl&) { fn(); };
}

// The valid entries of the selection, taken first: what the panels do may change it.
std::vector<IIEditable*> SelectedEditables(TRectangleSelectionHandler_TournamentEditor* handler) {
    return handler ? handler->GetSelection()->Editables() : std::vector<IIEditable*>{};
}
}  // namespace

// Accepts blanks around the number, one optional sign and one to nine digits: " +12 " gives 12,
// while "-", "1.5" and "1 2" fail. On failure out keeps its value.
bool ParseEditorInteger(const std::string& text, int32_t& out) {
    const std::string t = TrimBlanks(text);
    size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    // Nine digits reach 999999999 at most, which fits an int32_t, so the conversion below cannot
    // overflow. A lone sign or an empty text stops here.
    if (i == t.size() || t.size() - i > 9) return false;
    for (size_t j = i; j < t.size(); ++j)
        if (t[j] < '0' || t[j] > '9') return false;
    out = int32_t(std::strtol(t.c_str(), nullptr, 10));
    return true;
}

// ---- scale ----

void TTournamentEditor_EditionScaleGB::BuildControls(platform::forms::TGroupBox& group) {
    using namespace platform::forms;
    // ApplyScale compares the index of the chosen item with the axis constants, so the order of
    // these labels must follow theirs.
    auto& axes = group.Add<TRadioGroup>("EditionScaleAxeSelectionRG", "Axes",
                                        std::vector<std::string>{"XYZ", "XY", "X", "Y", "Z"});
    axes.Columns = 5;
    axes.SetItemIndex(0);
    group.Add<TCheckBox>("EditionScaleMinEgaleMaxCB", "Min=Max");
    group.Add<TEdit>("EditionScaleMinEdit", "Min", "1");
    group.Add<TEdit>("EditionScaleMaxEdit", "Max", "1").SameLine = true;
    group.Add<TCheckBox>("EditionScaleAbsoluCB", "Absolu", true);
    group.Add<TCheckBox>("EditionScalehasardCB", "hasard").SameLine = true;
    group.Add<TCheckBox>("EditionScaleUniformCB", "Uniforme", true).SameLine = true;
    group.Add<TButton>("EditionScaleUpUpBtn", "++");
    group.Add<TButton>("EditionScaleUpBtn", "+").SameLine = true;
    group.Add<TButton>("EditionScaleDownBtn", "-").SameLine = true;
    group.Add<TButton>("EditionScaleDownDownBtn", "--").SameLine = true;
    group.Add<TButton>("EditionScaleUnBtn", "1").SameLine = true;
    group.Add<TButton>("EditionScaleApplyBtn", "Apply").SameLine = true;
}

void TTournamentEditor_EditionScaleGB::Init() {
    using namespace platform::forms;
    FAxes = FindChild<TRadioGroup>(FGroupBox, "EditionScaleAxeSelectionRG");
    FMinEqualsMax = FindChild<TCheckBox>(FGroupBox, "EditionScaleMinEgaleMaxCB");
    FMin = FindChild<TEdit>(FGroupBox, "EditionScaleMinEdit");
    FMax = FindChild<TEdit>(FGroupBox, "EditionScaleMaxEdit");
    FAbsolute = FindChild<TCheckBox>(FGroupBox, "EditionScaleAbsoluCB");
    FRandom = FindChild<TCheckBox>(FGroupBox, "EditionScalehasardCB");
    FUniform = FindChild<TCheckBox>(FGroupBox, "EditionScaleUniformCB");
    // Ticking the box greys Max and gives it Min's text at the click, so ApplyTyped, which reads
    // both fields, finds equal bounds. Unticking opens Max again and leaves its text.
    if (FMinEqualsMax)
        FMinEqualsMax->OnClick = [this](TControl&) {
            if (!FMax) return;
            FMax->Enabled = !FMinEqualsMax->Checked;
            if (FMinEqualsMax->Checked && FMin) FMax->Text = FMin->Text;
        };
    OnClickOf(FGroupBox, "EditionScaleUpUpBtn", [this] { UpUp(); });
    OnClickOf(FGroupBox, "EditionScaleUpBtn", [this] { Up(); });
    OnClickOf(FGroupBox, "EditionScaleDownBtn", [this] { Down(); });
    OnClickOf(FGroupBox, "EditionScaleDownDownBtn", [this] { DownDown(); });
    OnClickOf(FGroupBox, "EditionScaleUnBtn", [this] { One(); });
    OnClickOf(FGroupBox, "EditionScaleApplyBtn", [this] { ApplyTyped(); });
}

// A box that was not found counts as unticked.
bool TTournamentEditor_EditionScaleGB::Checked(platform::forms::TCheckBox* box) const { return box && box->Checked; }

void TTournamentEditor_EditionScaleGB::RandomScale(TD3DVector& out, float first, float second) {
    // Linear between the two bounds: a draw of 500 between 1.1 and 1.35 gives 1.225. The bounds
    // may come in falling order, as Down passes them (0.95 to 0.9 gives 0.925), and equal bounds
    // give that value whatever is drawn.
    auto draw = [&] { return first + float(XalRandom(1000)) / 1000.0f * (second - first); };
    out.x = draw();
    out.y = draw();
    out.z = draw();
}

void TTournamentEditor_EditionScaleGB::ApplyScale(bool absolute, float first, float second) {
    // No axis group, or no item chosen in it, means the three axes.
    const int axes = FAxes && FAxes->ItemIndex() >= 0 ? FAxes->ItemIndex() : aXYZ;
    const bool useX = axes == aXYZ || axes == aXY || axes == aX;
    const bool useY = axes == aXYZ || axes == aXY || axes == aY;
    const bool useZ = axes == aXYZ || axes == aZ;
    for (IIEditable* e : SelectedEditables(FHandler)) {
        if (!e->CanScale()) continue;
        // Each object draws its own factors.
        TD3DVector f{};
        RandomScale(f, first, second);
        // Uniform keeps the proportions of the factors by using the x draw for the three axes;
        // otherwise each axis has its own.
        if (Checked(FUniform)) f.y = f.z = f.x;
        TD3DVector s{};
        // The present scale is read even in absolute mode, because axes that are not chosen must
        // keep their value. With axes XY and a relative factor of 1.2, (1, 1, 2) becomes (1.2,
        // 1.2, 2).
        e->GetEditScale(s);
        if (useX) s.x = absolute ? f.x : s.x * f.x;
        if (useY) s.y = absolute ? f.y : s.y * f.y;
        if (useZ) s.z = absolute ? f.z : s.z * f.z;
        e->SetEditScale(s);
    }
}

void TTournamentEditor_EditionScaleGB::UpUp() {
    if (Checked(FRandom)) ApplyScale(false, 1.1f, 1.35f);
    else ApplyScale(false, 1.2f, 1.2f);
}
void TTournamentEditor_EditionScaleGB::Up() {
    // Relative steps multiply, so an opposite step does not restore the size: 1.05 times 0.95 is
    // 0.9975. One brings the chosen axes back to exactly 1.
    if (Checked(FRandom)) ApplyScale(false, 1.1f, 1.35f);
    else ApplyScale(false, 1.05f, 1.05f);
}
void TTournamentEditor_EditionScaleGB::Down() {
    if (Checked(FRandom)) ApplyScale(false, 0.95f, 0.9f);
    else ApplyScale(false, 0.95f, 0.95f);
}
void TTournamentEditor_EditionScaleGB::DownDown() {
    if (Checked(FRandom)) ApplyScale(false, 0.9f, 0.7f);
    else ApplyScale(false, 0.8f, 0.8f);
}
// Absolute with equal bounds, so the random and uniform boxes have no effect on the result.
void TTournamentEditor_EditionScaleGB::One() { ApplyScale(true, 1, 1); }

void TTournamentEditor_EditionScaleGB::ApplyTyped() {
    // A zero or negative bound would flatten or mirror the objects, and a zero scale cannot be
    // undone relatively: only positive finite numbers pass.
    double bounds[2] = {1, 1};
    const struct {
        platform::forms::TEdit* Edit;
        const char* Label;
    } edits[] = {{FMin, "Min"}, {FMax, "Max"}};
    for (int i = 0; i < 2; ++i) {
        // A missing field stands for 1, which changes nothing in relative mode.
        const std::string text = edits[i].Edit ? edits[i].Edit->Text : std::string("1");
        // The comparison is written as a negation so that NaN fails too. Finiteness is tested
        // after the conversion to float: 1e39 is a finite double but an infinite float.
        if (!ParseUserDecimal(text, bounds[i]) || !(bounds[i] > 0) || !std::isfinite(float(bounds[i]))) {
            ShowEditorError(std::string("Scale ") + edits[i].Label + " [" + text + "] n'est pas un nombre.");
            // Leaving here happens before ApplyScale, so a wrong Max does not leave objects scaled
            // by Min alone.
            return;
        }
    }
    ApplyScale(Checked(FAbsolute), float(bounds[0]), float(bounds[1]));
}

// ---- orientation ----

int32_t TTournamentEditor_EditionOrientationGB::TRule::operator()(float heading) const {
    // Turns an object's present heading, in degrees, into the wanted one. Just the relative rule
    // uses the heading. The random rules draw again at each call, so two objects can get different
    // angles.
    switch (Kind) {
        case rkAbsolute: return Angle;
        // Rounded to a whole degree because the direction table is read by integer: 87.6 + 5 gives
        // 93. The result may leave the circle, as 358 + 5 = 363 does, and the caller wraps it to
        // 3.
        case rkRelative: return int32_t(std::lround(heading + float(Angle)));
        // One of 0, 90, 180 and 270, the same four directions as the arrow buttons.
        case rkCardinalRandom: return 90 * XalRandom(4);
        case rkRandom: return XalRandom(360);
    }
    return Angle;
}

void TTournamentEditor_EditionOrientationGB::BuildControls(platform::forms::TGroupBox& group) {
    using namespace platform::forms;
    group.Add<TCheckBox>("EditionOrientationAbsoluCB", "Absolu", true);
    group.Add<TEdit>("EditionOrientationAngleEdit", "Angle", "0").SameLine = true;
    group.Add<TCheckBox>("EditionOrientationEnGroupeCB", "Orientation Groupe");
    group.Add<TButton>("EditionOrientationUpBtn", "^");
    group.Add<TButton>("EditionOrientationRightBtn", ">").SameLine = true;
    group.Add<TButton>("EditionOrientationDownBtn", "v").SameLine = true;
    group.Add<TButton>("EditionOrientationLeftBtn", "<").SameLine = true;
    group.Add<TButton>("EditionOrientationRotateRightBtn", "+5");
    group.Add<TButton>("EditionOrientationRotateLeftBtn", "-5").SameLine = true;
    group.Add<TButton>("EditionOrientationCardinalRandomBtn", "Hasard 90").SameLine = true;
    group.Add<TButton>("EditionOrientationRandomBtn", "Hasard").SameLine = true;
    group.Add<TButton>("EditionOrientationApplyBtn", "Apply").SameLine = true;
}

void TTournamentEditor_EditionOrientationGB::Init() {
    using namespace platform::forms;
    FAbsolute = FindChild<TCheckBox>(FGroupBox, "EditionOrientationAbsoluCB");
    FAngleEdit = FindChild<TEdit>(FGroupBox, "EditionOrientationAngleEdit");
    FGroup = FindChild<TCheckBox>(FGroupBox, "EditionOrientationEnGroupeCB");
    // The arrows are fixed headings, clockwise from 0 for up to 270 for left; the +5 and -5
    // buttons add to each object's own heading.
    const struct {
        const char* Name;
        TRule Rule;
    } buttons[] = {
        {"EditionOrientationUpBtn", {rkAbsolute, 0}},
        {"EditionOrientationRightBtn", {rkAbsolute, 90}},
        {"EditionOrientationDownBtn", {rkAbsolute, 180}},
        {"EditionOrientationLeftBtn", {rkAbsolute, 270}},
        {"EditionOrientationRotateRightBtn", {rkRelative, 5}},
        {"EditionOrientationRotateLeftBtn", {rkRelative, -5}},
        {"EditionOrientationCardinalRandomBtn", {rkCardinalRandom, 0}},
        {"EditionOrientationRandomBtn", {rkRandom, 0}},
    };
    for (const auto& b : buttons) {
        // The handler keeps its own copy of the rule, since the table is a local that ends with
        // Init.
        const TRule rule = b.Rule;
        OnClickOf(FGroupBox, b.Name, [this, rule] { ApplyOrientation(rule); });
    }
    OnClickOf(FGroupBox, "EditionOrientationApplyBtn", [this] { ApplyTyped(); });
}

void TTournamentEditor_EditionOrientationGB::ApplyOrientation(const TRule& rule) {
    const std::vector<IIEditable*> selected = SelectedEditables(FHandler);
    // Also keeps the mean below from dividing by zero.
    if (selected.empty()) return;
    const bool group = FGroup && FGroup->Checked;
    TD3DVector centre{0, 0, 0};
    // Cosine 1 and sine 0, that is no rotation, until group mode puts a table entry here.
    TD3DVector turn{1, 0, 0};
    if (group) {
        // The centre is the plain mean of the positions, taken in full before an object moves.
        // Objects that cannot be oriented count in it too, although the loop below neither turns
        // nor moves them.
        for (IIEditable* e : selected) {
            TD3DVector p{};
            e->GetEditPosition(p);
            VecIncrement(centre, p);
        }
        VecScale(centre, 1.0f / float(selected.size()));
        // The group turns as one body, so its angle is the rule applied to heading 0 instead of to
        // the heading of one object.
        turn = ListVectDeg().GetByDegree(rule(0));
    }
    for (IIEditable* e : selected) {
        if (!e->CanOrient()) continue;
        TD3DVector o{};
        e->GetEditOrientation(o);
        // Wrapped into 0 … 359 before the table is read.
        e->SetEditOrientation(ListVectDeg().GetByDegree(TListVectDeg::Wrap(rule(VecHeadingDeg(o)))));
        // Outside group mode the objects turn on the spot.
        if (!group) continue;
        TD3DVector p{}, offset{};
        e->GetEditPosition(p);
        // The offset from the centre is rotated and added back, so distances to the centre hold.
        // With centre (10, 10) and a turn of 180, an object at (14, 10) goes to (6, 10). The
        // rotation is in x and y, and the height stays.
        VecSub(p, centre, offset);
        VecRotateXYCosSin(offset, turn.x, turn.y);
        e->SetEditPosition(VecAdd(centre, offset));
    }
}

void TTournamentEditor_EditionOrientationGB::ApplyTyped() {
    // A missing field reads as 0, which leaves the headings as they are in relative mode, apart
    // from rounding.
    const std::string text = FAngleEdit ? FAngleEdit->Text : std::string("0");
    int32_t angle = 0;
    if (!ParseEditorInteger(text, angle)) {
        ShowEditorError("L'Angle [" + text + "] n'est pas un entier.");
        return;
    }
    // Stored after the text has passed, so a typing error keeps the last good angle.
    FAngle = angle;
    // A missing Absolu box makes the angle relative.
    ApplyOrientation({FAbsolute && FAbsolute->Checked ? rkAbsolute : rkRelative, FAngle});
}

// ---- altitude ----

TTournamentEditor_AltitudeGB::TTournamentEditor_AltitudeGB(platform::forms::TGroupBox* group,
                                                           TRectangleSelectionHandler_TournamentEditor* handler)
    : TTournamentEditor_GroupBox(group), FHandler(handler) {
    // Steps are in the units of the decor altitude: 5 for the small buttons, 50 for the big ones.
    OnClickOf(group, "EditionAltitudePlatBtn", [this] { Flatten(); });
    OnClickOf(group, "EditionAltitudeBigDownBtn", [this] { Step(-50); });
    OnClickOf(group, "EditionAltitudeDownBtn", [this] { Step(-5); });
    OnClickOf(group, "EditionAltitudeUpBtn", [this] { Step(5); });
    OnClickOf(group, "EditionAltitudeBigUpBtn", [this] { Step(50); });
}

void TTournamentEditor_AltitudeGB::BuildControls(platform::forms::TGroupBox& group) {
    using platform::forms::TButton;
    // The constructor binds by these names, so they have to match its own.
    group.Add<TButton>("EditionAltitudePlatBtn", "Plat");
    group.Add<TButton>("EditionAltitudeBigDownBtn", "--").SameLine = true;
    group.Add<TButton>("EditionAltitudeDownBtn", "-").SameLine = true;
    group.Add<TButton>("EditionAltitudeUpBtn", "+").SameLine = true;
    group.Add<TButton>("EditionAltitudeBigUpBtn", "++").SameLine = true;
}

void TTournamentEditor_AltitudeGB::Step(float step) {
    // Selected objects without the altitude interface are passed over. The step is added to each
    // one's own altitude, so differences between objects are kept.
    for (IIEditable* e : SelectedEditables(FHandler))
        if (auto* a = dynamic_cast<IIXalDecorsAltitude*>(e)) a->SetDecorsAltitude(a->GetDecorsAltitude() + step);
}

void TTournamentEditor_AltitudeGB::Flatten() {
    // Both interfaces are kept, because the height is read from the editing one and the correction
    // is made through the altitude one.
    std::vector<std::pair<IIEditable*, IIXalDecorsAltitude*>> decors;
    for (IIEditable* e : SelectedEditables(FHandler))
        if (auto* a = dynamic_cast<IIXalDecorsAltitude*>(e)) decors.emplace_back(e, a);
    // Avoids a division by zero when the selection has no decor with an altitude.
    if (decors.empty()) return;
    std::vector<float> heights;
    float mean = 0;
    for (auto& d : decors) {
        TD3DVector p{};
        d.first->GetEditPosition(p);
        // Heights are noted for the whole selection before a change is made, so the mean and the
        // corrections rest on the same state.
        heights.push_back(p.z);
        mean += p.z;
    }
    mean /= float(decors.size());
    // Position height and decor altitude are different values, so the altitude is shifted by the
    // missing height, not set to the mean. Heights 10, 20 and 30 have mean 20: altitudes 0, 5 and
    // 2 become 10, 5 and -8.
    for (size_t i = 0; i < decors.size(); ++i)
        decors[i].second->SetDecorsAltitude(decors[i].second->GetDecorsAltitude() + mean - heights[i]);
}
