#pragma once
// References to loadable assets as game data names them, lists of them, and their loading and
// pre-loading. Assets of later subsystems (textures, meshes, sounds) load through handlers
// those subsystems register by kind; until one does, a resource of that kind only makes sure
// its file can be read.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/containers/NewList.h"
#include "foundation/object/SuperXalObject.h"
#include "qdl/QDLImports.h"

class TRessourceList;
class TXalFastBitmap;

class TXalRessource : public TSuperXalObject {
    XAL_CLASS(TXalRessource, TSuperXalObject)
public:
    TXalRessource() = default;
    explicit TXalRessource(const std::string& path) { SetPath(path); }

    // Creates a resource of `cls` for the path and appends it to the list, which then owns
    // it; nothing for an empty path. EXalError when `cls` is no resource class.
    static TXalRessource* AddToList(TXalClassRef cls, TRessourceList* list, const std::string& path);
    virtual void Load() {}
    virtual void PreLoad() {}
    // The same class and the same path without regard to case.
    virtual bool SameResource(const TXalRessource* other) const;

    const std::string& GetPath() const { return FPath; }
    // A leading "\" is dropped: paths are relative to the data root.
    void SetPath(const std::string& path);
    bool CanPreLod = false;

private:
    std::string FPath;
};

void AddResourcesFromStrings(TXalClassRef cls, TRessourceList* list, const std::vector<std::string>& names);
void AddResourcesFromArray(TXalClassRef cls, TRessourceList* list, const std::string* names, int count);

// A list of resources. Items that AddToList made are the list's and go with it; items that a
// data file made belong to the load, as for any other list.
class TRessourceList : public TNewList {
    XAL_CLASS(TRessourceList, TNewList)
public:
    TRessourceList();
    void ReleaseResources() override;
    int32_t SequenceNumber() const { return FSequence; }
    TXalRessource* Ressource(int i) const { return dynamic_cast<TXalRessource*>(GetItem(i)); }
    // Takes ownership of the items added from now on.
    void SetOwnsItems(bool owns) { FOwnsItems = owns; }
    bool OwnsItems() const { return FOwnsItems; }

    // Keeps the first of each group of entries that are the same resource, in order.
    void RemoveDuplicates();
    void PreLoadAll();
    // Loads every entry; after each one the deferred releases are carried out, so that memory
    // does not pile up during a long preparation.
    void LoadAll();
    // Hooks of the program's list: gathering what the entries need, adding a path.
    virtual void AddDependencies() {}
    virtual void AddPath(const std::string& path) { (void)path; }

private:
    int32_t FSequence = 0;
    bool FOwnsItems = false;
};

// ---- assets of later subsystems ----
// The handlers of a kind ("Texture"), from the import table; nil when none are filled.
const TRessourceHandlers* FindRessourceHandlers(const std::string& kind);

// A resource whose loading belongs to the subsystem registered for its kind.
class TXalRessourceHooked : public TXalRessource {
    XAL_CLASS(TXalRessourceHooked, TXalRessource)
public:
    virtual std::string HandlerKind() const { return {}; }
    void Load() override;
    void PreLoad() override;
    // Without a handler: whether the file was found and read, and its size.
    bool Found() const { return FFound; }
    int64_t FoundSize() const { return FSize; }

private:
    void ReadFile();
    bool FFound = false;
    int64_t FSize = 0;
};

// A texture (Targa or bitmap).
class TXalRessourceTexture : public TXalRessourceHooked {
    XAL_CLASS(TXalRessourceTexture, TXalRessourceHooked)
public:
    std::string HandlerKind() const override { return "Texture"; }
};

// A bitmap through the bitmap kind's cache. PreLoad builds the cache; Load keeps the bitmap.
class TXalRessourceBitmap : public TXalRessource {
    XAL_CLASS(TXalRessourceBitmap, TXalRessource)
public:
    void ReleaseResources() override;
    void Load() override;
    void PreLoad() override;
    TXalFastBitmap* Bitmap() const { return FBitmap; }

private:
    TXalFastBitmap* FBitmap = nullptr;  // owned
};
