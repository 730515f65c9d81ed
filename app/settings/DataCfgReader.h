#pragma once
// The user's settings pack: graphic configuration, video presets, sound configuration (and,
// in a pack of its own, the game statistics). Each setting is one entry "Config\<file name>"
// holding the setting's text. The first load of a setting copies its default from the data
// tree ("DataLight/GlobalParam/ConfigDefault/<file name>") into the pack; later loads read the
// pack.
//
// The pack lives in the per-user data folder and is never changed in place: a write builds
// the whole new pack beside it, flushes it, renames it over the old one and flushes the
// folder, while holding an advisory lock so that several running instances do not lose each
// other's entries. A pack that cannot be read is renamed aside ("<pack>.bad"), reported
// once, and the defaults take its place; an entry that no longer loads is kept aside as
// "<pack>.<setting>.bad" before its default is written over it.

#include <string>

#include "foundation/object/SuperXalObject.h"

class TNewList;

class TDataCfgReader : public TSuperXalObjectSingleton {
    XAL_CLASS(TDataCfgReader, TSuperXalObjectSingleton)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    // The installed reader (made on first use).
    static TDataCfgReader* Global();

    // The pack's path: the per-user data folder + "dataCfg.dat", unless one was given.
    virtual std::string GetDataFileName() const;
    void SetDataFileName(const std::string& path) { FFileName = path; }
    // Defaults read from this folder only, instead of the file sources (test support).
    void SetDefaultFolder(const std::string& folder) { FDefaultFolder = folder; }
    static std::string EntryName(const std::string& name) { return "Config\\" + name; }
    static std::string DefaultName(const std::string& name) { return "DataLight/GlobalParam/ConfigDefault/" + name; }

    // ---- texts ----
    // False when the user has no copy (no pack, no entry, or a damaged pack set aside).
    bool ReadUserText(const std::string& name, std::string& text);
    // False when no default ships under that name.
    bool ReadDefaultText(const std::string& name, std::string& text);
    // Adds or replaces the entry; false (reported to the debug output) when the pack could
    // not be written, which leaves the pack on disk as it was.
    bool WriteUserText(const std::string& name, const std::string& text);

    // A copy of the setting that no longer loads, kept beside the pack as
    // "<pack>.<name>.bad" before the default replaces it; the log says where. False (and
    // logged) when it could not be written.
    bool KeepEntryAside(const std::string& name, const std::string& text, const std::string& why);
    std::string EntryAsideName(const std::string& name) const;

    // ---- objects ----
    // A new list of the loaded objects (the caller owns the list and the objects), from the
    // user's copy, or from the default (then written into the pack) when there is none, when
    // it does not load, or when `forceDefault`. With a namespace the names go under it, and
    // the namespace stack is empty afterwards. Nil when not even the default loads.
    TNewList* Load(const std::string& name, bool& usedDefault, const std::string& ns = {}, bool forceDefault = false);
    // The first object of Load; the other objects are kept, the list released.
    TSuperXalObject* LoadFirstObject(const std::string& name, bool forceDefault = false, const std::string& ns = {});
    bool Save(const std::string& name, TSuperXalObject* object);
    // The objects' text as the entry of `name`. Each object is written under its database
    // name, or under "<name less extension><index>" when it has none.
    bool Write(const std::string& name, TNewList* objects);

    // How many damaged packs were set aside by this process (test support).
    int SetAsideCount() const { return FSetAside; }

private:
    // Renames a damaged pack aside and reports it; the caller holds the lock.
    void SetAside(const std::string& path, const std::string& why);
    void ShowPendingReport();
    bool ReadUserTextLocked(const std::string& name, std::string& text);
    bool WriteUserTextLocked(const std::string& name, const std::string& text);
    std::string LockFileName() const { return GetDataFileName() + ".lock"; }
    int FSetAside = 0;
    std::string FDefaultFolder;
    std::string FPendingReport;  // the user's message about a pack set aside, not shown yet

protected:
    std::string FFileName;  // given by SetDataFileName, else empty
};

// The statistics pack: the same reader over "dataGameStat.dat".
class TDataGameStatReader : public TDataCfgReader {
    XAL_CLASS(TDataGameStatReader, TDataCfgReader)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TDataGameStatReader* Global();  // made on first use
    std::string GetDataFileName() const override;
};
