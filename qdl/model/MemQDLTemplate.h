#pragma once
// QDL templates: an object description with named parameters and default values. An object
// written as an instance of a template gets the template's body with the parameters replaced
// by its arguments, followed by its own assignments. A template may start its instances as
// copies of a prototype object, or derive from another template whose body goes in front.

#include <memory>
#include <string>
#include <vector>

#include "qdl/model/MemQDLObject.h"

class TMemQDLTemplate : public TMemQDLObject {
    XAL_CLASS(TMemQDLTemplate, TMemQDLObject)
public:
    TMemQDLTemplate();
    void AfterConstruction() override;
    void ReleaseResources() override;
    // The flagged release query: like a semantic group, a template always answers yes.
    bool IsInLoadRelease() const override { return true; }
    void RegisterFlaged() override;
    // The parse counterpart: one TMemQDLElementForTemplate per parameter with a default.
    TSuperXalObject* CreateValue() override;
    TXalClassRef GetClassRef() const override;

    // Puts the expanded body in front of `arguments`, which then fill the object in order.
    virtual void ExpandArguments(TSuperXalObject* object, TNewList* arguments, TQDLLoadInstance* instance,
                                 const std::string& callerName);
    // A new object of the template's class with `arguments` expanded; nil (with a message)
    // when the template has no class.
    TSuperXalObject* CreateInstance(TNewList* arguments, const std::string& callerName, TQDLLoadInstance* instance);
    // Why the template has no class, as a memory-phase message; empty when it has one.
    virtual std::string WhyNoClass() const;

    // The default values, parameter by parameter (the counterpart's element list).
    TNewList* GetDefaults();
    // Whether `name` is a parameter (without regard to case).
    bool IsParameter(const std::string& name) const;

    // ---- names of the objects copied during an expansion ----
    void PushInstanceName(const std::string& name);
    void PopInstanceName();
    std::string GetInstancePath() const;

    const std::string& GetKey() const { return FKey; }
    void SetKey(const std::string& key) { FKey = key; }
    const std::string& GetFullFileName() const { return FullFileName; }
    void SetFullFileName(const std::string& f) { FullFileName = f; }
    // Parameter names, each with its default value object (node or typed value) or nil; owned.
    TNewStringList* NameListWithOptValue = nullptr;
    // A list view of the default values: each read makes a new view (the previous is released);
    // a write puts each item back as the default of the parameter at its index and releases
    // the given list.
    TNewList* GetSpecialNameListWithOptValue_ObjectList() const;
    void SetSpecialNameListWithOptValue_ObjectList(TNewList* list);

protected:
    static void ViewReleased(TSuperXalObject* view);
    std::string FKey;
    std::string FullFileName;
    mutable TNewList* FScratchList = nullptr;
    TNewStringList* FNameStack;
    // Default values data gave through the list view: the template's own.
    std::vector<TSuperXalObject*> FOwnedDefaults;
    // The nodes of the tree that only the templates of this template's parse keep, shared with
    // those templates: the body outlives the load that read it, as long as one of them lives.
    std::shared_ptr<TQDLDesallocList_MemQDLObj> FTreeNodes;
    friend void ShareTemplateNodes(const std::vector<TSuperXalObject*>&, TQDLDesallocList_MemQDLObj*);
};

// Instances start as copies of the published properties of a prototype object.
class TMemQDLTemplateWithPrototype : public TMemQDLTemplate {
    XAL_CLASS(TMemQDLTemplateWithPrototype, TMemQDLTemplate)
public:
    TMemQDLTemplateWithPrototype() = default;
    TXalClassRef GetClassRef() const override;
    void ExpandArguments(TSuperXalObject* object, TNewList* arguments, TQDLLoadInstance* instance,
                         const std::string& callerName) override;
    std::string WhyNoClass() const override;
    std::string NameOfPrototype;
};

// A template derived from another: the base template's body ends up in front of its own.
class TMemQDLTemplateWithTemplate : public TMemQDLTemplate {
    XAL_CLASS(TMemQDLTemplateWithTemplate, TMemQDLTemplate)
public:
    TMemQDLTemplateWithTemplate() = default;
    TXalClassRef GetClassRef() const override;
    void ExpandArguments(TSuperXalObject* object, TNewList* arguments, TQDLLoadInstance* instance,
                         const std::string& callerName) override;
    std::string WhyNoClass() const override;
    // The template the chain of bases ends with (one that is not derived); nil when a base is
    // missing or the chain comes back on itself (`loop` then holds the chain's names).
    const TMemQDLTemplate* FindRootTemplate(std::string* missing, std::string* loop) const;
    std::string NameOfTemplate;
};

// An object built from a template: its body holds the instance's arguments.
class TMemQDLObjectWithTemplate : public TMemQDLObject {
    XAL_CLASS(TMemQDLObjectWithTemplate, TMemQDLObject)
public:
    TMemQDLObjectWithTemplate() = default;
    TSuperXalObject* CreateValue() override;
    TBuiltObject BuildObject(TSuperXalObject* father, TQDLLoadInstance* instance) override;
    std::string GetClassName() const override;
    TXalClassRef GetClassRef() const override;
    TMemQDLObject* CreateCopy(bool rename) const override;
    // The template named by NameOfTemplate in the template table, nil when missing.
    TMemQDLTemplate* FindTemplate() const;
    std::string NameOfTemplate;

protected:
    std::string HeaderLine() const override;
};

// Gives `nodes`, what the templates of one parse alone keep, to those of `templates` that are
// templates, together: the list goes with the last of them (at once when there is none).
void ShareTemplateNodes(const std::vector<TSuperXalObject*>& templates, TQDLDesallocList_MemQDLObj* nodes);

// The templates whose instances are being built, outermost first.
std::vector<const TMemQDLTemplate*> TemplatesBeingInstantiated();

// Makes `chain` the templates being built while it lives: a build resumed after the file is
// read (a list item built again) keeps the guard of the build that first met it.
class TTemplateInstantiationScope {
public:
    explicit TTemplateInstantiationScope(const std::vector<const TMemQDLTemplate*>& chain);
    ~TTemplateInstantiationScope();
    TTemplateInstantiationScope(const TTemplateInstantiationScope&) = delete;
    TTemplateInstantiationScope& operator=(const TTemplateInstantiationScope&) = delete;

private:
    std::vector<const TMemQDLTemplate*> FSaved;
};

// Adds the template to the instance's dependency packet (nil-safe).
void AddTemplateDependency(TMemQDLTemplate* tmpl, TQDLLoadInstance* instance);
