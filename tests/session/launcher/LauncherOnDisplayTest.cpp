/*
 * Fills one launcher context with a map, a mode and two sessions, builds six forms from it, then
 * runs each for two frames through a shared host, expecting no error and a hidden form afterwards.
 * Without a display the test skips before any form is built.
 */
#include <gtest/gtest.h>

#include "platform/forms/FormOnDisplay.h"
#include "session/launcher/LauncherForms.h"

namespace {

// Every launcher window drawn for real, filled as a player would see it.
TEST(LauncherOnDisplay, LauncherWindowsDraw) {
    TLauncherContext ctx;
    TLauncherMap map;
    map.NomCarteDev = "MapDuel";
    map.PlayerMax = 4;
    map.Objectifs = {"Kill"};
    map.Modes = {{"Teams", {{"Red", 1}, {"Blue", 0}}}};
    ctx.Maps = {map};
    std::vector<TLauncherSession> sessions = {{"Alpha", 12, 1, TLauncherSessionData{"Kill", "Teams", "MapDuel", 4}},
                                              {"Bare", 30, 2, std::nullopt}};
    // Captures by reference, so the vector must outlive every call of the hook.
    ctx.Hooks.Sessions = [&] { return sessions; };

    if (!platform::HasDisplay()) GTEST_SKIP() << "no display";
    TPlayerConfigForReseau config;
    config.IDList = {"Alice", "Bob"};
    TfmSelectID select(ctx);
    select.SetPlayerConfig(&config);
    TfmEditID edit(config, ctx, "Bob");
    TfmSelectYourSession session(ctx, "Bob");
    session.FillSessionList();
    session.SessionListView.InputSelect(0);
    TfmCreateSession create(ctx, "Bob");
    // Points into the context's own copy of the map; adding to ctx.Maps from here on could leave
    // it dangling.
    TfmSelectVargant vargant(ctx, &ctx.Maps[0].Modes[0]);
    TfmSelectYourTeam team(ctx, ctx.Maps[0].Modes[0]);
    // One window system for all six: opening one per form is most of the cost.
    platform::forms::TImGuiForms host;
    for (platform::forms::TForm* form : std::initializer_list<platform::forms::TForm*>{&select, &edit, &session, &create, &vargant, &team}) {
        std::string error;
        // EXPECT rather than ASSERT, so one failing form does not keep the rest from being drawn.
        EXPECT_TRUE(host.DrawFrames(*form, 2, &error)) << form->Name() << ": " << error;
        EXPECT_FALSE(form->Visible()) << form->Name();
    }
}

}  // namespace
