// The developer keys that kill: only living warriors whose soldier characteristics are woundable,
// and around a point only those within the radius on the ground plane.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/units/UnitsFixture.h"
#include "ui/keys/KeyCommandHooks.h"
#include "ui/keys/KeyCommandKills.h"

namespace {

// Places four units on one floor and checks which ones the selection returns, first around a
// point, then with no point, and last after the installed kill hook has run. The kill must stay
// last, because the earlier checks need the units alive.
class KeyCommandKills : public UnitsFixture {};

bool Holds(const std::vector<TunitBalise*>& list, const TunitBalise* u) {
    return std::find(list.begin(), list.end(), u) != list.end();
}

TEST_F(KeyCommandKills, WoundableWarriorsWithinTheRadiusAndTheBombSparesTheOthers) {
    TTypeWarrior* woundable = Type("WKMarine", Carac(true, true, true));
    // Differs from the type above only in the third flag; its unit stands 100 from the centre, so
    // distance cannot be what excludes it.
    TTypeWarrior* sturdy = Type("WKMarine", Carac(true, true, false));
    TunitBalise* near = woundable->CreateUnit({1000, 1000, 0}, Floor(), nullptr, Rouge);
    // 400 from the centre along y: inside the 450 radius, outside the 350 one.
    TunitBalise* edge = woundable->CreateUnit({1000, 1400, 0}, Floor(), nullptr, Bleu);
    TunitBalise* far = woundable->CreateUnit({3000, 3000, 0}, Floor(), nullptr, Bleu);
    TunitBalise* spared = sturdy->CreateUnit({1000, 1100, 0}, Floor(), nullptr, Rouge);
    ASSERT_TRUE(near && edge && far && spared);

    const TD3DVector centre{1000, 1000, 5000};  // the height does not count
    const std::vector<TunitBalise*> around = WoundableWarriors(&centre, 450);
    EXPECT_TRUE(Holds(around, near));
    EXPECT_TRUE(Holds(around, edge));
    EXPECT_FALSE(Holds(around, far)) << "beyond the radius";
    EXPECT_FALSE(Holds(around, spared)) << "not woundable";
    EXPECT_FALSE(Holds(WoundableWarriors(&centre, 350), edge));

    // A null centre lifts the distance limit, so far joins near and edge, whichever camp they
    // belong to.
    const std::vector<TunitBalise*> all = WoundableWarriors(nullptr, -1);
    EXPECT_EQ(all.size(), 3u);
    EXPECT_FALSE(Holds(all, spared));

    FillKeyCommandKillHooks();
    ASSERT_TRUE(KeyCommandHooks().KillAll);
    KeyCommandHooks().KillAll();
    EXPECT_TRUE(WoundableWarriors(nullptr, -1).empty()) << "every woundable warrior is dying";
    EXPECT_FALSE(spared->IsDying());
    EXPECT_FALSE(spared->IsXalDead());
}

}  // namespace
