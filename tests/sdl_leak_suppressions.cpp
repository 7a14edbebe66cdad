// LeakSanitizer's suppressions for the window test and the sound test's child
// program, which it runs in a window, built into each program so that they
// hold however it is run. SDL opens a D-Bus connection when its
// video starts, and the D-Bus library keeps its allocations for the life of
// the process. Nothing of the kit's is suppressed.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1\n";
}
