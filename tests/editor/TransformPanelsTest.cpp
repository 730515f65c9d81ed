// The scale, orientation and altitude panels on decors and a marker of the flat world: the
// buttons and the typed values, the group turn, the parse errors, and what refuses.

#include <cmath>
#include <string>

#include "editor/panels/EditionTransformGB.h"
#include "foundation/text/XalUtils.h"
#include "tests/editor/EditorPanelsFixture.h"

namespace {

// Builds the scale, orientation and altitude groups on the fixture's form and puts a panel over
// each. The tests then work as a user would: they select objects, fill controls and click buttons
// by name, and read the outcome back from the objects or from the headless dialogs.
class TransformPanels : public EditorPanelsFixture {
protected:
    void SetUp() override {
        EditorPanelsFixture::SetUp();
        using platform::forms::TGroupBox;
        auto& scaleGroup = Form.Add<TGroupBox>("EditionScaleGB", "Scale");
        // The controls go into the group first, then the panel is made over it, and Init comes
        // last, so the panel finds its controls already in place.
        TTournamentEditor_EditionScaleGB::BuildControls(scaleGroup);
        Scale = Keep(XalNew<TTournamentEditor_EditionScaleGB>(&scaleGroup, Handler));
        Scale->Init();
        auto& orientationGroup = Form.Add<TGroupBox>("EditionOrientationGB", "Orientation");
        TTournamentEditor_EditionOrientationGB::BuildControls(orientationGroup);
        Orientation = Keep(XalNew<TTournamentEditor_EditionOrientationGB>(&orientationGroup, Handler));
        Orientation->Init();
        auto& altitudeGroup = Form.Add<TGroupBox>("EditionAltitudeGB", "Altitude");
        TTournamentEditor_AltitudeGB::BuildControls(altitudeGroup);
        Altitude = Keep(XalNew<TTournamentEditor_AltitudeGB>(&altitudeGroup, Handler));
    }
    template <class T> T& Control(const char* name) { return Form.Get<T>(name); }
    void Check(const char* name, bool on) { Control<platform::forms::TCheckBox>(name).Checked = on; }
    void Type(const char* name, const std::string& text) { Control<platform::forms::TEdit>(name).Text = text; }

    TTournamentEditor_EditionScaleGB* Scale = nullptr;
    TTournamentEditor_EditionOrientationGB* Orientation = nullptr;
    TTournamentEditor_AltitudeGB* Altitude = nullptr;
};

// The tolerance is absolute and absorbs float rounding: 2 scaled by 1.05 need not be exactly 2.1f.
void ExpectVector(const TD3DVector& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-4);
    EXPECT_NEAR(v.y, y, 1e-4);
    EXPECT_NEAR(v.z, z, 1e-4);
}

}  // namespace

// Each row is a complete setting of the panel followed by one click. Steps and relative apply
// multiply the current scale, while the "1" button and absolute apply replace it, in both cases
// only on the axes chosen in the radio group.
TEST_F(TransformPanels, ScaleButtonsAndTypedBounds) {
    struct TRow {
        const char* Name;
        int Axes;  // XYZ, XY, X, Y, Z
        bool Uniform, Hasard, Absolute;
        const char *Min, *Max;
        int Draw;  // what the random generator answers
        const char* Button;
        TD3DVector Expected;
    };
    // Every row starts from (2, 3, 4). Up multiplies by 1.05, so XY gives 2.1 and 3.15 and leaves
    // Z at 4; down-down multiplies by 0.8. With "hasard", draw 0 gives a factor of 1.1 (2 becomes
    // 2.2), and draw 999 gives 1.34975, which is 1.1 + 0.25 * 0.999. In the last row, bounds 2 and
    // 4 with draw 500 give 2 + 2 * 500 / 1000 = 3.
    const TRow rows[] = {
        {"XY uniform up", 1, true, false, true, "1", "1", 0, "EditionScaleUpBtn", {2.1f, 3.15f, 4}},
        {"1 on Z", 4, true, false, true, "1", "1", 0, "EditionScaleUnBtn", {2, 3, 1}},
        {"relative apply doubles", 0, true, false, false, "2", "2", 0, "EditionScaleApplyBtn", {4, 6, 8}},
        {"absolute apply with a comma on X", 2, true, false, true, " 1,5 ", "1,5", 0, "EditionScaleApplyBtn",
         {1.5f, 3, 4}},
        {"down-down", 0, true, false, true, "1", "1", 0, "EditionScaleDownDownBtn", {1.6f, 2.4f, 3.2f}},
        // With "hasard" the first bound is reached (draw 0) and the second is not (draw 999).
        {"hasard up, first bound", 0, true, true, true, "1", "1", 0, "EditionScaleUpBtn", {2.2f, 3.3f, 4.4f}},
        {"hasard up-up, near the second", 3, false, true, true, "1", "1", 999, "EditionScaleUpUpBtn",
         {2, 3 * 1.34975f, 4}},
        {"absolute apply, min to max at random", 0, false, false, true, "2", "4", 500, "EditionScaleApplyBtn",
         {3, 3, 3}},
    };
    TUnitBaliseDecorsASE* d = Decor(Statue, 2000, 2000);
    Select({d});
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        // Clicks change the scale in place, so each row needs a fresh start. Three different
        // components also make a mixed-up axis show.
        d->SetEditScale({2, 3, 4});
        Control<platform::forms::TRadioGroup>("EditionScaleAxeSelectionRG").SetItemIndex(row.Axes);
        Check("EditionScaleUniformCB", row.Uniform);
        Check("EditionScalehasardCB", row.Hasard);
        Check("EditionScaleAbsoluCB", row.Absolute);
        Type("EditionScaleMinEdit", row.Min);
        Type("EditionScaleMaxEdit", row.Max);
        // The generator gives this same answer however often it is asked, so the three axes come
        // out equal even in the row that is not uniform.
        Random.Value = row.Draw;
        ASSERT_TRUE(Form.Click(row.Button));
        ExpectVector(ScaleOf(d), row.Expected.x, row.Expected.y, row.Expected.z);
    }
    // Counted once after all rows: the comma and the spaces around " 1,5 " must not raise a
    // message either.
    EXPECT_EQ(Dialogs.Headless.ShownCount(), 0u);
}

// A refused bound raises one error box that names the bound and quotes the text as typed, and the
// decor keeps its scale. Zero and negative numbers get the same message as text that is no number
// at all.
TEST_F(TransformPanels, ScaleBoundsThatAreNotPositiveNumbersAreRefused) {
    TUnitBaliseDecorsASE* d = Decor(Statue, 2000, 2000);
    Select({d});
    d->SetEditScale({2, 3, 4});
    // In relative mode an accepted bound would multiply the scale, so a wrongly accepted "-2"
    // would show as a changed vector.
    Check("EditionScaleAbsoluCB", false);
    struct TRow {
        const char *Min, *Max, *Message;
    };
    const TRow rows[] = {
        {"1", "abc", "Scale Max [abc] n'est pas un nombre."},
        {"nan", "1", "Scale Min [nan] n'est pas un nombre."},
        {"inf", "1", "Scale Min [inf] n'est pas un nombre."},
        {"1", "-inf", "Scale Max [-inf] n'est pas un nombre."},
        {"0", "1", "Scale Min [0] n'est pas un nombre."},
        {"1", "-2", "Scale Max [-2] n'est pas un nombre."},
        {"", "1", "Scale Min [] n'est pas un nombre."},
        {"1e999", "1", "Scale Min [1e999] n'est pas un nombre."},
        {"0x10", "1", "Scale Min [0x10] n'est pas un nombre."},
        {"1,5,5", "1", "Scale Min [1,5,5] n'est pas un nombre."},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Message);
        Type("EditionScaleMinEdit", row.Min);
        Type("EditionScaleMaxEdit", row.Max);
        // The count is taken before each click so that exactly one box is required per refusal,
        // even when both bounds are read.
        const uint64_t before = Dialogs.Headless.ShownCount();
        ASSERT_TRUE(Form.Click("EditionScaleApplyBtn"));
        ASSERT_EQ(Dialogs.Headless.ShownCount(), before + 1);
        EXPECT_EQ(Dialogs.Headless.Last().Text, row.Message);
        EXPECT_EQ(Dialogs.Headless.Last().Icon, platform::TDialogIcon::Error);
        // The scale is not reset between rows: it must survive the whole list of refusals.
        ExpectVector(ScaleOf(d), 2, 3, 4);
    }
}

// The check box is driven by clicks, each of which toggles it. Turning it on copies the Min text
// as typed, comma included, and locks Max; turning it off unlocks Max again.
TEST_F(TransformPanels, MinEqualsMaxDisablesMaxAndCopiesMin) {
    Type("EditionScaleMinEdit", "1,25");
    auto& max = Control<platform::forms::TEdit>("EditionScaleMaxEdit");
    ASSERT_TRUE(Form.Click("EditionScaleMinEgaleMaxCB"));
    EXPECT_FALSE(max.Enabled);
    EXPECT_EQ(max.Text, "1,25");
    ASSERT_TRUE(Form.Click("EditionScaleMinEgaleMaxCB"));
    EXPECT_TRUE(max.Enabled);
}

TEST_F(TransformPanels, AMarkerRefusesScaleWhileTheDecorBesideItScales) {
    TUnitBaliseDecorsASE* d = Decor(Statue, 2000, 2000);
    TVignette* m = Marker(3000, 3000);
    // The marker comes first in the selection, so its refusal must not stop the panel before it
    // reaches the decor. Both start at scale 1, hence 0.8 for the decor after one down-down.
    Select({m, d});
    ASSERT_TRUE(Form.Click("EditionScaleDownDownBtn"));
    ExpectVector(ScaleOf(m), 1, 1, 1);
    ExpectVector(ScaleOf(d), 0.8f, 0.8f, 0.8f);
}

// Headings are whole degrees kept within 0 to 359. The rotate buttons step by 5 from the current
// heading, the arrows set a fixed heading, and apply sets or adds the typed angle depending on the
// absolute box.
TEST_F(TransformPanels, OrientationRules) {
    struct TRow {
        const char* Name;
        int Start;
        const char* Button;
        const char* Angle;  // the edit, for Apply
        bool Absolute;
        int Draw;
        int Expected;
    };
    // Wrapping works both ways: 358 + 5 = 363 gives 3, 2 - 5 = -3 gives 357, -450 + 720 gives 270,
    // and the relative 10 - 90 = -80 gives 280. The random cardinal takes the draw as a number of
    // quarter turns, 3 * 90 = 270, and the free random takes it as degrees.
    const TRow rows[] = {
        {"rotate right past 360", 358, "EditionOrientationRotateRightBtn", "0", true, 0, 3},
        {"rotate left below 0", 2, "EditionOrientationRotateLeftBtn", "0", true, 0, 357},
        {"up", 123, "EditionOrientationUpBtn", "0", true, 0, 0},
        {"right", 10, "EditionOrientationRightBtn", "0", true, 0, 90},
        {"down", 10, "EditionOrientationDownBtn", "0", true, 0, 180},
        {"left", 10, "EditionOrientationLeftBtn", "0", true, 0, 270},
        {"absolute apply", 10, "EditionOrientationApplyBtn", "45", true, 0, 45},
        {"absolute apply beyond a turn", 10, "EditionOrientationApplyBtn", "-450", true, 0, 270},
        {"relative apply", 10, "EditionOrientationApplyBtn", " -90 ", false, 0, 280},
        {"cardinal at random", 10, "EditionOrientationCardinalRandomBtn", "0", true, 3, 270},
        {"at random", 10, "EditionOrientationRandomBtn", "0", true, 123, 123},
    };
    TUnitBaliseDecorsASE* d = Decor(Statue, 2000, 2000);
    TVignette* m = Marker(3000, 3000);
    // A marker accepts orientation although it refuses scale, so both objects must end on the same
    // heading.
    Select({d, m});
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        d->SetEditOrientation(DirectionFromDegrees(float(row.Start)));
        m->SetEditOrientation(DirectionFromDegrees(float(row.Start)));
        Type("EditionOrientationAngleEdit", row.Angle);
        Check("EditionOrientationAbsoluCB", row.Absolute);
        Random.Value = row.Draw;
        ASSERT_TRUE(Form.Click(row.Button));
        EXPECT_EQ(Heading(d), row.Expected);
        EXPECT_EQ(Heading(m), row.Expected);
    }
    EXPECT_EQ(Dialogs.Headless.ShownCount(), 0u);
}

TEST_F(TransformPanels, AnAngleThatIsNotAWholeNumberIsRefused) {
    TUnitBaliseDecorsASE* d = Decor(Statue, 2000, 2000);
    Select({d});
    d->SetEditOrientation(DirectionFromDegrees(30));
    // "4.5" is a number but not a whole one, and 99999999999 does not fit in 32 bits. Both are
    // refused like plain text, without rounding or truncation.
    for (const char* text : {"4.5", "abc", "", "99999999999", "nan"}) {
        SCOPED_TRACE(text);
        Type("EditionOrientationAngleEdit", text);
        ASSERT_TRUE(Form.Click("EditionOrientationApplyBtn"));
        // The message quotes the typed text, which differs in each pass, so a box left from the
        // previous pass cannot satisfy this.
        EXPECT_EQ(Dialogs.Headless.Last().Text, std::string("L'Angle [") + text + "] n'est pas un entier.");
        EXPECT_EQ(Heading(d), 30);
    }
}

// In group mode the click sets each heading and also turns the positions about the mean of the
// selection, here (3000, 2000). An offset (x, y) becomes (-y, x) for a quarter turn: a at (-1000,
// 0) goes to (0, -1000), that is (3000, 1000).
TEST_F(TransformPanels, GroupOrientationTurnsThePositionsAboutTheirMean) {
    TUnitBaliseDecorsASE* a = Decor(Statue, 2000, 2000);
    TUnitBaliseDecorsASE* b = Decor(Arbre, 4000, 2000);
    Select({a, b});
    Check("EditionOrientationEnGroupeCB", true);
    ASSERT_TRUE(Form.Click("EditionOrientationRightBtn"));
    EXPECT_EQ(Heading(a), 90);
    EXPECT_EQ(Heading(b), 90);
    EXPECT_NEAR(At(a).x, 3000, 0.5);
    EXPECT_NEAR(At(a).y, 1000, 0.5);
    EXPECT_NEAR(At(b).x, 3000, 0.5);
    EXPECT_NEAR(At(b).y, 3000, 0.5);
    // Again: the positions turn once more, the headings stay.
    ASSERT_TRUE(Form.Click("EditionOrientationRightBtn"));
    // The button sets heading 90 rather than adding to it, yet the positions turn by the full 90
    // degrees again, so the turn does not depend on how far the heading moved. The offset (0,
    // -1000) becomes (1000, 0), which puts a at (4000, 2000).
    EXPECT_EQ(Heading(a), 90);
    EXPECT_NEAR(At(a).x, 4000, 0.5);
    EXPECT_NEAR(At(a).y, 2000, 0.5);
    EXPECT_NEAR(At(b).x, 2000, 0.5);
    // Nothing selected: nothing happens.
    Select({});
    ASSERT_TRUE(Form.Click("EditionOrientationLeftBtn"));
    // Left would have set 270. An empty selection has no mean to turn about, so the click must
    // leave everything as it is.
    EXPECT_EQ(Heading(a), 90);
}

TEST_F(TransformPanels, AltitudeStepsAndFlattenOnDecorsOnly) {
    TUnitBaliseDecorsASE* low = Decor(Statue, 2000, 2000, 100);
    TUnitBaliseDecorsASE* high = Decor(Arbre, 3000, 2000, 300);
    TVignette* m = Marker(4000, 2000);
    // Read before the first click, because neither the steps nor the flattening may move the
    // marker.
    const float markerZ = At(m).z;
    Select({low, high, m});
    ASSERT_TRUE(Form.Click("EditionAltitudeBigUpBtn"));
    ASSERT_TRUE(Form.Click("EditionAltitudeDownBtn"));
    // The big step up and the small step down add 45 together, and each decor keeps its own
    // altitude: 100 becomes 145 and 300 becomes 345.
    EXPECT_FLOAT_EQ(low->GetDecorsAltitude(), 145);
    EXPECT_FLOAT_EQ(high->GetDecorsAltitude(), 345);
    ASSERT_TRUE(Form.Click("EditionAltitudePlatBtn"));
    EXPECT_NEAR(At(low).z, At(high).z, 1e-3);
    // Heights 745 and 945 over the ground at 600: both at 845.
    EXPECT_NEAR(At(low).z, 845, 1e-3);
    // The altitude is counted from the ground, so the common height 845 over ground at 600 reads
    // as 245.
    EXPECT_NEAR(low->GetDecorsAltitude(), 245, 1e-3);
    EXPECT_FLOAT_EQ(At(m).z, markerZ);
}

TEST(EditorNumberParsing, PointOrCommaAndNothingElse) {
    struct TRow {
        const char* Text;
        bool Ok;
        double Value;
    };
    // Spaces around the number, a leading sign, a bare ".5" and an exponent are accepted. An
    // exponent without digits, an inner space, a second separator, a double sign and the words for
    // non-finite values are not.
    const TRow rows[] = {{"1.5", true, 1.5}, {"1,5", true, 1.5}, {" -2 ", true, -2}, {"3e2", true, 300},
                         {".5", true, 0.5},  {"nan", false, 0},  {"INF", false, 0},  {"1e", false, 0},
                         {"-", false, 0},    {"1 2", false, 0},  {"1.2.3", false, 0}, {"+-5", false, 0},
                         {"+5", true, 5}};
    for (const TRow& row : rows) {
        double v = 0;
        EXPECT_EQ(ParseUserDecimal(row.Text, v), row.Ok) << row.Text;
        // The output value is only compared when the parse succeeds; what it holds after a refusal
        // is not part of what is checked.
        if (row.Ok) {
            EXPECT_DOUBLE_EQ(v, row.Value) << row.Text;
        }
    }
}
