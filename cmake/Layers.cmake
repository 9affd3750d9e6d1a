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
  set(whole)
  foreach(lib game tessarin)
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
