#pragma once
// Loading the foreign-language dictionaries: the index lists a dictionary file for each pair
// of languages (the mother language the keys are written in, the local language of the
// edition); both the index and the dictionaries load into the namespace "I18N".

#include <string>

class TDicoEtrangerIndex;
class TSuperXalObject;
class TNewDicoEtranger;

// Loads the file into "I18N" and answers "I18N/DicoEtrangerIndex"; nil when the file does not
// define it.
TDicoEtrangerIndex* LoadDicoEtrangerIndex(const std::string& file);
// Loads the file into "I18N" and answers "I18N/DicoEtranger"; nil when the file does not define it.
TNewDicoEtranger* LoadDicoEtranger(const std::string& file);
// The data name of an index entry's dictionary: a bare file name lives beside the index.
std::string DicoFileBesideIndex(const std::string& indexFile, const std::string& dicoFile);
// The whole start-up: the index, the entry for the two languages, its dictionary, which
// becomes the global one. Nil (and no global dictionary) when no entry has the pair.
TNewDicoEtranger* LoadForeignLanguage(const std::string& indexFile, const std::string& mother, const std::string& local);
// The wide text of a translation, a typed value of the data language (empty for anything
// else): the dictionaries' reader.
std::u16string TranslationTextOfValue(TSuperXalObject* value);
