// rasterview: the viewer's program (viewer.h).
#include "tools/view/viewer.h"

int main(int argc, char** argv) {
  return rasterview::run_rasterview(argc, argv);
}
