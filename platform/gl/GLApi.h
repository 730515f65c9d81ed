/*
 * Holds the backend's OpenGL function pointers in one plain struct. A single macro list of type
 * and name pairs is expanded twice: once to declare the pointers as members and once, in Load, to
 * fill them by name. The pointers start null, so Load has to run with a context current and return
 * true before anything is called through the struct, HasExtension included. After that it holds
 * nothing but addresses, and a holder may keep its own copy, as the device does.
 */
#pragma once
// The OpenGL 3.3 core entry points the backend calls, fetched from the context once.

#include <GL/glcorearb.h>

namespace platform {

// An entry pairs a pointer type with the function's name less its gl prefix. For X(PFNGLCLEARPROC,
// Clear) the struct gets a member Clear of that type, and Load asks the context for "glClear". A
// new entry point needs one more entry here and no other edit, but its name must be spelled as GL
// spells it, or Load asks for the wrong function. Every line but the last needs its trailing
// backslash, or the list ends early.
#define XAL_GL_FUNCTIONS(X)                                                                                      \
    X(PFNGLVIEWPORTPROC, Viewport) X(PFNGLCLEARCOLORPROC, ClearColor) X(PFNGLCLEARDEPTHPROC, ClearDepth)        \
    X(PFNGLCLEARSTENCILPROC, ClearStencil) X(PFNGLCLEARPROC, Clear) X(PFNGLENABLEPROC, Enable)                  \
    X(PFNGLDISABLEPROC, Disable) X(PFNGLSCISSORPROC, Scissor) X(PFNGLREADBUFFERPROC, ReadBuffer)                \
    X(PFNGLPIXELSTOREIPROC, PixelStorei) X(PFNGLREADPIXELSPROC, ReadPixels) X(PFNGLFINISHPROC, Finish)          \
    X(PFNGLGETSTRINGIPROC, GetStringi) X(PFNGLGETINTEGERVPROC, GetIntegerv) X(PFNGLGENBUFFERSPROC, GenBuffers)  \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers) X(PFNGLBINDBUFFERPROC, BindBuffer) X(PFNGLBUFFERDATAPROC, BufferData) \
    X(PFNGLBUFFERSUBDATAPROC, BufferSubData) X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                       \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays) X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)             \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer) X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray) \
    X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, DisableVertexAttribArray)                                               \
    X(PFNGLDRAWELEMENTSBASEVERTEXPROC, DrawElementsBaseVertex) X(PFNGLGENTEXTURESPROC, GenTextures)             \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures) X(PFNGLBINDTEXTUREPROC, BindTexture)                             \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture) X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                 \
    X(PFNGLCOMPRESSEDTEXIMAGE2DPROC, CompressedTexImage2D) X(PFNGLTEXPARAMETERIPROC, TexParameteri)             \
    X(PFNGLTEXPARAMETERIVPROC, TexParameteriv) X(PFNGLGENSAMPLERSPROC, GenSamplers)                             \
    X(PFNGLDELETESAMPLERSPROC, DeleteSamplers) X(PFNGLBINDSAMPLERPROC, BindSampler)                             \
    X(PFNGLSAMPLERPARAMETERIPROC, SamplerParameteri) X(PFNGLSAMPLERPARAMETERFPROC, SamplerParameterf)           \
    X(PFNGLSAMPLERPARAMETERFVPROC, SamplerParameterfv) X(PFNGLCREATESHADERPROC, CreateShader)                   \
    X(PFNGLSHADERSOURCEPROC, ShaderSource) X(PFNGLCOMPILESHADERPROC, CompileShader)                             \
    X(PFNGLGETSHADERIVPROC, GetShaderiv) X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                         \
    X(PFNGLDELETESHADERPROC, DeleteShader) X(PFNGLCREATEPROGRAMPROC, CreateProgram)                             \
    X(PFNGLATTACHSHADERPROC, AttachShader) X(PFNGLLINKPROGRAMPROC, LinkProgram)                                 \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv) X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                     \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram) X(PFNGLUSEPROGRAMPROC, UseProgram)                                 \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation) X(PFNGLUNIFORM1IPROC, Uniform1i)                         \
    X(PFNGLUNIFORM1FPROC, Uniform1f) X(PFNGLUNIFORM3FVPROC, Uniform3fv) X(PFNGLUNIFORM4FVPROC, Uniform4fv)      \
    X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv) X(PFNGLBLENDFUNCPROC, BlendFunc)                             \
    X(PFNGLDEPTHFUNCPROC, DepthFunc) X(PFNGLDEPTHMASKPROC, DepthMask) X(PFNGLDEPTHRANGEPROC, DepthRange)        \
    X(PFNGLCULLFACEPROC, CullFace) X(PFNGLFRONTFACEPROC, FrontFace) X(PFNGLPOLYGONMODEPROC, PolygonMode)        \
    X(PFNGLPOLYGONOFFSETPROC, PolygonOffset) X(PFNGLPROVOKINGVERTEXPROC, ProvokingVertex)                       \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers) X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)             \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer) X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)         \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)                                                \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus) X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)  \
    X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers) X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)         \
    X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage) X(PFNGLGETTEXIMAGEPROC, GetTexImage)                   \
    X(PFNGLCOLORMASKPROC, ColorMask) X(PFNGLMAPBUFFERRANGEPROC, MapBufferRange) X(PFNGLUNMAPBUFFERPROC, UnmapBuffer)

// Load goes on past a failed lookup, so a false result can leave some members filled and others
// null. The caller then has to give up the whole struct, as CreateDevice does when it closes the
// window again.
struct TGlApi {
// The null default marks a pointer that was not fetched. The macro is undefined right after its
// use, so the list can be expanded elsewhere with another one.
#define XAL_GL_MEMBER(type, name) type name = nullptr;
    XAL_GL_FUNCTIONS(XAL_GL_MEMBER)
#undef XAL_GL_MEMBER
    // Fetches every entry point from the current context; false when one is missing.
    bool Load();
    // Whether the current context names the extension.
    bool HasExtension(const char* name) const;
};

}  // namespace platform
