"""Rendering a scene in bands of rows on the workers of a Dask cluster.

The rayscene extension runs this file in its own namespace when it is imported, so these are
rayscene.render_bands and rayscene._...: a band's task pickles by reference, and each worker
finds it in its own rayscene. Names that are not the module's own start with "_". The
extension's load, write_png and _output_problem are at hand as globals.
"""
import hashlib as _hashlib
import os as _os
import re as _re
import shutil as _shutil
import sys as _sys
import tempfile as _tempfile
import threading as _threading
import uuid as _uuid

# The scenes this process has loaded for bands, by the digest of their files (oldest first):
# a worker loads a scene once, however many of its bands it renders.
_loaded_scenes = {}
_loading = _threading.Lock()
_KEPT_SCENES = 4

_QUOTED = _re.compile(rb'"([^"]*)"')


def _shipment_of(scene):
    """What a worker needs to load the scene without a shared file system: (digest, folder of
    the scene below the copy's root, scene file name, ((path below the root, bytes), ...)).

    The files are the scene and every double-quoted name in it that is a file relative to its
    folder, "../" names too; the copy mirrors as many of the scene's parent folders as those
    names climb, so that they resolve alike. Files named by absolute paths are not shipped."""
    path = _os.fspath(scene)
    with open(path, "rb") as file:
        text = file.read()
    folder = _os.path.realpath(_os.path.dirname(_os.path.abspath(path)))
    named, up = {}, 0
    for quoted in _QUOTED.findall(text):
        name = _os.fsdecode(quoted)
        if not name or name.startswith("/") or not _os.path.isfile(_os.path.join(folder, name)):
            continue
        relative = _os.path.relpath(_os.path.normpath(_os.path.join(folder, name)), folder)
        if relative not in named:
            with open(_os.path.join(folder, relative), "rb") as file:
                named[relative] = file.read()
            up = max(up, len(_re.match(r"(\.\./)*", relative).group(0)) // 3)
    parents = []
    for _ in range(up):
        parents.insert(0, _os.path.basename(folder))
        folder = _os.path.dirname(folder)
    below = _os.path.join("scene", *parents)
    name = _os.path.basename(path)
    files = {_os.path.join(below, name): text}
    for rel, data in named.items():  # the scene may name itself
        files.setdefault(_os.path.normpath(_os.path.join(below, rel)), data)
    files = sorted(files.items())
    digest = _hashlib.sha256()
    for rel, data in files:
        for part in (_os.fsencode(rel), data):
            digest.update(len(part).to_bytes(8, "little") + part)
    return digest.hexdigest(), below, name, tuple(files)


def _load_shipment(shipment):
    """Loads a shipped scene from a temporary copy of its files, removed once it has loaded (a
    loaded scene holds its textures)."""
    digest, below, name, files = shipment
    root = _tempfile.mkdtemp(prefix=f"rayscene-{digest[:16]}-")
    try:
        for rel, data in files:
            target = _os.path.join(root, rel)
            _os.makedirs(_os.path.dirname(target), exist_ok=True)
            with open(target, "wb") as file:
                file.write(data)
        return load(_os.path.join(root, below, name))
    finally:
        _shutil.rmtree(root, ignore_errors=True)


def _scene_of(shipment):
    """The shipped scene, loaded once in this process."""
    digest = shipment[0]
    with _loading:
        scene = _loaded_scenes.get(digest)
        if scene is None:
            scene = _load_shipment(shipment)
            while len(_loaded_scenes) >= _KEPT_SCENES:
                del _loaded_scenes[next(iter(_loaded_scenes))]
            _loaded_scenes[digest] = scene
        return scene


def _shipped(shipment):
    return shipment


def _picture_size(shipment, width):
    """(width, height) of the shipped scene's picture, found on a worker."""
    return _scene_of(shipment).size(width)


def _band(shipment, rows, width, depth, antialias, bsp, accel):
    """One band of rows of the shipped scene, rendered on one thread."""
    return _scene_of(shipment).render(width=width, depth=depth, antialias=antialias, bsp=bsp,
                                      threads=1, rows=rows, accel=accel)


def _band_rows(height, bands):
    """Band k holds rows k*H/n to (k+1)*H/n - 1: as even as whole rows allow."""
    return [(k * height // bands, (k + 1) * height // bands - 1) for k in range(bands)]


class _Progress:
    """Tells the caller the share of the rows done: through its function, through a bar on a
    terminal when it gave none, or not at all (False)."""

    def __init__(self, progress, height):
        self.height, self.done, self.tell, self.bar = height, 0, None, None
        if progress is None:
            if _sys.stderr is not None and _sys.stderr.isatty():
                try:
                    from tqdm import tqdm
                except ImportError:
                    return
                self.bar = tqdm(total=height, unit="row", desc="bands", leave=False)
        elif progress is not False:
            self.tell = progress

    def rows_done(self, rows):
        self.done += rows
        if self.bar is not None:
            self.bar.update(rows)
        elif self.tell is not None and self.done < self.height:
            self.tell(self.done / self.height)  # 1.0 once the picture is whole: see close

    def close(self, whole):
        if self.bar is not None:
            self.bar.close()
        elif self.tell is not None and whole:
            self.tell(1.0)


def _whole_number(value, name):
    if isinstance(value, bool) or not hasattr(value, "__index__"):
        raise TypeError(f"render_bands(): {name} must be an integer, not "
                        f"{type(value).__name__}")
    return value.__index__()


def render_bands(client, scene, output=None, *, bands=None, width=150, depth=0,
                 antialias=False, bsp=True, progress=None, accel=None):
    """Renders the scene file in bands of rows on the workers of a dask.distributed Client,
    one thread a band, and returns the whole picture as render does (a uint8 array of shape
    (height, width, 3), top row first); with output, writes it there as write_png does.

    The scene and the files it names are sent to the workers (no shared folder is needed).
    bands: how many bands (default twice the cluster's threads; at most one a row). progress:
    None shows a bar on a terminal (tqdm), False shows nothing, a function is called with the
    share of the rows done (0 to 1), and with 1.0 at the end. accel names the nearest-hit
    structure as for render. A band that raises stops the others and its error reaches the
    caller; nothing is written then."""
    try:
        from distributed import as_completed
    except ImportError as missing:
        raise ImportError("render_bands() needs Dask's distributed package "
                          "(Debian: python3-distributed)") from missing
    import numpy

    if bands is not None:
        bands = _whole_number(bands, "bands")
        if bands < 1:
            raise ValueError(f"render_bands(): cannot render in {bands} bands: give at least 1")
    if progress is not None and progress is not False and not callable(progress):
        raise TypeError("render_bands(): progress must be None, False or a function of the "
                        f"share done, not {type(progress).__name__}")
    if accel not in (None, "bsp", "embree", "none"):
        raise ValueError(f"render_bands(): accel must be 'bsp', 'embree' or 'none', not {accel!r}")
    width = _whole_number(width, "width")
    depth = _whole_number(depth, "depth")
    if output is not None:
        problem = _output_problem(output)
        if problem:
            raise OSError(f"Unable to write image file '{_os.fsdecode(output)}'. {problem}")

    shipment = _shipment_of(scene)
    run = _uuid.uuid4().hex[:12]
    # A task of its own rather than scattered data: if the worker holding it dies, Dask makes
    # it again from the task.
    shipped = client.submit(_shipped, shipment, key=f"rayscene-scene-{run}")
    futures = [shipped]
    try:
        columns, height = client.submit(_picture_size, shipped, width,
                                        key=f"rayscene-size-{run}").result()
        if bands is None:
            bands = 2 * sum(client.nthreads().values())
        rows = _band_rows(height, min(max(bands, 1), height))
        shown = _Progress(progress, height)
        n = len(rows)
        futures += client.map(_band, [shipped] * n, rows, [width] * n, [depth] * n,
                              [antialias] * n, [bsp] * n, [accel] * n,
                              key=[f"rayscene-band-{run}-{k}" for k in range(n)])
        band_of = {future.key: k for k, future in enumerate(futures[1:])}
        pieces = {}
        try:
            # Results come with their futures, in batches: no round trip a band.
            for future, piece in as_completed(futures[1:], with_results=True):
                k = band_of[future.key]
                pieces[k] = piece
                shown.rows_done(rows[k][1] - rows[k][0] + 1)
        finally:
            shown.close(len(pieces) == len(rows))
    except BaseException:
        client.cancel(futures)
        raise
    picture = numpy.concatenate([pieces[k] for k in range(len(rows))])
    if picture.shape != (height, columns, 3):
        raise RuntimeError(f"render_bands(): the bands make a picture of shape "
                           f"{picture.shape}, not {(height, columns, 3)}")
    if output is not None:
        write_png(output, picture)
    return picture
