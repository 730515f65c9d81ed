#pragma once
// What the game knows of a sound before decoding it, and the Ogg copies it plays: for each
// WAVE source a small information file and two Ogg Vorbis copies (full quality, and at most
// 22050 Hz mono), made by the "oggenc" encoder and remade whenever the source changes. A marker
// file, written only once everything was made, says they are current.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/object/XalException.h"
#include "platform/process/Process.h"
#include "qdl/loading/XalFileLoaderSentinelle.h"

class TXalMemoryStream;
struct TWaveHeader;

class EWavInfoError : public EXalError {
public:
    using EXalError::EXalError;
};

class TXalWavInfo : public TSuperXalObject {
    XAL_CLASS(TXalWavInfo, TSuperXalObject)
public:
    int32_t NombreDeCanaux = 0;
    int32_t SamplesParSeconde = 0;
    int32_t BitsParSample = 0;
    // Bytes of the samples as the Ogg copy decodes them (16-bit), whatever the source's width.
    int32_t TailleEnOctet = 0;
    float DureeEnSecondes = 0;

    // The values of a WAVE header. EWavInfoError when the sound cannot be played: no channels,
    // rate or bits, more than two channels, or a sample width the encoder does not read.
    void FillFrom(const TWaveHeader& header, const std::string& sourceName);
    // The same sound as the reduced copy holds it (quality level 1); level 0 leaves it alone.
    void AdjustToLod(int lod);
};

class TXalFileLoaderWavInfo : public TXalFileLoaderSentinellePlus {
    XAL_CLASS(TXalFileLoaderWavInfo, TXalFileLoaderSentinellePlus)
public:
    // The one loader of this kind; nil while none was made.
    static TXalFileLoaderWavInfo* Global();
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    std::string GetVersionTag() const override { return "11 CC"; }
    std::string GetSourceExtension() const override { return "wav"; }

    // The jobs below are prepared for a WAVE source with this kind (Load).
    // The information read from the source itself (the caller's). EWaveError or EWavInfoError.
    TXalWavInfo* ReadWavInfo(TNewXalFileLoader* job);
    // Makes the information file and both copies when the job asks for it; the marker is
    // written last, only when every product was made. False when the copies could not be made.
    bool Generate(TNewXalFileLoader* job);
    // The information adjusted to the user's quality level (the caller's).
    TXalWavInfo* LoadWavInfo(TNewXalFileLoader* job);
    // The Ogg copy of the user's quality level; nil when none could be made.
    TXalMemoryStream* OpenOgg(TNewXalFileLoader* job);
    // Runs the encoder for both copies; false when any run failed or left no Ogg file.
    bool GenerateOgg(TNewXalFileLoader* job, const TXalWavInfo& info);

    // Runs `use` with a job of this kind loaded for the WAVE name, and releases it.
    template <class F> auto WithJob(const std::string& wavName, F&& use) {
        struct TRelease {
            TXalFileLoaderWavInfo* Kind;
            TNewXalFileLoader* Job;
            ~TRelease() {
                Kind->ReleaseJob(Job);
                XalFree(Job);
            }
        } release{this, CreateLoaderJob()};
        Load(wavName, release.Job);
        return use(release.Job);
    }

    // The encoder's arguments after the program for the copy of level `lod` (0 or 1).
    static std::vector<std::string> EncoderArguments(const TXalWavInfo& info, int lod, const std::string& output,
                                                     const std::string& source);
    // The user's quality level (0 without options).
    static int UserLod();

    // The encoder program: a name looked up in PATH, or a path.
    std::string Encoder = "oggenc";
    // Whether the encoder was found missing (reported once; sounds then stay silent).
    bool IsEncoderMissing() const { return FEncoderMissing; }

private:
    // Whether an encoder run made its Ogg file; a failed run's file is removed.
    bool CheckEncoderRun(const platform::TProcessResult& r, const std::string& output);
    TXalWavInfo* ReadInfoFile(const std::string& name);
    void ReportMissingEncoder(const std::string& why);
    bool FEncoderMissing = false;
};
