#pragma once
// What the shell's windows need from subsystems built later. Each is empty until its subsystem
// fills it, and the buttons that need it stay disabled meanwhile.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The user's sound settings, as the sound dialog edits them. Volumes are 0 … 1.
class IISoundSettings {
public:
    virtual ~IISoundSettings() = default;
    // Loads the user's sound configuration when none exists yet.
    virtual void EnsureLoaded() = 0;
    virtual double GetVolumeMaster() const = 0;
    virtual void SetVolumeMaster(double v) = 0;
    virtual double GetVolumePCM() const = 0;
    virtual void SetVolumePCM(double v) = 0;
    virtual double GetVolumeMusic() const = 0;
    virtual void SetVolumeMusic(double v) = 0;
    // Low quality sound.
    virtual bool GetLod() const = 0;
    virtual void SetLod(bool lod) = 0;
    virtual void Save() = 0;
};

struct TShellWindowHooks {
    // Reads a Targa picture named by its data path (through the directory manager) into RGBA
    // pixels, rows top first; false when it cannot.
    std::function<bool(const std::string& dataPath, int& width, int& height, std::vector<uint8_t>& rgba)> ReadTarga;
    // The sound settings the sound dialog edits (not owned).
    IISoundSettings* SoundSettings = nullptr;
    // The identity window of network play, opened with the logged-on user's name: false when
    // cancelled; otherwise `mapDevName` is the development name of the chosen map.
    std::function<bool(const std::string& loginName, std::string& mapDevName)> ChooseIdentity;
    // Shows the older options window modally.
    std::function<void()> ShowOldOptionsWindow;
};

// The one set of hooks of the program.
TShellWindowHooks& ShellWindowHooks();
