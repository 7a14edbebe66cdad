"""Builds rasterkit's compiled part with the kit's CMake tree.

The extension rasterkit._rasterkit is the CMake target _rasterkit, built for
the interpreter that runs this build; the package's Python files and type
stubs come from python/rasterkit.
"""
import os
import re
import shutil
import subprocess
import sys
import sysconfig
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent
# Where setuptools and CMake build; beside the CMake build folders of the
# README, not inside any of them.
BUILD_BASE = os.environ.get("RASTERKIT_PYTHON_BUILD_DIR", "build-python")
Path(BUILD_BASE).mkdir(parents=True, exist_ok=True)  # egg_info does not make it


def kit_version():
    text = (ROOT / "CMakeLists.txt").read_text()
    return re.search(r"project\(rasterkit VERSION (\S+)", text).group(1)


def built_extension(build_dir):
    """The extension as a CMake build folder holds it, for this interpreter."""
    suffix = sysconfig.get_config_var("EXT_SUFFIX")
    found = build_dir / "python" / "rasterkit" / f"_rasterkit{suffix}"
    return found if found.is_file() else None


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        # A CMake build of this tree that already makes the extension for this
        # interpreter (RASTERKIT_PYTHON_CMAKE_BUILD, as the tests give it) is
        # brought up to date and used rather than configuring one of our own.
        tree_build = os.environ.get("RASTERKIT_PYTHON_CMAKE_BUILD")
        if tree_build and built_extension(Path(tree_build).resolve()):
            tree_build = Path(tree_build).resolve()
            subprocess.check_call(["cmake", "--build", str(tree_build), "--target", "_rasterkit"])
            shutil.copyfile(built_extension(tree_build), target)
            return
        build_dir = Path(self.build_temp).resolve() / "cmake"
        configure = [
            "cmake", "-S", str(ROOT), "-B", str(build_dir),
            "-DCMAKE_BUILD_TYPE=Release",
            f"-DPython3_EXECUTABLE={sys.executable}",
            "-DRASTERKIT_PYTHON=ON", "-DRASTERKIT_TESTS=OFF", "-DRASTERKIT_BENCH=OFF",
        ]
        build = ["cmake", "--build", str(build_dir), "--target", "_rasterkit"]
        if "CMAKE_BUILD_PARALLEL_LEVEL" not in os.environ:
            build += ["-j", str(os.cpu_count() or 1)]
        subprocess.check_call(configure)
        subprocess.check_call(build)
        built = next((build_dir / "python" / "rasterkit").glob("_rasterkit*.so"))
        shutil.copyfile(built, target)


setup(
    version=kit_version(),
    packages=["rasterkit"],
    package_dir={"": "python"},
    package_data={"rasterkit": ["__init__.pyi", "far_heap.pyi", "py.typed"]},
    ext_modules=[Extension("rasterkit._rasterkit", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    options={"build": {"build_base": BUILD_BASE}, "egg_info": {"egg_base": BUILD_BASE}},
    zip_safe=False,
)
