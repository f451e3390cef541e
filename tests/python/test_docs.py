"""Runs every ```python example of docs/python.md as a script of its own.

Each block runs in a fresh namespace with an empty temporary folder as its working folder, so
an example that leans on another one's names or files, or on the source tree, fails here. Its
__name__ is "__main__", as for a script, so that its `if __name__ == "__main__":` part runs.
The page is found under RAY_SOURCE_DIR, else in the tree this file lies in. The module must be
importable: PYTHONPATH=<build>/python.
"""
import ast
import inspect
import os
import re
import traceback
from pathlib import Path

import pytest


def docs_path():
    source = os.environ.get("RAY_SOURCE_DIR")
    root = Path(source) if source else Path(__file__).resolve().parents[2]
    return root / "docs" / "python.md"


def python_blocks(text):
    """(first line number, code) of each ```python fence, numbered from 1 in page order."""
    blocks = []
    for match in re.finditer(r"^```python[ \t]*\n(.*?)^```[ \t]*$", text, re.M | re.S):
        line = text.count("\n", 0, match.start()) + 2
        blocks.append((line, match.group(1)))
    return blocks


BLOCKS = python_blocks(docs_path().read_text(encoding="utf-8"))


def test_the_page_has_examples():
    assert BLOCKS, f"no ```python blocks found in {docs_path()}"


def test_fences_are_closed():
    # An unclosed fence would silently swallow the examples after it.
    fences = re.findall(r"^```", docs_path().read_text(encoding="utf-8"), re.M)
    assert len(fences) % 2 == 0, "docs/python.md has an unclosed ``` fence"


@pytest.mark.parametrize("number", range(1, len(BLOCKS) + 1), ids=lambda n: f"block{n}")
def test_example_runs(number, tmp_path, monkeypatch):
    line, code = BLOCKS[number - 1]
    monkeypatch.chdir(tmp_path)
    name = f"docs/python.md block {number} (line {line})"
    try:
        exec(compile(code, name, "exec"), {"__name__": "__main__"})
    except Exception as error:  # noqa: BLE001 - any failure of an example is reported alike
        failure = error
    else:
        return
    # The block is no file, so the traceback cannot quote it: quote its failing line here.
    frames = [f for f in traceback.extract_tb(failure.__traceback__) if f.filename == name]
    where = ""
    if frames:
        number_in_block = frames[-1].lineno
        where = (f"\nat line {line + number_in_block - 1} of docs/python.md: "
                 f"{code.splitlines()[number_in_block - 1].strip()}")
    details = "".join(traceback.format_exception(failure))
    pytest.fail(f"{name} failed{where}\n{details}", pytrace=False)


def documented_signatures(text):
    """{name: [(parameter, default), ...]} of each `name(...)` code span that parses as the
    parameters of a function (a call's full signature), `scene.` or `rayscene.` before it."""
    found = {}
    for name, parameters in re.findall(r"`(?:scene\.|rayscene\.)?(\w+)\(([^`]*)\)`", text):
        try:
            args = ast.parse(f"def f({parameters}): pass").body[0].args
            positional = args.posonlyargs + args.args
            defaults = [inspect.Parameter.empty] * (len(positional) - len(args.defaults)) + [
                ast.literal_eval(d) for d in args.defaults]
            listed = [(a.arg, d) for a, d in zip(positional, defaults)] + [
                (a.arg, inspect.Parameter.empty if d is None else ast.literal_eval(d))
                for a, d in zip(args.kwonlyargs, args.kw_defaults)]
        except (SyntaxError, ValueError):
            continue  # a call with values, such as render(width=64)
        found.setdefault(name, []).append(listed)
    return found


def test_the_page_gives_each_keyword_calls_signature_as_the_table_does():
    import rayscene

    text = docs_path().read_text(encoding="utf-8")
    shown = documented_signatures(text)
    scene = rayscene.load_text("QOV-raytracer 1.1\ncamera { }\n")
    for call in ("render", "probe", "channels", "size", "render_bands"):
        real = getattr(scene, call, None) or getattr(rayscene, call)
        signature = [(p.name, p.default) for p in inspect.signature(real).parameters.values()]
        table = [(k.name, k.defaults.get(call, inspect.Parameter.empty))
                 for k in rayscene._render_keywords if call in k.calls]
        assert [p for p in signature if p[0] in dict(table)] == table, call
        assert signature in shown.get(call, []), f"docs/python.md shows no `{call}(...)` " \
            f"with the parameters {signature}"
    # The table of render's options has a row for each of its keywords.
    for keyword in rayscene._render_keywords:
        if "render" in keyword.calls:
            assert re.search(rf"^\| `{keyword.name}=", text, re.M), keyword.name
