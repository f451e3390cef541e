"""Scenes that travel: pickled, deep-copied or sent to a spawned process, a scene renders as the
original does, with the same warnings."""
import copy
import multiprocessing
import os
import pickle
from concurrent.futures import ProcessPoolExecutor
from operator import methodcaller

import numpy as np
import pytest

import rayscene
from conftest import SCENES

WARNED = ("QOV-raytracer 1.1\ncamera { position = (0, 0, 4) }\n"
          "point_light { position = (2, 3, 4); color = (1, 1, 1); }\n"
          "sphere { material = shiny; }\n")


@pytest.mark.parametrize("travel", [lambda s: pickle.loads(pickle.dumps(s)), copy.deepcopy,
                                    copy.copy], ids=["pickle", "deepcopy", "copy"])
def test_a_copy_renders_as_the_original(travel, tmp_path, monkeypatch):
    for scene in (rayscene.load(SCENES / "textures.ray"), rayscene.load_text(WARNED)):
        original = scene.render(width=48, depth=2)
        # Textures are found from anywhere: the folder travels as an absolute path.
        monkeypatch.chdir(tmp_path)
        copied = travel(scene)
        assert copied is not scene
        assert np.array_equal(copied.render(width=48, depth=2), original)
        assert copied.warnings == scene.warnings
        monkeypatch.chdir(SCENES.parent)
    assert rayscene.load_text(WARNED).warnings  # the case above had warnings to compare


def test_the_state_is_the_text_and_the_folder():
    text = (SCENES / "textures.ray").read_bytes()
    scene = rayscene.load(SCENES / "textures.ray")
    assert scene.__getstate__() == (text, os.fsencode(SCENES))
    blank = rayscene.Scene.__new__(rayscene.Scene)  # as unpickling makes it
    with pytest.raises(ValueError, match="pickled state"):
        blank.__setstate__(("text", "folder"))


def test_a_spawned_process_renders_the_same_picture():
    # The child imports rayscene afresh (PYTHONPATH) and reads the scene from its pickle.
    scene = rayscene.load(SCENES / "showcase.ray")
    options = {"width": 64, "depth": 3, "camera": {"fov": 50}}
    spawn = multiprocessing.get_context("spawn")
    with ProcessPoolExecutor(max_workers=1, mp_context=spawn) as pool:
        there = pool.submit(methodcaller("render", **options), scene).result(timeout=120)
    assert np.array_equal(there, scene.render(**options))
