#pragma once
// The property inspector: the published properties of one object, or those several objects have
// in common, shown in a property grid and edited in all of them; and the window that holds one.
//
// The grid does not own what it shows. Each object is watched: one released or killed while shown
// is dropped before anything reads it again (the next Refresh rebuilds without it, an edit on the
// stale rows is refused), and nested rows are read only while their holders still hold the values
// they were built on.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/object/SuperXalObject.h"

namespace platform::forms {
class TForm;
class TPropertyGrid;
class TPropertyRow;
class TEdit;
}  // namespace platform::forms

class TPropertyEditor;
class TPropertyEditorRegistry;

class TXalZPropList : public TSuperXalObject {
    XAL_CLASS(TXalZPropList, TSuperXalObject)
public:
    TXalZPropList();
    // Takes the grid's OnEdit, OnEllipsis and OnChange; release the list before the grid goes.
    explicit TXalZPropList(platform::forms::TPropertyGrid* grid);
    ~TXalZPropList() override;
    void ReleaseResources() override;

    // One object (null: none), or the properties several have in common.
    virtual void SetObject(TSuperXalObject* object);
    virtual void SetObjects(const std::vector<TSuperXalObject*>& objects);
    // The objects inspected, in order (without those dropped at the last Refresh or edit).
    const std::vector<TSuperXalObject*>& Objects() const { return FObjects; }
    // Reads the values shown again; rebuilds the rows when objects went or the rows' shape changed.
    virtual void Refresh();
    platform::forms::TPropertyGrid* Grid() const { return FGrid; }

    void ClearObjects();
    // Ignored for an object already inspected or null.
    void AddObject(TSuperXalObject* object);
    // The object added last; null after ClearObjects or once it went.
    TSuperXalObject* CurrentObject() const { return FCurrent; }

    // The property kinds shown: bit (1 << kind) of TXalPropKind; every kind by default.
    static constexpr uint32_t kAllKinds = 0xFFFFFFFFu;
    uint32_t Filter() const { return FFilter; }
    void SetFilter(uint32_t filter);
    // Splitter between the name and value columns, in pixels.
    int Middle = 200;

    // Drops the objects released or killed since they were added; true when some went.
    bool DropGoneObjects();
    // The editor behind a row of the grid (null when none), and whether what it edits still stands.
    TPropertyEditor* EditorOf(const platform::forms::TPropertyRow& row) const;
    bool RowHolds(const platform::forms::TPropertyRow& row) const;
    // The editors' registry (the program's by default).
    void SetRegistry(const TPropertyEditorRegistry* registry) { FRegistry = registry; }

private:
    struct TNode;
    void BindGrid();
    void UnwatchAll();
    void Rebuild();
    void BuildNodes(std::vector<std::unique_ptr<TNode>>& out);
    void ReadValues();
    bool Holds(const TNode* node) const;
    bool Edited(platform::forms::TPropertyRow& row, const std::string& value);
    void EllipsisClicked(platform::forms::TPropertyRow& row);
    const TPropertyEditorRegistry& Registry() const;

    platform::forms::TPropertyGrid* FGrid = nullptr;
    std::vector<TSuperXalObject*> FObjects;
    TSuperXalObject* FCurrent = nullptr;
    uint32_t FFilter = kAllKinds;
    const TPropertyEditorRegistry* FRegistry = nullptr;
    std::vector<std::unique_ptr<TNode>> FNodes;
    bool FDestroying = false;
};

// A window of its own around one inspector.
class TfmNewPropFrm : public TSuperXalObject {
    XAL_CLASS(TfmNewPropFrm, TSuperXalObject)
public:
    TfmNewPropFrm();
    ~TfmNewPropFrm() override;
    void ReleaseResources() override;
    virtual void InspectObject(TSuperXalObject* object);
    virtual void InspectObjects(const std::vector<TSuperXalObject*>& objects);
    platform::forms::TForm& Form() const { return *FForm; }
    TXalZPropList* PropList() const { return FList; }
    // The name of the object inspected ("<Plusieurs objets>" for several).
    const std::string& InspectedName() const;

private:
    platform::forms::TForm* FForm = nullptr;
    platform::forms::TEdit* FNameEdit = nullptr;
    TXalZPropList* FList = nullptr;
};
