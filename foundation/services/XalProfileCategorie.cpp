/*
 * Builds both category classes from their names. A mega-category name of one or two characters
 * gets an empty short name.
 */
#include "foundation/services/XalProfileCategorie.h"

XAL_IMPLEMENT_CLASS(TXalProfileMegaCategorie)
XAL_IMPLEMENT_CLASS(TXalProfileCategorie)

TXalProfileMegaCategorie::TXalProfileMegaCategorie(std::string name)
    : FName(std::move(name)), FShortName(FName.size() > 2 ? FName.substr(2) : std::string()) {}

TXalProfileCategorie::TXalProfileCategorie(std::string name, std::string code, TXalProfileMegaCategorie* mega)
    : FName(std::move(name)), FCode(std::move(code)), FMega(mega) {}
