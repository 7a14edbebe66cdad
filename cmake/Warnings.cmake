# The kit's own warnings, for every target built from its sources, in one
# place; libraries that are installed take them at build time only, so
# consumers never inherit them. RASTERKIT_WERROR makes them errors (CI).
#
# On: -Wall -Wextra -Wpedantic everywhere. On the layers that handle users'
# files (base/, formats/, tools/) also -Wconversion and -Wsign-conversion,
# where a value silently narrowed is a wrong byte in a file, and
# -Wold-style-cast, so that every cast there says which kind it is:
# rasterkit_strict_conversions() below, called once for those folders from
# the top CMakeLists.txt. The game layer's header, which a
# strict game compiles, is held to both as well (tests/game_header_check.cpp).
#
# Off, on purpose:
# - -Wconversion and -Wsign-conversion elsewhere. The library's interface is
#   the C-era one its programs were written against: coordinates and colours
#   as int16_t, pixels as uint8_t, sizes as the 16-bit WxH word; its kernels,
#   the emulated PC's registers, the examples and above all the tests compute
#   with ints and store bytes, where every narrowing is the point (about two
#   hundred such stores, most in tests).
# - -Wold-style-cast elsewhere: SDL2's headers, included by pc/window/ and
#   the tests that drive it, cast in C style in their inline functions.
# - -Wshadow. GCC reports the scoped names of an enum class (cel::Region::
#   kMagic) as hiding the constants of the same name, and the tests' lambdas
#   reuse the names of the case they are in; neither hides a value still
#   wanted.
# - clang's -Wcomma (outside -Wall): `x -= 4, ++moves;` is how the examples
#   write two steps of one key, as the README shows.
add_library(rasterkit_warnings INTERFACE)
target_compile_options(rasterkit_warnings INTERFACE -Wall -Wextra -Wpedantic
                       $<$<BOOL:${RASTERKIT_WERROR}>:-Werror>)

# Adds -Wconversion -Wsign-conversion -Wold-style-cast to every target built in the given
# folders and the folders under them.
function(rasterkit_strict_conversions)
  foreach(dir IN LISTS ARGN)
    get_filename_component(dir "${dir}" ABSOLUTE BASE_DIR "${PROJECT_SOURCE_DIR}")
    set(pending "${dir}")
    while(pending)
      list(POP_FRONT pending current)
      get_property(subdirs DIRECTORY "${current}" PROPERTY SUBDIRECTORIES)
      list(APPEND pending ${subdirs})
      get_property(targets DIRECTORY "${current}" PROPERTY BUILDSYSTEM_TARGETS)
      foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT type STREQUAL "UTILITY")
          target_compile_options(${target} PRIVATE -Wconversion -Wsign-conversion -Wold-style-cast)
        endif()
      endforeach()
    endwhile()
  endforeach()
endfunction()
