// What tests/sound_child.cpp plays, for the tests that listen to it.
#pragma once

#include "rasterlib/rasterlib.h"

namespace testsupport {

inline constexpr unsigned kChildFirstHz = 440;
inline constexpr unsigned kChildFirstMs = 300;
inline constexpr unsigned kChildRestMs = 100;
inline constexpr unsigned kChildDivisor = 1000;  // 1193.182 Hz
inline constexpr unsigned kChildPortMs = 300;
inline constexpr rasterlib::Note kChildTune[] = {{659, 150}, {0, 50}, {523, 300}};

}  // namespace testsupport
