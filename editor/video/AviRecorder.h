#pragma once
// The developer's video recorder: every frame drawn goes into an AVI file of the per-user data
// folder ("capture0001.avi" and up) at a fixed rate, MJPEG or raw. The compression is asked once
// per recorder, on its first recording (headless, the policy answers). A frame of another size
// than the recording's (a resize or a mode change without a device reset) ends the recording,
// reported; a device reset ends it too. Near 1 GiB the file is closed and the recording goes on
// in the next free name.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/video/AviWriter.h"
#include "render/scene/frame/SuperAviRecorder.h"

namespace platform {
class TDeviceSurface;
}

// A drawn frame as the recorder reads it.
struct TRecorderFrame {
    uint32_t Format = 0;
    int Width = 0, Height = 0, Pitch = 0;
    const uint8_t* Bits = nullptr;
};

class TAviRecorder : public TSuperAviRecorder {
    XAL_CLASS(TAviRecorder, TSuperAviRecorder)
public:
    // Answers the compression; false when the person cancelled (no recording then).
    using TChooseOptions = std::function<bool(platform::TAviOptions& options)>;

    void ReleaseResources() override;
    // A device reset ends the recording.
    void RestoreDeviceObjects() override;

    // Starts a recording of `rate` frames per second into `file`; false, reported, when the
    // frame is not 32-bit, the compression was refused or the file cannot be made.
    bool Open(int rate, const std::string& file);
    // Answers whether it was recording.
    bool Close();
    void SetPaused(bool paused);
    void RecordFrame() override;

    // The record key: stops a recording, else starts one in the next free capture name of the
    // per-user data folder at 32 frames per second.
    void ToggleRecording();
    // The pause key.
    void TogglePause() { SetPaused(!FPaused); }

    bool IsRecording() const { return FRecording; }
    bool IsPaused() const { return FPaused; }
    const std::string& GetFileName() const { return FFile; }
    const std::string& GetLastReport() const { return FLastReport; }
    int GetFramesWritten() const { return FFramesWritten; }
    int GetOptionsAsked() const { return FOptionsAsked; }
    void SetChooseOptions(TChooseOptions choose) { FChoose = std::move(choose); }
    void SetSizeLimit(int64_t bytes) { FSizeLimit = bytes; }

protected:
    // The frame just drawn; false when there is none. ReleaseFrame follows every true answer.
    virtual bool GrabFrame(TRecorderFrame& out);
    virtual void ReleaseFrame();

private:
    void Report(const std::string& text);
    bool OpenWriter(const std::string& file, std::string& error);

    bool FRecording = false;
    bool FPaused = false;
    bool FOptionsChosen = false;
    int FOptionsAsked = 0;
    int FRate = 32;
    int FWidth = 0, FHeight = 0;
    int FFramesWritten = 0;
    int64_t FSizeLimit = platform::TAviWriter::kDefaultSizeLimit;
    platform::TAviOptions FOptions;
    TChooseOptions FChoose;
    std::string FFile;
    std::string FLastReport;
    platform::TAviWriter FWriter;
    platform::TDeviceSurface* FCopy = nullptr;  // the grabbed frame's surface, locked
};
