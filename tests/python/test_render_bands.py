"""render_bands on a real Dask cluster on this machine: a scheduler and 16 one-thread workers,
each a process of its own, ended by its process id when the tests are done."""
import os
import pathlib
import re
import signal
import subprocess
import sys
import time
import traceback
import uuid
import warnings

import numpy as np
import pytest

distributed = pytest.importorskip("distributed")
import distributed.worker  # noqa: E402

import rayscene  # noqa: E402
from conftest import SCENES, run_program  # noqa: E402

WORKERS = 16


def wait_for_file(path, processes, seconds=60):
    deadline = time.monotonic() + seconds
    while not path.exists():
        for process in processes:
            assert process.poll() is None, f"{process.args[2]} exited early"
        assert time.monotonic() < deadline, f"no {path.name} after {seconds} s"
        time.sleep(0.05)


@pytest.fixture(scope="module")
def cluster(tmp_path_factory):
    """(client, {worker name: its process}, the cluster's log file) for a scheduler on the
    loopback address and 16 workers that import this build's rayscene."""
    folder = tmp_path_factory.mktemp("cluster")
    address_file = folder / "scheduler.json"
    module_folder = str(pathlib.Path(rayscene.__file__).parent)
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(
        p for p in (module_folder, os.environ.get("PYTHONPATH")) if p))
    processes, workers, client = [], {}, None
    log = open(folder / "cluster.log", "wb")

    def start(program, *arguments):
        process = subprocess.Popen(
            [sys.executable, "-m", f"distributed.cli.{program}", *arguments,
             "--scheduler-file", str(address_file)],
            cwd=folder, env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        processes.append(process)
        return process

    try:
        start("dask_scheduler", "--host", "127.0.0.1", "--port", "0", "--no-dashboard")
        wait_for_file(address_file, processes)
        for n in range(WORKERS):
            name = f"w{n:02}"
            workers[name] = start("dask_worker", "--nthreads", "1", "--no-nanny", "--name", name,
                                  "--memory-limit", "1GB", "--no-dashboard",
                                  "--local-directory", str(folder / name))
        client = distributed.Client(scheduler_file=str(address_file), timeout=60)
        client.wait_for_workers(WORKERS, timeout=60)
        yield client, workers, folder / "cluster.log"
    finally:
        try:
            if client is not None:
                client.close(timeout=5)
        finally:
            for process in reversed(processes):
                if process.poll() is None:
                    process.kill()
                process.wait()
            log.close()


def test_bands_with_a_worker_killed_make_the_programs_picture(cluster, tmp_path):
    client, workers, _ = cluster
    options = {"width": 480, "depth": 5, "antialias": True}
    scene = SCENES / "showcase.ray"
    killed = []

    def die_if_rendering(claim, dask_worker):
        # Run in a worker (sent by value, as a function of this test), which sends SIGKILL to
        # itself if it is rendering a band: the band cannot end between the check and the kill.
        # Of the workers asked at once, the first to create the claim file dies, no other.
        if any(str(task.key).startswith("rayscene-band-") for task in dask_worker.state.executing):
            try:
                os.close(os.open(claim, os.O_CREAT | os.O_EXCL))
            except FileExistsError:
                return False
            os.kill(os.getpid(), signal.SIGKILL)
        return False

    def kill_a_busy_worker(share):
        # After a band comes back, one worker in the middle of a band dies. All are asked in
        # one round trip: the bands may all be done before a round trip a worker ends.
        if killed:
            return
        names = {address: w["name"] for address, w in client.scheduler_info()["workers"].items()}
        answers = client.run(die_if_rendering, str(tmp_path / "claim"), on_error="return")
        for address, answer in answers.items():
            if isinstance(answer, OSError):  # the connection closed
                killed.append(names[address])
            else:
                assert answer is False, answer

    ours = tmp_path / "bands.png"
    picture = rayscene.render_bands(client, scene, ours, bands=48,
                                    progress=kill_a_busy_worker, **options)
    assert killed, "no worker was busy with a band"
    assert workers[killed[0]].wait(timeout=10) == -signal.SIGKILL

    theirs = tmp_path / "whole.png"
    code, _, err = run_program("-w", 480, "-r", 5, "-a", scene, theirs)
    assert code == 0, err
    assert ours.read_bytes() == theirs.read_bytes()
    assert np.array_equal(picture, rayscene.load(scene).render(**options))


def write_scene(folder, texture_bytes, padding=b""):
    """scenes/one/scene.ray naming ../maps/wall.png (which climbs out of its folder) and
    maps/floor.png of its own folder, with the named wall texture's bytes; padding goes into a
    comment near its start."""
    here = folder / "scenes" / "one"
    (here / "maps").mkdir(parents=True)
    (folder / "scenes" / "maps").mkdir()
    checks = (np.indices((8, 8)).sum(axis=0) % 2 * 200 + 30).astype(np.uint8)
    rayscene.write_png(here / "maps" / "floor.png", np.repeat(checks[:, :, None], 3, axis=2))
    (folder / "scenes" / "maps" / "wall.png").write_bytes(texture_bytes)
    scene = here / "scene.ray"
    scene.write_bytes(b"QOV-raytracer 1.1\n/* " + padding + b""" */
camera { position = (0, 1.5, 6); look_at = (0, 0, 0); fov = 40; aspectratio = 1.5; }
point_light { position = (-4, 5, 4); color = (1, 1, 1);
    constant_attenuation_coeff = 1; quadratic_attenuation_coeff = 0; }
ambient_light { color = (0.2, 0.2, 0.2); }
translate(0, -1, 0, rotate(1, 0, 0, -1.5708, scale(12, square {
    material = { diffuse = map("maps/floor.png"); ambient = (0.5, 0.5, 0.5); }; })))
translate(0, 0.5, -2, scale(3, square { material = { diffuse = map("../maps/wall.png"); }; }))
sphere { material = { diffuse = (0.8, 0.2, 0.2); specular = (0.5, 0.5, 0.5); }; }
""")
    return scene


def assert_no_files_left(client):
    """The run's worker plugin is gone from the scheduler, and its files from every worker."""
    plugins = client.run_on_scheduler(
        lambda dask_scheduler: [n for n in dask_scheduler.worker_plugins if "rayscene" in n])
    assert plugins == []
    kept = client.run(lambda: len(rayscene._shipments))
    assert set(kept.values()) == {0}, kept


def marker_padding():
    """A word found nowhere else, and 3 MB of scene text that repeats it: files big enough that
    Dask would warn of them in a task, and hold bands to the one worker that has them."""
    word = f"scenetext{uuid.uuid4().hex}"
    return word, (word + " ").encode() * (3_000_000 // (len(word) + 1))


def test_named_files_go_to_every_worker_once_and_progress_rises_to_one(cluster, tmp_path,
                                                                       monkeypatch):
    client, _, _ = cluster
    wall = np.zeros((4, 4, 3), np.uint8)
    wall[:, :, 2] = np.arange(16, dtype=np.uint8).reshape(4, 4) * 16
    rayscene.write_png(tmp_path / "wall.png", wall)
    scene = write_scene(tmp_path, (tmp_path / "wall.png").read_bytes(), marker_padding()[1])
    shares = []
    # From another folder: nothing on the workers may rely on this one.
    monkeypatch.chdir(tmp_path / "scenes" / "maps")
    # Dask warns of a large object in a task once a process: let it warn again.
    monkeypatch.setattr(distributed.worker, "_warn_dumps_warned", [False], raising=False)
    with warnings.catch_warnings(record=True) as caught, \
            distributed.get_task_stream(client) as tasks:
        warnings.simplefilter("always")
        picture = rayscene.render_bands(client, scene, bands=16, width=90, depth=2,
                                        progress=shares.append)
    assert np.array_equal(picture, rayscene.load(scene).render(width=90, depth=2))
    assert shares[-1] == 1.0 and all(0 < s < 1 for s in shares[:-1])
    assert shares == sorted(set(shares))
    large = [str(w.message) for w in caught if "large" in str(w.message).lower()]
    assert not large, large[0][:200]
    # Every worker has the files: the bands are not held to the one that got them first.
    ran = {task["worker"] for task in tasks.data if task["key"].startswith("rayscene-band-")}
    assert len(ran) > 1, "the 16 bands all ran on one worker"
    assert_no_files_left(client)


@pytest.mark.parametrize("texture,options,error,words", [
    # A texture that is here but is no picture: the workers cannot load the scene, and say so
    # as a load here does, naming the caller's file rather than their copy of it.
    (b"\x89PNG\r\n\x1a\n not a picture", {}, rayscene.SceneError, "Unable to load texture map"),
    # It loads, and refuses the options for its size: a picture too large, or a camera the
    # scene's last camera block cannot make (named as render_bands's, not as the worker's call).
    (None, {"width": 100000}, ValueError, "Cannot render an image of 100000 x "),
    (None, {"camera": {"viewdir": (0, -1, 0)}}, ValueError,
     "render_bands(): camera: Expected: 'updir'"),
])
def test_a_band_failing_on_the_workers_raises_without_the_scene_and_writes_nothing(
        cluster, tmp_path, texture, options, error, words):
    client, _, log = cluster
    if texture is None:
        rayscene.write_png(tmp_path / "wall.png", np.zeros((2, 2, 3), np.uint8))
        texture = (tmp_path / "wall.png").read_bytes()
    word, padding = marker_padding()
    scene = write_scene(tmp_path, texture, padding)
    output = tmp_path / "out.png"
    with pytest.raises(error) as raised:
        rayscene.render_bands(client, scene, output, bands=8, progress=False,
                              **{"width": 60, **options})
    assert words in str(raised.value)
    if error is rayscene.SceneError:
        with pytest.raises(error) as here:
            rayscene.load(scene)
        assert str(raised.value) == str(here.value)
    assert not output.exists()
    # Neither the error, nor its traceback, nor the workers' logs of it quote the scene.
    assert word not in "".join(traceback.format_exception(raised.value))
    assert word.encode() not in log.read_bytes()
    assert_no_files_left(client)


def test_bands_and_options_are_checked_before_any_work(cluster, tmp_path):
    client, _, _ = cluster
    scene = SCENES / "primitives.ray"
    with pytest.raises(ValueError, match="at least 1"):
        rayscene.render_bands(client, scene, bands=0)
    with pytest.raises(TypeError, match="width must be an integer"):
        rayscene.render_bands(client, scene, width=True)
    with pytest.raises(TypeError, match="progress must be"):
        rayscene.render_bands(client, scene, progress="yes")
    with pytest.raises(OSError, match="does not exist"):
        rayscene.render_bands(client, scene, tmp_path / "missing" / "out.png")
    # render's keywords are read as render reads them, with its words, before anything is sent.
    for keywords, error, words in [
        ({"depth": 1001}, ValueError, "Recursion level 1001 is too deep"),
        ({"threads": 0}, ValueError, "Cannot render with 0 threads"),
        ({"cutoff": "high"}, TypeError, "render_bands(): cutoff must be float"),
        ({"camera": {"fov": "wide"}}, ValueError, "render_bands(): camera['fov']"),
        ({"accel": "octree"}, ValueError, "render_bands() accel must be"),
        ({"dtype": "int8"}, ValueError, "dtype must be"),
        ({"rows": (0, 1)}, TypeError, "unexpected keyword argument 'rows'"),
        ({"stats": True}, TypeError, "unexpected keyword argument 'stats'"),
    ]:
        with pytest.raises(error, match=re.escape(words)):
            rayscene.render_bands(client, scene, **keywords)
    # A float picture has no PNG file: refused rather than written as bytes.
    output = tmp_path / "float.png"
    with pytest.raises(ValueError, match="a float64 picture has no PNG file"):
        rayscene.render_bands(client, scene, output, dtype="float64")
    assert not output.exists()
    assert_no_files_left(client)
    # More bands than rows: one a row.
    picture = rayscene.render_bands(client, scene, bands=1000, width=40, progress=False)
    assert np.array_equal(picture, rayscene.load(scene).render(width=40))


# Each keyword render_bands passes on to the bands, and the picture of one whole render with it.
PARITY = [
    # The camera changes the picture's height too.
    {"camera": {"position": (3, 2, 6), "look_at": (0, 0, 0), "aspectratio": 2}},
    {"depth": 6, "cutoff": 0.05},
    {"depth": 2, "antialias": True, "threads": 2},
    {"depth": 2, "accel": "none"},
    {"depth": 2, "accel": "embree"},
    {"depth": 3, "dtype": "float64"},
    {"depth": 3, "dtype": np.float32},
    {"depth": 3, "dtype": "float64", "clamp": False},
]


@pytest.mark.parametrize("keywords", PARITY, ids=lambda k: ",".join(k))
def test_each_keyword_makes_the_bands_of_one_whole_render(cluster, keywords):
    client, _, _ = cluster
    scene = SCENES / "glass_and_mirrors.ray"
    loaded = rayscene.load(scene)
    try:
        whole = loaded.render(width=48, **keywords)
    except RuntimeError as refusal:  # a build without Embree
        pytest.skip(str(refusal))
    picture = rayscene.render_bands(client, scene, bands=5, width=48, progress=False, **keywords)
    assert picture.dtype == whole.dtype and np.array_equal(picture, whole)
    if keywords.get("clamp") is False:
        assert whole.max() > 1  # the bands kept what the clamp would have cut
