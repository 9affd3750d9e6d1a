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
# The engine core's source files register their script classes from static
# registrars. A program that runs scripts links the core whole, so that the
# files no program code references are kept too and scripts find every class.
function(veilmark_link_whole_core target)
  target_link_options(${target} PRIVATE
    "LINKER:--whole-archive" "$<TARGET_FILE:tessarin>" "LINKER:--no-whole-archive")
  add_dependencies(${target} tessarin)
endfunction()
