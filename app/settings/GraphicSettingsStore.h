#pragma once
// Where the graphic and video settings files live, behind one small interface: the user's
// copies (kept per user, in the settings pack), the shipped defaults, and the developer's text
// copy.
// The helpers turn a settings text into its first object and an object back into text.

#include <functional>
#include <string>

class TSuperXalObject;
class TXalClass;
using TXalClassRef = const TXalClass*;

class IGraphicSettingsStore {
public:
    virtual ~IGraphicSettingsStore() = default;
    // False when the user has no copy of the file.
    virtual bool ReadUserFile(const std::string& name, std::string& text) = 0;
    // False when no default ships under that name.
    virtual bool ReadDefaultFile(const std::string& name, std::string& text) = 0;
    virtual bool WriteUserFile(const std::string& name, const std::string& text) = 0;
    // Keeps the user's copy that no longer loads (`why`) where the user can find it, before
    // the default is written over it; says where in the log.
    virtual bool KeepDamagedUserFile(const std::string& name, const std::string& text, const std::string& why) = 0;
    // The readable copy a developer asked for ("-VideoSettingsMod"), kept in the per-user
    // data folder rather than beside the program.
    virtual bool WriteDebugCopy(const std::string& name, const std::string& text) = 0;
};

// The user's copies in the settings pack, the defaults from the data tree, the debug copy
// in the per-user data folder.
class TDataCfgGraphicSettingsStore : public IGraphicSettingsStore {
public:
    bool ReadUserFile(const std::string& name, std::string& text) override;
    bool ReadDefaultFile(const std::string& name, std::string& text) override;
    bool WriteUserFile(const std::string& name, const std::string& text) override;
    bool KeepDamagedUserFile(const std::string& name, const std::string& text, const std::string& why) override;
    bool WriteDebugCopy(const std::string& name, const std::string& text) override;
};

// The installed store (the settings pack's when none is installed). Not owned.
IGraphicSettingsStore& GraphicSettingsStore();
void SetGraphicSettingsStore(IGraphicSettingsStore* store);

// Whether the developer asked to edit the shipped presets ("-VideoSettingsMod"). The engine
// base plugs in the option's answer; off until then.
bool VideoSettingsModOn();
void SetVideoSettingsModSource(std::function<bool()> source);

// Loads the user's copy of the file (the default when the user has none, or when forced, which
// also writes the default over the user's copy; a copy that does not load is kept aside first). Answers the first object the text makes,
// owned by the caller, or nil when no text loads (the error is in `message`).
TSuperXalObject* LoadSettingsFirstObject(const std::string& name, TXalClassRef cls, bool forceDefault,
                                         std::string* message = nullptr);
// The first named or top-level object of class `cls` (or a subclass) the text makes; nil when
// the text does not load or makes none.
TSuperXalObject* FirstObjectOfText(const std::string& text, TXalClassRef cls, std::string* message = nullptr);
// The object as a settings text, under `objectName`.
std::string SettingsText(TSuperXalObject* o, const std::string& objectName);
