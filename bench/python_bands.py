"""render_bands of a mesh of about a million triangles on 1 and 2 one-thread Dask workers
(LocalCluster, a process each), against one `ray` run of the same picture. Each round starts
fresh clusters: "first" is a cluster's first render (its workers load the scene), "again" the
same render once more (the workers kept the scene; the files are sent again). Medians (ranges)
of the rounds; every picture is checked against the program's, byte for byte.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_bands.py [--ray build/ray]
        [--rounds N] [--width W] [--depth D] [--triangles N]
"""
import argparse
import math
import pathlib
import statistics
import subprocess
import tempfile
import time
import warnings

import distributed

import rayscene


def write_mesh(path, triangles):
    """A bumpy square grid of about this many triangles as one trimesh, seen from above."""
    side = int(math.sqrt(triangles / 2))
    with open(path, "w") as out:
        out.write("QOV-raytracer 1.1\n"
                  "camera { position = (0, 2.2, 2.2); look_at = (0, 0, 0); fov = 45; "
                  "aspectratio = 1.333; }\n"
                  "directional_light { direction = (-0.4, -1, -0.6); color = (1, 1, 1); }\n"
                  "ambient_light { color = (0.2, 0.2, 0.2); }\n"
                  "trimesh { material = { diffuse = (0.7, 0.6, 0.4); specular = (0.3, 0.3, 0.3);"
                  " shininess = 20; };\n  points = (")
        points = []
        for i in range(side + 1):
            for j in range(side + 1):
                x, z = -1 + 2 * j / side, -1 + 2 * i / side
                points.append(f"({x:.5f}, {0.08 * math.sin(9 * x) * math.cos(7 * z):.5f}, {z:.5f})")
        out.write(", ".join(points) + ");\n  faces = (")
        faces, w = [], side + 1
        for i in range(side):
            for j in range(side):
                a = i * w + j
                faces += [f"({a}, {a + w}, {a + 1})", f"({a + 1}, {a + w}, {a + w + 1})"]
        out.write(", ".join(faces) + ");\n  gennormals; }\n")
    return 2 * side * side


def timed(run):
    start = time.perf_counter()
    run()
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ray", default="build/ray")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--width", type=int, default=640)
    parser.add_argument("--depth", type=int, default=3)
    parser.add_argument("--triangles", type=int, default=1_000_000)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="python-bands-") as temporary:
        measure(args, pathlib.Path(temporary))


def measure(args, folder):
    scene = folder / "mesh.ray"
    triangles = write_mesh(scene, args.triangles)
    print(f"{triangles} triangles, {scene.stat().st_size / 2**20:.1f} MiB of text, "
          f"width {args.width}, depth {args.depth}, antialiased")
    options = ["-w", str(args.width), "-r", str(args.depth), "-a"]
    expected = folder / "ray.png"
    times, notes = {}, set()

    def ray(threads):
        subprocess.run([args.ray, *threads, *options, scene, expected], check=True,
                       capture_output=True)

    for _ in range(args.rounds):
        for name, threads in (("ray -t 1", ["-t", "1"]), ("ray (2 threads)", ["-t", "2"])):
            times.setdefault(name, []).append(timed(lambda: ray(threads)))
        for workers in (1, 2):
            with distributed.LocalCluster(n_workers=workers, threads_per_worker=1,
                                          processes=True, dashboard_address=":0") as cluster, \
                    distributed.Client(cluster) as client:
                for when in ("first", "again"):
                    out = folder / f"bands-{workers}.png"
                    with warnings.catch_warnings(record=True) as caught, \
                            distributed.get_task_stream(client) as tasks:
                        warnings.simplefilter("always")
                        took = timed(lambda: rayscene.render_bands(
                            client, scene, out, width=args.width, depth=args.depth,
                            antialias=True, progress=False))
                    assert out.read_bytes() == expected.read_bytes(), "pictures differ"
                    ran = {t["worker"] for t in tasks.data if "band" in t["key"]}
                    if len(ran) < workers:
                        notes.add(f"{workers} workers: the bands ran on {len(ran)} of them")
                    if any("large" in str(w.message).lower() for w in caught):
                        notes.add("Dask warned of a large object in the task graph")
                    times.setdefault(f"{workers} worker(s), {when}", []).append(took)
    for name, values in times.items():
        print(f"{name:>22}: {statistics.median(values):.2f} s "
              f"({min(values):.2f}-{max(values):.2f})")
    for note in sorted(notes):
        print(note)


if __name__ == "__main__":
    main()
