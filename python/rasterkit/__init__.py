"""rasterkit: the kit's files, drawing and tools from Python."""
from ._rasterkit import *  # noqa: F401,F403
from ._rasterkit import __version__  # noqa: F401
