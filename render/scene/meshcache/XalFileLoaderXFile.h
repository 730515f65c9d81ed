#pragma once
// The loader kinds of the mesh cache. A mesh is generated from its ASE source (or from a model
// pre-parsed by the export plug-in) into a KVO2 file in a folder of the texture grouper's
// choice; parsed ASE files are cached on their own in "zzGenInter" beside the source.

#include <string>

#include "qdl/loading/XalFileLoaderQDL.h"

class TNamerXalXFile;
class TNewXalXFile;
class TXalMemoryStream;

// One mesh load: the mesh's name record gives the source and KVO2 paths.
class TNewXalFileLoaderXFile : public TNewXalFileLoader {
    XAL_CLASS(TNewXalFileLoaderXFile, TNewXalFileLoader)
public:
    TNewXalFileLoaderXFile() = default;
    // Takes a copy of the namer.
    explicit TNewXalFileLoaderXFile(const TNamerXalXFile* namer);
    void ReleaseResources() override;

    TNamerXalXFile* Namer = nullptr;  // owned
    // Generations made for this request: one is enough (a file that cannot be written or read
    // back stays rejected, generating again would loop).
    int32_t Generations = 0;
};

class TXalFileLoaderXFile : public TXalFileLoader {
    XAL_CLASS(TXalFileLoaderXFile, TXalFileLoader)
public:
    static TXalFileLoaderXFile* Global();  // made on first use
    void RegisterVarGlobal() override;
    void ReleaseResources() override;

    TNewXalFileLoader* CreateLoaderJob() override { return XalNew<TNewXalFileLoaderXFile>(); }
    std::string GetSourceExtension() const override { return "ase"; }
    std::string GetGeneratedExtension() const override { return "KVO2"; }
    std::string GetGeneratedFolderName() const override;
    // The data language's tag followed by the generator's: a new binary form or a new
    // generator makes every mesh cache stale.
    std::string GetVersionTag() const override;
    std::string GetDefaultFileName() const override { return "Data\\XFiles\\Default\\Default.ASE"; }
    // A mesh job's paths come from its name record; other names follow the base rule.
    std::string GetSourceFileName(const std::string& name) const override;
    std::string GetGeneratedFileName(const std::string& name) const override;
    void Load(const std::string& name, TNewXalFileLoader* job, bool sourceInMemory = false) override;

    // The base path of a source, in the excluded folders' "zzGen_999" when the excluder is on.
    std::string GetMeshGeneratedPath(const std::string& name) const;
    // Its existence marker: the base path followed by ".exist".
    std::string GetExistMarkerName(const std::string& name) const { return GetMeshGeneratedPath(name) + ".exist"; }

    // The mesh asset of a prepared job (see the cache's loading rules); the caller holds one
    // reference on it. EXalError when no asset can be had.
    TNewXalXFile* LoadXFile(TNewXalFileLoaderXFile* job, bool checkDependencies);
    // Post-processes the freshly built asset and writes its KVO2, info and dependency files.
    void SaveGenerated(TNewXalXFile* asset, TNewXalFileLoaderXFile* job, bool intermediateRegenerated);

private:
    // The name record of the job that Load prepares, while it prepares it.
    const TNamerXalXFile* FPreparing = nullptr;
};

// The asset a KVO2 image holds, read as the cache reads it (the seal checked, the stream read
// and resolved, what the asset does not keep released); nil, with one debug message, when the
// image is damaged, of the older format, or holds no sound asset. Nothing of a rejected image
// stays behind. The caller holds the asset (no reference taken).
TNewXalXFile* ReadKvo2Image(const TXalMemoryStream* image, const std::string& generatedPath);

// Used in place of the ASE kind when the export plug-in's pre-parsed model exists.
class TXalFileLoaderXFilePlugIn : public TXalFileLoaderXFile {
    XAL_CLASS(TXalFileLoaderXFilePlugIn, TXalFileLoaderXFile)
public:
    static TXalFileLoaderXFilePlugIn* Global();  // made on first use
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    std::string GetSourceExtension() const override { return "ASE2qdlbin"; }
};

// Data-language files whose binaries lie in "zzGenInter".
class TXalFileLoaderQDL_ZZGenInter : public TXalFileLoaderQDL {
    XAL_CLASS(TXalFileLoaderQDL_ZZGenInter, TXalFileLoaderQDL)
public:
    static TXalFileLoaderQDL_ZZGenInter* Global();  // made on first use
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    std::string GetGeneratedFolderName() const override { return "zzGenInter"; }
};

// The job of a parsed ASE file: tells whether it wrote the parse's cache.
class TNewXalFileLoader_AseToQDL : public TNewXalFileLoaderQDL {
    XAL_CLASS(TNewXalFileLoader_AseToQDL, TNewXalFileLoaderQDL)
public:
    bool Regenerated = false;
};

// ASE files parsed into their in-memory model, cached as "@qdlbin" in "zzGenInter".
class TXalFileLoader_AseToQDL : public TXalFileLoaderQDL_ZZGenInter {
    XAL_CLASS(TXalFileLoader_AseToQDL, TXalFileLoaderQDL_ZZGenInter)
public:
    static TXalFileLoader_AseToQDL* Global();  // made on first use
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    TNewXalFileLoaderQDL* CreateJob() override { return XalNew<TNewXalFileLoader_AseToQDL>(); }
    std::string GetSourceExtension() const override { return "ase"; }
    std::string GetGeneratedExtension() const override { return "@qdlbin"; }
    std::string GetGeneratedFileName(const std::string& name) const override {
        return GetGeneratedPath(name) + ".@qdlbin";
    }
    // The base data-language tag as such, then the parser's own.
    std::string GetVersionTag() const override { return "35 QMR8 QMR"; }
    bool WantsBinTxtDump() const override { return false; }
    bool ChecksDependencies() const override { return false; }
    void LoadFromSource(TNewXalFileLoaderQDL* job) override;

protected:
    // The ASE parsed into one model; EASEParseError names file and line when it does not parse.
    TQDLLoadInstance* ParseSource(const std::string& name) override;
};

// The plain data-language kind used to read pre-parsed models.
class TXalFileLoaderQDL_Special : public TXalFileLoaderQDL {
    XAL_CLASS(TXalFileLoaderQDL_Special, TXalFileLoaderQDL)
public:
    static TXalFileLoaderQDL_Special* Global();  // made on first use
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
};
