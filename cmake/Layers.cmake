# veilmark_layer(<name> DIRS <folder>... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# One static library per folder group, made of every source file found below the
# given folders. A group with no sources yet becomes an interface library, so the
# tree builds while layers are still being filled in.
function(veilmark_layer name)
  cmake_parse_arguments(L "" "" "DIRS;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS L_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.c)
    list(APPEND sources ${found})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${L_PUBLIC_LIBS} PRIVATE ${L_PRIVATE_LIBS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${L_PUBLIC_LIBS})
  endif()
endfunction()

# veilmark_link_whole_core(<target>)
# Links the target as the program is linked: the game and every layer below
# it, with the game and engine-core libraries taken whole. Each source file
# that binds script names registers them from a file-scope registrar; a
# static library leaves out every object file nothing else refers to, and
# with it that file's script names, so these libraries are never picked from.
function(veilmark_link_whole_core target)
  target_link_libraries(${target} PRIVATE game)
  _veilmark_link_whole(${target} game tessarin)
endfunction()

# _veilmark_link_whole(<target> <library>...)
# Links every object file of the given static libraries into the target.
function(_veilmark_link_whole target)
  set(whole)
  foreach(lib IN LISTS ARGN)
    get_target_property(kind ${lib} TYPE)
    if(kind STREQUAL "STATIC_LIBRARY")
      string(APPEND whole " $<TARGET_FILE:${lib}>")
      add_dependencies(${target} ${lib})
    endif()
  endforeach()
  if(whole)
    target_link_options(${target} PRIVATE "SHELL:-Wl,--whole-archive${whole} -Wl,--no-whole-archive")
  endif()
endfunction()

# veilmark_shared_engine(<target>)
# The test build's engine: one shared library holding the game and every
# layer below it whole, every script registrar included, as the program
# has them. Each test and fuzz-replay program links this one library instead
# of a static copy of the engine of its own, which kept their links and
# their size in proportion to the engine rather than to the test. The
# archives themselves follow it on a program's link line (they carry the
# include folders and the libraries below); the linker takes nothing from
# them, as the shared library already defines all they hold. A program that
# defines a function of the engine itself (a test's stand-in) overrides it
# for the whole process, as its own definition did in a static link.
function(veilmark_shared_engine name)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// The engine's code comes whole from its static libraries.\n")
  endif()
  add_library(${name} SHARED ${source})
  target_link_libraries(${name} PUBLIC game)
  _veilmark_link_whole(${name} game tessarin engine2d platform)
endfunction()
