# The WebAssembly build (emscripten's toolchain, see CMakePresets.json): the
# C libraries the converter links (zlib, libpng, giflib) are built from Debian's sources for this
# build alone (scripts/wasm-deps), once, into the build folder, and found
# there in place of the host's.
set(RASTERKIT_WASM_DEPS "${CMAKE_BINARY_DIR}/deps")
execute_process(
  COMMAND bash "${PROJECT_SOURCE_DIR}/scripts/wasm-deps" "${RASTERKIT_WASM_DEPS}"
  RESULT_VARIABLE deps_result)
if(NOT deps_result EQUAL 0)
  message(FATAL_ERROR "zlib and libpng for WebAssembly could not be built (scripts/wasm-deps)")
endif()
set(ZLIB_INCLUDE_DIR "${RASTERKIT_WASM_DEPS}/include" CACHE PATH "" FORCE)
set(ZLIB_LIBRARY "${RASTERKIT_WASM_DEPS}/lib/libz.a" CACHE FILEPATH "" FORCE)
set(PNG_PNG_INCLUDE_DIR "${RASTERKIT_WASM_DEPS}/include" CACHE PATH "" FORCE)
set(PNG_LIBRARY "${RASTERKIT_WASM_DEPS}/lib/libpng16.a" CACHE FILEPATH "" FORCE)
set(GIFLIB_INCLUDE_DIR "${RASTERKIT_WASM_DEPS}/include" CACHE PATH "" FORCE)
set(GIFLIB_LIBRARY "${RASTERKIT_WASM_DEPS}/lib/libgif.a" CACHE FILEPATH "" FORCE)

# The library's hot loops are written for 16-byte vectors; bulk memory makes
# memcpy and memset single instructions rather than calls into the C library.
add_compile_options(-msimd128 -mbulk-memory -msign-ext -mnontrapping-fptoint)
add_link_options(-msimd128 -mbulk-memory -msign-ext -mnontrapping-fptoint)
# Everything is compiled for size, but for the code the benchmarks time: a
# target whose property RASTERKIT_SPEED is on (rasterlib, formats,
# bench/portable) keeps the build type's -O3. The two are never given
# together, as -O3 after -Oz still compiles differently from -O3 alone (the
# library's inline pixel store was left a call).
add_compile_options("$<$<NOT:$<BOOL:$<TARGET_PROPERTY:RASTERKIT_SPEED>>>:-Oz>")
# The converter reports its failures by exception; emscripten leaves catching
# them out unless asked.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# CMake knows no whole-archive linking for emscripten; its linker (wasm-ld)
# takes the usual flags. pc_view links its registration this way.
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE
    "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)
