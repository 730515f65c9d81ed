#pragma once
// Deferred assignments that resolve the references of a loaded file once all of it is built:
// a name met before the object it names, a list item or a map value named that way, a list
// item whose node built nothing yet. Each corrector runs once, in the order it was queued,
// and reports what it cannot find through one error box with Abort and Ignore.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/object/SuperXalObject.h"

class TMemQDLBase;
class TMemQDLTemplate;
class TNewList;
class TQDLLoadInstance;
class TXalDico;
class TXalPropInfo;

class TCorrector : public TSuperXalObject {
    XAL_CLASS(TCorrector, TSuperXalObject)
public:
    TCorrector() = default;
    void ReleaseResources() override;
    virtual void Correct() {}
    // Hands the text to the one error box. Abort raises EQuitGame; Ignore sets the failed flag.
    void ReportError(const std::string& text);
    // The name a failure is reported under when errors are collected instead of shown.
    virtual std::string GetReportName() const { return {}; }
    // "Fichier [file] ligne n : " of what the corrector stands for; empty when not known.
    virtual std::string GetReportPlace() const { return {}; }
    // The object the corrector writes into; nil once it was released (then it writes nothing).
    TSuperXalObject* GetTarget() const { return FTarget; }

    uint8_t Failed = 0;

protected:
    // Watches the target: a released target leaves every corrector that would write into it.
    void SetTarget(TSuperXalObject* target);

private:
    static void TargetReleased(TSuperXalObject* o);
    TSuperXalObject* FTarget = nullptr;
};

// The error box of the correctors (one, made on first use and kept).
class TCorrectorError : public TSuperXalObject {
    XAL_CLASS(TCorrectorError, TSuperXalObject)
public:
    static TCorrectorError* Global();
    virtual void ShowError(const std::string& text, TCorrector* corrector);
};

// While one lives, correctors do not show their errors: they answer Ignore and record the
// names they could not find (a silent resolution for checks and tools).
class TCorrectorErrorCollector {
public:
    TCorrectorErrorCollector();
    ~TCorrectorErrorCollector();
    TCorrectorErrorCollector(const TCorrectorErrorCollector&) = delete;
    TCorrectorErrorCollector& operator=(const TCorrectorErrorCollector&) = delete;
    std::vector<std::string> Names;
    static TCorrectorErrorCollector* Current();

private:
    TCorrectorErrorCollector* FPrevious;
};

// "L'objet <name> dans le namespace <ns> est introuvable dans la BD".
std::string CorrectorNotFoundText(const std::string& name, const std::string& ns);

class TCorrector_With_QDLLoadInstance : public TCorrector {
    XAL_CLASS(TCorrector_With_QDLLoadInstance, TCorrector)
public:
    TQDLLoadInstance* LoadInstance = nullptr;
    // The load's file, and the line when the corrector knows it.
    std::string GetReportPlace() const override;
    virtual int32_t GetReportLine() const { return 0; }

protected:
    // The object the reference names, looked up from its namespace; a value the lookup made
    // (a dotted name ending on a plain value) goes with the load. Nil, after the error box,
    // when nothing has the name.
    // A value made for the name (a member's value) goes to the load, unless `keepMade` says the
    // caller's container owns it.
    TSuperXalObject* FindReferenced(const std::string& name, const std::string& ns, bool keepMade = false,
                                    bool* made = nullptr);
};

// A list item named by a reference not found while the file was built.
class TListCorrector : public TCorrector_With_QDLLoadInstance {
    XAL_CLASS(TListCorrector, TCorrector_With_QDLLoadInstance)
public:
    TListCorrector() = default;
    TListCorrector(TNewList* list, const std::string& name, const std::string& ns, int position);
    void Correct() override;
    std::string GetReportName() const override { return Name; }
    TNewList* GetList() const;

    std::string Name;
    std::string Namespace;
    int Position = 0;
    // The list owns its items: a value made for it stays in it, never with the load.
    bool OwnsItems = false;

protected:
    // Puts the object at the position, when the list still has it; `owned`: the list owns it
    // (released here when the position is gone).
    void PutInList(TSuperXalObject* o, bool owned);
};

// A list item whose node built nothing (a prototype or template defined later): the node is
// built again once the file is built, inside the templates whose instances were being built
// when it was met, so that an instance nested in its own template stops there too.
class TAdvancedListCorrector : public TListCorrector {
    XAL_CLASS(TAdvancedListCorrector, TListCorrector)
public:
    TAdvancedListCorrector() = default;
    TAdvancedListCorrector(TNewList* list, const std::string& ns, int position, TMemQDLBase* node, TSuperXalObject* father);
    void Correct() override;

    TMemQDLBase* Node = nullptr;  // kept by the load instance until it goes
    TSuperXalObject* Father = nullptr;
    std::vector<const TMemQDLTemplate*> Templates;
};

// A property named by a reference not found while the file was built.
class TNameCorrector : public TCorrector_With_QDLLoadInstance {
    XAL_CLASS(TNameCorrector, TCorrector_With_QDLLoadInstance)
public:
    TNameCorrector() = default;
    TNameCorrector(TSuperXalObject* target, const std::string& propName, const std::string& name, const std::string& ns);
    void Correct() override;
    std::string GetReportName() const override { return Name; }
    int32_t GetReportLine() const override { return Line; }

    std::string PropName;
    std::string Name;
    std::string Namespace;
    // For the memory-phase message of an assignment that fails: the object's name and line.
    std::string ObjectName;
    int32_t Line = 0;
};

// An object property given by its record (the binary reader).
class TNameCorrector2 : public TCorrector_With_QDLLoadInstance {
    XAL_CLASS(TNameCorrector2, TCorrector_With_QDLLoadInstance)
public:
    TNameCorrector2() = default;
    TNameCorrector2(TSuperXalObject* target, const TXalPropInfo* prop, const std::string& name, const std::string& ns);
    void Correct() override;
    std::string GetReportName() const override { return Name; }

    const TXalPropInfo* Prop = nullptr;
    std::string Name;
    std::string Namespace;
};

// A map value named by a reference not found while the file was built.
class TDicoCorrector : public TCorrector_With_QDLLoadInstance {
    XAL_CLASS(TDicoCorrector, TCorrector_With_QDLLoadInstance)
public:
    TDicoCorrector() = default;
    TDicoCorrector(TXalDico* dico, const std::string& key, const std::string& name, const std::string& ns);
    void Correct() override;
    std::string GetReportName() const override { return Name; }
    TXalDico* GetDico() const;

    std::string Key;
    std::string Name;
    std::string Namespace;
    // The map owns its values: a value made for it stays in it, never with the load.
    bool OwnsItems = false;
};
