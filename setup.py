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


class CMakeBuild(build_ext):
    def build_extension(self, ext):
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
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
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
