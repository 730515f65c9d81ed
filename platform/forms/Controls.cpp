/*
 * Implements the behaviour of the form controls: how simulated user input changes a control's
 * state and which handlers run as a result. The Click and Input methods first ask IsUsable and
 * answer false when input is refused; otherwise they store the new value and then call the
 * handlers, so a handler already sees the new state. Input that leaves the value as it was still
 * answers true, but does not fire OnChange. The plain setters for index, value and position skip
 * both the usability test and the handlers, and the input methods reuse them to keep values in
 * range.
 */
#include "platform/forms/Controls.h"

#include <algorithm>
#include <cmath>

#include "platform/forms/Form.h"

namespace platform::forms {

const char* ModalResultName(TModalResult r) {
    switch (r) {
        case TModalResult::None: return "None";
        case TModalResult::Ok: return "Ok";
        case TModalResult::Cancel: return "Cancel";
        case TModalResult::Yes: return "Yes";
        case TModalResult::No: return "No";
        case TModalResult::Abort: return "Abort";
        case TModalResult::Retry: return "Retry";
        case TModalResult::Ignore: return "Ignore";
        case TModalResult::Close: return "Close";
    }
    // Reached only by a value outside the named enumerators.
    return "?";
}

const char* ControlKindName(TControlKind k) {
    switch (k) {
        case TControlKind::Label: return "label";
        case TControlKind::Button: return "button";
        case TControlKind::CheckBox: return "check box";
        case TControlKind::RadioGroup: return "radio group";
        case TControlKind::ComboBox: return "combo box";
        case TControlKind::ListBox: return "list box";
        case TControlKind::Edit: return "edit";
        case TControlKind::NumberEdit: return "number edit";
        case TControlKind::TrackBar: return "track bar";
        case TControlKind::Group: return "group";
        case TControlKind::Memo: return "memo";
        case TControlKind::Image: return "image";
        case TControlKind::PageControl: return "page control";
        case TControlKind::TabSheet: return "tab sheet";
        case TControlKind::TreeView: return "tree view";
        case TControlKind::ListView: return "list view";
        case TControlKind::PropertyGrid: return "property grid";
        case TControlKind::MainMenu: return "main menu";
        case TControlKind::PopupMenu: return "popup menu";
    }
    return "?";
}

// ---- control ----

TControl::TControl(TControlKind kind, std::string name, std::string caption)
    : Caption(std::move(caption)), FKind(kind), FName(std::move(name)) {}

TControl::~TControl() = default;

// Walks up the parent chain, so one disabled or hidden ancestor blocks input to everything inside
// it.
bool TControl::IsUsable() const {
    for (const TControl* c = this; c; c = c->FParent)
        if (!c->Enabled || !c->Visible) return false;
    return true;
}

bool TControl::Click() {
    if (!IsUsable()) return false;
    if (OnClick) OnClick(*this);
    return true;
}

void TControl::FireChange() {
    if (OnChange) OnChange(*this);
}

bool TButton::Click() {
    if (!TControl::Click()) return false;
    // Written after OnClick has run, so the button's own result replaces one the handler put on
    // the form. A button with None leaves the form's result alone.
    if (ModalResult != TModalResult::None && Form()) Form()->ModalResult = ModalResult;
    return true;
}

bool TCheckBox::InputChecked(bool checked) {
    if (!IsUsable()) return false;
    if (Checked != checked) {
        Checked = checked;
        FireChange();
    }
    // Fires even when the state did not change, after OnChange when it did.
    if (OnClick) OnClick(*this);
    return true;
}

bool TCheckBox::Click() { return InputChecked(!Checked); }

// ---- items ----

void TItemControl::SetItemIndex(int index) {
    // An index outside the list becomes -1, no selection: with 3 items, 2 is kept and 3 gives -1.
    FItemIndex = (index >= 0 && size_t(index) < Items.size()) ? index : -1;
}

std::string TItemControl::Selected() const { return FItemIndex >= 0 ? Items[size_t(FItemIndex)] : std::string(); }

int TItemControl::IndexOf(const std::string& item) const {
    auto it = std::find(Items.begin(), Items.end(), item);
    return it == Items.end() ? -1 : int(it - Items.begin());
}

bool TItemControl::InputIndex(int index) {
    if (!IsUsable() || index < 0 || size_t(index) >= Items.size()) return false;
    const bool changed = index != FItemIndex;
    FItemIndex = index;
    // The text follows the selection before either handler runs, so both see the two in agreement.
    if (auto* combo = dynamic_cast<TComboBox*>(this)) combo->Text = Items[size_t(index)];
    if (changed) FireChange();
    if (OnClick) OnClick(*this);
    return true;
}

bool TItemControl::InputItem(const std::string& item) {
    const int i = IndexOf(item);
    return i >= 0 && InputIndex(i);
}

bool TComboBox::InputText(const std::string& text) {
    if (!IsUsable()) return false;
    if (!Editable) return InputItem(text);
    if (text == Text) return true;
    Text = text;
    // Typed text that matches no item leaves the index at -1; with duplicates the first match is
    // selected.
    SetItemIndex(IndexOf(text));
    FireChange();
    return true;
}

// ---- edits ----

bool TEdit::InputText(const std::string& text) {
    if (!IsUsable() || ReadOnly) return false;
    std::string t = text;
    // The limit counts bytes, and 0 means no limit. Cutting before the comparison matters: with a
    // limit of 3 and "abc" held, input "abcd" is no change.
    if (MaxLength && t.size() > MaxLength) t.resize(MaxLength);
    if (t != Text) {
        Text = std::move(t);
        FireChange();
    }
    return true;
}

bool TEdit::Exit() {
    if (!IsUsable()) return false;
    if (OnExit) OnExit(*this);
    return true;
}

void TNumberEdit::SetValue(double v) {
    // NaN and infinities become Min, since clamping would let NaN through.
    if (!std::isfinite(v)) v = Min;
    // The range applies only when Min is below Max; otherwise the value is unbounded.
    if (Min < Max) v = std::clamp(v, Min, Max);
    if (Decimals <= 0) v = std::round(v);
    FValue = v;
}

bool TNumberEdit::InputValue(double v) {
    if (!IsUsable()) return false;
    const double old = FValue;
    SetValue(v);
    // Compares the stored result, not the input: at a Max of 10, entering 15 fires nothing.
    if (FValue != old) FireChange();
    return true;
}

// std::clamp is undefined when the lower bound exceeds the upper, so a reversed range leaves the
// position unclamped.
void TTrackBar::SetPosition(int p) { FPosition = Min <= Max ? std::clamp(p, Min, Max) : p; }

bool TTrackBar::InputPosition(int p) {
    if (!IsUsable()) return false;
    const int old = FPosition;
    SetPosition(p);
    if (FPosition != old) FireChange();
    return true;
}

bool TMemo::InputText(const std::string& text) {
    if (!IsUsable() || ReadOnly) return false;
    if (text != Text) {
        Text = text;
        FireChange();
    }
    return true;
}

void TImage::SetPicture(int width, int height, std::vector<uint8_t> rgba) {
    // Four bytes per pixel, so a 2 by 3 picture needs exactly 24. Any mismatch drops the current
    // picture too.
    if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4) {
        Clear();
        return;
    }
    PixelWidth = width;
    PixelHeight = height;
    Pixels = std::move(rgba);
    ++Version;
}

void TImage::Clear() {
    PixelWidth = PixelHeight = 0;
    // Swapping with an empty vector releases the memory, which clear() would keep as capacity.
    std::vector<uint8_t>().swap(Pixels);
    ++Version;
}

// ---- group ----

void TGroupBox::Adopt(std::unique_ptr<TControl> c) {
    // The group takes ownership, and the child's plain pointer back to it is what IsUsable climbs.
    // The argument must not be null.
    c->FParent = this;
    c->FForm = Form();
    // A group filled before it joins its form gets the form later, through TForm::Adopt.
    FChildren.push_back(std::move(c));
}

}  // namespace platform::forms
