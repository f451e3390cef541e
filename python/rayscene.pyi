"""Load .ray scenes and render them into NumPy arrays."""
import os
from typing import Any, Callable, Iterable, Literal, NamedTuple, Sequence, TypedDict

import numpy
import numpy.typing

__version__: str

_Picture = numpy.typing.NDArray[numpy.uint8]
_Colours = numpy.typing.NDArray[numpy.float64] | numpy.typing.NDArray[numpy.float32]
_ChannelName = Literal["depth", "normal", "object"]

class SceneError(Exception):
    """A scene that could not be read or parsed, with the command line's message."""

    line: int | None
    """The line of a syntax error or a mesh error, from 1; None for other failures."""
    column: int | None
    """The column of a syntax error or a mesh error, from 1; None for other failures."""

class _ProbedRay(TypedDict):
    kind: str
    start: tuple[float, float, float]
    end: tuple[float, float, float]
    hit: bool
    colour: tuple[float, float, float] | None

class _Probe(TypedDict):
    pixel: tuple[int, int, int]
    rays: list[_ProbedRay]
    lines: list[str]

_Triple = tuple[float, float, float]
_Vector = Sequence[float] | numpy.typing.NDArray[Any]

class _CameraKeys(TypedDict, total=False):
    """Camera attributes for render, probe and size: they replace those of the same name in
    the scene's last camera block (viewdir and look_at each other)."""

    position: _Vector
    look_at: _Vector
    viewdir: _Vector
    updir: _Vector
    fov: float
    aspectratio: float

class _Camera(TypedDict):
    position: _Triple
    viewdir: _Triple
    updir: _Triple
    fov: float
    aspectratio: float

class _Light(TypedDict, total=False):
    kind: Literal["point", "directional"]
    position: _Triple
    direction: _Triple
    colour: _Triple
    constant_attenuation_coeff: float
    linear_attenuation_coeff: float
    quadratic_attenuation_coeff: float

class SceneObject(NamedTuple):
    """An object of a scene's list: its kind ('sphere', 'box', 'square', 'cylinder', 'cone',
    'trimesh' or 'trimesh face'), its material's name in the scene file (None when it has
    none) and, for a mesh's face, the index of its mesh (None for other objects)."""

    kind: str
    material: str | None
    mesh: int | None

class Scene:
    """A loaded scene."""

    @property
    def warnings(self) -> list[str]:
        """The warnings of the load, in order."""
    @property
    def camera(self) -> _Camera:
        """The camera as loaded: position, viewdir, updir, fov (degrees) and aspectratio.
        render(camera=scene.camera) renders what render() does."""
    @property
    def lights(self) -> list[_Light]:
        """The point and directional lights in file order, each a dict: 'kind' ('point' or
        'directional'), 'position' or 'direction' (unit length, the way the light travels),
        'colour', and a point light's attenuation coefficients."""
    @property
    def ambient(self) -> _Triple:
        """The ambient light: the sum of the ambient_light colours, (0, 0, 0) without one."""
    @property
    def bounds(self) -> tuple[_Triple, _Triple] | None:
        """The world box ((xmin, ymin, zmin), (xmax, ymax, zmax)) around the scene's objects
        (a mesh counts by its faces); None when there is none."""
    def size(self, /, width: int, camera: _CameraKeys | None = None) -> tuple[int, int]:
        """(width, height) of the image rendered at this width (with this camera).

        width: the picture's width in pixels (ray -w); its height follows the camera's aspectratio.
        camera: a dict of camera attributes (position, look_at, viewdir, updir, fov, aspectratio)
            that replace those of the scene's last camera block."""
    def render(
        self,
        /,
        width: int = 150,
        depth: int = 0,
        antialias: bool = False,
        bsp: bool = True,
        threads: int | None = None,
        rows: tuple[int, int] | None = None,
        stats: bool = False,
        cutoff: float = 0.0,
        progress: Callable[[float], object] | None = None,
        accel: Literal["bsp", "embree", "none"] | None = None,
        camera: _CameraKeys | None = None,
        dtype: Literal["uint8", "float32", "float64"] | type | numpy.dtype[Any] = "uint8",
        clamp: bool = True,
    ) -> _Picture | _Colours | tuple[_Picture | _Colours, dict[str, Any]]:
        """Renders into a uint8 array of shape (height, width, 3), top row first: the pixels ray
        writes with the same options.

        width: the picture's width in pixels (ray -w); its height follows the camera's aspectratio.
        depth: levels of reflection and refraction (ray -r), at most 1000; 0 traces camera rays
            alone, as does a depth below 0.
        antialias: adaptive antialiasing (ray -a).
        bsp: False: no BSP tree, every ray tests every object (ray -B).
        threads: worker threads (ray -t), at most one a row; None: one per core.
        rows: (first, last): only these rows, the top row 0 (ray -y first-last).
        stats: True: returns (picture, statistics), the counts and per pixel the work ('work') and
            its cost map ('cost_map').
        cutoff: reflected and refracted rays weighing less are not traced (ray --cutoff); 0 traces
            every ray.
        progress: a function called on the calling thread, at most ten times a second, with the
            share done (0 to 1), and with 1.0 once finished.
        accel: the nearest-hit structure: 'bsp' (the default), 'embree' or 'none' (as bsp=False).
        camera: a dict of camera attributes (position, look_at, viewdir, updir, fov, aspectratio)
            that replace those of the scene's last camera block.
        dtype: 'float64' or 'float32': the colours the bytes are made from (a byte is int(colour *
            255)).
        clamp: False, with a float dtype: the colours before they are clamped to [0, 1]."""
    def probe(
        self,
        /,
        x: int,
        y: int,
        width: int = 150,
        depth: int = 0,
        antialias: bool = False,
        bsp: bool = True,
        cutoff: float = 0.0,
        accel: Literal["bsp", "embree", "none"] | None = None,
        camera: _CameraKeys | None = None,
    ) -> _Probe:
        """Traces pixel (x, y), top row 0, once more and returns its rays.

        x: the pixel's column, 0 at the left.
        y: the pixel's row, 0 at the top.
        width: the picture's width in pixels (ray -w); its height follows the camera's aspectratio.
        depth: levels of reflection and refraction (ray -r), at most 1000; 0 traces camera rays
            alone, as does a depth below 0.
        antialias: adaptive antialiasing (ray -a).
        bsp: False: no BSP tree, every ray tests every object (ray -B).
        cutoff: reflected and refracted rays weighing less are not traced (ray --cutoff); 0 traces
            every ray.
        accel: the nearest-hit structure: 'bsp' (the default), 'embree' or 'none' (as bsp=False).
        camera: a dict of camera attributes (position, look_at, viewdir, updir, fov, aspectratio)
            that replace those of the scene's last camera block."""
    def channels(
        self,
        /,
        width: int = 150,
        names: _ChannelName | Iterable[_ChannelName] = ("depth", "normal", "object"),
        bsp: bool = True,
        threads: int | None = None,
        rows: tuple[int, int] | None = None,
        progress: Callable[[float], object] | None = None,
        accel: Literal["bsp", "embree", "none"] | None = None,
        camera: _CameraKeys | None = None,
    ) -> dict[str, numpy.typing.NDArray[Any]]:
        """What each pixel's camera ray (the one a render without antialiasing traces) meets first,
        as a dict of arrays, top row first, for the names asked for: 'depth' (float64, (height,
        width)): the distance to the hit, inf for none; 'normal' (float64, (height, width, 3)): the
        unit normal there, turned to face the ray, zeros for none; 'object' (int32, (height,
        width)): the hit object's index in scene.objects, -1 for none.

        width: the picture's width in pixels (ray -w); its height follows the camera's aspectratio.
        names: the channels to compute, 'depth', 'normal' and 'object', in the order wanted (one may
            be given alone).
        bsp: False: no BSP tree, every ray tests every object (ray -B).
        threads: worker threads (ray -t), at most one a row; None: one per core.
        rows: (first, last): only these rows, the top row 0 (ray -y first-last).
        progress: a function called on the calling thread, at most ten times a second, with the
            share done (0 to 1), and with 1.0 once finished.
        accel: the nearest-hit structure: 'bsp' (the default), 'embree' or 'none' (as bsp=False).
        camera: a dict of camera attributes (position, look_at, viewdir, updir, fov, aspectratio)
            that replace those of the scene's last camera block."""
    @property
    def objects(self) -> tuple[SceneObject, ...]:
        """The scene's objects in their order (the indices of channels' 'object'), as a tuple
        of SceneObject(kind, material, mesh)."""

def load(path: str | os.PathLike[str]) -> Scene:
    """Loads a scene file."""

def load_text(text: str, folder: str | os.PathLike[str] = ".") -> Scene:
    """Loads a scene from its text; texture names resolve against the folder."""

def write_png(path: str | os.PathLike[str], picture: _Picture) -> None:
    """Writes a uint8 array of shape (height, width, 3), top row first (as render returns it),
    to a PNG file exactly as ray writes its pictures."""

def to_png(picture: _Picture) -> bytes:
    """The bytes of the PNG file that write_png writes for a uint8 array of shape
    (height, width, 3), top row first."""

def render_bands(
    client: Any,
    scene: str | os.PathLike[str],
    output: str | os.PathLike[str] | None = None,
    *,
    bands: int | None = None,
    progress: Callable[[float], object] | Literal[False] | None = None,
    width: int = 150,
    depth: int = 0,
    antialias: bool = False,
    bsp: bool = True,
    threads: int | None = 1,
    cutoff: float = 0.0,
    accel: Literal["bsp", "embree", "none"] | None = None,
    camera: _CameraKeys | None = None,
    dtype: Literal["uint8", "float32", "float64"] | type | numpy.dtype[Any] = "uint8",
    clamp: bool = True,
) -> _Picture | _Colours:
    """Renders the scene file in bands of rows on the workers of a dask.distributed Client and
    returns the whole picture, as render returns it with the same keywords; with output, writes it
    there as write_png does (a uint8 picture only). The scene and the files it names are sent to the
    workers (no shared folder is needed). A band that raises stops the others and its error reaches
    the caller; nothing is written then.

    output: the PNG file to write, or None.
    bands: how many bands (default twice the cluster's threads; at most one a row).
    progress: None shows a bar on a terminal (tqdm), False shows nothing, a function is called with
        the share of the rows done (0 to 1), and with 1.0 at the end.
    width: the picture's width in pixels (ray -w); its height follows the camera's aspectratio.
    depth: levels of reflection and refraction (ray -r), at most 1000; 0 traces camera rays alone,
        as does a depth below 0.
    antialias: adaptive antialiasing (ray -a).
    bsp: False: no BSP tree, every ray tests every object (ray -B).
    threads: worker threads (ray -t), at most one a row; None: one per core.
    cutoff: reflected and refracted rays weighing less are not traced (ray --cutoff); 0 traces every
        ray.
    accel: the nearest-hit structure: 'bsp' (the default), 'embree' or 'none' (as bsp=False).
    camera: a dict of camera attributes (position, look_at, viewdir, updir, fov, aspectratio) that
        replace those of the scene's last camera block.
    dtype: 'float64' or 'float32': the colours the bytes are made from (a byte is int(colour *
        255)).
    clamp: False, with a float dtype: the colours before they are clamped to [0, 1]."""
