"""The build step pyproject.toml cannot state: the shared library, built with
CMake from this checkout (the program's own build, its tests left out) and
copied into the package beside its module, so that an installed wenkit
needs no environment variable. The version is the one project() gives."""

import os
import re
import shutil
import subprocess
from pathlib import Path

from setuptools import Distribution, setup
from setuptools.command.build_py import build_py

ROOT = Path(__file__).resolve().parent


def project_version() -> str:
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"project\(\s*wenkit\s+VERSION\s+([0-9.]+)", text).group(1)


class BuildWithLibrary(build_py):
    def run(self) -> None:
        super().run()
        # Beside setuptools' own build folder, never the CMake build/ of a
        # developer's checkout.
        cmake_build = Path(self.build_lib).resolve().parent / "cmake"
        jobs = os.environ.get("WENKIT_JOBS", str(min(os.cpu_count() or 1, 8)))
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(cmake_build),
                        "-DCMAKE_BUILD_TYPE=Release", "-DWENKIT_TESTS=OFF"], check=True)
        subprocess.run(["cmake", "--build", str(cmake_build), "--target", "wenkit_shared",
                        "-j", jobs], check=True)
        target = Path(self.build_lib) / "wenkit" / "libwenkit.so.1"
        shutil.copy2(cmake_build / "libwenkit.so.1", target)


class BinaryDistribution(Distribution):
    """The package carries a library built for this machine."""

    def has_ext_modules(self) -> bool:
        return True


setup(
    version=project_version(),
    cmdclass={"build_py": BuildWithLibrary},
    distclass=BinaryDistribution,
    options={"build": {"build_base": "build-python"}, "egg_info": {"egg_base": "build-python"}},
)
