#pragma once
// The bitmap kind: Windows bitmaps cached as a compressed BMP image under "zzGen" (".bmp2"),
// keyed by the source's date and size, with a plain decoded copy beside the cache for
// inspection.

#include <string>

#include "qdl/loading/XalFileLoaderQDL.h"

class TXalFastBitmap;

class TNewXalFileLoaderBMP : public TNewXalFileLoader {
    XAL_CLASS(TNewXalFileLoaderBMP, TNewXalFileLoader)
public:
    void ReleaseResources() override;
    // The source bitmap, read when the cache must be rebuilt; owned until GetBitmap takes it.
    TXalFastBitmap* Bitmap = nullptr;
};

class TXalFileLoaderBMP : public TXalFileLoader {
    XAL_CLASS(TXalFileLoaderBMP, TXalFileLoader)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TXalFileLoaderBMP* Global();  // made on first use

    TNewXalFileLoader* CreateLoaderJob() override { return XalNew<TNewXalFileLoaderBMP>(); }
    std::string GetVersionTag() const override { return "3 QMR"; }
    std::string GetSourceExtension() const override { return "bmp"; }
    std::string GetGeneratedExtension() const override { return "bmp2"; }

    // The base load; when the cache must be rebuilt, the source is decoded into the job and
    // its size becomes the job's loader value. EStreamError or EBitmapError for a source that
    // cannot be read as a bitmap.
    void Load(const std::string& name, TNewXalFileLoader* job, bool sourceInMemory = false) override;
    // The bitmap of a loaded job, the caller's: the source's after the cache is rebuilt, else
    // the cached one (a damaged cache is rebuilt from the source; a missing plain copy is
    // written again).
    TXalFastBitmap* GetBitmap(TNewXalFileLoaderBMP* job);
    // Writes the cache of the job's source bitmap, reads it back through the cache and saves
    // the decoded copy beside it as ".bmp".
    void Regenerate(TNewXalFileLoaderBMP* job);
    // Up to date: the cache, and its plain copy beside it.
    bool IsUpToDate(const std::string& name) override;
    // Load, GetBitmap and ReleaseJob in one call.
    TXalFastBitmap* LoadBitmap(const std::string& name);

private:
    void ReadSource(TNewXalFileLoaderBMP* job);
    // The plain copy beside the job's cache, and its writing (a failure is logged only).
    static std::string PlainCopyPath(TNewXalFileLoaderBMP* job);
    static void SavePlainCopy(const TXalFastBitmap& bitmap, const std::string& path);
};
