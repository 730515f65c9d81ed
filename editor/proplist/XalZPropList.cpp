#include "editor/proplist/XalZPropList.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "editor/proplist/PropertyEditors.h"
#include "platform/Dialog.h"
#include "platform/forms/Form.h"
#include "platform/forms/Views.h"

XAL_IMPLEMENT_CLASS(TXalZPropList)
XAL_IMPLEMENT_CLASS(TfmNewPropFrm)

using platform::forms::TPropertyGrid;
using platform::forms::TPropertyRow;

// One row's editor and the editors nested under it.
struct TXalZPropList::TNode {
    std::unique_ptr<TPropertyEditor> Editor;
    TNode* Parent = nullptr;
    std::vector<std::unique_ptr<TNode>> Children;
    TPropertyRow* Row = nullptr;
};

namespace {

// Rows below an expanded row are built two levels deep, so a row that shows can be opened at
// once; deeper rows come with the next Refresh. The cap keeps objects that refer to each other
// from nesting without end.
constexpr int kMaxDepth = 12;

void ExpandedPaths(const std::vector<std::unique_ptr<TPropertyRow>>& rows, std::set<std::string>& out) {
    for (const auto& r : rows) {
        if (r->Expanded) out.insert(r->Path());
        ExpandedPaths(r->Children(), out);
    }
}

}  // namespace

// The objects the inspectors show, each watched once for every inspector showing it. The root's
// release watch is kept per object and hook, so two inspectors sharing a hook must not end each
// other's watch: this counts them, and remembers a release until the last of them lets go.
class TPropListWatch {
public:
    static TPropListWatch& Get() {
        static TPropListWatch& watch = *new TPropListWatch;
        return watch;
    }
    void Watch(TSuperXalObject* o) {
        if (FCount[o]++ == 0) XalWatchRelease(o, &Released);
    }
    void Unwatch(TSuperXalObject* o) {
        auto it = FCount.find(o);
        if (it == FCount.end() || --it->second > 0) return;
        FCount.erase(it);
        if (FReleased.erase(o) == 0) XalUnwatchRelease(o, &Released);
    }
    // Answers without touching the object.
    bool IsReleased(const TSuperXalObject* o) const { return FReleased.count(o) != 0; }

private:
    static void Released(TSuperXalObject* o) {
        TPropListWatch& w = Get();
        if (w.FCount.count(o)) w.FReleased.insert(o);
    }
    std::unordered_map<const TSuperXalObject*, int> FCount;
    std::unordered_set<const TSuperXalObject*> FReleased;
};

TXalZPropList::TXalZPropList() = default;

TXalZPropList::TXalZPropList(TPropertyGrid* grid) : FGrid(grid) { BindGrid(); }

TXalZPropList::~TXalZPropList() { TXalZPropList::ReleaseResources(); }

void TXalZPropList::ReleaseResources() {
    if (FDestroying) return;
    FDestroying = true;
    if (FGrid) {
        FGrid->OnEdit = nullptr;
        FGrid->OnEllipsis = nullptr;
        FGrid->OnChange = nullptr;
        FGrid->Clear();
    }
    FNodes.clear();
    UnwatchAll();
    FCurrent = nullptr;
    FGrid = nullptr;
    TSuperXalObject::ReleaseResources();
}

void TXalZPropList::BindGrid() {
    if (!FGrid) return;
    FGrid->OnEdit = [this](TPropertyRow& row, const std::string& value) { return Edited(row, value); };
    FGrid->OnEllipsis = [this](TPropertyRow& row) { EllipsisClicked(row); };
    // The grid shows what was typed once the edit is taken: read back what the objects hold.
    FGrid->OnChange = [this](platform::forms::TControl&) {
        if (!FDestroying) ReadValues();
    };
}

const TPropertyEditorRegistry& TXalZPropList::Registry() const {
    return FRegistry ? *FRegistry : PropertyEditorRegistry();
}

// ---- the objects ----

void TXalZPropList::UnwatchAll() {
    for (TSuperXalObject* o : FObjects) TPropListWatch::Get().Unwatch(o);
    FObjects.clear();
}

void TXalZPropList::ClearObjects() {
    UnwatchAll();
    FCurrent = nullptr;
    Rebuild();
}

void TXalZPropList::AddObject(TSuperXalObject* object) {
    if (!object || FDestroying) return;
    if (std::find(FObjects.begin(), FObjects.end(), object) != FObjects.end()) return;
    FObjects.push_back(object);
    TPropListWatch::Get().Watch(object);
    FCurrent = object;
    Rebuild();
}

void TXalZPropList::SetObject(TSuperXalObject* object) {
    UnwatchAll();
    FCurrent = nullptr;
    if (object) AddObject(object);
    else Rebuild();
}

void TXalZPropList::SetObjects(const std::vector<TSuperXalObject*>& objects) {
    UnwatchAll();
    FCurrent = nullptr;
    // One rebuild for the lot.
    for (TSuperXalObject* o : objects) {
        if (!o || std::find(FObjects.begin(), FObjects.end(), o) != FObjects.end()) continue;
        FObjects.push_back(o);
        TPropListWatch::Get().Watch(o);
        FCurrent = o;
    }
    Rebuild();
}

void TXalZPropList::SetFilter(uint32_t filter) {
    if (filter == FFilter) return;
    FFilter = filter;
    Rebuild();
}

bool TXalZPropList::DropGoneObjects() {
    bool dropped = false;
    for (size_t i = FObjects.size(); i-- > 0;) {
        // Only an object still in memory is asked whether it was killed.
        TSuperXalObject* o = FObjects[i];
        if (!TPropListWatch::Get().IsReleased(o) && !o->IsXalDead()) continue;
        if (o == FCurrent) FCurrent = nullptr;
        FObjects.erase(FObjects.begin() + std::ptrdiff_t(i));
        TPropListWatch::Get().Unwatch(o);
        dropped = true;
    }
    return dropped;
}

// ---- rows ----

void TXalZPropList::BuildNodes(std::vector<std::unique_ptr<TNode>>& out) {
    out.clear();
    if (FObjects.empty() || FDestroying) return;
    std::set<std::string> expanded;
    if (FGrid) ExpandedPaths(FGrid->Rows(), expanded);

    // `open`: the node's row shows; its children are built so that it can be opened, and theirs
    // when it is open.
    struct TBuild {
        TXalZPropList* Self;
        std::set<std::string>* Expanded;
        void Children(TNode& node, const std::string& path, bool shown, int depth) {
            if (depth >= kMaxDepth || !(node.Editor->GetAttributes() & paSubProperties)) return;
            std::vector<std::unique_ptr<TPropertyEditor>> editors;
            node.Editor->GetProperties(editors);
            const bool open = shown && Expanded->count(path) != 0;
            for (auto& e : editors) {
                auto child = std::make_unique<TNode>();
                child->Parent = &node;
                const std::string childPath = path + "." + e->GetName();
                child->Editor = std::move(e);
                if (shown) Children(*child, childPath, open, depth + 1);
                node.Children.push_back(std::move(child));
            }
        }
    } build{this, &expanded};

    const bool several = FObjects.size() > 1;
    for (const TXalPropInfo* p : CommonProperties(FObjects)) {
        if (!(FFilter & (1u << unsigned(p->Kind)))) continue;
        std::unique_ptr<TPropertyEditor> e = Registry().Create(FObjects, p);
        if (several && !(e->GetAttributes() & paMultiSelect)) continue;
        auto node = std::make_unique<TNode>();
        node->Editor = std::move(e);
        build.Children(*node, node->Editor->GetName(), true, 0);
        out.push_back(std::move(node));
    }
}

namespace {

template <class N>
bool SameShape(const std::vector<std::unique_ptr<N>>& nodes, const std::vector<std::unique_ptr<TPropertyRow>>& rows) {
    if (nodes.size() != rows.size()) return false;
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i]->Editor->GetName() != rows[i]->Name || !SameShape(nodes[i]->Children, rows[i]->Children()))
            return false;
    return true;
}

template <class N> void TakeRows(std::vector<std::unique_ptr<N>>& nodes, const std::vector<std::unique_ptr<TPropertyRow>>& rows) {
    for (size_t i = 0; i < nodes.size(); ++i) {
        nodes[i]->Row = rows[i].get();
        rows[i]->Data = reinterpret_cast<intptr_t>(nodes[i].get());
        TakeRows(nodes[i]->Children, rows[i]->Children());
    }
}

template <class N> void MakeRows(std::vector<std::unique_ptr<N>>& nodes, TPropertyGrid& grid, TPropertyRow* parent,
                                 const std::set<std::string>& expanded) {
    for (auto& n : nodes) {
        TPropertyRow& row = parent ? parent->Add(n->Editor->GetName()) : grid.AddRow(n->Editor->GetName());
        n->Row = &row;
        row.Data = reinterpret_cast<intptr_t>(n.get());
        MakeRows(n->Children, grid, &row, expanded);
        row.Expanded = !row.Children().empty() && expanded.count(row.Path()) != 0;
    }
}

}  // namespace

void TXalZPropList::Rebuild() {
    if (FDestroying) return;
    std::vector<std::unique_ptr<TNode>> nodes;
    BuildNodes(nodes);
    if (!FGrid) {
        FNodes = std::move(nodes);
        return;
    }
    const bool made = !SameShape(nodes, FGrid->Rows());
    if (made) {
        std::set<std::string> expanded;
        ExpandedPaths(FGrid->Rows(), expanded);
        const std::string selected = FGrid->SelectedRow() ? FGrid->SelectedRow()->Path() : std::string();
        FGrid->Clear();
        FNodes = std::move(nodes);
        MakeRows(FNodes, *FGrid, nullptr, expanded);
        if (!selected.empty())
            if (TPropertyRow* row = FGrid->FindPath(selected)) FGrid->InputSelect(*row);
    } else {
        FNodes = std::move(nodes);
        TakeRows(FNodes, FGrid->Rows());
    }
    // Value lists are read when rows are made, and again only for the row selected.
    std::vector<TNode*> pending;
    for (auto& n : FNodes) pending.push_back(n.get());
    while (!pending.empty()) {
        TNode* n = pending.back();
        pending.pop_back();
        for (auto& c : n->Children) pending.push_back(c.get());
        const uint32_t a = n->Editor->GetAttributes();
        TPropertyRow& row = *n->Row;
        if (made || !(a & paValueList)) row.ValueList.clear();
        if (made && (a & paValueList)) n->Editor->GetValues(row.ValueList);
        row.ValueListOnly = (a & paValueList) && (a & paReadOnly);
        row.ReadOnly = (a & paReadOnly) && !(a & paValueList) && !(a & paDialog);
        row.Ellipsis = (a & paDialog) != 0;
    }
    ReadValues();
}

bool TXalZPropList::Holds(const TNode* node) const {
    for (; node; node = node->Parent)
        if (node->Editor->StillHolds && !node->Editor->StillHolds()) return false;
    return true;
}

void TXalZPropList::ReadValues() {
    std::vector<TNode*> pending;
    for (auto& n : FNodes) pending.push_back(n.get());
    while (!pending.empty()) {
        TNode* n = pending.back();
        pending.pop_back();
        // A holder that changed its value: these rows wait for the next rebuild, unread.
        if (!Holds(n)) continue;
        if (n->Row) n->Row->Value = n->Editor->GetValue();
        for (auto& c : n->Children) pending.push_back(c.get());
    }
    if (FGrid && FGrid->SelectedRow())
        if (TPropertyEditor* e = EditorOf(*FGrid->SelectedRow()); e && RowHolds(*FGrid->SelectedRow()))
            if (e->GetAttributes() & paValueList) e->GetValues(FGrid->SelectedRow()->ValueList);
}

void TXalZPropList::Refresh() {
    if (FDestroying) return;
    DropGoneObjects();
    Rebuild();
}

TPropertyEditor* TXalZPropList::EditorOf(const TPropertyRow& row) const {
    const auto* node = reinterpret_cast<const TNode*>(row.Data);
    return node && node->Row == &row ? node->Editor.get() : nullptr;
}

bool TXalZPropList::RowHolds(const TPropertyRow& row) const {
    const auto* node = reinterpret_cast<const TNode*>(row.Data);
    return node && node->Row == &row && Holds(node);
}

// ---- edits from the grid ----

// The grid keeps the row it hands over: the rows must not change shape here, so an edit on rows
// made before an object went is refused and the next Refresh shows the rows as they are now.
bool TXalZPropList::Edited(TPropertyRow& row, const std::string& value) {
    if (FDestroying) return false;
    if (DropGoneObjects() || !RowHolds(row)) return false;
    TPropertyEditor* e = EditorOf(row);
    if (!e->SetValue(value)) {
        platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, "Inspecteur d'objets", e->LastError());
        return false;
    }
    ReadValues();
    return true;
}

void TXalZPropList::EllipsisClicked(TPropertyRow& row) {
    if (FDestroying || DropGoneObjects() || !RowHolds(row)) return;
    if (EditorOf(row)->Edit()) ReadValues();
}

// ---- the window ----

TfmNewPropFrm::TfmNewPropFrm() {
    using namespace platform::forms;
    FForm = new TForm("fmNewPropFrm", "Inspecteur d'objets");
    FForm->Width = 784;
    FForm->Height = 657;
    FForm->Resizable = true;
    FForm->Add<TLabel>("Label1", "Nom de l'objet en cours d'inspection");
    FNameEdit = &FForm->Add<TEdit>("ObjectToInspectNameEdit", "");
    FNameEdit->ReadOnly = true;
    auto& tabs = FForm->Add<TPageControl>("TabControl1");
    auto& page = tabs.AddPage("TabProprietes", "Propriétés");
    auto& grid = page.Add<TPropertyGrid>("XalZPropList1");
    FList = XalNew<TXalZPropList>(&grid);
    FList->Middle = 148;
}

TfmNewPropFrm::~TfmNewPropFrm() { TfmNewPropFrm::ReleaseResources(); }

void TfmNewPropFrm::ReleaseResources() {
    // The inspector leaves the grid before the form takes it away.
    XalFreeAndNil(FList);
    delete FForm;
    FForm = nullptr;
    FNameEdit = nullptr;
    TSuperXalObject::ReleaseResources();
}

const std::string& TfmNewPropFrm::InspectedName() const { return FNameEdit->Text; }

void TfmNewPropFrm::InspectObject(TSuperXalObject* object) {
    FList->ClearObjects();
    FNameEdit->Text.clear();
    if (!object) return;
    FList->AddObject(object);
    FNameEdit->Text = GetQDLName(object);
}

void TfmNewPropFrm::InspectObjects(const std::vector<TSuperXalObject*>& objects) {
    if (objects.size() == 1) {
        InspectObject(objects.front());
        return;
    }
    FList->ClearObjects();
    FNameEdit->Text = "<Plusieurs objets>";
    FList->SetObjects(objects);
}
