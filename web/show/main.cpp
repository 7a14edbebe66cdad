// show_file FILE [SPRITE] [--screenshot OUT.png] (show_file.h).
#include "pc/run_ended.h"
#include "web/show/show_file.h"

int main(int argc, char** argv) {
  const char* const* args = argv;
  return pc::run_program([&] { return run_show_file({args + (argc > 0 ? 1 : 0), args + argc}); });
}
