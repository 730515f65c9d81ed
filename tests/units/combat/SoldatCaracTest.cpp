// The soldier characteristics' load check: each fault shows its box and loading goes on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/parsing/QDLParser.h"
#include "units/UnitsClasses.h"
#include "units/combat/ArmureDescriptor.h"
#include "units/combat/SoldatCarac.h"

namespace {

// Gives each test its own database and load instance. Tests load a text through Load, which also
// runs the load notifications, then read the boxes back through Shown.
class SoldatCaracLoad : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterDataLanguageClasses();
        RegisterUnitsClasses();
        // The parser is shared: it is made when none exists yet, and TearDown leaves it in place
        // for the next test.
        if (!TQDLParser::Global()) XalNew<TQDLParser>();
        Db = XalNew<TQDLDatabase>();
        Instance = XalNew<TQDLLoadInstance>();
    }
    void TearDown() override {
        // The loaded text is released through the instance, so this has to come before the
        // instance is freed.
        ReleaseLoadedText(Instance);
        XalFreeAndNil(Instance);
        XalFreeAndNil(Db);
    }
    // Wraps the body in an object named S, so a body must end with a newline or its last line
    // would run into "end". A null result means that S is absent or of another class.
    TSoldatCarac* Load(const std::string& body) {
        std::string message;
        EXPECT_TRUE(LoadQDLText("object S : TSoldatCarac\n" + body + "end\n", Instance, &message)) << message;
        Instance->ResolveCorrectors();
        Instance->SendLoadNotifications();
        return dynamic_cast<TSoldatCarac*>(Db->FindObject("S"));
    }
    std::vector<std::string> Shown() const {
        std::vector<std::string> texts;
        for (const auto& d : Dialogs.Headless.Shown()) texts.push_back(d.Text);
        return texts;
    }

    platform::TScopedDialogs Dialogs;
    TQDLDatabase* Db = nullptr;
    TQDLLoadInstance* Instance = nullptr;
};

TEST_F(SoldatCaracLoad, EachFaultShowsItsBoxAndLoadingGoesOn) {
    const std::string ok = "  PV = 10\n  TempRecupSec = 20\n";
    struct Case {
        // Faults are compared as a whole vector, so a missing box, an extra one or another order
        // fails the case.
        std::string body;
        std::vector<std::string> faults;
    } cases[] = {
        {ok + "  Detectable = true\n  Visualisable = true\n  Selectionnable = true\n", {}},
        {"  TempRecupSec = 1\n", {"Il faut SoldatCarac.PV > 0 !"}},
        {"  PV = -1\n  TempRecupSec = 0\n", {"Il faut SoldatCarac.PV > 0 !", "Il faut SoldatCarac.TempRecupSec > 0 !"}},
        {ok + "  TempsConstructionEnSeconde = -0.5\n", {"Il faut SoldatCarac.TempsConstructionEnSeconde >= 0 !"}},
        {ok + "  Selectionnable = true\n  Detectable = true\n",
         {"Un TypeWarrior Selectionnable doit etre Detectable et Visualisable !"}},
        {ok + "  NonSelectionnableEnGroupe = true\n",
         {"Un TypeWarrior non selectionnable en groupe doit etre selectionable !"}},
        {ok + "  ToujoursVisible = true\n", {"Un TypeWarrior ToujoursVisible doit etre Visualisable !"}},
    };
    for (const Case& c : cases) {
        // Without this, the boxes of the previous case would count against the next one.
        Dialogs.Headless.ClearShown();
        TSoldatCarac* carac = Load(c.body);
        ASSERT_NE(carac, nullptr) << c.body;
        EXPECT_EQ(Shown(), c.faults) << c.body;
        // The cases all name their object S, so the database and instance are rebuilt between
        // them. The last pass leaves a fresh pair, which TearDown then frees.
        ReleaseLoadedText(Instance);
        XalFreeAndNil(Instance);
        XalFreeAndNil(Db);
        Db = XalNew<TQDLDatabase>();
        Instance = XalNew<TQDLLoadInstance>();
    }
}

TEST_F(SoldatCaracLoad, NoBuildTimeMeansFiveSecondsAndAnInlineArmourIsOwned) {
    TSoldatCarac* carac = Load("  PV = 10\n  TempRecupSec = 20\n  ArmureDescriptor = object : TArmureDescriptor\n  end\n");
    ASSERT_NE(carac, nullptr);
    // The body sets no build time, so the value comes from the class.
    EXPECT_FLOAT_EQ(carac->TempsConstructionEnSeconde, 5.0f);
    ASSERT_NE(carac->ArmureDescriptor, nullptr);
    EXPECT_EQ(carac->ArmureDescriptor->CreateArmure(nullptr), nullptr) << "the base describes no armour";
    // The leak check sees the inline descriptor freed with its owner.
}

}  // namespace
