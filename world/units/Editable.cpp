/*
 * Implements the editor's lists, which store the objects behind the interfaces and cast back to an
 * interface on reading. The editable list pairs its entries with a mirror, a formation list
 * holding each killable object once. When such an object is killed it leaves the mirror, whose
 * OnRemove calls ObjectDied on the owner, and that blanks the entries or empties the list. Every
 * change to the entries must therefore keep the mirror in step.
 */
#include "world/units/Editable.h"

#include "foundation/object/KillableXalObject.h"

XAL_IMPLEMENT_CLASS(TIIEditableFormationList_ForNewListIIEditable)
XAL_IMPLEMENT_CLASS(TNewListIIEditable)
XAL_IMPLEMENT_CLASS(TNewListIIEditableSave)
XAL_IMPLEMENT_CLASS(TNewListIIEditableKreator)
// The editor makes its lists itself; data never names them.
XAL_MARK_INTERNAL(TNewListIIEditable)
XAL_MARK_INTERNAL(TNewListIIEditableSave)
XAL_MARK_INTERNAL(TNewListIIEditableKreator)

namespace {
TSuperXalObject* ObjectBehind(IIXalUnknown* item) { return item ? item->GetXalObject() : nullptr; }
}  // namespace

void TIIEditableFormationList_ForNewListIIEditable::OnRemove(TKillableXalObject* member) {
    // Taken out because it died (not by the owner's own Remove).
    if (Owner && member && member->IsBeingKilled()) Owner->ObjectDied(member);
}

void TNewListIIEditable::AfterConstruction() {
    // Add and DeleteAt use the mirror without a nil test, so it must exist before the first entry.
    FMirror = XalNew<TIIEditableFormationList_ForNewListIIEditable>();
    FMirror->Owner = this;
    TNewList::AfterConstruction();
}

void TNewListIIEditable::ReleaseResources() {
    if (FMirror) {
        // Unhooked before the free, so removals during the mirror's destruction do not call back
        // into a list being released.
        FMirror->Owner = nullptr;
        XalFree(FMirror);
        FMirror = nullptr;
    }
    TNewList::ReleaseResources();
}

IIEditable* TNewListIIEditable::GetEditable(int index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    TSuperXalObject* o = TNewList::GetItem(index);
    return o ? dynamic_cast<IIEditable*>(o) : nullptr;
}

std::vector<IIEditable*> TNewListIIEditable::Editables() const {
    std::vector<IIEditable*> out;
    for (int i = 0; i < GetCount(); ++i)
        if (IIEditable* e = GetEditable(i)) out.push_back(e);
    return out;
}

// Compares objects, not interface pointers. The nil test matters: without it a nil argument would
// match a blanked entry.
int TNewListIIEditable::IndexOfEditable(IIEditable* editable) const {
    TSuperXalObject* o = ObjectBehind(editable);
    if (!o) return -1;
    for (int i = 0; i < GetCount(); ++i)
        if (TNewList::GetItem(i) == o) return i;
    return -1;
}

void TNewListIIEditable::Add(IIEditable* editable) {
    TSuperXalObject* o = ObjectBehind(editable);
    if (!o) return;
    // Tested before the entry is appended, otherwise the object would always seem present and
    // never join the mirror. An object that is not killable is listed without being watched.
    if (IndexOfEditable(editable) < 0) {
        if (auto* k = dynamic_cast<TKillableXalObject*>(o)) FMirror->AddLast(k);
    }
    TNewList::Add(o);
}

void TNewListIIEditable::AddIfAbsent(IIEditable* editable) {
    if (IndexOfEditable(editable) < 0) Add(editable);
}

void TNewListIIEditable::Remove(IIEditable* editable) {
    const int i = IndexOfEditable(editable);
    if (i < 0) return;
    // The mirror keeps the object while another entry holds it, so its death still blanks that one.
    DeleteAt(i);
    // Otherwise HasHoles stays as it was, even if the last blank was deleted through DeleteAt:
    // true means there may be holes.
    if (GetCount() == 0) HasHoles = false;
}

// With entries A, B, A, deleting index 0 leaves A in the mirror because of the later entry;
// deleting that one too takes A out.
void TNewListIIEditable::DeleteAt(int i) {
    if (i < 0 || i >= GetCount()) return;
    TSuperXalObject* o = TNewList::GetItem(i);
    TSuperNewList::Delete(i);
    if (!o) return;
    for (int j = 0; j < GetCount(); ++j)
        if (TNewList::GetItem(j) == o) return;
    if (auto* k = dynamic_cast<TKillableXalObject*>(o)) FMirror->Remove(k);
}

void TNewListIIEditable::Clear() {
    // The entries go first, so the mirror has nothing left to report on when it is emptied.
    TSuperNewList::Clear();
    if (FMirror) FMirror->Clear();
    HasHoles = false;
}

int TNewListIIEditable::CountValid() const {
    int n = 0;
    for (int i = 0; i < GetCount(); ++i)
        if (TNewList::GetItem(i)) ++n;
    return n;
}

// Blanks every entry of the object instead of deleting, so the indexes of the others do not shift:
// A, B, A becomes nil, B, nil when A dies.
void TNewListIIEditable::ObjectDied(TKillableXalObject* object) {
    for (int i = 0; i < GetCount(); ++i)
        if (TNewList::GetItem(i) == object) {
            SetItem(i, nullptr);
            HasHoles = true;
        }
    // The dying object's item has already left the mirror: the others may go now.
    if (ClearOnDeath) Clear();
}

// This list and the creators' list have no mirror, so a death does not blank their entries. Nil
// also answers an object that lacks the interface.
IIEditableSave* TNewListIIEditableSave::GetEditableSave(int index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    TSuperXalObject* o = GetItem(index);
    return o ? dynamic_cast<IIEditableSave*>(o) : nullptr;
}

IIEditableKreator* TNewListIIEditableKreator::GetKreator(int index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    TSuperXalObject* o = GetItem(index);
    return o ? dynamic_cast<IIEditableKreator*>(o) : nullptr;
}

// A nil list, a nil item or an item without an object is silently ignored; duplicates are not
// checked.
void AddIIEditable(TNewList* list, IIXalUnknown* item) {
    if (list && item && item->GetXalObject()) list->Add(item->GetXalObject());
}
