#pragma once
// The controls of a form model: plain values, enabled and visible flags, captions and events.
// Code sets values through the fields and setters (no event); what a user does goes through the
// Input* and Click operations, which refuse a control that cannot be used (disabled or hidden,
// itself or a group holding it), clamp the value to the control's range and fire OnChange or
// OnClick. The view draws these and forwards input through the same operations, so a test
// that drives the model drives what a user would.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::forms {

class TForm;

enum class TModalResult { None, Ok, Cancel, Yes, No, Abort, Retry, Ignore, Close };
const char* ModalResultName(TModalResult r);

enum class TControlKind {
    Label, Button, CheckBox, RadioGroup, ComboBox, ListBox, Edit, NumberEdit, TrackBar, Group, Memo, Image,
    PageControl, TabSheet, TreeView, ListView, PropertyGrid, MainMenu, PopupMenu
};
const char* ControlKindName(TControlKind k);

class TControl {
public:
    using TEvent = std::function<void(TControl&)>;

    TControl(TControlKind kind, std::string name, std::string caption);
    virtual ~TControl();
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    TControlKind Kind() const { return FKind; }
    const std::string& Name() const { return FName; }

    std::string Caption;
    std::string Hint;
    bool Enabled = true;
    bool Visible = true;
    // Drawn to the right of the control before it instead of below.
    bool SameLine = false;
    // Pixels; 0 lets the view choose.
    int Width = 0;
    int Height = 0;
    // Where a display's view drew it last, in pixels of its window (empty until drawn).
    struct TRect {
        int Left = 0, Top = 0, Width = 0, Height = 0;
    };
    TRect Drawn;

    TEvent OnClick;
    TEvent OnChange;

    // The group holding the control, or null at the top of its form.
    class TGroupBox* Parent() const { return FParent; }
    TForm* Form() const { return FForm; }
    // Enabled and visible, and so is every group that holds it.
    bool IsUsable() const;

    // A user click: fires OnClick (buttons also end a modal form with their result). False
    // when the control cannot be used.
    virtual bool Click();

protected:
    void FireChange();

private:
    friend class TForm;
    friend class TGroupBox;
    TControlKind FKind;
    std::string FName;
    class TGroupBox* FParent = nullptr;
    TForm* FForm = nullptr;
};

class TLabel : public TControl {
public:
    TLabel(std::string name, std::string caption) : TControl(TControlKind::Label, std::move(name), std::move(caption)) {}
};

class TButton : public TControl {
public:
    TButton(std::string name, std::string caption, TModalResult result = TModalResult::None)
        : TControl(TControlKind::Button, std::move(name), std::move(caption)), ModalResult(result) {}
    // Set on the form after OnClick when not None.
    TModalResult ModalResult;
    // The Enter key clicks the default button, Escape the cancel button.
    bool Default = false;
    bool Cancel = false;
    bool Click() override;
};

class TCheckBox : public TControl {
public:
    TCheckBox(std::string name, std::string caption, bool checked = false)
        : TControl(TControlKind::CheckBox, std::move(name), std::move(caption)), Checked(checked) {}
    bool Checked;
    bool InputChecked(bool checked);
    // A click toggles the box.
    bool Click() override;
};

// Items with one chosen index (-1: none). Radio group, combo box and list box share it.
class TItemControl : public TControl {
public:
    std::vector<std::string> Items;
    int ItemIndex() const { return FItemIndex; }
    // Out-of-range indexes become -1 (no choice).
    void SetItemIndex(int index);
    std::string Selected() const;
    int IndexOf(const std::string& item) const;
    bool InputIndex(int index);
    // Chooses the item of that text; false when there is none or the control cannot be used.
    bool InputItem(const std::string& item);

protected:
    TItemControl(TControlKind kind, std::string name, std::string caption, std::vector<std::string> items)
        : TControl(kind, std::move(name), std::move(caption)), Items(std::move(items)) {}

private:
    int FItemIndex = -1;
};

class TRadioGroup : public TItemControl {
public:
    TRadioGroup(std::string name, std::string caption, std::vector<std::string> items = {})
        : TItemControl(TControlKind::RadioGroup, std::move(name), std::move(caption), std::move(items)) {}
    int Columns = 1;
};

class TComboBox : public TItemControl {
public:
    TComboBox(std::string name, std::string caption, std::vector<std::string> items = {})
        : TItemControl(TControlKind::ComboBox, std::move(name), std::move(caption), std::move(items)) {}
    // An editable combo box also takes free text; the chosen item's text otherwise.
    bool Editable = false;
    std::string Text;
    bool InputText(const std::string& text);
};

class TListBox : public TItemControl {
public:
    TListBox(std::string name, std::string caption, std::vector<std::string> items = {})
        : TItemControl(TControlKind::ListBox, std::move(name), std::move(caption), std::move(items)) {}
    // Rows shown before the list scrolls.
    int Rows = 6;
};

class TEdit : public TControl {
public:
    TEdit(std::string name, std::string caption, std::string text = {})
        : TControl(TControlKind::Edit, std::move(name), std::move(caption)), Text(std::move(text)) {}
    std::string Text;
    bool ReadOnly = false;
    // Longer input is cut; 0: no limit.
    size_t MaxLength = 0;
    // Fired when the user leaves the edit (Enter or focus lost) after changing it.
    TEvent OnExit;
    bool InputText(const std::string& text);
    bool Exit();
};

class TNumberEdit : public TControl {
public:
    TNumberEdit(std::string name, std::string caption, double value = 0, double min = 0, double max = 0)
        : TControl(TControlKind::NumberEdit, std::move(name), std::move(caption)), Min(min), Max(max) { SetValue(value); }
    double Min, Max;  // Min == Max: no range
    // 0 shows an integer.
    int Decimals = 0;
    double Step = 1;
    double Value() const { return FValue; }
    void SetValue(double v);
    bool InputValue(double v);

private:
    double FValue = 0;
};

class TTrackBar : public TControl {
public:
    TTrackBar(std::string name, std::string caption, int min = 0, int max = 10, int position = 0)
        : TControl(TControlKind::TrackBar, std::move(name), std::move(caption)), Min(min), Max(max) { SetPosition(position); }
    int Min, Max;
    // Tick marks every Frequency positions (drawn as a hint only).
    int Frequency = 1;
    int Position() const { return FPosition; }
    void SetPosition(int p);
    bool InputPosition(int p);

private:
    int FPosition = 0;
};

class TMemo : public TControl {
public:
    TMemo(std::string name, std::string caption, std::string text = {})
        : TControl(TControlKind::Memo, std::move(name), std::move(caption)), Text(std::move(text)) {}
    std::string Text;
    bool ReadOnly = true;
    bool InputText(const std::string& text);
};

// A picture of Width × Height pixels, RGBA, rows top first. No pixels: the view draws an empty frame.
class TImage : public TControl {
public:
    TImage(std::string name, std::string caption = {}) : TControl(TControlKind::Image, std::move(name), std::move(caption)) {}
    int PixelWidth = 0;
    int PixelHeight = 0;
    std::vector<uint8_t> Pixels;
    // Counts changes so the view knows when to upload the picture again.
    uint32_t Version = 0;
    void SetPicture(int width, int height, std::vector<uint8_t> rgba);
    void Clear();
    bool HasPicture() const { return PixelWidth > 0 && PixelHeight > 0; }
};

// A captioned frame holding other controls, drawn in the order they were added.
class TGroupBox : public TControl {
public:
    TGroupBox(std::string name, std::string caption) : TControl(TControlKind::Group, std::move(name), std::move(caption)) {}
    template <class T, class... A>
    T& Add(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T& ref = *c;
        Adopt(std::move(c));
        return ref;
    }
    const std::vector<std::unique_ptr<TControl>>& Children() const { return FChildren; }

protected:
    // Holders of controls of their own kind (tab sheets, page controls).
    TGroupBox(TControlKind kind, std::string name, std::string caption) : TControl(kind, std::move(name), std::move(caption)) {}
    virtual void Adopt(std::unique_ptr<TControl> c);

private:
    std::vector<std::unique_ptr<TControl>> FChildren;
};

}  // namespace platform::forms
