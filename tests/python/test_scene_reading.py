"""The scene read back: its camera, lights, ambient light and bounds."""
import math

import numpy as np
import pytest

import rayscene
from conftest import SCENES

LIT = """QOV-raytracer 1.1
camera { position = (1, 2, 8); look_at = (1, 1, 0); fov = 35; aspectratio = 1.5 }
point_light { position = (1, 2, 3); color = (0.5, 0.25, 1); constant_attenuation_coeff = 0.55;
    linear_attenuation_coeff = 0.1; }
directional_light { direction = (0, 0, -5); colour = (1, 0, 0); }
ambient_light { color = (0.1, 0.2, 0.3); }
ambient_light { color = (0.1, 0, 0); }
translate(2, 0, 0, scale(0.5, sphere { }))
box { }
"""


def test_camera_lights_ambient_and_bounds():
    scene = rayscene.load_text(LIT)
    camera = scene.camera
    assert camera["position"] == (1.0, 2.0, 8.0)
    assert np.allclose(camera["viewdir"], np.array([0, -1, -8]) / math.sqrt(65))
    assert np.dot(camera["viewdir"], camera["updir"]) == pytest.approx(0, abs=1e-15)
    assert (camera["fov"], camera["aspectratio"]) == (35.0, 1.5)
    assert scene.lights == [
        {"kind": "point", "position": (1.0, 2.0, 3.0), "colour": (0.5, 0.25, 1.0),
         # Kept in single precision: read back as the shortest decimal that gives it.
         "constant_attenuation_coeff": 0.55, "linear_attenuation_coeff": 0.1,
         "quadratic_attenuation_coeff": 1.0},
        {"kind": "directional", "direction": (0.0, 0.0, -1.0), "colour": (1.0, 0.0, 0.0)},
    ]
    assert scene.ambient == pytest.approx((0.2, 0.2, 0.3))
    assert scene.bounds == ((-0.5, -0.5, -0.5), (2.5, 0.5, 0.5))


def test_an_empty_scene_has_the_default_camera_and_no_bounds():
    scene = rayscene.load_text("QOV-raytracer 1.1\n")
    camera = scene.camera
    assert camera["position"] == (0, 0, 0) and camera["viewdir"] == (0, 0, -1)
    assert camera["updir"] == (0, 1, 0) and camera["aspectratio"] == 1
    # No fov given: the one that gives the default image plane exactly, 2 atan(1/2).
    assert camera["fov"] == pytest.approx(math.degrees(2 * math.atan(0.5)), abs=1e-9)
    assert scene.lights == [] and scene.ambient == (0, 0, 0) and scene.bounds is None
    assert np.array_equal(scene.render(width=8, camera=camera), scene.render(width=8))


def test_the_read_back_camera_turns_other_scenes_that_way():
    # The camera of one file, given to another scene, renders as if that file had it.
    looked = rayscene.load(SCENES / "camera_look_at.ray")
    other = rayscene.load(SCENES / "camera_viewdir.ray")
    assert np.array_equal(other.render(width=40, camera=looked.camera),
                          looked.render(width=40))


def test_the_properties_are_read_only():
    scene = rayscene.load_text(LIT)
    for name in ("camera", "lights", "ambient", "bounds"):
        with pytest.raises(AttributeError):
            setattr(scene, name, None)
    scene.camera["fov"] = 90  # a copy: the scene keeps its own
    assert scene.camera["fov"] == 35
