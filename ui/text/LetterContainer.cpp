/*
 * Loads a bitmap font from its folder and answers lookups of letters by character code. XalLoaded
 * runs LoadLetters, which reads the letter list, adds letters through AddLetter and ends with
 * FinishLetters, where the blank, the common top and the line height are worked out. The map by
 * code owns the letters, while the Latin table and the ordered list point to the same objects, so
 * all three have to change together. A font built in memory calls AddLetter itself and then
 * FinishLetters, because offsets and line height are not final before that.
 */
#include "ui/text/LetterContainer.h"

#include <cmath>

#include "foundation/object/XalException.h"
#include "foundation/text/NewStringList.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/loading/XalRessource.h"
#include "render/core/textures/TextureGrouper.h"
#include "render/core/textures/TextureManagor.h"

XAL_IMPLEMENT_CLASS(TNewLetter)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TLetterContainer)
XAL_IMPLEMENT_CLASS(TNewFont)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TBasicFont)

void TLetterContainer::BindProperties(TPropertyBinder<TLetterContainer>& b) {
    b.prop("FontPath", &TLetterContainer::FontPath);
    b.prop("CursorTranslateX", &TLetterContainer::CursorTranslateX);
    b.prop("CursorTranslateY", &TLetterContainer::CursorTranslateY);
}
void TBasicFont::BindProperties(TPropertyBinder<TBasicFont>& b) {
    b.prop("LetterContainer", &TBasicFont::LetterContainer);
}

// Without a small texture the metrics keep their earlier values; for a letter coming from
// LoadLetters that means a size of 0.
void TNewLetter::UpdateMetrics() {
    TTextureSmall* s = FTextureSmall ? FTextureSmall->GetTextureSmall() : nullptr;
    if (!s) return;
    FWidth = s->WidthPixelOptim;
    FHeight = s->HeightPixelOptim;
    FOffsetY = s->YPixelOptimMin;
}

void TLetterContainer::ReleaseResources() {
    ClearLetters();
    TSuperXalObject::ReleaseResources();
}

void TLetterContainer::ClearLetters() {
    // Letters are freed through the owning map alone; freeing them through FLetters as well would
    // free them twice.
    for (auto& [code, letter] : FByCode) XalFree(letter);
    FByCode.clear();
    FLatin.fill(nullptr);
    FLetters.clear();
    // Both lists hold references of their own. A texture shared by 30 listed letters carries 1
    // from FTextures and 30 from FLetterRefs, and all 31 go back here.
    for (TDXSurfaceForTextureIm* t : FTextures) t->ReleaseRef();
    for (TDXSurfaceForTextureIm* t : FLetterRefs) t->ReleaseRef();
    FTextures.clear();
    FLetterRefs.clear();
    FFiles.clear();
    FLineHeight = 0;
}

void TLetterContainer::XalLoaded() {
    TSuperXalObject::XalLoaded();
    LoadLetters();
}

std::optional<uint16_t> TLetterContainer::CodeFromFileName(std::string_view name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    uint32_t code = 0;
    int digits = 0;
    // Digits are read from the dot leftwards, so the first one found is the lowest. "x7C.tga"
    // gives 12, then 7 << 4 = 112, together 124, and the "x" stops the loop.
    for (size_t i = dot; i-- > 0 && digits < 4;) {
        const char c = name[i];
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else
            break;
        code |= uint32_t(v) << (4 * digits);
        ++digits;
    }
    if (digits == 0) return std::nullopt;
    return uint16_t(code);
}

// Letters on the same texture share one index, and the reference is taken when the texture is
// first seen. -1 stands for no texture; TLetterRenderer uses the index to choose its cache.
int TLetterContainer::TextureIndex(TDXSurfaceForTextureIm* texture) {
    if (!texture) return -1;
    for (size_t i = 0; i < FTextures.size(); ++i)
        if (FTextures[i] == texture) return int(i);
    texture->AddRef();
    FTextures.push_back(texture);
    return int(FTextures.size()) - 1;
}

TNewLetter* TLetterContainer::AddLetter(uint16_t code, float width, float height, float offsetY,
                                        TDXSurfaceForTextureIm* texture, TTSEncaps* small) {
    auto* letter = XalNew<TNewLetter>();
    letter->FCode = code;
    letter->FWidth = width;
    letter->FHeight = height;
    letter->FOffsetY = offsetY;
    letter->FTextureSmall = small;
    letter->FTextureIndex = TextureIndex(texture);
    if (auto it = FByCode.find(code); it != FByCode.end()) {
        // A code listed twice: the later file wins, as a dictionary put would.
        FLetters.erase(std::remove(FLetters.begin(), FLetters.end(), it->second), FLetters.end());
        // The old letter has already left FLetters, and Index below overwrites its Latin slot, so
        // no table keeps a pointer to the freed object.
        XalFree(it->second);
        it->second = letter;
    } else {
        FByCode.emplace(code, letter);
    }
    Index(code, letter);
    FLetters.push_back(letter);
    return letter;
}

void TLetterContainer::LoadLetters() {
    ClearLetters();
    const TObjectVector loaded = TQDLDatabase_Load::Global()->LoadFileObjectsNow(FontPath + "LetterList.qdl");
    TQDLDatabase* db = TQDLDatabase::Global();
    for (TSuperXalObject* o : loaded) {
        // The first list that yields names is used; once FFiles has entries, further lists are
        // passed over.
        if (auto* list = dynamic_cast<TNewStringList*>(o); list && FFiles.empty())
            for (int i = 0; i < list->GetCount(); ++i) FFiles.push_back(FontPath + list->GetString(i));
        // Every font names its list alike: the name must not outlive the reading.
        if (db)
            if (const std::string name = db->GetObjectName(o); !name.empty()) db->RemoveName(name);
        XalFree(o);
    }
    TDXSurfaceForTextureImDico* textures = TextureDico();
    TCompTextureGrouperHandler* grouper = TextureGrouperHandler();
    for (const std::string& file : FFiles) {
        const std::optional<uint16_t> code = CodeFromFileName(file);
        if (!code) throw EXalError("Police [" + FontPath + "] : pas de code de lettre dans le nom [" + file + "]");
        // The blank has no picture of its own: FinishLetters derives it from letter 108. Its file
        // still stays in FFiles and so in the resource list.
        if (*code == kBlankCode) continue;
        TDXSurfaceForTextureIm* texture = textures ? textures->GetGroupedTextureFor2D(file) : nullptr;
        if (texture) {
            texture->AddRef();
            FLetterRefs.push_back(texture);
        }
        TTSEncaps* small = grouper ? grouper->FindTextureSmall(file) : nullptr;
        // The zeros hold the place until UpdateMetrics reads the size from the small texture.
        TNewLetter* letter = AddLetter(*code, 0, 0, 0, texture, small);
        letter->UpdateMetrics();
    }
    FinishLetters();
}

void TLetterContainer::FinishLetters() {
    // A blank added by hand through AddLetter is kept; one is made up only when the font has
    // letter 108 but no code 32.
    if (auto it = FByCode.find(kBlankModelCode); it != FByCode.end() && !FByCode.count(kBlankCode)) {
        const TNewLetter* model = it->second;
        TNewLetter* blank = XalNew<TNewLetter>();
        blank->FCode = kBlankCode;
        blank->FWidth = model->FWidth;
        blank->FHeight = model->FHeight;
        blank->FOffsetY = model->FOffsetY;
        blank->FTextureIndex = model->FTextureIndex;
        blank->FTextureSmall = model->FTextureSmall;
        FByCode.emplace(kBlankCode, blank);
        Index(kBlankCode, blank);
        FLetters.push_back(blank);
    }
    if (!FLetters.empty()) {
        // Offsets 3, 5 and 9 become 0, 2 and 6. This has to come before the line height, since
        // GetBottom includes the offset.
        float top = FLetters.front()->FOffsetY;
        for (const TNewLetter* l : FLetters) top = std::min(top, l->FOffsetY);
        for (TNewLetter* l : FLetters) l->FOffsetY -= top;
    }
    float bottom = 0;
    for (const TNewLetter* l : FLetters) bottom = std::max(bottom, l->GetBottom());
    // Rounded up to a whole pixel and then to an even number: a bottom of 22.3 gives 23, then 24.
    const int whole = int(std::ceil(bottom));
    FLineHeight = float(whole + (whole & 1));
    // Every line of such a font would sit on the same pixel row and scrolling would divide by 0.
    if (FLineHeight <= 0)
        throw EXalError("Police [" + FontPath + "] : aucune lettre (hauteur de ligne nulle)");
}

TNewLetter* TLetterContainer::GetLetter(uint16_t code) const {
    // Every letter below 256 is also in the Latin table, so an empty slot means the font lacks it
    // and the map need not be asked. The result is null when letter 48 is missing too.
    if (code < FLatin.size()) return FLatin[code] ? FLatin[code] : FLatin[kFallbackCode];
    if (auto it = FByCode.find(code); it != FByCode.end()) return it->second;
    if (auto it = FByCode.find(kFallbackCode); it != FByCode.end()) return it->second;
    return nullptr;
}

TDXSurfaceForTextureIm* TLetterContainer::GetTexture(int index) const {
    return index >= 0 && index < int(FTextures.size()) ? FTextures[size_t(index)] : nullptr;
}

TNewLetter* TLetterContainer::GetLetterAt(int index) const {
    return index >= 0 && index < int(FLetters.size()) ? FLetters[size_t(index)] : nullptr;
}

void TLetterContainer::FillRessourceList(TNewList* list) const {
    // A list of another type is left untouched.
    auto* resources = dynamic_cast<TRessourceList*>(list);
    if (!resources) return;
    for (const std::string& file : FFiles) TXalRessource::AddToList(TXalRessourceTexture::StaticClass(), resources, file);
}
