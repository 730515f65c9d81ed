#pragma once
// The binary reader: rebuilds the class and property tables of a binary from its dictionaries,
// creates each object by its class for loading, sets its properties and registers named objects
// in the database under the current namespace. References by name become correctors of the load
// instance, set when it resolves them.
//
// Every length, count, class index and property index is checked against the data and the
// tables, and a property must belong to the class of the object it is set on. A binary that does
// not match the program any more (a class or property renamed or removed, a value a property now
// refuses) is stale; one that lies about its sizes, is cut short or names indices it never
// defined is damaged. Either way nothing read stays behind: what the read created is released
// and the names it registered go with it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "qdl/binary/QDLBinCursor.h"
#include "qdl/db/QDLBinHelper.h"

class TNewList;
class TQDLLoadInstance;
class TXalDico;
class TXalMemoryStream;

// What a read answers: stale (or damaged) with the reason, else fine.
struct TQDLBinReadResult {
    bool Stale = false;
    std::string Reason;
};

class TQDLDatabaseHelperBinaireVersionNonOptim_Load : public TSuperXalObjectSingleton {
    XAL_CLASS(TQDLDatabaseHelperBinaireVersionNonOptim_Load, TSuperXalObjectSingleton)
public:
    TQDLDatabaseHelperBinaireVersionNonOptim_Load() = default;
    ~TQDLDatabaseHelperBinaireVersionNonOptim_Load() override;
    // The first one made is the program's file reader.
    void RegisterVarGlobal() override;
    static TQDLDatabaseHelperBinaireVersionNonOptim_Load* Global();

    // One read in progress: the cursor, the file's tables and the instance filled.
    struct TContext {
        TQDLBinCursor C;
        TQDLLoadInstance* Instance = nullptr;
        std::vector<TXalClassRef> Classes;
        std::vector<TQDLBinPropertyInfo> Props;
        int Depth = 0;
        bool RegisterNames = true;
        // Named records are top-level only, so they all register under the namespace current
        // when the read starts: its prefix ("ns/", or empty) is made once per read.
        std::string NamePrefix;
        bool NamePrefixMade = false;
        // The file the registered entries are recorded from (nil: none recorded).
        const std::string* EntryFile = nullptr;
        bool (*AllowClass)(TXalClassRef) = nullptr;
        // The objects of the top-level records read so far, and the references to later ones,
        // set once the records are read.
        std::vector<TSuperXalObject*> Records;
        std::vector<TSuperXalObject*> Templates;  // read by this read
        struct TRecordRef {
            TSuperXalObject* Object;
            const TXalPropInfo* Prop;
            int32_t Record;
        };
        std::vector<TRecordRef> LaterRecords;
        // The objects being built when the read failed, innermost first: the rollback releases them.
        std::vector<TSuperXalObject*> Discarded;
    };

    using TAllowClassFn = bool (*)(TXalClassRef cls);
    // Limits the classes a read may build (nil: every registered class).
    void SetClassAllowList(TAllowClassFn allow) { FAllow = allow; }
    TAllowClassFn GetClassAllowList() const { return FAllow; }

    // ---- the form's widths and tables ----
    virtual bool HasDictionaries() const { return true; }
    virtual int ReadTag(TContext& x) { return x.C.ReadInt32(); }
    virtual int PeekTag(TContext& x);
    virtual int ReadClassIndex(TContext& x) { return x.C.ReadInt32(); }
    virtual int ReadPropertyIndex(TContext& x) { return x.C.ReadInt32(); }
    virtual std::string ReadString(TContext& x) { return x.C.ReadString32(); }
    // A text of the form seen in the data, valid while the data is.
    virtual std::string_view ReadStringView(TContext& x) { return x.C.ReadView32(); }
    virtual std::string ReadName(TContext& x) { return ReadString(x); }
    virtual size_t TagSize() const { return 4; }
    // nil when the index names no class, or a class the program no longer knows.
    virtual TXalClassRef ClassOfIndex(TContext& x, int index);
    virtual const TQDLBinPropertyInfo* PropertyOfIndex(TContext& x, int index);

    // ---- reading ----
    // Reads the binary into the instance (objects built, named ones registered, references
    // queued as correctors). EQDLBinError when the binary is stale or damaged, after releasing
    // what the read made.
    // `entryFile` (optional): the file each entry the read registers is recorded from, as a
    // parse of that file records it.
    void ReadStreamOrThrow(const void* data, size_t size, TQDLLoadInstance* instance,
                           const std::string* entryFile = nullptr);
    // The same, answering staleness instead of raising it: the form a cache takes (a stale or
    // damaged cached binary is rebuilt from its source).
    TQDLBinReadResult ReadStream(const void* data, size_t size, TQDLLoadInstance* instance,
                                 const std::string* entryFile = nullptr);
    TQDLBinReadResult ReadStream(const TXalMemoryStream& stream, TQDLLoadInstance* instance);
    // Reads, resolves the references and answers the first top-level object (nil when none);
    // `loaded` (optional) receives the objects built. EQDLBinError for a stale or damaged binary.
    // The instance is the caller's.
    TSuperXalObject* LoadFromStream(const TXalMemoryStream& stream, TQDLLoadInstance* instance,
                                    std::vector<TSuperXalObject*>* loaded = nullptr);

    // ---- whole files and streams ----
    // In each, a stale or damaged binary raises EQDLBinError naming the file (or "A partir
    // d'un memory stream") and leaves nothing behind; a missing file raises the directory
    // manager's error.
    // A new instance described by the data name, filled from the file found through the
    // directory manager; the caller's.
    TQDLLoadInstance* ReadFile(const std::string& fileName);
    // The file's first top-level object (nil when it has none), the caller's. References are
    // not resolved and no notification is sent; the file's other objects stay as a load
    // leaves them (named ones in the database).
    TSuperXalObject* LoadFirstObject(const std::string& fileName);
    TSuperXalObject* LoadFirstObjectFromStream(const TXalMemoryStream& stream);
    // Read, then references resolved: what it builds is reached through the database.
    void LoadStreamIntoDatabase(const TXalMemoryStream& stream);
    static constexpr const char* kStreamDescription = "A partir d'un memory stream";

protected:
    // ReadStreamOrThrow into a new instance described by `description`, which the errors name.
    TQDLLoadInstance* ReadNamed(const void* data, size_t size, const std::string& description);
    // What a form changes in a read before it starts (the network form registers no names).
    virtual void PrepareContext(TContext& x);
    void Run(TContext& x, size_t size);
    void ReadDictionaries(TContext& x, int32_t classAt, int32_t propAt, int32_t extraAt, size_t size);
    TSuperXalObject* ReadObject(TContext& x, TSuperXalObject* father, bool anonymousOnly);
    // A template record: the template rebuilt from its tree, entered in the template table.
    TSuperXalObject* ReadTemplateTree(TContext& x);
    void ReadProperties(TContext& x, TSuperXalObject* o, TSuperXalObject* father);
    void ReadPublished(TContext& x, int tag, TSuperXalObject* o, const TXalPropInfo* p, TSuperXalObject* father);
    void ReadExtra(TContext& x, int tag, TSuperXalObject* o, const TXalExtraPropInfo* p);
    // An item's value; nil for the nil tag and for a name (then `name` holds it). `ownsItems`:
    // the container being read owns what is made for it (values, anonymous objects, nested
    // containers, which own theirs in turn); otherwise a value makes the binary stale (the text
    // loader refuses one there) and an anonymous object goes to the load. `shared` tells an
    // object of an earlier record, which no container owns.
    TSuperXalObject* ReadItem(TContext& x, TSuperXalObject* owner, std::string* name, bool* isName, bool ownsItems,
                              bool* shared);
    // With `names`, the items given by name are answered there (position, name) instead of
    // queued as correctors of this list. `declared`: the class of list or map a property
    // declares (as the text builds it), nil for the plain one.
    TNewList* ReadList(TContext& x, TSuperXalObject* owner, std::vector<std::pair<int, std::string>>* names,
                       bool ownsItems, TXalClassRef declared = nullptr);
    TXalDico* ReadDictionary(TContext& x, TSuperXalObject* owner, bool ownsItems, TXalClassRef declared = nullptr);
    TSuperXalObject* ReadFormationList(TContext& x, TSuperXalObject* owner);
    TSuperXalObject* ReadIntegerList(TContext& x);
    TSuperXalObject* ReadSingleList(TContext& x);
    TSuperXalObject* ReadStringList(TContext& x);
    TXalClassRef CheckedClass(TContext& x, int index);
    std::string CurrentNamespace(TContext& x) const;

    TAllowClassFn FAllow = nullptr;
};
