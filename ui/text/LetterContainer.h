#pragma once
// Bitmap fonts: a font folder holds one picture per character, named by the character's code
// in hexadecimal and listed in "LetterList.qdl". The pictures are fetched as grouped interface
// textures; a letter keeps its rectangle there and its metrics in pixels.

#include <cstdint>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/object/SuperXalObject.h"

class TDXSurfaceForTextureIm;
class TTextureSmall;
class TTSEncaps;

class TNewLetter : public TSuperXalObject {
    XAL_CLASS(TNewLetter, TSuperXalObject)
public:
    // The small texture's optimised width, height and top.
    void UpdateMetrics();
    float GetBottom() const { return FHeight + FOffsetY; }

    uint16_t FCode = 0;
    int32_t FTextureIndex = 0;
    float FWidth = 0, FHeight = 0;
    TTSEncaps* FTextureSmall = nullptr;  // not owned: the texture grouper's holder
    float FOffsetY = 0;
};

class TLetterContainer : public TSuperXalObject, public IIXalRessourceEnumerable {
    XAL_CLASS(TLetterContainer, TSuperXalObject)
public:
    static constexpr uint16_t kFallbackCode = 48;  // "0"
    static constexpr uint16_t kCursorCode = 124;   // "|"
    static constexpr uint16_t kBlankCode = 32;
    static constexpr uint16_t kBlankModelCode = 108;  // "l"

    void ReleaseResources() override;
    // Loads the letters of FontPath.
    void XalLoaded() override;
    void EnumerateRessources(TNewList* list) override { FillRessourceList(list); }

    // The code read from a letter file's name: the hexadecimal digits just before the last ".",
    // at most four of them (a 16-bit code; longer runs are name text that happens to be
    // hexadecimal). None without "." or without a digit there.
    static std::optional<uint16_t> CodeFromFileName(std::string_view name);

    // Reads FontPath + "LetterList.qdl" and fetches every letter's texture. EXalError naming
    // the font when no letter came out of it.
    void LoadLetters();
    // Adds a letter of the given metrics (a font made in memory; the letter has no texture
    // unless `texture` is given). Call FinishLetters after the last one.
    TNewLetter* AddLetter(uint16_t code, float width, float height, float offsetY,
                          TDXSurfaceForTextureIm* texture = nullptr, TTSEncaps* small = nullptr);
    // The blank from letter 108, the tops lowered to the smallest, the line height. EXalError
    // when the font has no letter (its lines would be 0 pixels high).
    void FinishLetters();

    // The letter of the code, else the letter 48, else nil.
    TNewLetter* GetLetter(uint16_t code) const;
    TNewLetter* GetCursorLetter() const { return GetLetter(kCursorCode); }
    float GetLineHeight() const { return FLineHeight; }
    TDXSurfaceForTextureIm* GetTexture(int index) const;
    int GetTextureCount() const { return int(FTextures.size()); }
    int GetLetterCount() const { return int(FLetters.size()); }
    TNewLetter* GetLetterAt(int index) const;
    // A texture resource for every file of the letter list.
    void FillRessourceList(TNewList* list) const;
    const std::vector<std::string>& LetterFiles() const { return FFiles; }

    std::string FontPath;
    float CursorTranslateX = 0, CursorTranslateY = 0;

private:
    void ClearLetters();
    int TextureIndex(TDXSurfaceForTextureIm* texture);
    void Index(uint16_t code, TNewLetter* letter) {
        if (code < FLatin.size()) FLatin[code] = letter;
    }
    std::unordered_map<uint16_t, TNewLetter*> FByCode;  // owned, the blank included
    std::array<TNewLetter*, 256> FLatin{};              // the same for the first codes: one read per letter
    std::vector<TNewLetter*> FLetters;                  // in the order of the letter list
    std::vector<TDXSurfaceForTextureIm*> FTextures;     // one reference each
    std::vector<TDXSurfaceForTextureIm*> FLetterRefs;   // the reference each letter's fetch took
    std::vector<std::string> FFiles;
    float FLineHeight = 0;
};

class TNewFont : public TSuperXalObject {
    XAL_CLASS(TNewFont, TSuperXalObject)
public:
    virtual TLetterContainer* GetLetterContainer() const { return nullptr; }
};

class TBasicFont : public TNewFont {
    XAL_CLASS(TBasicFont, TNewFont)
public:
    TLetterContainer* GetLetterContainer() const override { return LetterContainer; }
    TLetterContainer* LetterContainer = nullptr;  // not owned: a named font
};
