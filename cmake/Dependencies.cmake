# Imported targets for the Debian packages the build uses, and for luabind,
# which tools/setup builds against Lua 5.1 into build/deps/.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(Boost 1.74 REQUIRED COMPONENTS filesystem thread)
find_package(GTest REQUIRED)

pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(LUA51 REQUIRED IMPORTED_TARGET lua5.1)
pkg_check_modules(TINYXML REQUIRED IMPORTED_TARGET tinyxml)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
pkg_check_modules(OGG REQUIRED IMPORTED_TARGET ogg)
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)
pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc)
pkg_check_modules(THEORA REQUIRED IMPORTED_TARGET theoradec)
pkg_check_modules(THEORAENC REQUIRED IMPORTED_TARGET theoraenc)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
find_package(JPEG REQUIRED)

# Debian's libsquish.pc names an include folder that does not exist, so find it by hand.
find_path(SQUISH_INCLUDE_DIR squish.h REQUIRED)
find_library(SQUISH_LIBRARY squish REQUIRED)
add_library(PkgConfig::SQUISH UNKNOWN IMPORTED)
set_target_properties(PkgConfig::SQUISH PROPERTIES
  IMPORTED_LOCATION "${SQUISH_LIBRARY}" INTERFACE_INCLUDE_DIRECTORIES "${SQUISH_INCLUDE_DIR}")

set(VEILMARK_DEPS_DIR "${CMAKE_SOURCE_DIR}/build/deps" CACHE PATH "Where tools/setup put luabind")
if(NOT EXISTS "${VEILMARK_DEPS_DIR}/lib/libluabind.a")
  message(FATAL_ERROR "luabind not found in ${VEILMARK_DEPS_DIR}: run tools/setup first")
endif()
add_library(luabind STATIC IMPORTED GLOBAL)
set_target_properties(luabind PROPERTIES
  IMPORTED_LOCATION "${VEILMARK_DEPS_DIR}/lib/libluabind.a"
  INTERFACE_INCLUDE_DIRECTORIES "${VEILMARK_DEPS_DIR}/include"
  INTERFACE_COMPILE_DEFINITIONS "LUABIND_USE_CXX11")
target_link_libraries(luabind INTERFACE PkgConfig::LUA51)
