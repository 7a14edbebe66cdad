# The kit's own warnings, for every target built from its sources, in one
# place; libraries that are installed take them at build time only, so
# consumers never inherit them. RASTERKIT_WERROR makes them errors (CI).
#
# On: -Wall -Wextra -Wpedantic, and -Wold-style-cast, which the tree is clean
# of: a cast says which kind it is.
#
# Off, on purpose:
# - -Wconversion and -Wsign-conversion. The library's interface is the C-era
#   one its programs were written against: coordinates and colours as int,
#   pixels as uint8_t, sizes as the 16-bit WxH word, and the tests and tools
#   compute with ints and store bytes throughout, where every narrowing is
#   the point. Turned on, they report about two hundred such stores, nearly
#   all in tests. The game layer's header, which a strict game compiles, is
#   held to both (tests/game_header_check.cpp).
# - -Wshadow. Constructors take parameters named as the members they set,
#   and the tests' lambdas reuse the names of the case they are in; neither
#   hides a value still wanted.
# - clang's -Wcomma (outside -Wall): `x -= 4, ++moves;` is how the examples
#   write two steps of one key, as the README shows.
add_library(rasterkit_warnings INTERFACE)
target_compile_options(rasterkit_warnings INTERFACE -Wall -Wextra -Wpedantic -Wold-style-cast
                       $<$<BOOL:${RASTERKIT_WERROR}>:-Werror>)
