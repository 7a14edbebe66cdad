// show_file: puts one of the kit's files on the emulated mode-13h screen,
// through its own palette, and leaves it there: the page's view of a file.
//
//   show_file FILE [SPRITE] [--screenshot OUT.png]
//
// A CEL picture is centred in its palette; a PCX picture fills the screen in
// its palette; an RSD set shows sprite SPRITE (0 unless given) centred, in
// the standard palette, as the set has none; a palette is shown as a grid of
// 16 x 16 cells. The kind is told by the file's first bytes, as
// `celconv info` tells it. Status 0 when shown, 1 with a line on standard
// error when not, 2 for a command line it does not understand.
#pragma once

#include <span>

// One run on the command line `args`, the program's name left out.
int run_show_file(std::span<const char* const> args);
