"""Failures carry the command line's messages; bad arguments raise, never crash."""
import pytest

import rayscene
from conftest import SCENES, run_program

HEADER = "QOV-raytracer 1.1\ncamera { position = (0, 0, 4); }\n"

# Scene texts the loader refuses, each a different kind of failure.
BAD_SCENES = [
    ("syntax", HEADER + "sphere { material = { diffuse = (1, 1 1); }; }\n"),
    ("parser", HEADER + "material { name = a; }\nmaterial { name = a; }\n"),
    ("texture", HEADER + 'sphere { material = { diffuse = map("missing.png"); }; }\n'),
    ("header", "camera { position = (0, 0, 4); }\n"),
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


# Keywords of render the command line would refuse, and its options for them.
REFUSED = [
    ({"width": 0}, ["-w", "0"]),
    ({"width": -5}, ["-w-5"]),
    ({"threads": 0}, ["-t", "0"]),
    ({"depth": 1001}, ["-r", "1001"]),
    ({"width": 100000}, ["-w", "100000"]),
    ({"rows": (0, 1000)}, ["-y", "0-1000"]),
]


@pytest.mark.parametrize("keywords,options", REFUSED)
def test_refused_renders_raise_value_error_with_the_same_words(keywords, options, tmp_path):
    scene = rayscene.load(SCENES / "showcase.ray")
    code, _, err = run_program(*options, SCENES / "showcase.ray", tmp_path / "out.png")
    assert code == 1
    with pytest.raises(ValueError) as failure:
        scene.render(**keywords)
    assert str(failure.value) + "\n" == err


@pytest.mark.parametrize("call", [
    lambda s: s.render(rows=(5, 2)),
    lambda s: s.render(depth=-1),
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
    lambda s: s.render(width=2**40),
])
def test_wrong_types_raise_type_error(call):
    with pytest.raises(TypeError):
        call(rayscene.load(SCENES / "showcase.ray"))


def test_wrong_argument_types_of_load():
    with pytest.raises(TypeError):
        rayscene.load(42)
    with pytest.raises(TypeError):
        rayscene.load_text(None)
