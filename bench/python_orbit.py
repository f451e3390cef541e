"""A camera orbit of the benchmarks' 200k-triangle mesh from Python: each frame rendered with
render(camera=...) on a scene loaded once (the load counted), against reading the scene's text
again for each frame with that camera in it (load_text + render). The frames must be
byte-identical; the times of both, on one thread and on the default threads (one per core),
are printed.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_orbit.py [--frames N] [--width W]
"""
import argparse
import math
import os
import subprocess
import sys
import time

import numpy as np

import rayscene

# The mesh scene of bench_scenes.cpp (makeMesh, meshSceneText): a bumpy torus, the same lights
# and camera, rendered at depth 2. Written with 17 significant digits, as the C++ text is.
MESH_EYE = (0.5, 2.6, 2.4)
DEPTH = 2


def number(value):
    return "%.17g" % value


def vector(v):
    return "(" + ", ".join(number(c) for c in v) + ")"


def mesh_scene_text(triangles, camera):
    """The scene's text with `camera` (a camera block) in place of the benchmark's."""
    segments = int(math.sqrt(triangles / 2.0 / 1.6))
    rings = int(triangles // 2 // segments)
    two_pi = 2 * math.pi
    points = []
    for r in range(rings):
        a = two_pi * r / rings
        for s in range(segments):
            b = two_pi * s / segments
            tube = 0.4 + 0.03 * math.sin(7 * a) * math.sin(5 * b)
            ring_radius = 1.0 + tube * math.cos(b)
            points.append(vector((ring_radius * math.cos(a), tube * math.sin(b),
                                  ring_radius * math.sin(a))))
    faces = []
    for r in range(rings):
        for s in range(segments):
            p00 = r * segments + s
            p01 = r * segments + (s + 1) % segments
            p10 = ((r + 1) % rings) * segments + s
            p11 = ((r + 1) % rings) * segments + (s + 1) % segments
            faces.append(f"({p00}, {p01}, {p11})")
            faces.append(f"({p00}, {p11}, {p10})")
    colour = (0.8, 0.6, 0.3)
    return ("QOV-raytracer 1.1\n" + camera + "\n"
            "point_light { position = (3, 4, 5); color = (0.8, 0.8, 0.8); "
            "constant_attenuation_coeff = 0.5; linear_attenuation_coeff = 0.05; "
            "quadratic_attenuation_coeff = 0.01; }\n"
            "directional_light { direction = (-0.3, -1, -0.5); color = (0.4, 0.4, 0.5); }\n"
            "ambient_light { color = (0.2, 0.2, 0.2); }\n"
            "trimesh {\n  material = { reflective = (0, 0, 0); diffuse = " + vector(colour) +
            "; ambient = " + vector(tuple(c * 0.2 for c in colour)) +
            "; specular = " + vector((0.4, 0.4, 0.4)) + "; shininess = " + number(0.5) +
            "; };\n  points = (" + ",\n    ".join(points) + ");\n  faces = (" +
            ",\n    ".join(faces) + ");\n  gennormals;\n}\n")


def camera_block(position):
    return (f"camera {{ position = {vector(position)}; look_at = (0, 0, 0); fov = 45; "
            "aspectratio = 1; }")


def orbit(frames):
    """Camera positions around the torus at the benchmark's height and distance."""
    radius = math.hypot(MESH_EYE[0], MESH_EYE[2])
    start = math.atan2(MESH_EYE[0], MESH_EYE[2])
    return [(radius * math.sin(start + 2 * math.pi * i / frames), MESH_EYE[1],
             radius * math.cos(start + 2 * math.pi * i / frames)) for i in range(frames)]


def run(args):
    """Both ways of one thread setting, in this process."""
    threads = None if args.threads == "default" else int(args.threads)
    options = {"width": args.width, "depth": DEPTH, "threads": threads}
    first = camera_block(MESH_EYE)
    # Only the camera line differs between the frames' texts.
    rest = mesh_scene_text(args.triangles, first)[len("QOV-raytracer 1.1\n" + first):]
    positions = orbit(args.frames)

    # The scene loaded once, each frame rendered with its camera.
    start = time.perf_counter()
    scene = rayscene.load_text("QOV-raytracer 1.1\n" + first + rest)
    load = time.perf_counter() - start
    turned = [scene.render(**options, camera={"position": p}) for p in positions]
    with_camera = time.perf_counter() - start
    del scene

    # The text read again for each frame, as a script without camera= would.
    loads, renders = 0.0, 0.0
    for position, expected in zip(positions, turned):
        start = time.perf_counter()
        again = rayscene.load_text("QOV-raytracer 1.1\n" + camera_block(position) + rest)
        loaded = time.perf_counter()
        picture = again.render(**options)
        renders += time.perf_counter() - loaded
        loads += loaded - start
        del again
        assert np.array_equal(picture, expected), position
    reread = loads + renders
    name = "1 thread" if threads == 1 else f"{args.threads} threads"
    print(f"{name:>16}: camera= {with_camera:6.2f} s (one load {load:.2f} s), "
          f"load_text + render {reread:6.2f} s ({loads:.2f} + {renders:.2f} s): "
          f"{reread / with_camera:.1f}x, frames identical", flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--frames", type=int, default=24)
    parser.add_argument("--width", type=int, default=160)
    parser.add_argument("--triangles", type=int, default=200000)
    parser.add_argument("--threads", help="one setting only: a number or 'default'")
    args = parser.parse_args()
    if args.threads:
        run(args)
        return
    print(f"{args.triangles} triangles, {args.frames} frames at {args.width} px, depth {DEPTH}, "
          f"{os.cpu_count()} cores", flush=True)
    # Each setting in a process of its own: how the allocator was left by an earlier run
    # changes the cost of loading by half.
    for threads in ("1", "default"):
        subprocess.run([sys.executable, __file__, "--frames", str(args.frames), "--width",
                        str(args.width), "--triangles", str(args.triangles), "--threads",
                        threads], check=True)


if __name__ == "__main__":
    main()
