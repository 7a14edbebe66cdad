"""The page's weight, as docs/web-speed.md gives it: everything a first
visit fetches (the service worker keeps every file of the folder) under
1.4 MB, the tools' module under 800 KB and the example's under 450 KB."""

from pathlib import Path

import pytest

# (what, the files it counts, at most how many bytes in all)
LIMITS = [
    ("the whole page", "*", 1_400_000),
    ("the tools' module", "rasterkit_tools.wasm", 800_000),
    ("the example's module", "rasterdemo.wasm", 450_000),
]


@pytest.mark.parametrize("what, pattern, limit", LIMITS, ids=[w for w, _, _ in LIMITS])
def test_the_page_stays_within_its_size(page_dir, what, pattern, limit):
    files = [p for p in Path(page_dir).rglob(pattern) if p.is_file()]
    assert files, f"no {pattern} in {page_dir}"
    sizes = {p.relative_to(page_dir).as_posix(): p.stat().st_size for p in files}
    total = sum(sizes.values())
    largest = sorted(sizes.items(), key=lambda kv: -kv[1])[:5]
    assert total < limit, f"{what} is {total:,} bytes, {total - limit:,} over; largest: {largest}"

