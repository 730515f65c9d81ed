/*
 * Two linked record types: a mega-category keeps a list of categories, and each category holds a
 * pointer back. The category constructor sets only the back pointer, so the list side needs its
 * own AddCategorie call.
 */
#pragma once
// The profile categories shown by the inspector, grouped in mega-categories; created once by
// InitProfileCategories.

#include <string>
#include <vector>

#include "foundation/object/SuperXalObject.h"

class TXalProfileCategorie;

class TXalProfileMegaCategorie : public TSuperXalObject {
    XAL_CLASS(TXalProfileMegaCategorie, TSuperXalObject)
public:
    TXalProfileMegaCategorie() = default;
    explicit TXalProfileMegaCategorie(std::string name);
    const std::string& GetName() const { return FName; }
    // The name from its third character on ("A_Importants" -> "Importants").
    const std::string& GetShortName() const { return FShortName; }
    const std::vector<TXalProfileCategorie*>& Categories() const { return FCategories; }
    // Neither checks for duplicates nor touches the category's own FMega.
    void AddCategorie(TXalProfileCategorie* c) { FCategories.push_back(c); }

private:
    // Keep this declared before FShortName: the constructor moves its argument in here first and
    // then cuts the short name from this field.
    std::string FName;
    std::string FShortName;
    // Plain pointers in the order added; this class does not release them.
    std::vector<TXalProfileCategorie*> FCategories;
};

class TXalProfileCategorie : public TSuperXalObject {
    XAL_CLASS(TXalProfileCategorie, TSuperXalObject)
public:
    TXalProfileCategorie() = default;
    TXalProfileCategorie(std::string name, std::string code, TXalProfileMegaCategorie* mega);
    const std::string& GetName() const { return FName; }
    const std::string& GetCode() const { return FCode; }
    TXalProfileMegaCategorie* GetMegaCategorie() const { return FMega; }

private:
    std::string FName;
    std::string FCode;
    TXalProfileMegaCategorie* FMega = nullptr;
};
