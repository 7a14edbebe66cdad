// Linked into every program of the page: the end of a run, as the C
// runtime's start-up code ends it once main has returned, for rasterkit.mjs
// to call with main's result (exit handlers, static destructors, flushed
// streams, and the status handed to the page).
#include <emscripten.h>

#include <cstdlib>

extern "C" EMSCRIPTEN_KEEPALIVE void rasterkit_exit(int status) {
  std::exit(status);
}
