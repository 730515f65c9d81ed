# Writes the list of the data files a checkout tracks, one a line relative to DATA, into OUT
# (rewritten only when it changes, so the pack is made again only then), and the files the build
# itself writes into the tree, named in BUILT (relative to DATA, separated by "|"):
#     cmake -DDATA=<data root> -DOUT=<list> [-DBUILT=<a|b>] -P ListTrackedData.cmake
# Files the programs and tools generate in the tree are never tracked, so they never reach the
# pack. A tree that is no checkout (or no git) gets a list without names: the packer then walks
# the tree, leaving the generated folders out.
find_program(XAL_GIT git)
set(names "")
if(XAL_GIT)
  execute_process(COMMAND ${XAL_GIT} -c core.quotePath=false ls-files --cached
                  WORKING_DIRECTORY ${DATA} OUTPUT_VARIABLE names RESULT_VARIABLE rc ERROR_QUIET)
  if(NOT rc EQUAL 0)
    set(names "")
  endif()
endif()
if(names STREQUAL "")
  set(names "# not a checkout: every file below the root but the generated folders\n")
elseif(DEFINED BUILT AND NOT BUILT STREQUAL "")
  string(REPLACE "|" "\n" built "${BUILT}")
  string(APPEND names "${built}\n")
endif()
# Written as one string, never as a CMake list: data names may hold ";".
file(WRITE ${OUT}.new "${names}")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${OUT}.new ${OUT})
file(REMOVE ${OUT}.new)
