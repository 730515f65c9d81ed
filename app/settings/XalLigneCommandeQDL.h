#pragma once
// What a configuration file describes: option names and their values, e.g.
//   object Config : TXalLigneCommandeQDL Dico = MAP[('-Editor', 1), ('-langue', 'FR')] end

#include "foundation/object/SuperXalObject.h"

class TXalDico;

class TXalLigneCommandeQDL : public TSuperXalObject {
    XAL_CLASS(TXalLigneCommandeQDL, TSuperXalObject)
public:
    void ReleaseResources() override;
    TXalDico* FDico = nullptr;
};
