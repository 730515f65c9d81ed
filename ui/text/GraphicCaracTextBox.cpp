/*
 * Builds text mobiles from data descriptions and draws them in the world or flat on the screen. A
 * description checks its colours, makes one renderer and turns its captions into final strings, at
 * load or at the first mobile. CreateMobile hands these to a new son, which owns its box and
 * drawer but shares the description's renderer. At each draw the son gives its colours to the box
 * and takes the 3D or the screen path. The background is a son of the text mobile, refitted each
 * time SetLines runs. SetTextBoxLines changes a living mobile without touching its description.
 */
#include "ui/text/GraphicCaracTextBox.h"

#include <cmath>

#include "foundation/containers/NewDicoEtranger.h"
#include "foundation/containers/NewList.h"
#include "foundation/object/ObjectPropertyExplorer.h"
#include "foundation/services/CFFlags.h"
#include "foundation/text/NewStringList.h"
#include "foundation/text/WideStringList.h"
#include "platform/Dialog.h"
#include "qdl/model/XALBBase.h"
#include "render/core/layers/CalqueIM.h"
#include "render/scene/arena/SupportGraphicBoundingBox.h"
#include "render/scene/arena/XalGraphicScene_3D_PrincipaleTournament.h"
#include "render/scene/frame/XalGraphicScene.h"
#include "ui/text/CaptionParameters.h"
#include "ui/text/LetterContainer.h"
#include "ui/text/LetterRenderer.h"
#include "ui/text/TextBox.h"
#include "ui/text/XalRessourceTexteTraduit.h"

XAL_IMPLEMENT_CLASS(TMobileSonTextBox)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGraphicCaracTextBox)
XAL_IMPLEMENT_CLASS(TGraphicCaracTextBox_Blend)
XAL_IMPLEMENT_CLASS(TGraphicCaracTextBox_AlphaDetail)
XAL_IMPLEMENT_CLASS(TGraphicCaracTextBox_Ombre)
XAL_IMPLEMENT_CLASS(TGraphicCaracTextBox_Alpha)

// ---------------------------------------------------------------------------------------------
// The mobile

void TMobileSonTextBox::ReleaseResources() {
    XalFreeAndNil(FDrawer);
    XalFreeAndNil(FBox);
    TMobileSon::ReleaseResources();
}

void TMobileSonTextBox::OnKill() {
    TMobileSon::OnKill();
    // The drawer goes at the kill, so a dying mobile is no longer drawn, while the box stays until
    // ReleaseResources for code that still holds the mobile. Setting the pointer to nil also lets
    // OnVisibilityChanged and the later release skip it.
    XalFreeAndNil(FDrawer);
}

void TMobileSonTextBox::OnVisibilityChanged() {
    TMobileSon::OnVisibilityChanged();
    if (FDrawer) FDrawer->SetActive(IsVisible());
}

void TMobileSonTextBox::Configure(TLetterRenderer* renderer, TTextFormatProperties* format, float width,
                                  float height, float centreX, float centreY, float firstLine, int32_t layer) {
    FRenderer = renderer;
    // Box and drawer are made once and reused, so a second Configure changes the same objects.
    // Until the first one there is no box, and position, size and lines are silently ignored.
    if (!FBox) FBox = XalNew<TTextBox>();
    FBox->Configure(renderer, format, width, height, firstLine, layer);
    FCentreX = centreX;
    FCentreY = centreY;
    if (!FDrawer) FDrawer = XalNew<TVirtualDrawer_IIXalDrawable>(this);
    FDrawer->SetHandler(renderer ? renderer->GetDrawerHandler(layer) : nullptr);
    FDrawer->SetActive(IsVisible());
}

void TMobileSonTextBox::SetLines(const std::vector<std::u16string>& strings) {
    if (!FBox) return;
    FBox->SetLines(strings);
    // New lines change the bounds of the text, so the background is fitted again at once.
    UpdateHabillage();
}

void TMobileSonTextBox::SetHabillage(TMobile* background, float margin) {
    FHabillage = background;
    FMargin = margin;
    UpdateHabillage();
}

TMobile* TMobileSonTextBox::GetHabillage() const {
    // Alive while the sons list it (a killed son leaves the list at once); a son released since
    // must not be read, so the pointer is only compared until found.
    if (!FHabillage) return nullptr;
    TXalList* sons = GetSons();
    for (TXalListNode* n = sons ? sons->Head() : nullptr; n; n = n->GetNext())
        if (n == FHabillage) return FHabillage->IsDying() ? nullptr : FHabillage;
    return nullptr;
}

void TMobileSonTextBox::UpdateHabillage() {
    TMobile* background = GetHabillage();
    if (!background || !FBox) return;
    TD3DVector min, size;
    // The margin is passed to the box so that it enters both the corner and the size. A background
    // that can only be moved, or only be scaled, gets just that part.
    FBox->GetBounds(min, size, FMargin);
    if (auto* t = dynamic_cast<IIXalTranslatable*>(background)) t->SetXalPosition(min);
    if (auto* s = dynamic_cast<IIXalScalable*>(background)) s->SetScale(size);
}

IIXalTriangleExportFilterWithOutput* TMobileSonTextBox::FindTriangleExportFilter() const {
    for (TMobile* m = GetFather(); m; m = m->GetFather())
        if (auto* f = dynamic_cast<IIXalTriangleExportFilterWithOutput*>(m)) return f;
    return nullptr;
}

void TMobileSonTextBox::Draw(IIGeometryCache* cache) {
    (void)cache;
    if (!FBox || !FRenderer) return;
    float width, height;
    FBox->GetSize(width, height);
    // Copied at each draw, so a colour set on the mobile shows at the next one without rebuilding
    // the lines.
    FBox->Colour1 = FColour1;
    FBox->Colour2 = FColour2;
    if (!Pure2D) {
        // The renderer is shared by the mobiles of one description, so the filter is set for this
        // draw alone and removed after it; otherwise the next text would be clipped by this one's
        // ancestor.
        FRenderer->SetTriangleExportFilter(FFilter);
        // The centre is a fraction of the box: 0.5 with a width of 200 moves the text by -100,
        // which puts its middle on the mobile's origin, and 0 leaves it starting there.
        FBox->Draw3D({-FCentreX * width, -FCentreY * height, 0}, GetMatrixRef());
        FRenderer->SetTriangleExportFilter(nullptr);
        return;
    }
    TXalGraphicScene_3D* scene = FRenderer->Scene3D;
    TD3DVector p, screen;
    float w = 0;
    GetPosition(p);
    // A position that cannot be projected, or a missing scene, draws nothing this time.
    if (!scene || !scene->ProjectToScreen(p, screen, w, ZBias)) return;
    screen.z = 0;
    // Rounded to whole pixels so that the letters do not fall between two: 400.3 with a centre of
    // 0.5 and a width of 101 gives 349.8, drawn at 350.
    screen.x = float(std::nearbyint(screen.x - FCentreX * width));
    screen.y = float(std::nearbyint(screen.y - FCentreY * height));
    FBox->Draw2D(screen);
}

void TMobileSonTextBox::SetXalPosition(const TD3DVector& p) {
    if (!FBox) return;
    // This moves the box within the mobile's frame; the position of the mobile itself, which Draw
    // projects for flat text, is left alone.
    FBox->X = p.x;
    FBox->Y = p.y;
    FBox->Z = p.z;
}

TD3DVector TMobileSonTextBox::GetXalPosition() { return FBox ? TD3DVector{FBox->X, FBox->Y, FBox->Z} : TD3DVector{}; }

void TMobileSonTextBox::SetScale(const TD3DVector& scale) {
    // Only the box changes size; the background keeps its fit until UpdateHabillage runs again.
    if (FBox) FBox->SetSize(scale.x, scale.y);
}

TD3DVector TMobileSonTextBox::GetScale() {
    float w = 0, h = 0;
    if (FBox) FBox->GetSize(w, h);
    return {w, h, 1};
}

void TMobileSonTextBox::SetCursor(float value) {
    // Floor and not truncation, so the fraction is never negative: 2.75 splits into 2 and 0.75,
    // and -0.25 into -1 and 0.75. GetCursor adds the two again.
    FCursor = std::floor(value);
    FCursorFraction = value - FCursor;
}

// ---------------------------------------------------------------------------------------------
// The description

void TGraphicCaracTextBox::BindProperties(TPropertyBinder<TGraphicCaracTextBox>& b) {
    using C = TGraphicCaracTextBox;
    b.prop("Font", &C::Font);
    b.prop("TextFormatProperties", &C::TextFormatProperties).owned();
    b.prop("TranslateX", &C::TranslateX).def(0.0f);
    b.prop("TranslateY", &C::TranslateY).def(0.0f);
    b.prop("SizeX", &C::SizeX).def(0.0f);
    b.prop("SizeY", &C::SizeY).def(0.0f);
    b.prop("PropCentreX", &C::PropCentreX).def(0.0f);
    b.prop("PropCentreY", &C::PropCentreY).def(0.0f);
    // The eight components default to 0, which CheckColours reads as "not given". It writes its
    // corrections back into these same members.
    b.prop("R", &C::R).def(0);
    b.prop("G", &C::G).def(0);
    b.prop("B", &C::B).def(0);
    b.prop("A", &C::A).def(0);
    b.prop("R2", &C::R2).def(0);
    b.prop("G2", &C::G2).def(0);
    b.prop("B2", &C::B2).def(0);
    b.prop("A2", &C::A2).def(0);
    b.prop("Caption", &C::Caption);
    b.prop("CaptionList", &C::CaptionList).owned();
    b.prop("ParameterList", &C::ParameterList).owned().items(TXalItemOwnership::Owns);
    b.prop("FirstLineDisplayed", &C::FirstLineDisplayed).def(0.0f);
    b.prop("Pure2D", &C::Pure2D).def(false);
    b.prop("NoZClipping", &C::NoZClipping).def(false);
    b.prop("ZBias", &C::ZBias).def(0.0f);
    b.prop("Scene3D", &C::Scene3D);
    b.prop("CalqueLevel", &C::CalqueLevel).def(0);
    b.prop("MargeHabillage", &C::MargeHabillage).def(0.0f);
    b.prop("Habillage", &C::Habillage).owned();
    b.prop("UseTriangleExportFilter", &C::UseTriangleExportFilter).def(false);
    b.prop("NoTraduction", &C::NoTraduction).def(false);
}

// PrepareText creates an object of the class returned here and uses it as a TLetterRenderer, so a
// new variant must return a class derived from that one.
TXalClassRef TGraphicCaracTextBox::RendererClass() const { return TLetterRenderer::StaticClass(); }
TXalClassRef TGraphicCaracTextBox_Blend::RendererClass() const { return TLetterRenderer_Blend::StaticClass(); }
TXalClassRef TGraphicCaracTextBox_AlphaDetail::RendererClass() const {
    return TLetterRenderer_AlphaDetail::StaticClass();
}
TXalClassRef TGraphicCaracTextBox_Ombre::RendererClass() const { return TLetterRenderer_Ombre::StaticClass(); }
TXalClassRef TGraphicCaracTextBox_Alpha::RendererClass() const { return TLetterRenderer_Alpha::StaticClass(); }

void TGraphicCaracTextBox::XalLoaded() {
    TGraphicCaracAutoBuild::XalLoaded();
    const TCFFlags* flags = CFFlags();
    // With the lazy flag the work waits for the first CreateMobile; without any flags object the
    // text is prepared now.
    if (!flags || !flags->FTextureLazy) PrepareTextOnce();
}

void TGraphicCaracTextBox::ReleaseResources() {
    // The renderer is not a bound property, so releasing the owned properties would not free it.
    // The mobiles keep a plain pointer to it and must not draw after this.
    XalFreeAndNil(FRenderer);
    XalReleaseOwnedProperties(this, StaticClass());
    TGraphicCaracAutoBuild::ReleaseResources();
}

namespace {
uint32_t CheckedColour(int32_t* parts[4], const char* const names[4], const std::string& object) {
    for (int i = 0; i < 4; ++i)
        if (*parts[i] < 0 || *parts[i] > 255) {
            platform::ShowMessage(std::string(names[i]) + std::to_string(*parts[i]) + "] de " + object + " incorrect.");
            *parts[i] = 255;
        }
    // Packed as alpha, red, green, blue from the high byte down, though the parts come in as red,
    // green, blue, alpha: 255, 128, 0, 255 gives 0xFFFF8000.
    return uint32_t(*parts[3]) << 24 | uint32_t(*parts[0]) << 16 | uint32_t(*parts[1]) << 8 | uint32_t(*parts[2]);
}
}  // namespace

void TGraphicCaracTextBox::CheckColours() {
    // Four zeros mean "not given", so a fully transparent colour needs at least one other
    // component above 0, such as R = 1 with A = 0.
    if (R == 0 && G == 0 && B == 0 && A == 0) R = G = B = A = 255;
    const std::string name = GetQDLName(this);
    int32_t* first[4] = {&R, &G, &B, &A};
    static const char* const kFirst[4] = {"Composante rouge [", "Composante verte [", "Composante bleue [",
                                          "Composante alpha ["};
    FColour1 = CheckedColour(first, kFirst, name);
    // Done after the first colour is checked, so the copy takes the corrected values and does not
    // report the same error twice.
    if (R2 == 0 && G2 == 0 && B2 == 0 && A2 == 0) R2 = R, G2 = G, B2 = B, A2 = A;
    int32_t* second[4] = {&R2, &G2, &B2, &A2};
    static const char* const kSecond[4] = {"Composante rouge2 [", "Composante verte2 [", "Composante bleue2 [",
                                           "Composante alpha2 ["};
    FColour2 = CheckedColour(second, kSecond, name);
}

void TGraphicCaracTextBox::PrepareText() {
    // Set at the start and tested only by PrepareTextOnce. A direct call runs again: it rebuilds
    // the strings but keeps the renderer it already has.
    FTextPrepared = true;
    if (!Scene3D) Scene3D = TXalGraphicScene_3D_PrincipaleTournament::Global();
    CheckColours();
    // Without a font or its letters no renderer is made; mobiles are still built, but their Draw
    // returns at once.
    if (!FRenderer && Font && Font->GetLetterContainer()) {
        auto* r = dynamic_cast<TLetterRenderer*>(RendererClass()->CreateSimple());
        r->LetterContainer = Font->GetLetterContainer();
        r->Scene3D = Scene3D;
        r->Texte3D = !Pure2D;
        r->Prepare();
        FRenderer = r;
    }
    std::vector<std::string> captions;
    // A caption list replaces the single caption entirely, so an empty list gives no lines even
    // when Caption is filled.
    if (CaptionList)
        for (int i = 0; i < CaptionList->GetCount(); ++i) captions.push_back(CaptionList->GetString(i));
    else
        captions.push_back(Caption);
    std::vector<std::u16string> values;
    if (ParameterList)
        for (int i = 0; i < ParameterList->GetCount(); ++i) {
            auto* v = dynamic_cast<IIXalTextValue*>(ParameterList->GetItem(i));
            // An item that is not a text value still takes its place as an empty text; skipping it
            // would shift the numbers, and "%3" would then name the fourth item.
            values.push_back(v ? Utf8ToWide(v->GetAsWideString()) : std::u16string());
        }
    TNewDicoEtranger* dico = GetDicoEtranger();
    FStrings.clear();
    for (const std::string& c : captions) {
        // Translation comes before replacement: the dictionary is asked for the caption with its
        // markers, and the parameter texts go in untranslated.
        const std::u16string text = NoTraduction || !dico ? Utf8ToWide(c) : dico->Translate(c);
        FStrings.push_back(ReplaceCaptionParameters(text, values));
    }
}

TMobile* TGraphicCaracTextBox::CreateMobile(TMobile* father) {
    if (!father) return nullptr;
    PrepareTextOnce();
    auto* m = father->CreateSonQuiet<TMobileSonTextBox>();
    // Configure comes first because it makes the box that SetXalPosition and SetLines need.
    m->Configure(FRenderer, TextFormatProperties, SizeX, SizeY, PropCentreX, PropCentreY, FirstLineDisplayed,
                 CalqueLevel);
    m->Pure2D = Pure2D;
    m->NoZClipping = NoZClipping;
    m->ZBias = ZBias;
    m->SetXalPosition({TranslateX, TranslateY, 0});
    m->SetLines(FStrings);
    m->SetXalColor(FColour1);
    m->SetXalSecondColor(FColour2);
    if (Habillage)
        if (TMobile* background = Habillage->BuildMobile(m)) m->SetHabillage(background, MargeHabillage);
    m->UpdateVisibility();
    // The ancestors are searched once, here; a filter that joins them later is not picked up.
    if (UseTriangleExportFilter) m->UseTriangleExportFilter(m->FindTriangleExportFilter());
    return m;
}

void TGraphicCaracTextBox::EnumerateRessources(TNewList* list) {
    TGraphicCaracAutoBuild::EnumerateRessources(list);
    // Texts shown as written need no dictionary entry, so they are not listed.
    if (NoTraduction) return;
    auto* resources = dynamic_cast<TRessourceList*>(list);
    if (!resources) return;
    TXalRessourceTexteTraduit::AddTexts(Caption, CaptionList, resources);
}

namespace {
// An interface control's mobile holds its text box as a son, a few levels down at most.
TMobileSonTextBox* FirstTextBox(TMobile* m, int depth) {
    // The search visits a mobile before its sons, and each son's branch before the next son, down
    // to eight levels below the support.
    if (!m || depth > 8) return nullptr;
    if (auto* box = dynamic_cast<TMobileSonTextBox*>(m)) return box;
    TXalList* sons = m->GetSons();
    for (TXalListNode* n = sons ? sons->Head() : nullptr; n; n = n->GetNext())
        if (TMobileSonTextBox* box = FirstTextBox(dynamic_cast<TMobile*>(n->GetData()), depth + 1)) return box;
    return nullptr;
}
}  // namespace

bool SetTextBoxLines(TMobile* support, const std::vector<std::string>& lines) {
    TMobileSonTextBox* box = FirstTextBox(support, 0);
    // A box that is dying or dead is refused, and the search does not go on to another one.
    if (!box || box->IsDying() || box->IsXalDead()) return false;
    std::vector<std::u16string> strings;
    strings.reserve(lines.size());
    // These lines are final: they are neither translated nor searched for "%" markers.
    for (const std::string& line : lines) strings.push_back(Utf8ToWide(line));
    box->SetLines(strings);
    return true;
}
