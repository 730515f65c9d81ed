#pragma once
// Behaviour that data names as script functions: an effect or a value accessor gives a function
// name and a parameter list, and the name resolves to one of the routines compiled into the
// program (there is no interpreter). Each routine is registered with the arity object that
// calls it with the first 0 to 3 items of the caller's parameter list.

#include <string>

#include "effects/descriptors/EffetDescriptor.h"
#include "effects/values/XalValueAccesseur.h"
#include "foundation/object/SuperXalObject.h"

class TNewList;

using TScriptFct0 = void (*)(TXalVariant& result);
using TScriptFct1 = void (*)(TSuperXalObject* p1, TXalVariant& result);
using TScriptFct2 = void (*)(TSuperXalObject* p1, TSuperXalObject* p2, TXalVariant& result);
using TScriptFct3 = void (*)(TSuperXalObject* p1, TSuperXalObject* p2, TSuperXalObject* p3, TXalVariant& result);
// The routine as stored: only the arity object it was registered with turns it back into its
// own type, and registration picks that object from the routine's type.
using TScriptRoutine = void (*)();

class TTypeScriptFonction : public TSuperXalObjectSingleton {
    XAL_CLASS(TTypeScriptFonction, TSuperXalObjectSingleton)
public:
    // The routine with the list's first items in list order; a list shorter than the arity gives
    // nil for the items it lacks. The base answers the integer 0.
    virtual void Call(TScriptRoutine routine, TNewList* params, TXalVariant& result);
    // 0 to 3; -1 for the base.
    virtual int Arity() const { return -1; }

protected:
    static TSuperXalObject* Param(TNewList* params, int index);
};

#define XAL_SCRIPT_ARITY(Cls, N)                                                          \
    class Cls : public TTypeScriptFonction {                                              \
        XAL_CLASS(Cls, TTypeScriptFonction)                                               \
    public:                                                                               \
        void RegisterVarGlobal() override;                                                \
        void ReleaseResources() override;                                                 \
        void Call(TScriptRoutine routine, TNewList* params, TXalVariant& result) override; \
        int Arity() const override { return N; }                                          \
    };
XAL_SCRIPT_ARITY(TTypeScriptFonction_Fct_0Arg, 0)
XAL_SCRIPT_ARITY(TTypeScriptFonction_Fct_1Arg, 1)
XAL_SCRIPT_ARITY(TTypeScriptFonction_Fct_2Arg, 2)
XAL_SCRIPT_ARITY(TTypeScriptFonction_Fct_3Arg, 3)
#undef XAL_SCRIPT_ARITY

// One registered function: its routine and the arity object that calls it.
class TScriptCompileInstance : public TSuperXalObject {
    XAL_CLASS(TScriptCompileInstance, TSuperXalObject)
public:
    void Call(TNewList* params, TXalVariant& result);
    TScriptRoutine Routine = nullptr;
    TTypeScriptFonction* Type = nullptr;  // one of the four singletons
};

// The arity singletons, made once (and again after their release).
TTypeScriptFonction* GetScriptArity(int arity);
// A newer registration of a name replaces the older one.
void RegisterScriptFonction(const std::string& name, TScriptFct0 routine);
void RegisterScriptFonction(const std::string& name, TScriptFct1 routine);
void RegisterScriptFonction(const std::string& name, TScriptFct2 routine);
void RegisterScriptFonction(const std::string& name, TScriptFct3 routine);
// Without regard to the case of a to z; nil when no function has that name.
TScriptCompileInstance* FindScriptFonction(const std::string& name);
// Frees the dictionary and the arity objects (end of run, tests).
void ReleaseScriptFonctions();
// The command-line switch that lets compiled-in scripts run (on when no flags exist).
bool IsScriptSwitchOn();

// Every "%" + n of `text` replaced, for n = 1, 2 … in list order, by the n-th item's text for
// the context object (a value accessor's string, a QDL value's text, else the empty text).
std::string FormatWithParameters(const std::string& text, TNewList* params, TSuperXalObject* context);

// Runs a script function once, and discards its result.
class TEffetExecuteScript : public TEffetDescriptorTerminal {
    XAL_CLASS(TEffetExecuteScript, TEffetDescriptorTerminal)
public:
    void ReleaseResources() override;
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    // With the switch on: the function, resolved on the first run and kept.
    void RunScriptEffect();

    std::string CodeFunction;
    std::string CodeFile;  // kept for the data, not used
    TNewList* ParameterList = nullptr;  // owned

private:
    TScriptCompileInstance* FInstance = nullptr;
    bool FResolved = false;
};

class TOrder_RunScript : public TContainerOrder {
    XAL_CLASS(TOrder_RunScript, TContainerOrder)
public:
    void Start() override;
    void Resume() override { Start(); }
    TEffetExecuteScript* Descriptor = nullptr;  // referred to
};

// Its value is the function's result, as a new QDL value that replaces the previous one.
class TXalValueAccesseurScript : public TXalValueAccesseur {
    XAL_CLASS(TXalValueAccesseurScript, TXalValueAccesseur)
public:
    void ReleaseResources() override;
    TSuperXalObject* GetValue(TSuperXalObject* param, TXalClassRef wanted) override;
    // The value with the switch off: the integer 0.
    virtual TXALBBase* SwitchedOffValue();

    std::string CodeFunction;
    std::string CodeFile;
    TNewList* ParameterList = nullptr;  // owned

protected:
    void SetResult(TXALBBase* value);
    TXALBBase* FResult = nullptr;

private:
    TScriptCompileInstance* FInstance = nullptr;
    bool FResolved = false;
};

// With the switch off it answers the will text of the local player's camp
// ("System/PlayerInfo.Camp"), so a screen can be tried without the compiled functions.
class TXalValueAccesseurScript_TestOnly : public TXalValueAccesseurScript {
    XAL_CLASS(TXalValueAccesseurScript_TestOnly, TXalValueAccesseurScript)
public:
    TXALBBase* SwitchedOffValue() override;
};
