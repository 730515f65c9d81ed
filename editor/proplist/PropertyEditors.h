#pragma once
// The inspector's property editors: one per published property of the objects inspected, chosen
// by the property's type. An editor reads the value of the first object, writes a value into every
// object, offers a value list, expands into nested editors and may open a dialog. The program's
// own types get their editors from RegisterPropertyEditors: references picked among the database
// names of the right kind, lists and dictionaries expanded element by element, objects shown with
// their name and class, folders chosen in a dialog, editor layers kept within 0..9.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/object/SuperXalObject.h"

// What an editor offers the grid.
enum TPropertyAttribute : uint32_t {
    paValueList = 1u << 0,     // a drop-down of values (GetValues)
    paSubProperties = 1u << 1, // nested rows (GetProperties)
    paDialog = 1u << 2,        // an ellipsis button (Edit)
    paMultiSelect = 1u << 3,   // shown when several objects are inspected
    paSortList = 1u << 4,      // the value list sorted
    paReadOnly = 1u << 5,      // no typing
    paRevertable = 1u << 6,
};

class TPropertyEditorRegistry;

// The standard editor: the value as text, written into every object by the property's kind.
class TPropertyEditor {
public:
    virtual ~TPropertyEditor();
    TPropertyEditor() = default;
    TPropertyEditor(const TPropertyEditor&) = delete;
    TPropertyEditor& operator=(const TPropertyEditor&) = delete;

    void Initialize(std::vector<TSuperXalObject*> objects, const TXalPropInfo* prop,
                    const TPropertyEditorRegistry* registry);
    const std::vector<TSuperXalObject*>& Objects() const { return FObjects; }
    TSuperXalObject* First() const { return FObjects.empty() ? nullptr : FObjects.front(); }
    const TXalPropInfo* Prop() const { return FProp; }

    virtual std::string GetName() const;
    virtual uint32_t GetAttributes() const;
    // The first object's value as text.
    virtual std::string GetValue() const;
    // Writes the value typed or chosen into every object; false (nothing written, the reason in
    // LastError) when the text does not fit the property.
    virtual bool SetValue(const std::string& text);
    virtual void GetValues(std::vector<std::string>& values) const;
    // The nested editors, in row order.
    virtual void GetProperties(std::vector<std::unique_ptr<TPropertyEditor>>& out);
    // The dialog of an editor with paDialog; true when a value was written.
    virtual bool Edit() { return false; }
    const std::string& LastError() const { return FLastError; }

    // For a nested editor: whether the objects it edits are still what its source holds (the
    // grid checks it before reading or writing, since the source may have replaced them).
    std::function<bool()> StillHolds;

protected:
    bool Fail(std::string why);
    // Each object through its own class's property of that name (the objects' classes differ).
    void ForEachOwn(const std::function<void(TSuperXalObject*, const TXalPropAccessor&)>& write) const;
    // Objects made for nested rows (list element wrappers); freed with the editor.
    void Adopt(TSuperXalObject* o) { FOwned.push_back(o); }
    // The editors of every property the objects have in common, nested under this one.
    void AddCommonProperties(const std::vector<TSuperXalObject*>& objects,
                             std::vector<std::unique_ptr<TPropertyEditor>>& out) const;

    std::vector<TSuperXalObject*> FObjects;
    const TXalPropInfo* FProp = nullptr;
    const TPropertyEditorRegistry* FRegistry = nullptr;
    std::string FLastError;

private:
    std::vector<TSuperXalObject*> FOwned;
};

// Object properties without an editor of their own: "(declared class)", expanding into the
// value's properties.
class TClassPropertyEditor : public TPropertyEditor {
public:
    uint32_t GetAttributes() const override;
    std::string GetValue() const override;
    bool SetValue(const std::string& text) override;
    void GetProperties(std::vector<std::unique_ptr<TPropertyEditor>>& out) override;

protected:
    // The value of the property in every object; empty when one of them holds nil.
    std::vector<TSuperXalObject*> Values() const;
};

// References to named database objects, picked from the names of one kind.
class TXalPropertyEditor : public TPropertyEditor {
public:
    uint32_t GetAttributes() const override;
    std::string GetValue() const override;
    bool SetValue(const std::string& name) override;
    void GetValues(std::vector<std::string>& values) const override;

protected:
    // The namespaces listed (with their sub-namespaces) and the class kept (nil: all).
    virtual std::vector<std::string> Namespaces() const = 0;
    virtual TXalClassRef KeptClass() const { return nullptr; }
};

class TCampProperty : public TXalPropertyEditor {
protected:
    std::vector<std::string> Namespaces() const override { return {"Camp"}; }
};
class TTypeWarriorProperty : public TXalPropertyEditor {
protected:
    std::vector<std::string> Namespaces() const override { return {"TypeWarrior"}; }
    TXalClassRef KeptClass() const override;
};
class TScriptDefinitionProperty : public TXalPropertyEditor {
protected:
    std::vector<std::string> Namespaces() const override { return {"Script"}; }
    TXalClassRef KeptClass() const override;
};
class TConditionProperty : public TXalPropertyEditor {
protected:
    std::vector<std::string> Namespaces() const override { return {"Condition"}; }
    TXalClassRef KeptClass() const override;
};
class TEffetProperty : public TXalPropertyEditor {
protected:
    std::vector<std::string> Namespaces() const override { return {"Effet", "EffetMap"}; }
    TXalClassRef KeptClass() const override;
};
class TQDLDatabaseCodecProperty : public TXalPropertyEditor {
protected:
    std::vector<std::string> Namespaces() const override { return {"QDLDatabaseCodec"}; }
};
class TNationaliteProperty : public TXalPropertyEditor {
protected:
    std::vector<std::string> Namespaces() const override { return {"Nationalite"}; }
};

// Any object: its name and class; nil shows "nil   (declared class)". A list element's row is
// named "[]".
class TSuperXalObjectProperty : public TClassPropertyEditor {
public:
    std::string GetName() const override;
    uint32_t GetAttributes() const override;
    std::string GetValue() const override;
};

// Lists and dictionaries: the container's own properties, then one "[]" group per element.
class TNewListProperty : public TClassPropertyEditor {
public:
    uint32_t GetAttributes() const override;
    void GetProperties(std::vector<std::unique_ptr<TPropertyEditor>>& out) override;
};
class TFormationListProperty : public TNewListProperty {};
class TXalDicoProperty : public TNewListProperty {};

// One group per string, each shown through a string value object (read-only copies).
class TNewStringListProperty : public TClassPropertyEditor {
public:
    uint32_t GetAttributes() const override;
    void GetProperties(std::vector<std::unique_ptr<TPropertyEditor>>& out) override;
};

// A folder, chosen in the folder dialog and kept absolute.
class TShortDirectoryProperty : public TPropertyEditor {
public:
    uint32_t GetAttributes() const override;
    bool Edit() override;
};

// An editor layer: 0..9; any other number stores 0.
class TRangeForEditionCalqueProperty : public TPropertyEditor {
public:
    bool SetValue(const std::string& text) override;
    static constexpr int64_t kMin = 0;
    static constexpr int64_t kMax = 9;
};

// Shows one list element as a row group.
class TObjectBidon : public TSuperXalObject {
    XAL_CLASS(TObjectBidon, TSuperXalObject)
public:
    TSuperXalObject* _Contenu_ = nullptr;
};

// Which editor a property gets: object properties by the nearest registered class of their
// declared class, the others by the type their name gives them (a layer, a folder), else the
// standard editor of their kind.
class TPropertyEditorRegistry {
public:
    using TFactory = std::function<std::unique_ptr<TPropertyEditor>()>;
    void RegisterClassEditor(TXalClassRef cls, TFactory factory);
    // Properties of that name (any class) are of the named type.
    void RegisterPropertyType(const std::string& propName, TXalPropKind kind, const std::string& typeName);
    void RegisterTypeEditor(const std::string& typeName, TFactory factory);
    std::unique_ptr<TPropertyEditor> Create(const std::vector<TSuperXalObject*>& objects, const TXalPropInfo* prop) const;
    bool Registered() const { return FRegistered; }
    void SetRegistered() { FRegistered = true; }
    void Clear();

private:
    struct TClassEntry {
        TXalClassRef Class;
        TFactory Factory;
    };
    struct TTypeEntry {
        std::string PropName;
        TXalPropKind Kind;
        std::string TypeName;
    };
    std::vector<TClassEntry> FClasses;
    std::vector<TTypeEntry> FTypes;
    std::vector<std::pair<std::string, TFactory>> FTypeEditors;
    bool FRegistered = false;
};

// The program's registry (filled by RegisterPropertyEditors).
TPropertyEditorRegistry& PropertyEditorRegistry();
// Registers the program's editors once; a class not linked into the program gets none.
void RegisterPropertyEditors();

// The published properties every object has (same name and type), in the first one's order.
std::vector<const TXalPropInfo*> CommonProperties(const std::vector<TSuperXalObject*>& objects);
// A class of the program by name; nil when none is linked.
TXalClassRef FindClassByName(const std::string& name);
