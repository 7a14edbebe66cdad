"""The module's surface: stubs that match it, docstrings everywhere, the
library's own names and argument names where a C++ user looks for them."""
import ast
import inspect
from pathlib import Path

import pytest

import rasterkit as rk

STUBS = Path(rk.__file__).with_name("__init__.pyi")
# The kinds of argument the stubs name, which exist at run time as typing
# aliases (no docstring of their own).
ALIASES = {"Path", "Source", "Output"}


def stub_names():
    """The public names the stubs give: a leading underscore marks the
    stubs' own helpers (buffer kinds, the classes' metaclass)."""
    tree = ast.parse(STUBS.read_text())
    names = set()
    for node in tree.body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            names.add(node.name)
        elif isinstance(node, ast.AnnAssign):
            names.add(node.target.id)
        elif isinstance(node, ast.Assign):
            names.update(t.id for t in node.targets)
        elif isinstance(node, ast.ImportFrom):
            names.update(a.asname for a in node.names if a.asname)
    return {n for n in names if not n.startswith("_") or n == "__version__"}


def public_names():
    return {n for n in dir(rk) if not n.startswith("_")} | {"__version__"}


def test_stubs_name_exactly_what_the_module_has():
    assert stub_names() == public_names()


def test_every_function_and_class_says_what_it_does():
    for name in public_names() - ALIASES:
        thing = getattr(rk, name)
        if callable(thing):
            # pybind11 puts the signature first; the words must follow it.
            words = (thing.__doc__ or "").split("\n\n", 1)[-1] if not inspect.isclass(thing) \
                else thing.__doc__
            assert words and len(words.split()) >= 3, name


@pytest.mark.parametrize("call", [
    "dot(x, y, colour, fb)", "point(x, y, fb)", "hline(x1, x2, y, colour, fb)",
    "vline(x, y1, y2, colour, fb)", "fbox(x1, y1, x2, y2, colour, fb)",
    "line(x1, y1, x2, y2, colour, fb)", "circle(xc, yc, r, colour, fb)",
    "ellipse(xc, yc, a, b, colour, fb)", "put1(x, y, WxH, block, fb)",
    "get1(x, y, WxH, block, fb)", "putblit(x, y, WxH, fb)",
    "partial_blit(x, y, width, height, fb)", "rgb(index, red, green, blue)",
    "pal_set(palette)", "load_CEL(sprite, name)", "save_CEL(sprite, name)",
    "load_PAL(palette, name)", "save_PAL(palette, name)", "PCX(name, fb, palette)",
])
def test_the_library_names_and_argument_names(call):
    name, _, arguments = call.partition("(")
    names = [a.strip() for a in arguments.rstrip(")").split(",")]
    signature = getattr(rk, name).__doc__.splitlines()[0]
    assert signature.startswith(name + "(")
    assert [part.split(":")[0].strip() for part in signature[len(name) + 1:].split(")")[0]
            .split(",")] == names


def test_frame_buffer_methods_take_the_routines_arguments():
    for name in ("dot", "fbox", "circle", "put1", "get1", "blit_to", "clear"):
        method = getattr(rk.FrameBuffer, name)
        assert inspect.isfunction(method) and "fb is this frame buffer" in method.__doc__
