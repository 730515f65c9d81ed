/*
 * Connects the display mode, brightness and quality levels to the graphics options. Create fills
 * the lists, whose item positions are the numbers that get stored. Fill shows the stored values
 * and then calls ApplyLevel, which also runs whenever the level combo changes and decides whether
 * the four quality combos are preset, free or empty. Write stores the choices and, outside expert
 * mode, turns model and texture quality into engine switches.
 */
#include "app/forms/SkullRingOptionGraphique_General.h"

#include <algorithm>
#include <cmath>

#include "app/forms/fmSkullRingOption.h"
#include "app/graphics/OptionGraphic_Config.h"
#include "app/graphics/OptionGraphic_General.h"
#include "app/graphics/XalDirectXResolution.h"
#include "platform/Dialog.h"
#include "platform/DisplayModes.h"
#include "platform/MachineFacts.h"

XAL_IMPLEMENT_CLASS(TSkullRingOptionGraphique_General)

namespace {

// Model, texture, animation, effects for the levels "Very high" .. "Very low".
constexpr int kLevelTable[5][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {1, 1, 1, 2}, {2, 1, 1, 3}, {2, 2, 2, 4}};

// Model, texture, animation and effects, in the order of the level table.
void QualityCombos(TfmSkullRingOption& w, platform::forms::TComboBox* (&out)[4]) {
    out[0] = &w.ModelQualityCB;
    out[1] = &w.TextureQualityCB;
    out[2] = &w.AnimationQualityCB;
    out[3] = &w.FXQualityCB;
}

// A stored index outside the items shows the nearest item.
void ShowIndex(platform::forms::TComboBox& c, int i) {
    // The empty case is split off because std::clamp would get an upper bound of -1, below its
    // lower one; with three items, a stored 7 shows item 2.
    c.SetItemIndex(c.Items.empty() ? -1 : std::clamp(i, 0, int(c.Items.size()) - 1));
}

}  // namespace

void TSkullRingOptionGraphique_General::Create(TfmSkullRingOption& w) {
    w.ModelQualityCB.Items = w.TextureQualityCB.Items = w.AnimationQualityCB.Items = {"High", "Medium", "Low"};
    w.FXQualityCB.Items = {"Very high", "High", "Medium", "Low", "Very low"};
    // The order must match TLevel, since ApplyLevel compares the item index with those values, and
    // the first five also pick rows of the level table.
    w.NiveauDetailCB.Items = {"Very high", "High", "Medium", "Low", "Very low", "Custom", "Expert"};
    w.ResolutionCB.Items = platform::DisplayModeTexts();
    w.GammaTB.Min = 0;
    w.GammaTB.Max = kGammaSteps;
    w.NiveauDetailCB.OnChange = [this, &w](auto&) { ApplyLevel(w); };
    w.InfoConfigBtn.OnClick = [](auto&) {
        const platform::TMachineFacts f = platform::MachineFacts();
        platform::ShowMessage("CPU : " + std::to_string(std::lround(f.ProcessorMHz)) + "MHz\nDriver name : " + f.DriverName +
                              "\nDriver description : " + f.AdapterDescription + "\nDevice type : " + f.DeviceType);
    };
}

void TSkullRingOptionGraphique_General::Fill(TfmSkullRingOption& w, TOptionGraphic_General& g) {
    // The first mode is chosen when no resolution is stored or none of the listed modes matches
    // it.
    int mode = 0;
    if (TXalDirectXResolution* r = g.GetResolution()) {
        for (int i = 0; i < int(w.ResolutionCB.Items.size()); ++i) {
            platform::TDisplayMode m;
            // Width, height and bit depth must all agree; an item whose text cannot be parsed is
            // passed over.
            if (platform::ParseModeText(w.ResolutionCB.Items[i], m) && m.Width == r->Width() && m.Height == r->Height() &&
                m.BitDepth == r->BitDepth()) {
                mode = i;
                break;
            }
        }
        w.FullScreenCB.Checked = !r->Windowed();
    }
    w.ResolutionCB.SetItemIndex(mode);
    if (TOptionGraphic_NiveauDeDetail* n = g.NiveauDeDetail) {
        ShowIndex(w.NiveauDetailCB, n->DetailQuality);
        ShowIndex(w.ModelQualityCB, n->ModelQuality);
        ShowIndex(w.TextureQualityCB, n->TextureQuality);
        ShowIndex(w.AnimationQualityCB, n->AnimationQuality);
        ShowIndex(w.FXQualityCB, n->FXQuality);
        platform::forms::TComboBox* c[4];
        QualityCombos(w, c);
        // Must happen before ApplyLevel, which may overwrite or clear the combos; the indexes kept
        // are those already limited to the items.
        for (int i = 0; i < 4; ++i) FStored[i] = c[i]->ItemIndex();
    }
    ApplyLevel(w);
    // A gamma that is not finite is replaced by the middle, since clamping would not remove a NaN;
    // 0.5 then gives position 50 of 100.
    const float gamma = std::isfinite(g.GammaValue) ? g.GammaValue : 0.5f;
    w.GammaTB.SetPosition(int(std::lround(std::clamp(gamma, 0.0f, 1.0f) * w.GammaTB.Max)));
}

void TSkullRingOptionGraphique_General::ApplyLevel(TfmSkullRingOption& w) {
    platform::forms::TComboBox* c[4];
    QualityCombos(w, c);
    const int level = w.NiveauDetailCB.ItemIndex();
    // For example, "Medium" is level 2 and takes the row {1, 1, 1, 2}, so all four combos show
    // "Medium": the effects list has two items above it, the others one. An index of -1 matches no
    // branch and changes nothing.
    if (level >= VeryHigh && level <= VeryLow) {
        for (int i = 0; i < 4; ++i) {
            c[i]->SetItemIndex(kLevelTable[level][i]);
            c[i]->Enabled = false;
        }
        ExpertMode = false;
    } else if (level == Custom) {
        for (int i = 0; i < 4; ++i) {
            // Only combos emptied by "Expert" are refilled; coming from a preset level, its values
            // stay as the starting point for "Custom".
            if (c[i]->ItemIndex() < 0) ShowIndex(*c[i], FStored[i]);
            c[i]->Enabled = true;
        }
        ExpertMode = false;
    } else if (level == Expert) {
        for (int i = 0; i < 4; ++i) {
            // The empty selection also tells Write to leave the stored quality numbers alone.
            c[i]->SetItemIndex(-1);
            c[i]->Enabled = false;
        }
        ExpertMode = true;
    }
}

void TSkullRingOptionGraphique_General::Write(TfmSkullRingOption& w, TOptionGraphic_General& g) {
    platform::TDisplayMode m;
    // The mode is parsed before anything is created or changed, so an unreadable text leaves the
    // stored resolution as it was.
    if (w.ResolutionCB.ItemIndex() >= 0 && platform::ParseModeText(w.ResolutionCB.Items[w.ResolutionCB.ItemIndex()], m)) {
        if (!g.GetResolution()) g.SetResolution(XalNew<TXalDirectXResolution>());
        g.GetResolution()->SetWidth(m.Width);
        g.GetResolution()->SetHeight(m.Height);
        g.GetResolution()->SetBitDepth(m.BitDepth);
    }
    if (g.GetResolution()) g.GetResolution()->SetWindowed(!w.FullScreenCB.Checked);
    // Created when absent, so the level and quality numbers have a place to go.
    if (!g.NiveauDeDetail) g.NiveauDeDetail = XalNew<TOptionGraphic_NiveauDeDetail>();
    TOptionGraphic_NiveauDeDetail& n = *g.NiveauDeDetail;
    // A combo that shows no item ("Expert" clears them) keeps what was stored.
    const std::pair<platform::forms::TComboBox*, int32_t*> fields[] = {{&w.NiveauDetailCB, &n.DetailQuality},
                                                                    {&w.ModelQualityCB, &n.ModelQuality},
                                                                    {&w.TextureQualityCB, &n.TextureQuality},
                                                                    {&w.AnimationQualityCB, &n.AnimationQuality},
                                                                    {&w.FXQualityCB, &n.FXQuality}};
    for (auto [combo, field] : fields)
        if (combo->ItemIndex() >= 0) *field = combo->ItemIndex();
    // The reverse of Fill: position 75 of 100 is stored as 0.75, and the test on Max avoids a
    // division by zero.
    g.GammaValue = w.GammaTB.Max > 0 ? float(w.GammaTB.Position()) / float(w.GammaTB.Max) : 0.0f;
    // In expert mode the engine switches keep their values; only the choices above are stored.
    if (ExpertMode) return;
    if (w.ModelQualityCB.ItemIndex() >= 0) ApplyModelQuality(g, w.ModelQualityCB.ItemIndex());
    if (w.TextureQualityCB.ItemIndex() >= 0) ApplyTextureQuality(g, w.TextureQualityCB.ItemIndex());
}

void TSkullRingOptionGraphique_General::ApplyModelQuality(TOptionGraphic_General& g, int quality) {
    TOptionGraphic_Config* d = g.OptionGraphic_Detail;
    if (!d) return;
    // Quality 0 gives minimum 0 with specular on, 1 gives minimum 1 with specular on, and 2 gives
    // minimum 1 with specular off.
    const bool specular = quality < 2;
    d->LodASEMin = quality == 0 ? 0 : 1;
    d->UseSpecular = specular;
    d->UseSpecularSphericalEnvironment = specular;
    d->UseDiffuseSphericalEnvironment = false;
}

void TSkullRingOptionGraphique_General::ApplyTextureQuality(TOptionGraphic_General& g, int quality) {
    // Both fields receive the same number, so quality 1 sets each to 1; values outside 0..2 are
    // limited first.
    if (TOptionGraphic_Config* d = g.OptionGraphic_Detail) d->LightMapIndex = d->NbMipMapToDelete = std::clamp(quality, 0, 2);
}
