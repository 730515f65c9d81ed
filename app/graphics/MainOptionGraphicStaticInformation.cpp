/*
 * Holds the video settings in use, loads and saves them, and detects a preset from the machine.
 * Loading tries the user's file, then the default, then builds a minimal object; XalLoaded repairs
 * the preset lists so that each owns its items and has at least one. A detected preset turns
 * processor, memory and shader facts into levels from 0 to 1, then into positions in those lists.
 * The reload question works through a flag written as true while the game runs and as false by a
 * clean quit.
 */
#include "app/graphics/MainOptionGraphicStaticInformation.h"

#include <algorithm>
#include <cmath>

#include "app/graphics/MainOptionGraphicForForm.h"
#include "app/graphics/OptionGraphicForFormCustom.h"
#include "app/graphics/OptionGraphicForFormDetail.h"
#include "app/graphics/OptionGraphic_General.h"
#include "app/settings/GraphicSettingsStore.h"
#include "foundation/containers/NewList.h"
#include "platform/DisplayModes.h"

namespace {

TMainOptionGraphicStaticInformation* gSettings = nullptr;

// Nearest, halves to even (the default rounding mode).
int RoundEven(double v) { return int(std::nearbyint(v)); }

// Spreads a level from 0 to 1 over the positions of a list: with three items 0.5 gives 1, with
// four it gives 1.5, rounded to 2. A nil or empty list gives 0.
int LevelIndex(TNewList* list, double level) {
    const int count = list ? list->GetCount() : 1;
    return std::clamp(RoundEven((count - 1) * level), 0, std::max(0, count - 1));
}

// Every item of a preset list is the list's own: loaded anonymous presets the loader gave it,
// copies of named ones (the database's), and the presets made here.
template <class T> void EnsureList(TNewList*& list) {
    if (!list) list = XalNew<TNewList>();
    // Walks backwards, so deleting an item does not shift those still to be visited.
    for (int i = list->GetCount() - 1; i >= 0; --i) {
        TSuperXalObject* item = list->GetItem(i);
        auto* o = dynamic_cast<T*>(item);
        // Only objects of the list's own class may stand in a preset list: what else the data
        // wrote goes (released when the list owned it; a named object is the database's).
        if (!o) {
            list->Delete(i);
            if (list->ForgetOwnedItem(item)) XalFree(item);
            continue;
        }
        // A named object or one listed twice stands in as a copy of its own.
        bool again = !list->OwnsItem(item);
        // Looks only at earlier positions, so the first occurrence keeps the original: in A, B, A
        // the last A becomes a clone.
        for (int j = 0; j < i && !again; ++j) again = list->GetItem(j) == item;
        if (again) {
            o = static_cast<T*>(o->Clone());
            list->SetItem(i, o);
            list->AdoptItem(o);
        }
        o->IsAPreset = true;
    }
    // Also covers a list emptied by the loop above, so position 0 exists in every list after
    // loading.
    if (list->GetCount() == 0) {
        auto* o = XalNew<T>();
        o->IsAPreset = true;
        list->Add(o);
        list->AdoptItem(o);
    }
}

}  // namespace

int RoundedClock(double mhz) { return RoundEven(mhz / 50.0) * 50; }

THardwareLevels ComputeHardwareLevels(const platform::TMachineFacts& f, int clk) {
    THardwareLevels h;
    const int mult = (f.DXT1 ? 2 : 1) * (f.DXT3 ? 2 : 1);
    int mb = int(f.VideoMemoryBytes / (1024 * 1024));
    // Only memory beyond 24 megabytes gains from compressed textures: 256 with both DXT1 and DXT3
    // counts as 232 * 4 + 24 = 952. The limits below compare this weighted figure, not the real
    // size.
    if (mb > 24) mb = (mb - 24) * mult + 24;
    h.Megabytes = mb;
    const bool vs = f.VertexShaderVersion != 0, ps = f.PixelShaderVersion != 0;
    // Whole-number division makes this a switch: 179 gives 0, 180 or more gives 1.
    h.Texture = std::min(1, mb / 180);
    // Rises from 0 at 500 MHz to 1 at 2000. At 1250 it is 0.5; hardware transform and lighting
    // lifts that to 0.75, and less than 120 weighted megabytes halves it to 0.375.
    double m = std::clamp((clk - 500) / 1500.0, 0.0, 1.0);
    if (f.HardwareTransformAndLight) m = (m + 1) / 2;
    if (mb < 120) m = m / 2;
    h.Models = m;
    // Built on the finished model level: 0.75 gives 0.5625, or 0.8125 above 500 megabytes. The
    // caps for slow processors and missing shaders come after the bonus, so memory cannot lift the
    // level past them.
    double l = 0.75 * m;
    if (mb > 500) l += 0.25;
    if (clk < 1000) l = std::min(l, 0.5);
    // Texture is 0 or 1 here, so the base is 0.2 or 0.6; with a model level of 0.75 the result is
    // 0.5 or 0.9.
    double t = (h.Texture > 0.5 ? 0.6 : 0.2) + 0.4 * m;
    if (!vs && !ps) {
        t = std::min(t, 0.51);
        l = std::min(l, 0.51);
    }
    if (clk < 800) l = std::min(l, 0.25);
    h.Lighting = l;
    h.TerrainAndWater = t;
    // The exact comparison holds: the clamp yields 1.0 itself from 2000 MHz on, and (1 + 1) / 2
    // keeps it. The clock test before it is therefore the weaker one.
    h.AnimatedCursors = clk > 1400 && m == 1.0 && mb > 150 && ps && vs;
    h.Trilinear = clk > 1400 && mb > 800 && f.PixelShaderVersion >= 0x0104;
    return h;
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMainOptionGraphicStaticInformation)
void TMainOptionGraphicStaticInformation::BindProperties(TPropertyBinder<TMainOptionGraphicStaticInformation>& b) {
    using C = TMainOptionGraphicStaticInformation;
    // The settings own each list and each list owns its items, which is the state EnsureList
    // restores after loading.
    b.prop("DetailPresets", &C::DetailPresets).owned().items(TXalItemOwnership::Owns);
    b.prop("CustomPresets", &C::CustomPresets).owned().items(TXalItemOwnership::Owns);
    b.prop("TerrainAndWaterPresets", &C::TerrainAndWaterPresets).owned().items(TXalItemOwnership::Owns);
    b.prop("ModelsPresets", &C::ModelsPresets).owned().items(TXalItemOwnership::Owns);
    b.prop("TexturePresets", &C::TexturePresets).owned().items(TXalItemOwnership::Owns);
    b.prop("LightingPresets", &C::LightingPresets).owned().items(TXalItemOwnership::Owns);
    b.prop("CurrentSettingsName", &C::CurrentSettingsName);
    // Loaded through the setter, so a saved mode this machine does not offer is replaced by the
    // nearest one.
    b.prop("CurrentResolutionString", &C::GetCurrentResolutionString, &C::SetCurrentResolutionString);
    b.prop("FullScreen", &C::FullScreen);
    b.prop("AskToReloadLastGoodSettings", &C::AskToReloadLastGoodSettings);
    b.prop("NotFirstRun", &C::NotFirstRun);
    b.prop("VideoSettingsVersion", &C::VideoSettingsVersion);
    b.readonly("MainOptionGraphicForForm", &C::GetMainOptionGraphicForForm).special();
}

TMainOptionGraphicStaticInformation::TMainOptionGraphicStaticInformation() {
    FCurrentResolutionString = "1024x768x32";
}

// Completes what the file gave. An object built in code does not get this by itself, so
// LoadVideoSettings calls it there.
void TMainOptionGraphicStaticInformation::XalLoaded() {
    TSuperXalObjectSingleton::XalLoaded();
    EnsureList<TOptionGraphicForFormDetail>(DetailPresets);
    EnsureList<TOptionGraphicForFormCustom>(CustomPresets);
    EnsureList<TOptionGraphicForFormTerrainAndWater>(TerrainAndWaterPresets);
    EnsureList<TOptionGraphicForFormModels>(ModelsPresets);
    EnsureList<TOptionGraphicForFormTexture>(TexturePresets);
    EnsureList<TOptionGraphicForFormLighting>(LightingPresets);
    SettingsMod = VideoSettingsModOn();
}

void TMainOptionGraphicStaticInformation::ReleaseResources() {
    // Cleared first, so Current does not return an object that is being released.
    if (gSettings == this) gSettings = nullptr;
    XalFreeAndNil(FForm);
    // Presets first: they hold the shared levels below, which they never release. Each list
    // goes with the presets it owns.
    XalFreeAndNil(DetailPresets);
    XalFreeAndNil(CustomPresets);
    XalFreeAndNil(TerrainAndWaterPresets);
    XalFreeAndNil(ModelsPresets);
    XalFreeAndNil(TexturePresets);
    XalFreeAndNil(LightingPresets);
    TSuperXalObjectSingleton::ReleaseResources();
}

TMainOptionGraphicStaticInformation* TMainOptionGraphicStaticInformation::Current() { return gSettings; }
// Only moves the pointer; the former object is not released.
void TMainOptionGraphicStaticInformation::SetCurrent(TMainOptionGraphicStaticInformation* s) { gSettings = s; }

void TMainOptionGraphicStaticInformation::LoadVideoSettings() {
    // Done before the early return, so a graphic configuration exists even when the settings were
    // loaded earlier.
    if (!CurrentGraphicConfig()) SetCurrentGraphicConfig(XalNew<TOptionGraphic_General>());
    if (gSettings) return;
    auto load = [](bool forceDefault) -> TMainOptionGraphicStaticInformation* {
        TSuperXalObject* o = LoadSettingsFirstObject(kVideoSettingsFile, TMainOptionGraphicStaticInformation::StaticClass(), forceDefault);
        auto* s = dynamic_cast<TMainOptionGraphicStaticInformation*>(o);
        if (!s) XalFree(o);
        return s;
    };
    TMainOptionGraphicStaticInformation* s = load(false);
    // Settings of another version are dropped whole, not converted, and the default file is read
    // instead.
    if (!s || s->VideoSettingsVersion != kVideoSettingsVersion) {
        XalFree(s);
        s = load(true);
    }
    if (!s) {
        // Not even a default to read: start from one preset of each level.
        s = XalNew<TMainOptionGraphicStaticInformation>();
        s->VideoSettingsVersion = kVideoSettingsVersion;
        s->XalLoaded();
    }
    // Every path above leaves an object here, and callers use Current right after loading without
    // a test.
    gSettings = s;
}

// Pointers to the old settings or their presets are dead after this; callers must fetch Current
// again.
void TMainOptionGraphicStaticInformation::ReloadVideoSettings() {
    ReleaseVideoSettings();
    LoadVideoSettings();
}

void TMainOptionGraphicStaticInformation::ReleaseVideoSettings() {
    TMainOptionGraphicStaticInformation* s = gSettings;
    gSettings = nullptr;
    XalFree(s);
}

bool TMainOptionGraphicStaticInformation::SaveVideoSettings() {
    // The name is blanked just while the text is made, then restored, so the running game keeps
    // its choice.
    const std::string kept = CurrentSettingsName;
    // An automatic preset is detected again at the next start rather than remembered.
    if (TOptionGraphicForFormDetail* p = FindPresetOnly(kept); p && p->IsAutomatic) CurrentSettingsName.clear();
    const std::string text = SettingsText(this, "VideoSettings");
    CurrentSettingsName = kept;
    const bool written = GraphicSettingsStore().WriteUserFile(kVideoSettingsFile, text);
    // The debug copy does not affect the result, which tells only whether the user file was
    // written.
    if (SettingsMod) GraphicSettingsStore().WriteDebugCopy(kVideoSettingsDebugFile, text);
    return written;
}

// Compares names exactly and returns the first match; unlike FindPreset it changes nothing.
TOptionGraphicForFormDetail* TMainOptionGraphicStaticInformation::FindPresetOnly(const std::string& name) const {
    for (int i = 0; DetailPresets && i < DetailPresets->GetCount(); ++i) {
        auto* p = dynamic_cast<TOptionGraphicForFormDetail*>(DetailPresets->GetItem(i));
        if (p && p->Name == name) return p;
    }
    return nullptr;
}

// An unknown name changes the settings: a detected preset joins the list and becomes the current
// one, and that preset is returned in place of the one asked for.
TOptionGraphicForFormDetail* TMainOptionGraphicStaticInformation::FindPreset(const std::string& name) {
    if (TOptionGraphicForFormDetail* p = FindPresetOnly(name)) return p;
    CreateAutomaticPreset();
    return FindPresetOnly(CurrentSettingsName);
}

TOptionGraphicForFormDetail* TMainOptionGraphicStaticInformation::GetCurrentPreset() {
    TOptionGraphicForFormDetail* p = FindPreset(CurrentSettingsName);
    if (p) CurrentSettingsName = p->Name;
    return p;
}

// Takes ownership: Add only lists the preset, AdoptItem makes the list responsible for releasing
// it.
void TMainOptionGraphicStaticInformation::AddPreset(TOptionGraphicForFormDetail* preset) {
    if (!DetailPresets) DetailPresets = XalNew<TNewList>();
    preset->IsAPreset = true;
    DetailPresets->Add(preset);
    DetailPresets->AdoptItem(preset);
}

// Released only if it was in the list and the list owned it. The pointer is dead afterwards, so
// the preset must not be bound to a window.
void TMainOptionGraphicStaticInformation::RemovePreset(TOptionGraphicForFormDetail* preset) {
    if (!preset || !DetailPresets) return;
    if (DetailPresets->Remove(preset) >= 0 && DetailPresets->ForgetOwnedItem(preset)) XalFree(preset);
}

// Repeats because a loaded list may hold several presets of one name.
void TMainOptionGraphicStaticInformation::RemovePresetNamed(const std::string& name) {
    while (TOptionGraphicForFormDetail* p = FindPresetOnly(name)) RemovePreset(p);
}

std::vector<std::pair<std::string, TOptionGraphicForFormDetail*>> TMainOptionGraphicStaticInformation::FillPresetList() const {
    std::vector<std::pair<std::string, TOptionGraphicForFormDetail*>> r;
    for (int i = 0; DetailPresets && i < DetailPresets->GetCount(); ++i)
        if (auto* p = dynamic_cast<TOptionGraphicForFormDetail*>(DetailPresets->GetItem(i)))
            r.emplace_back((p->IsABuiltInPreset ? "Preset : " : "Custom : ") + p->Name, p);
    // Sorting the shown text puts "Custom : " entries before "Preset : " ones, each group by name;
    // equal texts keep their list order.
    std::stable_sort(r.begin(), r.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return r;
}

void TMainOptionGraphicStaticInformation::CreateAutomaticPreset() {
    const platform::TMachineFacts facts = platform::MachineFacts();
    const int clk = RoundedClock(facts.ProcessorMHz);
    const std::string name = std::to_string(clk) + "MHz -- " + facts.AdapterDescription;
    // Detecting again on the same machine replaces the earlier result instead of adding a twin.
    // The old preset is released, so callers unbind first.
    RemovePresetNamed(name);
    const THardwareLevels h = ComputeHardwareLevels(facts, clk);
    auto* p = XalNew<TOptionGraphicForFormDetail>();
    p->Name = name;
    p->IsABuiltInPreset = true;
    p->IsAutomatic = true;
    p->UseCustom = true;
    p->ClockFrequency = clk;
    auto* c = XalNew<TOptionGraphicForFormCustom>();
    // Stores positions, not objects, so the choice depends on the length of each list: a level of
    // 0.9 picks item 2 of 3 counted from 0, but item 4 of 5.
    c->TerrainAndWaterPreset = LevelIndex(TerrainAndWaterPresets, h.TerrainAndWater);
    c->ModelsPreset = LevelIndex(ModelsPresets, h.Models);
    c->TexturePreset = LevelIndex(TexturePresets, h.Texture);
    c->LightingPreset = LevelIndex(LightingPresets, h.Lighting);
    c->AnimatedMouseCursors = h.AnimatedCursors;
    c->TrilinearFiltering = h.Trilinear;
    p->SetCustomForSave(c);
    AddPreset(p);
    CurrentSettingsName = name;
}

void TMainOptionGraphicStaticInformation::StoreLastGoodSettings() {
    TOptionGraphicForFormDetail* current = GetCurrentPreset();
    if (!current) return;
    // Cloned before the old copy goes: the current preset may be that copy.
    auto* copy = static_cast<TOptionGraphicForFormDetail*>(current->Clone());
    // Removes only the stored copy; CurrentSettingsName is untouched and, if it was that very
    // name, finds the new copy.
    RemovePresetNamed(kLastGoodSettingsName);
    copy->Name = kLastGoodSettingsName;
    copy->IsABuiltInPreset = false;
    copy->IsAutomatic = false;
    AddPreset(copy);
}

// The settings in use have proved themselves: they become the last good ones, and the file no
// longer asks for a question.
bool TMainOptionGraphicStaticInformation::QuitCleanly() {
    StoreLastGoodSettings();
    AskToReloadLastGoodSettings = false;
    return SaveVideoSettings();
}

bool TMainOptionGraphicStaticInformation::SaveAskingAtNextStart() {
    AskToReloadLastGoodSettings = true;
    return SaveVideoSettings();
}

bool TMainOptionGraphicStaticInformation::SaveWithoutQuestion() {
    AskToReloadLastGoodSettings = false;
    return SaveVideoSettings();
}

void TMainOptionGraphicStaticInformation::SetCurrentResolutionString(const std::string& text) {
    const std::vector<platform::TDisplayMode> modes = platform::DisplayModes();
    platform::TDisplayMode m{1024, 768, 32};
    platform::ParseModeText(text, m);
    // A mode the display does not list is exchanged for the nearest one. Width, height, depth and
    // text all come from the same m, so they agree.
    if (std::find(modes.begin(), modes.end(), m) == modes.end()) m = platform::NearestMode(modes, m);
    FWidth = m.Width;
    FHeight = m.Height;
    FBitDepth = m.BitDepth;
    FCurrentResolutionString = platform::ModeText(m);
}

void TMainOptionGraphicStaticInformation::SetMainOptionGraphicForForm(TMainOptionGraphicForForm* form) {
    // Committing the same controller twice must not release it, as the line below would.
    if (form == FForm) return;
    XalFree(FForm);
    FForm = form;
}

TVideoSettingsEvents& VideoSettingsEvents() {
    // Made at the first call, so a listener can install itself at any point of start-up.
    static TVideoSettingsEvents events;
    return events;
}

void TMainOptionGraphicStaticInformation::ShowVideoSettings(bool atStartUp) {
    // From a button the player sees the window (whoever listens shows it); at start-up only the
    // question can come up.
    if (!atStartUp) {
        // With no listener installed the call does nothing.
        if (VideoSettingsEvents().WindowWanted) VideoSettingsEvents().WindowWanted();
        return;
    }
    LoadVideoSettings();
    TMainOptionGraphicStaticInformation* s = gSettings;
    if (s->AskToReloadLastGoodSettings) {
        // The constructor itself asks the question and selects the preset that was chosen.
        auto* form = XalNew<TMainOptionGraphicForForm>();
        // The question's answer is committed without showing the window.
        form->Unbind();
        // Hands the form to the settings, so it is not freed here.
        form->Commit();
        // The file says "ask" for as long as the game runs, and only a later save with the flag
        // off takes that back; a crash leaves it standing for the next start.
        s->AskToReloadLastGoodSettings = true;
        s->SaveVideoSettings();
        s->AskToReloadLastGoodSettings = false;
    } else {
        // A start without a question arms the flag in the file the same way.
        s->AskToReloadLastGoodSettings = true;
        s->SaveVideoSettings();
        s->AskToReloadLastGoodSettings = false;
    }
    if (!CurrentGraphicConfig()) SetCurrentGraphicConfig(XalNew<TOptionGraphic_General>());
    // Comes after the commit, so the configuration follows the preset the player answered for.
    CurrentGraphicConfig()->FillFromVideoPreset(s);
}
