"""render(dtype=...): the colours the bytes are made of, clamped or not."""
import numpy as np
import pytest

import rayscene
from conftest import SCENES

WIDTH = 32

OPTION_SETS = [
    {},
    {"depth": 3, "antialias": True},
    {"depth": 2, "rows": (5, 11), "threads": 3},
]


@pytest.mark.parametrize("scene", sorted(p.name for p in SCENES.glob("*.ray")))
def test_the_bytes_are_the_float_colours_truncated(scene):
    loaded = rayscene.load(SCENES / scene)
    for options in OPTION_SETS:
        picture = loaded.render(width=WIDTH, **options)
        colours = loaded.render(width=WIDTH, dtype="float64", **options)
        assert colours.dtype == np.float64 and colours.shape == picture.shape, options
        assert np.array_equal((colours * 255).astype(np.uint8), picture), options
        narrow = loaded.render(width=WIDTH, dtype=np.float32, **options)
        assert narrow.dtype == np.float32
        assert np.array_equal(narrow, colours.astype(np.float32)), options


# A bright square (100 in red, -1 in green) on the left half of the picture, black elsewhere.
BRIGHT_EDGE = """QOV-raytracer 1.1
camera { position = (0, 0, 2); viewdir = (0, 0, -1); updir = (0, 1, 0); }
translate(-1, 0, 0, scale(2, square { material = { emissive = (100, -1, 0.5); }; }))
"""


def test_unclamped_colours_keep_what_the_clamp_cuts():
    scene = rayscene.load_text(BRIGHT_EDGE)
    clamped = scene.render(width=16, dtype="float64")
    unclamped = scene.render(width=16, dtype="float64", clamp=False)
    assert unclamped[:, :, 0].max() == 100 and unclamped[:, :, 1].min() == -1
    assert np.array_equal(np.clip(unclamped, 0, 1), clamped)


def test_unclamped_antialiasing_refines_to_quarter_pixels_as_clamped_does():
    scene = rayscene.load_text(BRIGHT_EDGE)
    # One thread: with more, corners a neighbour has not written yet are traced again.
    options = {"width": 15, "antialias": True, "dtype": "float64", "stats": True, "threads": 1}
    clamped, counted = scene.render(**options)
    unclamped, uncounted = scene.render(**options, clamp=False)
    # The edge is 100 against 0, far beyond the clamped split thresholds, yet the same samples
    # are taken; so the red averages are those of the clamped ones, a hundred times over.
    assert uncounted["camera_rays"] == counted["camera_rays"]
    assert np.array_equal(uncounted["work"], counted["work"])
    assert np.array_equal(unclamped[:, :, 0], 100 * clamped[:, :, 0])
    assert np.any((clamped[:, :, 0] > 0) & (clamped[:, :, 0] < 1))  # the edge is blended


def test_the_type_is_checked():
    scene = rayscene.load_text(BRIGHT_EDGE)
    for bad in ("int16", "colours", None, complex):
        with pytest.raises(ValueError, match=r"^render\(\) dtype must be 'uint8', 'float32' or "
                                             r"'float64', not "):
            scene.render(width=4, dtype=bad)
    with pytest.raises(ValueError, match=r"clamp=False with dtype uint8"):
        scene.render(width=4, clamp=False)
