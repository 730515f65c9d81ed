/*
 * Keeps the state behind tabs, trees, lists, property grids and menus, and applies both code's
 * changes and the user's to it. The Input* operations are refused while the control is not usable;
 * setters such as SetActivePage, SelectOnly and Sort carry no such test and fire nothing. Page and
 * selection input compares the state before and after, so a repeated click succeeds without a
 * change event. Tree nodes, property rows and menu items are owned through unique_ptr and keep
 * their address as siblings are added, while list rows lie by value in a vector and are known by
 * index. Anchors and the grid's selected row point into that storage, so Clear resets them along
 * with it.
 */
#include "platform/forms/Views.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace platform::forms {

// ---- tabs ----

void TPageControl::Adopt(std::unique_ptr<TControl> c) {
    // Checked before anything changes, because Page() casts each child to TTabSheet without a test
    // of its own.
    if (!dynamic_cast<TTabSheet*>(c.get()))
        throw std::logic_error("page control " + Name() + " holds tab sheets only, not " + c->Name());
    // With no active page yet (-1) the newcomer is shown and becomes page 0 below; a second page
    // then finds FActive at 0 and arrives hidden.
    c->Visible = FActive < 0;
    TGroupBox::Adopt(std::move(c));
    if (FActive < 0) FActive = 0;
}

TTabSheet& TPageControl::AddPage(std::string name, std::string caption) {
    return Add<TTabSheet>(std::move(name), std::move(caption));
}

TTabSheet& TPageControl::Page(int index) const {
    if (index < 0 || index >= PageCount())
        throw std::out_of_range("page control " + Name() + " has no page " + std::to_string(index));
    // The static_cast relies on Adopt having turned away every child that is not a tab sheet.
    return static_cast<TTabSheet&>(*Children()[size_t(index)]);
}

TTabSheet* TPageControl::ActivePage() const { return FActive >= 0 && FActive < PageCount() ? &Page(FActive) : nullptr; }

// Rewrites Visible on every page, so exactly one stays shown whichever was active before. Fires
// nothing; InputPage adds the event.
bool TPageControl::SetActivePage(int index) {
    if (index < 0 || index >= PageCount() || !Page(index).TabVisible) return false;
    FActive = index;
    for (int i = 0; i < PageCount(); ++i) Page(i).Visible = i == index;
    return true;
}

bool TPageControl::InputPage(int index) {
    if (!IsUsable()) return false;
    // Remembered because SetActivePage also succeeds for the page already active, and that click
    // must not fire a change.
    const int before = FActive;
    if (!SetActivePage(index)) return false;
    if (before != FActive) FireChange();
    return true;
}

bool TPageControl::InputPage(const std::string& name) {
    for (int i = 0; i < PageCount(); ++i)
        if (Page(i).Name() == name) return InputPage(i);
    return false;
}

// Code's operation, so no event fires even when the active page moves. Showing a tab activates it
// only if no page was active; hiding an inactive one leaves the active page alone.
void TPageControl::SetTabVisible(int index, bool visible) {
    if (index < 0 || index >= PageCount()) return;
    Page(index).TabVisible = visible;
    if (visible || index != FActive) {
        if (visible && FActive < 0) SetActivePage(index);
        return;
    }
    // Hidden here by hand, because SetActivePage clears the old page only when it finds another to
    // show. With pages 0, 1 and 2 and page 1 hidden while active, the search starts at 0 and takes
    // page 0, not its neighbour 2; with no tab left FActive stays -1.
    Page(index).Visible = false;
    FActive = -1;
    for (int i = 0; i < PageCount(); ++i)
        if (SetActivePage(i)) break;
}

// ---- tree view ----

TTreeNode& TTreeNode::Add(std::string text) {
    // Each node is a separate allocation, so references to it and the children's parent pointers
    // survive growth of the vector.
    FChildren.push_back(std::make_unique<TTreeNode>(std::move(text), this));
    return *FChildren.back();
}

std::string TTreeNode::Path() const { return FParent ? FParent->Path() + "/" + Text : Text; }

namespace {

// Visits a node before its children, whether expanded or not; tree nodes and property rows share
// it. The callback must not add or remove nodes, since the vectors are being iterated.
template <class N, class F>
void WalkNodes(const std::vector<std::unique_ptr<N>>& nodes, const F& fn) {
    for (const auto& n : nodes) {
        fn(*n);
        WalkNodes(n->Children(), fn);
    }
}

}  // namespace

TTreeNode& TTreeView::AddRoot(std::string text) {
    FRoots.push_back(std::make_unique<TTreeNode>(std::move(text)));
    return *FRoots.back();
}

void TTreeView::Clear() {
    // The anchor points at a node that the next line destroys.
    FAnchor = nullptr;
    FRoots.clear();
}

void TTreeView::ForEach(const std::function<void(TTreeNode&)>& fn) const { WalkNodes(FRoots, fn); }

// When several nodes have the same path, the first in depth-first order wins. The walk cannot stop
// early, but once a node is found no more paths are built.
TTreeNode* TTreeView::FindPath(const std::string& path) const {
    TTreeNode* found = nullptr;
    ForEach([&](TTreeNode& n) {
        if (!found && n.Path() == path) found = &n;
    });
    return found;
}

std::vector<TTreeNode*> TTreeView::Selection() const {
    std::vector<TTreeNode*> out;
    ForEach([&](TTreeNode& n) {
        if (n.Selected) out.push_back(&n);
    });
    return out;
}

// Null matches no node, so it clears the selection and the anchor together.
void TTreeView::SelectOnly(TTreeNode* node) {
    ForEach([&](TTreeNode& n) { n.Selected = &n == node; });
    FAnchor = node;
}

bool TTreeView::InputSelect(TTreeNode& node, TSelectMode mode) {
    if (!IsUsable()) return false;
    bool known = false;
    // Compared by address: a node of another tree must not become the anchor, nor be looked up in
    // this tree's order.
    ForEach([&](TTreeNode& n) { known = known || &n == &node; });
    if (!known) return false;
    const std::vector<TTreeNode*> before = Selection();
    if (!MultiSelect) mode = TSelectMode::Replace;
    if (mode == TSelectMode::Toggle) {
        node.Selected = !node.Selected;
        FAnchor = &node;
    } else if (mode == TSelectMode::Range && FAnchor) {
        // The range replaces the whole selection and leaves the anchor in place, so the next range
        // starts from the same node. With the anchor at position 2 and a click at position 0,
        // positions 0 to 2 end up selected and all others cleared.
        std::vector<TTreeNode*> order;
        ForEach([&](TTreeNode& n) { order.push_back(&n); });
        const size_t a = size_t(std::find(order.begin(), order.end(), FAnchor) - order.begin());
        const size_t b = size_t(std::find(order.begin(), order.end(), &node) - order.begin());
        const size_t lo = std::min(a, b), hi = std::max(a, b);
        for (size_t i = 0; i < order.size(); ++i) order[i]->Selected = i >= lo && i <= hi;
    } else {
        // Also reached by a range click when there is no anchor yet; the clicked node then becomes
        // it.
        SelectOnly(&node);
    }
    if (Selection() != before) FireChange();
    return true;
}

bool TTreeView::InputExpand(TTreeNode& node, bool expanded) {
    if (!IsUsable()) return false;
    node.Expanded = expanded;
    return true;
}

// ---- list view ----

TListRow& TListView::AddRow(std::vector<std::string> cells, intptr_t data) {
    FRows.push_back({std::move(cells), data, false});
    return FRows.back();
}

// The sort column and direction stay, so a click on that header after a refill still flips the
// direction.
void TListView::Clear() {
    FRows.clear();
    FAnchor = -1;
}

std::string TListView::Cell(int row, int column) const {
    if (row < 0 || size_t(row) >= FRows.size() || column < 0) return {};
    const auto& cells = FRows[size_t(row)].Cells;
    return size_t(column) < cells.size() ? cells[size_t(column)] : std::string();
}

std::vector<int> TListView::SelectedIndexes() const {
    std::vector<int> out;
    for (size_t i = 0; i < FRows.size(); ++i)
        if (FRows[i].Selected) out.push_back(int(i));
    return out;
}

int TListView::ItemIndex() const {
    for (size_t i = 0; i < FRows.size(); ++i)
        if (FRows[i].Selected) return int(i);
    return -1;
}

// A row out of range, such as -1, clears the selection and the anchor.
void TListView::SelectOnly(int row) {
    for (size_t i = 0; i < FRows.size(); ++i) FRows[i].Selected = int(i) == row;
    FAnchor = row >= 0 && size_t(row) < FRows.size() ? row : -1;
}

bool TListView::InputSelect(int row, TSelectMode mode) {
    if (!IsUsable() || row < 0 || size_t(row) >= FRows.size()) return false;
    const std::vector<int> before = SelectedIndexes();
    if (!MultiSelect) mode = TSelectMode::Replace;
    if (mode == TSelectMode::Toggle) {
        FRows[size_t(row)].Selected = !FRows[size_t(row)].Selected;
        FAnchor = row;
    } else if (mode == TSelectMode::Range && FAnchor >= 0) {
        // The anchor may lie below or above the click: anchor 5 and row 2 select rows 2 to 5. It
        // is not moved, so a further range starts from 5 again.
        const int lo = std::min(FAnchor, row), hi = std::max(FAnchor, row);
        for (size_t i = 0; i < FRows.size(); ++i) FRows[i].Selected = int(i) >= lo && int(i) <= hi;
    } else {
        SelectOnly(row);
    }
    if (SelectedIndexes() != before) FireChange();
    return true;
}

namespace {

// A whole cell read as a finite number.
bool AsNumber(const std::string& s, double& out) {
    // strtod would skip leading blanks, so they are refused here; trailing text is caught by the
    // end test, which makes "12px" a text.
    if (s.empty() || std::isspace(static_cast<unsigned char>(s[0]))) return false;
    errno = 0;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    // Out-of-range input such as "1e999" sets errno, which is why it is zeroed first. "nan" parses
    // but must count as text, because it compares false with every number and would break the
    // order the sort needs.
    return errno == 0 && end == s.c_str() + s.size() && std::isfinite(out);
}

// The shorter text comes first when it is a prefix of the other: "ab" before "ABC". The casts
// matter because tolower is undefined for negative char values.
int CompareNoCase(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int x = std::tolower(static_cast<unsigned char>(a[i])), y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

}  // namespace

// "9" comes before "10", and "10" before "abc". An empty cell is no number, so it follows the
// numbers but precedes every other text.
bool ListCellLess(const std::string& a, const std::string& b) {
    double x = 0, y = 0;
    const bool nx = AsNumber(a, x), ny = AsNumber(b, y);
    if (nx && ny) return x < y;
    if (nx != ny) return nx;  // numbers first
    return CompareNoCase(a, b) < 0;
}

void TListView::Sort(int column, bool ascending) {
    if (column < 0) return;
    FSortColumn = column;
    FAscending = ascending;
    std::stable_sort(FRows.begin(), FRows.end(), [&](const TListRow& a, const TListRow& b) {
        const std::string x = size_t(column) < a.Cells.size() ? a.Cells[size_t(column)] : std::string();
        const std::string y = size_t(column) < b.Cells.size() ? b.Cells[size_t(column)] : std::string();
        // Descending swaps the arguments instead of negating the result: a negated "less" would
        // call equal rows less than each other, which the sort forbids, and their order would no
        // longer be kept.
        return ascending ? ListCellLess(x, y) : ListCellLess(y, x);
    });
    // The anchor stays on the first selected row: its index moved with the sort.
    FAnchor = ItemIndex();
}

// The first click on column 2 sorts ascending and the second descending; moving to column 0 starts
// ascending again.
bool TListView::InputSort(int column) { return InputSortBy(column, column == FSortColumn ? !FAscending : true); }

bool TListView::InputSortBy(int column, bool ascending) {
    // Without declared Columns there is no upper limit to test; Sort then treats cells a row lacks
    // as empty.
    if (!IsUsable() || column < 0 || (!Columns.empty() && size_t(column) >= Columns.size())) return false;
    Sort(column, ascending);
    if (OnSort) OnSort(*this);
    return true;
}

// ---- property grid ----

TPropertyRow& TPropertyRow::Add(std::string name, std::string value) {
    FChildren.push_back(std::make_unique<TPropertyRow>(std::move(name), this));
    FChildren.back()->Value = std::move(value);
    return *FChildren.back();
}

std::string TPropertyRow::Path() const { return FParent ? FParent->Path() + "." + Name : Name; }

TPropertyRow& TPropertyGrid::AddRow(std::string name, std::string value) {
    FRows.push_back(std::make_unique<TPropertyRow>(std::move(name), nullptr));
    FRows.back()->Value = std::move(value);
    return *FRows.back();
}

void TPropertyGrid::Clear() {
    FSelected = nullptr;
    FRows.clear();
}

// Searches collapsed rows too, unlike ShownRows; the first match in depth-first order wins.
TPropertyRow* TPropertyGrid::FindPath(const std::string& path) const {
    TPropertyRow* found = nullptr;
    WalkNodes(FRows, [&](TPropertyRow& r) {
        if (!found && r.Path() == path) found = &r;
    });
    return found;
}

namespace {

// A collapsed row hides its whole subtree, yet expanded rows inside keep their flag and reappear
// open with it.
void Shown(const std::vector<std::unique_ptr<TPropertyRow>>& rows, std::vector<TPropertyRow*>& out) {
    for (const auto& r : rows) {
        out.push_back(r.get());
        if (r->Expanded) Shown(r->Children(), out);
    }
}

}  // namespace

std::vector<TPropertyRow*> TPropertyGrid::ShownRows() const {
    std::vector<TPropertyRow*> out;
    Shown(FRows, out);
    return out;
}

bool TPropertyGrid::InputValue(TPropertyRow& row, const std::string& value) {
    if (!IsUsable() || row.ReadOnly) return false;
    // With ValueListOnly set and an empty list, every value is refused.
    if (row.ValueListOnly && std::find(row.ValueList.begin(), row.ValueList.end(), value) == row.ValueList.end())
        return false;
    // OnEdit runs while the row still holds the old value, and also when the new one is equal. The
    // row must still exist when it returns, since its Value is written next.
    if (OnEdit && !OnEdit(row, value)) return false;
    const bool changed = row.Value != value;
    row.Value = value;
    if (changed) FireChange();
    return true;
}

bool TPropertyGrid::InputEllipsis(TPropertyRow& row) {
    if (!IsUsable() || !row.Ellipsis || row.ReadOnly) return false;
    // Selected before the handler runs, so SelectedRow() already gives this row inside it.
    FSelected = &row;
    if (OnEllipsis) OnEllipsis(row);
    return true;
}

bool TPropertyGrid::InputExpand(TPropertyRow& row, bool expanded) {
    // A row without children has nothing to open, so the request is refused.
    if (!IsUsable() || row.Children().empty()) return false;
    row.Expanded = expanded;
    return true;
}

bool TPropertyGrid::InputSelect(TPropertyRow& row) {
    if (!IsUsable()) return false;
    FSelected = &row;
    return true;
}

// ---- menus ----

std::string TMenuItem::ShownCaption() const {
    std::string shown;
    for (size_t i = 0; i < Caption.size(); ++i) {
        // Skips the marker and takes the next character as it is: "&File" gives "File" and "Save
        // && Exit" gives "Save & Exit". A lone "&" at the end has nothing to mark and is kept.
        if (Caption[i] == '&' && i + 1 < Caption.size()) ++i;
        shown += Caption[i];
    }
    return shown;
}

TMenuItem& TMenuItem::Add(std::string name, std::string caption) {
    FItems.push_back(std::make_unique<TMenuItem>(std::move(name), std::move(caption)));
    return *FItems.back();
}

TMenuItem& TMenu::Add(std::string name, std::string caption) {
    FItems.push_back(std::make_unique<TMenuItem>(std::move(name), std::move(caption)));
    return *FItems.back();
}

namespace {

// The items along the path, outermost first; empty when a name is missing.
std::vector<TMenuItem*> MenuPath(const std::vector<std::unique_ptr<TMenuItem>>& top, const std::string& path) {
    std::vector<TMenuItem*> out;
    const std::vector<std::unique_ptr<TMenuItem>>* level = &top;
    size_t start = 0;
    // For "File/Save" the first round takes "File" and moves start to 5, the second finds no
    // slash, takes "Save" and stops. The <= lets a path ending in "/" look up an empty last name
    // instead of passing as its parent.
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        TMenuItem* hit = nullptr;
        for (const auto& i : *level)
            if (i->Name == name) hit = i.get();
        if (!hit) return {};
        out.push_back(hit);
        if (slash == std::string::npos) break;
        level = &hit->Items();
        start = slash + 1;
    }
    return out;
}

}  // namespace

TMenuItem* TMenu::Find(const std::string& path) const {
    const auto items = MenuPath(FItems, path);
    return items.empty() ? nullptr : items.back();
}

bool TMenu::InputClick(const std::string& path) {
    const auto items = MenuPath(FItems, path);
    if (items.empty()) return false;
    // Tests the whole path, so an item under a disabled or hidden sub-menu cannot be clicked. The
    // overload taking an item sees only that item, not its parents.
    for (TMenuItem* i : items)
        if (!i->Enabled || !i->Visible) return false;
    return InputClick(*items.back());
}

bool TMenu::InputClick(TMenuItem& item) {
    if (!IsUsable() || !item.Enabled || !item.Visible || !item.Items().empty() || item.IsSeparator()) return false;
    // Closed before the handler runs, so a handler that calls Popup() again leaves the menu open.
    // An item without a handler still closes the menu and counts as clicked.
    if (auto* popup = dynamic_cast<TPopupMenu*>(this)) popup->CloseUp();
    if (item.OnClick) item.OnClick(item);
    return true;
}

}  // namespace platform::forms
