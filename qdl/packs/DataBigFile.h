#pragma once
// A data pack: one file holding many data files (entries) under their names relative to the
// data root, each stored plain, byte-substituted or enciphered and optionally compressed, with
// a checksum of its plain content; a file table, compressed and substituted; and a 52-byte
// enciphered header that locates the table.
//
// Writing never damages the pack that is on disk: until the header is rewritten, new entries
// and the new table go only where nothing the old header points at lives (neither the old
// table nor any entry it lists), the new table reaches the disk before the header that points
// at it, and the file is cut to the new table only afterwards. A pack made anew is written
// beside the file it replaces and renamed over it at its first flush.
//
// Of the 40 reserved header bytes, the first four hold "TCRC" and the next four the CRC-32 of
// the stored table; a reader checks the table against it when the mark is there.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/object/SuperXalObject.h"
#include "qdl/packs/DataFatComponent.h"
#include "qdl/packs/DataPackFile.h"

class TStream;
class TXalMemoryStream;

// Holds the pack's file name and table, and whether the file is open for writing.
class TDBFComponent : public TSuperXalObject {
    XAL_CLASS(TDBFComponent, TSuperXalObject)
public:
    void ReleaseResources() override;

    TDataFatComponent* FFatComponent = nullptr;  // owned
    std::string FPackFileName;
    TDataPackFile* FWriteStream = nullptr;  // open for writing, or nil

    // Opens the file being written and keeps it open.
    void OpenForWrite(const std::string& path, TDataPackFile::TMode mode);
    void CloseWrite();
};

class TDataBigFile : public TSuperXalObject {
    XAL_CLASS(TDataBigFile, TSuperXalObject)
public:
    void ReleaseResources() override;

    // An empty pack with a new table; nothing is read or written until the first flush.
    static TDataBigFile* CreateNew(const std::string& fileName);
    // Opens an existing pack and reads its table: EStreamError when the file cannot be
    // opened, EDataPackError when it is no sound pack.
    static TDataBigFile* CreateOnFile(const std::string& fileName);
    static TDataBigFile* CreateOrOpen(const std::string& fileName);

    // The table, which is also the pack's file source. It belongs to the pack.
    TDataFatComponent* GetFatComponent() const { return FPack->FFatComponent; }
    const std::string& GetFileName() const { return FPack->FPackFileName; }
    // Forgets the table without releasing it (the table is being released on its own).
    void DetachTable(TDataFatComponent* table) {
        if (FPack && FPack->FFatComponent == table) FPack->FFatComponent = nullptr;
    }

    TFileInfo* FindEntry(std::string_view name) const;
    bool HasEntry(std::string_view name) const { return FindEntry(name) != nullptr; }
    // A new stream of the plain content at position 0, the caller owns it. EDataPackError
    // when the name is absent or the entry is damaged (out of the file, wrong checksum).
    TXalMemoryStream* ReadEntry(std::string_view name) const;
    // A view of one entry that reads at most its stored bytes: uncompressed entries with no
    // cipher or the substitution are read from the file as they are asked for, the others
    // through ReadEntry. The caller owns it.
    TStream* OpenEntryStream(std::string_view name) const;

    // 1: added, 0: an entry of that name has this checksum (nothing written), 2: replaced.
    // The whole of `stream` is written; the table follows with the next Flush.
    int AddEntry(std::string_view name, TStream& stream, int32_t age, uint32_t checksum,
                 enumTypeCryptage kind, bool compress);
    // Writes the table and then the header, when an entry changed since the last flush (or
    // the pack is new).
    void Flush();

    // Test support: the header as written, deciphered.
    struct THeader {
        int32_t TablePosition = 0, TableStoredSize = 0, TablePlainSize = 0;
        bool HasTableCRC = false;
        uint32_t TableCRC = 0;
    };
    static THeader ReadHeader(const std::string& fileName);

private:
    struct TExtent {
        int64_t Position, Size;
    };
    void ReadTable();
    void WriteEntry(const std::string& name, int32_t age, enumTypeCryptage kind, bool compress, TStream& stream);
    void WriteTable();
    // The file that writes go to: the pack, or the file beside it while a new pack has not
    // been flushed once.
    std::string WritePath() const;
    TDataPackFile::TMode WriteMode() const;
    std::string ReadPath() const { return FFresh && FBesideStarted ? WritePath() : GetFileName(); }
    bool OverlapsCommitted(int64_t position, int64_t size) const;
    void Commit(int64_t tablePosition, int64_t tableSize);

    TDBFComponent* FPack = nullptr;
    // What the header on disk points at: its table and the entries of that table. Nothing
    // is written there until the next header is.
    std::vector<TExtent> FCommitted;
    int64_t FCommittedEnd = kDataPackHeaderSize;
    bool FChanged = false;       // entries written since the header on disk was
    bool FFresh = false;         // made by CreateNew: written beside, renamed at the first flush
    bool FBesideStarted = false;  // the file beside exists and holds this pack's new entries
};

// The data pack's classes that a table names, in registration order.
const std::vector<TXalClassRef>& DataPackClassList();
