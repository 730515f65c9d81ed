/*
 * Looks up translated texts and finds the dictionary file for a pair of languages. An index object
 * lists the files, while a dictionary object maps keys to value objects, whose text comes from an
 * installed reader function and is then decoded from UTF-7 if the dictionary asks for it. One
 * global pointer names the current dictionary without owning it, and releasing that dictionary
 * clears the pointer.
 */
#include "foundation/containers/NewDicoEtranger.h"

#include "foundation/containers/NewList.h"
#include "foundation/text/WideStringList.h"
#include "foundation/containers/XalDico.h"
#include "foundation/object/XalException.h"
#include "foundation/text/XalUnicode.h"
#include "foundation/text/TextCase.h"
#include "foundation/services/FoundationImports.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TDicoEtrangerEntry)
void TDicoEtrangerEntry::BindProperties(TPropertyBinder<TDicoEtrangerEntry>& b) {
    b.prop("LangueMere", &TDicoEtrangerEntry::LangueMere);
    b.prop("LangueLocale", &TDicoEtrangerEntry::LangueLocale);
    b.prop("DicoQDLShortFilename", &TDicoEtrangerEntry::DicoQDLShortFilename);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TDicoEtrangerIndex)
void TDicoEtrangerIndex::BindProperties(TPropertyBinder<TDicoEtrangerIndex>& b) {
    b.prop("DicoEtrangerEntryList", &TDicoEtrangerIndex::GetDicoEtrangerEntryList,
           &TDicoEtrangerIndex::SetDicoEtrangerEntryList)
        .owned(TXalOwnership::OwnsBySetter)
        .items(TXalItemOwnership::Owns);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TNewDicoEtranger)
void TNewDicoEtranger::BindProperties(TPropertyBinder<TNewDicoEtranger>& b) {
    b.prop("LangueLocale", &TNewDicoEtranger::LangueLocale);
    b.prop("LangueMere", &TNewDicoEtranger::LangueMere);
    b.prop("UseUTF7Encoding", &TNewDicoEtranger::UseUTF7Encoding);
    b.prop("DicoTraduction", &TNewDicoEtranger::GetDicoTraduction, &TNewDicoEtranger::SetDicoTraduction)
        .owned(TXalOwnership::OwnsBySetter)
        .items(TXalItemOwnership::Owns);
}

namespace {
TNewDicoEtranger* gDico = nullptr;
}  // namespace

TNewDicoEtranger* GetDicoEtranger() { return gDico; }
void SetDicoEtranger(TNewDicoEtranger* dico) { gDico = dico; }

// ---- TDicoEtrangerIndex ----
void TDicoEtrangerIndex::SetDicoEtrangerEntryList(TNewList* list) {
    // Setting the list already held must do nothing, or the list would be freed and then stored
    // again.
    if (list == FEntries) return;
    XalFreeAndNil(FEntries);  // with the entries it owns
    FEntries = list;
}

void TDicoEtrangerIndex::ReleaseResources() {
    XalFreeAndNil(FEntries);  // with the entries it owns
    TSuperXalObject::ReleaseResources();
}

std::string FindDicoFile(const TDicoEtrangerIndex* index, const std::string& mother, const std::string& local) {
    TNewList* list = index ? index->GetDicoEtrangerEntryList() : nullptr;
    if (!list) return {};
    for (int i = 0; i < list->GetCount(); ++i) {
        // An item that is nil or of another class gives nil here and is passed over.
        auto* e = dynamic_cast<TDicoEtrangerEntry*>(list->GetItem(i));
        if (e && XalSameTextAZ(e->LangueMere, mother) && XalSameTextAZ(e->LangueLocale, local))
            return e->DicoQDLShortFilename;
    }
    return {};
}

// ---- TNewDicoEtranger ----
TNewDicoEtranger::TNewDicoEtranger() {
    if (!IsCreatingForLoad()) {
        LangueLocale = "DEV";
        LangueMere = "DEV";
    }
}

void TNewDicoEtranger::XalLoaded() {
    TSuperXalObject::XalLoaded();
    // Worked out once, after the base class has finished loading. A later change of LangueLocale
    // leaves FDateFormat as it is until this runs again.
    FDateFormat = (XalSameTextAZ(LangueLocale, "UK") || XalSameTextAZ(LangueLocale, "US")) ? "mm/dd/yy" : "dd/mm/yy";
}

void TNewDicoEtranger::SetDicoTraduction(TXalDico* dico) {
    if (dico == FDicoTraduction) return;
    XalFreeAndNil(FDicoTraduction);  // with the values it owns
    FDicoTraduction = dico;
}

void TNewDicoEtranger::ReleaseResources() {
    SetDicoTraduction(nullptr);
    // Callers of GetDicoEtranger must not be handed a released dictionary; from here on they get
    // nil.
    if (gDico == this) gDico = nullptr;
    TSuperXalObject::ReleaseResources();
}

bool TNewDicoEtranger::HasTranslation(const std::string& key) {
    // Tells a missing key from a translated one, which Translate cannot do since it answers with
    // the key itself.
    return FDicoTraduction && FDicoTraduction->Find(key) != nullptr;
}

std::u16string TNewDicoEtranger::Translate(const std::string& key) {
    if (key.empty()) return {};
    TSuperXalObject* value = FDicoTraduction ? FDicoTraduction->Find(key) : nullptr;
    // A missing entry is settled before the reader is needed, so the exception below can arise
    // only for a key that has a value.
    if (!value) return Utf8ToWide(key);
    const TTranslationTextFn reader = FoundationImports().TranslationText;
    if (!reader) throw EXalError("no reader of translation values is installed");
    std::u16string text = reader(value);
    if (!UseUTF7Encoding) return text;
    // UTF-7 is pure ASCII; anything wider cannot be part of it.
    std::string narrow;
    narrow.reserve(text.size());
    // Units below 0x100 keep their value as one byte, so u'A' stays 'A'; a wider one such as
    // U+20AC becomes '?', so that it is not cut down to an unrelated byte.
    for (char16_t u : text) narrow.push_back(u < 0x100 ? char(u) : '?');
    std::u16string decoded;
    DecodeUTF7(narrow, decoded);
    return decoded;
}
