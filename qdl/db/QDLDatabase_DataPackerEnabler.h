#pragma once
// The switch that sends data-language saving and generated binaries into a data pack instead
// of the disk, and lets the loader read them back from there. Levels nest; the pack and its
// base folder are forgotten when the outermost level ends. The pack itself is reached through
// the small interface below, which the data-pack format implements.

#include <memory>
#include <string>
#include <vector>

#include "foundation/object/SuperXalObject.h"
#include "platform/Stream.h"

class TDataBigFile;


// What the switch needs of a data pack.
class IQDLDataPack {
public:
    virtual ~IQDLDataPack() = default;
    virtual bool HasEntry(const std::string& name) = 0;
    // Nil when the pack has no such entry.
    virtual std::unique_ptr<TStream> ReadEntry(const std::string& name) = 0;
    // Stored plain-enciphered, not compressed, with age and checksum 0.
    virtual void AddEntry(const std::string& name, TStream& content) = 0;
    // Writes the table and the header.
    virtual void Flush() = 0;
};

class TQDLDatabase_DataPackerEnabler : public TSuperXalObjectSingleton {
    XAL_CLASS(TQDLDatabase_DataPackerEnabler, TSuperXalObjectSingleton)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TQDLDatabase_DataPackerEnabler* Global();  // made on first use

    void BeginPacking(IQDLDataPack* pack, const std::string& baseFolder);
    // The same over a data pack (not owned; it outlives the level).
    void BeginPacking(TDataBigFile* pack, const std::string& baseFolder);
    void EndPacking();
    bool IsPacking() const { return FLevel > 0; }
    int GetLevel() const { return FLevel; }
    IQDLDataPack* GetPack() const { return FPack; }
    const std::string& GetBaseFolder() const { return FBaseFolder; }

    // Nil when not packing or when the pack has no such entry.
    std::unique_ptr<TStream> ReadPackedFile(const std::string& name);
    // Whether the pack holds the generated file that the standard kind gives the source.
    bool PackHoldsFile(const std::string& sourceName);
    // The entry name is the file name less the base folder's length.
    void WritePackedFile(const std::string& generatedFileName, TStream& stream);
    // The entry name WritePackedFile would use.
    std::string EntryNameOf(const std::string& generatedFileName) const;

private:
    int32_t FLevel = 0;
    IQDLDataPack* FPack = nullptr;  // not owned
    std::string FBaseFolder;
    // The views of the packs given as TDataBigFile, dropped when the outermost level ends.
    std::vector<std::unique_ptr<IQDLDataPack>> FOwnedViews;
};
