/*
 * Builds live interface controls from data definitions. TIFControl::Instantiate makes a placement
 * node under the parent's mobile, lets the graphic model add a look and a state machine, applies
 * the definition's settings, then builds the child definitions. Instances are noted in their
 * definition's instance list, which the update events, the click effect and CollectMobiles walk
 * later. TIFNewFrame holds the top definitions and computes the interface scale, and the resource
 * methods walk the definitions to list what they use. Code from elsewhere plugs in through factory
 * slots, which must be filled before controls are made.
 */
#include "ui/frames/IFControl.h"

#include <algorithm>
#include <cmath>

#include "effects/values/XalNotifyPositionEventObject.h"
#include "effects/values/XalValueAccesseur.h"
#include "effects/values/XalValueModificator.h"
#include "foundation/containers/FormationListBase.h"
#include "foundation/containers/NewList.h"
#include "foundation/services/XalLogger.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/model/XALBObjects.h"
#include "render/scene/input/XalVirtualKey.h"
#include "render/world/decals/TriangleExportFilterClipper.h"
#include "render/world/graphics/GraphicCarac.h"
#include "ui/controls/LandClickAndChildCountMachines.h"
#include "ui/controls/XalWinControl.h"
#include "ui/controls/XalWinControlStateMachine.h"
#include "ui/frames/InterfaceScene.h"
#include "ui/input/UserInputDispatch.h"
#include "ui/input/UserInputState.h"
#include "world/mobiles/MobileSonLocal.h"
#include "world/orders/ContainerOrder.h"

XAL_IMPLEMENT_CLASS(TIFGraphicModel)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TIFGraphicModelWithEffetMouseIn)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TIFGraphicModel_Panel)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TIFGraphicModel_BoutonPlat)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TIFGraphicModel_CheckBouton)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TIFGraphicModel_OneClickOnLand)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TIFGraphicModel_NBFils)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TIFGraphicModelEdit)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TIFControl)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TIFControlWithModele)
XAL_IMPLEMENT_CLASS(TIFControlForWarp)
XAL_IMPLEMENT_CLASS(TIFControlForTransport)
XAL_IMPLEMENT_CLASS(TIFControlForDropZone)
XAL_IMPLEMENT_CLASS(TIFControlForSelection)
XAL_IMPLEMENT_CLASS(TIFControl_SpecialAptitudeSkullRing)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TIFNewFrame)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetClickSurIFControl)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalNotifyEventObject_LocalMousePositionInSender)

// ---------------------------------------------------------------------------------------------
// Properties. Single objects are referred to: data shares effects, models, alignments and
// accessors by name, and the load keeps the anonymous ones. Lists own what is made for them.

void TIFGraphicModelWithEffetMouseIn::BindProperties(TPropertyBinder<TIFGraphicModelWithEffetMouseIn>& b) {
    b.prop("EffetMouseIn", &TIFGraphicModelWithEffetMouseIn::EffetMouseIn);
}

void TIFGraphicModel_Panel::BindProperties(TPropertyBinder<TIFGraphicModel_Panel>& b) {
    using C = TIFGraphicModel_Panel;
    b.prop("GraphicCaracAutoBuild", &C::GraphicCaracAutoBuild);
    b.prop("Raccourcis", &C::Raccourcis);
    b.prop("EffetClick", &C::EffetClick);
}

void TIFGraphicModel_BoutonPlat::BindProperties(TPropertyBinder<TIFGraphicModel_BoutonPlat>& b) {
    using C = TIFGraphicModel_BoutonPlat;
    b.prop("EffetDisable", &C::EffetDisable);
    b.prop("EffetPlat", &C::EffetPlat);
    b.prop("EffetUp", &C::EffetUp);
    b.prop("EffetDown", &C::EffetDown);
}

void TIFGraphicModel_CheckBouton::BindProperties(TPropertyBinder<TIFGraphicModel_CheckBouton>& b) {
    using C = TIFGraphicModel_CheckBouton;
    b.prop("EffetOnChecked", &C::EffetOnChecked);
    b.prop("AutomateInfoForCheckBox", &C::AutomateInfoForCheckBox);
}

void TIFGraphicModel_OneClickOnLand::BindProperties(TPropertyBinder<TIFGraphicModel_OneClickOnLand>& b) {
    using C = TIFGraphicModel_OneClickOnLand;
    b.prop("OnActivateList", &C::OnActivateList).owned().items(TXalItemOwnership::Owns);
    b.prop("EffetOnActivate", &C::EffetOnActivate);
    b.prop("OnEnableList", &C::OnEnableList).owned().items(TXalItemOwnership::Owns);
    b.prop("OnDisableList", &C::OnDisableList).owned().items(TXalItemOwnership::Owns);
    b.prop("OnLeftClickList", &C::OnLeftClickList).owned().items(TXalItemOwnership::Owns);
    b.prop("OnRightClickList", &C::OnRightClickList).owned().items(TXalItemOwnership::Owns);
}

void TIFGraphicModel_NBFils::BindProperties(TPropertyBinder<TIFGraphicModel_NBFils>& b) {
    using C = TIFGraphicModel_NBFils;
    b.prop("Effet0Fils", &C::Effet0Fils);
    b.prop("Effet1Fils", &C::Effet1Fils);
    b.prop("Effet2FilsEtPlus", &C::Effet2FilsEtPlus);
}

void TIFGraphicModelEdit::BindProperties(TPropertyBinder<TIFGraphicModelEdit>& b) {
    using C = TIFGraphicModelEdit;
    b.prop("XalbCaption", &C::XalbCaption);
    b.prop("GraphicCaracAutoBuild", &C::GraphicCaracAutoBuild);
    b.prop("EffetDisable", &C::EffetDisable);
    b.prop("EffetEnable", &C::EffetEnable);
    b.prop("MaxCharCount", &C::MaxCharCount).def(0);
    b.prop("OnlyAlphaNumeric", &C::OnlyAlphaNumeric).def(false);
}

void TIFControl::BindProperties(TPropertyBinder<TIFControl>& b) {
    using C = TIFControl;
    b.prop("X", &C::X).def(0.0f);
    b.prop("Y", &C::Y).def(0.0f);
    b.prop("Width", &C::Width).def(0.0f);
    b.prop("Height", &C::Height).def(0.0f);
    b.prop("PropCentreX", &C::PropCentreX).def(0.0f);
    b.prop("PropCentreY", &C::PropCentreY).def(0.0f);
    b.prop("UseClipper", &C::UseClipper).def(false);
    b.prop("GraphicModel", &C::GraphicModel);
    b.prop("IFControlList", &C::IFControlList).owned().items(TXalItemOwnership::Owns);
    b.prop("OnClickList", &C::OnClickList).owned().items(TXalItemOwnership::Owns);
    b.prop("Hidden", &C::Hidden).def(false);
    b.prop("EnableAccesseur", &C::EnableAccesseur);
    b.prop("HiddenAccesseur", &C::HiddenAccesseur);
    b.prop("Alignement", &C::Alignement);
    b.prop("ParamObject", &C::ParamObject);
    b.prop("XalWinControlIsParamObject", &C::XalWinControlIsParamObject).def(false);
    b.prop("ParamInteger", &C::ParamInteger).def(0);
    b.prop("AddInDatabase", &C::AddInDatabase).def(false);
    b.prop("HiddenMiseAJourEvent", &C::HiddenMiseAJourEvent);
    b.prop("EnableMiseAJourEvent", &C::EnableMiseAJourEvent);
}

void TIFControlWithModele::BindProperties(TPropertyBinder<TIFControlWithModele>& b) {
    b.prop("Modele", &TIFControlWithModele::Modele);
}

void TIFNewFrame::BindProperties(TPropertyBinder<TIFNewFrame>& b) {
    using C = TIFNewFrame;
    b.prop("ClearRenderSurface", &C::ClearRenderSurface).def(false);
    b.prop("ClearZBuffer", &C::ClearZBuffer).def(false);
    b.prop("IFControl", &C::IFControl);
    b.prop("IFControlDebug", &C::IFControlDebug);
    b.prop("IFControlDebugList", &C::IFControlDebugList).owned().items(TXalItemOwnership::Owns);
    b.prop("ResolutionCibleWMin", &C::ResolutionCibleWMin).def(0.0f);
    b.prop("ResolutionCibleHMin", &C::ResolutionCibleHMin).def(0.0f);
}

void TEffetClickSurIFControl::BindProperties(TPropertyBinder<TEffetClickSurIFControl>& b) {
    b.prop("IFControl", &TEffetClickSurIFControl::IFControl);
}

void TXalNotifyEventObject_LocalMousePositionInSender::BindProperties(
    TPropertyBinder<TXalNotifyEventObject_LocalMousePositionInSender>& b) {
    using C = TXalNotifyEventObject_LocalMousePositionInSender;
    b.prop("XalNotifyPositionEvent", &C::XalNotifyPositionEvent);
    b.prop("XalValueModificator", &C::XalValueModificator);
}

// ---------------------------------------------------------------------------------------------
// Graphic models

namespace {
// The object's own resources, not the object: a resource list releases what it holds, and the
// effects and looks are the database's.
void AddRessource(TNewList* list, TSuperXalObject* o) {
    // Null is accepted on both sides, so callers can pass optional effects straight from their
    // fields.
    if (list && o) EnumRessourcesIfAny(o, list);
}

// The look an auto-build description makes under the placement node, else the node itself.
TMobile* BuildLook(TGraphicCaracAutoBuild* build, TMobile* son) {
    // A missing description and a build that returns nothing both fall back to the placement node,
    // so the caller gets a usable look whenever son is one.
    if (!build) return son;
    TMobile* look = build->BuildMobile(son);
    return look ? look : son;
}
}  // namespace

void TIFGraphicModel::ReportError(const std::string& message) const {
    ShowAbortIgnoreError("Erreur dans le IFGraphicModel [" + GetQDLName(this) + "] de type [" + ClassName() + "]\r\n" +
                         message);
}

void TIFGraphicModelWithEffetMouseIn::FillRessourceList(TNewList* list) { AddRessource(list, EffetMouseIn); }

void TIFGraphicModelWithEffetMouseIn::ApplyEffetMouseIn(TXalWinControl* control) const {
    // This reads the machine already attached to the control, so it must run after the machine is
    // created. A control with no machine, or with one of another kind, is left untouched.
    if (auto* m = dynamic_cast<TXalWinControlStateMachineGeneric*>(control->GetStateMachine()))
        m->SetEffetMouseIn(EffetMouseIn);
}

TMobile* TIFGraphicModel_Panel::AdaptMobileSon(TMobile* son) { return BuildLook(GraphicCaracAutoBuild, son); }

void TIFGraphicModel_Panel::AfterControlCreated(TXalWinControl* control) {
    // A panel uses the flat button's machine with its four state effects (disable, flat, up, down)
    // left null; what remains is the shortcuts and the click effect.
    TXalWinControlStateMachine_BoutonPlat::CreateBoutonPlat(control, Raccourcis, nullptr, nullptr, nullptr, nullptr,
                                                            EffetClick);
    ApplyEffetMouseIn(control);
}

void TIFGraphicModel_Panel::FillRessourceList(TNewList* list) {
    TIFGraphicModelWithEffetMouseIn::FillRessourceList(list);
    AddRessource(list, GraphicCaracAutoBuild);
    AddRessource(list, EffetClick);
}

void TIFGraphicModel_BoutonPlat::XalLoaded() {
    TIFGraphicModel_Panel::XalLoaded();
    // The three state effects go together: none or all. With EffetUp alone set, two errors are
    // reported, one for EffetPlat and one for EffetDown. EffetDisable is optional and not checked.
    if (!EffetPlat && !EffetUp && !EffetDown) return;
    if (!EffetPlat) ReportError("EffetPlat est nil alors qu'EffetUp<> nil ou EffetDown <> nil");
    if (!EffetUp) ReportError("EffetUp est nil alors qu'EffetPlat<> nil ou EffetDown <> nil");
    if (!EffetDown) ReportError("EffetDown est nil alors qu'EffetUp<> nil ou EffetPlat <> nil");
}

void TIFGraphicModel_BoutonPlat::AfterControlCreated(TXalWinControl* control) {
    // EffetPlat decides for the whole button: without it no machine is made here, so the
    // shortcuts, the click effect and the mouse-in effect are not installed either.
    if (!EffetPlat) return;
    TXalWinControlStateMachine_BoutonPlat::CreateBoutonPlat(control, Raccourcis, EffetDisable, EffetPlat, EffetUp,
                                                            EffetDown, EffetClick);
    ApplyEffetMouseIn(control);
}

void TIFGraphicModel_BoutonPlat::FillRessourceList(TNewList* list) {
    TIFGraphicModel_Panel::FillRessourceList(list);
    AddRessource(list, EffetDisable);
    AddRessource(list, EffetPlat);
    AddRessource(list, EffetUp);
    AddRessource(list, EffetDown);
}

void TIFGraphicModel_CheckBouton::AfterControlCreated(TXalWinControl* control) {
    // Unlike the flat button, the check box gets its machine whether or not EffetPlat is set.
    TXalWinControlStateMachine_CheckBouton::CreateCheckBouton(control, Raccourcis, EffetDisable, EffetPlat, EffetUp,
                                                              EffetDown, EffetClick, EffetOnChecked,
                                                              AutomateInfoForCheckBox);
    ApplyEffetMouseIn(control);
}

void TIFGraphicModel_CheckBouton::FillRessourceList(TNewList* list) {
    TIFGraphicModel_BoutonPlat::FillRessourceList(list);
    AddRessource(list, EffetOnChecked);
}

void TIFGraphicModel_OneClickOnLand::AfterControlCreated(TXalWinControl* control) {
    TXalWinControlStateMachine_OneClickOnLand::CreateOneClickOnLand(control, OnActivateList, EffetOnActivate,
                                                                    OnEnableList, OnDisableList, OnLeftClickList,
                                                                    OnRightClickList);
    ApplyEffetMouseIn(control);
}

void TIFGraphicModel_NBFils::AfterControlCreated(TXalWinControl* control) {
    TXalWinControlStateMachine_NbFils::CreateNbFils(control, Effet0Fils, Effet1Fils, Effet2FilsEtPlus);
    ApplyEffetMouseIn(control);
}

TMobile* TIFGraphicModelEdit::AdaptMobileSon(TMobile* son) { return BuildLook(GraphicCaracAutoBuild, son); }

void TIFGraphicModelEdit::AfterControlCreated(TXalWinControl* control) {
    // The edit box's code is reached through a slot, so this file does not depend on it. While the
    // slot is empty the control is created without an edit machine.
    if (TEditMachineFactory f = EditMachineFactory()) f(this, control);
}

TIFGraphicModelEdit::TEditMachineFactory& TIFGraphicModelEdit::EditMachineFactory() {
    // Filled once at start-up by the edit box; a slot of code, not state.
    static TEditMachineFactory factory = nullptr;
    // Returned by reference so that the edit box can assign the slot through the same function
    // that reads it.
    return factory;
}

// ---------------------------------------------------------------------------------------------
// TIFControl

void TIFControl::ReportError(const std::string& message) const {
    ShowAbortIgnoreError("Erreur dans le IFControl [" + GetQDLName(this) + "] de type [" + ClassName() + "]\r\n" +
                         message);
}

void TIFControl::XalLoaded() {
    TSuperXalObject::XalLoaded();
    if (OnClickList) {
        // Bad entries are reported with their zero-based index but stay in the list; loading goes
        // on.
        for (int i = 0; i < OnClickList->GetCount(); ++i) {
            TSuperXalObject* e = OnClickList->GetItem(i);
            if (!e)
                ReportError("OnClickList[" + std::to_string(i) + "] est nil");
            else if (!dynamic_cast<TXalNotifyEventObject*>(e))
                ReportError("OnClickList[" + std::to_string(i) + "] n'est pas du bon type [" + e->ClassName() +
                            "] (TXalNotifyEventObject attendu)");
        }
    }
    // The conflict is only reported. Instantiate would still pass ParamObject at creation and then
    // call UseSelfAsParamObject on the control.
    if (ParamObject && XalWinControlIsParamObject)
        ReportError("La définition d'un ParamObject et de  XalWinControlIsParamObject= true s'exlue mutuellement");
    // The event keeps a callback bound to this definition, which ReleaseResources must detach
    // again.
    if (HiddenMiseAJourEvent)
        HiddenMiseAJourEvent->SetEvent(TXalNotifyEvent::Of<&TIFControl::OnHiddenMiseAJour>(this));
    if (EnableMiseAJourEvent)
        EnableMiseAJourEvent->SetEvent(TXalNotifyEvent::Of<&TIFControl::OnEnableMiseAJour>(this));
}

void TIFControl::ReleaseResources() {
    // The controls outlive no definition: the list only forgets them.
    XalFreeAndNil(FInstances);
    // The events are separate objects that data may share by name, so they can outlive this
    // definition; a callback left in place would then reach a freed object.
    if (HiddenMiseAJourEvent) HiddenMiseAJourEvent->SetEvent({});
    if (EnableMiseAJourEvent) EnableMiseAJourEvent->SetEvent({});
    TSuperXalObject::ReleaseResources();
}

TKillableList* TIFControl::GetInstanceList() {
    // Made on first use, so FInstances stays null for a definition that nobody has instantiated or
    // asked about.
    if (!FInstances) FInstances = XalNew<TKillableList>();
    return FInstances;
}

TXalWinControl* TIFControl::CreateWinControl(TXalWinControl* parent, TMobile* geometric, TMobile* look) {
    // A definition's own ParamObject wins; otherwise the parent control's is inherited, down
    // through as many levels as leave it unset. A root without one gets null.
    TSuperXalObject* param = ParamObject ? ParamObject : (parent ? parent->GetParamObject() : nullptr);
    return TXalWinControl::New(parent, param, geometric, look, UseClipper);
}

// Returns null without a parent mobile or when the definition is already being instantiated. The
// new control is not added to the instance list here; InstantiateChild and InstantiateRoot do
// that, so other callers must record it themselves if updates are to reach it.
TXalWinControl* TIFControl::Instantiate(TXalWinControl* parent, TMobile* parentMobile) {
    if (!parentMobile) return nullptr;
    // The flag is still set only when a definition is reached again from inside its own
    // construction, which would otherwise recurse without end. Using the same definition several
    // times one after another is allowed, because the flag is cleared at the end.
    if (FInstantiating) {
        ReportError("Le IFControl se contient lui-meme (IFControlList ou Modele) : instance refusee");
        return nullptr;
    }
    // There is no return between here and the reset below. An early exit added in between must
    // clear the flag, or the definition would refuse later instances.
    FInstantiating = true;
    TMobile* son = UseClipper ? parentMobile->CreateSon(TMobileSonTriangleExportFilterClipper::StaticClass())
                              : parentMobile->CreateSon<TMobileSonGeometric2D>();
    TXalWinControl* control;
    if (GraphicModel) {
        // The control receives two nodes: son carries its placement, look is what the model built
        // under it, or son again when it built nothing. The model's second call needs the finished
        // control, since it attaches the state machine to it.
        TMobile* look = GraphicModel->AdaptMobileSon(son);
        control = CreateWinControl(parent, son, look);
        GraphicModel->AfterControlCreated(control);
    } else {
        control = CreateWinControl(parent, son, son);
    }
    // This comes before the accessors and the children because both read the control's param
    // object; done later, they would work with the inherited one.
    if (XalWinControlIsParamObject) control->UseSelfAsParamObject();
    control->SetDesiredPosition(X, Y, 0);
    control->SetLocal_Width(Width);
    control->SetLocal_Height(Height);
    control->SetLocal_PropCentreX(PropCentreX);
    control->SetLocal_PropCentreY(PropCentreY);
    if (EnableAccesseur) {
        control->SetEnableAccesseur(EnableAccesseur);
        // The accessor is also evaluated at once, so the control starts in the right state without
        // waiting for an update event. The answer is inverted because it means enabled while
        // SetDisable takes the opposite.
        control->SetDisable(!EnableAccesseur->GetBoolean(control->GetParamObject()));
    }
    // An accessor overrides the fixed Hidden value: with Hidden true and an accessor that answers
    // false, the control starts visible.
    if (HiddenAccesseur) {
        control->SetHiddenAccesseur(HiddenAccesseur);
        control->SetHidden(HiddenAccesseur->GetBoolean(control->GetParamObject()));
    } else if (Hidden) {
        control->SetHidden(true);
    }
    control->SetAlignement(Alignement);
    control->SetOnClickList(OnClickList);
    if (AddInDatabase)
        if (TQDLDatabase* db = TQDLDatabase::Global()) db->AddObject(DatabaseControlName(), control);
    // Children come last, since they take their param object from this control and hang under its
    // geometric mobile.
    InstantiateChildren(control);
    FInstantiating = false;
    return control;
}

void TIFControl::InstantiateChildren(TXalWinControl* control) {
    if (!IFControlList) return;
    // IsGone is tested again before each child, so the loop stops as soon as the control has gone
    // during construction. Null entries and entries of another type are skipped.
    for (int i = 0; i < IFControlList->GetCount() && !control->IsGone(); ++i)
        if (auto* child = dynamic_cast<TIFControl*>(IFControlList->GetItem(i))) InstantiateChild(child, control);
}

TXalWinControl* TIFControl::InstantiateChild(TIFControl* child, TXalWinControl* parent) {
    // The child hangs under the parent's placement node and not under its look.
    TXalWinControl* c = child->Instantiate(parent, parent->GetMobileGeometric());
    // The instance goes into the child definition's list, not the parent's, because update events
    // and clicks are addressed to the child's own definition.
    if (c) child->GetInstanceList()->AddLast(c);
    return c;
}

TXalWinControl* TIFControl::InstantiateRoot(TMobile* mobile) {
    // A root has no parent to inherit from, so its param object is the definition's own or null.
    TXalWinControl* c = Instantiate(nullptr, mobile);
    if (c) GetInstanceList()->AddLast(c);
    return c;
}

void TIFControl::FillRessourceList(TNewList* list) {
    // The same guard as in Instantiate: a definition met again while its own children are being
    // listed is reported and skipped, which ends the recursion.
    if (FListing) {
        ReportError("Le IFControl se contient lui-meme (IFControlList ou Modele) : ressources ignorees");
        return;
    }
    FListing = true;
    if (GraphicModel) GraphicModel->FillRessourceList(list);
    if (IFControlList)
        for (int i = 0; i < IFControlList->GetCount(); ++i)
            if (auto* child = dynamic_cast<TIFControl*>(IFControlList->GetItem(i))) child->FillRessourceList(list);
    FListing = false;
}

std::string TIFControl::DatabaseControlName() const {
    const std::string name = GetQDLName(this);
    // A name such as menus/main/Map gives XalWinControl/Map, and a name without a slash is used
    // whole. Definitions with the same last part therefore share one key.
    const size_t slash = name.find_last_of('/');
    return "XalWinControl/" + (slash == std::string::npos ? name : name.substr(slash + 1));
}

TXalWinControl* TIFControl::FindDatabaseControl() {
    // Instantiate files the control only when AddInDatabase is set, so without it a lookup could
    // not find this definition's control.
    if (!AddInDatabase) return nullptr;
    TQDLDatabase* db = TQDLDatabase::Global();
    if (!db) return nullptr;
    // Asked every turn (the minimap's control): the name is made once the control is filed
    // under its own, which a data object keeps.
    if (!IsInQDLDatabase()) return dynamic_cast<TXalWinControl*>(db->FindObject(DatabaseControlName()));
    if (FDatabaseControlName.empty()) FDatabaseControlName = DatabaseControlName();
    return dynamic_cast<TXalWinControl*>(db->FindObject(FDatabaseControlName));
}

void TIFControl::CollectMobiles(TNewList* mobiles, TNewList* orders) {
    TKillableList* list = GetInstanceList();
    for (list->First(); !list->IsDone(); list->Next()) {
        auto* c = static_cast<TXalWinControl*>(list->GetCurrent());
        TMobile* m = c->GetMobile();
        // A control without a mobile is skipped for both lists, so their additions stay in step:
        // the nth order added belongs to the nth mobile added. Either list may be null when the
        // caller wants just the other.
        if (!m) continue;
        if (mobiles) mobiles->Add(m);
        if (orders) orders->Add(m->GetOrderCerveau());
    }
}

namespace {
// Each live instance, the walk stopping when the list dies with its definition.
template <class F> void ForEachInstance(TKillableList* list, F f) {
    // A null list means that no instance was ever recorded, so there is nothing to visit.
    if (!list) return;
    for (list->First(); !list->IsDone(); list->Next()) f(static_cast<TXalWinControl*>(list->GetCurrent()));
}
}  // namespace

void TIFControl::OnHiddenMiseAJour(TSuperXalObject*, int32_t) {
    ForEachInstance(FInstances, [](TXalWinControl* c) {
        // The accessor is read from the control, and a control without one keeps its current
        // state. Hidden set as a fixed value is thus not touched by the event.
        if (TXalValueAccesseur* a = c->GetHiddenAccesseur()) c->SetHidden(a->GetBoolean(c));
    });
}

void TIFControl::OnEnableMiseAJour(TSuperXalObject*, int32_t) {
    ForEachInstance(FInstances, [](TXalWinControl* c) {
        // The answer is inverted as in Instantiate, where true also means enabled.
        if (TXalValueAccesseur* a = c->GetEnableAccesseur()) c->SetDisable(!a->GetBoolean(c));
    });
}

float TIFControl::GetMinimapWidth() {
    TXalWinControl* c = FindDatabaseControl();
    // A size of 0 tells the caller that no control is filed.
    return c ? c->GetLocal_Width() : 0;
}

float TIFControl::GetMinimapHeight() {
    TXalWinControl* c = FindDatabaseControl();
    return c ? c->GetLocal_Height() : 0;
}

TMobile* TIFControl::GetMinimapMobile() {
    TXalWinControl* c = FindDatabaseControl();
    // The mobile is given only while the control is visible, whereas the width and height above
    // are answered for a hidden one too.
    return c && c->IsVisible() ? c->GetMobileGeometric() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Special definitions

TIFControlFactories& IFControlFactories() {
    // Slots of code filled once at start-up by the controls' own library.
    static TIFControlFactories factories;
    // A local static is constructed on first call, so code that fills slots during start-up does
    // not depend on the initialisation order of other files.
    return factories;
}

void TIFControlWithModele::FillRessourceList(TNewList* list) {
    TIFControl::FillRessourceList(list);
    if (Modele && Modele != this) Modele->FillRessourceList(list);
}

namespace {
TXalWinControl* MadeBy(TIFControlFactories::TFactory f, TIFControl* d, TXalWinControl* parent, TMobile* geometric,
                       TMobile* look) {
    // An empty slot gives null, the same answer as a factory that declines.
    return f ? f(d, parent, geometric, look) : nullptr;
}
}  // namespace

// Writes one CreateWinControl override per special class: the factory in the named slot is tried
// first, and a null result falls back to the plain control. The rest of Instantiate then treats
// both kinds alike.
#define XAL_IF_FACTORY(CLASS, SLOT)                                                                      \
    TXalWinControl* CLASS::CreateWinControl(TXalWinControl* parent, TMobile* geometric, TMobile* look) { \
        if (TXalWinControl* c = MadeBy(IFControlFactories().SLOT, this, parent, geometric, look)) return c; \
        return TIFControl::CreateWinControl(parent, geometric, look);                                   \
    }
XAL_IF_FACTORY(TIFControlForWarp, Warp)
XAL_IF_FACTORY(TIFControlForTransport, Transport)
XAL_IF_FACTORY(TIFControlForDropZone, DropZone)
XAL_IF_FACTORY(TIFControlForSelection, Selection)
XAL_IF_FACTORY(TIFControl_SpecialAptitudeSkullRing, SkullRing)
#undef XAL_IF_FACTORY

// ---------------------------------------------------------------------------------------------
// TIFNewFrame

void TIFNewFrame::XalLoaded() {
    TSuperXalObject::XalLoaded();
    // After loading there is a list in either case, so users of the frame can walk
    // IFControlDebugList alone. A list made here holds at most IFControlDebug, and FOwnsDebugList
    // records that it must be freed here. A list supplied by data is left as it is, without adding
    // IFControlDebug to it.
    if (!IFControlDebugList) {
        IFControlDebugList = XalNew<TNewList>();
        FOwnsDebugList = true;
        if (IFControlDebug) IFControlDebugList->Add(IFControlDebug);
    }
    // Written as a negated comparison so that a NaN size is reported too.
    if (!(ResolutionCibleWMin > 0) || !(ResolutionCibleHMin > 0))
        ShowDataError(this, "ResolutionCibleWMin et ResolutionCibleHMin doivent etre > 0 (ResolutionCibleWMin=" +
                                std::to_string(ResolutionCibleWMin) +
                                ", ResolutionCibleHMin=" + std::to_string(ResolutionCibleHMin) + ")");
}

void TIFNewFrame::ReleaseResources() {
    // The menus' frames go with their namespace: the scene must not open them again.
    if (TXalGraphicScene_Interface2D* scene = InterfaceScene()) scene->ForgetFrame(this);
    // The list made here refers to IFControlDebug, which the property releases.
    if (FOwnsDebugList) {
        IFControlDebugList->Clear();
        XalFreeAndNil(IFControlDebugList);
    }
    TSuperXalObject::ReleaseResources();
}

void TIFNewFrame::EnumerateRessources(TNewList* list) {
    if (IFControl) IFControl->FillRessourceList(list);
    if (IFControlDebug) IFControlDebug->FillRessourceList(list);
    // IFControlDebug was listed just above and may also be in this list, so it is skipped here to
    // avoid listing its resources twice.
    if (IFControlDebugList)
        for (int i = 0; i < IFControlDebugList->GetCount(); ++i)
            if (auto* d = dynamic_cast<TIFControl*>(IFControlDebugList->GetItem(i)); d && d != IFControlDebug)
                d->FillRessourceList(list);
}

float TIFNewFrame::ScaleFor(float viewportWidth, float viewportHeight) const {
    if (!(ResolutionCibleWMin > 0) || !(ResolutionCibleHMin > 0)) return 1.0f;
    // The smaller ratio wins so that the target area fits in both directions. For a 1600 by 900
    // viewport and an 800 by 600 target the ratios are 2 and 1.5, and the scale is 1.5.
    const float s = std::min(viewportHeight / ResolutionCibleHMin, viewportWidth / ResolutionCibleWMin);
    // An empty viewport gives 0, which would collapse the interface; zero, negative and non-finite
    // results become 1.
    return s > 0 && std::isfinite(s) ? s : 1.0f;
}

// ---------------------------------------------------------------------------------------------
// Effects and events

void TEffetClickSurIFControl::XalLoaded() {
    TEffetDescriptor_EffetInstantane::XalLoaded();
    if (!IFControl) ReportLoadError("IFControl n'est pas defini");
}

void TEffetClickSurIFControl::Execute(TContainerOrder* order) {
    TEffetDescriptor_EffetInstantane::Execute(order);
    // XalLoaded has already reported the missing control, so execution passes over it quietly.
    if (!IFControl) return;
    // The click goes to the recorded instances of the definition, however many there are; with
    // none it does nothing.
    ForEachInstance(IFControl->GetInstanceList(), [](TXalWinControl* c) { c->Click(); });
}

void TXalNotifyEventObject_LocalMousePositionInSender::Notify(TSuperXalObject* sender, int32_t) {
    auto* control = dynamic_cast<TXalWinControl*>(sender);
    TVirtualUserInputState* state = CurrentUserInputState();
    // The sender may be another kind of object or a control that has already gone; in both cases
    // nothing is sent.
    if (!control || control->IsGone() || !state || !XalNotifyPositionEvent) return;
    TD3DVector mouse;
    state->GetMousePosition(mouse);
    // The modifier works on control-local coordinates, so the conversion from screen position has
    // to come first.
    TD3DVector p = control->ScreenToLocal(mouse);
    if (XalValueModificator) p = XalValueModificator->ApplyVector(p, control);
    XalNotifyPositionEvent->Notify(control, p);
}

TMobile* InterfaceControlMobile(TSuperXalObject* control) {
    auto* c = dynamic_cast<TXalWinControl*>(control);
    // The cast turns null and objects of other types into null, so callers can pass whatever
    // object they hold.
    return c && !c->IsGone() ? c->GetMobile() : nullptr;
}
