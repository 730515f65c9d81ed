#pragma once
// A data-described transformation of a value (scale, offset, clamp, format). A modificator may
// have a pre- and a post-modificator, each a whole chain itself: applying one runs the pre
// subtree, then the node's own change, then the post subtree.

#include <string>

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"

class TXalValueModificator : public TSuperXalObject, public IIXalRessourceEnumerable {
    XAL_CLASS(TXalValueModificator, TSuperXalObject)
public:
    // The node's own change of each type: the identity (or a copy) here.
    virtual int32_t ModifyInteger(int32_t value, TSuperXalObject* param) { (void)param; return value; }
    virtual float ModifySingle(TSuperXalObject* param, float value) { (void)param; return value; }
    virtual long double ModifyExtended(long double value) { return value; }
    virtual void ModifyString(const std::string& text, TSuperXalObject* param, std::string& out) {
        (void)param;
        out = text;
    }
    virtual bool ModifyBoolean(bool value, TSuperXalObject* param) { (void)param; return value; }
    virtual void ModifyMatrix(const TD3DMatrix& in, TD3DMatrix& out) { out = in; }
    virtual void ModifyVector(const TD3DVector& in, TSuperXalObject* control, TD3DVector& out) {
        (void)control;
        out = in;
    }
    virtual TSuperXalObject* ModifyObject(TSuperXalObject* object) { return object; }
    // The resources of the pre- and post-modificators.
    void EnumerateRessources(TNewList* list) override;

    // Whole chains. A modificator met again while its own chain runs (a loop in the data)
    // leaves the value as it is.
    int32_t ApplyInteger(int32_t value, TSuperXalObject* param);
    float ApplySingle(TSuperXalObject* param, float value);
    std::string ApplyString(const std::string& text, TSuperXalObject* param);
    bool ApplyBoolean(bool value, TSuperXalObject* param);
    TD3DVector ApplyVector(const TD3DVector& value, TSuperXalObject* control);

    bool IsApplying() const { return FApplying; }

    TXalValueModificator* PreModificator = nullptr;
    TXalValueModificator* PostModificator = nullptr;

private:
    bool FApplying = false;
};
