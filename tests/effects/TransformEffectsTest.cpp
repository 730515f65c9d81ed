// Modificators on a shape that records what they write: progress and final state, sleeping while
// out of sight, a mobile killed mid-effect, the rotor blade, the motion step and the load checks.

#include <map>
#include <vector>

#include "LaunchFixture.h"
#include "effects/EffectsContext.h"
#include "effects/properties/AdditionalProperty.h"
#include "effects/transform/EffetModificatorClasses.h"
#include "render/core/images/Colours.h"
#include "foundation/containers/NewList.h"
#include "qdl/model/XALBObjects.h"
#include "platform/FileSystem.h"
#include "platform/Random.h"
#include "world/units/Camp.h"
#include "world/mobiles/MobileSonLocal.h"

namespace {

// The 2D son already takes a scale and a translation; the shape records them instead.
class TTransformTestShape : public TMobileSonGeometric2D,
                            public IIXalOrientable,
                            public IIXalColoriable,
                            public IIXalCursorableValue {
    XAL_CLASS(TTransformTestShape, TMobileSonGeometric2D)
public:
    using TMobileSonGeometric2D::GetScale;
    void SetScale(const TD3DVector& s) override {
        Scale = s;
        Scales.push_back(s);
    }
    TD3DVector GetScale() override { return Scale; }
    void SetXalOrientation(const TD3DVector& d) override { Direction = d; }
    TD3DVector GetXalOrientation() override { return Direction; }
    void SetXalPosition(const TD3DVector& p) override { Position = p; }
    TD3DVector GetXalPosition() override { return Position; }
    void SetXalColor(uint32_t c) override {
        Color = c;
        ++ColorWrites;
    }
    uint32_t GetXalColor() override { return Color; }
    float GetCursor() override { return Cursor; }
    void SetCursor(float v) override { Cursor = v; }
    float GetCursorLength() override { return 10; }
    float Cursor = 0;

    TD3DVector Scale{1, 1, 1}, Direction{1, 0, 0}, Position{};
    std::vector<TD3DVector> Scales;
    uint32_t Color = 0xFF000000u;
    int ColorWrites = 0;
};

// The units' property lists, as the unit subsystem keeps them.
std::map<TunitBalise*, TNewList*>& TransformPropLists() {
    static std::map<TunitBalise*, TNewList*> lists;
    return lists;
}
TNewList* TransformPropListOf(TunitBalise* unit, bool create) {
    auto it = TransformPropLists().find(unit);
    if (it != TransformPropLists().end()) return it->second;
    return create ? (TransformPropLists()[unit] = XalNew<TNewList>()) : nullptr;
}

class TTransformTestRandom : public TXalRandomGenerator {
public:
    int32_t Next(int32_t range) override {
        ++Draws;
        State = State * 1103515245u + 12345u;
        return range <= 0 ? 0 : int32_t((State >> 8) % uint32_t(range));
    }
    uint32_t State = 11;
    int Draws = 0;
};

std::string ReadTransformDemo() {
    const char* root = std::getenv("XAL_TEST_SOURCE_DIR");
    std::string text;
    if (root) platform::ReadWholeFile(std::string(root) + "/data/Kardun/DataLight/Effet/Demo/Modificateurs.qdl", text);
    return text;
}

class TransformEffects : public LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        static bool registered = false;
        if (!registered) {
            RegisterClassArray({TTransformTestShape::StaticClass()});
            registered = true;
        }
        FOld = SetXalRandomGenerator(&Generator);
        EffectsImports().AdditionalPropertyList = &TransformPropListOf;
        Unit = NewUnit();
        Shape = Unit->GetMobilePosition()->CreateSon<TTransformTestShape>();
    }
    void TearDown() override {
        KillMapUnits();
        Collect();
        SetXalRandomGenerator(FOld);
        for (auto& [unit, list] : TransformPropLists()) {
            list->ClearAndFree();
            XalFree(list);
        }
        TransformPropLists().clear();
        EffectsImports().AdditionalPropertyList = nullptr;
        LaunchFixture::TearDown();
    }
    void Launch(const char* name) {
        TEffetContextParam* c = Unit->CreateEffetContextParam();
        c->SetOwnerMobile(Unit->GetMobilePosition());
        GetGraphicCaracEffetLauncher()->LaunchOnMobileBrain(Find<TEffetDescriptor>(name), Shape, c, nullptr);
    }
    void LoadDemo() {
        std::string text = ReadTransformDemo();
        ASSERT_FALSE(text.empty());
        Load(text);
    }
    int Running() const { return Shape->GetOrderCerveau()->CountFils(); }
    void Turns(int n, double s = 0.05) {
        for (int i = 0; i < n; ++i) Turn(s);
    }
    TTransformTestRandom Generator;
    TunitBalise* Unit = nullptr;
    TTransformTestShape* Shape = nullptr;

private:
    TXalRandomGenerator* FOld = nullptr;
};

bool SameVector(const TD3DVector& a, const TD3DVector& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

}  // namespace

XAL_IMPLEMENT_CLASS(TTransformTestShape)

TEST_F(TransformEffects, ScaleReachesItsFinalValueExactlyOnce) {
    LoadDemo();
    ASSERT_TRUE(Shape->IsVisible());
    Launch("ModifDemo_Grandir");
    Turns(10);
    EXPECT_NEAR(Shape->Scale.x, 1.5f, 0.01f);
    Turns(15);
    EXPECT_TRUE(SameVector(Shape->Scale, {2, 2, 2}));
    EXPECT_EQ(Running(), 0);
    size_t writes = Shape->Scales.size();
    Turns(5);
    EXPECT_EQ(Shape->Scales.size(), writes);
    // Equal writes of the final value appear only once, at the end.
    int finals = 0;
    for (const TD3DVector& s : Shape->Scales) finals += SameVector(s, {2, 2, 2});
    EXPECT_EQ(finals, 1);
}

TEST_F(TransformEffects, InvisibleMobileSleepsThenGetsItsFinalState) {
    LoadDemo();
    Shape->SetHidden(true);
    ASSERT_FALSE(Shape->IsVisible());
    Launch("ModifDemo_Grandir");
    Turns(10);
    EXPECT_TRUE(Shape->Scales.empty());
    Turns(15);
    ASSERT_EQ(Shape->Scales.size(), 1u);
    EXPECT_TRUE(SameVector(Shape->Scale, {2, 2, 2}));
    EXPECT_EQ(Running(), 0);

    // Seen again mid-effect, it writes from the next turn.
    Shape->Scale = {1, 1, 1};
    Shape->Scales.clear();
    Launch("ModifDemo_Grandir");
    Turns(4);
    EXPECT_TRUE(Shape->Scales.empty());
    Shape->SetHidden(false);
    Turns(1);
    EXPECT_EQ(Shape->Scales.size(), 1u);
    EXPECT_GT(Shape->Scale.x, 1.0f);
}

TEST_F(TransformEffects, SimulationDrawsAreTheSameInViewAndOutOfIt) {
    // A mobile in view steps every turn, one out of view sleeps: what those extra steps draw
    // (re-test times, jitter) must come from the presentation's generator, so the simulation's
    // draws, and the final state, are the same whatever the screen shows.
    Load("object VueGrandir : TScaleModificator DureeEnSecondes = 1 ScaleX = 2 ScaleY = 2 ScaleZ = 2 end\n"
         "object VueHasard : TScaleModificator DureeEnSecondes = 1 ScaleX = 2 ScaleY = 2 ScaleZ = 2 "
         "RandomFactor = 0.5 end\n"
         "object VueTourner : TOrientationModificator VitesseAngulaire = 90 RandomAngleMax = 20 "
         "DureeEnSecondes = 1 end\n");
    for (const char* name : {"VueGrandir", "VueHasard", "VueTourner"}) {
        SCOPED_TRACE(name);
        int draws[2] = {};
        TD3DVector scale[2], orientation[2];
        for (int hidden = 0; hidden < 2; ++hidden) {
            Shape->SetHidden(hidden != 0);
            Shape->Scale = {1, 1, 1};
            Shape->Direction = {1, 0, 0};
            Generator.State = 11;
            Generator.Draws = 0;
            Launch(name);
            Turns(30);
            ASSERT_EQ(Running(), 0);
            draws[hidden] = Generator.Draws;
            scale[hidden] = Shape->Scale;
            orientation[hidden] = Shape->Direction;
        }
        EXPECT_EQ(draws[0], draws[1]);
        EXPECT_TRUE(SameVector(scale[0], scale[1]));
        EXPECT_TRUE(SameVector(orientation[0], orientation[1]));
    }
}

TEST_F(TransformEffects, KilledMobileEndsItsEffects) {
    LoadDemo();
    Launch("ModifDemo_Grandir");
    Launch("ModifDemo_Rougir");
    Launch("ModifDemo_Pale");
    Turns(3);
    size_t writes = Shape->Scales.size();
    Shape->Kill();
    Collect();
    Shape = nullptr;
    Turns(30);  // a step now would touch freed memory
    EXPECT_GT(writes, 0u);
}

TEST_F(TransformEffects, ColourBlinkSpinAndTranslationEndInTheirFinalState) {
    LoadDemo();
    Launch("ModifDemo_Rougir");
    Turns(25);
    EXPECT_EQ(Shape->Color, ArgbScale(0xFFFF0000u, 1));
    EXPECT_EQ(Shape->Color, 0xFEFE0000u);  // 255 becomes 254 through the brightness scale
    EXPECT_EQ(Running(), 0);

    Launch("ModifDemo_Clignoter");  // one turn per phase, from the launch
    EXPECT_TRUE(Shape->IsHidden());
    Turns(1);
    EXPECT_FALSE(Shape->IsHidden());
    Turns(1);
    EXPECT_TRUE(Shape->IsHidden());
    Turns(10);  // the saved state comes back at the end
    EXPECT_FALSE(Shape->IsHidden());
    EXPECT_EQ(Running(), 0);

    Launch("ModifDemo_Tourner");  // 90° per second for a second, from heading 0
    Turns(25);
    EXPECT_NEAR(Shape->Direction.x, 0, 1e-5);
    EXPECT_NEAR(Shape->Direction.y, 1, 1e-5);

    Launch("ModifDemo_Aller");
    Turns(10);
    EXPECT_NEAR(Shape->Position.x, 50, 0.5);
    Turns(15);
    EXPECT_EQ(Shape->Position.x, 100);

    Launch("ModifDemo_Fixe");  // a fixed angle without an accessor makes no order, whatever its duration
    EXPECT_EQ(Running(), 0);
}

// A mark of the unit's camp (its ring, its banner) takes the camp's colour as it is built: the
// orders are made before the effect has found its support, so the colour comes from the unit of
// the order the effect runs under.
TEST_F(TransformEffects, CampColourIsTheColourOfTheUnitsCamp) {
    TCamp* camp = TCamp::CreateNamed("Bleu", 0xFF1450FFu);
    auto* unit = NewUnit({1000, 1000, 0}, camp);
    auto* mark = unit->GetMobilePosition()->CreateSon<TTransformTestShape>();
    Load("object CouleurDuCamp : TColorModificatorFromCouleurCamp end\n");
    GetGraphicCaracEffetLauncher()->LaunchOnMobileBrain(Find<TEffetDescriptor>("CouleurDuCamp"), mark, nullptr, nullptr);
    Turns(2);
    EXPECT_EQ(mark->Color, 0xFF1450FFu);
    unit->Kill();
    Collect();
    XalFree(camp);
}

TEST_F(TransformEffects, RotorBladeNeverSettlesOnAWholeTurn) {
    LoadDemo();
    Launch("ModifDemo_Pale");
    for (int i = 0; i < 400; ++i) {
        Turn();
        ASSERT_EQ(Running(), 1);
    }
    // The speed drifts to twice its target, where a step down and a step up are as likely: with
    // a target of 180 it wanders about 360 and would land on it again and again.
    TOrder_RotateCommePaleHelico direct;
    direct.FTarget = 180;
    direct.FSpeed = 360;
    for (int i = 0; i < 2000; ++i) {
        direct.Step();
        ASSERT_NE(direct.GetSpeed() % 360, 0);
        ASSERT_GE(direct.GetHeading(), 0);
        ASSERT_LT(direct.GetHeading(), 360);
    }
}

TEST_F(TransformEffects, TranslationStepWithFriction) {
    struct Case {
        TD3DVector v, a;
        float masse, solide, fluide, dt;
        TD3DVector expectedV, expectedMove;
    };
    for (const Case& c : {
             // solid friction 100 × 0.1 s = 10 ≥ 5: the velocity stops at once, no move
             Case{{5, 0, 0}, {}, 1, 100, 0, 0.1f, {0, 0, 0}, {0, 0, 0}},
             // no friction: acceleration then motion
             Case{{1, 0, 0}, {0, 2, 0}, 1, 0, 0, 0.5f, {1, 1, 0}, {0.5f, 0.5f, 0}},
             // fluid friction 1 × |v| 4 × 0.5 / masse 2 = 1 taken off the speed
             Case{{4, 0, 0}, {}, 2, 0, 1, 0.5f, {3, 0, 0}, {1.5f, 0, 0}},
         }) {
        TD3DVector p{}, v = c.v;
        IntegrateTranslationStep(p, v, c.a, c.masse, c.solide, c.fluide, c.dt);
        EXPECT_NEAR(v.x, c.expectedV.x, 1e-5);
        EXPECT_NEAR(v.y, c.expectedV.y, 1e-5);
        EXPECT_NEAR(p.x, c.expectedMove.x, 1e-5);
        EXPECT_NEAR(p.y, c.expectedMove.y, 1e-5);
    }
    LoadDemo();
    Launch("ModifDemo_Glisser");
    Turns(25);
    EXPECT_EQ(Shape->Position.x, 0);  // stopped by friction in its first step
}

TEST_F(TransformEffects, DurationIsDrawnAtEachRead) {
    Load("object Fixe : TScaleModificator DureeEnSecondes = 2 ScaleX = 1 end\n"
         "object Varie : TScaleModificator DureeEnSecondes = 2 DureeRandomFactor = 0.5 ScaleX = 1 end\n");
    auto* fixed = Find<TEffet_Modificator>("Fixe");
    auto* varied = Find<TEffet_Modificator>("Varie");
    EXPECT_EQ(fixed->GetDureeEnSecondes(), fixed->GetDureeEnSecondes());
    std::vector<float> draws;
    for (int i = 0; i < 8; ++i) draws.push_back(varied->GetDureeEnSecondes());
    EXPECT_NE(*std::min_element(draws.begin(), draws.end()), *std::max_element(draws.begin(), draws.end()));
    for (float d : draws) {
        EXPECT_GE(d, 1.0f);
        EXPECT_LE(d, 3.0f);
    }
    EXPECT_EQ(varied->PoidsPourProba, 0);  // a modificator keeps its weight of 0
}

TEST_F(TransformEffects, LoadChecksNameTheFault) {
    Load("object Negatif : TScaleModificator DureeEnSecondes = -1 ScaleX = 2 end\n"
         "object LesDeux : TScaleModificator ScaleX = 2 VitesseScaleX = 1 end\n"
         "object Hasard : TScaleModificator ScaleX = 2 RandomFactor = 2 end\n"
         "object Eclair : TClignoteModificator end\n"
         "object Couleur : TColorModificator R = 300 end\n");
    std::vector<std::string> expected = {
        "L'effet [Negatif] de type [TScaleModificator] à une duree [-1] négative.",
        "L'effet [LesDeux] de type [TScaleModificator] à un Scale <> VecteurNul et VitesseScale <> VecteurNul : "
        "C'est l'un ou l'autre.",
        "L'effet [Hasard] de type [TScaleModificator] à un RandomFactor [2] non compris entre 0 et 1.",
        "L'effet [Eclair] de type [TClignoteModificator] à une duree [0] négative ou nulle.",
        "L'effet [Couleur] de type [TColorModificator] à une Couleur [300,0,0,0] incorrect.",
    };
    std::vector<std::string> shown = Shown();
    std::sort(shown.begin(), shown.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(Find<TScaleModificator>("Hasard")->RandomFactor, 0);
    EXPECT_TRUE(Find<TEffetDescriptor>("Couleur")->HasError());
}

TEST_F(TransformEffects, ContextScaleFollowsAPropertyForItsDurationOrUntilKilled) {
    LoadDemo();
    auto* life = XalNew<TAdditionalPropertySingle>();
    life->PropertyName = Find<TXALBString>("ModifDemo_NomVie");
    life->Value = 5, life->MaxValue = 10;
    AddAdditionalProperty(Unit, life);
    Launch("ModifDemo_TailleSelonVie");
    EXPECT_FLOAT_EQ(Shape->Scale.x, 2);
    life->Value = 10;
    Turns(1);
    EXPECT_FLOAT_EQ(Shape->Scale.y, 3);
    Turns(200);  // no duration: it follows until killed
    EXPECT_EQ(Running(), 1);
    Shape->GetOrderCerveau()->KillAllFils();
    EXPECT_EQ(Running(), 0);

    Launch("ModifDemo_TailleSelonVie3s");
    Turns(58);
    EXPECT_EQ(Running(), 1);
    Turns(4);  // past 3 s of game time
    EXPECT_EQ(Running(), 0);
}

TEST_F(TransformEffects, CursorMovesOrCopiesANamedMobile) {
    LoadDemo();
    Launch("ModifDemo_VersClef");
    Turns(25);
    EXPECT_EQ(Shape->Cursor, 8);
    EXPECT_EQ(Running(), 0);

    auto* wheel = Unit->GetMobilePosition()->CreateSon<TTransformTestShape>();
    ASSERT_NE(TAdditionalPropertyMobile::Create(Find<TXALBString>("ModifDemo_NomRoue"), wheel), nullptr);
    wheel->Cursor = 3;
    Launch("ModifDemo_CommeLaRoue");
    EXPECT_EQ(Shape->Cursor, 3);
    wheel->Cursor = 4;
    Turns(1);
    EXPECT_EQ(Shape->Cursor, 4);
    // The source dies mid-effect: the copy keeps the last value and ends on time.
    wheel->Kill();
    Collect();
    Turns(25);
    EXPECT_EQ(Shape->Cursor, 4);
    EXPECT_EQ(Running(), 0);
}
