/*
 * Checks the in-memory ASE scene: its class lists, lookups by name, node matrices, animation
 * tracks and parent chains. The helpers build small scenes by hand, and what they add belongs to
 * the list it goes into, so freeing the root frees the rest. Transforms are mostly judged by where
 * they send a point, which shows the order of composition as well as the values. Missing parents,
 * cycles and zero scales must give finite results.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "render/scene/RenderSceneClasses.h"
#include "render/scene/ase/MemASE.h"

namespace {

// The list owns the new object and the returned pointer is only borrowed. An empty parent name
// stands for a node at the top.
TMemASEGeomObject* AddGeom(TNewList* list, const std::string& name, const std::string& parent = "") {
    auto* o = XalNew<TMemASEGeomObject>();
    o->NodeName = name;
    o->NodeParent = parent;
    ASEAddOwned(list, o);
    return o;
}

TMemASEGroup* AddGroup(TMemASE* m, const std::string& name, const std::string& headParent = "") {
    auto* g = XalNew<TMemASEGroup>();
    g->name = name;
    // The head is named after the group with "Head" added, so the group's own name never matches
    // its head. The head carries the group's parent name and its animation.
    auto* head = XalNew<TMemASEHelperObject>();
    head->NodeName = name + "Head";
    head->NodeParent = headParent;
    ASEAddOwned(g->HelperObjectList, head);
    ASEAddOwned(m->groupList, g);
    return g;
}

// A position track with one sample per (time, x) pair.
TMemASETMAnimation* PosTrack(std::initializer_list<std::pair<int, float>> samples) {
    auto* a = XalNew<TMemASETMAnimation>();
    for (auto [t, x] : samples) {
        auto* s = XalNew<TMemASEControlPosSample>();
        s->index = t;
        // y is twice x, so a result with swapped or missing axes cannot pass for a right one.
        s->Vector = {x, 2 * x, 0};
        ASEAddOwned(a->ControlPosSampleList, s);
    }
    return a;
}

TD3DVector Apply(const TD3DMatrix& m, TD3DVector p) {
    TD3DVector r;
    VecTransformPoint(p, m, r);
    return r;
}

bool Finite(const TD3DMatrix& m) {
    for (const auto& row : m.m)
        for (float v : row)
            if (!std::isfinite(v)) return false;
    return true;
}

}  // namespace

TEST(RenderSceneClasses, ListedAndSound) {
    std::vector<TXalClassRef> ours;
    for (TXalClassRef c : XalAllClasses()) {
        // The tests' own path also contains "render/scene/", so classes defined under tests/ have
        // to be shut out separately.
        const std::string file = c->Origin().SourceFile;
        if (file.find("render/scene/") != std::string::npos && file.find("tests/") == std::string::npos) ours.push_back(c);
    }
    std::vector<TXalClassRef> listed = RenderSceneClassList();
    listed.insert(listed.end(), RenderSceneInternalClassList().begin(), RenderSceneInternalClassList().end());
    std::string problems;
    // Problems are gathered into one string, so a failure shows all of them at once.
    for (const std::string& p : XalCheckClasses(ours, listed)) problems += p + "\n";
    EXPECT_EQ(problems, "");
    EXPECT_NO_THROW(RegisterRenderSceneClasses());
    // Maps are stored under their kind: the plain map is never registered.
    for (TXalClassRef c : RenderSceneClassList()) EXPECT_NE(c, TMemASEMaterialMap::StaticClass());
}

TEST(MemASELookups, NamesCompareWithoutCaseTopLevelFirst) {
    auto* m = XalNew<TMemASE>();
    TMemASEGeomObject* top = AddGeom(m->GeomObjectList, "Box01");
    TMemASEGroup* g = AddGroup(m, "Tree");
    TMemASEGeomObject* leaf = AddGeom(g->GeomObjectList, "Leaves");
    // Differs from the top-level Box01 only in case and sits inside a group: the search for BOX01
    // must still return the top one.
    TMemASEGeomObject* shadow = AddGeom(g->GeomObjectList, "box01");
    (void)shadow;

    EXPECT_EQ(m->FindGeomObject("BOX01"), top);
    EXPECT_EQ(m->FindGeomObject("leaves"), leaf);
    EXPECT_EQ(m->FindTopGeomObject("leaves"), nullptr);
    EXPECT_EQ(m->FindGroup("TREE"), g);
    EXPECT_EQ(m->FindGroup("Box01"), nullptr);
    EXPECT_EQ(g->GetHead()->NodeName, "TreeHead");
    XalFree(m);
}

TEST(MemASELookups, MapsByKindAndAssignHandsTheGenericMapsOver) {
    auto* mat = XalNew<TMemASEMaterial>();
    EXPECT_EQ(mat->FindDiffuseMap(), nullptr);

    auto* plain = XalNew<TMemASEMaterialMap>();
    plain->Bitmap = "Data\\Caisse.tga";
    plain->UVW_U_Tiling = 3;
    ASEAddOwned(plain->MapGenericList, XalNew<TMemASEMapGeneric>());
    auto* diffuse = XalNew<TMemASEMaterialMapDiffuse>();
    diffuse->Assign(plain);
    XalFree(plain);  // the generic map now belongs to the kind's object alone
    // Goes into the list ahead of the diffuse map, so a search that took the first map without
    // looking at its kind would fail.
    auto* self = XalNew<TMemASEMaterialMapSELFILLUM>();
    ASEAddOwned(mat->XTypeAfter->MapList, self);
    ASEAddOwned(mat->XTypeAfter->MapList, diffuse);

    EXPECT_EQ(mat->FindDiffuseMap(), diffuse);
    EXPECT_EQ(mat->FindSelfIllumMap(), self);
    EXPECT_EQ(mat->FindSpecularMap(), nullptr);
    EXPECT_EQ(diffuse->Bitmap, "Data\\Caisse.tga");
    EXPECT_EQ(diffuse->UVW_U_Tiling, 3);
    EXPECT_EQ(diffuse->MapGenericList->GetCount(), 1);
    XalFree(mat);
}

TEST(MemASENodeTM, MatrixFromRowsAndSafeInverse) {
    auto* n = XalNew<TMemASENodeTM>();
    n->TM_ROW0 = {2, 0, 0};
    n->TM_ROW1 = {0, 2, 0};
    n->TM_ROW2 = {0, 0, 2};
    n->TM_ROW3 = {1, 2, 3};
    // Row 3 is the translation and the other rows scale by 2, so (1, 1, 1) goes to (3, 4, 5). The
    // inverse brings y back as (4 - 2) / 2 = 1.
    const TD3DVector p = Apply(n->GetMatrix(), {1, 1, 1});
    EXPECT_FLOAT_EQ(p.x, 3);
    EXPECT_FLOAT_EQ(p.z, 5);
    const TD3DVector back = Apply(n->GetInverse(), p);
    EXPECT_NEAR(back.y, 1, 1e-5);
    // A zero scale has no inverse: the identity, never non-finite values in every vertex.
    n->TM_ROW1 = {0, 0, 0};
    EXPECT_TRUE(MatricesNear(n->GetInverse(), kIdentityMatrix, 1e-6f));
    XalFree(n);
}

// Tracks: each row is a track, a time and where (0, 0, 0) goes.
TEST(MemASETracks, TableOfTracks) {
    auto* node = XalNew<TMemASENodeTM>();
    node->TM_ROW3 = {10, 0, 0};
    node->TM_POS = {10, 0, 0};
    // A track moves by the difference from its first sample: at 160 that is (4, 8, 0) less (1, 2,
    // 0), or (3, 6, 0). Samples are held, not blended: at 100 a blend would already have moved x
    // by 1.875.
    auto* pos = PosTrack({{0, 1}, {160, 4}});
    // The only sample is also the one differences are taken from, so this track never moves
    // anything, before time 100 or after it.
    auto* late = PosTrack({{100, 5}});
    auto* rot = XalNew<TMemASETMAnimation>();
    // Rotation samples add up, each turning on from the one before. The first has no angle, so
    // time 10 gives one eighth turn and time 20 gives two.
    for (int t : {0, 10, 20}) {
        auto* s = XalNew<TMemASEControlRotSample>();
        s->index = t;
        s->Vector = {0, 0, 1};
        s->s = t == 0 ? 0.f : XAL_PI_4;
        ASEAddOwned(rot->ControlRotSampleList, s);
    }
    auto* scale = XalNew<TMemASETMAnimation>();
    for (int t : {0, 50}) {
        auto* s = XalNew<TMemASEControlScaleSample>();
        s->index = t;
        s->Vector1 = t == 0 ? TD3DVector{1, 1, 1} : TD3DVector{2, 2, 2};
        s->Vector2 = {9, 9, 9};  // not used
        ASEAddOwned(scale->ControlScaleSampleList, s);
    }
    auto* none = XalNew<TMemASETMAnimation>();

    struct Row {
        const char* what;
        TMemASETMAnimation* track;
        int t;
        TD3DVector from, to;
    };
    const Row rows[] = {
        {"position at 0", pos, 0, {0, 0, 0}, {0, 0, 0}},
        {"position before the second sample", pos, 100, {0, 0, 0}, {0, 0, 0}},
        {"position at 160: the difference", pos, 160, {0, 0, 0}, {3, 6, 0}},
        {"late first sample holds it", late, 0, {0, 0, 0}, {0, 0, 0}},
        {"late first sample after it starts", late, 200, {0, 0, 0}, {0, 0, 0}},
        // Two eighth turns about the pivot (10, 0, 0), clockwise: (11, 0, 0) goes to (10, -1, 0).
        {"three rotations composed", rot, 20, {11, 0, 0}, {10, -1, 0}},
        {"one rotation applies", rot, 10, {11, 0, 0}, {10.7071f, -0.7071f, 0}},
        // Scaling by 2 about the node's origin (10, 0, 0).
        {"scale", scale, 60, {11, 0, 0}, {12, 0, 0}},
        {"no sample", none, 80, {1, 2, 3}, {1, 2, 3}},
    };
    for (const Row& r : rows) {
        const TD3DVector got = Apply(r.track->Evaluate(node, r.t), r.from);
        EXPECT_NEAR(got.x, r.to.x, 1e-4) << r.what;
        EXPECT_NEAR(got.y, r.to.y, 1e-4) << r.what;
        EXPECT_NEAR(got.z, r.to.z, 1e-4) << r.what;
    }
    // A zero scale sample: M(0) has no inverse; the transform stays finite.
    auto* zero = XalNew<TMemASETMAnimation>();
    auto* z = XalNew<TMemASEControlScaleSample>();
    ASEAddOwned(zero->ControlScaleSampleList, z);
    EXPECT_TRUE(Finite(zero->Evaluate(node, 0)));
    // These objects were never put in a list, so nothing else frees them. The element type is
    // spelled out because the pointers have different types.
    for (TSuperXalObject* o : std::initializer_list<TSuperXalObject*>{node, pos, late, rot, scale, none, zero}) XalFree(o);
}

TEST(MemASEParents, ObjectGroupUnknownAndCycles) {
    auto* m = XalNew<TMemASE>();
    TMemASEGeomObject* parent = AddGeom(m->GeomObjectList, "Body");
    parent->TMAnimation = PosTrack({{0, 0}, {100, 1}});
    TMemASEGeomObject* child = AddGeom(m->GeomObjectList, "Arm", "BODY");
    // The hat names the group as its parent, not an object, so it must follow the track on the
    // group's head and land at x 10.
    TMemASEGroup* g = AddGroup(m, "Figure");
    g->GetHead()->TMAnimation = PosTrack({{0, 0}, {100, 10}});
    TMemASEGeomObject* member = AddGeom(g->GeomObjectList, "Hat", "Figure");
    TMemASEGeomObject* orphan = AddGeom(m->GeomObjectList, "Lost", "Nobody");
    // A chain that returns to itself, and a group head naming its own group.
    TMemASEGeomObject* a = AddGeom(m->GeomObjectList, "A", "B");
    AddGeom(m->GeomObjectList, "B", "A");
    TMemASEGroup* self = AddGroup(m, "Loop", "Loop");
    self->GetHead()->TMAnimation = PosTrack({{0, 0}, {100, 2}});

    EXPECT_NEAR(Apply(child->GetAnimatedTransform(m, 100), {}).x, 1, 1e-5);
    EXPECT_NEAR(Apply(member->GetAnimatedTransform(m, 100), {}).x, 10, 1e-5);
    EXPECT_TRUE(MatricesNear(orphan->GetAnimatedTransform(m, 100), kIdentityMatrix, 1e-6f));
    EXPECT_TRUE(MatricesNear(a->GetAnimatedTransform(m, 100), kIdentityMatrix, 1e-6f));
    // The head's track counts once: applying it again through the group's own name would give 4.
    EXPECT_NEAR(Apply(self->GetAnimatedTransform(m, 100), {}).x, 2, 1e-5);
    XalFree(m);
}
