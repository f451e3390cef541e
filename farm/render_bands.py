"""Rendering a scene in bands of rows on the workers of a Dask cluster.

The rayscene extension runs this file in its own namespace when it is imported, so these are
rayscene.render_bands and rayscene._...: a band's task pickles by reference, and each worker
finds it in its own rayscene. Names that are not the module's own start with "_". The
extension's load, write_png, SceneError, _output_problem, _render_keywords (the keyword table
of render and the others) and _check_band_options are at hand as globals.
"""
import hashlib as _hashlib
import inspect as _inspect
import os as _os
import re as _re
import shutil as _shutil
import sys as _sys
import tempfile as _tempfile
import threading as _threading
import uuid as _uuid

# The files of the runs under way, by run: each worker gets them once, from _SceneFiles.
_shipments = {}
# The scenes this process has loaded for bands, by the digest of their files (oldest first):
# a worker loads a scene once, however many of its bands it renders.
_loaded_scenes = {}
_loading = _threading.Lock()
_KEPT_SCENES = 4

_QUOTED = _re.compile(rb'"([^"]*)"')


class _Shipment:
    """A scene's files on their way to the workers, shown by name and size only so that no log
    quotes them."""

    def __init__(self, digest, origin, below, name, files):
        self.digest = digest  # of the files: a worker loads each scene once
        self.origin = origin  # the caller's folder that the copy's "scene" folder stands for
        self.below = below  # the scene's folder in the copy
        self.name = name  # the scene file's name
        self.files = files  # ((path below the copy's root, bytes), ...)

    def __repr__(self):
        size = sum(len(data) for _, data in self.files)
        return (f"<rayscene files of {self.name!r}: {len(self.files)} files, {size} bytes, "
                f"sha256 {self.digest[:16]}>")


class _SceneFiles:
    """A Dask worker plugin that gives a run's files to every worker once, workers that join
    during the run too. The tasks then carry only the run's name: they depend on no data, so
    any worker may take any band, and no task quotes the files."""

    def __init__(self, run, shipment):
        self.run, self.shipment = run, shipment

    def __repr__(self):
        return f"<rayscene-scene-{self.run}: {self.shipment!r}>"

    def setup(self, worker):
        _shipments[self.run] = self.shipment

    def teardown(self, worker):
        _shipments.pop(self.run, None)


def _shipment_of(scene):
    """What a worker needs to load the scene without a shared file system: the scene and every
    double-quoted name in it that is a file relative to its folder, "../" names too. The copy
    mirrors as many of the scene's parent folders as those names climb, so that they resolve
    alike. Files named by absolute paths are not shipped."""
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
    files = tuple(sorted(files.items()))
    digest = _hashlib.sha256()
    for rel, data in files:
        for part in (_os.fsencode(rel), data):
            digest.update(len(part).to_bytes(8, "little") + part)
    return _Shipment(digest.hexdigest(), folder, below, name, files)


def _load_shipment(shipment):
    """Loads a shipped scene from a temporary copy of its files, removed once it has loaded (a
    loaded scene holds its textures). A load error names the caller's files, not the copy's."""
    root = _tempfile.mkdtemp(prefix=f"rayscene-{shipment.digest[:16]}-")
    try:
        for rel, data in shipment.files:
            target = _os.path.join(root, rel)
            _os.makedirs(_os.path.dirname(target), exist_ok=True)
            with open(target, "wb") as file:
                file.write(data)
        try:
            return load(_os.path.join(root, shipment.below, shipment.name))
        except SceneError as failure:
            copy = _os.path.join(root, "scene")
            message = str(failure)
            if copy not in message:
                raise
            error = SceneError(message.replace(copy, shipment.origin))
            error.line, error.column = failure.line, failure.column
        raise error
    finally:
        _shutil.rmtree(root, ignore_errors=True)


def _scene_of(run):
    """The scene of the run, loaded once in this process."""
    shipment = _shipments.get(run)
    if shipment is None:
        raise RuntimeError(f"render_bands(): this worker has no files for run {run}: "
                           "the run has ended")
    with _loading:
        scene = _loaded_scenes.get(shipment.digest)
        if scene is None:
            scene = _load_shipment(shipment)
            while len(_loaded_scenes) >= _KEPT_SCENES:
                del _loaded_scenes[next(iter(_loaded_scenes))]
            _loaded_scenes[shipment.digest] = scene
        return scene


def _picture_size(run, options):
    """(width, height) of the run's picture, found on a worker; a camera the scene cannot
    make is refused here, in render_bands's name, before any band."""
    try:
        return _scene_of(run).size(options["width"], camera=options["camera"])
    except ValueError as refused:
        words = str(refused)
        if not words.startswith("size(): "):
            raise
    raise ValueError("render_bands(): " + words[len("size(): "):])


def _band(run, rows, options):
    """One band of rows of the run's scene, rendered with render's keywords."""
    return _scene_of(run).render(rows=rows, **options)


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


def _render(client, run, threads, bands, progress, options):
    """Renders the bands of the run whose files the workers have: (columns, height, the
    bands' rows, {band number: its pixels})."""
    from distributed import as_completed

    futures = []
    try:
        # Every worker loads the scene at once, each finding the picture's size; the first size
        # found cuts the bands. Loading one after the other would add a load to the run.
        futures += [client.submit(_picture_size, run, options, key=f"rayscene-size-{run}-{k}",
                                  workers=[address], allow_other_workers=True)
                    for k, address in enumerate(threads)]
        columns, height = next(as_completed(futures, with_results=True))[1]
        if bands is None:
            bands = 2 * sum(threads.values())
        rows = _band_rows(height, min(max(bands, 1), height))
        shown = _Progress(progress, height)
        n = len(rows)
        band_futures = client.map(_band, [run] * n, rows, [options] * n,
                                  key=[f"rayscene-band-{run}-{k}" for k in range(n)])
        futures += band_futures
        band_of = {future.key: k for k, future in enumerate(band_futures)}
        pieces = {}
        try:
            # Results come with their futures, in batches: no round trip a band.
            for future, piece in as_completed(band_futures, with_results=True):
                k = band_of[future.key]
                pieces[k] = piece
                shown.rows_done(rows[k][1] - rows[k][0] + 1)
        finally:
            shown.close(len(pieces) == len(rows))
    finally:
        # Sizes still to come, and the bands after an error: no worker should start them.
        client.cancel(futures)
    return columns, height, rows, pieces


# render's keywords that render_bands passes on to each band: all but rows, stats and
# progress (its own, which follows the bands). Each band renders on one thread unless told.
_BAND_KEYWORDS = {keyword.name: keyword.defaults["render_bands"] for keyword in _render_keywords
                  if "render_bands" in keyword.calls}


def render_bands(client, scene, output=None, *, bands=None, progress=None, **options):
    try:
        import distributed  # noqa: F401
    except ImportError as missing:
        raise ImportError("render_bands() needs Dask's distributed package "
                          "(Debian: python3-distributed)") from missing
    import numpy

    if bands is not None:
        if isinstance(bands, bool) or not hasattr(bands, "__index__"):
            raise TypeError(f"render_bands(): bands must be an integer, not "
                            f"{type(bands).__name__}")
        bands = bands.__index__()
        if bands < 1:
            raise ValueError(f"render_bands(): cannot render in {bands} bands: give at least 1")
    if progress is not None and progress is not False and not callable(progress):
        raise TypeError("render_bands(): progress must be None, False or a function of the "
                        f"share done, not {type(progress).__name__}")
    # The options as a render reads them (a keyword it does not take too), and what needs no
    # scene to refuse, before any work.
    dtype = _check_band_options(**options)
    options = {name: options.get(name, default) for name, default in _BAND_KEYWORDS.items()}
    if output is not None:
        if dtype != "uint8":
            raise ValueError(f"render_bands(): a {dtype} picture has no PNG file: give "
                             "dtype='uint8' for output, or leave output out")
        problem = _output_problem(output)
        if problem:
            raise OSError(f"Unable to write image file '{_os.fsdecode(output)}'. {problem}")

    threads = client.nthreads()
    if not threads:
        raise RuntimeError("render_bands(): the cluster has no workers to send the scene to "
                           "(client.wait_for_workers(n) waits for them)")
    shipment = _shipment_of(scene)
    run = _uuid.uuid4().hex[:12]
    plugin = f"rayscene-scene-{run}"
    client.register_worker_plugin(_SceneFiles(run, shipment), name=plugin)
    try:
        columns, height, rows, pieces = _render(client, run, threads, bands, progress, options)
    except BaseException:
        try:
            client.unregister_worker_plugin(plugin)
        except Exception:  # noqa: BLE001 - the render's own error says more
            pass
        raise
    client.unregister_worker_plugin(plugin)
    picture = numpy.concatenate([pieces[k] for k in range(len(rows))])
    if picture.shape != (height, columns, 3):
        raise RuntimeError(f"render_bands(): the bands make a picture of shape "
                           f"{picture.shape}, not {(height, columns, 3)}")
    if output is not None:
        write_png(output, picture)
    return picture


def _described(function, summary, own):
    """Gives the function the signature and docstring of its own parameters, then the table's
    keywords it passes on."""
    keyword = _inspect.Parameter.KEYWORD_ONLY
    parameters = list(_inspect.signature(function).parameters.values())[:-1]  # no **options
    lines = [f"{name}: {doc}." for name, doc in own]
    for entry in _render_keywords:
        if function.__name__ in entry.calls:
            default = entry.defaults[function.__name__]
            parameters.append(_inspect.Parameter(entry.name, keyword, default=default))
            lines.append(f"{entry.name}: {entry.doc}.")
    function.__signature__ = _inspect.Signature(parameters)
    function.__doc__ = summary + "\n\n" + "\n".join(lines)


_described(render_bands, """\
Renders the scene file in bands of rows on the workers of a dask.distributed Client and returns
the whole picture, as render returns it with the same keywords; with output, writes it there as
write_png does (a uint8 picture only). The scene and the files it names are sent to the workers
(no shared folder is needed). A band that raises stops the others and its error reaches the
caller; nothing is written then.""", [
    ("output", "the PNG file to write, or None"),
    ("bands", "how many bands (default twice the cluster's threads; at most one a row)"),
    ("progress", "None shows a bar on a terminal (tqdm), False shows nothing, a function is "
                 "called with the share of the rows done (0 to 1), and with 1.0 at the end"),
])
