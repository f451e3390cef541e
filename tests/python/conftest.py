"""Shared helpers of the module's tests: the program of the same build, and its pictures."""
import os
import pathlib
import subprocess

import numpy as np
import pytest
from PIL import Image

SOURCE = pathlib.Path(os.environ.get("RAY_SOURCE_DIR", pathlib.Path(__file__).parents[2]))
SCENES = SOURCE / "scenes"
PROGRAM = os.environ.get("RAY_PROGRAM", "ray")


def run_program(*arguments):
    """Runs the batch program; its exit code, standard output and standard error."""
    done = subprocess.run([PROGRAM, *map(str, arguments)], capture_output=True, text=True)
    return done.returncode, done.stdout, done.stderr


def command_line_picture(scene, options, folder):
    """The program's PNG of the scene with these options, as an array (rows top first)."""
    out = pathlib.Path(folder) / "picture.png"
    code, _, err = run_program(*options, scene, out)
    assert code == 0, err
    with Image.open(out) as image:
        return np.asarray(image.convert("RGB"))


@pytest.fixture
def scenes():
    return SCENES


@pytest.fixture(autouse=True)
def in_source_folder(monkeypatch):
    """Scalar texture maps resolve against the working folder: the examples expect the root."""
    monkeypatch.chdir(SOURCE)
