"""Scalar texture maps (shininess, index) load from any working folder: a name the working
folder lacks is looked for beside the scene file, or in the folder given to load_text."""
import os

import numpy as np
import pytest
from PIL import Image

import rayscene
from conftest import SCENES

HEADER = "QOV-raytracer 1.1\ncamera { position = (0, 0, 4); }\n"
SCENE = HEADER + (
    "point_light { position = (1, 1, 4); color = (1, 1, 1); }\n"
    "sphere { material = { diffuse = (0.5, 0.5, 0.5); specular = (1, 1, 1);"
    ' shininess = map("maps/gloss.png"); index = map("maps/gloss.png"); } }\n'
)


@pytest.fixture
def scene_folder(tmp_path, monkeypatch):
    """A folder holding the scene and its map, and a working folder elsewhere."""
    folder = tmp_path / "scene"
    (folder / "maps").mkdir(parents=True)
    Image.fromarray(np.full((2, 2, 3), 128, np.uint8)).save(folder / "maps" / "gloss.png")
    (folder / "shiny.ray").write_text(SCENE)
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    monkeypatch.chdir(elsewhere)
    return folder


def test_a_scene_file_finds_its_scalar_maps_beside_it(scene_folder):
    picture = rayscene.load(scene_folder / "shiny.ray").render(width=8)
    assert picture.shape == (8, 8, 3)
    assert picture.any()
    # The example scene that uses scalar maps also loads away from the project's root.
    rayscene.load(SCENES / "texture_scalars.ray").render(width=4)


def test_load_text_finds_scalar_maps_in_its_folder(scene_folder):
    from_file = rayscene.load(scene_folder / "shiny.ray").render(width=8)
    from_text = rayscene.load_text(SCENE, folder=scene_folder).render(width=8)
    assert np.array_equal(from_text, from_file)


def test_a_scalar_map_found_nowhere_names_the_file_as_written_and_both_places(scene_folder):
    text = SCENE.replace("maps/gloss.png", "maps/none.png")
    with pytest.raises(rayscene.SceneError) as failure:
        rayscene.load_text(text, folder=scene_folder)
    # Reported at the file name in line 4, as a syntax error is.
    line = text.splitlines()[3]
    assert (failure.value.line, failure.value.column) == (4, line.index('"maps/none.png"') + 1)
    assert str(failure.value).splitlines()[-1] == (
        "Line 4: Texture mapping exception: Unable to load texture map 'maps/none.png'. "
        f"No file was found at '{os.getcwd()}/maps/none.png'. It is not beside the scene either: "
        f"no file was found at '{scene_folder}/maps/none.png'."
    )
