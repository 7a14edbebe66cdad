#!/usr/bin/env python3
"""The README's pointers lead somewhere, and the architecture note says
what the build enforces:

- every manual page (man/...) and docs/ file the README names, as a link or
  in a command, exists;
- the table of docs/architecture.md is tests/layering_test.py's ALLOWED.

    python3 tests/docs_test.py SOURCE_DIR
"""

import importlib.util
import pathlib
import re
import sys

ROOT = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else __file__).resolve()
if ROOT.is_file():
    ROOT = ROOT.parent.parent

NAMED = re.compile(r"(?<![\w./-])((?:man|docs)/[\w./-]+\.(?:md|[1-9]))\b|\]\(((?:[\w-]+)\.md)\)")


def named_files(readme_text):
    """The man/ and docs/ files, and the top-level .md files, the text names."""
    names = set()
    for in_tree, top in NAMED.findall(readme_text):
        names.add(in_tree or top)
    return names


def architecture_table(text):
    """{folder: set of folders} from the rows `| `folder` | `a`, `b` |`."""
    table = {}
    for folder, allowed in re.findall(r"^\| `([\w/]+)` \| (.*) \|$", text, re.M):
        table[folder] = set(re.findall(r"`([\w/]+)`", allowed))
    return table


def layering_allowed():
    loader_spec = importlib.util.spec_from_file_location("layering", ROOT / "tests" / "layering_test.py")
    module = importlib.util.module_from_spec(loader_spec)
    saved, sys.argv = sys.argv, [sys.argv[0], str(ROOT)]
    try:
        loader_spec.loader.exec_module(module)
    finally:
        sys.argv = saved
    return module.ALLOWED


def main():
    faults = []
    readme = (ROOT / "README.md").read_text()
    names = named_files(readme)
    if not any(n.startswith("man/") for n in names) or not any(n.startswith("docs/") for n in names):
        faults.append(f"README.md names no manual page or no docs/ file: {sorted(names)}")
    for name in sorted(names):
        if not (ROOT / name).is_file():
            faults.append(f"README.md names {name}, which does not exist")

    table = architecture_table((ROOT / "docs" / "architecture.md").read_text())
    allowed = layering_allowed()
    for folder in sorted(set(table) | set(allowed)):
        if table.get(folder) != allowed.get(folder):
            faults.append(f"docs/architecture.md gives {folder} {sorted(table.get(folder, []))}, "
                          f"tests/layering_test.py {sorted(allowed.get(folder, []))}")
    for line in faults:
        print(line)
    print(f"{len(names)} files named by the README, {len(table)} layers")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
