"""Two Python threads rendering two scenes at once, one worker each, against the same two
renders one after the other: medians of 5 rounds, and whether the pictures are the same.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_parallel.py [--rounds N] [--width W]
"""
import argparse
import pathlib
import statistics
import threading
import time

import numpy as np

import rayscene

SCENES = pathlib.Path(__file__).resolve().parents[1] / "scenes"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--width", type=int, default=480)
    args = parser.parse_args()
    jobs = [
        (rayscene.load(SCENES / "glass_and_mirrors.ray"), {"depth": 5, "antialias": True}),
        (rayscene.load(SCENES / "meshes.ray"), {"depth": 5, "antialias": True}),
    ]
    for _, options in jobs:
        options.update(width=args.width, threads=1)

    def one_after_the_other():
        return [scene.render(**options) for scene, options in jobs]

    def at_once():
        pictures = [None] * len(jobs)

        def render(k):
            scene, options = jobs[k]
            pictures[k] = scene.render(**options)

        threads = [threading.Thread(target=render, args=(k,)) for k in range(len(jobs))]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        return pictures

    expected = one_after_the_other()
    times = {"one after the other": [], "at once": []}
    for _ in range(args.rounds):  # interleaved, so that drift hits both alike
        for name, run in (("one after the other", one_after_the_other), ("at once", at_once)):
            start = time.perf_counter()
            pictures = run()
            times[name].append(time.perf_counter() - start)
            assert all(np.array_equal(p, e) for p, e in zip(pictures, expected)), name
    medians = {name: statistics.median(values) for name, values in times.items()}
    for name, median in medians.items():
        print(f"{name:>20}: median {median:.3f} s of {args.rounds}")
    print(f"{'ratio':>20}: {medians['at once'] / medians['one after the other']:.3f} "
          "(pictures identical)")


if __name__ == "__main__":
    main()
