/*
 * Binds the decision descriptors to their loaded properties and turns a descriptor tree into the
 * live decision tree of one unit. After a load, each XalLoaded override reports bad settings in a
 * dialog but leaves the values as they are. BuildTree then has CheckTree cut the edges that loop
 * back, once per descriptor, and makes one decision per remaining edge from the shared
 * TDecisionSetup. GetChildren and RefuseChild tie the two steps together: an edge is known by its
 * position in what GetChildren returns, and a refused one comes back as nil.
 */
#include "units/ai/DecisionDescriptor.h"

#include <unordered_map>
#include <utility>

#include "effects/conditions/Condition.h"
#include "foundation/containers/NewList.h"
#include "foundation/object/XalTypeInfo.h"
#include "platform/Dialog.h"
#include "world/path/PathControlerCase.h"

// Binds no property, so FTreeChecked is not loaded with the data: it is worked out at run time by
// CheckTree.
XAL_IMPLEMENT_CLASS(TDecisionDescriptor)

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TDecisionDescriptorContainer)
void TDecisionDescriptorContainer::BindProperties(TPropertyBinder<TDecisionDescriptorContainer>& b) {
    // Both levels are owned: the list object, and through items() the descriptors in it.
    b.prop("DecisionDescriptorList", &TDecisionDescriptorContainer::DecisionDescriptorList)
        .owned()
        .items(TXalItemOwnership::Owns);
}
XAL_IMPLEMENT_CLASS(TDecisionDescriptorPriorite)

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TDecisionDescriptorCondition)
void TDecisionDescriptorCondition::BindProperties(TPropertyBinder<TDecisionDescriptorCondition>& b) {
    // The child descriptor and the condition are both owned, which is why this class overrides
    // ReleaseResources.
    b.prop("DecisionDescriptor", &TDecisionDescriptorCondition::DecisionDescriptor).owned();
    b.prop("Condition", &TDecisionDescriptorCondition::Condition).owned();
}

// These leaves bind no property of their own.
XAL_IMPLEMENT_CLASS(TDecisionDescriptorMove)
XAL_IMPLEMENT_CLASS(TDecisionDescriptorMoveAndAttack)
XAL_IMPLEMENT_CLASS(TDecisionDescriptorMoveAndAttackAlwaysTrue)
XAL_IMPLEMENT_CLASS(TDecisionDescriptorUtilise)
XAL_IMPLEMENT_CLASS(TDecisionDescriptorAction)
XAL_IMPLEMENT_CLASS(TDecisionDescriptorUtiliseUnitInWarp)
XAL_IMPLEMENT_CLASS(TDecisionDescriptorHoldPosition)
XAL_IMPLEMENT_CLASS(TDecisionDescriptorEtreUtilise)
XAL_IMPLEMENT_CLASS(TDecisionDescriptorAttentePourEtreUtilise)
XAL_IMPLEMENT_CLASS(TDecisionDescriptorArretDeJeu)

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TDecisionDescriptorApprochePourUtilisation)
void TDecisionDescriptorApprochePourUtilisation::BindProperties(
    TPropertyBinder<TDecisionDescriptorApprochePourUtilisation>& b) {
    b.prop("DistanceLimiteEnCase", &TDecisionDescriptorApprochePourUtilisation::DistanceLimiteEnCase);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TDecisionDescriptorAvecPorteeTir)
void TDecisionDescriptorAvecPorteeTir::BindProperties(TPropertyBinder<TDecisionDescriptorAvecPorteeTir>& b) {
    b.prop("PorteeTirEnCase", &TDecisionDescriptorAvecPorteeTir::PorteeTirEnCase);
    b.prop("SelectHorsDePortee", &TDecisionDescriptorAvecPorteeTir::SelectHorsDePortee);
}
// Each row of the range list gives two classes: CibleAEviterEnVisionDirecte yields
// TDecisionDescriptorTirCibleAEviterEnVisionDirecte and
// TDecisionDescriptorApprocheCibleAEviterEnVisionDirecte. The List argument is needed to match the
// rows but is not used here.
#define XAL_AI_IMPLEMENT_RANGE_DESCRIPTOR(Suffix, List)   \
    XAL_IMPLEMENT_CLASS(TDecisionDescriptorTir##Suffix)   \
    XAL_IMPLEMENT_CLASS(TDecisionDescriptorApproche##Suffix)
XAL_AI_RANGE_DECISIONS(XAL_AI_IMPLEMENT_RANGE_DESCRIPTOR)
#undef XAL_AI_IMPLEMENT_RANGE_DESCRIPTOR

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TDecisionDescriptorRejoindreCampQuiDomineLaZone)
void TDecisionDescriptorRejoindreCampQuiDomineLaZone::BindProperties(
    TPropertyBinder<TDecisionDescriptorRejoindreCampQuiDomineLaZone>& b) {
    b.prop("RayonEnCase", &TDecisionDescriptorRejoindreCampQuiDomineLaZone::RayonEnCase);
    b.prop("RequestActionAtEnd", &TDecisionDescriptorRejoindreCampQuiDomineLaZone::RequestActionAtEnd);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TDecisionDescriptorDoNothing)
void TDecisionDescriptorDoNothing::BindProperties(TPropertyBinder<TDecisionDescriptorDoNothing>& b) {
    b.prop("AlwaysFalse", &TDecisionDescriptorDoNothing::AlwaysFalse);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TDecisionDescriptorFuitMenace)
void TDecisionDescriptorFuitMenace::BindProperties(TPropertyBinder<TDecisionDescriptorFuitMenace>& b) {
    b.prop("DistanceEnCasePourFuite", &TDecisionDescriptorFuitMenace::DistanceEnCasePourFuite);
    b.prop("DistanceEnCasePourRetour", &TDecisionDescriptorFuitMenace::DistanceEnCasePourRetour);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TDecisionDescriptorApprocheBruitSuspect)
void TDecisionDescriptorApprocheBruitSuspect::BindProperties(
    TPropertyBinder<TDecisionDescriptorApprocheBruitSuspect>& b) {
    b.prop("DistanceReactionEnCase", &TDecisionDescriptorApprocheBruitSuspect::DistanceReactionEnCase);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TDecisionDescriptorSeDeplacerVersEmplacementLibre)
void TDecisionDescriptorSeDeplacerVersEmplacementLibre::BindProperties(
    TPropertyBinder<TDecisionDescriptorSeDeplacerVersEmplacementLibre>& b) {
    b.prop("PathControlerCaseEvaluator", &TDecisionDescriptorSeDeplacerVersEmplacementLibre::PathControlerCaseEvaluator);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TDecisionDescriptorConditionAction)
void TDecisionDescriptorConditionAction::BindProperties(TPropertyBinder<TDecisionDescriptorConditionAction>& b) {
    // The condition is owned, but AnimAction is bound without owned(), so this descriptor just
    // refers to it.
    b.prop("Condition", &TDecisionDescriptorConditionAction::Condition).owned();
    b.prop("AnimAction", &TDecisionDescriptorConditionAction::AnimAction);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TDecisionDescriptorSePlacerPuisAtterrir)
void TDecisionDescriptorSePlacerPuisAtterrir::BindProperties(
    TPropertyBinder<TDecisionDescriptorSePlacerPuisAtterrir>& b) {
    // Neither property is marked owned: both are references to objects held elsewhere.
    b.prop("PathControlerCaseEvaluator", &TDecisionDescriptorSePlacerPuisAtterrir::PathControlerCaseEvaluator);
    b.prop("AnimAction", &TDecisionDescriptorSePlacerPuisAtterrir::AnimAction);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TDecisionDescriptorEnchantement)
void TDecisionDescriptorEnchantement::BindProperties(TPropertyBinder<TDecisionDescriptorEnchantement>& b) {
    b.prop("AnimAction", &TDecisionDescriptorEnchantement::AnimAction);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TDecisionDescriptorMovePourDebarquement)
void TDecisionDescriptorMovePourDebarquement::BindProperties(
    TPropertyBinder<TDecisionDescriptorMovePourDebarquement>& b) {
    b.prop("DistanceLimiteEnCase", &TDecisionDescriptorMovePourDebarquement::DistanceLimiteEnCase);
}

// ---------------------------------------------------------------------------------------------

TDecision* TDecisionDescriptor::CreateDecision(const TDecisionSetup& setup) {
    (void)setup;
    // A descriptor that does not override this makes no decision; BuildTree then leaves it out
    // together with everything under it.
    return nullptr;
}

// The class name is appended to the text, so callers end their message with "dans " and a trailing
// blank. yesButton changes the buttons shown, but the answer is not read.
void TDecisionDescriptor::Report(const std::string& text, bool yesButton) const {
    platform::ShowDialog(platform::TDialogIcon::Error,
                         yesButton ? platform::TDialogButtons::YesNo : platform::TDialogButtons::Ok, "",
                         text + ClassName());
}

// Returns false when this walk found a loop. Each looping edge is refused on the spot, so the tree
// can be built either way. With A holding B and B holding A, a walk from A refuses the edge from B
// to A, while a walk from B would refuse the one from A to B.
bool TDecisionDescriptor::CheckTree() {
    // Depth-first with an explicit stack: a hostile tree's depth never reaches the call stack.
    enum : int { kOnStack = 1, kDone = 2 };
    // Next is the position of the child to visit when the walk comes back to this node, and it is
    // also the index given to RefuseChild.
    struct TFrame {
        TDecisionDescriptor* Node;
        std::vector<TDecisionDescriptor*> Children;
        size_t Next = 0;
    };
    std::unordered_map<TDecisionDescriptor*, int> state;
    std::vector<TFrame> stack;
    bool acyclic = true;
    // Children are read once, on entry. The copy stays valid because an edge is refused after Next
    // has already passed it.
    auto push = [&](TDecisionDescriptor* node) {
        TFrame f{node, {}, 0};
        node->GetChildren(f.Children);
        state[node] = kOnStack;
        stack.push_back(std::move(f));
    };
    push(this);
    while (!stack.empty()) {
        TFrame& top = stack.back();
        if (top.Next >= top.Children.size()) {
            // Everything below the node has been walked and its looping edges cut, so a later
            // BuildTree started from this node can skip the check.
            state[top.Node] = kDone;
            top.Node->FTreeChecked = true;
            stack.pop_back();
            continue;
        }
        const size_t index = top.Next++;
        TDecisionDescriptor* child = top.Children[index];
        if (!child) continue;
        // A node not met yet gets 0 from the map, which is neither of the two marks, and so falls
        // through to push.
        const int s = state[child];
        // The child is one of the nodes on the current path, or the node itself: following it
        // would never end.
        if (s == kOnStack) {
            acyclic = false;
            TDecisionDescriptor* parent = top.Node;
            parent->Report("L'arbre de decision boucle sur " + child->ClassName() + " dans ");
            parent->RefuseChild(int(index));
            continue;
        }
        // Reached by a second path, which is not a loop: if B and C both hold D, D is walked once
        // and both edges are kept.
        if (s == kDone) continue;
        // Pushing may move the stack's storage, so `top` must not be used after this call.
        push(child);
    }
    return acyclic;
}

// Returns nil if the root makes nothing; otherwise the caller receives the whole tree, with
// children owned by their parents. A descriptor shared by two parents gives each its own decision.
// The result of CheckTree can be ignored because refused edges come back from GetChildren as nil.
TDecision* TDecisionDescriptor::BuildTree(const TDecisionSetup& setup) {
    if (!FTreeChecked) CheckTree();
    TDecision* root = CreateDecision(setup);
    if (!root) return nullptr;
    // Holds decisions already attached to their parent whose children are still to be made. It
    // empties from the end, but siblings are added in one pass of the inner loop, so a container
    // keeps the order of its list, which is the order of its choices.
    std::vector<std::pair<TDecisionDescriptor*, TDecision*>> pending{{this, root}};
    while (!pending.empty()) {
        auto [descriptor, decision] = pending.back();
        pending.pop_back();
        std::vector<TDecisionDescriptor*> children;
        descriptor->GetChildren(children);
        // The kind of decision made, not the kind of descriptor, decides how children are
        // attached; both casts give nil for a leaf.
        auto* container = dynamic_cast<TDecisionContainer*>(decision);
        auto* condition = dynamic_cast<TDecisionCondition*>(decision);
        for (TDecisionDescriptor* c : children) {
            // A bad item, a refused edge or a descriptor that makes nothing is left out.
            TDecision* made = c ? c->CreateDecision(setup) : nullptr;
            if (!made) continue;
            if (container) container->AddChild(made);
            else if (condition) condition->SetChild(made);
            else {
                // No parent can take ownership, so the decision is freed here and not queued.
                XalFree(made);
                continue;
            }
            pending.emplace_back(c, made);
        }
    }
    return root;
}

// ---- containers ----

void TDecisionDescriptorContainer::XalLoaded() {
    // The property values are checked after the base has finished its own loading.
    inherited::XalLoaded();
    if (!DecisionDescriptorList) {
        Report("Il faut DecisionDescriptorList <> nil dans ");
        return;
    }
    // A nil item fails the cast too and is reported. One dialog is enough for the list, hence the
    // break; the bad items stay in it and GetChildren turns them into nil.
    for (int i = 0; i < DecisionDescriptorList->GetCount(); ++i)
        if (!dynamic_cast<TDecisionDescriptor*>(static_cast<TSuperXalObject*>(DecisionDescriptorList->GetItem(i)))) {
            Report("DecisionDescriptorList ne doit contenir que des TDecisionDescriptor dans ");
            break;
        }
}

void TDecisionDescriptorContainer::ReleaseResources() {
    // Frees what BindProperties marks as owned, before the base class releases its own part.
    XalReleaseOwnedProperties(this, StaticClass());
    inherited::ReleaseResources();
}

// Pushes one entry per list item, nil for a bad or refused one. Skipping them instead would shift
// the positions, and RefuseChild would then mark the wrong item.
void TDecisionDescriptorContainer::GetChildren(std::vector<TDecisionDescriptor*>& out) const {
    const int n = DecisionDescriptorList ? DecisionDescriptorList->GetCount() : 0;
    for (int i = 0; i < n; ++i) {
        // FRefused is as long as the highest refused index requires, so positions beyond its end
        // count as accepted.
        const bool refused = size_t(i) < FRefused.size() && FRefused[size_t(i)];
        auto* item = static_cast<TSuperXalObject*>(DecisionDescriptorList->GetItem(i));
        out.push_back(refused ? nullptr : dynamic_cast<TDecisionDescriptor*>(item));
    }
}

void TDecisionDescriptorContainer::RefuseChild(int index) {
    if (index < 0) return;
    // Refusing index 2 on an empty vector gives false, false, true. Growing keeps the earlier
    // refusals.
    if (FRefused.size() <= size_t(index)) FRefused.resize(size_t(index) + 1, false);
    FRefused[size_t(index)] = true;
}

void TDecisionDescriptorCondition::XalLoaded() {
    inherited::XalLoaded();
    if (!DecisionDescriptor) Report("Il faut DecisionDescriptor <> nil dans ");
    if (!Condition) Report("Il faut Condition <> nil dans ");
}

void TDecisionDescriptorCondition::ReleaseResources() {
    XalReleaseOwnedProperties(this, StaticClass());
    inherited::ReleaseResources();
}

void TDecisionDescriptorCondition::GetChildren(std::vector<TDecisionDescriptor*>& out) const {
    // One entry in all cases, so the single edge has index 0; one flag is enough to refuse it.
    out.push_back(FRefused ? nullptr : DecisionDescriptor);
}

// ---- load checks of the leaves ----

void TDecisionDescriptorApprochePourUtilisation::XalLoaded() {
    inherited::XalLoaded();
    // Zero is accepted. Written as a negation so that a floating-point NaN, which fails every
    // comparison, is reported as well.
    if (!(DistanceLimiteEnCase >= 0)) Report("Il faut DistanceLimiteEnCase >= 0 dans ");
}

void TDecisionDescriptorMovePourDebarquement::XalLoaded() {
    inherited::XalLoaded();
    if (!(DistanceLimiteEnCase >= 0)) Report("Il faut DistanceLimiteEnCase >= 0 dans ");
}

void TDecisionDescriptorAvecPorteeTir::XalLoaded() {
    inherited::XalLoaded();
    if (!(PorteeTirEnCase >= 0)) Report("Il faut PorteeTirEnCase >= 0 dans ");
}

void TDecisionDescriptorRejoindreCampQuiDomineLaZone::XalLoaded() {
    inherited::XalLoaded();
    // Unlike the distance limits above, a zero radius is reported.
    if (!(RayonEnCase > 0)) Report("Il faut definir RayonEnCase > 0 dans ");
}

void TDecisionDescriptorFuitMenace::XalLoaded() {
    inherited::XalLoaded();
    // The two tests are independent: 0 and 0 bring up two dialogs, 4 and 4 just the second, 4 and
    // 6 none. Together they also require the return distance to be above zero.
    if (!(DistanceEnCasePourFuite > 0)) Report("Il faut DistanceEnCasePourFuite > 0 dans ");
    if (!(DistanceEnCasePourFuite < DistanceEnCasePourRetour))
        Report("Il faut DistanceEnCasePourFuite < DistanceEnCasePourRetour dans ");
}

void TDecisionDescriptorApprocheBruitSuspect::XalLoaded() {
    inherited::XalLoaded();
    if (DistanceReactionEnCase <= 0)
        platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, "",
                             "Il faut definir DistanceReactionEnCase > 0 " + ClassName());
}

void TDecisionDescriptorSeDeplacerVersEmplacementLibre::XalLoaded() {
    inherited::XalLoaded();
    if (!PathControlerCaseEvaluator) Report("Il faut definir PathControlerCaseEvaluator <> nil dans ");
}

void TDecisionDescriptorConditionAction::XalLoaded() {
    inherited::XalLoaded();
    if (!Condition) Report("Il faut definir Condition <> nil dans ");
    if (!AnimAction) Report("Il faut definir AnimAction <> nil dans ");
}

void TDecisionDescriptorConditionAction::ReleaseResources() {
    // Covers Condition, the one owned property here; AnimAction is left alone.
    XalReleaseOwnedProperties(this, StaticClass());
    inherited::ReleaseResources();
}

void TDecisionDescriptorSePlacerPuisAtterrir::XalLoaded() {
    inherited::XalLoaded();
    // Each missing reference gets its own dialog, and loading goes on with the nil in place.
    if (!PathControlerCaseEvaluator) Report("Il faut definir PathControlerCaseEvaluator <> nil dans ");
    if (!AnimAction) Report("Il faut definir AnimAction <> nil dans ");
}

void TDecisionDescriptorEnchantement::XalLoaded() {
    inherited::XalLoaded();
    if (!AnimAction) Report("Il faut definir AnimAction <> nil dans ");
}
