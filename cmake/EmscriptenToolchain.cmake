# The WebAssembly preset's toolchain: emscripten's own CMake toolchain file,
# wherever this machine's emscripten keeps it. Tried in turn: $EMSCRIPTEN (set
# by emsdk's environment script), the root that em-config reports, the folder
# of emcc as found on PATH (symbolic links followed, so a distribution's
# wrapper leads to its tree), and Debian's place for it.
set(_rk_emscripten_roots "")
if(DEFINED ENV{EMSCRIPTEN})
  list(APPEND _rk_emscripten_roots "$ENV{EMSCRIPTEN}")
endif()
find_program(_rk_em_config em-config)
if(_rk_em_config)
  execute_process(COMMAND "${_rk_em_config}" EMSCRIPTEN_ROOT
                  OUTPUT_VARIABLE _rk_root OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE _rk_status ERROR_QUIET)
  if(_rk_status EQUAL 0 AND _rk_root)
    list(APPEND _rk_emscripten_roots "${_rk_root}")
  endif()
endif()
find_program(_rk_emcc emcc)
if(_rk_emcc)
  file(REAL_PATH "${_rk_emcc}" _rk_emcc_real)
  get_filename_component(_rk_emcc_dir "${_rk_emcc_real}" DIRECTORY)
  list(APPEND _rk_emscripten_roots "${_rk_emcc_dir}" "${_rk_emcc_dir}/..")
endif()
list(APPEND _rk_emscripten_roots /usr/share/emscripten /usr/lib/emscripten)

foreach(_rk_root IN LISTS _rk_emscripten_roots)
  set(_rk_file "${_rk_root}/cmake/Modules/Platform/Emscripten.cmake")
  if(EXISTS "${_rk_file}")
    include("${_rk_file}")
    return()
  endif()
endforeach()
message(FATAL_ERROR "emscripten's Emscripten.cmake was not found; looked under: "
                    "${_rk_emscripten_roots}. Install emscripten or set EMSCRIPTEN to its root.")
