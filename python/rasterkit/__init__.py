"""rasterkit: 256-colour VGA mode-13h pictures from Python.

The kit's C++ library, emulated PC and tools, exact to their C++ results:

* Pictures and files: Picture (pixels and a Palette, both exposed through
  the buffer protocol), read_* and write_* for every kind of file the
  converter knows, from a path or from bytes; RSD sets as lists of SPRITE.
* Drawing: FrameBuffer (200 x 320 bytes) and screen(), the view of the
  emulated display memory; the library's routines under their own names
  (dot, hline, fbox, line, circle, put1, cel1, get1, ...), each taking the
  frame buffer last as fb, and as FrameBuffer methods.
* The DAC: pal_set, pal_get, rgb, sum_to_grey; screenshot.
* The library's file routines with their C++ contracts (load_CEL, save_RSD,
  PCX, ...), returning 1 or 0.
* The tools as functions: tilt, greyout and the converter's commands.

Errors of the file functions and tools are exceptions carrying the
converter's and tools' messages: OSError for the file system, ValueError for
a file that is not what it should be.
"""
from ._rasterkit import *  # noqa: F401,F403
from ._rasterkit import __version__, far_heap  # noqa: F401
from . import _rasterkit

# Each drawing routine as a method of FrameBuffer: fb.fbox(x1, y1, x2, y2,
# colour) is fbox(x1, y1, x2, y2, colour, fb).
_FRAME_METHODS = (
    "dot", "point", "hline", "vline", "fbox", "box", "filled_box", "line", "circle", "ellipse",
    "clear", "blit_to", "blit_from", "putblit", "partial_blit", "put1", "cel1", "inv1", "get1",
)


def _frame_method(name):
    routine = getattr(_rasterkit, name)

    def method(self, *args, **kwargs):
        return routine(*args, fb=self, **kwargs)

    method.__name__ = name
    method.__qualname__ = "FrameBuffer." + name
    method.__doc__ = (routine.__doc__ or "") + "\n\nThe method form: fb is this frame buffer."
    return method


for _name in _FRAME_METHODS:
    setattr(FrameBuffer, _name, _frame_method(_name))  # noqa: F405
del _name


def _picture_to_sprite(self):
    """A SPRITE holding a copy of the pixels (at most 255 x 255; no palette)."""
    if self.width > 255 or self.height > 255:
        raise ValueError(f"a {self.width} x {self.height} picture; "
                         "a sprite is at most 255 x 255 pixels")
    return SPRITE(self.width, self.height, self.pixels)  # noqa: F405


def _picture_from_sprite(sprite, palette=None):
    """A Picture of the sprite's pixels with palette (default: all black)."""
    return Picture(sprite.width, sprite.height,  # noqa: F405
                   sprite.pixels if sprite.has_block else bytes(sprite.width * sprite.height),
                   palette)


def _picture_to_pil(self):
    """A Pillow image of mode P with the picture's indices and its palette as
    8-bit channels. Needs Pillow."""
    from PIL import Image

    image = Image.frombytes("P", (self.width, self.height), self.tobytes())
    image.putpalette(self.palette.to_8bit())
    return image


def _picture_from_pil(image):
    """A Picture from a Pillow image. Mode P keeps its indices, its palette
    brought to the nearest 6-bit levels (entries it lacks are black). Any
    other mode is taken as the converter takes a PNG of that kind: at most
    256 colours, which get a palette in increasing red, green, blue order."""
    if image.mode == "P":
        channels = bytes(image.getpalette("RGB") or b"")[:768]
        palette = Palette.from_8bit(channels.ljust(768, b"\0"))  # noqa: F405
        return Picture(image.width, image.height, image.tobytes(), palette)  # noqa: F405
    import io

    png = io.BytesIO()
    image.save(png, "PNG")
    return read_png(png.getvalue())  # noqa: F405


Picture.to_sprite = _picture_to_sprite  # noqa: F405
Picture.from_sprite = staticmethod(_picture_from_sprite)  # noqa: F405
Picture.to_pil = _picture_to_pil  # noqa: F405
Picture.from_pil = staticmethod(_picture_from_pil)  # noqa: F405


# Every command of the converter as a function of its name (cel-to-png is
# cel_to_png). Those made in C++ also take bytes and give bytes; any command
# runs on files with the options of its command line as keywords.
_NATIVE_KEYWORDS = {"rsd_to_cels": {"palette"}, "rsd_to_pngs": {"palette"},
                    "dir_to_rsd": {"palette"}}


def _option_words(options):
    """Keyword options as command-line words: True gives the bare --flag,
    False and None leave it out, anything else --flag value."""
    import os

    words = []
    for key, value in options.items():
        flag = "--" + key.replace("_", "-")
        if value is True:
            words.append(flag)
        elif value is not False and value is not None:
            words += [flag, os.fspath(value) if isinstance(value, os.PathLike) else str(value)]
    return words


def _command_function(command, operands, native):
    name = command.replace("-", "_")
    count = len(operands.split())
    native_keywords = _NATIVE_KEYWORDS.get(name, set())

    def run(*args, **options):
        if native is not None and set(options) <= native_keywords:
            return native(*args, **options)
        if len(args) != count:
            raise TypeError(f"{name}() takes {count} operands, {operands}, not {len(args)}")
        printed = celconv(command, *_option_words(options), "--", *args)  # noqa: F405
        return printed if command == "info" else None

    run.__name__ = run.__qualname__ = name
    run.__doc__ = ((native.__doc__ if native is not None else
                    f"{name}({', '.join(operands.lower().split())}, **options)\n\n"
                    f"celconv {command} {operands}, run on those files as the converter runs it.")
                   + "\n\nThe command's options are keywords: nearest=True is --nearest, "
                     "grid='16x16' is --grid 16x16; with options other than its own keywords "
                     "the command runs on files, through the converter's own run.")
    return run


for _command, _operands in _rasterkit._converter_commands():
    _name = _command.replace("-", "_")
    globals()[_name] = _command_function(_command, _operands, globals().get(_name))
del _command, _operands, _name
