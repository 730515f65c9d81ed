# Fails when a library includes a header of a library above it.
#   cmake -DROOT=<tree> [-DEXPECT_VIOLATIONS=<n>] -P CheckLayering.cmake
# A library may include its own headers, those of the libraries below it and the platform
# layer's; nothing includes the entry point (game/main.*), while the game's own library in
# game/ is open to tests, benchmarks and tools. The folders are listed from the bottom up.
cmake_minimum_required(VERSION 3.25)

# The terrain and visual effects stand on the game world and the effects (the terrain reads the
# world's height field, graphic characteristics dress mobiles and launch effects), while those
# never need the terrain's drawing: render/world sits above world and effects.
set(LAYERS platform foundation qdl app render/core render/scene world effects render/world units
           ui sound session editor game)
# Folders outside the libraries: they may use any library but not the entry point.
set(USERS tests bench fuzz tools)
if(NOT DEFINED EXPECT_VIOLATIONS)
  set(EXPECT_VIOLATIONS 0)
endif()

# The layer an include path (or a file's path relative to ROOT) belongs to, -1 when none.
function(layer_of path out)
  set(best -1)
  set(best_len 0)
  set(i 0)
  foreach(layer IN LISTS LAYERS)
    string(LENGTH "${layer}/" len)
    string(SUBSTRING "${path}" 0 ${len} head)
    # The longest match decides: render/core/ is not render/.
    if(head STREQUAL "${layer}/" AND len GREATER best_len)
      set(best ${i})
      set(best_len ${len})
    endif()
    math(EXPR i "${i} + 1")
  endforeach()
  set(${out} ${best} PARENT_SCOPE)
endfunction()

list(LENGTH LAYERS layer_count)
list(FIND LAYERS game game_layer)
set(violations 0)
file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/*.h" "${ROOT}/*.hpp" "${ROOT}/*.cpp" "${ROOT}/*.cc")
foreach(file IN LISTS files)
  # The checker's own fixtures hold violations on purpose; build trees are not sources.
  if(file MATCHES "^tests/layering/" OR file MATCHES "^build")
    continue()
  endif()
  layer_of("${file}" own)
  if(own EQUAL -1)
    string(REGEX MATCH "^[^/]+" top "${file}")
    if(NOT top IN_LIST USERS)
      continue()
    endif()
    set(ceiling ${layer_count})  # every library, the game's too
  else()
    math(EXPR ceiling "${own} + 1")
  endif()
  file(STRINGS "${ROOT}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" inc "${line}")
    if(inc MATCHES "^game/main\\.")
      message("${file}: includes \"${inc}\", the entry point")
      math(EXPR violations "${violations} + 1")
      continue()
    endif()
    layer_of("${inc}" target)
    if(target EQUAL -1 OR target LESS 1)
      continue()  # same folder, outside headers, or the platform layer: open to all
    endif()
    if(NOT target LESS ceiling)
      message("${file}: includes \"${inc}\", a layer above its own")
      math(EXPR violations "${violations} + 1")
    endif()
  endforeach()
endforeach()

if(NOT violations EQUAL EXPECT_VIOLATIONS)
  message(FATAL_ERROR "${violations} layering violation(s) found, ${EXPECT_VIOLATIONS} expected")
endif()
message("Layering: ${violations} violation(s), as expected")
