"""render(camera=...): the keys replace attributes of the scene's last camera block, and the
picture is the one of the scene file whose block was edited so, byte for byte."""
import re
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest

import rayscene
from conftest import SCENES

WIDTH = 48

SCENE = """QOV-raytracer 1.1
{cameras}
point_light {{ position = (-3, 4, 5); color = (1, 1, 1);
    constant_attenuation_coeff = 1; quadratic_attenuation_coeff = 0; }}
ambient_light {{ color = (0.2, 0.2, 0.2); }}
translate(0, -1, 0, rotate(1, 0, 0, -1.5708, scale(8, square {{
    material = {{ diffuse = (0.5, 0.6, 0.7); ambient = (0.5, 0.6, 0.7); }}; }})))
translate(-0.8, 0, 0, sphere {{ material = {{ diffuse = (0.2, 0.2, 0.2);
    reflective = (0.8, 0.8, 0.8); }}; }})
translate(0.9, -0.3, 0.5, scale(0.7, box {{ material = {{ diffuse = (0.9, 0.6, 0.1); }}; }}))
"""
FIRST = "camera { position = (0, 0, 9); fov = 30; aspectratio = 1.25 }\n"

# (name, the file's camera blocks, the keys, the blocks edited to say so)
OVERRIDES = [
    ("added to a scene without a camera", "",
     {"position": (0, 1, 6), "look_at": (0, 0, 0)},
     "camera { position = (0, 1, 6); look_at = (0, 0, 0); }"),
    ("a new position re-aims the file's look_at",
     "camera { position = (0, 1, 6); look_at = (0, 0, 0); fov = 45 }",
     {"position": (3, 2, 4)},
     "camera { position = (3, 2, 4); look_at = (0, 0, 0); fov = 45 }"),
    ("viewdir replaces look_at",
     "camera { position = (0, 1, 6); look_at = (0, 0, 0); updir = (0.1, 1, 0) }",
     {"viewdir": (0, -0.2, -1)},
     "camera { position = (0, 1, 6); viewdir = (0, -0.2, -1); updir = (0.1, 1, 0) }"),
    ("look_at replaces viewdir and a quaternion",
     "camera { position = (2, 1, 5); quaternian = (0.1, 0.2, 0, 1); viewdir = (0, 0, -1); "
     "updir = (0, 1, 0) }",
     {"look_at": (0.5, 0, 0)},
     "camera { position = (2, 1, 5); quaternian = (0.1, 0.2, 0, 1); look_at = (0.5, 0, 0); "
     "updir = (0, 1, 0) }"),
    ("fov and aspectratio: the size follows",
     "camera { position = (0, 1, 6); look_at = (0, 0, 0) }",
     {"fov": 70, "aspectratio": 2.0},
     "camera { position = (0, 1, 6); look_at = (0, 0, 0); fov = 70; aspectratio = 2 }"),
    ("only the last block changes", FIRST + "camera { look_at = (0, 0, 0) }",
     {"updir": (1, 1, 0)},
     FIRST + "camera { look_at = (0, 0, 0); updir = (1, 1, 0) }"),
    ("NumPy values", FIRST,
     {"position": np.array([1.0, 2.0, 7.0]), "fov": np.float32(35.5),
      "aspectratio": np.int64(1)},
     FIRST.replace("}", "position = (1, 2, 7); fov = 35.5; aspectratio = 1 }")),
]


@pytest.mark.parametrize("cameras,keys,edited", [case[1:] for case in OVERRIDES],
                         ids=[case[0] for case in OVERRIDES])
def test_a_camera_renders_as_the_edited_file(cameras, keys, edited):
    scene = rayscene.load_text(SCENE.format(cameras=cameras))
    expected = rayscene.load_text(SCENE.format(cameras=edited))
    before = scene.render(width=WIDTH, depth=2)
    assert scene.size(WIDTH, camera=keys) == expected.size(WIDTH)
    # One thread: with antialiasing, who traces a shared corner (and so the work) varies.
    picture, stats = scene.render(width=WIDTH, depth=2, antialias=True, stats=True, threads=1,
                                  camera=keys)
    wanted, wanted_stats = expected.render(width=WIDTH, depth=2, antialias=True, stats=True,
                                           threads=1)
    assert np.array_equal(picture, wanted)
    assert np.array_equal(stats["work"], wanted_stats["work"])
    assert stats["camera_rays"] == wanted_stats["camera_rays"]
    height = picture.shape[0]
    probed = scene.probe(WIDTH // 3, height // 2, width=WIDTH, depth=2, camera=keys)
    assert probed == expected.probe(WIDTH // 3, height // 2, width=WIDTH, depth=2)
    colours = scene.render(width=WIDTH, depth=2, dtype="float64", clamp=False, camera=keys)
    assert np.array_equal(colours, expected.render(width=WIDTH, depth=2, dtype="float64",
                                                   clamp=False))
    found = scene.channels(width=WIDTH, camera=keys)
    for name, channel in expected.channels(width=WIDTH).items():
        assert np.array_equal(found[name], channel), name
    # The scene itself is unchanged.
    assert np.array_equal(scene.render(width=WIDTH, depth=2), before)


@pytest.mark.parametrize("name", sorted(p.name for p in SCENES.glob("*.ray")
                                        if p.name != "camera_quaternion.ray"))
def test_the_camera_read_back_renders_the_scene(name):
    scene = rayscene.load(SCENES / name)
    assert np.array_equal(scene.render(width=WIDTH, camera=scene.camera),
                          scene.render(width=WIDTH))


BAD = [
    ([("fov", 30)], "camera must be a dict of camera attributes, not list"),
    ({"fob": 30}, "camera has no attribute 'fob': give position, look_at, viewdir, updir, "
                  "fov or aspectratio"),
    ({1: 30}, "camera has no attribute 1"),
    ({"position": (1, 2)}, "camera['position'] must be 3 finite numbers, not (1, 2)"),
    ({"position": (1, 2, float("nan"))}, "camera['position'] must be 3 finite numbers"),
    ({"updir": "0 1 0"}, "camera['updir'] must be 3 finite numbers, not '0 1 0'"),
    ({"look_at": (0, True, 0)}, "camera['look_at'] must be 3 finite numbers"),
    ({"fov": "wide"}, "camera['fov'] must be a finite number, not 'wide'"),
    ({"fov": float("inf")}, "camera['fov'] must be a finite number, not inf"),
    ({"aspectratio": None}, "camera['aspectratio'] must be a finite number, not None"),
    ({"aspectratio": np.bool_(True)}, "camera['aspectratio'] must be a finite number"),
    ({"viewdir": (0, 0, -1), "look_at": (0, 0, 0)},
     "camera gives both 'viewdir' and 'look_at': give one of them"),
    # The parser's words for a block that cannot make a camera.
    ({"viewdir": (0, 0, -1)}, "camera: Expected: 'updir'"),
    ({"updir": (0, 1, 0)}, "camera: Expected: 'viewdir'"),
    ({"look_at": (0, 0, 9)}, "camera: Expected: cannot look at position of the camera"),
    # Cameras that cannot see, in the words a scene file gets.
    ({"viewdir": (0, 0, 0), "updir": (0, 1, 0)},
     "camera: viewdir is (0, 0, 0), which points nowhere; give another viewdir"),
    ({"viewdir": (0, 0, -1), "updir": (0, 0, 0)},
     "camera: updir is (0, 0, 0), which points nowhere; give another updir"),
    ({"viewdir": (0, 0.1, 0), "updir": (0, 3, 0)},
     "camera: the view direction is parallel to updir; give another updir"),
    # The file's position is (0, 0, 9): straight up along updir.
    ({"look_at": (0, 5, 9), "updir": (0, 1, 0)},
     "camera: the view direction is parallel to updir; give another updir"),
    ({"fov": 0}, "camera: fov is 0 degrees, but it must be above 0 and below 180; "
                 "give another fov"),
    ({"fov": 200.5}, "camera: fov is 200.5 degrees, but it must be above 0 and below 180"),
    ({"aspectratio": -1}, "camera: aspectratio is -1, but it must be a finite number above 0; "
                          "give another aspectratio"),
]


@pytest.mark.parametrize("keys,words", BAD, ids=[words for _, words in BAD])
def test_bad_cameras_are_refused_by_name(keys, words):
    scene = rayscene.load_text(SCENE.format(cameras=FIRST))
    calls = {
        "render": lambda: scene.render(width=8, camera=keys),
        "probe": lambda: scene.probe(0, 0, width=8, camera=keys),
        "size": lambda: scene.size(8, camera=keys),
    }
    for function, call in calls.items():
        with pytest.raises(ValueError, match=f"^{function}\\(\\): " + re.escape(words)):
            call()


def test_a_camera_leaving_no_rows_is_refused_as_the_file_would_be():
    scene = rayscene.load_text(SCENE.format(cameras=FIRST))
    with pytest.raises(ValueError, match="aspect ratio 100 it has no rows"):
        scene.render(width=8, camera={"aspectratio": 100})


def test_renders_with_two_cameras_run_at_once():
    scene = rayscene.load_text(SCENE.format(cameras=FIRST))
    cameras = [{"position": (4, 2, 6), "look_at": (0, 0, 0)}, {"fov": 60}]
    alone = [scene.render(width=WIDTH, depth=2, antialias=True, threads=1, camera=c)
             for c in cameras]
    assert not np.array_equal(alone[0], alone[1])
    with ThreadPoolExecutor(max_workers=4) as pool:
        together = list(pool.map(
            lambda k: scene.render(width=WIDTH, depth=2, antialias=True, threads=1,
                                   camera=cameras[k % 2]), range(8)))
    for k, picture in enumerate(together):
        assert np.array_equal(picture, alone[k % 2]), k


def test_the_probe_reuses_only_a_render_with_its_camera():
    # With antialiasing the probe reads the corners of the latest render when it reuses it, and
    # else starts from a black buffer, as in a scene not rendered yet: a render from another
    # camera must not lend its corners.
    text = SCENE.format(cameras=FIRST)
    scene = rayscene.load_text(text)
    aside = {"position": (3, 1, 6), "look_at": (0, 0, 0)}
    options = {"width": WIDTH, "depth": 2, "antialias": True}
    plain = scene.render(**options)
    turned = scene.render(**options, camera=aside)
    for x, y in [(10, 12), (30, 20)]:
        scene.render(**options)
        assert scene.probe(x, y, **options)["pixel"] == tuple(plain[y, x])
        scene.render(**options, camera=aside)
        assert scene.probe(x, y, **options, camera=aside)["pixel"] == tuple(turned[y, x])
        scene.render(**options, camera=aside)
        unrendered = rayscene.load_text(text).probe(x, y, **options)
        assert scene.probe(x, y, **options) == unrendered
