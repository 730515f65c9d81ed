#pragma once
// What the editor's rectangle selection shows its selection in: the property inspector's form
// model (position, caption, visibility and the objects it edits).

#include <string>
#include <vector>

#include "foundation/object/SuperXalObject.h"

class TSelectionPropertyPanel : public TSuperXalObject {
    XAL_CLASS(TSelectionPropertyPanel, TSuperXalObject)
public:
    // The objects the inspector edits together (none: it shows nothing).
    virtual void ShowComponents(const std::vector<TSuperXalObject*>& components) { Components = components; }
    virtual void SetCaption(const std::string& caption) { Caption = caption; }
    virtual void SetVisible(bool visible) { Visible = visible; }

    int Left = 0, Top = 0, Width = 0, Height = 0;
    std::string Caption;
    bool Visible = false;
    std::vector<TSuperXalObject*> Components;
};
