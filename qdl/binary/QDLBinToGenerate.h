#pragma once
// The generated-binary side of the data-language cache: what a loaded text file writes as its
// binary, and what a cached binary reads back into a load instance.
//
// The loader kind plugs in at two points:
//   - after parsing a source (its regeneration phase): a TQDLBinToGenerate made with the job's
//     data, whose Run answers the binary to store as the generated file (nil when the file must
//     not be cached: a reference of it failed, or it defines semantic groups, which the binary
//     form does not carry, or a template whose tree holds what the form does not carry);
//   - when the stamp matches: ReadQDLBinIntoInstance on the generated file's data (after its
//     header and decompression), then the load instance resolves its references as after a parse.
//     A stale answer means: release the instance and parse the source instead.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/object/SuperXalObject.h"
#include "qdl/binary/QDLDatabaseHelperBinaireVersionNonOptim_Load.h"

class TDependencyPacket;
class TQDLDatabaseHelperBinaireVersionNonOptim_Save;
class TQDLLoadInstance;
class TXalMemoryStream;

// The objects of a loaded file that its binary holds: named and anonymous top-level objects
// (nested named ones too, as top-level records), in the order they were built.
std::vector<TSuperXalObject*> QDLBinObjectsOfInstance(const TQDLLoadInstance* instance);
// False when the file defines what the binary form does not carry (semantic groups).
bool CanCacheAsQDLBin(const TQDLLoadInstance* instance);
// The binary of a loaded file, names written relative to the namespace `ns` (empty: none);
// nil when the file cannot be cached. `writer` defaults to the program's file writer.
TXalMemoryStream* WriteQDLBinOfInstance(const TQDLLoadInstance* instance, const std::string& ns,
                                        TQDLDatabaseHelperBinaireVersionNonOptim_Save* writer = nullptr);
// Reads a binary written by WriteQDLBinOfInstance into `instance`, registering its named objects
// under `ns` (recorded from `entryFile` when given). Stale (with the reason) leaves nothing behind.
TQDLBinReadResult ReadQDLBinIntoInstance(const void* data, size_t size, TQDLLoadInstance* instance, const std::string& ns,
                                         const std::string* entryFile = nullptr);

// A pending regeneration: queued when a source was parsed, run once its references resolved.
class TQDLBinToGenerate : public TSuperXalObject {
    XAL_CLASS(TQDLBinToGenerate, TSuperXalObject)
public:
    using TStamp = std::array<uint8_t, 32>;

    TQDLBinToGenerate() = default;
    // The loader kind, folder object and dependency packet are not owned; the list of objects is
    // copied (the objects are not owned).
    TQDLBinToGenerate(TSuperXalObject* loaderKind, TSuperXalObject* folder, TDependencyPacket* dependencies,
                      std::vector<TSuperXalObject*> objects, int32_t loaderValue, const TStamp& stamp,
                      std::string generatedName, std::string sourceName);

    // The binary to write as the generated file (the caller's), or nil when nothing may be
    // written: `referenceFailed` (a reference of the source could not be resolved) or a file
    // the binary form cannot carry.
    virtual TXalMemoryStream* Run(TQDLLoadInstance* instance, const std::string& ns, bool referenceFailed = false);

    TSuperXalObject* LoaderKind = nullptr;
    TSuperXalObject* Folder = nullptr;
    TDependencyPacket* Dependencies = nullptr;
    std::vector<TSuperXalObject*> Objects;
    int32_t LoaderValue = 0;
    TStamp Stamp{};
    std::string GeneratedName;
    std::string SourceName;
};

// For a source that defined no top-level object: its binary is the empty one.
class TQDLBinToGenerate_Vide : public TQDLBinToGenerate {
    XAL_CLASS(TQDLBinToGenerate_Vide, TQDLBinToGenerate)
public:
    using TQDLBinToGenerate::TQDLBinToGenerate;
};
