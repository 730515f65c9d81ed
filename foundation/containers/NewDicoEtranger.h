#pragma once
// Translation dictionaries: texts looked up by key in the dictionary chosen by the mother
// language (in which the keys were written) and the local language of the edition. Both the
// index and the dictionaries are data objects of the namespace "I18N".

#include <string>

#include "foundation/object/SuperXalObject.h"

class TNewList;
class TXalDico;

class TDicoEtrangerEntry : public TSuperXalObject {
    XAL_CLASS(TDicoEtrangerEntry, TSuperXalObject)
public:
    std::string LangueMere;
    std::string LangueLocale;
    std::string DicoQDLShortFilename;
};

class TDicoEtrangerIndex : public TSuperXalObject {
    XAL_CLASS(TDicoEtrangerIndex, TSuperXalObject)
public:
    void ReleaseResources() override;
    TNewList* GetDicoEtrangerEntryList() const { return FEntries; }
    // Owned; the previous list and its entries are released.
    void SetDicoEtrangerEntryList(TNewList* list);

private:
    TNewList* FEntries = nullptr;
};

class TNewDicoEtranger : public TSuperXalObject {
    XAL_CLASS(TNewDicoEtranger, TSuperXalObject)
public:
    // Both languages "DEV", unless created for loading.
    TNewDicoEtranger();
    // Picks the date format of the local language.
    void XalLoaded() override;
    void ReleaseResources() override;

    bool HasTranslation(const std::string& key);
    // Empty for an empty key; the translation (decoded from UTF-7 when the dictionary says so);
    // the key itself when it has none.
    virtual std::u16string Translate(const std::string& key);

    TXalDico* GetDicoTraduction() const { return FDicoTraduction; }
    // Owned; the previous dictionary and its values are released.
    void SetDicoTraduction(TXalDico* dico);
    const std::string& GetDateFormat() const { return FDateFormat; }

    std::string LangueLocale;
    std::string LangueMere;
    bool UseUTF7Encoding = false;

private:
    TXalDico* FDicoTraduction = nullptr;
    std::string FDateFormat = "dd/mm/yy";
};

// The file of the first entry for the two languages (compared without regard to the case of
// a to z); empty when none.
std::string FindDicoFile(const TDicoEtrangerIndex* index, const std::string& mother, const std::string& local);

// The dictionary every text lookup uses (nil until the multi-language start-up sets it).
TNewDicoEtranger* GetDicoEtranger();
void SetDicoEtranger(TNewDicoEtranger* dico);

// The translations are typed values of the data layer: their wide text is read through the
// foundation's import table (TranslationText).
