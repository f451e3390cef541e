"""Runs every ```python example of docs/python.md as a script of its own.

Each block runs in a fresh namespace with an empty temporary folder as its working folder, so
an example that leans on another one's names or files, or on the source tree, fails here. Its
__name__ is "__main__", as for a script, so that its `if __name__ == "__main__":` part runs.
The page is found under RAY_SOURCE_DIR, else in the tree this file lies in. The module must be
importable: PYTHONPATH=<build>/python.
"""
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
