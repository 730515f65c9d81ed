/*
 * Feeds copies of the device's back buffer to an AVI writer while a recording runs. Open grabs one
 * frame to learn its format and size, settles the compression, then opens the file; RecordFrame
 * grabs, checks and writes the later frames. GrabFrame leaves the surface locked in FCopy and
 * ReleaseFrame undoes that, so the two go in pairs. FRecording gates the rest, and whatever ends a
 * recording goes through Close.
 */
#include "editor/video/AviRecorder.h"

#include <filesystem>

#include "foundation/services/XalLogger.h"
#include "platform/UserStore.h"
#include "platform/device/Device.h"
#include "render/core/XalD3DDeviceEncapsulor.h"

XAL_IMPLEMENT_CLASS(TAviRecorder)

namespace {
bool Is32Bit(uint32_t format) { return format == platform::kFmtA8R8G8B8 || format == platform::kFmtX8R8G8B8; }
}  // namespace

void TAviRecorder::ReleaseResources() {
    Close();
    inherited::ReleaseResources();
}

void TAviRecorder::RestoreDeviceObjects() {
    inherited::RestoreDeviceObjects();
    // Close comes before the report, so the reset is what FLastReport ends up holding even if
    // Close reported something itself.
    if (FRecording) {
        Close();
        Report("la video s'arrete : le materiel 3D a ete reinitialise");
    }
}

void TAviRecorder::Report(const std::string& text) {
    FLastReport = text;
    SendDebugMessage("Enregistreur video : " + text);
}

bool TAviRecorder::GrabFrame(TRecorderFrame& out) {
    TXalD3DDeviceEncapsulor* device = D3DDeviceEncapsulor();
    if (!device) return false;
    FCopy = device->CopyBackBuffer();
    if (!FCopy) return false;
    const platform::TSurfaceDesc desc = FCopy->GetDesc();
    platform::TLockedRect locked;
    // Callers release only after a successful grab, so a failed lock has to drop the copy here.
    if (FCopy->LockRect(locked, nullptr, 0) != platform::kDeviceOk) {
        FCopy->Release();
        FCopy = nullptr;
        return false;
    }
    out = {desc.Format, int(desc.Width), int(desc.Height), locked.Pitch, static_cast<const uint8_t*>(locked.Bits)};
    return true;
}

void TAviRecorder::ReleaseFrame() {
    // FCopy is null after the first release, so Close can call this again once RecordFrame has.
    if (!FCopy) return;
    FCopy->UnlockRect();
    FCopy->Release();
    FCopy = nullptr;
}

bool TAviRecorder::OpenWriter(const std::string& file, std::string& error) {
    FWriter.SetSizeLimit(FSizeLimit);
    if (!FWriter.Open(file, FWidth, FHeight, FRate, FOptions, error)) return false;
    // Set only once the file is open: a failed opening leaves the previous name.
    FFile = file;
    return true;
}

bool TAviRecorder::Open(int rate, const std::string& file) {
    if (FRecording) Close();
    TRecorderFrame frame;
    if (!GrabFrame(frame)) {
        Report("pas d'image a enregistrer");
        return false;
    }
    // Only the format and size outlive the release: taken.Bits points into the unlocked surface
    // and must not be read. Letting go first keeps no surface locked while the compression is
    // being chosen.
    const TRecorderFrame taken = frame;
    ReleaseFrame();
    // Only 32-bit frames are written: any other would make a file of empty frames.
    if (!Is32Bit(taken.Format)) {
        Report("format d'image " + std::to_string(taken.Format) + " non enregistrable (32 bits seulement)");
        return false;
    }
    if (!FOptionsChosen) {
        ++FOptionsAsked;
        platform::TAviOptions chosen;
        // With no chooser set, the default options are taken. A refusal leaves FOptionsChosen
        // false, so the next recording asks again.
        if (FChoose && !FChoose(chosen)) {
            Report("compression refusee");
            return false;
        }
        FOptions = chosen;
        FOptionsChosen = true;
    }
    FRate = rate;
    FWidth = taken.Width;
    FHeight = taken.Height;
    std::string error;
    if (!OpenWriter(file, error)) {
        Report(error);
        return false;
    }
    FRecording = true;
    FFramesWritten = 0;
    SetPaused(false);
    return true;
}

bool TAviRecorder::Close() {
    if (!FRecording) return false;
    FRecording = false;
    ReleaseFrame();
    if (FWriter.IsOpen() && !FWriter.Close()) Report("la video " + FFile + " n'a pas pu etre terminee");
    return true;
}

void TAviRecorder::SetPaused(bool paused) { FPaused = paused; }

void TAviRecorder::RecordFrame() {
    if (!FRecording || FPaused) return;
    TRecorderFrame frame;
    if (!GrabFrame(frame)) return;
    if (!Is32Bit(frame.Format) || frame.Width != FWidth || frame.Height != FHeight || !frame.Bits) {
        // The frame no longer fits what the file was made for.
        ReleaseFrame();
        Close();
        Report("la video s'arrete : image de " + std::to_string(frame.Width) + "x" + std::to_string(frame.Height) +
               " au lieu de " + std::to_string(FWidth) + "x" + std::to_string(FHeight));
        return;
    }
    std::string error;
    bool written = FWriter.WriteFrame(frame.Bits, frame.Pitch, error);
    // Only a size refusal on a file that already holds data moves to another file; other errors
    // end the recording. The test reads the writer's error text, which must keep the words "size
    // limit".
    if (!written && FWriter.IsOpen() && FWriter.FileSize() > 0 && error.find("size limit") != std::string::npos) {
        // RIFF sizes are 32-bit: the recording goes on in the next free name.
        FWriter.Close();
        const std::string folder = std::filesystem::path(FFile).parent_path().string() + "/";
        const std::string next = platform::NextFreeCaptureName(folder);
        // The frame is still locked, so the one that did not fit is written first in the new file.
        // FFramesWritten runs on across the files.
        written = !next.empty() && OpenWriter(next, error) && FWriter.WriteFrame(frame.Bits, frame.Pitch, error);
    }
    ReleaseFrame();
    if (!written) {
        Close();
        Report("la video s'arrete : " + error);
        return;
    }
    ++FFramesWritten;
}

void TAviRecorder::ToggleRecording() {
    if (FRecording) {
        Close();
        return;
    }
    const std::string file = platform::NextFreeCaptureName(platform::UserDataFolder());
    if (file.empty()) {
        Report("plus de nom libre pour la video");
        return;
    }
    Open(32, file);
}
