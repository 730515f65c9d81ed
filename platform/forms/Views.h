#pragma once
// The larger controls of the editor's panels: tab sheets in a page control, tree views, list
// views with columns, a property grid and menus. Like the simple controls they are plain
// models: code fills them through fields and setters (no event), the Input* operations stand
// for what a user does (refused when the control cannot be used) and fire the events.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/Controls.h"

namespace platform::forms {

// How a click selects among several: alone, adding or removing one (Ctrl), or the run from the
// last one clicked (Shift).
enum class TSelectMode { Replace, Toggle, Range };

// ---- tabs ----

// One page of a page control. Only the active page is visible; a page whose tab is hidden
// cannot be chosen.
class TTabSheet : public TGroupBox {
public:
    TTabSheet(std::string name, std::string caption) : TGroupBox(TControlKind::TabSheet, std::move(name), std::move(caption)) {}
    bool TabVisible = true;
    // Where a display's view drew the page's tab last (empty until drawn).
    TRect Tab;
};

class TPageControl : public TGroupBox {
public:
    TPageControl(std::string name, std::string caption = {})
        : TGroupBox(TControlKind::PageControl, std::move(name), std::move(caption)) {}
    // The first page added becomes the active one.
    TTabSheet& AddPage(std::string name, std::string caption);
    int PageCount() const { return int(Children().size()); }
    TTabSheet& Page(int index) const;
    int ActivePageIndex() const { return FActive; }
    TTabSheet* ActivePage() const;
    // Out of range or a hidden tab: no change (false).
    bool SetActivePage(int index);
    // A click on a tab: OnChange when the page changes.
    bool InputPage(int index);
    bool InputPage(const std::string& name);
    // Hides or shows a page's tab; hiding the active one moves to the first tab still shown.
    void SetTabVisible(int index, bool visible);

protected:
    void Adopt(std::unique_ptr<TControl> c) override;

private:
    int FActive = -1;
};

// ---- tree view ----

class TTreeNode {
public:
    explicit TTreeNode(std::string text, TTreeNode* parent = nullptr) : Text(std::move(text)), FParent(parent) {}
    std::string Text;
    // The caller's value (an object, an index); the tree never reads it.
    intptr_t Data = 0;
    bool Expanded = false;
    bool Selected = false;
    // Where a display's view drew the node last, in pixels of its window (empty until drawn).
    TControl::TRect Drawn;
    TTreeNode& Add(std::string text);
    const std::vector<std::unique_ptr<TTreeNode>>& Children() const { return FChildren; }
    TTreeNode* Parent() const { return FParent; }
    // Texts from the root, joined by '/'.
    std::string Path() const;

private:
    friend class TTreeView;
    TTreeNode* FParent;
    std::vector<std::unique_ptr<TTreeNode>> FChildren;
};

class TTreeView : public TControl {
public:
    TTreeView(std::string name, std::string caption = {}) : TControl(TControlKind::TreeView, std::move(name), std::move(caption)) {}
    bool MultiSelect = false;
    TTreeNode& AddRoot(std::string text);
    const std::vector<std::unique_ptr<TTreeNode>>& Roots() const { return FRoots; }
    void Clear();
    // Depth first, every node (expanded or not).
    void ForEach(const std::function<void(TTreeNode&)>& fn) const;
    // The node at that '/' path, or null.
    TTreeNode* FindPath(const std::string& path) const;
    std::vector<TTreeNode*> Selection() const;
    // A range runs in depth-first order from the last node clicked; without MultiSelect every
    // mode replaces. OnChange when the selection changes.
    bool InputSelect(TTreeNode& node, TSelectMode mode = TSelectMode::Replace);
    bool InputExpand(TTreeNode& node, bool expanded);
    // Code's selection (no event).
    void SelectOnly(TTreeNode* node);

private:
    std::vector<std::unique_ptr<TTreeNode>> FRoots;
    TTreeNode* FAnchor = nullptr;
};

// ---- list view ----

struct TListColumn {
    std::string Caption;
    int Width = 0;  // 0: the view's choice
};

struct TListRow {
    std::vector<std::string> Cells;
    intptr_t Data = 0;
    bool Selected = false;
};

class TListView : public TControl {
public:
    TListView(std::string name, std::string caption = {}) : TControl(TControlKind::ListView, std::move(name), std::move(caption)) {}
    std::vector<TListColumn> Columns;
    bool MultiSelect = false;
    int Rows = 8;  // rows shown before scrolling
    TListRow& AddRow(std::vector<std::string> cells, intptr_t data = 0);
    const std::vector<TListRow>& Items() const { return FRows; }
    TListRow& Item(int index) { return FRows.at(size_t(index)); }
    void Clear();
    // The cell's text, "" past the row's cells.
    std::string Cell(int row, int column) const;
    std::vector<int> SelectedIndexes() const;
    // The first selected row, -1 when none.
    int ItemIndex() const;
    bool InputSelect(int row, TSelectMode mode = TSelectMode::Replace);
    void SelectOnly(int row);
    // A click on a header: sorts by that column, the other way when it is already the sort
    // column. Numbers compare as numbers, texts without case; equal rows keep their order and
    // rows keep their selection. OnChange is not fired (the selection is the same).
    bool InputSort(int column);
    // A header set to that order (a view that keeps the direction itself).
    bool InputSortBy(int column, bool ascending);
    // Sorts again after rows changed (no event).
    void Sort(int column, bool ascending);
    int SortColumn() const { return FSortColumn; }
    bool SortAscending() const { return FAscending; }
    TEvent OnSort;

private:
    std::vector<TListRow> FRows;
    int FAnchor = -1;
    int FSortColumn = -1;
    bool FAscending = true;
};

// Text order of the list view: numbers as numbers, then texts without case.
bool ListCellLess(const std::string& a, const std::string& b);

// ---- property grid ----

class TPropertyRow {
public:
    TPropertyRow(std::string name, TPropertyRow* parent) : Name(std::move(name)), FParent(parent) {}
    std::string Name;
    std::string Value;
    // Offered in a drop-down; with ValueListOnly only those are taken.
    std::vector<std::string> ValueList;
    bool ValueListOnly = false;
    bool ReadOnly = false;
    // An ellipsis button opens the row's own editor (OnEllipsis).
    bool Ellipsis = false;
    bool Expanded = false;
    intptr_t Data = 0;
    // Where a display's view drew the row's value last, in pixels of its window (empty until drawn).
    TControl::TRect Drawn;
    TPropertyRow& Add(std::string name, std::string value = {});
    const std::vector<std::unique_ptr<TPropertyRow>>& Children() const { return FChildren; }
    TPropertyRow* Parent() const { return FParent; }
    // Names from the top, joined by '.'.
    std::string Path() const;

private:
    TPropertyRow* FParent;
    std::vector<std::unique_ptr<TPropertyRow>> FChildren;
};

class TPropertyGrid : public TControl {
public:
    TPropertyGrid(std::string name, std::string caption = {})
        : TControl(TControlKind::PropertyGrid, std::move(name), std::move(caption)) {}
    TPropertyRow& AddRow(std::string name, std::string value = {});
    const std::vector<std::unique_ptr<TPropertyRow>>& Rows() const { return FRows; }
    void Clear();
    // The row at that '.' path, or null.
    TPropertyRow* FindPath(const std::string& path) const;
    // Rows drawn now: top rows and the children of expanded rows, depth first.
    std::vector<TPropertyRow*> ShownRows() const;

    // A value typed or chosen: refused for a read-only row, or one outside a strict value list.
    // OnEdit decides (false keeps the old value); the row takes the value only when it agrees.
    std::function<bool(TPropertyRow&, const std::string&)> OnEdit;
    std::function<void(TPropertyRow&)> OnEllipsis;
    bool InputValue(TPropertyRow& row, const std::string& value);
    bool InputEllipsis(TPropertyRow& row);
    bool InputExpand(TPropertyRow& row, bool expanded);
    bool InputSelect(TPropertyRow& row);
    TPropertyRow* SelectedRow() const { return FSelected; }

private:
    std::vector<std::unique_ptr<TPropertyRow>> FRows;
    TPropertyRow* FSelected = nullptr;
};

// ---- menus ----

class TMenuItem {
public:
    TMenuItem(std::string name, std::string caption) : Name(std::move(name)), Caption(std::move(caption)) {}
    std::string Name;
    std::string Caption;  // "-": a separator
    bool Enabled = true;
    bool Visible = true;
    bool Checked = false;
    std::function<void(TMenuItem&)> OnClick;
    TMenuItem& Add(std::string name, std::string caption);
    const std::vector<std::unique_ptr<TMenuItem>>& Items() const { return FItems; }
    bool IsSeparator() const { return Caption == "-"; }
    // The caption as drawn, in the menu bar as in a sub-menu: "&" marks the access key and is
    // not shown ("&&" shows one).
    std::string ShownCaption() const;

private:
    std::vector<std::unique_ptr<TMenuItem>> FItems;
};

// Items and sub-menus; a click goes by the names' path, "File/Save".
class TMenu : public TControl {
public:
    TMenuItem& Add(std::string name, std::string caption);
    const std::vector<std::unique_ptr<TMenuItem>>& Items() const { return FItems; }
    TMenuItem* Find(const std::string& path) const;
    // False when the path is missing, or an item on it is disabled or hidden, or has sub-items.
    bool InputClick(const std::string& path);
    bool InputClick(TMenuItem& item);

protected:
    TMenu(TControlKind kind, std::string name) : TControl(kind, std::move(name), {}) {}

private:
    std::vector<std::unique_ptr<TMenuItem>> FItems;
};

// The bar at the top of a form.
class TMainMenu : public TMenu {
public:
    explicit TMainMenu(std::string name) : TMenu(TControlKind::MainMenu, std::move(name)) {}
};

// Opened on demand (a right click); drawn where the pointer is, closed by a click or Escape.
class TPopupMenu : public TMenu {
public:
    explicit TPopupMenu(std::string name) : TMenu(TControlKind::PopupMenu, std::move(name)) {}
    void Popup() { FOpen = true; }
    void CloseUp() { FOpen = false; }
    bool IsOpen() const { return FOpen; }

private:
    bool FOpen = false;
};

}  // namespace platform::forms
