"""The type stub beside the module: it names what the module has, with the same parameters as
the functions themselves take and as inspect.signature reports."""
import ast
import inspect
import re
from pathlib import Path

import pytest

import rayscene

STUB = Path(rayscene.__file__).with_name("rayscene.pyi")
TEXT = STUB.read_text(encoding="utf-8")
TREE = ast.parse(TEXT)
SCENE = rayscene.load_text("QOV-raytracer 1.1\ncamera { }\n")


def members(body):
    """The names a stub's module or class body gives, and their nodes."""
    names = {}
    for node in body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            names[node.name] = node
        elif isinstance(node, ast.AnnAssign):
            names[node.target.id] = node
        elif isinstance(node, ast.Assign):
            names.update((target.id, node) for target in node.targets)
    return names


def public(names):
    return {name for name in names if not name.startswith("_")}


STUB_MODULE = members(TREE.body)
STUB_CLASSES = {name: members(node.body) for name, node in STUB_MODULE.items()
                if isinstance(node, ast.ClassDef) and name in public(STUB_MODULE)}
# (stub function, where it lives in the module): module functions and methods, not properties.
FUNCTIONS = [(node, rayscene) for node in STUB_MODULE.values()
             if isinstance(node, ast.FunctionDef)] + [
    (node, getattr(rayscene, cls)) for cls, body in STUB_CLASSES.items()
    for node in body.values()
    if isinstance(node, ast.FunctionDef) and not node.decorator_list]


def stub_parameters(function):
    """(name, kind, default) of each parameter of a stub function."""
    args = function.args
    positional = args.posonlyargs + args.args
    defaults = [inspect.Parameter.empty] * (len(positional) - len(args.defaults)) + [
        ast.literal_eval(d) for d in args.defaults]
    kinds = ([inspect.Parameter.POSITIONAL_ONLY] * len(args.posonlyargs) +
             [inspect.Parameter.POSITIONAL_OR_KEYWORD] * len(args.args))
    listed = list(zip((a.arg for a in positional), kinds, defaults))
    listed += [(a.arg, inspect.Parameter.KEYWORD_ONLY,
                inspect.Parameter.empty if d is None else ast.literal_eval(d))
               for a, d in zip(args.kwonlyargs, args.kw_defaults)]
    return listed


def split_top_level(text):
    """Splits at the commas outside brackets."""
    parts, depth, start = [], 0, 0
    for i, c in enumerate(text):
        depth += c in "[(" and 1 or c in "])" and -1 or 0
        if c == "," and depth == 0:
            parts.append(text[start:i].strip())
            start = i + 1
    parts.append(text[start:].strip())
    return [p for p in parts if p]


def bound_parameters(function, owner):
    """(name, default) of each parameter the binding itself takes, as its refusal of an unknown
    keyword lists them (the docstring's signature is written by hand: this is not)."""
    callable_ = getattr(SCENE if owner is rayscene.Scene else rayscene, function.name)
    with pytest.raises(TypeError) as refused:
        callable_(no_such_parameter=1)
    match = re.search(r"^\s*1\. \((.*)\) -> ", str(refused.value), re.M)
    assert match, str(refused.value)
    listed = []
    for parameter in split_top_level(match.group(1)):
        name, _, rest = parameter.partition(":")
        _, _, default = rest.partition(" = ")
        listed.append((name.strip(),
                       ast.literal_eval(default) if default else inspect.Parameter.empty))
    return listed


def test_the_stub_is_valid_python_beside_the_module():
    # Its annotations are evaluated: a misspelt type name fails here.
    exec(compile(TEXT, str(STUB), "exec"), {})


def test_the_stub_names_what_the_module_has():
    assert public(STUB_MODULE) == public(vars(rayscene))
    assert "__version__" in STUB_MODULE and isinstance(rayscene.__version__, str)
    for name, body in STUB_CLASSES.items():
        assert public(body) == public(vars(getattr(rayscene, name))), name


@pytest.mark.parametrize("function,owner", FUNCTIONS, ids=lambda f: getattr(f, "name", ""))
def test_the_stub_parameters_are_the_functions_parameters(function, owner):
    stub = stub_parameters(function)
    real = getattr(owner, function.name)
    signature = inspect.signature(real)
    assert [(p.name, p.kind, p.default) for p in signature.parameters.values()] == stub
    if inspect.isbuiltin(real) or owner is rayscene.Scene:
        # Functions of the binding: their hand-written signature is checked against the binding.
        assert bound_parameters(function, owner) == [(name, d) for name, _, d in stub]


def test_bound_methods_have_signatures():
    assert str(inspect.signature(SCENE.render)) == (
        "(width=150, depth=0, antialias=False, bsp=True, threads=None, rows=None, stats=False, "
        "cutoff=0.0, progress=None, accel=None, camera=None, dtype='uint8', clamp=True)")
    assert list(inspect.signature(SCENE.probe).parameters)[:2] == ["x", "y"]
