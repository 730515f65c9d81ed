#pragma once
// A terminal layer whose objects are given in world coordinates: the world transform is the
// identity while it draws.

#include "render/core/layers/CalqueIM.h"

class TCalqueIMTerminal_Identity : public TCalqueIMTerminal {
    XAL_CLASS(TCalqueIMTerminal_Identity, TCalqueIMTerminal)
public:
    TCalqueIMTerminal_Identity(TCalqueIM* owner, const std::string& name) : TCalqueIMTerminal(owner, name) {}
    void Draw() override;
};
