"""Failures carry the command line's messages; bad arguments raise, never crash."""
import os
import subprocess
import sys

import numpy as np
import pytest

import rayscene
from conftest import SCENES, command_line_picture, run_program

HEADER = "QOV-raytracer 1.1\ncamera { position = (0, 0, 4); }\n"

# Scene texts the loader refuses, each a different kind of failure.
BAD_SCENES = [
    ("syntax", HEADER + "sphere { material = { diffuse = (1, 1 1); }; }\n"),
    ("parser", HEADER + "material { name = a; }\nmaterial { name = a; }\n"),
    ("texture", HEADER + 'sphere { material = { diffuse = map("missing.png"); }; }\n'),
    ("header", "camera { position = (0, 0, 4); }\n"),
    ("mesh", HEADER + "trimesh { points = ((0, 0, 0), (1, 0, 0), (0, 1, 0));\n"
                      "  faces = ((0, 1, 3)); }\n"),
    ("misspelt", HEADER + "pointlight { position = (0, 0, 4); }\n"),
]


@pytest.mark.parametrize("kind,text", BAD_SCENES)
def test_load_failures_say_what_the_command_line_says(kind, text, tmp_path):
    path = tmp_path / "bad.ray"
    path.write_text(text)
    code, _, err = run_program(path, tmp_path / "out.png")
    assert code == 1
    # The command line adds a line of its own after the loader's message.
    expected = err.removesuffix(f"Unable to load ray file '{path}'\n").removesuffix("\n")
    for load in (lambda: rayscene.load(path), lambda: rayscene.load_text(text, tmp_path)):
        with pytest.raises(rayscene.SceneError) as failure:
            load()
        assert str(failure.value) == expected


def test_a_syntax_error_knows_its_line_and_column():
    with pytest.raises(rayscene.SceneError) as failure:
        rayscene.load_text(HEADER + "sphere {\n  material = { diffuse = (1, 1 1); };\n}\n")
    assert (failure.value.line, failure.value.column) == (4, 32)
    assert "Line 4: syntax error: " in str(failure.value)
    with pytest.raises(rayscene.SceneError) as failure:
        rayscene.load(SCENES / "no such scene.ray")
    assert str(failure.value) == f"Error: couldn't read scene file {SCENES / 'no such scene.ray'}"
    assert (failure.value.line, failure.value.column) == (None, None)


def test_a_mesh_error_knows_the_place_of_its_face():
    with pytest.raises(rayscene.SceneError) as failure:
        rayscene.load_text(HEADER + "trimesh { points = ((0, 0, 0), (1, 0, 0));\n"
                                    "  faces = ((0, 1, 2)); }\n")
    assert (failure.value.line, failure.value.column) == (4, 12)
    assert str(failure.value).splitlines() == [
        "Parser: fatal exception Bad face in trimesh: (0, 1, 2)",
        "#   faces = ((0, 1, 2)); }",
        "",
        "             ^",
        "Line 4: the mesh has 2 points, numbered from 0 to 1.",
    ]


def test_a_misspelt_keyword_is_named_after_the_message():
    with pytest.raises(rayscene.SceneError) as failure:
        rayscene.load_text(HEADER + "sphere { material = { difuse = (1, 0, 0); }; }\n")
    assert str(failure.value).endswith(
        "Line 3: syntax error: Expected: material attribute\nDid you mean 'diffuse'?\n")


# Keywords of render the command line would refuse, and its options for them.
REFUSED = [
    ({"width": 0}, ["-w", "0"]),
    ({"width": -5}, ["-w-5"]),
    ({"threads": 0}, ["-t", "0"]),
    ({"depth": 1001}, ["-r", "1001"]),
    ({"width": 100000}, ["-w", "100000"]),
    ({"rows": (0, 1000)}, ["-y", "0-1000"]),
    # Beyond int's range, numbers saturate as the command line reads them.
    ({"width": 2**40}, ["-w", str(2**40)]),
    ({"width": -2**40}, [f"-w{-2**40}"]),
    ({"depth": 2**64}, ["-r", str(2**64)]),
]


@pytest.mark.parametrize("keywords,options", REFUSED)
def test_refused_renders_raise_value_error_with_the_same_words(keywords, options, tmp_path):
    scene = rayscene.load(SCENES / "showcase.ray")
    code, _, err = run_program(*options, SCENES / "showcase.ray", tmp_path / "out.png")
    assert code == 1
    with pytest.raises(ValueError) as failure:
        scene.render(**keywords)
    assert str(failure.value) + "\n" == err


def test_a_depth_below_0_traces_as_0_as_the_command_line_takes_it(tmp_path):
    scene = rayscene.load(SCENES / "showcase.ray")
    below = scene.render(width=40, depth=-1)
    assert np.array_equal(below, scene.render(width=40, depth=0))
    assert np.array_equal(below, command_line_picture(SCENES / "showcase.ray",
                                                      ["-w", "40", "-r-1"], tmp_path))


@pytest.mark.parametrize("call", [
    lambda s: s.render(rows=(5, 2)),
    lambda s: s.size(0),
    lambda s: s.probe(-1, 0),
    lambda s: s.probe(0, 100, width=150),
])
def test_other_bad_values_raise_value_error(call):
    with pytest.raises(ValueError):
        call(rayscene.load(SCENES / "showcase.ray"))


@pytest.mark.parametrize("call", [
    lambda s: s.render(width=1.5),
    lambda s: s.render(width="64"),
    lambda s: s.render(rows=5),
    lambda s: s.render(threads="all"),
    lambda s: s.probe(0.5, 0),
])
def test_wrong_types_raise_type_error(call):
    with pytest.raises(TypeError):
        call(rayscene.load(SCENES / "showcase.ray"))


@pytest.mark.parametrize("call,words", [
    (lambda s: s.render(no_such=1), "render() got an unexpected keyword argument 'no_such'"),
    (lambda s: s.render(16, width=16), "render() got multiple values for argument 'width'"),
    (lambda s: s.probe(0), "probe() missing required argument 'y'"),
    (lambda s: s.size(), "size() missing required argument 'width'"),
    (lambda s: s.channels(8, "depth", True, 1, None, None, None, None, 0),
     "channels() takes at most 8 arguments (9 given)"),
    (lambda s: s.render(rows=5), "render(): rows must be tuple[int, int] | None, not int"),
    (lambda s: s.render(cutoff="high"), "render(): cutoff must be float, not str"),
    (lambda s: s.render(progress=1), "render(): progress must be Callable[[float], object] | "
                                     "None, not int"),
])
def test_arguments_a_call_cannot_take_are_named_in_its_type_error(call, words):
    with pytest.raises(TypeError) as failure:
        call(rayscene.load(SCENES / "showcase.ray"))
    assert str(failure.value) == words


def test_positional_arguments_are_taken_in_the_signatures_order():
    scene = rayscene.load(SCENES / "showcase.ray")
    assert np.array_equal(scene.render(16, 2, True), scene.render(width=16, depth=2, antialias=True))
    assert scene.probe(3, 4, 16, 2) == scene.probe(3, 4, width=16, depth=2)


@pytest.mark.parametrize("name,call", [
    ("width", lambda s: s.render(width=True)),
    ("depth", lambda s: s.render(depth=False)),
    ("threads", lambda s: s.render(threads=True)),
    ("rows", lambda s: s.render(rows=(0, True))),
    ("width", lambda s: s.size(True)),
    ("x", lambda s: s.probe(True, 0)),
    ("width", lambda s: s.probe(0, 0, width=np.True_)),
])
def test_booleans_are_refused_for_integers_by_name(name, call):
    with pytest.raises(TypeError, match=rf"\b{name} must be an integer, not a bool"):
        call(rayscene.load(SCENES / "showcase.ray"))


def test_integers_of_numpy_are_taken():
    scene = rayscene.load(SCENES / "showcase.ray")
    assert scene.render(width=np.int64(16), rows=(np.uint8(0), 1)).shape == (2, 16, 3)


def test_a_band_with_a_negative_row_is_refused_in_clear_words():
    with pytest.raises(ValueError) as failure:
        rayscene.load(SCENES / "showcase.ray").render(width=150, rows=(-1, 2))
    assert str(failure.value) == ("Row band (-1, 2) is outside the image: rows count from the "
                                  "top row 0, and its rows are 0 to 93.")


# Files that are not scenes, or not text, and words their messages hold: each is refused as a
# scene, never with a decoding error (bytes that are not UTF-8 show as U+FFFD), and a NUL does
# not cut the message short.
NOT_SCENES = [
    ("picture.png", b"\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\x00\x00\x00\x08\xff\xfe", "Line 1"),
    ("latin1.ray", b"QOV-raytracer 1.1\ncamera { } \xe9t\xe9\n", "Line 2"),
    ("texture.ray", b'QOV-raytracer 1.1\nsphere { material = { diffuse = map("\xff.png"); }; }\n',
     "Unable to load texture map"),
    ("nul.ray", b"QOV-raytracer 1.1\ncamera { \x00 }\n", "Line 2"),
]


@pytest.mark.parametrize("name,content,words", NOT_SCENES, ids=[n for n, _, _ in NOT_SCENES])
def test_files_that_are_not_scenes_raise_scene_error(name, content, words, tmp_path):
    path = tmp_path / name
    path.write_bytes(content)
    with pytest.raises(rayscene.SceneError) as failure:
        rayscene.load(path)
    assert words in str(failure.value)
    # Its text as Python keeps bytes that are not UTF-8 loads as the file does.
    with pytest.raises(rayscene.SceneError) as from_text:
        rayscene.load_text(content.decode("utf-8", "surrogateescape"), tmp_path)
    assert str(from_text.value) == str(failure.value)


def test_a_missing_file_whose_name_is_not_utf8_raises_scene_error(tmp_path):
    name = os.fsdecode(bytes(tmp_path) + b"/\xff.ray")
    with pytest.raises(rayscene.SceneError) as failure:
        rayscene.load(name)
    assert str(failure.value).startswith("Error: couldn't read scene file ")


def test_wrong_argument_types_of_load():
    with pytest.raises(TypeError):
        rayscene.load(42)
    with pytest.raises(TypeError):
        rayscene.load_text(None)


def test_without_numpy_scenes_load_and_render_says_why():
    code = """
import sys
sys.modules["numpy"] = None  # import numpy fails, as where it is not installed
import rayscene
scene = rayscene.load_text("QOV-raytracer 1.1\\ncamera { }\\n")
assert scene.size(8)[0] == 8
try:
    scene.render(width=8)
except ImportError as error:
    assert "NumPy" in str(error), error
else:
    raise AssertionError("rendered without NumPy")
"""
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                          timeout=60)
    assert done.returncode == 0, done.stderr
