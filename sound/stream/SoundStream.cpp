/*
 * Turns Ogg Vorbis files held in memory into 16-bit PCM for sound buffers. A stream opens its file
 * and works out the format and length before any cursor exists, since a cursor takes its block
 * size from that format. Each cursor runs its own decoder, which reaches the stream's bytes
 * through the C callbacks and the cursor's file position. A read goes from the reader's position
 * to a cached block or to a decode at that byte. The reader's position and the decoder's move
 * separately, and a seek happens only when they disagree.
 */
#include "sound/stream/SoundStream.h"

#include <algorithm>
#include <cstring>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include "effects/sound/SoundEffets.h"
#include "foundation/object/XalException.h"
#include "foundation/services/FileUtils.h"
#include "foundation/services/SimpleCounter.h"
#include "foundation/services/XalLogger.h"
#include "foundation/services/XalMemoryStream.h"
#include "foundation/text/TextCase.h"
#include "platform/Dialog.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/loading/XalFileLoader_Utils.h"
#include "sound/SoundContext.h"
#include "sound/stream/SoundStreamManagor.h"
#include "sound/stream/XalWavInfo.h"

XAL_IMPLEMENT_CLASS(TXalSoundStream)
XAL_IMPLEMENT_CLASS(TXalSoundStreamCursor)
XAL_IMPLEMENT_CLASS(TXalOggSoundStream)
XAL_IMPLEMENT_CLASS(TXalOggSoundStreamCursor)
XAL_MARK_INTERNAL(TXalSoundStream)
XAL_MARK_INTERNAL(TXalSoundStreamCursor)
XAL_MARK_INTERNAL(TXalOggSoundStream)
XAL_MARK_INTERNAL(TXalOggSoundStreamCursor)

namespace {
// Counted in frames, so a cached block always starts and ends on a frame boundary whatever the
// channel count.
constexpr uint32_t kBlockFrames = 8192;

bool EndsWithOgg(const std::string& name) {
    // The length test comes first: on a shorter name size() - 4 would wrap around and substr would
    // throw.
    return name.size() >= 4 && XalUpperAZ(name.substr(name.size() - 4)) == ".OGG";
}

// Reports an unreadable Ogg file, once per file.
void ReportBadOgg(const std::string& name) {
    // The set lives in the sound context and holds upper-cased names, so every stream on one file
    // shares a single report, however its name is cased.
    if (!SoundContext().ReportedOggFiles.insert(XalUpperAZ(name)).second) return;
    SendDebugMessage("Fichier ogg incorrecte : " + name);
    platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, "", "Fichier ogg incorrecte.");
}

// ---- the decoder's view of the file: the stream's bytes, through the cursor's position ----
// Positions outside the file fail; reads stop at its end.
size_t ReadCallback(void* buffer, size_t size, size_t count, void* source) {
    if (size == 0 || count == 0 || !source) return 0;
    auto* c = static_cast<TXalOggSoundStreamCursor*>(source);
    const TXalMemoryStream* file = c->Stream ? c->Stream->File : nullptr;
    if (!file) return 0;
    const int64_t total = file->GetSize();
    if (c->FilePosition < 0 || c->FilePosition >= total) return 0;
    const uint64_t wanted = uint64_t(size) * uint64_t(count);
    // The request is cut to what remains: with 100 bytes left, a request for 8500 copies 100 and
    // the next call returns 0, which the decoder takes as the end of the file.
    const size_t n = size_t(std::min<uint64_t>(wanted, uint64_t(total - c->FilePosition)));
    std::memcpy(buffer, file->Memory() + c->FilePosition, n);
    c->FilePosition += int64_t(n);
    return n / size;
}

int SeekCallback(void* source, ogg_int64_t offset, int origin) {
    auto* c = static_cast<TXalOggSoundStreamCursor*>(source);
    const TXalMemoryStream* file = c && c->Stream ? c->Stream->File : nullptr;
    if (!file) return -1;
    const int64_t total = file->GetSize();
    int64_t base = 0;
    switch (origin) {
        case SEEK_SET: base = 0; break;
        case SEEK_CUR: base = c->FilePosition; break;
        case SEEK_END: base = total; break;
        default: return -1;
    }
    // Tested before the addition, because overflowing a signed sum is undefined behaviour.
    if ((offset > 0 && base > INT64_MAX - offset) || (offset < 0 && base < INT64_MIN - offset)) return -1;
    const int64_t to = base + offset;
    // The position just past the last byte is allowed: the decoder seeks to the end to measure the
    // file.
    if (to < 0 || to > total) return -1;
    c->FilePosition = to;
    return 0;
}

// The file stays open: the stream frees it.
int CloseCallback(void*) { return 0; }

long TellCallback(void* source) { return long(static_cast<TXalOggSoundStreamCursor*>(source)->FilePosition); }

const ov_callbacks kCallbacks = {ReadCallback, SeekCallback, CloseCallback, TellCallback};
}  // namespace

// ---- the stream ----
void TXalSoundStream::ReleaseResources() {
    XalFree(File);
    File = nullptr;
    inherited::ReleaseResources();
}

void TXalSoundStream::Create(const std::string& fileName, TVirtualSound_MetaData* metaData) {
    FileName = fileName;
    DoNotCache = metaData && metaData->DoNotCacheSound;
}

TXalSoundStreamCursor* TXalSoundStream::CreateCursor() {
    auto* c = XalNew<TXalSoundStreamCursor>();
    c->Create(this);
    return c;
}

void TXalSoundStreamCursor::Create(TXalSoundStream* stream) {
    Stream = stream;
    Position = 0;
}

void TXalSoundStreamCursor::Read(void* destination, uint32_t count) {
    (void)destination;
    // The base cursor only keeps count of the position; the destination is left untouched.
    Position += count;
}

// ---- the Ogg stream ----
std::string TXalOggSoundStream::ResolveOggFile() {
    TXalFileLoaderWavInfo* loader = TXalFileLoaderWavInfo::Global();
    if (!loader) return {};
    return loader->WithJob(FileName, [&](TNewXalFileLoader* job) {
        if (job->MustGenerate()) loader->Generate(job);
        return OggLodFileName(job->SourcePath, TXalFileLoaderWavInfo::UserLod());
    });
}

void TXalOggSoundStream::Create(const std::string& fileName, TVirtualSound_MetaData* metaData) {
    inherited::Create(fileName, metaData);
    // Set before ReadFormat runs, which chooses by it between the Ogg header and the WAVE
    // information.
    FDirectOgg = EndsWithOgg(fileName);
    // A sound that cannot be made or read stays silent: reported, never thrown at the effect.
    try {
        if (FDirectOgg) {
            if (TDirectoryManager* dm = DirectoryManager()) File = dm->OpenFile(fileName);
        } else if (TXalFileLoaderWavInfo* loader = TXalFileLoaderWavInfo::Global()) {
            File = loader->WithJob(fileName, [&](TNewXalFileLoader* job) { return loader->OpenOgg(job); });
        }
        ReadFormat();
    } catch (const EQuitGame&) {
        throw;  // the user chose to stop
    } catch (const std::runtime_error& e) {
        // A refused WAVE, a file that cannot be read.
        SendDebugMessage("Son muet [" + fileName + "] : " + e.what());
        // Whatever was set before the failure is undone together, so no cursor finds a file
        // without a matching format.
        XalFree(File);
        File = nullptr;
        Format = TWaveFormatEx{};
        DataLength = 0;
    }
    // The WAVE information can be read even when no Ogg copy was opened; the format then stays and
    // only the length drops to zero.
    if (!File) DataLength = 0;
}

// Frees the file held before and takes ownership of the new one. Unlike Create, it catches no
// exception and leaves DoNotCache as it was.
void TXalOggSoundStream::OpenDirect(TXalMemoryStream* file, const std::string& fileName) {
    XalFree(File);
    File = file;
    FileName = fileName;
    FDirectOgg = true;
    ReadFormat();
}

void TXalOggSoundStream::ReadFormat() {
    uint32_t channels = 0, rate = 0;
    uint64_t bytes = 0;
    if (FDirectOgg) {
        // The header tells: probe it with a decoder of its own.
        if (File) {
            // The probe gets its Stream directly and not through Create, which would open a second
            // decoder and size its blocks from a format not yet known.
            auto* probe = XalNew<TXalOggSoundStreamCursor>();
            probe->Stream = this;
            OggVorbis_File vf;
            if (ov_open_callbacks(probe, &vf, nullptr, 0, kCallbacks) == 0) {
                // Only mono and stereo are accepted; otherwise channels, rate and length all stay
                // zero and the stream has nothing to play.
                if (const vorbis_info* vi = ov_info(&vf, -1); vi && vi->channels >= 1 && vi->channels <= 2 && vi->rate > 0) {
                    channels = uint32_t(vi->channels);
                    rate = uint32_t(vi->rate);
                    const ogg_int64_t frames = ov_pcm_total(&vf, -1);
                    if (frames > 0) bytes = uint64_t(frames) * channels * 2;
                }
                // The decoder refers to the probe through the callbacks, so it is cleared before
                // the probe is freed.
                ov_clear(&vf);
            } else {
                ReportBadOgg(FileName);
            }
            XalFree(probe);
        }
    } else if (TXalFileLoaderWavInfo* loader = TXalFileLoaderWavInfo::Global()) {
        TXalWavInfo* info = loader->WithJob(FileName, [&](TNewXalFileLoader* job) { return loader->LoadWavInfo(job); });
        // Negative values become zero here; converted as they are, they would turn into huge
        // unsigned numbers.
        channels = uint32_t(std::max(0, info->NombreDeCanaux));
        rate = uint32_t(std::max(0, info->SamplesParSeconde));
        bytes = uint32_t(std::max(0, info->TailleEnOctet));
        XalFree(info);
    }
    Format = TWaveFormatEx{};
    Format.FormatTag = 1;
    Format.Channels = uint16_t(channels);
    Format.SamplesPerSec = rate;
    Format.BlockAlign = uint16_t(channels * 2);
    Format.BitsPerSample = 16;
    Format.AvgBytesPerSec = Format.BlockAlign * rate;
    Format.ExtraSize = 18;
    // Whole frames only.
    if (Format.BlockAlign) bytes -= bytes % Format.BlockAlign;
    // The cap is 4294967292, a multiple of 4, so even a capped length ends on a whole mono or
    // stereo frame.
    DataLength = uint32_t(std::min<uint64_t>(bytes, UINT32_MAX - UINT32_MAX % 4));
}

TXalSoundStreamCursor* TXalOggSoundStream::CreateCursor() {
    auto* c = XalNew<TXalOggSoundStreamCursor>();
    c->Create(this);
    return c;
}

// ---- the Ogg cursor ----
struct TXalOggSoundStreamCursor::TDecoder {
    // Kept in a structure of its own so that the header needs no vorbisfile include.
    OggVorbis_File File;
};

// Constructor and destructor are defined here because the unique_ptr needs the complete TDecoder
// to delete it.
TXalOggSoundStreamCursor::TXalOggSoundStreamCursor() = default;
TXalOggSoundStreamCursor::~TXalOggSoundStreamCursor() = default;

bool TXalOggSoundStreamCursor::OpenDecoder() {
    // The decoder reads from wherever FilePosition stands, so it must be back at zero before the
    // library opens the file.
    FilePosition = 0;
    FDecoderPosition = 0;
    FDecoderLost = false;
    if (!Stream || !Stream->File) return false;
    FDecoder = std::make_unique<TDecoder>();
    if (ov_open_callbacks(this, &FDecoder->File, nullptr, 0, kCallbacks) < 0) {
        // The library clears what it set up when it refuses a file.
        FDecoder.reset();
        return false;
    }
    return true;
}

void TXalOggSoundStreamCursor::CloseDecoder() {
    // ov_clear frees the library's own allocations and must run before the structure holding them
    // goes.
    if (FDecoder) ov_clear(&FDecoder->File);
    FDecoder.reset();
}

void TXalOggSoundStreamCursor::Create(TXalSoundStream* stream) {
    inherited::Create(stream);
    FOpen = true;
    // Stereo gives 4 * 8192 = 32768 bytes. An empty format counts as one byte per frame, so the
    // size is never zero when Read divides by it.
    FBlockSize = uint32_t(std::max<uint16_t>(stream ? stream->Format.BlockAlign : 0, 1)) * kBlockFrames;
    if (!OpenDecoder() && stream && stream->File) ReportBadOgg(stream->FileName);
}

void TXalOggSoundStreamCursor::ReleaseResources() {
    CloseDecoder();
    FOpen = false;
    inherited::ReleaseResources();
}

void TXalOggSoundStreamCursor::Rewind() {
    // A fresh decoder starts at position 0, matching the reader, so the next decode from the start
    // needs no seek.
    CloseDecoder();
    Position = 0;
    if (Stream && Stream->File) OpenDecoder();
}

std::string TXalOggSoundStreamCursor::BlockKey(uint64_t k) const {
    // The key holds no cursor identity, so cursors on streams with the same file name share
    // blocks.
    return (Stream ? Stream->FileName : std::string()) + "$" + std::to_string(k);
}

void TXalOggSoundStreamCursor::Read(void* destination, uint32_t count) {
    // Counts bytes delivered, cached or not, while Decode counts bytes decoded: a 1000-byte read
    // that misses a stereo block adds 1000 here and 32768 there.
    ToDirectSoundBytesCounter()->Add(count);
    auto* out = static_cast<uint8_t*>(destination);
    TSoundStreamManagor* cache = TSoundStreamManagor::Global();
    if (!Stream || Stream->DoNotCache || !cache) {
        DecodeAt(out, Position, count);
        Position += count;
        return;
    }
    uint32_t done = 0;
    while (done < count) {
        const uint64_t k = Position / FBlockSize;
        const uint32_t offset = uint32_t(Position % FBlockSize);
        // Stops at the block's end or the request's. In stereo, 2000 bytes from position 32000
        // take 768 from block 0, then 1232 from block 1.
        const uint32_t n = std::min(FBlockSize - offset, count - done);
        const TXalMemoryStream* block = GetBlock(k);
        if (block && block->GetSize() >= int64_t(offset) + n)
            std::memcpy(out + done, block->Memory() + offset, n);
        else
            DecodeAt(out + done, Position, n);  // a cache too small for a block
        done += n;
        Position += n;
    }
}

TXalMemoryStream* TXalOggSoundStreamCursor::GetBlock(uint64_t k) {
    TSoundStreamManagor* cache = TSoundStreamManagor::Global();
    if (!cache) return nullptr;
    const std::string key = BlockKey(k);
    if (TXalMemoryStream* s = cache->GetStream(key)) return s;
    auto* block = new TXalMemoryStream(FBlockSize);
    // Decodes the whole block, not just the part asked for, which moves the decoder but not the
    // reader's Position.
    DecodeAt(block->Memory(), k * FBlockSize, FBlockSize);
    cache->AddStream(key, *block);
    XalFree(block);
    // The local block is already freed, so the pointer returned is the cache's own, or nil if it
    // did not keep the block.
    return cache->PeekStream(key);
}

void TXalOggSoundStreamCursor::DecodeAt(uint8_t* destination, uint64_t position, uint32_t n) {
    const uint32_t align = Stream ? std::max<uint16_t>(Stream->Format.BlockAlign, 1) : 1;
    // Consecutive decodes follow on without seeking; a jump, or blocks served from the cache in
    // between, makes the positions differ.
    if (FDecoder && (position != FDecoderPosition || FDecoderLost)) {
        FDecoderPosition = position;
        FDecoderLost = false;
        // A position past the end (or the library refusing) leaves silence.
        if (ov_pcm_seek(&FDecoder->File, ogg_int64_t(position / align)) != 0) {
            std::memset(destination, 0, n);
            FDecoderLost = true;
            return;
        }
    }
    Decode(destination, n);
}

void TXalOggSoundStreamCursor::Decode(uint8_t* destination, uint32_t n) {
    OggDecompressBytesCounter()->Add(n);
    uint32_t done = 0;
    int holes = 0;
    while (FDecoder && done < n) {
        int section = 0;
        // ov_read may give less than asked, hence the loop. The arguments ask for little-endian,
        // 2-byte, signed samples.
        const long got = ov_read(&FDecoder->File, reinterpret_cast<char*>(destination + done), int(n - done), 0, 2, 1,
                                 &section);
        if (got > 0) {
            done += uint32_t(std::min<long>(got, long(n - done)));
            continue;
        }
        if (got == 0) break;  // the end of the data
        // A hole in the data is skipped; anything else means the decoder cannot go on: it
        // starts again from the beginning and this read ends in silence.
        if (got == OV_HOLE && ++holes < 64) continue;
        SendDebugMessage("Crash de Vorbis");
        CloseDecoder();
        if (OpenDecoder()) ov_pcm_seek(&FDecoder->File, 0);
        // Set after OpenDecoder, which clears it; the next DecodeAt then seeks to its position
        // instead of trusting the count.
        FDecoderLost = true;
        break;
    }
    // Whatever the decoder did not give (the end, a hole, a failure) is silence, never stale bytes.
    if (done < n) std::memset(destination + done, 0, n - done);
    // Advances by the full n even when part was silence, so reads running on past the end still
    // match and do not seek.
    FDecoderPosition += n;
}
