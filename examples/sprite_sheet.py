#!/usr/bin/python3
"""Cuts a sprite sheet into tiles, remaps them to a game's palette, greys
them and writes them as an RSD sprite set.

    sprite_sheet.py SHEET WxH OUT.rsd [--palette GAME] [--cels DIR]

SHEET is any picture the kit reads (PNG, CEL, PCX). It is cut into tiles of
W x H pixels, row by row from the top-left corner (a part tile at the right
or bottom edge is left out). Each tile is remapped to the game's palette:
GAME is a palette file, or any picture whose palette is the game's (by
default the sheet's own). Each tile is then greyed as greyout greys a CEL
file: its palette entries 0-254 become the grey shades of the video BIOS.

Written, each whole or not at all:
  OUT.rsd        the tiles, as indices into the game's palette
  OUT.pal        the game's palette greyed, to show the set in grey
  DIR/000.cel... with --cels, each grey tile as a CEL file: the same bytes as
                 celconv rsd-to-cels OUT.rsd DIR --palette GAME.pal followed
                 by greyout on each file
"""
import argparse
import sys
from pathlib import Path
from typing import List, Optional, Tuple

import rasterkit


def tile_size(text: str) -> Tuple[int, int]:
    width, _, height = text.lower().partition("x")
    if not (width.isdigit() and height.isdigit()) or not 0 < int(width) <= 255 \
            or not 0 < int(height) <= 200:
        raise argparse.ArgumentTypeError(f"{text!r}: a tile is WxH, 1-255 by 1-200 pixels")
    return int(width), int(height)


def game_palette(path: Path) -> rasterkit.Palette:
    kept = rasterkit.read(path)
    if isinstance(kept, list):
        raise ValueError(f"{path}: an RSD sprite set, which holds no palette")
    return kept if isinstance(kept, rasterkit.Palette) else kept.palette


def cut(sheet: rasterkit.Picture, width: int, height: int) -> List[rasterkit.Picture]:
    return [sheet.cut(x, y, width, height)
            for y in range(0, sheet.height - height + 1, height)
            for x in range(0, sheet.width - width + 1, width)]


def main(argv: Optional[List[str]] = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("sheet", type=Path)
    parser.add_argument("tile", type=tile_size, metavar="WxH")
    parser.add_argument("out", type=Path, metavar="OUT.rsd")
    parser.add_argument("--palette", type=Path, metavar="GAME")
    parser.add_argument("--cels", type=Path, metavar="DIR")
    args = parser.parse_args(argv)

    try:
        sheet = rasterkit.read(args.sheet)
        if not isinstance(sheet, rasterkit.Picture):
            raise ValueError(f"{args.sheet}: not a picture")
        game = game_palette(args.palette) if args.palette else sheet.palette
        tiles = [rasterkit.remap(tile, game) for tile in cut(sheet, *args.tile)]
        if not tiles:
            raise ValueError(f"{args.sheet}: a {sheet.width} x {sheet.height} picture "
                             f"holds no {args.tile[0]} x {args.tile[1]} tile")
        grey = [rasterkit.greyout(tile) for tile in tiles]

        rasterkit.write_rsd([tile.to_sprite() for tile in grey], args.out)
        rasterkit.write_pal(grey[0].palette, args.out.with_suffix(".pal"))
        if args.cels:
            args.cels.mkdir(exist_ok=True)
            digits = max(3, len(str(len(grey) - 1)))
            for number, tile in enumerate(grey):
                rasterkit.write_cel(tile, args.cels / f"{number:0{digits}}.cel")
    except (OSError, ValueError) as error:
        print(f"sprite_sheet: {error}", file=sys.stderr)
        return 1
    print(f"{len(grey)} tiles of {args.tile[0]} x {args.tile[1]} in {args.out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
