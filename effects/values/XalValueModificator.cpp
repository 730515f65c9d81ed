/*
 * Runs integers, floats, strings, booleans and vectors through a tree of modificators. Each Apply
 * method takes the same path: return at once if this node is already running, mark it busy, then
 * feed the pre result into the node's own Modify method and that result into the post subtree. The
 * types share one busy flag, so a node busy with one type also passes the others through
 * unchanged.
 */
#include "effects/values/XalValueModificator.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalValueModificator)
void TXalValueModificator::BindProperties(TPropertyBinder<TXalValueModificator>& b) {
    b.prop("PreModificator", &TXalValueModificator::PreModificator);
    b.prop("PostModificator", &TXalValueModificator::PostModificator);
}

void TXalValueModificator::EnumerateRessources(TNewList* list) {
    EnumRessources(PreModificator, list);
    EnumRessources(PostModificator, list);
}

namespace {

// Marks the modificator busy for the run of its chain, exceptions included.
class TApplyingMark {
public:
    explicit TApplyingMark(bool& flag) : FFlag(flag) { FFlag = true; }
    // Clears the flag instead of restoring an earlier state, which works because callers create
    // the mark only after seeing the flag false.
    ~TApplyingMark() { FFlag = false; }
    TApplyingMark(const TApplyingMark&) = delete;
    TApplyingMark& operator=(const TApplyingMark&) = delete;

private:
    bool& FFlag;
};

}  // namespace

// With a pre-modificator adding 2, a node multiplying by 3 and a post-modificator adding 1, 5
// becomes 7, then 21, then 22. If the post-modificator were the node itself, the inner call would
// return 21 unchanged.
int32_t TXalValueModificator::ApplyInteger(int32_t value, TSuperXalObject* param) {
    if (FApplying) return value;
    TApplyingMark mark(FApplying);
    if (PreModificator) value = PreModificator->ApplyInteger(value, param);
    value = ModifyInteger(value, param);
    if (PostModificator) value = PostModificator->ApplyInteger(value, param);
    return value;
}

float TXalValueModificator::ApplySingle(TSuperXalObject* param, float value) {
    if (FApplying) return value;
    TApplyingMark mark(FApplying);
    if (PreModificator) value = PreModificator->ApplySingle(param, value);
    value = ModifySingle(param, value);
    if (PostModificator) value = PostModificator->ApplySingle(param, value);
    return value;
}

std::string TXalValueModificator::ApplyString(const std::string& text, TSuperXalObject* param) {
    if (FApplying) return text;
    TApplyingMark mark(FApplying);
    std::string value = PreModificator ? PreModificator->ApplyString(text, param) : text;
    // A separate output, so that an override can write it while still reading its input.
    std::string own;
    ModifyString(value, param, own);
    return PostModificator ? PostModificator->ApplyString(own, param) : own;
}

bool TXalValueModificator::ApplyBoolean(bool value, TSuperXalObject* param) {
    if (FApplying) return value;
    TApplyingMark mark(FApplying);
    if (PreModificator) value = PreModificator->ApplyBoolean(value, param);
    value = ModifyBoolean(value, param);
    if (PostModificator) value = PostModificator->ApplyBoolean(value, param);
    return value;
}

TD3DVector TXalValueModificator::ApplyVector(const TD3DVector& value, TSuperXalObject* control) {
    if (FApplying) return value;
    TApplyingMark mark(FApplying);
    TD3DVector v = PreModificator ? PreModificator->ApplyVector(value, control) : value;
    TD3DVector own;
    ModifyVector(v, control, own);
    return PostModificator ? PostModificator->ApplyVector(own, control) : own;
}
