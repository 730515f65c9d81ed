/*
 * Registers the tiled-bitmap loader and does the work for pictures whose sides are not powers of
 * two. LoadSource lets the base read the picture, puts a padded image in its place in the job and
 * notes the source size there; Generate then builds the one-level container from that image and
 * derives the picture's rectangle from the noted size. Both loaders are reached through slots of
 * the render scene context, filled by RegisterVarGlobal and emptied on release.
 */
#include "render/scene/arena/XalFileLoaderB16NonCarre.h"

#include <filesystem>

#include "foundation/services/CFFlags.h"
#include "foundation/services/XalLogger.h"
#include "platform/FileSystem.h"
#include "qdl/loading/LoaderFiles.h"
#include "render/core/images/SuperDXSurface.h"
#include "render/core/images/Targa.h"
#include "render/scene/RenderSceneContext.h"

XAL_IMPLEMENT_CLASS(TXalFileLoaderBMPCarrelage)
XAL_IMPLEMENT_CLASS(TNewXalFileLoaderB16NonCarre)
XAL_IMPLEMENT_CLASS(TXalFileLoaderB16NonCarre)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMipMapDXSurfaceContainerNonCarre)

void TMipMapDXSurfaceContainerNonCarre::BindProperties(TPropertyBinder<TMipMapDXSurfaceContainerNonCarre>& b) {
    using C = TMipMapDXSurfaceContainerNonCarre;
    b.prop("OriginalWidth", &C::OriginalWidth);
    b.prop("OriginalHeight", &C::OriginalHeight);
    b.prop("UseableX", &C::UseableX);
    b.prop("UseableY", &C::UseableY);
    b.prop("UseableWidth", &C::UseableWidth);
    b.prop("UseableHeight", &C::UseableHeight);
}

TXalFileLoaderBMPCarrelage* TXalFileLoaderBMPCarrelage::Global() { return RenderScene().BMPCarrelageLoader; }
void TXalFileLoaderBMPCarrelage::RegisterVarGlobal() { RenderScene().BMPCarrelageLoader = this; }
void TXalFileLoaderBMPCarrelage::ReleaseResources() {
    // The slot is emptied only if it still holds this instance, so releasing an older loader
    // leaves a newer one registered.
    if (RenderScene().BMPCarrelageLoader == this) RenderScene().BMPCarrelageLoader = nullptr;
    TXalFileLoader::ReleaseResources();
}

TXalFileLoaderB16NonCarre* TXalFileLoaderB16NonCarre::Global() { return RenderScene().NonCarreLoader; }
// Not in the texture kinds' slots: the colour kind keeps its own instance there.
void TXalFileLoaderB16NonCarre::RegisterVarGlobal() { RenderScene().NonCarreLoader = this; }
void TXalFileLoaderB16NonCarre::ReleaseResources() {
    if (RenderScene().NonCarreLoader == this) RenderScene().NonCarreLoader = nullptr;
    TXalFileLoaderB16::ReleaseResources();
}

std::string TXalFileLoaderB16NonCarre::GetGeneratedExtension() const {
    // The extension follows the 32-bit flag, so the two settings keep separate cache files;
    // without a flags object the 16-bit name is used.
    TCFFlags* flags = CFFlags();
    return flags && flags->FUse32Bits ? "b32nc" : "b16nc";
}

void TXalFileLoaderB16NonCarre::LoadSource(TNewXalFileLoaderB16* job) {
    TXalFileLoaderB16::LoadSource(job);
    TTarga* source = job->Targa;
    // Without a picture from the base there is nothing to pad, and the job stays as the base left
    // it.
    if (!source) return;
    const int32_t w = source->Width(), h = source->Height();
    // Each side is raised on its own: a 300x200 source gives a 512x256 image with the picture in
    // columns 0 to 299 and rows 0 to 199.
    auto* padded = TTarga::CreateSize(PowerOfTwoSide(w), PowerOfTwoSide(h));
    // Every pixel is written, the padding as transparent black: the cache and the copy never
    // carry whatever the memory held.
    for (int32_t y = 0; y < padded->Height(); ++y)
        for (int32_t x = 0; x < padded->Width(); ++x) padded->SetArgb(x, y, x < w && y < h ? source->GetArgb(x, y) : 0);
    padded->HasAlpha = source->HasAlpha;
    padded->ColorDepth = cd32bit;
    if (auto* nc = dynamic_cast<TNewXalFileLoaderB16NonCarre*>(job)) {
        nc->SourceWidth = w;
        nc->SourceHeight = h;
    }
    // The local source pointer dies here, so its size and pixels have to be taken before this; the
    // job holds the padded image from now on.
    XalFree(job->Targa);
    job->Targa = padded;
    const std::string name = GetGeneratedPath(job->RequestedName) + "$" + std::to_string(padded->Width()) + "x" +
                             std::to_string(padded->Height()) + ".TGA";
    // The copy on disk is an extra: a failure is logged and the load goes on with the image in
    // memory.
    try {
        const std::string path = LoaderGeneratedFullPath(name);
        const std::filesystem::path folder = std::filesystem::path(path).parent_path();
        if (!folder.empty()) platform::CreateFolders(folder.string());
        padded->SaveToFile(path);
    } catch (const std::exception& e) {
        SendDebugMessage("Image completee non ecrite : " + name + " (" + e.what() + ")");
    }
}

TMipMapSystemTexture* TXalFileLoaderB16NonCarre::Generate(const TTarga& targa, TNewXalFileLoader* job) {
    auto* c = XalNew<TMipMapDXSurfaceContainerNonCarre>(targa.Width(), targa.Height(), 1, kD3DFmtA8R8G8B8);
    try {
        c->Surface(0)->FromTarga(targa);
        auto* nc = dynamic_cast<TNewXalFileLoaderB16NonCarre*>(job);
        // The image received is already padded, so the true size comes from the job, or from the
        // image when the job noted none. A 300x200 source gives UseableWidth 299 and UseableHeight
        // 199.
        c->OriginalWidth = nc && nc->SourceWidth > 0 ? nc->SourceWidth : targa.Width();
        c->OriginalHeight = nc && nc->SourceHeight > 0 ? nc->SourceHeight : targa.Height();
        c->UseableX = 0;
        c->UseableY = 0;
        c->UseableWidth = c->OriginalWidth - 1;
        c->UseableHeight = c->OriginalHeight - 1;
        // Saved only after the rectangle is filled in, and not when the job used the default
        // picture.
        if (job && !job->DefaultUsed) SaveCache(c, job);
    } catch (...) {
        // Nothing else holds the container until it is returned, so a failure has to free it here.
        XalFree(c);
        throw;
    }
    return c;
}
