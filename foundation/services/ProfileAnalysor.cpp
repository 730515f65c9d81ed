#include "foundation/services/ProfileAnalysor.h"

#include <vector>

#include "foundation/services/ListProfile.h"
#include "foundation/services/XalProfile.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TAuditProfileMauvais)
void TAuditProfileMauvais::BindProperties(TPropertyBinder<TAuditProfileMauvais>& b) {
    b.prop("Profile", &TAuditProfileMauvais::FProfile);
    b.prop("Pire", &TAuditProfileMauvais::FPire);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TProfileAnalysor)
void TProfileAnalysor::BindProperties(TPropertyBinder<TProfileAnalysor>& b) {
    // The profiles are the program's; the entries of the worst ones are the list's own.
    b.prop("ProfileList_WithHistory", &TProfileAnalysor::FWithHistory).owned().items(TXalItemOwnership::Refers);
    b.prop("ProfileList_Mauvais", &TProfileAnalysor::FWorst).owned().items(TXalItemOwnership::Owns);
    b.prop("ZZ_HistoryAll", &TProfileAnalysor::GetTrigger, &TProfileAnalysor::SetHistoryAll);
    b.prop("ZZ_HistoryNone", &TProfileAnalysor::GetTrigger, &TProfileAnalysor::SetHistoryNone);
    b.prop("Monitor_PlusLongs", &TProfileAnalysor::GetTrigger, &TProfileAnalysor::SetMonitorPlusLongs);
}

void TProfileAnalysor::AfterConstruction() {
    inherited::AfterConstruction();
    FWithHistory = XalNew<TListProfileNoSort>();
    FWorst = XalNew<TNewList>();
}

void TProfileAnalysor::ReleaseResources() {
    ClearWorst();
    XalFreeAndNil(FWorst);
    XalFreeAndNil(FWithHistory);
    inherited::ReleaseResources();
}

void TProfileAnalysor::SetHistoryOnAll(bool on) {
    TListProfile* all = ProfileListAll();
    if (!all) return;
    // Walk a copy: the list of all profiles must not change under the walk.
    std::vector<TXalProfile*> items;
    for (int32_t i = 0; i < all->Count(); ++i) items.push_back(all->GetItem(i));
    for (TXalProfile* p : items) p->SetUseHistory(on);
}

void TProfileAnalysor::ClearWorst() {
    XalFreeOwnedItems(FWorst);
    if (FWorst) FWorst->Clear();
}

void TProfileAnalysor::ForgetProfile(const TXalProfile* p) {
    if (FWithHistory) FWithHistory->Remove(p);
    if (!FWorst) return;
    for (int32_t i = FWorst->GetCount(); i-- > 0;)
        if (auto* w = dynamic_cast<TAuditProfileMauvais*>(FWorst->GetItem(i)); w && w->FProfile == p) {
            TSuperXalObject* a = FWorst->GetItem(i);
            FWorst->Delete(i);
            if (FWorst->ForgetOwnedItem(a)) XalFree(a);
        }
}

void TProfileAnalysor::MonitorPlusLongs() {
    ClearWorst();
    for (int32_t i = 0; i < FWithHistory->Count(); ++i) {
        // Data may have put anything in the list: only profiles are measured.
        auto* p = dynamic_cast<TXalProfile*>(FWithHistory->TNewList::GetItem(i));
        if (!p) continue;
        const float x = p->GetHistoryMax();
        if (!(x > 0)) continue;
        if (FWorst->GetCount() < kMaxWorst) {
            InsertWorst(p, x);
        } else if (x > GetWorst(FWorst->GetCount() - 1)->FPire) {
            TSuperXalObject* last = FWorst->Last();
            FWorst->DeleteLast();
            if (FWorst->ForgetOwnedItem(last)) XalFree(last);
            InsertWorst(p, x);
        }
    }
}

void TProfileAnalysor::InsertWorst(TXalProfile* p, float x) {
    // Descending order; a value equal to existing ones goes after them, so an entry whose
    // value equals the last one is appended rather than lost.
    auto* entry = XalNew<TAuditProfileMauvais>(p, x);
    int32_t at = 0;
    while (at < FWorst->GetCount() && !(GetWorst(at)->FPire < x)) ++at;
    FWorst->Insert(at, entry);
    FWorst->AdoptItem(entry);
}
