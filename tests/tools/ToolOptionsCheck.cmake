# One tool's command line as a user meets it, run in an empty folder of its own:
#     cmake -DTOOL=<program> -DBAD=<a malformed option> -DNAMED=<what the refusal names>
#           -DWORK=<folder> -P ToolOptionsCheck.cmake
# "--help" and "-h" print the usage and end with 0; an unknown option and BAD end with 2 and a
# message naming them; nothing is written into the current folder.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
get_filename_component(name ${TOOL} NAME)
set(failures "")

function(expect label status text)
  execute_process(COMMAND ${TOOL} ${ARGN} WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE err TIMEOUT 60)
  if(NOT rc STREQUAL "${status}")
    set(failures "${failures}\n${label}: status ${rc}, not ${status}\n${out}${err}" PARENT_SCOPE)
  elseif(NOT "${out}${err}" MATCHES "${text}")
    set(failures "${failures}\n${label}: no \"${text}\" in\n${out}${err}" PARENT_SCOPE)
  endif()
endfunction()

expect("--help" 0 "usage: ${name}" --help)
expect("-h" 0 "usage: ${name}" -h)
expect("--bogus" 2 "unknown option --bogus" --bogus)
if(BAD)
  expect("${BAD}" 2 "${NAMED}" ${BAD})
endif()

file(GLOB_RECURSE written ${WORK}/*)
if(written)
  set(failures "${failures}\nwritten into the current folder: ${written}")
endif()
if(failures)
  message(FATAL_ERROR "${name}:${failures}")
endif()
message(STATUS "${name}: --help, -h, --bogus and ${BAD} answered as they should")
