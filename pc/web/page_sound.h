// The speaker on the page: the machine's stream (speaker.h) handed to the
// page a frame at a time, through Module.sound(samples), an Int16Array of
// the frame's 630 samples at 44,100 a second, copied by the page before the
// call returns; and Module.soundEnded() when the run ends. The page plays
// them through Web Audio (web/page/sound.js), once a user gesture has let
// it start an audio context. A page that sets neither hears nothing.
#pragma once

#include "pc/speaker.h"

namespace pc::web {

class PageSound final : public SoundSink {
 public:
  void play(const std::int16_t* samples, std::size_t count) override;
  void run_ending() override;
};

}  // namespace pc::web
