// Captions: strings broken into lines at a wrap width, laid out and written as quads in our
// bitmap font, against Dear ImGui's ImFont::RenderText into an ImDrawList at the same width
// (its built-in font; our letters given its advance and height).
//
// Interface controls: a snapshot's update of the control tree and the hit test under the mouse,
// on trees of 100 to 10,000 flat buttons, against a flat list of their screen rectangles tested
// one by one (the same flat-button transitions kept in an array for the update).
//
// The tree: a root of 1280 × 1024 holding ten pages side by side, each a grid of buttons. The
// mouse moves at random over the root, with the left button down one snapshot in four.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "BenchPairedRounds.h"
#include "effects/transform/EffetModificatorClasses.h"
#include "foundation/containers/NewList.h"
#include "foundation/memory/XalGC.h"
#include "foundation/object/XalNotifyEventObject.h"
#include "render/scene/XalScalable.h"
#include "ui/controls/XalWinControl.h"
#include "ui/controls/XalWinControlStateMachine.h"
#include "ui/input/UserInputDispatch.h"
#include "ui/input/UserInputState.h"
#include "ui/text/LetterContainer.h"
#include "ui/text/LetterRenderer.h"
#include "ui/text/TextBox.h"
#include "world/mobiles/Mobile.h"

#include <imgui.h>

namespace {

// The screen: identity, always shown.
class TBenchScreenMobile : public TMobile {
public:
    // Every panel hangs under this node directly or through its fathers, so with an identity here
    // their summed translations are plain screen pixels.
    void ComputeMatrix(TD3DMatrix& out) override {
        out = kIdentityMatrix;
        FMatrixUpToDate = true;
    }
};

// A control's display node, placed by translation.
class TBenchPanelMobile : public TMobileSon, public IIXalTranslatable, public IIXalPostTranslatable {
public:
    // The father's matrix is fetched first and this node's translation multiplied onto it, so
    // offsets add up down the tree: a button at 1, 1 in a page at 128, 0 lands at 129, 1. There
    // must be a father, and NewControl puts each panel under one before handing it to a control.
    void ComputeMatrix(TD3DMatrix& out) override {
        TD3DMatrix father;
        FFather->GetMatrix(father);
        AffineMatrixMultiply(father, MatrixTranslation(FPos.x + FPost.x, FPos.y + FPost.y, 0), out);
        FMatrixUpToDate = true;
    }
    // Storing the value alone would leave a matrix already computed in place. Invalidate has it
    // worked out again, and the post-translation setter does the same.
    void SetXalPosition(const TD3DVector& p) override {
        FPos = p;
        Invalidate();
    }
    TD3DVector GetXalPosition() override { return FPos; }
    void SetXalPostTranslation(const TD3DVector& p) override {
        FPost = p;
        Invalidate();
    }
    TD3DVector GetXalPostTranslation() override { return FPost; }

private:
    // Kept apart so that setting one does not lose the other. ComputeMatrix adds them and leaves z
    // at 0.
    TD3DVector FPos{0, 0, 0}, FPost{0, 0, 0};
};

constexpr float kScreenW = 1280, kScreenH = 1024;
constexpr int kPages = 10;

struct TRect {
    float X0, Y0, X1, Y1;
    // The low edges belong to the rectangle and the high ones do not, so a point on an edge shared
    // by two rectangles is in one only.
    bool Contains(float x, float y) const { return x >= X0 && x < X1 && y >= Y0 && y < Y1; }
};

// The reference reads this form and the tree reads the input state made from it, both under the
// same index.
struct TSnapshot {
    float X, Y;
    bool Left;
};

// The flat-button transitions of the shared states, for the reference: 0 normal-init, 1 normal,
// 2 up, 3 down, 4 normal2.
int NextFlatState(int s, bool in, bool down) {
    // The row is the present state and the column the mouse. A pointer that enters with the button
    // already down stays at 1, so down is reached only through 2 or 4. Leaving while down goes to
    // 4, which holds as long as the button is held outside and falls back to 1 once it is released
    // there.
    static const int kTable[5][4] = {
        // in-up, in-down, out-up, out-down
        {1, 1, 1, 1},
        {2, 1, 1, 1},
        {2, 3, 1, 1},
        {2, 3, 4, 4},
        {3, 3, 1, 4},
    };
    // Inside adds 0 and outside 2, a pressed button 1 more. Outside and pressed is column 3, so
    // state 3 gives 4.
    return kTable[s][(in ? 0 : 2) + (down ? 1 : 0)];
}

// Builds the tree and the flat arrays from one layout and one run of random snapshots, so that
// both ways answer the same questions. Buttons, Rects and RefStates run parallel: index k is the
// same button in all three, and comparing the hit tests rests on it. Updates change the button
// states, so a scene carries its history from call to call.
class TInterfaceScene {
public:
    explicit TInterfaceScene(int controls) {
        FScreen = XalNew<TBenchScreenMobile>();
        FScreen->SetVisible(true);
        FClickEvent = XalNew<TXalNotifyEventObject>();
        FClicks = XalNew<TNewList>();
        FClicks->Add(FClickEvent);
        Root = NewControl(nullptr, 0, 0, kScreenW, kScreenH);
        // The root and the pages count as controls: 100 leaves 89 buttons, nine a page after
        // rounding up, in 3 columns. Nine pages are filled and the last gets eight. With 11
        // controls or fewer there are no buttons; the two max calls then keep the count from going
        // negative and the columns, a divisor below, from being zero.
        const int buttons = std::max(0, controls - 1 - kPages);
        const int perPage = (buttons + kPages - 1) / kPages;
        const int cols = std::max(1, int(std::ceil(std::sqrt(double(perPage)))));
        const float pageW = kScreenW / kPages;
        // The rows are as many as the columns, which is enough since cols squared is at least
        // perPage. 10,000 controls give 32 columns and cells of 4 by 32, so a button is 2 pixels
        // wide; near 40,000 controls nothing would be left of its width.
        const float cellW = pageW / float(cols), cellH = kScreenH / float(cols);
        int made = 0;
        for (int p = 0; p < kPages; ++p) {
            TXalWinControl* page = NewControl(Root, float(p) * pageW, 0, pageW, kScreenH);
            for (int k = 0; k < perPage && made < buttons; ++k, ++made) {
                const float x = float(k % cols) * cellW, y = float(k / cols) * cellH;
                // One pixel stays free on each side of the cell, so neighbours are two apart and
                // some mouse positions hit no button.
                TXalWinControl* b = NewControl(page, x + 1, y + 1, cellW - 2, cellH - 2);
                b->SetOnClickList(FClicks);
                TXalWinControlStateMachine_BoutonPlat::CreateBoutonPlat(b, nullptr, nullptr, nullptr, nullptr,
                                                                        nullptr, nullptr);
                // The control is placed relative to its page but the reference needs screen
                // coordinates, hence the page's offset. The inset must be the same in both, or the
                // hit tests would disagree along the edges.
                const float ax = float(p) * pageW + x + 1, ay = y + 1;
                Rects.push_back({ax, ay, ax + cellW - 2, ay + cellH - 2});
                Buttons.push_back(b);
            }
        }
        RefStates.assign(Rects.size(), 0);
        // With a fixed seed, scenes of every size get the same 4096 positions, so their figures
        // can be compared.
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> ux(0, kScreenW), uy(0, kScreenH);
        for (int i = 0; i < 4096; ++i) Snapshots.push_back({ux(rng), uy(rng), i % 4 == 1});
        for (const TSnapshot& s : Snapshots) {
            uint8_t keys[256] = {};
            // A set high bit means that the key is down, as in a Windows keyboard state array.
            if (s.Left) keys[platform::kVkLButton] = 0x80;
            // The states are made once, here, so that the timed update only has to choose one.
            auto* st = TUserInputStateOnCreationTime::CreateWithKeyboard(keys);
            st->SetMousePosition(s.X, s.Y);
            States.push_back(st);
        }
    }
    // The current input state may still be one of ours, so it is cleared before they are freed.
    ~TInterfaceScene() {
        SetCurrentUserInputState(nullptr);
        for (auto* s : States) XalFree(s);
        Root->Kill();
        FScreen->Kill();
        // The collector is stepped after both Kill calls and before the click list goes, because
        // every button was given that list. The list in turn is freed before the event it holds.
        for (int i = 0; i < 3; ++i) StepXalGCForKillObject();
        XalFree(FClicks);
        XalFree(FClickEvent);
    }
    // Puts the root and the pages back into the count: 89 + 1 + 10 gives the 100 asked for.
    int Controls() const { return int(Buttons.size()) + 1 + kPages; }

    // One snapshot through the tree.
    void Update(size_t i) {
        // UpdateTree takes no input as an argument, so the snapshot has to be made current first.
        SetCurrentUserInputState(States[i % States.size()]);
        Root->UpdateTree();
    }
    // The same transitions over the rectangles.
    int UpdateReference(size_t i) {
        const TSnapshot& s = Snapshots[i % Snapshots.size()];
        // Counts steps, not buttons: one that goes from 3 to 4 to 1 adds two. Callers use the sum
        // to keep the loop from being optimised away.
        int changed = 0;
        for (size_t k = 0; k < Rects.size(); ++k) {
            // A state chains until it settles, as the machine's update does.
            for (int n = 0; n < 4; ++n) {
                // The new state is tried again with the same mouse. Inside with the button up, 0
                // goes to 1 and then 2, and the third look finds no change. No path through the
                // table has more than two changes, so the limit of four is never what ends the
                // loop.
                const int next = NextFlatState(RefStates[k], Rects[k].Contains(s.X, s.Y), s.Left);
                if (next == RefStates[k]) break;
                RefStates[k] = next;
                ++changed;
            }
        }
        return changed;
    }
    // Index of the button under the snapshot's mouse, -1 for none.
    int Find(size_t i) {
        const TSnapshot& s = Snapshots[i % Snapshots.size()];
        TXalWinControl* c = Root->FindControlAt({s.X, s.Y, 0});
        if (!c) return -1;
        const auto it = std::find(Buttons.begin(), Buttons.end(), c);
        // A hit on the root or a page gives -2, which FindReference never returns, so it is
        // counted as a mismatch and does not pass for a miss.
        return it == Buttons.end() ? -2 : int(it - Buttons.begin());
    }
    // Leaves out the search through Buttons that Find needs for its index, so the hit test is
    // timed alone.
    int FindControlOnly(size_t i) {
        const TSnapshot& s = Snapshots[i % Snapshots.size()];
        return Root->FindControlAt({s.X, s.Y, 0}) != nullptr;
    }
    // The rectangles do not overlap, so at most one can contain the point and their order cannot
    // change the answer. It does change the time: a miss walks the whole list.
    int FindReference(size_t i) const {
        const TSnapshot& s = Snapshots[i % Snapshots.size()];
        for (size_t k = 0; k < Rects.size(); ++k)
            if (Rects[k].Contains(s.X, s.Y)) return int(k);
        return -1;
    }

    TXalWinControl* Root = nullptr;
    std::vector<TXalWinControl*> Buttons;
    std::vector<TRect> Rects;
    std::vector<int> RefStates;
    std::vector<TSnapshot> Snapshots;
    std::vector<TUserInputStateOnCreationTime*> States;

private:
    TXalWinControl* NewControl(TXalWinControl* parent, float x, float y, float w, float h) {
        // Only the root is made without a parent, and it hangs under the screen node. Below, the
        // one panel is passed for both of the control's mobile arguments.
        TMobile* father = parent ? parent->GetMobileGeometric() : FScreen;
        auto* m = XalNew<TBenchPanelMobile>();
        m->CreateUnder(father, false);
        TXalWinControl* c = TXalWinControl::New(parent, nullptr, m, m);
        c->SetLocal_Width(w);
        c->SetLocal_Height(h);
        c->SetDesiredPosition(x, y, 0);
        return c;
    }

    TBenchScreenMobile* FScreen = nullptr;
    TXalNotifyEventObject* FClickEvent = nullptr;
    TNewList* FClicks = nullptr;
};

constexpr int kSizes[] = {100, 1000, 10000};

// The scene is built outside the timed loop. The index runs on, so the mouse jumps at each
// iteration and buttons keep changing state.
void BM_UpdateTree(benchmark::State& state) {
    TInterfaceScene scene(int(state.range(0)));
    size_t i = 0;
    for (auto _ : state) scene.Update(i++);
}
void BM_UpdateRectangles(benchmark::State& state) {
    TInterfaceScene scene(int(state.range(0)));
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(scene.UpdateReference(i++));
}
void BM_FindControlAt(benchmark::State& state) {
    TInterfaceScene scene(int(state.range(0)));
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(scene.FindControlOnly(i++));
}
void BM_FindRectangles(benchmark::State& state) {
    TInterfaceScene scene(int(state.range(0)));
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(scene.FindReference(i++));
}
BENCHMARK(BM_UpdateTree)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2])->ArgName("controls")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdateRectangles)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2])->ArgName("controls")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindControlAt)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2])->ArgName("controls")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindRectangles)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2])->ArgName("controls")
    ->Unit(benchmark::kMicrosecond);

void PairedRounds() {
    std::printf("\nPaired rounds (7 rounds, CPU time): per snapshot, the tree against the rectangles tested one by "
                "one, and their ratio (median, min-max; above 1: the tree slower); the hit test's answers compared\n");
    std::printf("%-9s %13s %13s %8s %11s   %13s %13s %8s %11s %10s\n", "controls", "update us", "rects us", "ratio",
                "spread", "find us", "rects us", "ratio", "spread", "mismatches");
    for (int n : kSizes) {
        TInterfaceScene scene(n);
        const int snaps = n >= 10000 ? 64 : 512;
        std::vector<double> upd, updRef, updRatio, find, findRef, findRatio;
        int mismatches = 0;
        for (int r = 0; r < 7; ++r) {
            // Each round goes on where the last one stopped: seven rounds of 512 use 3584 of the
            // 4096 snapshots, so none comes twice. The tree and the rectangles get the same range,
            // and so the same history.
            const size_t base = size_t(r) * size_t(snaps);
            double t0 = CpuSeconds();
            for (int k = 0; k < snaps; ++k) scene.Update(base + size_t(k));
            const double a = CpuSeconds() - t0;
            t0 = CpuSeconds();
            int sink = 0;
            for (int k = 0; k < snaps; ++k) sink += scene.UpdateReference(base + size_t(k));
            const double b = CpuSeconds() - t0;
            benchmark::DoNotOptimize(sink);
            // Allocated before the clock is read and compared after the last reading, so neither
            // is part of the times.
            std::vector<int> x(static_cast<size_t>(snaps)), y(static_cast<size_t>(snaps));
            t0 = CpuSeconds();
            for (int k = 0; k < snaps; ++k) x[size_t(k)] = scene.Find(base + size_t(k));
            const double c = CpuSeconds() - t0;
            t0 = CpuSeconds();
            for (int k = 0; k < snaps; ++k) y[size_t(k)] = scene.FindReference(base + size_t(k));
            const double d = CpuSeconds() - t0;
            for (int k = 0; k < snaps; ++k) mismatches += x[size_t(k)] != y[size_t(k)];
            // From seconds a round to microseconds a snapshot: 0.032 s over 64 snapshots is 500.
            upd.push_back(a / snaps * 1e6);
            updRef.push_back(b / snaps * 1e6);
            // Taken within the round, where both sides ran close together, so its median need not
            // equal the ratio of the two printed medians. A reference too quick for the clock
            // gives 0 instead of a division by zero.
            updRatio.push_back(b > 0 ? a / b : 0);
            find.push_back(c / snaps * 1e6);
            findRef.push_back(d / snaps * 1e6);
            findRatio.push_back(d > 0 ? c / d : 0);
        }
        char s1[32], s2[32];
        std::snprintf(s1, sizeof s1, "%.1f-%.1f", *std::min_element(updRatio.begin(), updRatio.end()),
                      *std::max_element(updRatio.begin(), updRatio.end()));
        std::snprintf(s2, sizeof s2, "%.1f-%.1f", *std::min_element(findRatio.begin(), findRatio.end()),
                      *std::max_element(findRatio.begin(), findRatio.end()));
        std::printf("%-9d %13.2f %13.2f %8.1f %11s   %13.2f %13.2f %8.1f %11s %10d\n", scene.Controls(),
                    MedianOf(upd), MedianOf(updRef), MedianOf(updRatio), s1, MedianOf(find), MedianOf(findRef),
                    MedianOf(findRatio), s2, mismatches);
    }
}

// ---------------------------------------------------------------------------------------------
// Captions

// Writes each letter's quad into an array, as the caches would, without a device.
class TBenchLetterSink : public TLetterRenderer {
public:
    void DrawLetter2D(const TD3DVector& p, const TNewLetter& letter, uint32_t argb, int32_t layer) override {
        (void)layer;
        // A blank shows nothing and gets no quad. RenderText leaves blanks out as well, which
        // keeps the two quad counts comparable.
        if (letter.FCode == TLetterContainer::kBlankCode) return;
        TLetterVertex2D q[4];
        MakeQuad2D(p, letter, argb, 1.0f, 1.0f / 128, 1.0f / 64, q);
        Vertices.insert(Vertices.end(), q, q + 4);
        // Read after the insertion, so it is the quad's first vertex: the second quad has base 4
        // and indices 4, 5, 7, 4, 7, 6. Sixteen bits are enough for 16,384 quads, and Ours empties
        // both arrays before each caption.
        const uint16_t b = uint16_t(Vertices.size() - 4);
        for (uint16_t i : {0, 1, 3, 0, 3, 2}) Indices.push_back(uint16_t(b + i));
    }
    std::vector<TLetterVertex2D> Vertices;
    std::vector<uint16_t> Indices;
};

// Only one may live at a time: CreateContext does not replace a context that is already current,
// and DestroyContext ends the current one.
class TCaptionScene {
public:
    static constexpr float kWrap = 300.0f;
    TCaptionScene() {
        ImGui::CreateContext();
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        // Asking for the pixels builds the font atlas, which adds the built-in font when none was
        // given. Fonts[0] does not exist before this call.
        ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        FImFont = ImGui::GetIO().Fonts->Fonts[0];
        FList = new ImDrawList(ImGui::GetDrawListSharedData());
        const float advance = FImFont->GetCharAdvance('a');
        FFont = XalNew<TLetterContainer>();
        // Codes 33 to 126 are the visible ASCII characters. Each takes ImGui's advance for the
        // same character, so both layouts measure the same letter widths.
        for (char16_t c = 33; c < 127; ++c) FFont->AddLetter(c, FImFont->GetCharAdvance(char(c)), FImFont->FontSize, 0);
        FFont->AddLetter(u'l', advance, FImFont->FontSize, 0);
        FFont->FinishLetters();
        FSink = XalNew<TBenchLetterSink>();
        FSink->LetterContainer = FFont;
        FFormat = XalNew<TTextFormatProperties>();
        FFormat->IsLeftAligned = true;
        FFormat->CutoffAtSpacesOnly = true;
        FBox = XalNew<TTextBox>();
        FBox->Configure(FSink, FFormat, kWrap, 4096, 0, 0);
        std::mt19937 rng(7);
        const char* words[] = {"Duel", "arena", "soldiers", "move", "to", "the", "gate", "of", "Kardun", "and",
                               "hold", "it", "until", "dawn", "!", "Bob", "wins", "round", "3"};
        for (int i = 0; i < 64; ++i) {
            std::string text;
            // From 4 to 27 words.
            const int n = 4 + int(rng() % 24);
            for (int k = 0; k < n; ++k) text += std::string(k ? " " : "") + words[rng() % std::size(words)];
            FUtf8.push_back(text);
            // Widening byte by byte is right only because all the words are ASCII; a two-byte
            // UTF-8 letter would turn into two wrong ones.
            FWide.push_back(std::u16string(text.begin(), text.end()));
        }
    }
    // Each object goes before what it was given: the box before its format and sink, the sink
    // before its font, the draw list before the context whose shared data it uses.
    ~TCaptionScene() {
        XalFree(FBox);
        XalFree(FFormat);
        XalFree(FSink);
        XalFree(FFont);
        delete FList;
        ImGui::DestroyContext();
    }
    // One caption laid out and written; the quads made.
    size_t Ours(size_t i) {
        // Clearing keeps the memory, so growth is paid for by the first captions only, as in
        // ImGui's draw list.
        FSink->Vertices.clear();
        FSink->Indices.clear();
        FBox->SetLines({FWide[i % FWide.size()]});
        FBox->Draw2D({10, 10, 0});
        return FSink->Vertices.size() / 4;
    }
    size_t Reference(size_t i) {
        FList->_ResetForNewFrame();
        // The reset also empties the list's clip and texture stacks, so both are pushed again for
        // each caption. The clip rectangle is large enough to cut nothing.
        FList->PushClipRect(ImVec2(0, 0), ImVec2(4096, 4096));
        FList->PushTextureID(ImGui::GetIO().Fonts->TexID);
        const std::string& t = FUtf8[i % FUtf8.size()];
        FImFont->RenderText(FList, FImFont->FontSize, ImVec2(10, 10), 0xFFFFFFFF, ImVec4(0, 0, 4096, 4096), t.data(),
                            t.data() + t.size(), kWrap);
        // RenderText gives back the vertices it reserved but did not use, so this counts the
        // letters really written, at four vertices each.
        return size_t(FList->VtxBuffer.Size) / 4;
    }

private:
    ImFont* FImFont = nullptr;
    ImDrawList* FList = nullptr;
    TLetterContainer* FFont = nullptr;
    TBenchLetterSink* FSink = nullptr;
    TTextFormatProperties* FFormat = nullptr;
    TTextBox* FBox = nullptr;
    std::vector<std::string> FUtf8;
    std::vector<std::u16string> FWide;
};

void BM_CaptionsOurs(benchmark::State& state) {
    TCaptionScene scene;
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(scene.Ours(i++));
    // The index ends as the number of captions done, so the item rate reads as captions per
    // second.
    state.SetItemsProcessed(int64_t(i));
}
void BM_CaptionsImGui(benchmark::State& state) {
    TCaptionScene scene;
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(scene.Reference(i++));
    state.SetItemsProcessed(int64_t(i));
}
BENCHMARK(BM_CaptionsOurs);
BENCHMARK(BM_CaptionsImGui);

void CaptionRounds() {
    std::printf("\nPaired rounds (7 rounds, CPU time): captions laid out and written per second at a wrap width of "
                "%.0f, ours against ImFont::RenderText, and the ratio of their times (median, min-max; above 1: ours "
                "slower)\n",
                double(TCaptionScene::kWrap));
    std::printf("%14s %14s %8s %11s %12s %12s\n", "ours /s", "imgui /s", "ratio", "spread", "our quads", "imgui quads");
    TCaptionScene scene;
    // With 64 different captions this is 312 full passes and half of another.
    const int captions = 20000;
    std::vector<double> ours, ref, ratio;
    size_t quadsOurs = 0, quadsRef = 0;
    for (int r = 0; r < 7; ++r) {
        // Started again each round, so the printed totals are those of the last round. Each round
        // draws the same captions, so the others gave the same.
        quadsOurs = quadsRef = 0;
        double t0 = CpuSeconds();
        for (int k = 0; k < captions; ++k) quadsOurs += scene.Ours(size_t(k));
        const double a = CpuSeconds() - t0;
        t0 = CpuSeconds();
        for (int k = 0; k < captions; ++k) quadsRef += scene.Reference(size_t(k));
        const double b = CpuSeconds() - t0;
        ours.push_back(a > 0 ? captions / a : 0);
        ref.push_back(b > 0 ? captions / b : 0);
        ratio.push_back(b > 0 ? a / b : 0);
    }
    char spread[32];
    std::snprintf(spread, sizeof spread, "%.2f-%.2f", *std::min_element(ratio.begin(), ratio.end()),
                  *std::max_element(ratio.begin(), ratio.end()));
    std::printf("%14.0f %14.0f %8.2f %11s %12zu %12zu\n", MedianOf(ours), MedianOf(ref), MedianOf(ratio), spread,
                quadsOurs, quadsRef);
}

}  // namespace

int main(int argc, char** argv) {
    // The data language's slots of the foundation's import table, as the game fills them.
    const TDataLanguageImports dataLanguage;
    CreateXalGCSingletons();
    // The scenes create flat buttons, both in the registered benchmarks and in the paired rounds,
    // so the states are built ahead of either.
    BuildBoutonPlatStates();
    BuildCheckBoutonStates();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    // These rounds are not registered benchmarks, so they run whatever filter the command line
    // gives.
    PairedRounds();
    CaptionRounds();
    benchmark::Shutdown();
    ReleaseXalGCSingletons();
    return 0;
}
