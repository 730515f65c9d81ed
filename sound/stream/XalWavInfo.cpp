/*
 * Turns a WAVE source into playable data on demand, each step guarded by a job that knows its
 * source and whether its products are stale. Generate reads the source header, saves the
 * description, then runs the encoder twice; LoadWavInfo and OpenOgg call it first and afterwards
 * look for its products. The saved description holds the source's own figures, and the reduction
 * to the user's quality level happens on the loaded copy. Failures leave the marker unwritten, and
 * a missing encoder is remembered in the loader so that later jobs skip encoding.
 */
#include "sound/stream/XalWavInfo.h"

#include <algorithm>
#include <thread>

#include "foundation/services/XalLogger.h"
#include "foundation/services/XalMemoryStream.h"
#include "platform/FileSystem.h"
#include "platform/process/Process.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/loading/LoaderFiles.h"
#include "qdl/loading/XalFileLoader_Utils.h"
#include "qdl/save/QDLDatabase_Save.h"
#include "sound/SoundContext.h"
#include "sound/device/WaveReader.h"
#include "sound/options/OptionSon_Config.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalWavInfo)
XAL_IMPLEMENT_CLASS(TXalFileLoaderWavInfo)
XAL_MARK_INTERNAL(TXalFileLoaderWavInfo)

void TXalWavInfo::BindProperties(TPropertyBinder<TXalWavInfo>& b) {
    // The values saved under these names are the source's own, because Generate saves before
    // anything calls AdjustToLod. One file therefore serves both quality levels.
    b.prop("NombreDeCanaux", &TXalWavInfo::NombreDeCanaux);
    b.prop("SamplesParSeconde", &TXalWavInfo::SamplesParSeconde);
    b.prop("BitsParSample", &TXalWavInfo::BitsParSample);
    b.prop("TailleEnOctet", &TXalWavInfo::TailleEnOctet);
    b.prop("DureeEnSecondes", &TXalWavInfo::DureeEnSecondes);
}

void TXalWavInfo::FillFrom(const TWaveHeader& header, const std::string& sourceName) {
    const TWaveFormatEx& f = header.Format;
    // Besides rejecting useless headers, this protects the divisions by BlockAlign and
    // SamplesPerSec further down.
    if (f.Channels == 0 || f.SamplesPerSec == 0 || f.BitsPerSample == 0 || f.BlockAlign == 0)
        throw EWavInfoError("Son [" + sourceName + "] : canaux, frequence ou bits a zero");
    // The buffers play mono and stereo only, and the reduced copy mixes down stereo.
    if (f.Channels > 2)
        throw EWavInfoError("Son [" + sourceName + "] : " + std::to_string(f.Channels) +
                            " canaux, un ou deux seulement");
    if (f.BitsPerSample != 8 && f.BitsPerSample != 16 && f.BitsPerSample != 24 && f.BitsPerSample != 32)
        throw EWavInfoError("Son [" + sourceName + "] : " + std::to_string(f.BitsPerSample) + " bits par sample");
    // The field is a signed 32-bit integer, so a larger rate would turn negative in the cast
    // below.
    if (f.SamplesPerSec > INT32_MAX) throw EWavInfoError("Son [" + sourceName + "] : frequence invalide");
    NombreDeCanaux = f.Channels;
    SamplesParSeconde = int32_t(f.SamplesPerSec);
    BitsParSample = f.BitsPerSample;
    // The copies decode to 16 bits whatever the source's width: count frames, not bytes.
    const int64_t frames = int64_t(header.DataSize / f.BlockAlign);
    // One second of 44100 Hz stereo at 24 bits has BlockAlign 6 and 264600 data bytes: 44100
    // frames, hence 176400 bytes here and a duration of 1.0. The cap is the largest 32-bit value
    // divisible by 4, so even a clamped size ends on a whole 16-bit stereo frame.
    TailleEnOctet = int32_t(std::min<int64_t>(frames * f.Channels * 2, INT32_MAX & ~3));
    DureeEnSecondes = float(double(frames) / double(f.SamplesPerSec));
}

// Scales the size by the rate and the channel count, and leaves the duration alone since the sound
// lasts as long. 176400 bytes at 44100 Hz stereo become 44100 bytes at 22050 Hz mono. A second
// call changes nothing, as the rate is then at most 22050 and the channel count 1.
void TXalWavInfo::AdjustToLod(int lod) {
    if (lod != 1 || SamplesParSeconde <= 0 || NombreDeCanaux <= 0) return;
    const int32_t rate = std::min(22050, SamplesParSeconde);
    // The product is taken in 64 bits because size times rate overflows 32. The old rate and
    // channel count are needed here, so both fields are overwritten only afterwards.
    int64_t bytes = int64_t(TailleEnOctet) * rate / SamplesParSeconde / NombreDeCanaux;
    // Keeps whole 16-bit samples: 5 bytes left by the divisions become 4.
    bytes &= ~int64_t(1);
    TailleEnOctet = int32_t(bytes);
    SamplesParSeconde = rate;
    NombreDeCanaux = 1;
}

TXalFileLoaderWavInfo* TXalFileLoaderWavInfo::Global() { return SoundContext().WavInfoLoader; }
void TXalFileLoaderWavInfo::RegisterVarGlobal() { SoundContext().WavInfoLoader = this; }
void TXalFileLoaderWavInfo::ReleaseResources() {
    // Clears the global slot only if it still points here, so releasing one loader does not
    // unregister another that took its place.
    if (SoundContext().WavInfoLoader == this) SoundContext().WavInfoLoader = nullptr;
    inherited::ReleaseResources();
}

// Folds the option into the two levels that exist: an option of 3 gives 1, a negative one gives 0.
int TXalFileLoaderWavInfo::UserLod() {
    const TOptionSon_Config* o = OptionSonConfig();
    return o && o->Lod >= 1 ? 1 : 0;
}

// Expects the source's unadjusted figures; after AdjustToLod neither condition would hold and the
// reduction options would be lost. A 44100 Hz stereo source at level 1 gets both options, an 11025
// Hz mono one gets neither and is encoded as at level 0.
std::vector<std::string> TXalFileLoaderWavInfo::EncoderArguments(const TXalWavInfo& info, int lod,
                                                                 const std::string& output, const std::string& source) {
    std::vector<std::string> args;
    if (lod == 1) {
        if (info.SamplesParSeconde > 22050) args.insert(args.end(), {"--resample", "22050"});
        if (info.NombreDeCanaux > 1) args.push_back("--downmix");
    }
    args.insert(args.end(), {"-Q", "-q", "3", "-o", output, source});
    return args;
}

namespace {
std::string GeneratedPath(TNewXalFileLoader* job, const std::string& dataName) {
    return platform::ResolvePath(platform::ToSlashes(LoaderGeneratedRoot(job->FileSource) + dataName));
}
// Every Ogg page starts with the bytes "OggS", so a file without them, or with nothing after them,
// is no usable copy.
bool IsOggFile(const std::string& path) {
    std::string head;
    return platform::ReadWholeFile(path, head) && head.size() > 4 && head.compare(0, 4, "OggS") == 0;
}
}  // namespace

TXalWavInfo* TXalFileLoaderWavInfo::ReadWavInfo(TNewXalFileLoader* job) {
    TDirectoryManager* dm = DirectoryManager();
    if (!dm) throw EWavInfoError("Pas de fichiers de donnees pour [" + job->SourcePath + "]");
    TXalMemoryStream* bytes = dm->OpenFile(job->SourcePath);
    auto* info = XalNew<TXalWavInfo>();
    // The header reader and FillFrom both throw on bad input; the stream and the half-filled
    // object are freed before the error goes on.
    try {
        info->FillFrom(ReadWaveStreamHeader(*bytes), job->SourcePath);
    } catch (...) {
        XalFree(bytes);
        XalFree(info);
        throw;
    }
    XalFree(bytes);
    return info;
}

// Returns true without work when the job is up to date. If the description cannot be saved, no
// encoding is tried; if only the encoding fails, the description stays on disk and LoadWavInfo can
// still use it.
bool TXalFileLoaderWavInfo::Generate(TNewXalFileLoader* job) {
    if (!job->MustGenerate()) return true;
    // One attempt per job: a failed encode is not run again by the job's next question.
    job->NeedsRegeneration = 0;
    job->ForceMark = 0;
    TXalWavInfo* info = ReadWavInfo(job);
    bool made = false;
    try {
        const std::string infoPath =
            LoaderGeneratedRoot(job->FileSource) + platform::ToSlashes(WavInfoFileName(job->SourcePath));
        if (!TQDLDatabase_Save::SaveObjectWithAnySaver(infoPath, info)) {
            SendDebugMessage("Information du son non ecrite : " + infoPath);
        } else {
            platform::ClearFolderCache();
            SendDebugMessage("Parametres : Rate " + std::to_string(info->SamplesParSeconde) + "  Canaux : " +
                             std::to_string(info->NombreDeCanaux));
            if (info->NombreDeCanaux > 1) SendDebugMessage("More than 1 canal : " + job->SourcePath);
            made = GenerateOgg(job, *info);
        }
        // Last: a marker says every product is there.
        if (made) WriteSentinel(job->SourcePath);
    } catch (...) {
        XalFree(info);
        throw;
    }
    XalFree(info);
    return made;
}

void TXalFileLoaderWavInfo::ReportMissingEncoder(const std::string& why) {
    if (FEncoderMissing) return;
    FEncoderMissing = true;
    // Once for the run: every later sound is silent the same way.
    const std::string text = "Encodeur ogg introuvable (" + why + ") : les sons restent muets";
    SendDebugMessage(text);
    if (TXalLogger* log = XalLogger()) log->Log(text);
}

// A program that would not start counts as a missing encoder and ends encoding for the loader. One
// that started but failed has its output deleted, because OpenOgg tests only that the file exists
// and would otherwise open a broken copy.
bool TXalFileLoaderWavInfo::CheckEncoderRun(const platform::TProcessResult& r, const std::string& output) {
    if (!r.Started) {
        ReportMissingEncoder(r.Error);
        return false;
    }
    if (!r.Succeeded() || !IsOggFile(output)) {
        SendDebugMessage("Echec de l'encodage ogg de [" + output + "] : " +
                         (r.Error.empty() ? std::string("pas de fichier ogg") : r.Error));
        platform::DeleteFileAt(output);
        platform::ClearFolderCache();
        return false;
    }
    return true;
}

bool TXalFileLoaderWavInfo::GenerateOgg(TNewXalFileLoader* job, const TXalWavInfo& info) {
    const std::string& source = job->SourcePath;
    SendDebugMessage("Generation du fichier ogg pour : " + source);
    if (FEncoderMissing) return false;
    if (!platform::ProgramExists(Encoder)) {
        ReportMissingEncoder(Encoder + " absent");
        return false;
    }
    const std::string workingFolder = platform::ResolvePath(platform::ToSlashes(LoaderGeneratedRoot(job->FileSource)));
    // The encoder reads a file: a source that is no plain file on disk (a pack, memory) is
    // written out for it beside its copies, and removed after.
    std::string sourcePath = platform::ResolvePath(LoaderFullPath(source));
    std::string temporary;
    if (!platform::FileExists(sourcePath)) {
        temporary = GeneratedPath(job, OggLodFileName(source, 0)) + ".source.wav";
        TDirectoryManager* dm = DirectoryManager();
        TXalMemoryStream* bytes = dm ? dm->OpenFile(source) : nullptr;
        if (!bytes) return false;
        platform::CreateFolders(temporary.substr(0, temporary.rfind('/')));
        const bool written = platform::WriteWholeFile(
            temporary, std::string_view(reinterpret_cast<const char*>(bytes->Memory()), size_t(bytes->GetSize())));
        XalFree(bytes);
        if (!written) return false;
        sourcePath = temporary;
    }
    std::string outputs[2];
    std::vector<std::string> argv[2];
    for (int lod = 0; lod <= 1; ++lod) {
        outputs[lod] = GeneratedPath(job, OggLodFileName(source, lod));
        platform::CreateFolders(outputs[lod].substr(0, outputs[lod].rfind('/')));
        // An old copy must go before the run, or it could pass for the new one if the encoder
        // wrote nothing.
        platform::DeleteFileAt(outputs[lod]);
        argv[lod] = {Encoder};
        const std::vector<std::string> args = EncoderArguments(info, lod, outputs[lod], sourcePath);
        argv[lod].insert(argv[lod].end(), args.begin(), args.end());
        if (lod == 1) {
            std::string line = Encoder;
            for (const std::string& a : args) line += " " + a;
            SendDebugMessage(line);
        }
    }
    // Both copies at once: each is a process of its own, and a first start waits on them.
    platform::TProcessOptions options;
    options.WorkingFolder = workingFolder;
    platform::TProcessResult runs[2];
    // The thread writes only runs[1] and this one only runs[0]; argv and options are just read.
    // The join must come before runs[1] is examined, and before the temporary source that both
    // processes read is deleted.
    std::thread second([&] { runs[1] = platform::RunProcess(argv[1], options); });
    runs[0] = platform::RunProcess(argv[0], options);
    second.join();
    platform::ClearFolderCache();
    // Both checks run before their results are combined: a short-circuited test would skip the
    // second one after a first failure and leave its bad file behind.
    const bool full = CheckEncoderRun(runs[0], outputs[0]);
    const bool small = CheckEncoderRun(runs[1], outputs[1]);
    if (!temporary.empty()) platform::DeleteFileAt(temporary);
    platform::ClearFolderCache();
    return full && small;
}

// Returns nil for an absent or unreadable file, so the caller can fall back on the source. Only
// the player's choice to quit passes through as an exception.
TXalWavInfo* TXalFileLoaderWavInfo::ReadInfoFile(const std::string& name) {
    TDirectoryManager* dm = DirectoryManager();
    if (!dm || !dm->FileExists(name)) return nullptr;
    TNewXalFileLoaderQDL* job = nullptr;
    TObjectVector objects;
    try {
        objects = TQDLDatabase_Load::Global()->LoadFileObjectsWithJob(name, false, job,
                                                                      TXalFileLoaderQDL_NoDependency::Global());
    } catch (const EQuitGame&) {
        XalFree(job);
        throw;
    } catch (const EXalException& e) {
        SendDebugMessage("Information du son illisible [" + name + "] : " + e.what());
    }
    XalFree(job);
    TXalWavInfo* info = nullptr;
    // Keeps the first description found and frees the other objects. Each one, the kept one
    // included, is first taken out of the database if registered there, so that it holds no entry
    // for an object now owned by the caller or freed.
    for (TSuperXalObject* o : objects) {
        if (!info) info = dynamic_cast<TXalWavInfo*>(o);
        if (TQDLDatabase* db = TQDLDatabase::Global(); db && db->IsRegistered(o)) db->ForgetObject(o);
        if (o != info) XalFree(o);
    }
    return info;
}

TXalWavInfo* TXalFileLoaderWavInfo::LoadWavInfo(TNewXalFileLoader* job) {
    // The result is ignored on purpose: the description may exist even when the copies could not
    // be made.
    Generate(job);
    TXalWavInfo* info = ReadInfoFile(WavInfoFileName(job->SourcePath));
    // A file gone or damaged since its marker was written: the source still tells.
    if (!info) info = ReadWavInfo(job);
    info->AdjustToLod(UserLod());
    return info;
}

TXalMemoryStream* TXalFileLoaderWavInfo::OpenOgg(TNewXalFileLoader* job) {
    // Read before Generate, which clears the job's flags; afterwards it could no longer be told
    // whether this call had already tried to encode.
    const bool generated = job->MustGenerate();
    Generate(job);
    const int lod = UserLod();
    const std::string name = OggLodFileName(job->SourcePath, lod);
    const std::string path = GeneratedPath(job, name);
    if (platform::FileExists(path)) return TXalMemoryStream::CreateFromFile(path);
    // With no copy in the generated folder, one supplied among the data files under the same name
    // will do.
    if (TDirectoryManager* dm = DirectoryManager(); dm && dm->FileExists(name)) return dm->OpenFile(name);
    // A copy removed behind a current marker is made again, once.
    if (!generated && !IsEncoderMissing()) {
        // Generate has nothing to do for a job that is up to date, so the flag is raised to force
        // one more run.
        job->NeedsRegeneration = 1;
        if (Generate(job) && platform::FileExists(path)) return TXalMemoryStream::CreateFromFile(path);
    }
    return nullptr;
}
