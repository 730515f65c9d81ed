/*
 * Runs a benchmark: Start builds a result and one probe per property name, OnTimer appends a frame
 * of samples, Stop turns the running result into the last stopped one, and Save writes and frees
 * that one. The probes, the result's property names and each frame's values share one index, so a
 * name that cannot be sampled still takes a place. Comments wait in a pending list until the next
 * frame picks them up. Key and data events reach the same methods through small static handlers.
 */
#include "editor/benchmark/XalBenchmark.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/tasks/CalqueTask.h"
#include "app/tasks/TaskControlerKardun.h"
#include "foundation/containers/NewList.h"
#include "foundation/object/XalNotifyEventObject.h"
#include "foundation/services/CFFlags.h"
#include "foundation/services/XalLogger.h"
#include "foundation/text/NewStringList.h"
#include "platform/Clock.h"
#include "platform/UserStore.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/model/XALBBase.h"
#include "qdl/save/QDLDatabase_Save.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalBenchmarkOneFrame)
void TXalBenchmarkOneFrame::BindProperties(TPropertyBinder<TXalBenchmarkOneFrame>& b) {
    b.prop("FrameNumber", &TXalBenchmarkOneFrame::FrameNumber);
    b.prop("DateEnSecondes", &TXalBenchmarkOneFrame::DateEnSecondes);
    // The release below names no field and goes by the owned marks given here, so a new owned list
    // has to be bound with the same mark.
    b.prop("FrameCommentList", &TXalBenchmarkOneFrame::FrameCommentList).owned();
    b.prop("ValueList", &TXalBenchmarkOneFrame::ValueList).owned();
}

void TXalBenchmarkOneFrame::ReleaseResources() {
    XalReleaseOwnedProperties(this, StaticClass());
    inherited::ReleaseResources();
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalBenchmarkResult)
void TXalBenchmarkResult::BindProperties(TPropertyBinder<TXalBenchmarkResult>& b) {
    b.prop("DateEnJour", &TXalBenchmarkResult::DateEnJour);
    b.prop("CommentList", &TXalBenchmarkResult::CommentList).owned();
    b.prop("PropertyNameList", &TXalBenchmarkResult::PropertyNameList).owned();
    // The items mark extends the ownership to the frames in the list, in agreement with the
    // adoption done in OnTimer.
    b.prop("FrameResultList", &TXalBenchmarkResult::FrameResultList).owned().items(TXalItemOwnership::Owns);
}

void TXalBenchmarkResult::ReleaseResources() {
    XalReleaseOwnedProperties(this, StaticClass());
    inherited::ReleaseResources();
}

// Each list is made only when missing, so lists already present keep their content and a second
// call changes nothing.
void TXalBenchmarkResult::CreateLists() {
    if (!CommentList) CommentList = XalNew<TNewStringList>();
    if (!PropertyNameList) PropertyNameList = XalNew<TNewStringList>();
    if (!FrameResultList) FrameResultList = XalNew<TNewList>();
}

int TXalBenchmarkResult::GetFrameCount() const { return FrameResultList ? FrameResultList->GetCount() : 0; }

// Gives null for an index out of range and for an item that is not a frame. Without a list the
// count is 0, so every index is out of range.
TXalBenchmarkOneFrame* TXalBenchmarkResult::GetFrame(int i) const {
    if (i < 0 || i >= GetFrameCount()) return nullptr;
    return dynamic_cast<TXalBenchmarkOneFrame*>(FrameResultList->GetItem(i));
}

// ---------------------------------------------------------------------------------------------

XAL_IMPLEMENT_CLASS(TXalBenchmarkPropertyManagor_OneProperty)
XAL_IMPLEMENT_CLASS(TXalBenchmarkPropertyManagor_OneProperty_Integer)
XAL_IMPLEMENT_CLASS(TXalBenchmarkPropertyManagor_OneProperty_Float)

void TXalBenchmarkPropertyManagor_OneProperty::ReleaseResources() {
    FSpy.reset();
    FObject = nullptr;
    inherited::ReleaseResources();
}

void TXalBenchmarkPropertyManagor_OneProperty::Bind(TSuperXalObject* object, const TXalPropInfo* prop,
                                                    const std::string& fullName) {
    // The old watch is dropped before the object changes, so the spy and FObject always speak of
    // the same object. Binding null leaves no spy, which IsObjectGone reads as gone.
    FSpy.reset();
    FObject = object;
    FProp = prop;
    FFullName = fullName;
    // The notice is given once per binding, so a new object can have its own.
    FGoneNoticed = false;
    if (object) FSpy = std::make_unique<TXalReleaseSpy>(object);
}

// The order of the tests matters: IsXalDead reads the object itself, so it may run only after the
// spy has said that the object is not released. A probe never bound also counts as gone.
bool TXalBenchmarkPropertyManagor_OneProperty::IsObjectGone() const {
    // A released object is not read at all; a killed one still is memory, but dead.
    return !FObject || !FSpy || FSpy->Released() || FObject->IsXalDead();
}

// The one gate before GetValue, whose overrides use FObject and FProp without testing them.
float TXalBenchmarkPropertyManagor_OneProperty::Sample() { return IsObjectGone() || !FProp ? 0.0f : GetValue(); }

// Answers true once and then false, so that a lost object gives one comment and not one per frame.
bool TXalBenchmarkPropertyManagor_OneProperty::TakeGoneNotice() {
    if (FGoneNoticed || !IsObjectGone()) return false;
    FGoneNoticed = true;
    return true;
}

bool TXalBenchmarkPropertyManagor_OneProperty_Integer::AcceptsKind(TXalPropKind kind) const {
    return kind == TXalPropKind::Integer || kind == TXalPropKind::Int64;
}

// Samples are kept as float, which holds whole numbers exactly only up to 16777216: a property
// worth 16777217 is recorded as 16777216.
float TXalBenchmarkPropertyManagor_OneProperty_Integer::GetValue() {
    return static_cast<float>(FProp->Accessor->GetOrd(FObject));
}

bool TXalBenchmarkPropertyManagor_OneProperty_Float::AcceptsKind(TXalPropKind kind) const {
    return kind == TXalPropKind::Single || kind == TXalPropKind::Double;
}

float TXalBenchmarkPropertyManagor_OneProperty_Float::GetValue() {
    return static_cast<float>(FProp->Accessor->GetFloat(FObject));
}

// ---------------------------------------------------------------------------------------------

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalBenchmarkPropertyManagor)
void TXalBenchmarkPropertyManagor::BindProperties(TPropertyBinder<TXalBenchmarkPropertyManagor>& b) {
    b.prop("Comment", &TXalBenchmarkPropertyManagor::Comment).owned();
    b.prop("CommentAccesseurList", &TXalBenchmarkPropertyManagor::CommentAccesseurList)
        .owned()
        .items(TXalItemOwnership::Owns);
    b.prop("BaseSaveFileNameWithoutExtension", &TXalBenchmarkPropertyManagor::BaseSaveFileNameWithoutExtension);
    b.prop("PropertyNameList", &TXalBenchmarkPropertyManagor::PropertyNameList).owned();
    // The events are the benchmark's own, made with it: data notifies them, never replaces them.
    b.readonly("StartEvent", &TXalBenchmarkPropertyManagor::GetStartEvent).stored(false);
    b.readonly("StopEvent", &TXalBenchmarkPropertyManagor::GetStopEvent).stored(false);
    b.readonly("SaveEvent", &TXalBenchmarkPropertyManagor::GetSaveEvent).stored(false);
    b.readonly("AddFrameCommentEvent", &TXalBenchmarkPropertyManagor::GetAddFrameCommentEvent).stored(false);
}

namespace {
// The void pointer must be the very TXalBenchmarkPropertyManagor pointer given in WireEvents. The
// class has two bases, so registering a pointer converted to IIOnTimer would make these casts
// wrong.
void OnStart(void* self, TSuperXalObject*, int32_t) { static_cast<TXalBenchmarkPropertyManagor*>(self)->Start(); }
void OnStop(void* self, TSuperXalObject*, int32_t) { static_cast<TXalBenchmarkPropertyManagor*>(self)->Stop(); }
void OnSave(void* self, TSuperXalObject*, int32_t) { static_cast<TXalBenchmarkPropertyManagor*>(self)->Save(); }
// The sender carries the lines: a string list, or anything with a text value.
void OnAddFrameComment(void* self, TSuperXalObject* sender, int32_t) {
    auto* bench = static_cast<TXalBenchmarkPropertyManagor*>(self);
    // A null sender, or one of neither type, fails both casts and adds nothing.
    if (auto* lines = dynamic_cast<TNewStringList*>(sender)) bench->AddFrameComment(*lines);
    else if (auto* text = dynamic_cast<IIXalTextValue*>(sender)) bench->AddFrameComment(text->GetAsWideString());
}

std::string ShortDateToday() {
    const platform::TLocalDateTime t = platform::Clock().LocalNow();
    // Ten characters and the terminator fit, since the remainders bound the digits of each part: 5
    // March 2024 gives 05/03/2024.
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", t.Day % 100, t.Month % 100, t.Year % 10000);
    return text;
}
}  // namespace

void TXalBenchmarkPropertyManagor::AfterConstruction() {
    inherited::AfterConstruction();
    FStartEvent = XalNew<TXalNotifyEventObject_WithEvent>();
    FStopEvent = XalNew<TXalNotifyEventObject_WithEvent>();
    FSaveEvent = XalNew<TXalNotifyEventObject_WithEvent>();
    FAddFrameCommentEvent = XalNew<TXalNotifyEventObject_WithEvent>();
    // The events must exist by now, because WireEvents uses all four without a null test.
    WireEvents();
    CreateRunLists();
}

void TXalBenchmarkPropertyManagor::WireEvents() {
    FStartEvent->SetEvent({&OnStart, this});
    FStopEvent->SetEvent({&OnStop, this});
    FSaveEvent->SetEvent({&OnSave, this});
    FAddFrameCommentEvent->SetEvent({&OnAddFrameComment, this});
}

void TXalBenchmarkPropertyManagor::CreateRunLists() {
    // Runs after construction and again after loading; the test keeps the second call from
    // replacing the first list.
    if (!FFrameComments) FFrameComments = XalNew<TNewStringList>();
}

void TXalBenchmarkPropertyManagor::XalLoaded() {
    inherited::XalLoaded();
    WireEvents();
    CreateRunLists();
}

void TXalBenchmarkPropertyManagor::ReleaseResources() {
    // Stopping comes first: it kills the timer, frees the probes and moves a running result to
    // FLastResult, which the next line frees. A run still going at this point is therefore dropped
    // unsaved.
    Stop();
    XalFreeAndNil(FLastResult);
    XalFreeAndNil(FFrameComments);
    XalFreeAndNil(FStartEvent);
    XalFreeAndNil(FStopEvent);
    XalFreeAndNil(FSaveEvent);
    XalFreeAndNil(FAddFrameCommentEvent);
    XalReleaseOwnedProperties(this, StaticClass());
    inherited::ReleaseResources();
}

TXalBenchmarkPropertyManagor_OneProperty* TXalBenchmarkPropertyManagor::BuildProbe(const std::string& name,
                                                                                   std::string& error) {
    // Only the last path step's dots matter: "path/object.sub.property" samples "property" of
    // "path/object.sub".
    const size_t slash = name.rfind('/');
    // Traced on "DefaultConst/Benchmark.Count": the slash is at 12, so the last step begins at 13;
    // the dot at 22 lies inside it, giving object "DefaultConst/Benchmark" and property "Count".
    const size_t lastStep = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = name.rfind('.');
    std::string objectName = name;
    std::string propName;
    // A dot before the last slash belongs to the path. "a.b/c" has its dot at 1 and its last step
    // at 4, so the whole name is the object's, the property stays empty and the name is refused.
    if (dot != std::string::npos && dot >= lastStep) {
        objectName = name.substr(0, dot);
        propName = name.substr(dot + 1);
    }
    TQDLDatabase* db = TQDLDatabase::Global();
    TSuperXalObject* object = db ? db->FindObject(objectName) : nullptr;
    if (!object) {
        error = "Objet non trouve : [" + objectName + "]";
        return nullptr;
    }
    const TXalPropInfo* prop = propName.empty() ? nullptr : object->GetClassType()->FindProperty(propName);
    if (!prop || !prop->Accessor) {
        error = "Propritete non trouve : [" + objectName + "." + propName + "]";
        return nullptr;
    }
    // The probe class is chosen by trial: integer first, then float. A refused probe is freed
    // before the next try, and a kind neither accepts ends as an error.
    TXalBenchmarkPropertyManagor_OneProperty* probe = XalNew<TXalBenchmarkPropertyManagor_OneProperty_Integer>();
    if (!probe->AcceptsKind(prop->Kind)) {
        XalFree(probe);
        probe = XalNew<TXalBenchmarkPropertyManagor_OneProperty_Float>();
    }
    if (!probe->AcceptsKind(prop->Kind)) {
        XalFree(probe);
        error = "Type de propriete non Supporté : [" + objectName + "." + propName + "]";
        return nullptr;
    }
    probe->Bind(object, prop, objectName + "." + propName);
    return probe;
}

void TXalBenchmarkPropertyManagor::Start() {
    // The interrupted run becomes the last stopped result, which frees the one stopped before it
    // if that was not saved.
    if (FRunning) Stop();
    FRunning = true;
    FResult = XalNew<TXalBenchmarkResult>();
    FResult->CreateLists();
    FResult->DateEnJour = ShortDateToday();
    if (Comment) FResult->CommentList->AddStrings(*Comment);
    // The accessors are read once, here, so their texts show the state at the start of the run.
    // Items without a text value are skipped.
    for (int i = 0; CommentAccesseurList && i < CommentAccesseurList->GetCount(); ++i)
        if (auto* text = dynamic_cast<IIXalTextValue*>(CommentAccesseurList->GetItem(i)))
            FResult->CommentList->Add(text->GetAsWideString());
    FProbes = XalNew<TNewList>();
    for (int i = 0; PropertyNameList && i < PropertyNameList->GetCount(); ++i) {
        std::string error;
        TXalBenchmarkPropertyManagor_OneProperty* probe = BuildProbe(PropertyNameList->GetString(i), error);
        // A null probe is added too, to keep the indexes aligned. With names A, B and C where B is
        // not found, the second entry holds the error text and each frame holds A's value, 0 and
        // C's value.
        FProbes->Add(probe);
        FResult->PropertyNameList->Add(probe ? probe->GetFullName() : error);
    }
    // Comments left over from before the start would otherwise land in the first frame of this
    // run.
    FFrameComments->Clear();
    SendDebugMessage("Benchmark : started, " + std::to_string(FProbes->GetCount()) + " propert(ies) sampled");
    if (TTaskControlerKardun* tasks = TTaskControlerKardun::Global())
        if (TCalqueTask* layer = tasks->CalqueAudit()) {
            FTimer = TMicroTimer_IIOnTimer::Create(this, layer);
            FTimerSpy = std::make_unique<TXalReleaseSpy>(FTimer);
        }
}

void TXalBenchmarkPropertyManagor::OnTimer() {
    if (!FRunning || !FResult) return;
    auto* frame = XalNew<TXalBenchmarkOneFrame>();
    // Taken before the frame is added, so numbering starts at 0 and matches the index for
    // GetFrame.
    frame->FrameNumber = FResult->GetFrameCount();
    frame->DateEnSecondes = CFFlags() ? CFFlags()->FNonPausableTime : 0.0;
    frame->ValueList = XalNew<TSingleList>();
    frame->FrameCommentList = XalNew<TNewStringList>();
    for (int i = 0; i < FProbes->GetCount(); ++i) {
        auto* probe = static_cast<TXalBenchmarkPropertyManagor_OneProperty*>(FProbes->GetItem(i));
        frame->ValueList->Add(probe ? probe->Sample() : 0.0f);
        // The notice joins the pending comments before they are moved below, so it lands in the
        // very frame that first records 0 for the lost object.
        if (probe && probe->TakeGoneNotice()) FFrameComments->Add("Objet detruit : [" + probe->GetFullName() + "]");
    }
    if (FFrameComments->GetCount() > 0) {
        frame->FrameCommentList->AddStrings(*FFrameComments);
        // Cleared once handed over, so each comment belongs to a single frame. Those added after
        // the last frame stay pending until the next Start discards them.
        FFrameComments->Clear();
    }
    FResult->FrameResultList->Add(frame);
    // The result owns its frames: they go with it.
    FResult->FrameResultList->AdoptItem(frame);
}

void TXalBenchmarkPropertyManagor::AddFrameComment(const TNewStringList& lines) { FFrameComments->AddStrings(lines); }

void TXalBenchmarkPropertyManagor::AddFrameComment(const std::string& line) { FFrameComments->Add(line); }

void TXalBenchmarkPropertyManagor::KillTimer() {
    // The spy is asked before the timer is touched, because the layer may have released it
    // already; the dead and dying tests then avoid killing it twice.
    if (FTimer && FTimerSpy && !FTimerSpy->Released() && !FTimer->IsXalDead() && !FTimer->IsDying()) FTimer->Kill();
    FTimer = nullptr;
    FTimerSpy.reset();
}

void TXalBenchmarkPropertyManagor::FreeProbes() {
    if (FProbes) FProbes->ClearAndFree();
    XalFreeAndNil(FProbes);
}

void TXalBenchmarkPropertyManagor::Stop() {
    if (!FRunning) return;
    // Lowered before the teardown, so an OnTimer call from here on returns before it reaches the
    // freed probes.
    FRunning = false;
    KillTimer();
    FreeProbes();
    // Only one stopped result is kept, and the older one goes before ownership of the new one
    // passes from FResult.
    XalFreeAndNil(FLastResult);
    FLastResult = FResult;
    FResult = nullptr;
    SendDebugMessage("Benchmark : stopped after " + std::to_string(FLastResult ? FLastResult->GetFrameCount() : 0) +
                     " frame(s)");
}

std::string TXalBenchmarkPropertyManagor::Save() {
    if (!FLastResult) return {};
    const std::string folder = platform::UserDataFolder();
    std::string path;
    std::error_code ec;
    // Tries the numbers upward from 0000: if 0000 and 0001 exist, the result goes to 0002. The
    // folder and base name are joined as they are, so the folder has to end with its separator.
    for (int n = 0; n <= 9999; ++n) {
        char number[8];
        std::snprintf(number, sizeof number, "%04d", n);
        const std::string candidate = folder + BaseSaveFileNameWithoutExtension + number + ".qdl";
        if (!std::filesystem::exists(candidate, ec)) {
            path = candidate;
            break;
        }
    }
    // With all 10000 names taken the result is kept, so Save can be called again once a name is
    // free.
    if (path.empty()) {
        SendDebugMessage("Benchmark : plus de nom libre pour [" + folder + BaseSaveFileNameWithoutExtension + "]");
        return {};
    }
    const bool saved = TQDLDatabase_Save::SaveObjectWithAnySaver(path, FLastResult);
    // Freed whether or not the write succeeded, so a second Save without another stopped run
    // answers an empty path.
    XalFreeAndNil(FLastResult);
    SendDebugMessage(saved ? "Benchmark : result saved as " + path : "Benchmark : " + path + " not written");
    return saved ? path : std::string();
}
