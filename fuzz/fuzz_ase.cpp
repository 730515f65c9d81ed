// fuzz-libs: xal_render_scene xal_render_core xal_app xal_qdl xal_foundation xal_platform
// The mesh source parser on arbitrary bytes: a model or EASEParseError, nothing else; a model
// answers its lookups and its node transforms, and its first two frames are generated (faces
// that name vertices the mesh lacks: EASEGenerationError). Seed corpus: fuzz/corpus/ase (the demo meshes);
// dictionary: fuzz/ase.dict (the format's keywords).
// Differential: the hand-written scanner and the grammar take the same texts and keep the same
// lines, properties and values; a difference aborts.
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <vector>

#include "render/scene/ase/ASEGenerate.h"
#include "render/scene/ase/ASEParse.h"
#include "render/scene/ase/MemASE.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<TASEEntry> scanned;
    const bool scannedOk = ScanASEEntries(text, scanned);
    try {
        const std::vector<TASEEntry> parsed = ParseASEEntriesWithGrammar(text, "fuzz.ASE");
        if (!scannedOk || !SameASEEntries(scanned, parsed)) std::abort();
    } catch (const EASEParseError&) {
        if (scannedOk) std::abort();
    }
    try {
        TMemASE* m = ParseASEText(text, "fuzz.ASE");
        for (int i = 0; i < m->GeomObjectList->GetCount(); ++i) {
            auto* o = static_cast<TMemASEGeomObject*>(m->GeomObjectList->GetItem(i));
            (void)o->GetNodeTransform(m, 160);
            (void)m->FindGeomObject(o->NodeParent);
        }
        for (int i = 0; i < m->groupList->GetCount(); ++i)
            (void)static_cast<TMemASEGroup*>(m->groupList->GetItem(i))->GetNodeTransform(m, 160);
        for (int frame = 0; frame < 2; ++frame) {
            try {
                TASEFrameRequest request;
                request.SourcePath = "fuzz.ASE";
                TD3DMatrix local;
                (void)PrepareASEFrame(*m, frame, request, local)->FaceCount();
            } catch (const EASEGenerationError&) {
            }
        }
        XalFree(m);
    } catch (const EASEParseError&) {
    }
    return 0;
}
