#!/usr/bin/env python3
"""The tree's layers, held by the build: a folder includes only the folders
below it, and every target links what its sources include.

    base  <  formats  <  pc  <  rasterlib  <  tools  <  front ends

Two checks, each over the sources as they are:

- Includes: a file of a layered folder includes only the folders that
  ALLOWED gives it, so that a lower layer never reaches up (the emulated PC
  never into the library, the file layouts never into the PC).
- Link edges: each library target reaches, through what it links, the
  target of every header its own sources include, and through its PUBLIC or
  INTERFACE links alone the target of every header its own headers include
  (a consumer of the header needs that target too).

Standard library only; any python3. Run from anywhere:
    python3 tests/layering_test.py [SOURCE_DIR]
"""

import pathlib
import re
import sys

ROOT = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else __file__).resolve()
if ROOT.is_file():
    ROOT = ROOT.parent.parent

# What each layered folder may include, itself always allowed. Folders not
# named here (tests, fuzz, bench, examples, python, web) are front ends and
# may include anything below them.
ALLOWED = {
    "base": set(),
    "formats": {"base"},
    "pc": {"base"},
    "pc/png": {"base", "formats", "pc"},
    "pc/wav": {"base", "formats", "pc"},
    "pc/window": {"base", "pc"},
    "pc/web": {"base", "pc", "pc/window"},
    "pc/view": {"pc", "pc/png", "pc/wav", "pc/window", "pc/web"},
    "rasterlib": {"base", "formats", "pc"},
    "tools/common": {"base"},
    "tools/tilt": {"base", "formats", "tools/common"},
    "tools/greyout": {"base", "formats", "pc", "rasterlib", "tools/common"},
    "tools/convert": {"base", "formats"},
    "tools/view": {"base", "formats", "pc", "rasterlib"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SOURCE_SUFFIXES = {".h", ".cpp"}


def folder_of(relative):
    """The layered folder a file belongs to: the longest ALLOWED key above it."""
    parts = pathlib.PurePosixPath(relative).parts[:-1]
    for n in range(len(parts), 0, -1):
        candidate = "/".join(parts[:n])
        if candidate in ALLOWED:
            return candidate
    return None


def sources():
    for path in sorted(ROOT.rglob("*")):
        rel = path.relative_to(ROOT).as_posix()
        if path.suffix in SOURCE_SUFFIXES and not rel.startswith(("build", ".git")):
            yield rel, path.read_text(errors="replace")


def check_includes(files):
    faults = []
    for rel, text in files.items():
        mine = folder_of(rel)
        if mine is None:
            continue
        for header in INCLUDE.findall(text):
            theirs = folder_of(header)
            if theirs is None and "/" in header and not (ROOT / header).exists():
                continue  # a system or third-party header in quotes
            if theirs is None:
                faults.append(f"{rel}: includes {header}, which no layer below owns")
            elif theirs != mine and theirs not in ALLOWED[mine]:
                faults.append(f"{rel}: {mine} includes {header} of {theirs}, a layer it may not use")
    return faults


# ------------------------------------------------------------ CMake targets

COMMAND = re.compile(r"\b(add_library|target_sources|target_link_libraries)\s*\(([^()]*(?:\$<[^>]*>[^()]*)*)\)", re.S)
GENEX = re.compile(r"\$<(?:BUILD_INTERFACE|LINK_ONLY):([^>]+)>")


def cmake_targets():
    """Each library target's source files and its links, split by visibility."""
    targets = {}
    for cmake in sorted(ROOT.rglob("CMakeLists.txt")):
        rel_dir = cmake.parent.relative_to(ROOT).as_posix()
        if rel_dir.startswith("build"):
            continue
        text = re.sub(r"#[^\n]*", "", cmake.read_text())
        for command, body in COMMAND.findall(text):
            words = GENEX.sub(r"\1", body).split()
            if not words:
                continue
            name, rest = words[0], words[1:]
            entry = targets.setdefault(name, {"sources": set(), "public": set(), "private": set()})
            if command in ("add_library", "target_sources"):
                for w in rest:
                    if w.endswith(".cpp"):
                        top = "${PROJECT_SOURCE_DIR}/"
                        entry["sources"].add(w[len(top):] if w.startswith(top) else f"{rel_dir}/{w}")
            else:
                visibility = "public"
                for w in rest:
                    if w in ("PUBLIC", "INTERFACE"):
                        visibility = "public"
                    elif w == "PRIVATE":
                        visibility = "private"
                    else:
                        entry[visibility].add(w)
    return {n: t for n, t in targets.items() if t["sources"] or t["public"] or t["private"]}


def closure(targets, start):
    """Everything `start` links, directly or through other targets."""
    seen, todo = set(), [start]
    while todo:
        t = todo.pop()
        if t in seen or t not in targets:
            continue
        seen.add(t)
        todo.extend(targets[t]["public"] | targets[t]["private"])
    seen.discard(start)
    return seen


def public_closure(targets, start):
    """What a consumer of `start` links through it: its PUBLIC links, and theirs."""
    seen, todo = set(), list(targets.get(start, {}).get("public", ()))
    while todo:
        t = todo.pop()
        if t in seen:
            continue
        seen.add(t)
        todo.extend(targets.get(t, {}).get("public", ()))
    return seen


def check_links(files):
    targets = cmake_targets()
    # A file compiled into several targets belongs to each of them.
    owner = {}
    for name, t in targets.items():
        for src in t["sources"]:
            for path in (src, src[: -len(".cpp")] + ".h"):
                owner.setdefault(path, set()).add(name)
    # A header without a source of its own (constants, inline code) belongs
    # to the targets that own the other files of its folder.
    by_folder = {}
    for name, t in targets.items():
        for src in t["sources"]:
            by_folder.setdefault(pathlib.PurePosixPath(src).parent.as_posix(), set()).add(name)

    def owners_of(header):
        return owner.get(header) or by_folder.get(pathlib.PurePosixPath(header).parent.as_posix(), set())

    faults = []
    for name, t in targets.items():
        own = set(t["sources"]) | {f for f in files if f.endswith(".h") and name in owners_of(f)}
        reach = closure(targets, name) | {name}
        public = public_closure(targets, name) | {name}
        for rel in sorted(own):
            if rel not in files or folder_of(rel) is None:
                continue
            for header in INCLUDE.findall(files[rel]):
                needed = owners_of(header)
                if not needed or folder_of(header) is None:
                    continue
                wanted = " or ".join(sorted(needed))
                if not needed & reach:
                    faults.append(f"{name}: {rel} includes {header} but {name} does not link {wanted}")
                elif rel.endswith(".h") and name not in needed and not needed & public:
                    faults.append(f"{name}: its header {rel} includes {header}, so {name} must link "
                                  f"{wanted} PUBLIC")
    return faults


def main():
    files = dict(sources())
    faults = check_includes(files) + check_links(files)
    for f in faults:
        print(f)
    print(f"{len(files)} files checked: {'layers hold' if not faults else f'{len(faults)} faults'}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
