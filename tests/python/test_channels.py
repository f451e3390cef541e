"""Scene.channels: what each pixel's camera ray meets, and Scene.objects, what it refers to."""
import math

import numpy as np
import pytest

import rayscene
from conftest import SCENES

# A row of objects facing the camera, each with its pixel at the row's middle. The square is
# turned away from the camera (its normal is -z): channels show it turned back, as shading
# does.
ROW = """QOV-raytracer 1.1
camera { position = (0, 0, 20); viewdir = (0, 0, -1); updir = (0, 1, 0); fov = 30;
         aspectratio = 3; }
point_light { position = (0, 10, 20); color = (1, 1, 1); }
material = { diffuse = (0.5, 0.5, 0.5); name matte; }
translate(-10, 0, 0, sphere { })
translate(-6, 0, 0, scale(2, box { material = { diffuse = (1, 0, 0); }; }))
translate(-2, 0, 0, rotate(0, 1, 0, 3.14159265358979, scale(2, square { })))
translate(2, 0, -1, cylinder { material = { name tube; }; })
translate(6, 0, -1, cone { material = { diffuse = (0, 1, 0); name green; }; })
translate(10, 0, 0, trimesh { points = ((-1, -1, 0), (1, -1, 0), (1, 1, 0), (-1, 1, 0));
    faces = ((0, 1, 2, 3)); material = green; })
translate(0, 4, 0, trimesh { points = ((-1, -1, 0), (1, -1, 0), (0, 1, 0));
    materials = ({ }, { }, { }); faces = ((0, 1, 2)); })
"""
ROW_CENTRES = [-10, -6, -2, 2, 6, 10]
ROW_OBJECTS = [
    ("sphere", "matte", None),
    ("box", None, None),
    ("square", "matte", None),
    ("cylinder", "tube", None),
    ("cone", "green", None),
    ("trimesh face", "green", 7),
    ("trimesh face", "green", 7),
    ("trimesh", "green", None),
    ("trimesh face", None, 9),  # its points have materials of their own, blended per hit
    ("trimesh", "matte", None),
]
WIDTH = 90


def row_pixel(x):
    """The pixel (column, row) that looks at (x, 0, 0) in ROW."""
    half_width = 20 * math.tan(math.radians(15)) * 3
    height = WIDTH // 3
    return int((0.5 + x / (2 * half_width)) * WIDTH), height // 2


def test_objects_name_each_kind_its_material_and_a_face_its_mesh():
    scene = rayscene.load_text(ROW)
    assert [tuple(entry) for entry in scene.objects] == ROW_OBJECTS
    entry = scene.objects[5]
    assert (entry.kind, entry.material, entry.mesh) == ("trimesh face", "green", 7)
    assert scene.objects is scene.objects  # made once
    assert isinstance(scene.objects, tuple)
    # A quoted name keeps bytes that are not UTF-8 (here from text read with surrogateescape).
    odd = rayscene.load_text('QOV-raytracer 1.1\nsphere { material = { name "caf\udce9"; }; }\n')
    assert odd.objects[0].material == "caf\ufffd"


def test_each_object_is_found_at_its_pixel_with_the_normal_facing_the_camera():
    scene = rayscene.load_text(ROW)
    found = scene.channels(width=WIDTH)
    for index, x in enumerate(ROW_CENTRES):
        column, row = row_pixel(x)
        hit = found["object"][row, column]
        assert hit == index or (x == 10 and scene.objects[hit].mesh == 7), x
        if scene.objects[hit].kind in ("box", "square", "cylinder", "trimesh face"):
            assert np.allclose(found["normal"][row, column], (0, 0, 1), atol=1e-12), x
    # The sphere's normal points from its centre to the hit.
    column, row = row_pixel(-10)
    end = np.array(scene.probe(column, row, width=WIDTH)["rays"][0]["end"])
    assert np.allclose(found["normal"][row, column], end - (-10, 0, 0), atol=1e-9)
    # Nothing is hit in the corners.
    assert found["object"][0, 0] == -1 and found["depth"][0, 0] == math.inf
    assert np.array_equal(found["normal"][0, 0], (0, 0, 0))


@pytest.mark.parametrize("name", ["showcase.ray", "primitives.ray", "meshes.ray",
                                  "transforms.ray"])
def test_channels_follow_the_probes_camera_ray(name):
    scene = rayscene.load(SCENES / name)
    found = scene.channels(width=48)
    height = found["depth"].shape[0]
    assert found["normal"].shape == (height, 48, 3) and found["object"].dtype == np.int32
    for y in range(0, height, 5):
        for x in range(0, 48, 7):
            camera = scene.probe(x, y, width=48)["rays"][0]
            start, end = np.array(camera["start"]), np.array(camera["end"])
            depth, normal = found["depth"][y, x], found["normal"][y, x]
            if not camera["hit"]:
                assert depth == math.inf and found["object"][y, x] == -1, (x, y)
                continue
            assert depth == pytest.approx(np.linalg.norm(end - start), rel=1e-9), (x, y)
            assert 0 <= found["object"][y, x] < len(scene.objects), (x, y)
            assert np.linalg.norm(normal) == pytest.approx(1, abs=1e-9), (x, y)
            assert np.dot(normal, end - start) <= 0, (x, y)


def test_only_the_names_asked_for_and_any_threads_rows_or_structure_give_the_same():
    scene = rayscene.load(SCENES / "meshes.ray")
    whole = scene.channels(width=40)
    assert list(scene.channels(width=40, names=["object", "depth"])) == ["object", "depth"]
    assert list(scene.channels(width=40, names="normal")) == ["normal"]
    alike = [scene.channels(width=40, threads=1, bsp=False),
             scene.channels(width=40, accel="bsp", threads=3)]
    band = scene.channels(width=40, rows=(4, 9))
    for name, values in whole.items():
        for other in alike:
            assert np.array_equal(other[name], values), name
        assert np.array_equal(band[name], values[4:10]), name


def test_bad_names_and_a_failing_progress_raise():
    scene = rayscene.load_text(ROW)
    with pytest.raises(ValueError, match="unknown channel name 'colour': the names are"):
        scene.channels(width=8, names=("depth", "colour"))
    with pytest.raises(TypeError, match="names must be strings, not int"):
        scene.channels(width=8, names=("depth", 3))
    with pytest.raises(ValueError, match="width 0"):
        scene.channels(width=0)

    def stop(share):
        raise RuntimeError(f"stopped at {share}")
    with pytest.raises(RuntimeError, match="stopped at"):
        scene.channels(width=8, progress=stop)
