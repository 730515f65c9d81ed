/*
 * Reads and writes data packs through an in-memory file table. Opening deciphers the header,
 * checks and unpacks the table, and installs it only when every record passes; lookups then go
 * through that table. Adding an entry encodes it, writes it to a free place and changes the table
 * in memory, while Flush makes the change lasting by writing a new table and header. FCommitted
 * links these steps: it lists the ranges the disk header depends on, which writers must avoid, and
 * is rebuilt after each load and flush.
 */
#include "qdl/packs/DataBigFile.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "foundation/services/XalLZO.h"
#include "foundation/services/XalMemoryStream.h"
#include "foundation/text/XalUtils.h"
#include "platform/FileSystem.h"
#include "platform/Stream.h"
#include "qdl/packs/CaesarCode.h"
#include "qdl/packs/Cipher_Blowfish.h"
#include "qdl/packs/CryptBits.h"
#include "qdl/packs/DataPackKeys.h"
#include "qdl/packs/DataPackTableCodec.h"

XAL_IMPLEMENT_CLASS(TDBFComponent)
XAL_IMPLEMENT_CLASS(TDataBigFile)

namespace {

// Positions and sizes are 32-bit signed in the records and the header, so nothing may end beyond
// this offset.
constexpr int64_t kMaxStored = std::numeric_limits<int32_t>::max();

// LZO cannot make more than this many bytes out of one: a table or an entry claiming more
// lies about its size, and is refused before anything that large is allocated.
int64_t MaxPlainSize(int64_t stored) { return stored * 1024 + 4096; }

// The bytes are joined as unsigned values, so the top byte cannot overflow a signed shift and the
// host's byte order does not matter.
int32_t GetLE32(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24));
}
void PutLE32(uint8_t* p, int32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(uint32_t(v) >> (8 * i));
}

// A new cipher is made for each call, so every entry and header is coded as its own run. Coding is
// in place and keeps the length.
void Blowfish(TDataPackPassPhrase which, std::string& bytes, bool encode) {
    TCipher_Blowfish* c = NewCipher<TCipher_Blowfish>(DataPackPassPhrase(which));
    if (encode) c->EncodeBuffer(bytes.data(), bytes.data(), int64_t(bytes.size()));
    else c->DecodeBuffer(bytes.data(), bytes.data(), int64_t(bytes.size()));
    c->Release();
}

std::string Compress(const std::string& plain) {
    // The buffer starts at the worst case, which can exceed the input, and is trimmed to what was
    // written.
    std::string out(TXalLZO::WorstCaseSize(plain.size()), '\0');
    const size_t n = GetXalLZO()->CompressBuffer(plain.data(), plain.size(), out.size(), out.data());
    // Zero bytes out is a failure only when there was something to compress.
    if (n == 0 && !plain.empty()) throw EXalWriteError("the data pack cannot compress an entry");
    out.resize(n);
    return out;
}

void CheckPlainSize(int64_t stored, int64_t plainSize, const std::string& what) {
    // For 10 stored bytes the limit is 10 * 1024 + 4096 = 14336, so a claim of 14337 is refused.
    if (plainSize < 0 || plainSize > MaxPlainSize(stored))
        throw EDataPackError(what + " claims " + std::to_string(plainSize) + " bytes from " + std::to_string(stored) +
                             " compressed ones");
}

void DecompressInto(const std::string& stored, void* dest, int64_t plainSize, const std::string& what) {
    try {
        // A read error from the decompressor is turned into EDataPackError, so callers see damage
        // as the same kind of error as a failed check.
        GetXalLZO()->DecompressBuffer(stored.data(), stored.size(), size_t(plainSize), dest);
    } catch (const EXalReadError& e) {
        throw EDataPackError(what + " is damaged: " + e.what());
    }
}

std::string Decompress(const std::string& stored, int64_t plainSize, const std::string& what) {
    // This has to precede the allocation below, because plainSize comes from the file.
    CheckPlainSize(int64_t(stored.size()), plainSize, what);
    std::string plain(size_t(plainSize), '\0');
    DecompressInto(stored, plain.data(), plainSize, what);
    return plain;
}

// The stored bytes of an entry from its plain content.
std::string EncodeEntry(const std::string& plain, enumTypeCryptage kind, bool compress) {
    // Compression comes first, while the content still has its patterns. Readers must therefore
    // undo the cipher or substitution before decompressing.
    std::string stored = compress ? Compress(plain) : plain;
    // With Blowfish, the pass-phrase depends on whether the entry is compressed. DecodeStored
    // makes the same choice and has to change together with this.
    if (kind == enumTypeCryptage::etcSimpleCryptage) CaesarCode()->EncodeBuffer(stored.data(), int64_t(stored.size()));
    else if (kind == enumTypeCryptage::etcBlowFish)
        Blowfish(compress ? TDataPackPassPhrase::Header : TDataPackPassPhrase::Raw, stored, true);
    return stored;
}

constexpr char kTableCrcMark[4] = {'T', 'C', 'R', 'C'};

std::string HeaderBytes(int32_t p, int32_t s, int32_t u, uint32_t tableCrc) {
    // The numbers, mark and checksum fill bytes 0 to 19. The rest stay zero, and the whole header
    // is enciphered as one run.
    std::string h(kDataPackHeaderSize, '\0');
    auto* b = reinterpret_cast<uint8_t*>(h.data());
    PutLE32(b, p);
    PutLE32(b + 4, s);
    PutLE32(b + 8, u);
    std::memcpy(b + 12, kTableCrcMark, 4);
    PutLE32(b + 16, int32_t(tableCrc));
    Blowfish(TDataPackPassPhrase::Header, h, true);
    return h;
}

// The entry checksum: the CRC-32 register from all ones, not inverted (ComputeCRC's value),
// eight bytes at a time.
uint32_t PackCRC(const void* data, size_t size) { return UpdateCRC32(0xFFFFFFFFu, data, int64_t(size)); }

// Undoes the substitution or the cipher of an entry's stored bytes, in place.
void DecodeStored(const TFileInfo& r, void* bytes, int64_t size) {
    // An entry with neither kind passes through unchanged.
    if (r.Criptage == enumTypeCryptage::etcSimpleCryptage) {
        CaesarCode()->DecodeBuffer(bytes, size);
    } else if (r.Criptage == enumTypeCryptage::etcBlowFish) {
        TCipher_Blowfish* c = NewCipher<TCipher_Blowfish>(
            DataPackPassPhrase(r.Compress ? TDataPackPassPhrase::Header : TDataPackPassPhrase::Raw));
        c->DecodeBuffer(bytes, bytes, size);
        c->Release();
    }
}

// A name from a table: relative, below the data root.
bool SoundEntryName(const std::string& n) {
    // A leading separator or any colon would make the name absolute or name a drive.
    if (n.empty() || n[0] == '\\' || n[0] == '/' || n.find(':') != std::string::npos) return false;
    size_t start = 0;
    for (;;) {
        const size_t end = n.find_first_of("\\/", start);
        const std::string part = n.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Whole parts are compared, so "a\..\b" is refused while "a..b" passes.
        if (part == "..") return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

// A view of an uncompressed entry stored plain or substituted, bounded by the entry.
class TEntryView : public TStream {
public:
    // The view opens its own file, so it does not depend on the pack's write handle. The file is
    // opened before the check because the entry's end is compared with its size.
    TEntryView(const std::string& path, const TFileInfo& r)
        : FFile(path, TDataPackFile::TMode::Read), FBase(r.Position), FSize(r.Size),
          FSubstituted(r.Criptage == enumTypeCryptage::etcSimpleCryptage) {
        if (r.Position < kDataPackHeaderSize || r.Size < 0 || r.End() > FFile.Size())
            throw EDataPackError("the entry \"" + r.FileName + "\" lies outside its data pack");
    }
    size_t Read(void* buffer, size_t count) override {
        // At the end of the entry a read returns 0, and a longer request is cut to what is left,
        // so it cannot run into the next entry.
        const int64_t left = FSize - FPos;
        if (left <= 0 || count == 0) return 0;
        const size_t n = size_t(std::min<int64_t>(int64_t(count), left));
        FFile.ReadAt(FBase + FPos, buffer, n);
        // Decoding starts wherever the read did, which works only while the substitution does not
        // depend on a byte's position.
        if (FSubstituted) CaesarCode()->DecodeBuffer(buffer, int64_t(n));
        FPos += int64_t(n);
        return n;
    }
    size_t Write(const void*, size_t) override { throw EStreamError("a data-pack entry cannot be written"); }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        const int64_t to = origin == TSeekOrigin::Beginning ? offset : origin == TSeekOrigin::Current ? FPos + offset : FSize + offset;
        // Targets outside the entry stop at its edges: in a 100-byte entry, 5 past the end gives
        // 100 and 200 before the start gives 0.
        FPos = std::clamp<int64_t>(to, 0, FSize);
        return FPos;
    }
    int64_t GetSize() const override { return FSize; }
    void SetSize(int64_t) override { throw EStreamError("a data-pack entry cannot be resized"); }

private:
    TDataPackFile FFile;
    int64_t FBase, FSize, FPos = 0;
    bool FSubstituted;
};

}  // namespace

// ---- TDBFComponent ----
void TDBFComponent::ReleaseResources() {
    CloseWrite();
    XalFreeAndNil(FFatComponent);
    TSuperXalObject::ReleaseResources();
}

void TDBFComponent::OpenForWrite(const std::string& path, TDataPackFile::TMode mode) {
    // While a file is open, another call is ignored along with its path and mode. CloseWrite has
    // to come first to switch files.
    if (FWriteStream) return;
    FWriteStream = new TDataPackFile(path, mode);
}

void TDBFComponent::CloseWrite() {
    delete FWriteStream;
    FWriteStream = nullptr;
}

// ---- TDataBigFile ----
void TDataBigFile::ReleaseResources() {
    // The handle is closed before the file beside may be deleted, and WritePath needs FPack, so
    // the component is freed last.
    if (FPack) FPack->CloseWrite();
    // Entries of a new pack never flushed: nothing refers to the file beside.
    if (FFresh && FBesideStarted) platform::DeleteFileAt(WritePath());
    XalFreeAndNil(FPack);
    TSuperXalObject::ReleaseResources();
}

std::string TDataBigFile::WritePath() const { return FFresh ? GetFileName() + ".new" : GetFileName(); }

TDataPackFile::TMode TDataBigFile::WriteMode() const {
    // A pack already in place is updated where it is. For a new one, the first write creates the
    // file beside it and later writes must reopen that file to keep the entries in it.
    if (!FFresh) return TDataPackFile::TMode::ReadWrite;
    return FBesideStarted ? TDataPackFile::TMode::ReopenTemp : TDataPackFile::TMode::CreateTemp;
}

TDataBigFile* TDataBigFile::CreateNew(const std::string& fileName) {
    auto* pack = XalNew<TDataBigFile>();
    pack->FPack = XalNew<TDBFComponent>();
    pack->FPack->FPackFileName = fileName;
    pack->FPack->FFatComponent = XalNew<TDataFatComponent>();
    // The table is given its owner here, as ReadTable does for a loaded one.
    pack->FPack->FFatComponent->SetOwner(pack);
    pack->FFresh = true;
    return pack;
}

TDataBigFile* TDataBigFile::CreateOnFile(const std::string& fileName) {
    auto* pack = XalNew<TDataBigFile>();
    pack->FPack = XalNew<TDBFComponent>();
    pack->FPack->FPackFileName = fileName;
    try {
        // ReadTable takes the path from FPack, so the component and its file name must be set
        // first. If it throws, the half-built pack is freed and the error passed on.
        pack->ReadTable();
    } catch (...) {
        XalFree(pack);
        throw;
    }
    return pack;
}

TDataBigFile* TDataBigFile::CreateOrOpen(const std::string& fileName) {
    return platform::FileExists(fileName) ? CreateOnFile(fileName) : CreateNew(fileName);
}

TDataBigFile::THeader TDataBigFile::ReadHeader(const std::string& fileName) {
    TDataPackFile f(fileName, TDataPackFile::TMode::Read);
    if (f.Size() < kDataPackHeaderSize)
        throw EDataPackError("\"" + fileName + "\" is too short to be a data pack (" + std::to_string(f.Size()) + " bytes)");
    std::string h(kDataPackHeaderSize, '\0');
    f.ReadAt(0, h.data(), h.size());
    Blowfish(TDataPackPassPhrase::Header, h, false);
    const auto* b = reinterpret_cast<const uint8_t*>(h.data());
    THeader r{GetLE32(b), GetLE32(b + 4), GetLE32(b + 8)};
    // A header without the mark is still accepted; ReadTable then skips the checksum comparison.
    r.HasTableCRC = std::memcmp(b + 12, kTableCrcMark, 4) == 0;
    r.TableCRC = uint32_t(GetLE32(b + 16));
    return r;
}

void TDataBigFile::ReadTable() {
    const std::string& path = GetFileName();
    const THeader h = ReadHeader(path);
    TDataPackFile f(path, TDataPackFile::TMode::Read);
    const int64_t size = f.Size();
    // The sum is taken in 64 bits, since two large 32-bit values could wrap to a small one and
    // pass.
    if (h.TablePosition < kDataPackHeaderSize || h.TableStoredSize < 0 ||
        int64_t(h.TablePosition) + h.TableStoredSize > size || h.TablePlainSize < 0)
        throw EDataPackError("the header of the data pack \"" + path + "\" is damaged (it places the table outside the file)");
    std::string stored(size_t(h.TableStoredSize), '\0');
    f.ReadAt(h.TablePosition, stored.data(), stored.size());
    // The checksum covers the table as stored, so it is compared before the substitution is
    // undone. WriteTable computes it at the same stage.
    if (h.HasTableCRC && PackCRC(stored.data(), stored.size()) != h.TableCRC)
        throw EDataPackError("the table of the data pack \"" + path + "\" is damaged: its checksum does not match");
    CaesarCode()->DecodeBuffer(stored.data(), int64_t(stored.size()));
    const std::string plain = Decompress(stored, h.TablePlainSize, "the table of the data pack \"" + path + "\"");

    TDataFatComponent* table = XalNew<TDataFatComponent>();
    try {
        DataPackTableCodec().Load(reinterpret_cast<const uint8_t*>(plain.data()), plain.size(), *table);
        // The records are checked while the table is still local, so a bad one leaves the pack's
        // current table alone.
        for (int i = 0; i < table->Count(); ++i) {
            const TFileInfo* r = table->Record(i);
            const std::string what = "the entry \"" + r->FileName + "\" of the data pack \"" + path + "\"";
            if (!SoundEntryName(r->FileName)) throw EDataPackError(what + " has a name outside the data tree");
            // Entries must end at or before the table. WriteTable keeps to this by never placing
            // the table below EndOfEntries.
            if (r->Position < kDataPackHeaderSize || r->Size < 0 || r->End() > h.TablePosition)
                throw EDataPackError(what + " lies outside the entries");
            // Without compression both sizes describe the same bytes, so 100 stored with 120 plain
            // is refused.
            if (r->SizeNonCompressed < 0 || (!r->Compress && r->Size != r->SizeNonCompressed))
                throw EDataPackError(what + " has inconsistent sizes");
            if (int(r->Criptage) < 0 || int(r->Criptage) > 2) throw EDataPackError(what + " has an unknown cipher kind");
        }
        table->RebuildIndex(true);
    } catch (...) {
        XalFree(table);
        throw;
    }
    table->SetOwner(this);
    // The new table is complete by now. It must replace the old one before Commit, which reads the
    // entries through GetFatComponent.
    XalFree(FPack->FFatComponent);
    FPack->FFatComponent = table;
    Commit(h.TablePosition, h.TableStoredSize);
}

TFileInfo* TDataBigFile::FindEntry(std::string_view name) const {
    // Names are normalised here and again when WriteEntry stores them, so both sides compare the
    // same form.
    return GetFatComponent()->Find(TDataFatComponent::NormalizeName(name));
}

TXalMemoryStream* TDataBigFile::ReadEntry(std::string_view name) const {
    const TFileInfo* r = FindEntry(name);
    if (!r) throw EDataPackError("the data pack \"" + GetFileName() + "\" has no entry \"" + std::string(name) + "\"");
    const std::string what = "the entry \"" + r->FileName + "\" of the data pack \"" + GetFileName() + "\"";
    // Until the first flush, a new pack's entries are in the file beside it, and ReadPath chooses
    // that one.
    TDataPackFile f(ReadPath(), TDataPackFile::TMode::Read);
    if (r->Position < kDataPackHeaderSize || r->Size < 0 || r->End() > f.Size())
        throw EDataPackError(what + " lies outside the file");
    // An uncompressed entry is read straight into the stream it is handed out in.
    auto* out = new TXalMemoryStream(r->Compress ? 0 : int64_t(r->Size));
    try {
        if (r->Compress) {
            std::string bytes(size_t(r->Size), '\0');
            f.ReadAt(r->Position, bytes.data(), bytes.size());
            DecodeStored(*r, bytes.data(), int64_t(bytes.size()));
            // The claimed size is checked before the output stream grows to it.
            CheckPlainSize(r->Size, r->SizeNonCompressed, what);
            out->SetSize(r->SizeNonCompressed);
            uint8_t none = 0;  // an empty stream may have no memory at all
            DecompressInto(bytes, r->SizeNonCompressed ? out->Memory() : &none, r->SizeNonCompressed, what);
        } else if (r->Size > 0) {
            f.ReadAt(r->Position, out->Memory(), size_t(r->Size));
            DecodeStored(*r, out->Memory(), r->Size);
        }
        // The checksum is of the plain content, so this comes after decoding and decompression and
        // covers their result too.
        if (r->HasCRC && PackCRC(out->Memory(), size_t(out->GetSize())) != r->XalvorCRC)
            throw EDataPackError(what + " is damaged: its checksum does not match");
    } catch (...) {
        XalFree(out);
        throw;
    }
    out->SetPosition(0);
    return out;
}

TStream* TDataBigFile::OpenEntryStream(std::string_view name) const {
    const TFileInfo* r = FindEntry(name);
    if (!r) throw EDataPackError("the data pack \"" + GetFileName() + "\" has no entry \"" + std::string(name) + "\"");
    // Plain and substituted bytes can be decoded from any offset. Compressed or Blowfish entries
    // have to be decoded from their start, so ReadEntry loads them whole, and only that path
    // compares the checksum.
    if (!r->Compress && r->Criptage != enumTypeCryptage::etcBlowFish) return new TEntryView(ReadPath(), *r);
    return ReadEntry(name);
}

int TDataBigFile::AddEntry(std::string_view name, TStream& stream, int32_t age, uint32_t checksum,
                           enumTypeCryptage kind, bool compress) {
    const TFileInfo* existing = FindEntry(name);
    // The caller's checksum is only compared, not stored, and WriteEntry records the PackCRC of
    // the content. The caller must compute it the same way for an unchanged entry to give 0.
    const int result = !existing ? 1 : existing->XalvorCRC == checksum ? 0 : 2;
    if (result == 0) return 0;
    try {
        WriteEntry(TDataFatComponent::NormalizeName(name), age, kind, compress, stream);
    } catch (...) {
        // The write handle is closed on failure as well as success, so it does not stay open
        // between additions.
        FPack->CloseWrite();
        throw;
    }
    FPack->CloseWrite();
    return result;
}

bool TDataBigFile::OverlapsCommitted(int64_t position, int64_t size) const {
    if (size <= 0) return false;
    // The header's own bytes count as taken.
    if (position < kDataPackHeaderSize) return true;
    // Ranges exclude their end: with 100 to 150 taken, a block at 150 is free and one at 149
    // overlaps. Empty extents block nothing.
    for (const TExtent& e : FCommitted)
        if (e.Size > 0 && position < e.Position + e.Size && e.Position < position + size) return true;
    return false;
}

void TDataBigFile::WriteEntry(const std::string& name, int32_t age, enumTypeCryptage kind, bool compress, TStream& stream) {
    const int64_t plainSize = stream.GetSize();
    if (plainSize < 0 || plainSize > kMaxStored) throw EXalWriteError("the entry \"" + name + "\" is too large for a data pack");
    std::string plain(size_t(plainSize), '\0');
    stream.SetPosition(0);
    if (plainSize) stream.ReadBuffer(plain.data(), plain.size());
    const std::string stored = EncodeEntry(plain, kind, compress);
    // The stored size is checked separately because compression can make incompressible content
    // larger.
    if (int64_t(stored.size()) > kMaxStored) throw EXalWriteError("the entry \"" + name + "\" is too large for a data pack");

    TDataFatComponent* table = GetFatComponent();
    TFileInfo* existing = FindEntry(name);
    // Past both ends, an appended block touches neither the entries of the current table nor
    // anything the disk header relies on.
    const int64_t end = std::max(table->EndOfEntries(), FCommittedEnd);
    int64_t position = 0;
    // The callback refuses gaps in committed ranges, so a replaced entry's old bytes stay intact
    // until a flush. If the table ends at 900 but the committed data at 1000, the fallback
    // position is 1000.
    if (!table->FindGap(int64_t(stored.size()), position, existing,
                        [this](int64_t p, int64_t s) { return !OverlapsCommitted(p, s); }))
        position = end;
    if (position + int64_t(stored.size()) > kMaxStored) throw EXalWriteError("the data pack \"" + GetFileName() + "\" is full");

    FPack->OpenForWrite(WritePath(), WriteMode());
    // The flag is set only after the file has opened, so a failed creation is tried again as a
    // creation.
    if (FFresh) FBesideStarted = true;
    if (!stored.empty()) FPack->FWriteStream->WriteAt(position, stored.data(), stored.size());

    // The bytes are in place: only now does the table change.
    FChanged = true;
    // The old record goes first, leaving one record for the name. A failed write never gets here,
    // and the table still describes the old entry.
    if (existing) table->RemoveEntry(existing);
    auto* r = XalNew<TFileInfo>();
    r->FileName = name;
    r->Position = int32_t(position);
    r->Size = int32_t(stored.size());
    r->Compress = compress;
    r->Criptage = kind;
    r->HasCRC = true;
    r->XalvorCRC = PackCRC(plain.data(), plain.size());
    r->SizeNonCompressed = int32_t(plainSize);
    r->XalFichierAge = age;
    table->AddRecord(r);
}

void TDataBigFile::Flush() {
    // WriteTable opens the file itself, so the handle kept for entries is closed first.
    FPack->CloseWrite();
    // The pack on disk already says all: rewriting it would only move its table.
    if (!FChanged && !FFresh) return;
    WriteTable();
    // Cleared only after success: if WriteTable throws, the next Flush tries again.
    FChanged = false;
}

void TDataBigFile::WriteTable() {
    TDataFatComponent* table = GetFatComponent();
    // The steps mirror ReadTable in reverse: save, compress, substitute, then checksum the stored
    // bytes.
    const std::string plain = DataPackTableCodec().Save(*table);
    std::string stored = Compress(plain);
    CaesarCode()->EncodeBuffer(stored.data(), int64_t(stored.size()));
    const uint32_t tableCrc = PackCRC(stored.data(), stored.size());
    const int64_t s = int64_t(stored.size());
    int64_t p = table->EndOfEntries();
    // With entries ending at 500 and the old table at 500 to 600, an 80-byte table goes to 600. At
    // the next flush 500 to 580 is free, so the table moves back there and the pack does not creep
    // upwards.
    if (OverlapsCommitted(p, s)) p = std::max(p, FCommittedEnd);
    if (p + s > kMaxStored || int64_t(plain.size()) > kMaxStored)
        throw EXalWriteError("the data pack \"" + GetFileName() + "\" is full");

    {
        // The inner block closes this file before a new pack is renamed.
        TDataPackFile f(WritePath(), WriteMode());
        if (FFresh) FBesideStarted = true;
        f.WriteAt(p, stored.data(), stored.size());
        f.Sync();  // the table and the entries before it reach the disk before the header
        // From here on the header on disk may point at either table: keep both safe from
        // later writes until one of them is known to be in force.
        FCommitted.push_back({p, s});
        FCommittedEnd = std::max(FCommittedEnd, p + s);
        // The old extents are kept and the new table's entries added, so if a later step throws,
        // the next attempt avoids both sets.
        for (const TFileInfo* r : table->ByPosition()) {
            FCommitted.push_back({r->Position, r->Size});
            FCommittedEnd = std::max(FCommittedEnd, r->End());
        }
        const std::string header = HeaderBytes(int32_t(p), int32_t(s), int32_t(plain.size()), tableCrc);
        f.WriteAt(0, header.data(), header.size());
        // The header must reach the disk before the cut below, which may remove the table that the
        // old header pointed at.
        f.Sync();
        f.Truncate(p + s);
    }
    if (FFresh) {
        // The paths are worked out while FFresh is still set. Once it is cleared, WritePath names
        // the pack itself.
        ReplaceDataPackFile(WritePath(), GetFileName());
        FFresh = false;
        FBesideStarted = false;
    }
    // With the new header in force, this drops the old table's extents and makes their space
    // available again.
    Commit(p, s);
}

void TDataBigFile::Commit(int64_t tablePosition, int64_t tableSize) {
    FCommitted.clear();
    FCommitted.push_back({tablePosition, tableSize});
    // The end never falls below the header size, so appended entries start after the header.
    FCommittedEnd = std::max<int64_t>(kDataPackHeaderSize, tablePosition + tableSize);
    for (const TFileInfo* r : GetFatComponent()->ByPosition()) {
        FCommitted.push_back({r->Position, r->Size});
        // The maximum is needed because entries may lie beyond the table as well as before it, for
        // example when this is called with entries not in table order.
        FCommittedEnd = std::max(FCommittedEnd, r->End());
    }
}

const std::vector<TXalClassRef>& DataPackClassList() {
    static const std::vector<TXalClassRef> list = {TFileInfo::StaticClass(), TSuperDataFatComponent::StaticClass(),
                                                   TDataFatComponent::StaticClass()};
    return list;
}
