#pragma once
// The five selection levels, most preferred first: small friendly soldiers, big friendly
// soldiers, friendly buildings, decors, enemies. A rectangle or a click keeps only the most
// preferred level it meets. Friendly means allied to the player's camp, or any camp while
// "-UltraControl" is on or while the match has no player's camp yet (enemies then are never a
// level of their own).

#include "foundation/object/SuperXalObject.h"

class TunitBalise;
class TSoldatCarac;

class TGroupeNiveauDeSelection : public TSuperXalObject {
    XAL_CLASS(TGroupeNiveauDeSelection, TSuperXalObject)
public:
    virtual bool Accepts(TunitBalise* unit) { (void)unit; return false; }

    // The soldier characteristics of the unit's type (nil when it has none).
    static TSoldatCarac* CaracOf(TunitBalise* unit);
    // A warrior's formation footprint; 1 for any other unit.
    static int32_t FootprintOf(TunitBalise* unit);
    static bool IsFriendly(TunitBalise* unit);
    static bool UltraControl();
    // "-UltraControl", or no camp is the player's: every camp is commanded as his.
    static bool EveryCampFriendly();
};

class TGroupeNiveauDeSelection_SoldatAmisPetit : public TGroupeNiveauDeSelection {
    XAL_CLASS(TGroupeNiveauDeSelection_SoldatAmisPetit, TGroupeNiveauDeSelection)
public:
    bool Accepts(TunitBalise* unit) override;
};

class TGroupeNiveauDeSelection_SoldatAmisGros : public TGroupeNiveauDeSelection {
    XAL_CLASS(TGroupeNiveauDeSelection_SoldatAmisGros, TGroupeNiveauDeSelection)
public:
    bool Accepts(TunitBalise* unit) override;
};

class TGroupeNiveauDeSelection_BatimentAmis : public TGroupeNiveauDeSelection {
    XAL_CLASS(TGroupeNiveauDeSelection_BatimentAmis, TGroupeNiveauDeSelection)
public:
    bool Accepts(TunitBalise* unit) override;
};

class TGroupeNiveauDeSelection_Decors : public TGroupeNiveauDeSelection {
    XAL_CLASS(TGroupeNiveauDeSelection_Decors, TGroupeNiveauDeSelection)
public:
    bool Accepts(TunitBalise* unit) override;
};

class TGroupeNiveauDeSelection_Ennemis : public TGroupeNiveauDeSelection {
    XAL_CLASS(TGroupeNiveauDeSelection_Ennemis, TGroupeNiveauDeSelection)
public:
    bool Accepts(TunitBalise* unit) override;
};
