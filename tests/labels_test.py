#!/usr/bin/env python3
"""Every test of the build carries the labels that let a run choose it:
exactly one of quick and slow, and otherwise only the labels the suite
defines (tests/CMakeLists.txt), so that `ctest -L quick` and `ctest -LE
browser` select what their names say.

    python3 tests/labels_test.py CTEST BUILD_DIR
"""

import json
import subprocess
import sys

SPEEDS = {"quick", "slow"}
KINDS = {"browser", "python", "window", "package"}


def labels_of(test):
    for prop in test.get("properties", []):
        if prop["name"] == "LABELS":
            return set(prop["value"])
    return set()


def faults(tests):
    """The tests whose labels break the rule, each with what is wrong."""
    found = []
    for test in tests:
        labels = labels_of(test)
        speeds = labels & SPEEDS
        if len(speeds) != 1:
            found.append(f"{test['name']}: needs one of quick and slow, has {sorted(labels)}")
        unknown = labels - SPEEDS - KINDS
        if unknown:
            found.append(f"{test['name']}: labels not known to the suite {sorted(unknown)}")
    return found


def main():
    ctest, build = sys.argv[1], sys.argv[2]
    shown = subprocess.run([ctest, "--show-only=json-v1", "--test-dir", build],
                           check=True, capture_output=True, text=True).stdout
    tests = json.loads(shown)["tests"]
    # Guards against the listing itself coming back empty or unlabelled: the
    # discovered cases of the GoogleTest programs must be among the tests.
    if len(tests) < 100:
        print(f"only {len(tests)} tests listed; are the test programs built?")
        return 1
    problems = faults(tests)
    for line in problems:
        print(line)
    quick = sum(1 for t in tests if "quick" in labels_of(t))
    print(f"{len(tests)} tests, {quick} quick")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
