#pragma once
// The runtimes' stack of object pointers: the lexer's mode stack and the parser's elements.

#include <vector>

#include "foundation/object/SuperXalObject.h"

class SSStack : public TSuperXalObject {
    XAL_CLASS(SSStack, TSuperXalObject)
public:
    SSStack() { FItems.reserve(kGrowth); }

    // Grows by doubling, so a deep parse costs linear time.
    void Push(TSuperXalObject* o) { FItems.push_back(o); }
    // Forgets the top; never releases it.
    void Pop() { if (!FItems.empty()) FItems.pop_back(); }
    void PopMany(size_t n) { FItems.resize(n >= FItems.size() ? 0 : FItems.size() - n); }
    TSuperXalObject* Top() const { return FItems.empty() ? nullptr : FItems.back(); }
    TSuperXalObject* At(size_t i) const { return FItems[i]; }
    size_t Count() const { return FItems.size(); }
    void Clear() { FItems.clear(); }

private:
    static constexpr size_t kGrowth = 32;
    std::vector<TSuperXalObject*> FItems;
};
