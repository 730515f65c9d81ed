#pragma once
// sceneview's arena run: "--map=NAME" brings the engine up through the game's two start-up
// modules (the 3D device start-up, then the 3D base), loads the map Data\Cartes\MapNAME\ into
// the main arena scene and stands a seeded field of boxes on it. The boxes are drawn, lit by
// the sun, through the per-layer caches of the arena's layers, each outlined by a drawn box.
// "--overdraw" measures one more frame in the overdraw mode and shows "OverDraw = ...";
// "--data=FOLDER" reads the maps below another data root (default: the build's). Screenshots
// and messages go to the current folder and the console.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/sceneview/SceneViewOptions.h"

// What the arena run takes of sceneview's own arguments.
struct TArenaMapSettings {
    std::string Backend;
    int32_t Boxes = 2000;
    uint32_t Seed = 1;
    int32_t Frames = 1;
    bool Shot = false, Stats = false;
};

class TArenaMapOption : public ISceneViewOption {
public:
    std::string Usage() const override { return "[--map=NAME] [--overdraw] [--data=FOLDER]"; }
    bool Parse(const std::string& argument) override;
    bool Failed() const override { return FFailed; }
    // True when the run is the arena's (--map or --overdraw was given).
    bool Asked() const { return !FMap.empty() || FOverDraw; }
    // The whole run; its answer is the tool's exit status.
    int Run(const TArenaMapSettings& settings);
    // The arena option among sceneview's options (nil when absent).
    static TArenaMapOption* Find(const std::vector<std::unique_ptr<ISceneViewOption>>& options);

    // "Duel" → "Data\Cartes\MapDuel\".
    static std::string MapFolderOf(const std::string& map);

private:
    std::string FMap, FData;
    bool FOverDraw = false, FFailed = false;
};

std::unique_ptr<ISceneViewOption> MakeArenaMapOption();
