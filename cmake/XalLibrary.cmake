# A subsystem library made of every .cpp in its folder and sub-folders (an interface library until it has any).
# Its files compile eight to a unit: each header is read once per unit rather than once per file,
# which roughly halves the tree's build. Files whose file-local names meet another's in the same
# unit are listed in XAL_LIBRARY_FILES_COMPILED_ALONE.
set(XAL_LIBRARY_FILES_COMPILED_ALONE
    render/scene/meshcache/XalXFileBoundingBox.cpp
    render/scene/meshcache/NewXalXFile_Build.cpp
    render/scene/frame/XalGraphicScene.cpp
    render/scene/visibility/MultiFunctionalContainer.cpp
    render/scene/ase/MemASE.cpp
    app/modules/XalCluster_GameBigModeSkullRing.cpp qdl/binary/QDLUniversal_Save.cpp
    qdl/db/QDLLoadInstance.cpp qdl/parsing/SSYaccTable.cpp render/core/images/Targa.cpp
    platform/audio/AudioMixer.cpp platform/audio/AudioOutput.cpp)
# Inner loops that run every frame or every output sample, also in headless runs, compiled
# optimised in a debug tree (and so in the sanitized test build, still sanitized): unoptimised,
# they were a third of a sanitized game's CPU (the mixer alone a quarter).
set(XAL_LIBRARY_FILES_ALWAYS_OPTIMISED
    platform/audio/AudioMixer.cpp
    render/scene/visibility/CameraBoundingBoxTesteur.cpp
    world/movement/ScannerTree.cpp
    render/core/images/BitmapResizer.cpp
    foundation/math/D3DVector.cpp
    render/scene/visibility/Ray.cpp
    render/world/terrain/GameWorld_NewDalle3D_WithErrorAndAffichor.cpp
    world/grid/XalArraySingle.cpp
    render/world/terrain/NewDalle3DAffichor.cpp
    foundation/containers/StDictionary.cpp)
# The standard headers nearly every unit reads, compiled once for all the libraries by an empty
# library of their own (made with the libraries' options): one per library was 16 of them in a
# cold build. A tree that gives some libraries the fuzzer's coverage alone (fuzz/) keeps one per
# library, as their options differ.
set(XAL_LIBRARY_PCH_HEADERS <string> <vector> <cstring> <cmath> <algorithm> <functional> <memory> <cstdint>
    <map> <unordered_map> <set> <string_view>)
set(XAL_LIBRARY_PCH_OWNER)
if(XAL_PCH AND NOT (XAL_BUILD_FUZZ AND NOT XAL_BUILD_TESTS))
  set(XAL_LIBRARY_PCH_OWNER xal_library_pch)
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/xal_library_pch.cpp CONTENT "void XalLibraryPchOwner() {}\n")
  add_library(xal_library_pch ${XAL_LIBRARY_KIND} EXCLUDE_FROM_ALL ${PROJECT_BINARY_DIR}/xal_library_pch.cpp)
  target_precompile_headers(xal_library_pch PRIVATE ${XAL_LIBRARY_PCH_HEADERS})
endif()
# A library's precompiled header: the shared one, or its own.
function(xal_library_pch name)
  if(XAL_LIBRARY_PCH_OWNER)
    set_target_properties(${name} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM ${XAL_LIBRARY_PCH_OWNER})
  elseif(XAL_PCH)
    target_precompile_headers(${name} PRIVATE ${XAL_LIBRARY_PCH_HEADERS})
  endif()
endfunction()
function(xal_add_library name)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(srcs)
    add_library(${name} ${XAL_LIBRARY_KIND} ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
    target_link_libraries(${name} PUBLIC ${ARGN})
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    # The standard headers, precompiled: a fifth of a cold build's time.
    xal_library_pch(${name})
    foreach(src IN LISTS srcs)
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
      if(rel IN_LIST XAL_LIBRARY_FILES_COMPILED_ALONE)
        set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
      if(CMAKE_BUILD_TYPE STREQUAL "Debug" AND rel IN_LIST XAL_LIBRARY_FILES_ALWAYS_OPTIMISED)
        # Outside the library's precompiled header: it was made unoptimised.
        set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS -O2 SKIP_PRECOMPILE_HEADERS ON)
      endif()
    endforeach()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()
