"""Renders release the GIL, run at once, report progress, stop on Ctrl-C and keep no memory."""
import _thread
import resource
import subprocess
import sys
import threading
import time

import numpy as np
import pytest

import rayscene
from conftest import SCENES
from test_docs import docs_path, python_blocks

# A render of several seconds on one thread.
LONG = {"width": 2000, "depth": 5, "antialias": True, "threads": 1}


def glass():
    return rayscene.load(SCENES / "glass_and_mirrors.ray")


def test_other_python_threads_run_during_a_render():
    ticks = []
    done = threading.Event()

    def count():
        while not done.is_set():
            ticks.append(time.monotonic())
            time.sleep(0.01)

    counter = threading.Thread(target=count)
    scene = glass()
    counter.start()
    started = time.monotonic()
    scene.render(width=600, depth=5, antialias=True, threads=1)
    ended = time.monotonic()
    done.set()
    counter.join()
    during = [t for t in ticks if started < t < ended]
    # With the GIL held for the whole render (over half a second) the counter could not tick
    # until it ended.
    assert len(during) >= 10


def test_keyboard_interrupt_stops_a_long_render_and_the_next_one_works():
    scene = glass()
    timer = threading.Timer(0.3, _thread.interrupt_main)
    started = time.monotonic()
    timer.start()
    try:
        scene.render(**LONG)
        raise AssertionError("the render ran to its end")
    except KeyboardInterrupt:
        stopped = time.monotonic() - started
    timer.join()
    # Several seconds of work were left: the render stopped at the interrupt, not at its end.
    assert stopped < 2.0
    small = scene.render(width=48, depth=2)
    assert np.array_equal(small, glass().render(width=48, depth=2))


def render_at_once(jobs):
    """Renders each (scene, options) of `jobs` on a thread of its own, all at once."""
    results = [None] * len(jobs)

    def render(k):
        scene, options = jobs[k]
        results[k] = scene.render(**options)

    threads = [threading.Thread(target=render, args=(k,)) for k in range(len(jobs))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return results


def test_renders_at_once_give_the_pictures_they_give_alone():
    showcase = rayscene.load(SCENES / "showcase.ray")
    scene = glass()
    jobs = [
        (scene, {"width": 160, "depth": 5, "antialias": True, "threads": 2}),
        (showcase, {"width": 150, "bsp": False}),
        # The same scene twice more, with other settings.
        (scene, {"width": 120, "depth": 2, "threads": 1}),
        (scene, {"width": 120, "depth": 4, "cutoff": 0.05, "rows": (10, 60), "threads": 3}),
    ]
    expected = [scene.render(**options) for scene, options in jobs]
    for _ in range(3):
        pictures = render_at_once(jobs)
        for k, picture in enumerate(pictures):
            assert np.array_equal(picture, expected[k]), jobs[k][1]


def test_a_second_render_runs_while_the_first_one_does():
    # The first render's progress waits for the second's: were renders taken one at a time,
    # the second could not start before the first had ended.
    second_running = threading.Event()
    waited = []

    def first_progress(share):
        if not waited:
            waited.append(second_running.wait(timeout=20))

    def second_progress(share):
        second_running.set()

    options = {"width": 240, "depth": 5, "antialias": True, "threads": 1}
    first, second = glass(), glass()
    alone = first.render(**options)
    pictures = render_at_once([(first, dict(options, progress=first_progress)),
                               (second, dict(options, progress=second_progress))])
    assert waited == [True]
    assert all(np.array_equal(picture, alone) for picture in pictures)


def test_progress_is_told_on_the_calling_thread_at_most_ten_times_a_second():
    calls = []

    def progress(share):
        calls.append((time.monotonic(), share, threading.get_ident()))

    started = time.monotonic()
    picture = glass().render(width=300, depth=5, antialias=True, threads=1, progress=progress)
    ended = time.monotonic()
    assert picture.shape == (200, 300, 3)
    shares = [share for _, share, _ in calls]
    assert shares[-1] == 1.0
    assert shares == sorted(shares) and all(0.0 <= share <= 1.0 for share in shares)
    assert {thread for _, _, thread in calls} == {threading.get_ident()}
    assert len(calls) >= 2, "the render was too quick to tell its progress"
    # Before the last (which tells the end), calls are at least a tenth of a second apart.
    times = [started] + [when for when, _, _ in calls[:-1]]
    assert all(later - earlier >= 0.09 for earlier, later in zip(times, times[1:]))
    assert calls[-1][0] <= ended


def test_an_exception_in_progress_stops_the_render_and_reaches_the_caller():
    class Enough(Exception):
        pass

    def progress(share):
        raise Enough()

    started = time.monotonic()
    with pytest.raises(Enough):
        glass().render(**LONG, progress=progress)
    assert time.monotonic() - started < 2.0
    with pytest.raises(TypeError):
        glass().render(width=8, progress=3)


def resident_kilobytes():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * resource.getpagesize() // 1024


def test_load_and_render_cycles_do_not_grow_memory():
    text = (SCENES / "showcase.ray").read_text()

    def cycle():
        scene = rayscene.load_text(text, SCENES)
        scene.render(width=64, antialias=True)
        scene.probe(10, 10, width=64)

    for _ in range(20):
        cycle()
    before = resident_kilobytes()
    for _ in range(200):
        cycle()
    grown = resident_kilobytes() - before
    assert grown < 2048, f"{grown} kB more after 200 cycles"


# Three threads that render at once in a fresh interpreter: the first pictures the module makes
# there are made by several threads together.
FRESH_THREADS = """
import threading
import rayscene

scene = rayscene.load_text('''QOV-raytracer 1.1
camera { position = (0, 0, 4); }
point_light { position = (2, 3, 4); color = (1, 1, 1); }
sphere { material = { diffuse = (0.9, 0.4, 0.1); }; }
''')
pictures = []
threads = [threading.Thread(target=lambda: pictures.append(scene.render(width=8)))
           for _ in range(3)]
for thread in threads:
    thread.start()
for thread in threads:
    thread.join()
assert [p.shape for p in pictures] == [(8, 8, 3)] * 3, pictures
"""


def run_fresh(code, folder, runs):
    """Runs `code` in a new interpreter `runs` times; fails on the first that hangs or fails."""
    for run in range(1, runs + 1):
        try:
            done = subprocess.run([sys.executable, "-c", code], cwd=folder, timeout=60,
                                  capture_output=True, text=True)
        except subprocess.TimeoutExpired:
            pytest.fail(f"run {run} of {runs} hung (stopped after 60 s)")
        assert done.returncode == 0, f"run {run} of {runs} failed:\n{done.stderr}"


def test_threads_rendering_at_once_in_a_fresh_interpreter_all_finish(tmp_path):
    run_fresh(FRESH_THREADS, tmp_path, 25)


def test_the_guides_thread_pool_example_finishes_in_a_fresh_interpreter(tmp_path):
    [example] = [code for _, code in python_blocks(docs_path().read_text(encoding="utf-8"))
                 if "ThreadPoolExecutor(max_workers=3)" in code]
    run_fresh(example, tmp_path, 10)
