"""The type stub beside the module: it names what the module has, with the same parameters as
the functions themselves take and as inspect.signature reports."""
import ast
import inspect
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


# The calls whose keywords come from the module's one table, and where each lives.
TABLE_CALLS = {"render": rayscene.Scene, "probe": rayscene.Scene, "channels": rayscene.Scene,
               "size": rayscene.Scene, "render_bands": rayscene}


def stub_function(name, owner):
    return next(node for node, where in FUNCTIONS if node.name == name and where is owner)


def same_type(a, b):
    """Whether two annotations are the same text, quotes and spacing aside."""
    return ast.unparse(ast.parse(a, mode="eval")) == ast.unparse(ast.parse(b, mode="eval"))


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


@pytest.mark.parametrize("call", TABLE_CALLS)
def test_the_keyword_table_gives_the_stub_its_keywords_and_their_words(call):
    function = stub_function(call, TABLE_CALLS[call])
    table = [k for k in rayscene._render_keywords if call in k.calls]
    names = {k.name for k in table}
    stub = [(name, default) for name, _, default in stub_parameters(function) if name in names]
    assert stub == [(k.name, k.defaults.get(call, inspect.Parameter.empty)) for k in table]
    annotations = {a.arg: a.annotation and ast.unparse(a.annotation) for a in
                   function.args.posonlyargs + function.args.args + function.args.kwonlyargs}
    for keyword in table:
        assert same_type(annotations[keyword.name], keyword.type), keyword.name
    # The docstrings are the table's words too (the stub's wrap its lines).
    real = getattr(TABLE_CALLS[call], call).__doc__
    real = real.split("\n--\n\n", 1)[-1]  # a method's starts with its signature
    assert ast.get_docstring(function).split() == real.split()
    for keyword in table:
        assert f"{keyword.name}: {keyword.doc}." in " ".join(real.split())


def test_bound_methods_have_signatures():
    assert str(inspect.signature(SCENE.render)) == (
        "(width=150, depth=0, antialias=False, bsp=True, threads=None, rows=None, stats=False, "
        "cutoff=0.0, progress=None, accel=None, camera=None, dtype='uint8', clamp=True)")
    assert list(inspect.signature(SCENE.probe).parameters)[:2] == ["x", "y"]
