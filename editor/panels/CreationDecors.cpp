/*
 * Lets the user choose a creatable type in a tree and place one under the mouse with a right
 * click. Creators gathered from the database go into one list, and the leaves of the tree refer to
 * that list by position, so the list has to be filled before the tree is built and the two must
 * change together. A change in the tree turns the chosen leaf back into the current creator. While
 * the editor is shown, user input is watched for a fresh right press, which creates the object at
 * the snapped ground point and hands it to the editor's selection.
 */
#include "editor/panels/CreationDecors.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <unordered_map>
#include <vector>

#include "editor/RectangleSelectionHandler_TournamentEditor.h"
#include "foundation/containers/NewList.h"
#include "foundation/math/D3DVector.h"
#include "foundation/services/XalLogger.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Views.h"
#include "qdl/db/QDLDatabase.h"
#include "ui/pick/TourInfoPick.h"
#include "render/scene/XalScalable.h"
#include "units/decors/UnitBaliseDecorsASE.h"
#include "world/units/Editable.h"

XAL_IMPLEMENT_CLASS(TTournamentEditor_CreationUB)
XAL_IMPLEMENT_CLASS(TTournamentEditor_CreationDecorsTS)

namespace {

// A node of the tree while it is built: the form's tree has no sorting of its own.
struct TCreationTreeBranch {
    std::string Text;
    // The shift by one keeps the creator at index 0 apart from a branch: it is stored as 1, the
    // one at index 4 as 5.
    intptr_t Data = 0;  // the creator's index + 1; 0 for a branch
    // Held by pointer so that a branch keeps its address when the vector grows; BuildTree's path
    // map points straight at the branches.
    std::vector<std::unique_ptr<TCreationTreeBranch>> Children;
};

// Ignores case, so "mur" and "Mur" rank as equal, and "Mur" comes before "Mur2". The characters
// are taken as unsigned because tolower is undefined for negative values other than EOF.
bool CreationBranchLess(const std::unique_ptr<TCreationTreeBranch>& a, const std::unique_ptr<TCreationTreeBranch>& b) {
    return std::lexicographical_compare(a->Text.begin(), a->Text.end(), b->Text.begin(), b->Text.end(),
                                        [](unsigned char x, unsigned char y) { return std::tolower(x) < std::tolower(y); });
}

// Works depth first: sorts the siblings, then adds each one to the form's tree followed by its
// whole subtree. A null parent means the branches are roots.
void EmitCreationBranches(std::vector<std::unique_ptr<TCreationTreeBranch>>& branches, platform::forms::TTreeView& tree,
                 platform::forms::TTreeNode* parent) {
    // Stable, so siblings whose texts differ only in case, or not at all, stay in the order of the
    // creators' list.
    std::stable_sort(branches.begin(), branches.end(), CreationBranchLess);
    for (auto& b : branches) {
        platform::forms::TTreeNode& node = parent ? parent->Add(b->Text) : tree.AddRoot(b->Text);
        node.Data = b->Data;
        EmitCreationBranches(b->Children, tree, &node);
    }
}

}  // namespace

// ---- right-click detection ----

void TTournamentEditor_CreationUB::ReleaseResources() {
    // Covers a release while the editor is still shown; after OnEditorHide the pointer is already
    // null and the delete does nothing.
    delete FInputCallback;
    FInputCallback = nullptr;
    TTournamentEditor_Control::ReleaseResources();
}

void TTournamentEditor_CreationUB::OnEditorShow(TTournamentEditorMainForm* form) {
    (void)form;
    // A second show without a hide in between keeps the existing callback.
    if (!FInputCallback) FInputCallback = TUserInputDependantCallbackObject::Create(this);
}

void TTournamentEditor_CreationUB::OnEditorHide(TTournamentEditorMainForm* form) {
    (void)form;
    delete FInputCallback;
    FInputCallback = nullptr;
    // A button let go while hidden would go unnoticed here, and a leftover true would swallow the
    // first press after the next show.
    FRightWasDown = false;
}

// Compares the button with its state at the previous call: up, down, down, up, down creates two
// objects.
void TTournamentEditor_CreationUB::OnUserInput() {
    TVirtualUserInputState* state = CurrentUserInputState();
    if (!state) return;
    const bool down = state->GetIsRightMouseButtonDown();
    // On the press only: holding the button creates one object.
    if (down && !FRightWasDown && state->GetIsMouseInScreen()) CreateAtCursor();
    // Recorded even when nothing was created, so a press begun off screen and dragged in creates
    // nothing until the button is released and pressed again.
    FRightWasDown = down;
}

// ---- the tree of types ----

TTournamentEditor_CreationDecorsTS::TTournamentEditor_CreationDecorsTS(platform::forms::TTreeView* tree,
                                                                       platform::forms::TLabel* currentLabel,
                                                                       TTournamentEditor_CreationPositionGB* pointSource,
                                                                       TEditorSelectionSource selection,
                                                                       TQDLDatabase* db)
    : TTournamentEditor_CreationUB(tree), FTreeView(tree), FCurrentLabel(currentLabel), FPointSource(pointSource),
      FSelection(std::move(selection)), FDatabase(db) {}

void TTournamentEditor_CreationDecorsTS::AfterConstruction() {
    TTournamentEditor_CreationUB::AfterConstruction();
    FCreators = XalNew<TNewListIIEditableKreator>();
    SetRefreshPeriod(1);
    if (FCurrentLabel) FCurrentLabel->Caption.clear();
    CollectCreators();
    BuildTree();
    // Attached last, so filling the tree just above does not go through TreeChanged.
    if (FTreeView) FTreeView->OnChange = [this](platform::forms::TControl&) { TreeChanged(); };
}

void TTournamentEditor_CreationDecorsTS::ReleaseResources() {
    // The window may outlive the panel: its tree must not call back into it.
    if (FTreeView) FTreeView->OnChange = nullptr;
    FTreeView = nullptr;
    // Came out of the list freed next, so it is dropped along with it.
    FCurrentCreator = nullptr;
    XalFreeAndNil(FCreators);
    TTournamentEditor_CreationUB::ReleaseResources();
}

// Adds only what is missing, so a repeated call changes nothing. A child counts as present only
// when both its name and its control type match.
void TTournamentEditor_CreationDecorsTS::BuildControls(platform::forms::TGroupBox& holder) {
    bool hasTree = false, hasLabel = false;
    for (const auto& c : holder.Children()) {
        hasTree = hasTree || (c->Name() == kTreeName && dynamic_cast<platform::forms::TTreeView*>(c.get()));
        hasLabel = hasLabel || (c->Name() == kLabelName && dynamic_cast<platform::forms::TLabel*>(c.get()));
    }
    if (!hasTree) holder.Add<platform::forms::TTreeView>(kTreeName, "Types");
    if (!hasLabel) holder.Add<platform::forms::TLabel>(kLabelName, "");
}

// Starts from an empty list each time; with neither a database of its own nor a global one, the
// list stays empty.
void TTournamentEditor_CreationDecorsTS::CollectCreators() {
    FCreators->Clear();
    TQDLDatabase* db = FDatabase ? FDatabase : TQDLDatabase::Global();
    if (!db) return;
    TNewList* types = db->ListNamespace("TypeWarrior", true);
    for (int i = 0; types && i < types->GetCount(); ++i) {
        // The namespace may hold other objects too; those without the creator interface are passed
        // over.
        auto* kreator = dynamic_cast<IIEditableKreator*>(static_cast<TSuperXalObject*>(types->GetItem(i)));
        if (kreator) AddIIEditable(FCreators, kreator);
    }
    XalFree(types);
}

// Groups the creators by category, then by classement, which may itself contain slashes: "Decors"
// with "Murs/Bas" gives Decors, Murs, Bas, and the short name as a leaf under Bas.
void TTournamentEditor_CreationDecorsTS::BuildTree() {
    if (!FTreeView) return;
    FTreeView->Clear();
    FCurrentCreator = nullptr;
    std::vector<std::unique_ptr<TCreationTreeBranch>> roots;
    std::unordered_map<std::string, TCreationTreeBranch*> byPath;
    byPath.reserve(1024);
    for (int i = 0; i < FCreators->GetCount(); ++i) {
        IIEditableKreator* kreator = FCreators->GetKreator(i);
        if (!kreator) continue;
        std::string category, classement, shortName;
        kreator->GetEditCategory(category);
        kreator->GetEditClassement(classement);
        kreator->GetEditShortName(shortName);
        const std::string path = category + "/" + (classement.empty() ? std::string(kNoClassement) : classement);
        // Each prefix of the path is one node, made the first time it is met.
        TCreationTreeBranch* node = nullptr;
        // The map's key is the whole path so far, not the step's text, so "A/X" and "B/X" remain
        // two nodes.
        std::string prefix;
        size_t start = 0;
        // For "A/B", of size 3, start goes 0, 2, 4 and the loop ends. A start equal to the size,
        // after a trailing slash, yields an empty step, which is skipped.
        while (start <= path.size()) {
            size_t end = path.find('/', start);
            if (end == std::string::npos) end = path.size();
            const std::string part = path.substr(start, end - start);
            start = end + 1;
            // A blank step ("Decors//x", an empty category) makes no node of its own.
            if (part.empty()) continue;
            prefix += prefix.empty() ? part : "/" + part;
            auto found = byPath.find(prefix);
            if (found == byPath.end()) {
                auto branch = std::make_unique<TCreationTreeBranch>();
                branch->Text = part;
                TCreationTreeBranch* made = branch.get();
                (node ? node->Children : roots).push_back(std::move(branch));
                found = byPath.emplace(prefix, made).first;
            }
            node = found->second;
        }
        // Leaves are not entered in the path map, so two creators with the same short name get a
        // leaf each.
        auto leaf = std::make_unique<TCreationTreeBranch>();
        leaf->Text = shortName;
        leaf->Data = intptr_t(i) + 1;
        (node ? node->Children : roots).push_back(std::move(leaf));
    }
    EmitCreationBranches(roots, *FTreeView, nullptr);
}

// Only the first selected node counts. Data 5 picks the creator at index 4; a branch, with Data 0,
// or an empty selection clears both the creator and the label.
void TTournamentEditor_CreationDecorsTS::TreeChanged() {
    FCurrentCreator = nullptr;
    const std::vector<platform::forms::TTreeNode*> selected = FTreeView ? FTreeView->Selection() : std::vector<platform::forms::TTreeNode*>{};
    if (!selected.empty() && selected.front()->Data > 0 && selected.front()->Data <= FCreators->GetCount())
        FCurrentCreator = FCreators->GetKreator(int(selected.front()->Data - 1));
    std::string name;
    if (FCurrentCreator) FCurrentCreator->GetEditShortName(name);
    if (FCurrentLabel) FCurrentLabel->Caption = name;
}

void TTournamentEditor_CreationDecorsTS::CreateAtCursor() {
    if (!FCurrentCreator || !FPointSource) return;
    TD3DVector at{0, 0, 0};
    // Without ground under the mouse there is no point to create at.
    if (!FPointSource->SnapPickedPoint(at)) return;
    TTourInfoPick* pick = TTourInfoPick::Global();
    TPlancher* floor = pick ? pick->GetPlancherUnderMouse() : nullptr;
    IIEditable* made = FCurrentCreator->CreateEditable(at, TD3DVector{1, 0, 0}, TD3DVector{1, 1, 1}, -1, floor);
    TRectangleSelectionHandler_TournamentEditor* selection = FSelection ? FSelection() : nullptr;
    if (made) {
        std::string type;
        made->GetEditTypeName(type);
        // Preset to the requested point, then read back from the object, so the message gives the
        // position the object itself reports.
        TD3DVector placed = at;
        made->GetEditPosition(placed);
        // A decor says whether it shows its mesh, and at what scale: a decor nobody sees (or one
        // drawn a unit high) is a fault the map's designer would not notice until the match.
        auto* decor = dynamic_cast<TUnitBaliseDecorsASE*>(made);
        auto* model = decor ? dynamic_cast<IIXalScalable*>(decor->GetShownMobile()) : nullptr;
        SendDebugMessage("Editor creation : [" + made->GetEditName() + "] type " + type + " at " + VecToText(placed) +
                         (!decor                 ? ""
                          : !decor->ShowsItsMesh() ? ", its mesh not shown"
                                                   : ", its mesh shown at scale " +
                                                         VecToText(model ? model->GetScale() : TD3DVector{1, 1, 1})));
    }
    // Without a selection handler the object still exists, merely unselected.
    if (!made || !selection) return;
    selection->BeginBatch();
    selection->AddSelected(made);
    selection->EndBatch();
}
