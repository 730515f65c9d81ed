#pragma once
// A benchmark samples numeric published properties of named objects every step once started,
// and keeps the samples, with comments, as a result object that Save writes as a QDL file in the
// per-user data folder. Four notify events of its own (start, stop, save, add a frame comment)
// let data and key commands drive it.
//
// A sampled object may be released while the benchmark runs: each probe watches its object, and
// once it is gone (or killed) its entry records 0, the frame where that was first seen saying so
// in a comment.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/object/SuperXalObject.h"
#include "foundation/services/MicroTimer.h"

class TNewList;
class TNewStringList;
class TSingleList;
class TXalNotifyEventObject_WithEvent;
class TXalPropInfo;
class TXalReleaseSpy;
enum class TXalPropKind : uint8_t;

class TXalBenchmarkOneFrame : public TSuperXalObject {
    XAL_CLASS(TXalBenchmarkOneFrame, TSuperXalObject)
public:
    void ReleaseResources() override;

    int32_t FrameNumber = 0;
    double DateEnSecondes = 0;
    TNewStringList* FrameCommentList = nullptr;  // owned
    TSingleList* ValueList = nullptr;            // owned; one value per sampled name
};

class TXalBenchmarkResult : public TSuperXalObject {
    XAL_CLASS(TXalBenchmarkResult, TSuperXalObject)
public:
    void ReleaseResources() override;
    // Makes the lists a result filled by code needs (a loaded one gets them from its file).
    void CreateLists();
    int GetFrameCount() const;
    TXalBenchmarkOneFrame* GetFrame(int i) const;

    std::string DateEnJour;
    TNewStringList* CommentList = nullptr;       // owned
    TNewStringList* PropertyNameList = nullptr;  // owned; the name, or why it is not sampled
    TNewList* FrameResultList = nullptr;         // owned, with its frames
};

// One sampled property of one object. The base accepts no kind and reads 0.
class TXalBenchmarkPropertyManagor_OneProperty : public TSuperXalObject {
    XAL_CLASS(TXalBenchmarkPropertyManagor_OneProperty, TSuperXalObject)
public:
    void ReleaseResources() override;
    virtual bool AcceptsKind(TXalPropKind kind) const {
        (void)kind;
        return false;
    }
    // The property's value now; only called while the object lives.
    virtual float GetValue() { return 0; }

    // Watches the object from now on.
    void Bind(TSuperXalObject* object, const TXalPropInfo* prop, const std::string& fullName);
    // True once the object was released or killed.
    bool IsObjectGone() const;
    // The value, or 0 once the object is gone.
    float Sample();
    const std::string& GetFullName() const { return FFullName; }
    // True the first time it is asked after the object went.
    bool TakeGoneNotice();

protected:
    TSuperXalObject* FObject = nullptr;  // not owned; watched
    const TXalPropInfo* FProp = nullptr;

private:
    std::unique_ptr<TXalReleaseSpy> FSpy;
    std::string FFullName;
    bool FGoneNoticed = false;
};

// Integer properties (32 and 64 bits), as their ordinal value.
class TXalBenchmarkPropertyManagor_OneProperty_Integer : public TXalBenchmarkPropertyManagor_OneProperty {
    XAL_CLASS(TXalBenchmarkPropertyManagor_OneProperty_Integer, TXalBenchmarkPropertyManagor_OneProperty)
public:
    bool AcceptsKind(TXalPropKind kind) const override;
    float GetValue() override;
};

// Single and double properties.
class TXalBenchmarkPropertyManagor_OneProperty_Float : public TXalBenchmarkPropertyManagor_OneProperty {
    XAL_CLASS(TXalBenchmarkPropertyManagor_OneProperty_Float, TXalBenchmarkPropertyManagor_OneProperty)
public:
    bool AcceptsKind(TXalPropKind kind) const override;
    float GetValue() override;
};

class TXalBenchmarkPropertyManagor : public TSuperXalObject, public IIOnTimer {
    XAL_CLASS(TXalBenchmarkPropertyManagor, TSuperXalObject)
public:
    void AfterConstruction() override;
    // Wires the events again and makes the run-time lists.
    void XalLoaded() override;
    void ReleaseResources() override;

    // A new result; one probe per sampled name; the step's timer on the audit layer (none
    // without a task controller: OnTimer then samples when called). Started again, the run
    // before is stopped first.
    void Start();
    // Takes one sample of every probe (the timer calls it every step).
    void OnTimer() override;
    // The lines go with the next frame.
    void AddFrameComment(const TNewStringList& lines);
    void AddFrameComment(const std::string& line);
    // Nothing unless running. The result becomes the last stopped one.
    void Stop();
    // Writes the last stopped result as BaseSaveFileNameWithoutExtension + the first free
    // 4-digit number + ".qdl" in the per-user data folder and frees it. Answers the file
    // written; empty when there was no stopped result or the file could not be written.
    std::string Save();

    bool IsRunning() const { return FRunning; }
    TXalBenchmarkResult* GetCurrentResult() const { return FResult; }
    TXalBenchmarkResult* GetLastResult() const { return FLastResult; }

    TXalNotifyEventObject_WithEvent* GetStartEvent() const { return FStartEvent; }
    TXalNotifyEventObject_WithEvent* GetStopEvent() const { return FStopEvent; }
    TXalNotifyEventObject_WithEvent* GetSaveEvent() const { return FSaveEvent; }
    TXalNotifyEventObject_WithEvent* GetAddFrameCommentEvent() const { return FAddFrameCommentEvent; }

    // The probe for a name ("path/object.property"), bound to its object; nil with the reason
    // in `error`.
    static TXalBenchmarkPropertyManagor_OneProperty* BuildProbe(const std::string& name, std::string& error);

    TNewStringList* Comment = nullptr;             // owned
    TNewList* CommentAccesseurList = nullptr;      // owned, with its accessors
    std::string BaseSaveFileNameWithoutExtension;
    TNewStringList* PropertyNameList = nullptr;    // owned

private:
    void WireEvents();
    void CreateRunLists();
    void FreeProbes();
    void KillTimer();

    bool FRunning = false;
    TNewList* FProbes = nullptr;  // owned, with its probes; nil entries for failed names
    TXalBenchmarkResult* FResult = nullptr;
    TXalBenchmarkResult* FLastResult = nullptr;
    TNewStringList* FFrameComments = nullptr;
    TMicroTimer_IIOnTimer* FTimer = nullptr;
    std::unique_ptr<TXalReleaseSpy> FTimerSpy;  // the layer may release the timer first
    TXalNotifyEventObject_WithEvent* FStartEvent = nullptr;
    TXalNotifyEventObject_WithEvent* FStopEvent = nullptr;
    TXalNotifyEventObject_WithEvent* FSaveEvent = nullptr;
    TXalNotifyEventObject_WithEvent* FAddFrameCommentEvent = nullptr;
};
