"""rasterkit: 256-colour VGA mode-13h pictures from Python.

The kit's C++ library, emulated PC and tools, exact to their C++ results:

* Pictures and files: Picture (pixels and a Palette, both exposed through
  the buffer protocol), read_* and write_* for every kind of file the
  converter knows, from a path or from bytes, loaded in memory by the
  converter's own loader; RSD sets as lists of SPRITE.
* Drawing: FrameBuffer (200 x 320 bytes) and screen(), the view of the
  emulated display memory; the library's routines under their own names
  (dot, hline, fbox, line, circle, put1, cel1, get1, ...), each taking the
  frame buffer last as fb, and as FrameBuffer methods.
* Drawing on a Picture of any size: the routines as its methods (rows as
  whole values), and the game layer's clipped put, blit and write_text on
  pictures and frame buffers alike.
* Interactive programs: wait_retrace, the clock, key_pressed, read_key,
  key_held, int33 and the mouse, play_script (an input script's text or
  path); mode13h() for a with block.
* The DAC: pal_set, pal_get, rgb, sum_to_grey; screenshot.
* FileBatch: many files of one folder replaced as a whole, with one sync.
* The library's file routines with their C++ contracts (load_CEL, save_RSD,
  PCX, ...), returning 1 or 0.
* The tools as functions: tilt, greyout and the converter's commands.

Errors of the file functions and tools are exceptions carrying the
converter's and tools' messages: OSError for the file system (of the
errno's subclass, with errno, strerror and filename set), ValueError for a
file that is not what it should be. Arguments are checked before anything
is written or drawn: TypeError for the wrong kind (None or a Picture where a
file is wanted), ValueError for a value out of range (a colour above 255, a
palette level above 63, a frame buffer of another shape), so that no call
writes a file its readers refuse or draws with a value other than the one
given. When the emulated PC ends the run (a bad PCEMU_INPUT script, its
window closed), the call raises RunEnded, a RuntimeError with the status a
C++ program would end with. docs/python.md has the whole table.
"""
import inspect as _inspect
import os as _os
from typing import Optional as _Optional, Union as _Union

from ._rasterkit import *  # noqa: F401,F403
from ._rasterkit import __version__  # noqa: F401
from . import _rasterkit
from . import far_heap  # noqa: F401

# The kinds of argument the type stubs name, here as at run time so that
# annotations using them can be evaluated.
Path = _Union[str, _os.PathLike]
#: Where a reader takes its file from: a path, or the file's bytes.
Source = _Union[str, _os.PathLike, bytes, bytearray, memoryview]
#: What a converter function gives: the output's bytes, or None once written.
Output = _Optional[bytes]

# Each drawing routine as a method of FrameBuffer: fb.fbox(x1, y1, x2, y2,
# colour) is fbox(x1, y1, x2, y2, colour, fb).
_FRAME_METHODS = (
    "dot", "point", "hline", "vline", "fbox", "box", "filled_box", "line", "circle", "ellipse",
    "clear", "blit_to", "blit_from", "putblit", "partial_blit", "put1", "cel1", "inv1", "get1",
    "text",
)


def _routine_parameters(routine):
    """The parameter names of a compiled routine, from the signature line
    that begins its docstring: "dot(x: int, y: int, colour: int, fb: object) -> None"."""
    line = routine.__doc__.split("\n", 1)[0]
    inside = line[line.index("(") + 1:line.rindex(") ->")]
    return [part.split(":")[0].strip() for part in inside.split(", ") if part]


def _frame_method(name):
    routine = getattr(_rasterkit, name)

    def method(self, *args, **kwargs):
        return routine(*args, fb=self, **kwargs)

    P = _inspect.Parameter
    method.__signature__ = _inspect.Signature(
        [P("self", P.POSITIONAL_OR_KEYWORD)]
        + [P(n, P.POSITIONAL_OR_KEYWORD) for n in _routine_parameters(routine) if n != "fb"])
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
    if not all(hasattr(image, name) for name in ("mode", "tobytes", "convert", "save")):
        raise TypeError(f"image must be a Pillow image, not {type(image).__name__}")
    if image.mode == "P":
        channels = bytes(image.getpalette("RGB") or b"")[:768]
        palette = Palette.from_8bit(channels.ljust(768, b"\0"))  # noqa: F405
        return Picture(image.width, image.height, image.tobytes(), palette)  # noqa: F405
    import io

    # Kinds PNG cannot hold (CMYK, YCbCr, LAB, HSV) are taken in their RGB
    # colours, as any other program shows them.
    if image.mode not in ("1", "L", "LA", "I", "I;16", "RGB", "RGBA"):
        image = image.convert("RGBA" if "A" in image.mode or "a" in image.mode else "RGB")
    png = io.BytesIO()
    image.save(png, "PNG")
    return read_picture(png.getvalue())


def _picture_save(self, path):
    """Writes the picture to path in the format its ending names: .cel and .pcx
    the kit's own, .png, .gif and .bmp as write_picture writes them. The file
    is replaced whole or not at all."""
    ending = _os.path.splitext(_os.fspath(path))[1].lower()
    if ending == ".cel":
        write_cel(self, path)  # noqa: F405
    elif ending == ".pcx":
        write_pcx(self, path)  # noqa: F405
    elif ending in (".png", ".gif", ".bmp"):
        write_picture(self, path)  # noqa: F405
    else:
        raise ValueError(f"{_os.fspath(path)!r}: a picture is saved as .cel, .pcx, .png, .gif "
                         "or .bmp, told by the name's ending")


def _copy_method(cls):
    def __copy__(self):
        return self.copy()

    def __deepcopy__(self, memo):
        return self.copy()

    cls.__copy__ = __copy__
    cls.__deepcopy__ = __deepcopy__


def _sprite_reduce(self):
    if self.has_block:
        return (SPRITE, (self.width, self.height, bytes(self.pixels)))  # noqa: F405
    if self.WxH == 0:
        return (SPRITE, ())  # noqa: F405
    import pickle

    raise pickle.PicklingError(f"a {self.width} x {self.height} sprite without a block has no "
                               "pixels to pickle")


def _palette_iter(self):
    """The 256 entries in order, each (red, green, blue)."""
    return (self[k] for k in range(256))


Picture.save = _picture_save  # noqa: F405
Picture.size = property(lambda self: (self.width, self.height),  # noqa: F405
                        doc="(width, height), as Pillow's size.")
SPRITE.size = property(lambda self: (self.width, self.height),  # noqa: F405
                       doc="(width, height).")
FrameBuffer.size = (WIDTH, HEIGHT)  # noqa: F405
Picture.__reduce__ = lambda self: (  # noqa: F405
    Picture, (self.width, self.height, self.tobytes(), self.palette.tobytes()))  # noqa: F405
Palette.__reduce__ = lambda self: (Palette, (self.tobytes(),))  # noqa: F405
# The screen pickles as an off-screen copy of what it shows.
FrameBuffer.__reduce__ = lambda self: (FrameBuffer, (self.tobytes(),))  # noqa: F405
SPRITE.__reduce__ = _sprite_reduce  # noqa: F405
for _cls in (Picture, Palette, FrameBuffer, SPRITE):  # noqa: F405
    _copy_method(_cls)
del _cls
Palette.__iter__ = _palette_iter  # noqa: F405


class mode13h:
    """Video mode 13h for the length of a with block:

        with rasterkit.mode13h() as fb:
            fb.fbox(0, 0, 319, 199, 1)

    on() at the start, giving the screen; off() (text mode) at the end,
    however the block ends."""

    def __enter__(self):
        on()  # noqa: F405
        return screen()  # noqa: F405

    def __exit__(self, *exception):
        off()  # noqa: F405
        return False


def mouse_reset():
    """The mouse driver's reset (int 33h, AX=0): (installed, buttons), the
    pointer at the centre and hidden, its ranges the whole screen."""
    ax, bx, _, _ = int33(0)  # noqa: F405
    return ax == 0xFFFF, bx


def mouse_state():
    """(buttons, x, y) from the mouse driver (int 33h, AX=3), in pixels of the
    320 x 200 picture: buttons bit 0 left, 1 right, 2 middle."""
    _, buttons, x, y = int33(3)  # noqa: F405
    return buttons, x // 2, y


Picture.to_sprite = _picture_to_sprite  # noqa: F405
Picture.from_sprite = staticmethod(_picture_from_sprite)  # noqa: F405
Picture.to_pil = _picture_to_pil  # noqa: F405
Picture.from_pil = staticmethod(_picture_from_pil)  # noqa: F405


# Every command of the converter as a function of its name (cel-to-png is
# cel_to_png), giving what the converter gives. An input may be bytes and an
# output left out for the output's bytes. The commands of one input and one
# output run in process on the bytes (_rasterkit._direct_commands()); those
# on folders of sprites run the command line, bytes passing through a
# private temporary folder.
import tempfile as _tempfile
import warnings as _warnings


def _is_path(thing):
    return isinstance(thing, (str, _os.PathLike))


def _is_buffer(thing):
    try:
        memoryview(thing)
    except TypeError:
        return False
    return True


# Objects whose buffers are pixels or levels, never a file's bytes.
_KIT_OBJECTS = (Picture, Palette, FrameBuffer)  # noqa: F405


def _option_words(options, folder):
    """Keyword options as command-line words: True gives the bare --flag,
    False and None leave it out, anything else --flag value. A palette given
    as a Palette or bytes goes to the converter as a PAL file."""
    words = []
    for key, value in options.items():
        flag = "--" + key.replace("_", "-")
        if value is True:
            words.append(flag)
        elif value is False or value is None:
            continue
        elif key == "palette" and not _is_path(value):
            path = _os.path.join(folder, "palette.pal")
            write_pal(value, path)  # noqa: F405
            words += [flag, path]
        else:
            words += [flag, _os.fspath(value) if _is_path(value) else str(value)]
    return words


def _renamed(error, names):
    """The error with each temporary's name replaced by what it stood for."""
    def renamed(text):
        for temporary, shown in names.items():
            text = text.replace(temporary, shown)
        return text

    if isinstance(error, OSError):
        filename = error.filename
        if isinstance(filename, str) and filename in names:
            filename = None  # bytes given, not a file of the caller's
        return _rasterkit._os_error(renamed(str(error)), error.errno or 0, filename,
                                    renamed(error.strerror or str(error)))
    return type(error)(renamed(str(error)))


# What a command's docstring adds to the common text.
_NOTES = {
    "rsd-to-sheet": (
        " A sheet written to a path gets its frame list beside it (OUT.frames, or the file "
        "frames= names, in the sheet's folder), the two written together or not at all. With "
        "the output left out the sheet's bytes are given back, and its frame list is written "
        "only where frames= names a file."),
    "sheet-to-rsd": (
        " frames= is the path of a frame list, as rsd_to_sheet writes one, instead of grid=; "
        "trim=True cuts each sprite to its non-zero pixels."),
}


def _operand_name(word):
    """An operand's parameter name: IN.cel is in_cel, IN is in_ (in is a keyword)."""
    name = word.lower().replace(".", "_")
    return name + "_" if name in ("in",) else name


def _signature(words, takes_output):
    """The parameters of a command's function: its operands (an output last,
    None by default for its bytes), then its options as keywords."""
    P = _inspect.Parameter
    params = [P(_operand_name(w), P.POSITIONAL_OR_KEYWORD,
                default=None if takes_output and i == len(words) - 1 else P.empty)
              for i, w in enumerate(words)]
    params.append(P("options", P.VAR_KEYWORD))
    return _inspect.Signature(params)


def _command_function(command, operands):
    name = command.replace("-", "_")
    words = operands.split()
    takes_output = len(words) > 1 and words[-1].upper().startswith("OUT")
    direct = command in _DIRECT

    signature = _signature(words, takes_output)

    def run(*given, **keywords):
        try:
            bound = signature.bind(*given, **keywords)
        except TypeError as error:
            raise TypeError(f"{name}() takes {len(words)} operands, {operands} "
                            f"({error})") from None
        bound.apply_defaults()
        options = bound.arguments.pop("options", {})
        args = tuple(bound.arguments.values())
        if direct:
            return _rasterkit._run_command(command, args, options)
        with _tempfile.TemporaryDirectory(prefix="rasterkit-") as folder:
            argv, names, output = [], {}, None
            for i, (word, arg) in enumerate(zip(words, args)):
                if _is_path(arg):
                    argv.append(_os.fspath(arg))
                    continue
                if word == "DIR":
                    raise TypeError(f"{name}(): {word} must be a path, not {type(arg).__name__}")
                is_output = takes_output and i == len(words) - 1
                if is_output and arg is not None:
                    raise TypeError(f"{name}(): {word} must be a path (str or os.PathLike) or "
                                    f"None for the bytes, not {type(arg).__name__}")
                if not is_output and (arg is None or isinstance(arg, _KIT_OBJECTS)
                                      or not _is_buffer(arg)):
                    raise TypeError(f"source must be a path (str or os.PathLike) or the file's "
                                    f"bytes, not {type(arg).__name__}")
                path = _os.path.join(folder, word.lower())
                if arg is None:
                    output = path
                else:
                    with open(path, "wb") as f:
                        f.write(memoryview(arg).cast("B"))
                names[path] = "'<bytes>'"
                argv.append(path)
            try:
                with _warnings.catch_warnings(record=True) as noted:
                    _warnings.simplefilter("always")
                    printed = celconv(command, *_option_words(options, folder), "--",  # noqa: F405
                                      *argv)
            except (OSError, ValueError) as error:
                raise _renamed(error, names) from None
            for note in noted:
                _warnings.warn(str(_renamed(UserWarning(str(note.message)), names)),
                               note.category, stacklevel=2)
            if output is not None:
                with open(output, "rb") as f:
                    return f.read()
            return printed if command == "info" else None

    run.__name__ = run.__qualname__ = name
    run.__signature__ = signature
    shown = ", ".join(_operand_name(w) for w in words)
    run.__doc__ = (
        f"{name}({shown}, **options)\n\ncelconv {command} {operands}, giving what the "
        "converter gives" + (", run in process on the bytes" if direct else "") + ". "
        "Inputs are paths or bytes; an output path may be left out for the output's bytes. "
        "The command's options are keywords: nearest=True is --nearest, grid='16x16' is "
        "--grid 16x16, and palette may be a Palette or a palette file's bytes. OSError for "
        "the file system, ValueError for a bad file or option, with the converter's message."
        + _NOTES.get(command, ""))
    return run


_DIRECT = frozenset(_rasterkit._direct_commands())
for _command, _operands in _rasterkit._converter_commands():
    globals()[_command.replace("-", "_")] = _command_function(_command, _operands)
del _command, _operands
