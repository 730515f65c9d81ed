/*
 * Produces values out of other values: a stored object, a clock text, a caption with its markers
 * filled in, the opposite of a value, and comparisons between two. The base's typed reads call
 * GetValue, and an accessor that needs another one reads it through GetExtended or GetString, so
 * the inner one's cache and modificators apply. The clock and the format write their answer into
 * one FResult they own, so the returned object changes at the next call and is not the caller's to
 * free. The format needs XalLoaded first, since that prepares its caption.
 */
#include "effects/values/XalValueAccesseurClasses.h"

#include <cmath>
#include <limits>

#include "effects/values/XalValueModificatorClasses.h"
#include "foundation/containers/NewList.h"
#include "foundation/services/XalMemoryStream.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/model/XALBObjects.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalValueAccesseurFromXalValue)
void TXalValueAccesseurFromXalValue::BindProperties(TPropertyBinder<TXalValueAccesseurFromXalValue>& b) {
    b.prop("XalValue", &TXalValueAccesseurFromXalValue::XalValue);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalValueAccesseur_ConvertSecondesToHeureMinuteSecondes)
void TXalValueAccesseur_ConvertSecondesToHeureMinuteSecondes::BindProperties(
    TPropertyBinder<TXalValueAccesseur_ConvertSecondesToHeureMinuteSecondes>& b) {
    b.prop("Accesseur_Secondes", &TXalValueAccesseur_ConvertSecondesToHeureMinuteSecondes::Accesseur_Secondes);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalValueAccesseurFormat)
void TXalValueAccesseurFormat::BindProperties(TPropertyBinder<TXalValueAccesseurFormat>& b) {
    b.prop("Caption", &TXalValueAccesseurFormat::Caption);
    b.prop("CaptionFileName", &TXalValueAccesseurFormat::CaptionFileName);
    b.prop("CaptionAccesseur", &TXalValueAccesseurFormat::CaptionAccesseur);
    b.prop("NoTraduction", &TXalValueAccesseurFormat::NoTraduction);
    // The one property here marked owned, so ReleaseResources releases the list while
    // CaptionAccesseur is only referred to.
    b.prop("ParameterList", &TXalValueAccesseurFormat::ParameterList).owned().items(TXalItemOwnership::Owns);
}
XAL_IMPLEMENT_CLASS(TXalValueModificatorInvert)
XAL_IMPLEMENT_CLASS(TXalValueComparator)
XAL_IMPLEMENT_CLASS(TXalValueComparator_EgalA)
XAL_IMPLEMENT_CLASS(TXalValueComparator_DifferenteDe)
XAL_IMPLEMENT_CLASS(TXalValueComparator_PlusGrandQue)
XAL_IMPLEMENT_CLASS(TXalValueComparator_MoinsGrandQue)
XAL_IMPLEMENT_CLASS(TXalValueComparator_PlusGrandOuEgalQue)
XAL_IMPLEMENT_CLASS(TXalValueComparator_MoinsGrandOuEgalQue)

// ---- from a stored value ----
TSuperXalObject* TXalValueAccesseurFromXalValue::GetValue(TSuperXalObject* param, TXalClassRef wanted) {
    (void)param, (void)wanted;
    // The object itself is handed out, not a copy: changing it changes the stored value.
    return XalValue;
}

// ---- seconds as a clock ----
void TXalValueAccesseur_ConvertSecondesToHeureMinuteSecondes::XalLoaded() {
    TXalValueAccesseur::XalLoaded();
    // The user may ignore the error and go on, so GetValue still has to cope with nil.
    if (!Accesseur_Secondes) ReportLoadError("Accesseur_Secondes = nil");
}

void TXalValueAccesseur_ConvertSecondesToHeureMinuteSecondes::ReleaseResources() {
    XalFreeAndNil(FResult);
    TXalValueAccesseur::ReleaseResources();
}

// 3725.5 seconds give 1 hour, 2 minutes, 5 seconds and 50 hundredths: "01:02:05:50". Very large
// counts are folded by 360000, which is 100 hours, so the digits shown stay the same.
std::string TXalValueAccesseur_ConvertSecondesToHeureMinuteSecondes::ClockText(long double seconds) {
    // Converting a non-finite number to an integer is undefined, and negative remainders would
    // give characters below '0'.
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    // Past this the hours' last two digits are all that shows anyway.
    if (seconds > 1e15L) seconds = std::fmod(seconds, 360000.0L);
    const long double whole = std::floor(seconds);
    const auto total = static_cast<long long>(whole);
    // Hundredths are cut off, not rounded: 59.999 shows as 59 and 99 instead of carrying into the
    // next second.
    const long long fields[4] = {total / 3600, total % 3600 / 60, total % 60,
                                 static_cast<long long>((seconds - whole) * 100)};
    std::string text = "00:00:00:00";
    for (int i = 0; i < 4; ++i) {
        // Fields start at 0, 3, 6 and 9, which leaves the colons of the template in place. 123
        // hours write '2' (12 % 10) and '3'.
        text[size_t(i * 3)] = char('0' + fields[i] / 10 % 10);
        text[size_t(i * 3 + 1)] = char('0' + fields[i] % 10);
    }
    return text;
}

TSuperXalObject* TXalValueAccesseur_ConvertSecondesToHeureMinuteSecondes::GetValue(TSuperXalObject* param,
                                                                                  TXalClassRef wanted) {
    (void)wanted;
    // An accessor pointing at itself would recurse without end; it reads as 0 seconds, like a nil
    // one.
    const long double seconds = Accesseur_Secondes && Accesseur_Secondes != this ? Accesseur_Secondes->GetExtended(param)
                                                                                 : 0.0L;
    if (!FResult) FResult = TXALBString::CreateValue("");
    FResult->FValue = ClockText(seconds);
    return FResult;
}

// ---- format ----
void TXalValueAccesseurFormat::XalLoaded() {
    TXalValueAccesseur::XalLoaded();
    // The property accepts any object, so its type can only be checked once loaded.
    if (CaptionAccesseur && !dynamic_cast<TXalValueAccesseur*>(CaptionAccesseur))
        ReportLoadError("Accesseur pas du bon type : [" + CaptionAccesseur->ClassName() + "] au lieu de TXalValueAccesseur");
    if (CaptionAccesseur && !Caption.empty())
        ReportLoadError("Paramêtre ambigu : Caption[" + Caption + "] et Accesseur s'exluent mutuellement");
    if (CaptionAccesseur && !CaptionFileName.empty())
        ReportLoadError("Paramêtre ambigu : CaptionFileName[" + CaptionFileName +
                        "]  et Accesseur s'exluent mutuellement");
    // A file's content is used as it stands and never goes through XalTranslate, hence the demand
    // for NoTraduction.
    if (!CaptionFileName.empty() && !NoTraduction)
        ReportLoadError("Si CaptionFileName[" + CaptionFileName + "] est defini  NoTraduction doit etre egale a true ");
    if (!CaptionFileName.empty() && !Caption.empty())
        ReportLoadError("Paramêtre ambigu : CaptionFileName[" + CaptionFileName + "]  et Caption[" + Caption +
                        "] s'exluent mutuellement");
    // When ambiguous settings are ignored by the user, the accessor wins, then the file, then
    // Caption. An accessor's text is read anew in GetValue, so nothing is prepared for it.
    if (CaptionAccesseur) return;
    if (CaptionFileName.empty()) {
        FCaption = NoTraduction ? Caption : XalTranslate(Caption);
        return;
    }
    // Emptied first, so a file that cannot be opened leaves an empty caption and not the text of
    // an earlier load.
    FCaption.clear();
    try {
        TDirectoryManager* files = DirectoryManager();
        TXalMemoryStream* bytes = files ? files->OpenFile(CaptionFileName) : nullptr;
        // The length comes from the stream, so the content needs no terminating zero.
        if (bytes) FCaption.assign(reinterpret_cast<const char*>(bytes->Memory()), size_t(bytes->GetSize()));
        XalFree(bytes);
    } catch (const std::exception& e) {
        ReportLoadError(std::string("CaptionFileName[") + CaptionFileName + "] : " + e.what());
    }
}

void TXalValueAccesseurFormat::ReleaseResources() {
    XalFreeAndNil(FResult);
    XalReleaseOwnedProperties(this, StaticClass());
    TXalValueAccesseur::ReleaseResources();
}

// The search goes on in the original text behind each marker, while replacements only go to `out`.
// With "%1/%2", marker "%1" and "5", the result is "5/%2".
std::string TXalValueAccesseurFormat::ReplaceMarker(const std::string& text, const std::string& marker,
                                                    const std::string& with) {
    // An empty marker is found at every position without advancing, so the loop would not end.
    if (marker.empty()) return text;
    std::string out;
    size_t from = 0;
    for (size_t at; (at = text.find(marker, from)) != std::string::npos; from = at + marker.size())
        out.append(text, from, at - from).append(with);
    // `from` may equal the text's size when it ends with a marker; append then adds nothing.
    return out.append(text, from, std::string::npos);
}

TSuperXalObject* TXalValueAccesseurFormat::GetValue(TSuperXalObject* param, TXalClassRef wanted) {
    (void)wanted;
    // Cast again here because a wrong type may have been ignored at load; the prepared caption
    // then serves.
    auto* captionAccessor = dynamic_cast<TXalValueAccesseur*>(CaptionAccesseur);
    std::string text = captionAccessor && captionAccessor != this ? captionAccessor->GetString(param) : FCaption;
    const int32_t count = ParameterList ? ParameterList->GetCount() : 0;
    // Markers count from 1 and list items from 0: "%1" takes item 0. Items reading "3" and "10"
    // turn "%1 / %2" into "3 / 10".
    for (int32_t n = 1; n <= count; ++n) {
        TSuperXalObject* item = ParameterList->GetItem(n - 1);
        std::string with;
        // Accessors must be tested first: they are also IIXalTextValue, but GetAsWideString reads
        // them with a nil param and would lose the context object. An item of no known kind leaves
        // an empty text, which removes its marker.
        if (auto* a = dynamic_cast<TXalValueAccesseur*>(item)) with = a != this ? a->GetString(param) : std::string();
        else if (auto* s = dynamic_cast<TXALBString*>(item)) with = s->FValue;
        else if (auto* v = dynamic_cast<IIXalTextValue*>(item)) with = v->GetAsWideString();
        text = ReplaceMarker(text, "%" + std::to_string(n), with);
    }
    if (!FResult) FResult = TXALBString::CreateValue("");
    FResult->FValue = text;
    return FResult;
}

// ---- invert ----
int32_t TXalValueModificatorInvert::ModifyInteger(int32_t value, TSuperXalObject* param) {
    (void)param;
    // The one integer without an opposite gives the largest.
    return value == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max() : -value;
}

void TXalValueModificatorInvert::ModifyMatrix(const TD3DMatrix& in, TD3DMatrix& out) { MatrixInverse(in, out); }

// ---- comparators ----
bool TXalValueComparator_EgalA::Compare(const TXALBBase* o, const TXALBBase* t) { return o && o->IsEqual(t); }
// Not the plain negation of EgalA: with a nil object value both are false.
bool TXalValueComparator_DifferenteDe::Compare(const TXALBBase* o, const TXALBBase* t) { return o && o->IsDifferent(t); }
bool TXalValueComparator_PlusGrandQue::Compare(const TXALBBase* o, const TXALBBase* t) {
    return o && o->IsGreaterThan(t);
}
bool TXalValueComparator_MoinsGrandQue::Compare(const TXALBBase* o, const TXALBBase* t) {
    // Asks both ways round, so `t` must exist too. For 3 against 5: 3 is not greater, not equal,
    // and 5 is greater than 3, so the answer is true.
    return o && t && !o->IsGreaterThan(t) && !o->IsEqual(t) && t->IsGreaterThan(o);
}
bool TXalValueComparator_PlusGrandOuEgalQue::Compare(const TXALBBase* o, const TXALBBase* t) {
    return o && (o->IsGreaterThan(t) || o->IsEqual(t));
}
bool TXalValueComparator_MoinsGrandOuEgalQue::Compare(const TXALBBase* o, const TXALBBase* t) {
    // "Not greater" alone would accept values that do not compare; equality or the reverse test
    // has to confirm it.
    return o && t && (o->IsEqual(t) || (!o->IsGreaterThan(t) && t->IsGreaterThan(o)));
}
