"""Where sprite blocks come from: the library's far heap, with a limit that
makes it refuse, as a full heap would."""
from ._rasterkit import far_heap as _heap

set_limit = _heap.set_limit
remove_limit = _heap.remove_limit
bytes_in_use = _heap.bytes_in_use

__all__ = ["set_limit", "remove_limit", "bytes_in_use"]
