#pragma once
// A store of named binary items, each kept plain in memory and carried LZO-packed
// ("ResData": plain size, packed size, LZO1X-999 bytes). Names are unique in their store
// without regard to the case of a to z.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/object/SuperXalObject.h"

class TXalMemoryStream;

class ERessourceStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TPackedRessources;

class TPackedItem : public TSuperXalObject {
    XAL_CLASS(TPackedItem, TSuperXalObject)
public:
    TPackedItem();
    void ReleaseResources() override;

    const std::string& GetFullFileName() const { return FFullFileName; }
    void SetFullFileName(const std::string& v) { FFullFileName = v; }
    int32_t GetSize() const;
    void SetSize(int32_t) {}  // the size follows the data
    const std::string& GetName() const { return FName; }
    // ERessourceStoreError when another item of the collection has that name.
    void SetName(const std::string& name);
    int32_t GetSizeCompressed() const { return FSizeCompressed; }

    // The item's plain bytes, positioned at their start (owned by the item).
    TXalMemoryStream* GetStream() const;
    void SetData(const void* data, size_t size);
    bool HasData() const { return GetSize() > 0; }

    // Takes the name and a copy of the data of another item.
    void Assign(const TPackedItem* source);
    std::string GetDisplayName() const;

    // "ResData" in and out; reading checks every size against what is there (EXalLZOError
    // when the packed bytes are damaged).
    void ReadResData(const uint8_t* data, size_t size);
    std::vector<uint8_t> WriteResData();

private:
    friend class TPackedRessources;
    TPackedRessources* FCollection = nullptr;
    std::string FFullFileName;
    std::string FName;
    TXalMemoryStream* FData = nullptr;
    int32_t FSizeCompressed = 0;
};

class TPackedRessources : public TSuperXalObject {
    XAL_CLASS(TPackedRessources, TSuperXalObject)
public:
    TPackedRessources() = default;
    void ReleaseResources() override;

    TPackedItem* Add();
    size_t Count() const { return FItems.size(); }
    TPackedItem* Items(size_t i) const { return FItems[i]; }
    TSuperXalObject* GetOwner() const { return FOwner; }
    void SetOwner(TSuperXalObject* o) { FOwner = o; }

private:
    TSuperXalObject* FOwner = nullptr;
    std::vector<TPackedItem*> FItems;
};

class TRessourceStore : public TSuperXalObject {
    XAL_CLASS(TRessourceStore, TSuperXalObject)
public:
    TRessourceStore();
    void ReleaseResources() override;

    TPackedRessources* GetItems() const { return FItems; }
    int32_t GetSize() const;
    void SetSize(int32_t) {}

    // The first item of that name without regard to the case of a to z, or -1.
    int IndexOf(const std::string& name) const;
    // ERessourceStoreError "Ressource "name" non trouvée" when absent.
    TPackedItem* ItemByName(const std::string& name) const;

private:
    TPackedRessources* FItems = nullptr;
};

// Equal without regard to the case of a to z.
bool SameTextAscii(const std::string& a, const std::string& b);
