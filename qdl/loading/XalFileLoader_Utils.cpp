/*
 * Builds, stores, reads back and validates images made of a 48-byte header, an optional extra
 * header block and an LZO block. WriteGeneratedFile gets its image from BuildGeneratedStream and
 * sends it to the pack being written or to disk. On the way back, ReadGeneratedHeader checks the
 * sizes before UnpackGenerated or GeneratedSealHolds touches the packed bytes. CheckDependencies
 * decides whether a generated file is current from its dependency list: the copy in the header,
 * the list kept in FKnownLists, or a read through the loader. The first 48 bytes hold explicit
 * little-endian integers; the numbers in the extra blocks are copied in the machine's own byte
 * order.
 */
#include "qdl/loading/XalFileLoader_Utils.h"

#include <cstring>
#include <unordered_set>
#include <vector>

#include "foundation/object/XalException.h"
#include "foundation/services/FileUtils.h"
#include "foundation/services/XalLZO.h"
#include "foundation/services/XalLogger.h"
#include "foundation/services/XalMemoryStream.h"
#include "foundation/services/XalLigneCommande.h"
#include "qdl/packs/CryptBits.h"
#include "platform/Dialog.h"
#include "platform/FileSystem.h"
#include "qdl/files/NewMultiDat.h"
#include "qdl/db/DependencyFile.h"
#include "qdl/db/QDLDatabase_DataPackerEnabler.h"
#include "qdl/files/DataFatComponent.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/loading/LoaderFiles.h"
#include "qdl/loading/XalFileLoaderQDL.h"

XAL_IMPLEMENT_CLASS(TXalFileLoader_Utils)

namespace {
// Set by RegisterVarGlobal and cleared by ReleaseResources; while it is null, Global makes an
// instance.
TXalFileLoader_Utils* gUtils = nullptr;

int32_t GetInt(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}
// Lowest byte first, the order GetInt reads: 999 (0x3E7) becomes E7 03 00 00.
void PutInt(uint8_t* p, int32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(uint32_t(v) >> (8 * i));
}

// The two parts are joined as they are, so the folder must already end with a separator;
// GeneratedFolderOf sees to that.
std::string DiskPath(const std::string& folder, const std::string& name) {
    return platform::ResolvePath(platform::ToSlashes(folder + name));
}
}  // namespace

// The date takes bytes 0 to 3 and the tag at most 25 bytes from byte 4. A longer tag is cut, so
// byte 29 stays zero and ends the text; date, tag and zero make the 30 bytes that the writers
// copy.
TXalLoaderStamp MakeLoaderStamp(int32_t sourceDate, const std::string& versionTag) {
    TXalLoaderStamp s{};
    PutInt(s.data(), sourceDate);
    std::memcpy(s.data() + 4, versionTag.data(), std::min(versionTag.size(), kVersionTagMax));
    return s;
}

int32_t LoaderStampDate(const TXalLoaderStamp& stamp) { return GetInt(stamp.data()); }

std::string LoaderStampTag(const TXalLoaderStamp& stamp) {
    const char* p = reinterpret_cast<const char*>(stamp.data() + 4);
    // The length is bounded by 26, the tag and its zero, so a stamp without a zero cannot send the
    // read past byte 29.
    return std::string(p, strnlen(p, kVersionTagMax + 1));
}

// The fields are filled before the sizes are judged, so after false they may hold refused values
// and must not be used.
bool ReadGeneratedHeader(const void* data, size_t size, TGeneratedHeader& h) {
    if (!data || size < size_t(kGeneratedHeaderSize)) return false;
    const auto* p = static_cast<const uint8_t*>(data);
    h.SourceDate = GetInt(p);
    const char* tag = reinterpret_cast<const char*>(p + 4);
    h.VersionTag.assign(tag, strnlen(tag, kVersionTagMax + 1));
    h.LoaderValue = GetInt(p + 32);
    h.PlainSize = GetInt(p + 36);
    h.PackedSize = GetInt(p + 40);
    h.HeaderSize = GetInt(p + 44);
    // The sum is made in 64 bits, so two large 32-bit sizes cannot wrap round to a small one. With
    // 100 bytes of data and a 48-byte header, a packed size of 52 passes and 53 fails. Bytes after
    // the packed data are tolerated.
    return h.PlainSize >= 0 && h.PackedSize >= 0 && h.HeaderSize >= kGeneratedHeaderSize &&
           uint64_t(h.HeaderSize) + uint64_t(h.PackedSize) <= size;
}

// Leaves the loader value and sizes of the header as they were, and so accepts a bare marker whose
// size fields are zero.
bool ReadGeneratedStamp(const void* data, size_t size, TGeneratedHeader& h) {
    if (!data || size < 30) return false;
    const auto* p = static_cast<const uint8_t*>(data);
    h.SourceDate = GetInt(p);
    const char* tag = reinterpret_cast<const char*>(p + 4);
    h.VersionTag.assign(tag, strnlen(tag, kVersionTagMax + 1));
    return true;
}

namespace {
constexpr char kSealMark[4] = {'X', 'C', 'r', 'c'};
// The usual CRC-32 convention: start from all ones and invert the result. Only HeaderSize and
// PackedSize are read from the header, and both must already be known to fit the image.
uint32_t PackedCrc(const uint8_t* image, const TGeneratedHeader& h) {
    return ~UpdateCRC32(0xFFFFFFFFu, image + h.HeaderSize, h.PackedSize);
}
}  // namespace

// Bytes 48 to 51 take the mark and 52 to 55 stay zero until BuildGeneratedStream recognises the
// mark and puts the CRC there.
std::vector<uint8_t> MakeSealedGeneratedHeader() {
    std::vector<uint8_t> h(size_t(kGeneratedHeaderWithCrcSize), 0);
    std::memcpy(h.data() + kGeneratedHeaderSize, kSealMark, 4);
    return h;
}

bool GeneratedSealHolds(const void* image, size_t size) {
    TGeneratedHeader h;
    // The header check comes first: it proves that the packed range lies inside the image, and the
    // 56-byte minimum that the mark and CRC do too.
    if (!ReadGeneratedHeader(image, size, h) || h.HeaderSize < kGeneratedHeaderWithCrcSize) return false;
    const auto* p = static_cast<const uint8_t*>(image);
    if (std::memcmp(p + kGeneratedHeaderSize, kSealMark, 4) != 0) return false;
    uint32_t recorded = 0;
    std::memcpy(&recorded, p + kGeneratedHeaderSize + 4, 4);
    return recorded == PackedCrc(p, h);
}

namespace {
// This mark sits at byte 48, where the seal mark goes in a sealed header, so one header carries
// either the seal or the source status, and each reader turns the other kind away.
constexpr char kSourceStatusMark[8] = {'S', 'o', 'u', 'r', 'c', 'e', '6', '4'};
}  // namespace

namespace {
// Grown and copied into rather than inserted from a range: gcc's range insert, inlined, warns
// of bounds it cannot follow.
void AppendBytes(std::vector<uint8_t>& out, const void* bytes, size_t n) {
    if (n == 0) return;
    const size_t at = out.size();
    out.resize(at + n);
    std::memcpy(out.data() + at, bytes, n);
}
// Copies the raw bytes of the value, so it suits plain numbers only; the width of the type becomes
// part of the file format.
template <class T> void Append(std::vector<uint8_t>& out, const T& v) { AppendBytes(out, &v, sizeof(T)); }
void AppendStatus(std::vector<uint8_t>& out, const TDataFileStatus& s) {
    Append(out, s.Age);
    Append(out, s.Size);
    Append(out, s.Ns);
}
}  // namespace

// The first 48 bytes stay zero for BuildGeneratedStream to fill. Mark, size and time bring the
// header to 72 bytes; a list adds 24 bytes for its status and count, then 24 plus the name length
// for each record. One record with a 10-character name gives 72 + 24 + 34 = 130 bytes.
// ReadGeneratedDependencies must follow any change of this order.
std::vector<uint8_t> MakeGeneratedHeader(const TDataFileStatus& source, const TGeneratedDependencies& dependencies) {
    std::vector<uint8_t> h(size_t(kGeneratedHeaderSize), 0);
    AppendBytes(h, kSourceStatusMark, sizeof kSourceStatusMark);
    Append(h, source.Size);
    Append(h, source.Ns);
    // A header of exactly 72 bytes is how the reader knows that no list is carried.
    if (dependencies.List.Age == -1 || dependencies.Records.empty()) return h;
    AppendStatus(h, dependencies.List);
    Append(h, int32_t(dependencies.Records.size()));
    for (const TDependencyRecord& r : dependencies.Records) {
        Append(h, int32_t(r.FullFileName.size()));
        AppendBytes(h, r.FullFileName.data(), r.FullFileName.size());
        Append(h, r.Age);
        Append(h, r.Stamp.Size);
        Append(h, r.Stamp.Ns);
    }
    return h;
}

bool ReadGeneratedDependencies(const void* data, size_t size, const TGeneratedHeader& header, TGeneratedDependencies& out) {
    // The result is emptied first and filled only at the very end from a local copy, so a damaged
    // list never leaves half of its records behind.
    out = TGeneratedDependencies{};
    if (!data || header.HeaderSize <= kGeneratedHeaderWithSourceSize || size_t(header.HeaderSize) > size) return false;
    const auto* p = static_cast<const uint8_t*>(data);
    if (std::memcmp(p + kGeneratedHeaderSize, kSourceStatusMark, 8) != 0) return false;
    size_t at = size_t(kGeneratedHeaderWithSourceSize);
    const size_t end = size_t(header.HeaderSize);
    auto take = [&](void* v, size_t n) {
        // Compared with what is left rather than by adding to the position, which cannot overflow;
        // the position never passes the end.
        if (n > end - at) return false;
        std::memcpy(v, p + at, n);
        at += n;
        return true;
    };
    TGeneratedDependencies d;
    int32_t count = 0;
    // Even a record with an empty name takes 24 bytes, so the count is held against the space left
    // before the loop: 100 bytes allow 4 records at most.
    if (!take(&d.List.Age, 4) || !take(&d.List.Size, 8) || !take(&d.List.Ns, 8) || !take(&count, 4) || count <= 0 ||
        size_t(count) > (end - at) / 24)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        TDependencyRecord r;
        int32_t length = 0;
        if (!take(&length, 4) || length < 0 || size_t(length) > end - at) return false;
        r.FullFileName.assign(reinterpret_cast<const char*>(p + at), size_t(length));
        at += size_t(length);
        if (!take(&r.Age, 4) || !take(&r.Stamp.Size, 8) || !take(&r.Stamp.Ns, 8)) return false;
        // The age is stored once per record and serves both fields.
        r.Stamp.Age = r.Age;
        d.Records.push_back(std::move(r));
    }
    // The records must end exactly where the header ends; leftover bytes mean that the lengths and
    // the header size disagree.
    if (at != end) return false;
    out = std::move(d);
    return true;
}

// Fills only the size and the precise time. The source's age is not in this block: it is the
// SourceDate of the header.
TDataFileStatus ReadGeneratedSourceStatus(const void* data, size_t size, const TGeneratedHeader& header) {
    TDataFileStatus s;
    if (!data || header.HeaderSize < kGeneratedHeaderWithSourceSize || size < size_t(kGeneratedHeaderWithSourceSize))
        return s;
    const auto* p = static_cast<const uint8_t*>(data) + kGeneratedHeaderSize;
    if (std::memcmp(p, kSourceStatusMark, 8) != 0) return s;
    std::memcpy(&s.Size, p + 8, 8);
    std::memcpy(&s.Ns, p + 16, 8);
    return s;
}

namespace {
// The folder of a data name with its separator, and its file name less the extension.
void SplitName(const std::string& name, std::string& folder, std::string& base) {
    // Either kind of separator counts, and the last one is dropped from the folder, so callers add
    // their own: a\b\c.wav splits into a\b and c.
    const size_t sep = name.find_last_of("\\/");
    folder = sep == std::string::npos ? std::string() : name.substr(0, sep);
    base = RemoveFileExt(sep == std::string::npos ? name : name.substr(sep + 1));
}
}  // namespace

std::string WavInfoFileName(const std::string& name) {
    std::string folder, base;
    SplitName(name, folder, base);
    return folder + "\\ZZGEN\\" + base + ".wav.info.qdl";
}

// The number appears twice in the result: Snd\a.wav with 2 gives Snd\zzGen_2\aLod2.ogg.
std::string OggLodFileName(const std::string& name, int n) {
    std::string folder, base;
    SplitName(name, folder, base);
    const std::string k = std::to_string(n);
    return folder + "\\zzGen_" + k + "\\" + base + "Lod" + k + ".ogg";
}

std::string GeneratedFolderOf(TSuperDataFatComponent* source) {
    std::string folder = LoaderGeneratedRoot(source);
    // An empty root stays empty: adding a slash would turn a relative name into one from the root
    // of the disk.
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    return folder;
}

void TXalFileLoader_Utils::RegisterVarGlobal() { gUtils = this; }
void TXalFileLoader_Utils::ReleaseResources() {
    // Only the registered instance clears the pointer; releasing another one leaves the current
    // one in place.
    if (gUtils == this) gUtils = nullptr;
    TSuperXalObjectSingleton::ReleaseResources();
}
TXalFileLoader_Utils* TXalFileLoader_Utils::Global() { return gUtils ? gUtils : XalNew<TXalFileLoader_Utils>(); }

TXalMemoryStream* TXalFileLoader_Utils::BuildGeneratedStream(const TXalLoaderStamp& stamp, const void* headerData,
                                                             int32_t loaderValue, int32_t plainSize, const void* data,
                                                             int32_t headerSize) {
    // Checked before any copying, because the stamp and the four numbers written below need the
    // full 48 bytes.
    if (headerSize < kGeneratedHeaderSize || plainSize < 0) XalRaiseWriteError("Taille d'en-tete de fichier genere invalide");
    // LZO's worst case for incompressible data: the buffer always holds the result.
    std::vector<uint8_t> packed(TXalLZO::WorstCaseSize(size_t(plainSize)));
    size_t packedSize = 0;
    // Empty data is not compressed at all: both sizes are stored as 0, the pair that
    // UnpackGenerated answers with an empty stream.
    if (plainSize > 0) {
        packedSize = GetXalLZO()->CompressBuffer(data, size_t(plainSize), packed.size(), packed.data());
        if (packedSize == 0) XalRaiseWriteError("Echec de la compression d'un fichier genere");
    }
    auto* image = new TXalMemoryStream(int64_t(headerSize) + int64_t(packedSize));
    uint8_t* p = image->Memory();
    // The caller's header goes in first and the stamp and numbers over it; the other order would
    // wipe them out. Bytes from 48 on, and bytes 30 and 31, stay as the caller gave them.
    if (headerData) std::memcpy(p, headerData, size_t(headerSize));
    else std::memset(p, 0, size_t(headerSize));
    if (packedSize) std::memcpy(p + headerSize, packed.data(), packedSize);
    std::memcpy(p, stamp.data(), 30);
    PutInt(p + 32, loaderValue);
    PutInt(p + 36, plainSize);
    PutInt(p + 40, int32_t(packedSize));
    PutInt(p + 44, headerSize);
    // Comes after the packed bytes are in place, since the CRC is computed from the image itself.
    // The size test keeps the mark comparison from running into packed data when the header is
    // only 48 bytes.
    if (headerSize >= kGeneratedHeaderWithCrcSize && std::memcmp(p + kGeneratedHeaderSize, kSealMark, 4) == 0) {
        TGeneratedHeader h;
        h.HeaderSize = headerSize;
        h.PackedSize = int32_t(packedSize);
        const uint32_t crc = PackedCrc(p, h);
        std::memcpy(p + kGeneratedHeaderSize + 4, &crc, 4);
    }
    return image;
}

void TXalFileLoader_Utils::WriteGeneratedFile(TSuperDataFatComponent* source, const void* headerData, int32_t headerSize,
                                              const void* data, int32_t plainSize, int32_t loaderValue,
                                              const TXalLoaderStamp& stamp, const std::string& generatedPath) {
    // The image belongs to this method: it is freed on success and, through the catch, when
    // packing or writing raises, after which the error goes on to the caller.
    TXalMemoryStream* image = BuildGeneratedStream(stamp, headerData, loaderValue, plainSize, data, headerSize);
    try {
        TQDLDatabase_DataPackerEnabler* packer = TQDLDatabase_DataPackerEnabler::Global();
        if (packer->IsPacking()) {
            // A pack receives the generated path as given, without the folder of the source.
            packer->WritePackedFile(generatedPath, *image);
        } else {
            const std::string path = DiskPath(GeneratedFolderOf(source), generatedPath);
            ForceFolderOf(path);
            const std::string_view bytes(reinterpret_cast<const char*>(image->Memory()), size_t(image->GetSize()));
            if (!platform::WriteWholeFile(path, bytes)) XalRaiseWriteError("Impossible d'ecrire le fichier genere [" + path + "]");
            // Remembered folder contents would not show the new file, so they are dropped after
            // the write.
            platform::ClearFolderCache();
        }
    } catch (...) {
        XalFree(image);
        throw;
    }
    XalFree(image);
}

TXalMemoryStream* TXalFileLoader_Utils::UnpackGenerated(const void* image, size_t size) {
    TGeneratedHeader h;
    if (!ReadGeneratedHeader(image, size, h)) return nullptr;
    // A plain size no LZO block of this length can reach is a lie: refuse before allocating.
    if (uint64_t(h.PlainSize) > uint64_t(h.PackedSize) * 1024 + 65536) return nullptr;
    auto* plain = new TXalMemoryStream(int64_t(h.PlainSize));
    // An empty file gives an empty stream, which keeps it distinct from the null that stands for
    // damage. The caller owns the stream.
    if (h.PlainSize == 0 && h.PackedSize == 0) return plain;
    try {
        GetXalLZO()->DecompressBuffer(static_cast<const uint8_t*>(image) + h.HeaderSize, size_t(h.PackedSize),
                                      size_t(h.PlainSize), plain->Memory());
    } catch (const EXalLZOError&) {
        XalFree(plain);
        return nullptr;
    }
    return plain;
}

// The extension is dropped first, so generated paths that differ only in their extension share one
// list.
std::string TXalFileLoader_Utils::DependencyFileName(const std::string& generatedPath) {
    return RemoveFileExt(generatedPath) + ".dependency.Q$D$L";
}

namespace {
TDataFileStatus DataStatusOf(const platform::TFileStatus& s) {
    TDataFileStatus r;
    // A missing file and a folder both give the default status, which CheckDependencies recognises
    // by its age of -1.
    if (!s.Exists || s.IsFolder) return r;
    // A DOS date and time counts in steps of two seconds, so two quick writes can share an age;
    // the size and precise time beside it can still tell them apart.
    r.Age = int32_t(PackDosDateTime(platform::LocalTimeOf(s.ModifiedUnix)));
    r.Size = s.Size;
    r.Ns = s.ModifiedNs;
    return r;
}

TDataFileStatus DiskFileStatus(const std::string& path) { return DataStatusOf(platform::GetFileStatus(path)); }

// The disk path of a list (as DiskPath answers it) and its status.
TDataFileStatus ListStatus(const std::string& folder, const std::string& name, std::string& path) {
    return DataStatusOf(platform::GetResolvedFileStatus(platform::ToSlashes(folder + name), path));
}
}  // namespace

bool TXalFileLoader_Utils::CheckDependencies(const std::string& folder, const std::string& generatedPath) {
    // With no known file, each record is checked without a status supplied by the caller.
    return CheckDependencies(folder, generatedPath, std::string(), TDataFileStatus{});
}

TDataFileStatus TXalFileLoader_Utils::RememberDependencyList(const std::string& folder, const std::string& listName,
                                                             std::vector<TDependencyRecord> records) {
    // The list has just been written, so the remembered folders are dropped before its status is
    // asked; otherwise the status could be that of the file before the write.
    platform::ClearFolderCache();
    const std::string listDiskPath = DiskPath(folder, listName);
    const TDataFileStatus status = DiskFileStatus(listDiskPath);
    if (!status.IsFine()) {
        // A list that cannot be kept must not leave its former records under the same path.
        FKnownLists.erase(listDiskPath);
        return TDataFileStatus{};
    }
    FKnownLists[listDiskPath] = TKnownList{status, std::move(records)};
    return status;
}

// Looks for the records in three places, cheapest first: the copy carried by the generated file,
// the list kept in this run, then a read of the list. The first two count only while the list on
// disk has the same age, size and precise time. A missing, unreadable or empty list answers false,
// and so does the first record that is out of date.
bool TXalFileLoader_Utils::CheckDependencies(const std::string& folder, const std::string& generatedPath,
                                             const std::string& known, const TDataFileStatus& knownStatus,
                                             const TGeneratedDependencies* carried, const std::string& knownName) {
    const std::string listName = DependencyFileName(generatedPath);
    std::string listPath;
    // One question gives whether the list exists, its age and whether it is the one kept.
    const TDataFileStatus listStatus = ListStatus(folder, listName, listPath);
    if (listStatus.Age == -1) {
        FKnownLists.erase(listPath);
        SendDebugMessage("Pas de liste de dependances : " + listName);
        return false;
    }
    const TKnownList* kept = nullptr;
    TKnownList fromCarried;
    // Both the content stamp and the age must match, or the copy could describe a list that has
    // since been rewritten.
    if (carried && carried->List.SameContentStamp(listStatus) && carried->List.Age == listStatus.Age) {
        fromCarried.Status = listStatus;
        fromCarried.Records = carried->Records;
        // Points at a local that lives as long as the method, so the copy is used without entering
        // FKnownLists.
        kept = &fromCarried;
    } else if (auto it = FKnownLists.find(listPath); it != FKnownLists.end()) {
        if (it->second.Status.SameContentStamp(listStatus) && it->second.Status.Age == listStatus.Age) kept = &it->second;
        else FKnownLists.erase(it);
    }
    std::vector<TDependencyRecord> read;
    if (!kept) {
        if (!ReadListThroughLoader(listName, read)) return false;
        if (read.empty()) return false;
        // Only a list with a fine status is kept, since later checks compare against it; otherwise
        // the records just read serve this one check. After the move they are reached through the
        // map entry, no longer through the local vector.
        if (listStatus.IsFine()) kept = &(FKnownLists[listPath] = TKnownList{listStatus, std::move(read)});
    }
    const std::vector<TDependencyRecord>& records = kept ? kept->Records : read;
    if (records.empty()) return false;
    for (const TDependencyRecord& r : records) {
        // The list names the source by its disk path, or by its data name when a pack held it.
        const bool isKnown = !known.empty() && knownStatus.Age != -1 &&
                             (r.FullFileName == known || (!knownName.empty() && r.FullFileName == knownName));
        // For the file the caller has already asked about, its status is passed along so that it
        // can serve instead of a new question. The age of the list goes with each record.
        if (!DependencyRecordUpToDate(r, listName + " : ", listStatus.Age, isKnown ? &knownStatus : nullptr)) return false;
    }
    return true;
}

bool TXalFileLoader_Utils::ReadListThroughLoader(const std::string& listName, std::vector<TDependencyRecord>& records) {
    // The list is a data file of its own kind, read from its cache when it has one; loading it
    // checks nothing itself.
    struct TSuspended {
        TModuleFonctionnelQDL* Module = TModuleFonctionnelQDL::Global();
        // Members are initialised before the constructor body, so this holds the state from before
        // the suspension. Restoring it only when the check was running lets suspensions nest, and
        // the destructor does so even when the load raises.
        bool Was = Module->IsDependencyCheckSuspended();
        TSuspended() { Module->SuspendDependencyCheck(); }
        ~TSuspended() {
            if (!Was) Module->ResumeDependencyCheck();
        }
    };
    TNewXalFileLoaderQDL* job = nullptr;
    TObjectVector top;
    bool ok = false;
    {
        TSuspended suspended;
        try {
            // All phases at once, also inside a load transaction: the list is released right here.
            top = TQDLDatabase_Load::Global()->LoadFileObjectsWithJob(listName, false, job,
                                                                      TXalFileLoaderQDL_DependencyQDL::Global());
            ok = !top.empty();
            for (TSuperXalObject* o : top) {
                auto* f = dynamic_cast<TDependencyFile*>(o);
                // One object of another type makes the whole list unreadable, not just shorter.
                if (!f) {
                    ok = false;
                    break;
                }
                records.push_back(f->Record());
            }
        } catch (const EXalError& e) {
            SendDebugMessage("Liste de dependances illisible : " + listName + " : " + e.what());
            ok = false;
        }
    }
    // A set, because an object can be both in the result and among the job's loaded objects, and
    // must be freed once.
    std::unordered_set<TSuperXalObject*> built(top.begin(), top.end());
    if (job && job->GetLoadInstance())
        for (TSuperXalObject* o : job->GetLoadInstance()->LoadedObjects) built.insert(o);
    for (TSuperXalObject* o : built) XalFree(o);
    // The job goes last: its load instance is still read above. It may be null when the load
    // raised early.
    XalFree(job);
    // Records gathered before a failure are thrown away, so the caller never checks against part
    // of a list.
    if (!ok) records.clear();
    return ok;
}

// Each round ends in one of four ways: true for the default, false when the source has appeared,
// another question, or EQuitGame. Whether a default exists is settled once, before the first
// question.
bool TXalFileLoader_Utils::AskForDefaultFile(const std::string& sourcePath, const std::string& defaultPath) {
    TNewMultiDat* sources = TNewMultiDat::Global();
    const bool hasDefault = !defaultPath.empty() && sources->FileExists(defaultPath);
    std::string text = "Le fichier [" + sourcePath + "] n'existe pas.";
    if (hasDefault) text += "\r\nFichier par defaut : [" + defaultPath + "].";
    if (hasDefault) {
        if (TXalLigneCommande* cl = XalLigneCommande(); cl && cl->GetBool("-NoWarningDialog")) return true;
    }
    for (;;) {
        const platform::TDialogAnswer answer = platform::ShowDialog(
            platform::TDialogIcon::Error,
            hasDefault ? platform::TDialogButtons::AbortRetryIgnore : platform::TDialogButtons::AbortRetry,
            platform::kProgramTitle, text);
        if (answer == platform::TDialogAnswer::Ignore && hasDefault) return true;
        if (answer == platform::TDialogAnswer::Retry) {
            // Without this a source put in place while the dialog was open could still look
            // missing.
            platform::ClearFolderCache();
            if (sources->FileExists(sourcePath)) return false;
            // Without a user nobody mends the tree between two answers: a retry that has no
            // scripted answer after it would ask for ever.
            auto* headless = dynamic_cast<platform::THeadlessDialogs*>(&platform::Dialogs());
            if (!headless || headless->ScriptLeft() > 0) continue;
        }
        // Reached by Abort, and by a Retry that found nothing once the scripted answers have run
        // out.
        throw EQuitGame(text, 1, true);
    }
}

void TXalFileLoader_Utils::WriteExistMarker(const std::string& markerName) {
    uint8_t bytes[4];
    PutInt(bytes, 999);
    // A null source means the data root, the same place EnsureExistMarker looks in.
    const std::string path = DiskPath(GeneratedFolderOf(nullptr), markerName);
    ForceFolderOf(path);
    if (!platform::WriteWholeFile(path, std::string_view(reinterpret_cast<const char*>(bytes), 4)))
        XalRaiseWriteError("Impossible d'ecrire le marqueur [" + path + "]");
    platform::ClearFolderCache();
}

void TXalFileLoader_Utils::EnsureExistMarker(const std::string& markerName) {
    // Only the existence of the marker is tested; a file already there is left as it is, whatever
    // it contains.
    if (!platform::FileExists(DiskPath(GeneratedFolderOf(nullptr), markerName))) WriteExistMarker(markerName);
}
