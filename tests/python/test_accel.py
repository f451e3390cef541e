"""accel=: Embree's structure gives the BSP tree's pictures and probes; bad choices are refused."""
import numpy as np
import pytest

import rayscene
from conftest import SCENES


def embree_scene(name):
    """The scene loaded, or a skip when this build has no Embree."""
    scene = rayscene.load(SCENES / name)
    try:
        scene.render(width=4, accel="embree")
    except RuntimeError as refusal:
        pytest.skip(str(refusal))
    return scene


@pytest.mark.parametrize("name,keywords", [
    ("glass_and_mirrors.ray", {"depth": 4}),
    ("meshes.ray", {"depth": 3, "antialias": True, "threads": 3}),
    ("primitives.ray", {"depth": 2, "rows": (5, 30)}),
])
def test_embree_renders_the_trees_picture(name, keywords):
    scene = embree_scene(name)
    tree = scene.render(width=64, **keywords)
    assert np.array_equal(scene.render(width=64, accel="embree", **keywords), tree)
    assert np.array_equal(scene.render(width=64, accel="bsp", **keywords), tree)


def test_embree_probes_the_trees_pixel():
    scene = embree_scene("glass_and_mirrors.ray")
    for x, y in [(32, 20), (10, 40), (50, 5)]:
        tree = scene.probe(x, y, width=64, depth=3)
        embree = scene.probe(x, y, width=64, depth=3, accel="embree")
        assert embree["pixel"] == tree["pixel"]
        assert embree["rays"] == tree["rays"]
        # The last line counts the work, which is the structure's own; Embree visits no node.
        assert embree["lines"][:-1] == tree["lines"][:-1]
        assert " 0 node visits (0 leaves); " in embree["lines"][-1]


@pytest.mark.parametrize("call,message", [
    (lambda s: s.render(width=8, accel="kd"), "render() accel must be 'bsp', 'embree' or 'none'"),
    (lambda s: s.render(width=8, accel="BSP"), "render() accel must be"),
    (lambda s: s.render(width=8, accel=""), "render() accel must be"),
    (lambda s: s.probe(1, 1, width=8, accel="octree"), "probe() accel must be"),
    (lambda s: s.render(width=8, bsp=False, accel="embree"),
     "render() got bsp=False and accel='embree': give one of them"),
    (lambda s: s.probe(1, 1, width=8, bsp=False, accel="bsp"), "probe() got bsp=False"),
])
def test_bad_choices_raise_value_error(call, message):
    scene = rayscene.load(SCENES / "primitives.ray")
    with pytest.raises(ValueError) as raised:
        call(scene)
    assert str(raised.value).startswith(message)


def test_bsp_false_with_accel_none_is_the_list():
    scene = rayscene.load(SCENES / "primitives.ray")
    assert np.array_equal(scene.render(width=32, bsp=False, accel="none"),
                          scene.render(width=32, bsp=False))
