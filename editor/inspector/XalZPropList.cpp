/*
 * Keeps pointers to the inspected objects without owning them and empties the grid at each change
 * or refresh, while the window class builds a form, a grid in it and an inspector over that grid.
 */
#include "editor/inspector/XalZPropList.h"

#include "platform/forms/Form.h"
#include "platform/forms/Views.h"

XAL_IMPLEMENT_CLASS(TXalZPropList)
XAL_IMPLEMENT_CLASS(TfmNewPropFrm)

void TXalZPropList::SetObject(TSuperXalObject* object) {
    FObjects.clear();
    if (object) FObjects.push_back(object);
    Refresh();
}

void TXalZPropList::SetObjects(const std::vector<TSuperXalObject*>& objects) {
    FObjects = objects;
    Refresh();
}

void TXalZPropList::Refresh() {
    if (FGrid) FGrid->Clear();
}

TfmNewPropFrm::TfmNewPropFrm() {
    FForm = new platform::forms::TForm("fmNewPropFrm", "Inspecteur");
    auto& grid = FForm->Add<platform::forms::TPropertyGrid>("XalZPropList");
    FList = new TXalZPropList(&grid);
}

TfmNewPropFrm::~TfmNewPropFrm() {
    // The inspector goes before the form because it points at the form's grid.
    delete FList;
    delete FForm;
}

void TfmNewPropFrm::InspectObject(TSuperXalObject* object) { FList->SetObject(object); }
