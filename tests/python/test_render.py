"""The module renders what the command line renders, byte for byte."""
import numpy as np
import pytest

import rayscene
from conftest import SCENES, command_line_picture

WIDTH = 64

# Module keywords and the command line's options for them.
OPTION_SETS = [
    ({}, []),
    ({"antialias": True}, ["-a"]),
    ({"bsp": False}, ["-B"]),
    ({"depth": 5}, ["-r", "5"]),
    ({"rows": (7, 19), "antialias": True}, ["-y", "7-19", "-a"]),
    ({"depth": 5, "cutoff": 0.05}, ["-r", "5", "--cutoff", "0.05"]),
]


@pytest.mark.parametrize("scene", sorted(p.name for p in SCENES.glob("*.ray")))
def test_every_example_equals_the_command_line(scene, tmp_path):
    loaded = rayscene.load(SCENES / scene)
    for keywords, options in OPTION_SETS:
        picture = loaded.render(width=WIDTH, **keywords)
        expected = command_line_picture(SCENES / scene, ["-w", WIDTH, *options], tmp_path)
        assert picture.dtype == np.uint8
        assert picture.shape == expected.shape, options
        assert np.array_equal(picture, expected), options


def test_size_is_what_the_picture_gets():
    scene = rayscene.load(SCENES / "showcase.ray")
    width, height = scene.size(97)
    assert width == 97
    assert scene.render(width=97, threads=3).shape == (height, 97, 3)


def test_text_finds_its_textures_in_the_folder_given():
    text = (SCENES / "textures.ray").read_text()
    from_text = rayscene.load_text(text, folder=SCENES).render(width=WIDTH)
    from_file = rayscene.load(SCENES / "textures.ray").render(width=WIDTH)
    assert np.array_equal(from_text, from_file)


def test_warnings_are_kept_with_the_scene():
    scene = rayscene.load_text(
        "QOV-raytracer 1.1\n"
        "camera { position = (0, 0, 4); look_at = (0, 0, 0); updir = (0, 1, 0); }\n"
        "sphere { material = whte; }\n"
        "scale(0.5, sphere { material = { diffuse = (1, 1, 1); name white; } })\n"
        "scale(1, 0, 1, box { })\n")
    assert scene.warnings == [
        "Warning: line 3: material 'whte' is used before it is defined; "
        "the default material is used.",
        "Warning: line 5: this transform is singular (a scale of 0), so the objects inside it "
        "cannot be seen."]


def test_probe_traces_the_pixel_the_render_shows():
    scene = rayscene.load(SCENES / "glass_and_mirrors.ray")
    picture = scene.render(width=WIDTH, depth=3)
    height = picture.shape[0]
    x, y = WIDTH // 2, height // 2
    probed = scene.probe(x, y, width=WIDTH, depth=3)
    assert probed["pixel"] == tuple(picture[y, x])
    assert probed["lines"][0] == f"Tracing ray at {x}, {height - 1 - y}"
    assert all(line == "Debugging the Phong code (or lack thereof...)"
               for line in probed["lines"][1:-1])
    # Last, the pixel's counts, as the window's probe prints them.
    assert probed["lines"][-1].startswith("Pixel counts: 1 camera, ")
    rays = probed["rays"]
    assert rays[0]["kind"] == "camera" and rays[0]["hit"]
    assert {ray["kind"] for ray in rays} <= {"camera", "reflection", "refraction", "shadow"}
    for ray in rays:
        assert (ray["colour"] is None) == (ray["kind"] == "shadow")
    # The camera ray's colour is the pixel's, before clamping and rounding to bytes.
    colour = np.clip(rays[0]["colour"], 0, 1) * 255
    assert np.all(np.abs(colour - np.array(probed["pixel"])) <= 1)


def test_deep_glass_without_a_cutoff_is_warned_of_and_a_cutoff_is_checked():
    glass = rayscene.load_text(
        "QOV-raytracer 1.1\n"
        "camera { position = (0, 0, 5); viewdir = (0, 0, -1); updir = (0, 1, 0); }\n"
        "sphere { material = { reflective = (0.1, 0.1, 0.1); transmissive = (0.9, 0.9, 0.9);"
        " index = 1.5; } }\n")
    with pytest.warns(RuntimeWarning, match="^recursion level 21 with surfaces that both "
                      r"reflect and refract: .* A cutoff \(cutoff=0.004\) stops"):
        glass.render(width=4, depth=21)
    import warnings
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        glass.render(width=4, depth=21, cutoff=0.004)
        glass.render(width=4, depth=20)
    for bad in (-1, float("nan"), float("inf")):
        with pytest.raises(ValueError, match="^Invalid cutoff .*: give a number of 0 or more"):
            glass.render(width=4, cutoff=bad)
