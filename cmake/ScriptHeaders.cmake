# The script library's headers (luabind, and the Boost preprocessor code
# below it) are the costliest part of every source that binds or calls
# scripts: reading them takes more of such a source's build than the source
# itself. They are precompiled once for the engine and once for the tests
# (cmake/ScriptHeaders.h, cmake/ScriptTestHeaders.h), and every source that
# reaches them through its own includes starts from the precompiled state.
# A source that never includes them builds as before: loading the
# precompiled state costs it more than its own headers do.

# _veilmark_reaches_script_headers(<file> <out>)
# Whether <file>, or a file it includes with quotes (found beside it, below
# the source tree, below tests/ or below fuzz/), includes the luabind
# headers. Remembered per file for the whole configure run.
function(_veilmark_reaches_script_headers file out)
  get_property(known GLOBAL PROPERTY "VEILMARK_SCRIPT_HEADERS:${file}" SET)
  if(known)
    get_property(result GLOBAL PROPERTY "VEILMARK_SCRIPT_HEADERS:${file}")
    set(${out} ${result} PARENT_SCOPE)
    return()
  endif()
  # Marked first, so that headers including each other end the walk.
  set_property(GLOBAL PROPERTY "VEILMARK_SCRIPT_HEADERS:${file}" FALSE)
  set(result FALSE)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  get_filename_component(dir ${file} DIRECTORY)
  foreach(line IN LISTS lines)
    if(line MATCHES "<luabind/")
      set(result TRUE)
      break()
    endif()
    if(line MATCHES "\"([^\"]+)\"")
      set(name ${CMAKE_MATCH_1})
      foreach(base IN ITEMS ${dir} ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/fuzz)
        get_filename_component(path "${base}/${name}" ABSOLUTE)
        if(EXISTS ${path} AND NOT IS_DIRECTORY ${path})
          _veilmark_reaches_script_headers(${path} reached)
          if(reached)
            set(result TRUE)
          endif()
          break()
        endif()
      endforeach()
      if(result)
        break()
      endif()
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY "VEILMARK_SCRIPT_HEADERS:${file}" ${result})
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# _veilmark_skip_script_headers(<target> <out>)
# Leaves the target's sources that do not reach luabind out of its
# precompiled header; <out> is whether any source is left.
function(_veilmark_skip_script_headers target out)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(used FALSE)
  foreach(source IN LISTS sources)
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
    if(NOT path MATCHES "\\.(cpp|cc|cxx)$")
      continue()
    endif()
    _veilmark_reaches_script_headers(${path} reached)
    if(reached)
      set(used TRUE)
    else()
      set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
  set(${out} ${used} PARENT_SCOPE)
endfunction()

# veilmark_script_headers(<target> HEADER <file in cmake/> | REUSE_FROM <target>
#                         [RESULT <var>])
# Gives the target's script-reaching sources the precompiled script headers:
# its own (HEADER), or another target's built with the same flags
# (REUSE_FROM: a library with a library, a program with a program). A target
# none of whose sources reach them is left as it is; RESULT tells whether
# the target took the headers.
function(veilmark_script_headers target)
  cmake_parse_arguments(P "" "HEADER;REUSE_FROM;RESULT" "" ${ARGN})
  _veilmark_skip_script_headers(${target} used)
  if(used)
    if(P_HEADER)
      target_precompile_headers(${target} PRIVATE
        "$<$<COMPILE_LANGUAGE:CXX>:${CMAKE_SOURCE_DIR}/cmake/${P_HEADER}>")
    else()
      target_precompile_headers(${target} REUSE_FROM ${P_REUSE_FROM})
    endif()
  endif()
  if(P_RESULT)
    set(${P_RESULT} ${used} PARENT_SCOPE)
  endif()
endfunction()
