"""write_png and to_png: the program's own PNG writer, so a render written from Python is the
very file that `ray` writes."""
import re

import numpy as np
import pytest
from PIL import Image

import rayscene
from conftest import SCENES, run_program


def test_a_render_written_is_the_programs_file(tmp_path):
    ours, theirs = tmp_path / "ours.png", tmp_path / "theirs.png"
    code, _, err = run_program("-w", 96, "-r", 3, "-a", SCENES / "textures.ray", theirs)
    assert code == 0, err
    picture = rayscene.load(SCENES / "textures.ray").render(width=96, depth=3, antialias=True)
    rayscene.write_png(ours, picture)  # a PathLike
    assert ours.read_bytes() == theirs.read_bytes()
    assert rayscene.to_png(picture) == theirs.read_bytes()
    assert rayscene.to_png(picture[::-1, ::2]) == rayscene.to_png(picture[::-1, ::2].copy())


def test_any_layout_of_the_array_is_written_as_its_pixels(tmp_path):
    picture = np.arange(7 * 10 * 3, dtype=np.uint8).reshape(7, 10, 3)
    view = picture[::-1, ::2]  # neither contiguous nor top row first in memory
    rayscene.write_png(str(tmp_path / "view.png"), view)
    with Image.open(tmp_path / "view.png") as image:
        assert np.array_equal(np.asarray(image), view)


@pytest.mark.parametrize("picture,words", [
    (np.zeros((4, 4, 3), np.float64), "dtype uint8, not float64"),
    (np.zeros((4, 4), np.uint8), "not (4, 4)"),
    (np.zeros((4, 4, 4), np.uint8), "not (4, 4, 4)"),
    (np.zeros((0, 4, 3), np.uint8), "empty"),
    (np.zeros((4, 0, 3), np.uint8), "empty"),
])
def test_pictures_of_another_kind_are_refused(tmp_path, picture, words):
    with pytest.raises(ValueError, match=rf"write_png\(\): .*{re.escape(words)}"):
        rayscene.write_png(tmp_path / "out.png", picture)
    assert not (tmp_path / "out.png").exists()
    with pytest.raises(ValueError, match=rf"to_png\(\): .*{re.escape(words)}"):
        rayscene.to_png(picture)


def test_a_failed_write_names_the_path(tmp_path):
    picture = np.zeros((2, 2, 3), np.uint8)
    missing = tmp_path / "missing" / "out.png"
    with pytest.raises(OSError, match=re.escape(f"'{missing}'") + ".*does not exist"):
        rayscene.write_png(missing, picture)
    (tmp_path / "folder.png").mkdir()
    with pytest.raises(OSError, match="folder.png"):
        rayscene.write_png(tmp_path / "folder.png", picture)
