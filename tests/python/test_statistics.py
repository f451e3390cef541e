"""render(stats=True): the command line's counts and cost map, beside the same picture."""
import re

import numpy as np
from PIL import Image

import rayscene
from conftest import SCENES, run_program

# The table's lines and the statistics' keys for them.
KEYS = {
    "camera rays": "camera_rays",
    "reflected rays": "reflected_rays",
    "refracted rays": "refracted_rays",
    "shadow rays": "shadow_rays",
    "nearest-hit queries": "queries",
    "hits": "hits",
    "BSP node visits": "node_visits",
    "BSP leaves visited": "leaves_visited",
    "object tests": "object_tests",
    "subdivisions": "subdivisions",
}


def test_counts_and_cost_map_equal_the_command_lines(tmp_path):
    scene = SCENES / "glass_and_mirrors.ray"
    picture, stats = rayscene.load(scene).render(width=80, depth=4, stats=True)
    assert np.array_equal(picture, rayscene.load(scene).render(width=80, depth=4))

    code, _, err = run_program("-w", 80, "-r", 4, "--stats", "--cost-map", tmp_path / "cost.png",
                               scene, tmp_path / "out.png")
    assert code == 0, err
    for name, key in KEYS.items():
        printed = re.search(rf"^  {name} +(\d+)$", err, re.MULTILINE)
        assert printed, name
        assert stats[key] == int(printed.group(1)), name
    with Image.open(tmp_path / "cost.png") as cost:
        assert np.array_equal(stats["cost_map"], np.asarray(cost.convert("RGB")))
    assert f"to {stats['cost_map_top']} or more (yellow)" in err

    work = stats["work"]
    assert work.shape == picture.shape[:2] and work.dtype == np.uint64
    assert int(work.sum()) == stats["node_visits"] + stats["object_tests"]
    assert stats["queries"] == sum(stats[k] for k in
                                   ("camera_rays", "reflected_rays", "refracted_rays",
                                    "shadow_rays"))


def test_a_band_counts_its_own_rows():
    scene = rayscene.load(SCENES / "showcase.ray")
    _, whole = scene.render(width=64, stats=True)
    _, band = scene.render(width=64, rows=(10, 19), stats=True)
    assert band["work"].shape == (10, 64)
    assert np.array_equal(band["work"], whole["work"][10:20])
    assert band["camera_rays"] == 640
