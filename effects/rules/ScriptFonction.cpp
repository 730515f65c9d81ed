/*
 * Binds function names found in data to compiled routines and calls them. Registration files each
 * name in a dictionary with its routine and one of four shared arity objects; both the dictionary
 * and those objects hang on the effects context. The script effect, through its order, and the
 * script accessor look their name up on first use, keep the answer, and call the routine with
 * their parameter list. Since a failed lookup is kept too, registration has to come before the
 * first use.
 */
#include "effects/rules/ScriptFonction.h"

#include "effects/EffectsContext.h"
#include "effects/rules/GameModeRules.h"
#include "effects/values/XalValueAccesseurClasses.h"
#include "foundation/containers/NewList.h"
#include "foundation/containers/XalDico.h"
#include "foundation/services/CFFlags.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/model/XALBObjects.h"

XAL_IMPLEMENT_CLASS(TTypeScriptFonction)
XAL_IMPLEMENT_CLASS(TTypeScriptFonction_Fct_0Arg)
XAL_IMPLEMENT_CLASS(TTypeScriptFonction_Fct_1Arg)
XAL_IMPLEMENT_CLASS(TTypeScriptFonction_Fct_2Arg)
XAL_IMPLEMENT_CLASS(TTypeScriptFonction_Fct_3Arg)
XAL_IMPLEMENT_CLASS(TScriptCompileInstance)
XAL_MARK_INTERNAL(TScriptCompileInstance)

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetExecuteScript)
void TEffetExecuteScript::BindProperties(TPropertyBinder<TEffetExecuteScript>& b) {
    b.prop("CodeFunction", &TEffetExecuteScript::CodeFunction);
    b.prop("CodeFile", &TEffetExecuteScript::CodeFile);
    // Owned together with its items, so the XalReleaseOwnedProperties call in ReleaseResources
    // covers the list and its contents.
    b.prop("ParameterList", &TEffetExecuteScript::ParameterList).owned().items(TXalItemOwnership::Owns);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrder_RunScript)
// A saved game's order keeps the script it is to run.
void TOrder_RunScript::BindProperties(TPropertyBinder<TOrder_RunScript>& b) {
    b.prop("_Published_EffetDescriptor", &TOrder_RunScript::Descriptor);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalValueAccesseurScript)
void TXalValueAccesseurScript::BindProperties(TPropertyBinder<TXalValueAccesseurScript>& b) {
    b.prop("CodeFunction", &TXalValueAccesseurScript::CodeFunction);
    b.prop("CodeFile", &TXalValueAccesseurScript::CodeFile);
    b.prop("ParameterList", &TXalValueAccesseurScript::ParameterList).owned().items(TXalItemOwnership::Owns);
}
XAL_IMPLEMENT_CLASS(TXalValueAccesseurScript_TestOnly)

// ---- arity objects ----
TSuperXalObject* TTypeScriptFonction::Param(TNewList* params, int index) {
    // A null list counts as an empty one. The index must not be negative; the callers here pass 0
    // to 2.
    return params && index < params->GetCount() ? params->GetItem(index) : nullptr;
}

void TTypeScriptFonction::Call(TScriptRoutine routine, TNewList* params, TXalVariant& result) {
    (void)routine, (void)params;
    result = TXalVariant::FromInt(0);
}

// Release empties the slot only while it still holds this object. If another object has taken the
// slot, or ReleaseScriptFonctions has already emptied it, the slot is left as it is.
#define XAL_SCRIPT_ARITY_GLOBAL(Cls, N)                                            \
    void Cls::RegisterVarGlobal() { EffectsContext().ScriptArity[N] = this; }      \
    void Cls::ReleaseResources() {                                                 \
        if (EffectsContext().ScriptArity[N] == this) EffectsContext().ScriptArity[N] = nullptr; \
        TTypeScriptFonction::ReleaseResources();                                   \
    }
XAL_SCRIPT_ARITY_GLOBAL(TTypeScriptFonction_Fct_0Arg, 0)
XAL_SCRIPT_ARITY_GLOBAL(TTypeScriptFonction_Fct_1Arg, 1)
XAL_SCRIPT_ARITY_GLOBAL(TTypeScriptFonction_Fct_2Arg, 2)
XAL_SCRIPT_ARITY_GLOBAL(TTypeScriptFonction_Fct_3Arg, 3)
#undef XAL_SCRIPT_ARITY_GLOBAL

void TTypeScriptFonction_Fct_0Arg::Call(TScriptRoutine routine, TNewList* params, TXalVariant& result) {
    (void)params;
    // The cast must give back the exact type the routine was registered with, as a call through
    // another function type is undefined. A null routine leaves the result as the caller set it.
    if (routine) reinterpret_cast<TScriptFct0>(routine)(result);
}
void TTypeScriptFonction_Fct_1Arg::Call(TScriptRoutine routine, TNewList* params, TXalVariant& result) {
    if (routine) reinterpret_cast<TScriptFct1>(routine)(Param(params, 0), result);
}
void TTypeScriptFonction_Fct_2Arg::Call(TScriptRoutine routine, TNewList* params, TXalVariant& result) {
    if (routine) reinterpret_cast<TScriptFct2>(routine)(Param(params, 0), Param(params, 1), result);
}
void TTypeScriptFonction_Fct_3Arg::Call(TScriptRoutine routine, TNewList* params, TXalVariant& result) {
    // With a list of two items the routine gets item 0, item 1 and null.
    if (routine) reinterpret_cast<TScriptFct3>(routine)(Param(params, 0), Param(params, 1), Param(params, 2), result);
}

void TScriptCompileInstance::Call(TNewList* params, TXalVariant& result) {
    if (Type) Type->Call(Routine, params, result);
    else result = TXalVariant::FromInt(0);
}

// ---- the dictionary ----
TTypeScriptFonction* GetScriptArity(int arity) {
    if (arity < 0 || arity > 3) return nullptr;
    // A reference, not a copy: creating the object below fills this same slot, and the return
    // statement then reads it.
    TTypeScriptFonction*& slot = EffectsContext().ScriptArity[arity];
    if (!slot) {
        // Registration stores the new object in the slot.
        switch (arity) {
            case 0: (void)XalNew<TTypeScriptFonction_Fct_0Arg>(); break;
            case 1: (void)XalNew<TTypeScriptFonction_Fct_1Arg>(); break;
            case 2: (void)XalNew<TTypeScriptFonction_Fct_2Arg>(); break;
            default: (void)XalNew<TTypeScriptFonction_Fct_3Arg>(); break;
        }
    }
    return slot;
}

namespace {
// A known name has its entry changed in place, so effects and accessors that already keep the
// entry call the new routine from then on. Routine and Type change together, which keeps the cast
// in the arity object valid when the new routine takes another number of parameters.
void RegisterScriptRoutine(const std::string& name, TScriptRoutine routine, int arity) {
    TXalDico*& dico = EffectsContext().ScriptFonctions;
    if (!dico) dico = XalNew<TXalDico>(31);
    auto* instance = dynamic_cast<TScriptCompileInstance*>(dico->Find(name));
    if (!instance) {
        instance = XalNew<TScriptCompileInstance>();
        dico->Add(name, instance);
    }
    instance->Routine = routine;
    instance->Type = GetScriptArity(arity);
}
}  // namespace

void RegisterScriptFonction(const std::string& name, TScriptFct0 routine) {
    RegisterScriptRoutine(name, reinterpret_cast<TScriptRoutine>(routine), 0);
}
void RegisterScriptFonction(const std::string& name, TScriptFct1 routine) {
    RegisterScriptRoutine(name, reinterpret_cast<TScriptRoutine>(routine), 1);
}
void RegisterScriptFonction(const std::string& name, TScriptFct2 routine) {
    RegisterScriptRoutine(name, reinterpret_cast<TScriptRoutine>(routine), 2);
}
void RegisterScriptFonction(const std::string& name, TScriptFct3 routine) {
    RegisterScriptRoutine(name, reinterpret_cast<TScriptRoutine>(routine), 3);
}

TScriptCompileInstance* FindScriptFonction(const std::string& name) {
    TXalDico* dico = EffectsContext().ScriptFonctions;
    return dico ? dynamic_cast<TScriptCompileInstance*>(dico->Find(name)) : nullptr;
}

// The entries go first because they point at the arity objects.
void ReleaseScriptFonctions() {
    TEffectsContext& c = EffectsContext();
    if (c.ScriptFonctions) {
        c.ScriptFonctions->ClearAndFree();
        XalFreeAndNil(c.ScriptFonctions);
    }
    for (TTypeScriptFonction*& a : c.ScriptArity) {
        // The slot is emptied before the object is freed, so it never points at a freed object and
        // GetScriptArity can fill it again later.
        TTypeScriptFonction* arity = a;
        a = nullptr;
        XalFree(arity);
    }
}

bool IsScriptSwitchOn() { return !CFFlags() || CFFlags()->FCompileScript; }

std::string FormatWithParameters(const std::string& text, TNewList* params, TSuperXalObject* context) {
    std::string out = text;
    const int32_t count = params ? params->GetCount() : 0;
    for (int32_t n = 1; n <= count; ++n) {
        // Markers count from 1 and the list from 0, so "%1" takes item 0. An item of none of the
        // three kinds still has its marker replaced, by the empty text.
        TSuperXalObject* item = params->GetItem(n - 1);
        std::string with;
        if (auto* a = dynamic_cast<TXalValueAccesseur*>(item)) with = a->GetString(context);
        else if (auto* s = dynamic_cast<TXALBString*>(item)) with = s->FValue;
        else if (auto* v = dynamic_cast<IIXalTextValue*>(item)) with = v->GetAsWideString();
        // Each pass works on the result of the one before. If item 0 yields the text "%2", the
        // next pass replaces that too.
        out = TXalValueAccesseurFormat::ReplaceMarker(out, "%" + std::to_string(n), with);
    }
    return out;
}

// ---- the script effect ----
void TEffetExecuteScript::ReleaseResources() {
    XalReleaseOwnedProperties(this, StaticClass());
    TEffetDescriptorTerminal::ReleaseResources();
}

// Only an order is made here; the script runs when that order starts. The order refers to this
// descriptor without owning it, so the descriptor has to outlive it.
void TEffetExecuteScript::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                                       TSuperXalObject* param) {
    (void)owner, (void)context, (void)param;
    TContainerOrder::CreateWithPere<TOrder_RunScript>(order)->Descriptor = this;
}

void TEffetExecuteScript::RunScriptEffect() {
    // Tested before the lookup, so a run with the switch off does not use up the single lookup.
    if (!IsScriptSwitchOn()) return;
    // A null FInstance can mean "not looked up yet" or "no such function"; FResolved tells the two
    // apart and spares a repeated search for an unknown name.
    if (!FResolved) {
        FInstance = FindScriptFonction(CodeFunction);
        FResolved = true;
    }
    if (!FInstance) return;
    TXalVariant result;
    FInstance->Call(ParameterList, result);
}

void TOrder_RunScript::Start() {
    // A refused effect skips the script but the order still finishes. Resume comes here as well,
    // so a resumed order runs its script from the beginning.
    if (Descriptor && !RefuseReceivedWholeMatchEffect(Descriptor)) Descriptor->RunScriptEffect();
    // The script may have ended this order itself, so Finish is called only if the order still
    // exists.
    if (!IsOrderGone(this)) Finish();
}

// ---- the script accessor ----
void TXalValueAccesseurScript::ReleaseResources() {
    // FResult is not a bound property, so the release of owned properties would miss it.
    XalFreeAndNil(FResult);
    XalReleaseOwnedProperties(this, StaticClass());
    TXalValueAccesseur::ReleaseResources();
}

// Takes ownership of the value and frees the former one. The argument must not be the value
// already held.
void TXalValueAccesseurScript::SetResult(TXALBBase* value) {
    XalFree(FResult);
    FResult = value;
}

TXALBBase* TXalValueAccesseurScript::SwitchedOffValue() { return TXALBInteger::CreateValue(0); }

// The accessor keeps ownership of what it returns: the pointer holds until the next GetValue or
// the release. The routine sees only ParameterList, not the arguments given here.
TSuperXalObject* TXalValueAccesseurScript::GetValue(TSuperXalObject* param, TXalClassRef wanted) {
    (void)param, (void)wanted;
    if (!IsScriptSwitchOn()) {
        SetResult(SwitchedOffValue());
        return FResult;
    }
    if (!FResolved) {
        FInstance = FindScriptFonction(CodeFunction);
        FResolved = true;
    }
    if (!FInstance) {
        SetResult(TXALBInteger::CreateValue(0));
        return FResult;
    }
    TXalVariant result;
    // The previous result is replaced only after the call, so it is still alive while the routine
    // runs.
    FInstance->Call(ParameterList, result);
    // A null result has no QDL value: it reads as the integer 0.
    TXALBBase* value = CreateValueFromVariant(result);
    SetResult(value ? value : TXALBInteger::CreateValue(0));
    return FResult;
}

TXALBBase* TXalValueAccesseurScript_TestOnly::SwitchedOffValue() {
    TXalVariant result;
    TQDLDatabase* db = TQDLDatabase::Global();
    // Looks the function up and calls it directly, so the switch does not block it. A missing
    // database, a missing function or a result that is not a string all give the empty text.
    TScriptCompileInstance* volonte = FindScriptFonction("Get_Volonte");
    if (db && volonte) {
        // The camp is read while the looked-up value still holds it.
        TBuiltObject camp = db->FindValue("System/PlayerInfo.Camp");
        auto* params = XalNew<TNewList>();
        params->Add(camp.Get());
        volonte->Call(params, result);
        XalFree(params);
    }
    return TXALBString::CreateValue(result.Tag() == TXalVariant::TTag::String ? result.AsString() : std::string());
}
