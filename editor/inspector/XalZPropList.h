#pragma once
// The property inspector: the published properties of one object, or those several objects have
// in common, shown in a property grid and edited in all of them; and the window that holds one.

#include <string>
#include <vector>

#include "foundation/object/SuperXalObject.h"

namespace platform::forms {
class TForm;
class TPropertyGrid;
}  // namespace platform::forms

class TXalZPropList : public TSuperXalObject {
    XAL_CLASS(TXalZPropList, TSuperXalObject)
public:
    TXalZPropList() = default;
    explicit TXalZPropList(platform::forms::TPropertyGrid* grid) : FGrid(grid) {}

    // One object (null: none), or the properties several have in common.
    virtual void SetObject(TSuperXalObject* object);
    virtual void SetObjects(const std::vector<TSuperXalObject*>& objects);
    const std::vector<TSuperXalObject*>& Objects() const { return FObjects; }
    // Reads the values shown again.
    virtual void Refresh();
    platform::forms::TPropertyGrid* Grid() const { return FGrid; }

protected:
    platform::forms::TPropertyGrid* FGrid = nullptr;
    std::vector<TSuperXalObject*> FObjects;
};

// A window of its own around one inspector.
class TfmNewPropFrm : public TSuperXalObject {
    XAL_CLASS(TfmNewPropFrm, TSuperXalObject)
public:
    TfmNewPropFrm();
    ~TfmNewPropFrm() override;
    virtual void InspectObject(TSuperXalObject* object);
    platform::forms::TForm& Form() const { return *FForm; }
    TXalZPropList* PropList() const { return FList; }

private:
    platform::forms::TForm* FForm = nullptr;
    TXalZPropList* FList = nullptr;
};
