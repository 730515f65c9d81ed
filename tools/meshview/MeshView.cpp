// Draws one mesh the way the game does and saves the frame:
//     meshview [--backend=gl|null] [--mode=640x480] NAME [--phase=P] [--shot=mesh.tga]
//     meshview [--backend=gl|null] --ase FILE [--frame=N] [--shot=fig.tga]
// NAME is a mesh's data name ("Data\XFiles3\Demo\Figurine"): its container comes from the
// level-of-detail dictionary, the frame at phase P (0 to 1) from its asset, and the frame's
// parts go through a carrier into render layers. With --ase, frame N of an ASE file (a path
// on disk) is generated and drawn through a carrier and the layers alike. The camera looks at
// the mesh's box from the front and a little above, under one white directional light.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/graphics/XalDirectXResolution.h"
#include "foundation/object/XalException.h"
#include "foundation/services/CFFlags.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Dialog.h"
#include "platform/DisplayModes.h"
#include "platform/FileSystem.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/files/DirectoryManager.h"
#include "render/core/D3DEngine_Option.h"
#include "render/core/DirectDrawSurfaceFactory.h"
#include "render/core/RenderCoreClasses.h"
#include "render/core/RenderCoreContext.h"
#include "render/core/RenderCoreSteps.h"
#include "render/core/XalD3DDeviceEncapsulor.h"
#include "render/core/XalDirectX8Init.h"
#include "render/core/geometry/VideoManagors.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/core/layers/CalqueIM.h"
#include "render/core/renderstate/Presets.h"
#include "render/core/textures/DisplayCritereTexture.h"
#include "render/core/textures/TextureManagor.h"
#include "render/core/textures/XalFileLoaderB16.h"
#include "render/scene/RenderSceneClasses.h"
#include "render/scene/ase/ASEGenerate.h"
#include "render/scene/ase/ASEMeshParts.h"
#include "render/scene/ase/ASEParse.h"
#include "render/scene/ase/MemASE.h"
#include "render/scene/mesh/MeshDisplayCommand.h"
#include "render/scene/mesh/MeshForXFile.h"
#include "render/scene/mesh/PorteXalRepereXalXFile.h"
#include "render/scene/mesh/XalXFile.h"
#include "render/scene/mesh/ScaleXFile.h"
#include "render/scene/meshcache/LodContainer.h"
#include "render/scene/meshcache/MeshCacheContext.h"
#include "render/scene/meshcache/NewXalXFile.h"
#include "tools/common/ToolDataRoot.h"
#include "tools/common/ToolOptions.h"
#include "tools/common/ToolOutput.h"
#include "game/startup/DataLanguageImports.h"

namespace {

// The slots Run passes to SetTransform for the camera, both filled before the layers are rendered.
constexpr uint32_t kTsView = 2, kTsProjection = 3;

// Filled by ParseArgs and only read after that. The values here are the defaults for options that
// are not given.
struct TOptions {
    std::string Backend = "gl";
    std::string Mode = "640x480x32";
    std::string Name, Ase, Shot;
    // Another data root than the build's (tests give a copy, so generated files stay out of the
    // checkout).
    std::string Data;
    float Phase = 0;
    int Frame = 0;
};

// -1 when the run goes on, else the exit status.
int ParseArgs(int argc, char** argv, TOptions& o) {
    TToolOptions args("meshview", "[options] NAME | [options] --ase FILE",
                      "Draws one mesh the way the game does (a data name, or a frame of an ASE file) and saves "
                      "the picture.");
    args.Choice("--backend", o.Backend, {"gl", "null"}, "the device backend (default gl)");
    args.Text("--mode", o.Mode, "WxHxB", "the display mode (default 640x480x32)");
    args.Real("--phase", o.Phase, 0, 1, "P", "the animation phase of NAME, 0 to 1 (default 0)");
    args.Text("--ase", o.Ase, "FILE", "draw a frame of this ASE file on disk instead of NAME");
    // The upper bound limits the option only. How many frames the file has is not known until it
    // has been parsed.
    args.Int("--frame", o.Frame, 0, 100000, "N", "the frame of the ASE file (default 0)");
    args.Text("--shot", o.Shot, "FILE.tga", "save the picture as a Targa (a relative name below the per-user data folder)");
    args.Data(o.Data, "a copy of the build's data tree in the user's cache");
    args.Positional("NAME", o.Name, false);
    if (const int status = args.Parse(argc, argv); status >= 0) return status;
    // The two tests are equal when both names are missing and when both are given, so one
    // comparison refuses both cases and lets exactly one source through.
    if (o.Name.empty() == o.Ase.empty()) return args.Error("give a mesh NAME or --ase FILE (one of them)");
    // Resolved once here, so the rest of the run uses the final path; Run takes an empty one to
    // mean that no picture is to be saved.
    o.Shot = ToolOutputPath(o.Shot);
    return -1;
}

// Lit, textured, depth-tested parts seen from both sides: parts whose kind has no preset of
// their own in this viewer take it.
class TMeshViewPreset : public TXalD3DRenderStateUseSubMode {
public:
    void DeclareSubModes() override {
        // The base class declares its sub-modes first, so the choices that follow are made on top
        // of them.
        TXalD3DRenderStateUseSubMode::DeclareSubModes();
        Choose<TTexture1SubMode_Modulate2X>(TFamily::Texture1);
        Choose<TAlphaSubMode_Non>(TFamily::Alpha);
        Choose<TLightSubMode_Diffuse>(TFamily::Light);
        Choose<TShadeSubMode_Gouraud>(TFamily::Shade);
        Choose<TZClippingSubMode_LessEqual_Write>(TFamily::ZClipping);
        // No culling, so parts whose faces turn away from the camera are drawn as well.
        Choose<TCullingSubMode_Non>(TFamily::Culling);
    }
};

// The mesh is drawn in its own coordinates. Run depends on this: it places the camera from the
// mesh's box without transforming it.
struct TFixedMatrix : IIMeshMatrixProvider {
    TD3DMatrix GetMeshWorldMatrix() override { return kIdentityMatrix; }
};

// Light and light provider in one object: the provider side hands out the object itself, and the
// device side fills whatever slot index it is then given.
struct TSun : IIMeshDeviceLight, IIMeshLightProvider {
    void ApplyToDevice(int32_t index) override {
        TXalD3DDeviceEncapsulor* w = D3DDeviceEncapsulor();
        // Without a device wrapper there is nothing to light, and the call does nothing.
        if (!w) return;
        platform::TDeviceLight l;
        l.Type = 3;
        l.Diffuse = {1, 1, 1, 1};
        // The ambient share keeps faces turned away from the light from going black.
        l.Ambient = {0.35f, 0.35f, 0.35f, 1};
        l.Direction = {-0.4f, -0.5f, 0.75f};
        w->SetLight(index, &l);
        w->LightEnable(index, true);
    }
    // Hands out a pointer to this object without passing ownership, so the light must outlive
    // whoever asked for it.
    void GetMeshLights(std::vector<IIMeshDeviceLight*>& lights) override { lights.push_back(this); }
};

// Copies element by element with rows and columns kept as they are; nothing is transposed.
platform::TDeviceMatrix ToDevice(const TD3DMatrix& m) {
    platform::TDeviceMatrix d;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) d.M[r][c] = m.m[r][c];
    return d;
}

// Left-handed, row vectors: the view from `eye` towards `at`, y up in the picture.
TD3DMatrix LookAt(TD3DVector eye, TD3DVector at, TD3DVector up) {
    auto sub = [](TD3DVector a, TD3DVector b) { return TD3DVector{a.x - b.x, a.y - b.y, a.z - b.z}; };
    auto dot = [](TD3DVector a, TD3DVector b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    auto cross = [](TD3DVector a, TD3DVector b) {
        return TD3DVector{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    };
    auto norm = [&](TD3DVector a) {
        const float l = std::sqrt(dot(a, a));
        // A vector of no length is returned unchanged, which avoids a division by zero.
        return l > 0 ? TD3DVector{a.x / l, a.y / l, a.z / l} : a;
    };
    // `up` must not be parallel to the view, or x and y become zero and the matrix flattens the
    // picture. With the eye at (0, -5, 0), the target at the origin and up (0, 0, 1), z is (0, 1,
    // 0), x is (-1, 0, 0) and y is (0, 0, 1). y needs no scaling, being the product of two unit
    // vectors at right angles.
    const TD3DVector z = norm(sub(at, eye)), x = norm(cross(up, z)), y = cross(z, x);
    TD3DMatrix m = kIdentityMatrix;
    // The axes stand in the columns because points are row vectors multiplied from the left.
    m.m[0][0] = x.x, m.m[1][0] = x.y, m.m[2][0] = x.z;
    m.m[0][1] = y.x, m.m[1][1] = y.y, m.m[2][1] = y.z;
    m.m[0][2] = z.x, m.m[1][2] = z.y, m.m[2][2] = z.z;
    // The last row moves the eye to the origin. In the example above its third entry is 5: the
    // target lies 5 units in front of the camera.
    m.m[3][0] = -dot(x, eye), m.m[3][1] = -dot(y, eye), m.m[3][2] = -dot(z, eye);
    return m;
}

// Maps depth zn to 0 and zf to 1 after the division by w, which receives the view depth through
// m[2][3]. With zn = 1 and zf = 5 the two depth terms are 1.25 and -1.25: depth 1 gives 0, and
// depth 5 gives (6.25 - 1.25) / 5 = 1. zn and zf must differ.
TD3DMatrix Perspective(float fovY, float aspectWOverH, float zn, float zf) {
    // The angle is the vertical one, and the width follows from the aspect: at 640 by 480 xs is
    // three quarters of ys, so a square stays square in the picture.
    const float ys = 1.0f / std::tan(fovY / 2), xs = ys / aspectWOverH;
    TD3DMatrix m{};
    m.m[0][0] = xs;
    m.m[1][1] = ys;
    m.m[2][2] = zf / (zf - zn);
    m.m[2][3] = 1;
    m.m[3][2] = -zn * zf / (zf - zn);
    return m;
}

bool WriteTarga(const std::string& path, uint32_t w, uint32_t h, const platform::TLockedRect& lr, uint32_t format) {
    std::ofstream out(path, std::ios::binary);
    if (!out) return false;
    uint8_t header[18] = {};
    // Uncompressed true-colour pixels; the header fields left at zero mean no identification text
    // and no colour map.
    header[2] = 2;
    // Sizes are stored low byte first: 640 is 0x0280 and becomes 0x80, 0x02.
    header[12] = uint8_t(w & 0xFF), header[13] = uint8_t(w >> 8);
    header[14] = uint8_t(h & 0xFF), header[15] = uint8_t(h >> 8);
    header[16] = 32;
    header[17] = 0x28;  // top-left origin, 8 alpha bits
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    std::vector<uint8_t> row(size_t(w) * 4);
    for (uint32_t y = 0; y < h; ++y) {
        // Rows are found by the surface's pitch, which may be larger than the visible width needs,
        // while the rows written to the file are packed tight.
        const uint8_t* src = static_cast<const uint8_t*>(lr.Bits) + size_t(y) * size_t(lr.Pitch);
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t c = 0;
            // This format has two bytes a pixel; any other is read as four.
            if (format == platform::kFmtR5G6B5) {
                uint16_t p;
                std::memcpy(&p, src + x * 2, 2);
                // Each field moves to the top of its own byte and the low bits stay zero, so
                // white, 0xFFFF, becomes 0xFFF8FCF8 and not full white.
                c = 0xFF000000u | uint32_t((p >> 11) & 0x1F) << 19 | uint32_t((p >> 5) & 0x3F) << 10 | uint32_t(p & 0x1F) << 3;
            } else {
                std::memcpy(&c, src + x * 4, 4);
                // The top byte is overwritten, so the saved picture is opaque whatever the back
                // buffer holds there.
                c |= 0xFF000000u;
            }
            std::memcpy(&row[size_t(x) * 4], &c, 4);
        }
        out.write(reinterpret_cast<const char*>(row.data()), std::streamsize(row.size()));
    }
    return bool(out);
}

// Copies the back buffer to an image surface, which can be locked for reading, and writes the
// picture from that. A failing step leaves ok false, and the surfaces obtained up to then are
// still released.
bool SaveShot(TXalDirectX8Init* init, const std::string& path) {
    platform::IDevice* d = init->XalDirectX8ApplicationInstance()->Device();
    platform::TDeviceSurface* back = nullptr;
    if (d->GetBackBuffer(0, back) != platform::kDeviceOk) return false;
    // Kept by value, so the size is still at hand for the message after the surface has been
    // released.
    const platform::TSurfaceDesc desc = back->GetDesc();
    platform::TDeviceSurface* image = nullptr;
    bool ok = false;
    if (d->CreateImageSurface(desc.Width, desc.Height, desc.Format, image) == platform::kDeviceOk &&
        d->CopyRects(back, nullptr, 0, image, nullptr) == platform::kDeviceOk) {
        platform::TLockedRect lr;
        if (image->LockRect(lr, nullptr, platform::kLockReadOnly) == platform::kDeviceOk) {
            ok = WriteTarga(path, desc.Width, desc.Height, lr, desc.Format);
            image->UnlockRect();
        }
    }
    // Null when the image surface could not be created; the back buffer was obtained by this point
    // and is released in either case.
    if (image) image->Release();
    back->Release();
    if (ok) std::printf("saved %s (%ux%u)\n", path.c_str(), desc.Width, desc.Height);
    return ok;
}

// Frame N of an ASE file on disk, generated and prepared as the mesh cache does it.
TXalXFile* GenerateFrame(const std::string& given, int frame) {
    // Found without regard to case, as data names are; a file of the checkout's data tree is the
    // same data name in the tree the tool reads.
    std::string file = platform::ResolvePath(std::filesystem::absolute(given).lexically_normal().string());
    TASEFrameRequest request;
    request.SourcePath = file;
    // Textures are looked up beside the source by data name when the file lies in the data tree.
    TDirectoryManager* dm = DirectoryManager();
    const std::string checkout = std::filesystem::path(TDirectoryManager::BuildDataRoot()).lexically_normal().string();
    // Three cases. A file below the tool's data root keeps only its data name. One below the
    // build's data tree is exchanged for the file of the same name under the tool's root, and that
    // copy is the one parsed. Any other file keeps its full path as its source name.
    if (dm && dm->IsUnderRoot(file)) {
        request.SourcePath = dm->CutRoot(file);
    } else if (dm && !checkout.empty() && file.rfind(checkout, 0) == 0) {
        request.SourcePath = file.substr(checkout.size());
        // Data names use backslashes, while the path on disk takes the slashes put back on the
        // next line.
        std::replace(request.SourcePath.begin(), request.SourcePath.end(), '/', '\\');
        file = platform::ResolvePath(dm->GetRoot() + platform::ToSlashes(request.SourcePath));
    }
    TMemASE* model = ParseASEFile(file);
    TD3DMatrix local = kIdentityMatrix;
    auto* corrector = XalNew<ZIDMeshForXFile_TileCorrector_Brutal>();
    std::vector<ZIDMeshForXFile*> parts;
    std::vector<TXFileMaterial*> materials;
    try {
        // The generator lives inside the try, so it is gone before the model it was made from is
        // freed, on success and on error.
        std::unique_ptr<TXalXFileGenerator_FromASE> generator = PrepareASEFrame(*model, frame, request, local);
        generator->BuildMeshParts(parts, materials, corrector);
    } catch (...) {
        // Until the mesh takes them over, the parts belong to this function, so a failed
        // generation has to free them one by one together with the materials, the corrector and
        // the model.
        for (ZIDMeshForXFile* p : parts) XalFree(p);
        for (TXFileMaterial* m : materials) XalFree(m);
        XalFree(corrector);
        XalFree(model);
        throw;
    }
    // Only the parts go on into the mesh; what helped to build them is freed here.
    for (TXFileMaterial* m : materials) XalFree(m);
    XalFree(corrector);
    XalFree(model);
    auto* mesh = XalNew<TXalXFile>();
    // The reference returned to the caller, who gives it back with ReleaseRef.
    mesh->AddRef();
    mesh->SetParts(std::move(parts), local);
    mesh->PrepareForDisplay(request.SourcePath);
    return mesh;
}

int Run(const TOptions& o) {
    StartDirectX8Init(o.Backend);
    TXalDirectX8Init* init = XalDirectX8Init();
    platform::TDisplayMode mode;
    if (!platform::ParseModeText(o.Mode, mode)) {
        std::fprintf(stderr, "meshview: bad mode %s\n", o.Mode.c_str());
        return 2;
    }
    init->ChangeMode(mode.Width, mode.Height, mode.BitDepth, true, true);
    TXalDirectX8ApplicationInstance* instance = init->XalDirectX8ApplicationInstance();
    // Tested before any object below is made, so this return has nothing of its own to free; main
    // releases the graphics start-up.
    if (!instance || !instance->Device()) {
        std::printf("no device\n");
        return 1;
    }
    auto* options = XalNew<TD3DEngine_Option>();
    auto* w = XalNew<TXalD3DDeviceEncapsulor>();
    CreateSurfaceFactories();
    CreateVertexClassesAndTypes();
    auto* vbm = XalNew<TVBVideoManagor>();
    auto* ibm = XalNew<TIBVideoManagor>();
    auto* presetDico = XalNew<TXalD3DRenderStateUseSubModeDico>(1024);
    auto* grouper = XalNew<TSubModeMegaGrouper_Kardun>();
    grouper->TestDeviceCaps(platform::TDeviceCaps{}, "Device");
    auto* preset = XalNew<TMeshViewPreset>();
    preset->Init();
    // 64 << 20 is 67108864; it is set before the texture manager is made.
    instance->TextureMemoryToUse = 64 << 20;
    auto* textures = XalNew<TTextureManagor>();
    auto* textureDico = XalNew<TDXSurfaceForTextureImDico>();
    TMultiCalqueIMArray* layers = CreateMultiCalqueIMArray(nullptr, "MeshView", 0, 1, 1);
    TFixedMatrix matrix;
    TSun sun;
    // The carrier is handed the addresses of two locals and the layers, so it has to be freed
    // before the layers go and before this function returns.
    auto* carrier = XalNew<TPorteXalRepere_XalXFile>(&matrix, &sun, layers);

    int rc = 0;
    // Exactly one of these two gets set, as ParseArgs lets one source through. Both start as null,
    // so the clean-up can tell what was taken even when the load throws.
    TNewXalXFile_LodContainer* container = nullptr;
    TXalXFile* generated = nullptr;
    try {
        TXalXFile* mesh = nullptr;
        if (!o.Ase.empty()) {
            generated = GenerateFrame(o.Ase, o.Frame);
            mesh = generated;
            std::printf("%s frame %d: %d parts\n", o.Ase.c_str(), o.Frame, mesh->GetMeshCount());
        } else {
            container = TNewXalXFile_LodContainer_Dico::Global()->GetContainer(o.Name);
            container->AddRef();
            // The second reference is for display; the two are given back in the opposite order at
            // the end.
            container->AddDisplayRef();
            TNewXalXFile* asset = container->GetXFile();
            mesh = asset->GetXFileAtPhase(o.Phase);
            std::printf("%s: %d frames, phase %g: %d parts\n", o.Name.c_str(), asset->GetFrameCount(), o.Phase,
                        mesh ? mesh->GetMeshCount() : 0);
        }
        // Thrown inside the try, so a missing or empty mesh goes through the same clean-up as a
        // drawn one.
        if (!mesh || mesh->GetMeshCount() == 0)
            throw EXalError("no mesh " + (o.Ase.empty() ? o.Name : o.Ase) + " in the data root " + DirectoryManager()->GetRoot());
        for (int32_t i = 0; i < mesh->GetMeshCount(); ++i)
            if (ZIDMeshForXFile* p = mesh->GetMesh(i); p && !p->GetRenderState()) {
                // Only parts without a render state get the viewer's preset. Their own textures
                // are passed back in unchanged, so just the state is new.
                p->RenderStateUseSubMode = preset;
                p->SetDisplayResources(p->GetTexture(), p->GetEnvTexture(), preset);
            }
        carrier->SetXFileWithUserDatum(mesh, 0);
        carrier->SetVisible(true);

        // The camera: in front of the box (the engine's y axis points away from the viewer
        // once sources are mirrored), a little above, the whole box in view.
        const TD3DVector lo = mesh->Published_BoundingBoxMinPoint, hi = mesh->Published_BoundingBoxMaxPoint;
        const TD3DVector centre{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
        // Half the box's diagonal, the radius of a ball around the whole mesh. The lower bound
        // keeps the distance and the clip planes above zero for a box without size.
        const float radius = std::max(0.01f, 0.5f * std::sqrt((hi.x - lo.x) * (hi.x - lo.x) + (hi.y - lo.y) * (hi.y - lo.y) +
                                                            (hi.z - lo.z) * (hi.z - lo.z)));
        // The ball just fits a view of half angle 0.4, half the 0.8 given to Perspective, at
        // radius / sin(0.4); the factor leaves a tenth to spare. A box of 2 by 2 by 1 has a
        // diagonal of 3 and a radius of 1.5, so the eye stands about 4.24 away.
        const float distance = radius / std::sin(0.4f) * 1.1f;
        // The two factors form nearly a unit vector (0.8836 + 0.1156 = 0.9992), so the eye really
        // is about `distance` away from the centre.
        const TD3DVector eye{centre.x, centre.y - distance * 0.94f, centre.z + distance * 0.34f};
        w->SetTransform(kTsView, ToDevice(LookAt(eye, centre, {0, 0, 1})));
        // The clip planes follow the distance, so tiny and huge meshes both fit: the ball reaches
        // from about 0.65 to 1.35 times the distance, well within 0.05 to 4.
        w->SetTransform(kTsProjection, ToDevice(Perspective(0.8f, float(mode.Width) / float(mode.Height),
                                                            distance * 0.05f, distance * 4)));

        w->BeginScene();
        // The texture and buffer managers open their frame before the layers render, since drawing
        // goes through them.
        textures->BeginFrame();
        vbm->BeginFrame();
        ibm->BeginFrame();
        instance->Device()->Clear(0, nullptr, platform::kClearTarget | platform::kClearZBuffer, 0xFF405060u, 1.0f, 0);
        layers->Render();
        textures->EndFrame();
        w->EndScene();
        std::printf("frame: %d draws, %d triangles\n", int(w->NbDrawPrimitiveCalled), int(w->NbTriangleDrawed));
        // Saved before the frame is presented, because the back buffer's content cannot be relied
        // on afterwards. A failed save sets the status but the frame is still shown.
        if (!o.Shot.empty() && !SaveShot(init, o.Shot)) rc = 1;
        init->PresentFrame();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "meshview: %s\n", e.what());
        rc = 1;
    }
    // From here on the clean-up serves success and error alike. The carrier goes first, since it
    // refers to the mesh, the layers, the matrix and the sun; then the mesh's references are given
    // back, and after them the cache that held the container.
    XalFree(carrier);
    if (generated) generated->ReleaseRef();
    if (container) {
        container->ReleaseDisplayRef();
        container->ReleaseRef();
    }
    XalFree(MeshCache().ContainerDico);
    XalFree(MeshCache().AssetDico);
    XalFree(MeshCache().ContainerManagor);
    XalFree(layers);
    XalFree(textureDico);
    XalFree(textures);
    // One loader per kind, freed after the texture manager and before the presets.
    for (int k = 0; k < TXalFileLoaderB16::kKindCount; ++k) XalFree(RenderCore().TextureLoaders[k]);
    XalFree(preset);
    XalFree(grouper);
    XalFree(presetDico);
    TDisplayCritereDXSurfaceForTextureIM::ReleaseDefaultCriteres();
    TDisplayCritereIMMaterial::ReleaseNoMaterialCritere();
    XalFree(ibm);
    XalFree(vbm);
    // The vertex types go after both buffer managers, and the device wrapper after all that was
    // made on top of it.
    ReleaseVertexClassesAndTypes();
    ReleaseSurfaceFactories();
    XalFree(w);
    XalFree(options);
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    // The data language's slots of the foundation's import table, as the game fills them.
    const TDataLanguageImports dataLanguage;
    TOptions o;
    // Help and wrong options end the run here, before a data root is looked for or any global
    // object is made.
    if (const int status = ParseArgs(argc, argv, o); status >= 0) return status;
    std::string error;
    const std::string root = ToolDataRoot(o.Data, error);
    if (root.empty()) {
        std::fprintf(stderr, "meshview: %s\n", error.c_str());
        return 1;
    }
    // Line buffering makes each finished line appear at once, so the report keeps its place among
    // messages on the error stream.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    platform::SetDebugOutputOn(true);
    RegisterDataLanguageClasses();
    RegisterRenderCoreClasses();
    RegisterRenderSceneClasses();
    // Null when flags exist already, so the free at the end touches only flags made here.
    auto* flags = CFFlags() ? nullptr : XalNew<TCFFlags>();
    auto* db = XalNew<TQDLDatabase>();
    TDirectoryManager::CreateOnRoot(root);
    CreateDataSourceSingletons();
    // The meshes' scales, as the game has them: a mesh cache made without them would be taken
    // by the game as made with them.
    BuildScaleTable();
    // A box the run raised (a missing mesh or texture) was answered by policy without a
    // person: the picture is not the one asked for.
    const uint64_t errorsBefore = platform::ErrorDialogsShown();
    int rc;
    try {
        rc = Run(o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "meshview: %s\n", e.what());
        rc = 1;
    }
    // Checked only after a run that succeeded so far: a failed one has its status and its message
    // already.
    if (rc == 0 && platform::ErrorDialogsShown() != errorsBefore) {
        std::fprintf(stderr, "meshview: %s was not drawn as asked (the message above says why)\n",
                     o.Ase.empty() ? o.Name.c_str() : o.Ase.c_str());
        rc = 1;
    }
    // Run has given back its own objects by now; what is left goes from the graphics start-up down
    // to the database and the flags.
    ReleaseDirectX8Init();
    ReleaseScaleTable();
    XalFree(db);
    XalFree(flags);
    return rc;
}
