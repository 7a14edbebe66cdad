// rasterview: the viewer's program (viewer.h).
#include "pc/run_ended.h"
#include "tools/view/viewer.h"

int main(int argc, char** argv) {
  return pc::run_program([&] { return rasterview::run_rasterview(argc, argv); });
}
