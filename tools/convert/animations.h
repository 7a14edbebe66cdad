// Animated GIFs and the kit's sprite sets: every frame of a GIF, as a
// viewer shows it, to a sprite each, and a set's sprites back to frames.
// The frames' delays travel beside the set in a text file of their own
// (NAME.rsd.delays, one delay in milliseconds a line), which the set's
// format has no room for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tools/convert/pictures.h"

namespace celconv {

// The delays' file beside a set.
std::string delays_file_of(const std::string& rsd);

// Each frame composed on the GIF's screen becomes a sprite of the screen's
// size (at most 255 a side), in the kit's indices as `choice` and the
// fallback palette decide; the delays go to OUT.delays.
void gif_to_rsd(const std::string& gif, const std::string& rsd, const ColourChoice& choice,
                const Palette& fallback, std::uint64_t max_pixels);

// Each sprite a frame on a screen of the largest sprite's size (the rest
// index 0), shown in `palette`, for `delay_ms` or else as IN.delays says or
// else 100 ms, played over for ever.
void rsd_to_gif(const std::string& rsd, const std::string& gif, const Palette& palette,
                const PictureLook& look, std::optional<unsigned> delay_ms,
                std::uint64_t max_pixels);

}  // namespace celconv
