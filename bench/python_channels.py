"""Scene.channels against a plain render of the same size (depth 0, no antialiasing) on the
benchmark suite's scenes, written here as scene files: medians of interleaved rounds, both on
the default threads. The target: channels take at most 1.2 x the render's time.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_channels.py [--rounds N] [--width W]
"""
import argparse
import math
import statistics
import time

import rayscene

LIGHTS = """point_light { position = (3, 4, 5); color = (0.8, 0.8, 0.8);
    constant_attenuation_coeff = 0.5; linear_attenuation_coeff = 0.05;
    quadratic_attenuation_coeff = 0.01; }
directional_light { direction = (-0.3, -1, -0.5); color = (0.4, 0.4, 0.5); }
ambient_light { color = (0.2, 0.2, 0.2); }
"""


def vec(v):
    return "(" + ", ".join(repr(float(c)) for c in v) + ")"


def plastic(colour, reflective=(0, 0, 0), transmissive=None):
    """The suite's materials; reflective is written first, or specular would set it too."""
    text = (f"{{ reflective = {vec(reflective)}; diffuse = {vec(colour)}; "
            f"ambient = {vec([0.2 * c for c in colour])}; specular = (0.4, 0.4, 0.4); "
            "shininess = 0.5; ")
    if transmissive:
        text += f"transmissive = {vec(transmissive)}; index = 1.5; "
    return text + "}"


def camera(eye, target, fov):
    return (f"camera {{ position = {vec(eye)}; look_at = {vec(target)}; fov = {fov}; "
            "aspectratio = 1; }\n")


def sphere_grid(count):
    """count spheres in a grid filling [-1, 1]^3, front layer first."""
    k = math.ceil(round(count ** (1 / 3), 9))
    spacing = 2.0 / k
    radius = 0.4 * spacing
    lines = ["QOV-raytracer 1.1", camera((1.0, 1.2, 4.2), (0, 0, 0), 38), LIGHTS]
    for n in range(count):
        i, j, layer = n % k, (n // k) % k, n // (k * k)
        centre = (-1 + spacing * (i + 0.5), -1 + spacing * (j + 0.5),
                  1 - spacing * (layer + 0.5))
        colour = (0.3 + 0.6 * i / k, 0.3 + 0.6 * j / k, 0.9 - 0.6 * layer / k)
        lines.append(f"translate{vec(centre)[:-1]}, scale({radius!r}, sphere {{ "
                     f"material = {plastic(colour)}; }}))")
    return "\n".join(lines) + "\n"


def bumpy_torus(triangles):
    """A torus of about `triangles` triangles with bumps: its points, then its faces."""
    segments = int(math.sqrt(triangles / 2.0 / 1.6))
    rings = triangles // 2 // segments
    points, faces = [], []
    for r in range(rings):
        a = 2 * math.pi * r / rings
        for s in range(segments):
            b = 2 * math.pi * s / segments
            tube = 0.4 + 0.03 * math.sin(7 * a) * math.sin(5 * b)
            ring = 1.0 + tube * math.cos(b)
            points.append((ring * math.cos(a), tube * math.sin(b), ring * math.sin(a)))
    for r in range(rings):
        for s in range(segments):
            p00, p01 = r * segments + s, r * segments + (s + 1) % segments
            p10 = ((r + 1) % rings) * segments + s
            p11 = ((r + 1) % rings) * segments + (s + 1) % segments
            faces += [(p00, p01, p11), (p00, p11, p10)]
    return points, faces


def mesh(triangles):
    points, faces = bumpy_torus(triangles)
    return ("QOV-raytracer 1.1\n" + camera((0.5, 2.6, 2.4), (0, 0, 0), 45) + LIGHTS +
            f"trimesh {{ material = {plastic((0.8, 0.6, 0.3))};\n  points = (" +
            ",\n".join(vec(p) for p in points) + ");\n  faces = (" +
            ",\n".join(f"({a}, {b}, {c})" for a, b, c in faces) + ");\n  gennormals;\n}\n")


def glass_and_mirror():
    mirror = plastic((0.05, 0.05, 0.05), reflective=(0.9, 0.9, 0.9))
    glass = plastic((0.02, 0.02, 0.02), reflective=(0.1, 0.1, 0.1),
                    transmissive=(0.85, 0.9, 0.85))
    lines = ["QOV-raytracer 1.1", camera((0, 1.5, 7.5), (0, -0.4, 0), 42), LIGHTS]
    for i in range(8):
        for j in range(8):
            colour = (0.9, 0.9, 0.9) if (i + j) % 2 else (0.2, 0.2, 0.3)
            lines.append(f"translate({-4 + i + 0.5}, -1, {-4 + j + 0.5}, "
                         f"rotate(1, 0, 0, {-math.pi / 2!r}, square {{ "
                         f"material = {plastic(colour)}; }}))")
    lines.append(f"translate(0, 0.5, -4.1, scale(8, 3, 0.2, box {{ material = {mirror}; }}))")
    for n in range(5):
        x = -2.4 + 1.2 * n
        lines.append(f"translate({x!r}, -0.5, 0.5, scale(0.5, sphere {{ "
                     f"material = {mirror if n % 2 else glass}; }}))")
        lines.append(f"translate({x!r}, -1, -1.2, scale(0.3, 0.3, 1.2, "
                     f"rotate(1, 0, 0, {-math.pi / 2!r}, cylinder {{ "
                     f"material = {glass if n % 2 else mirror}; }})))")
    lines.append("translate(-1.5, -0.6, 2, rotate(0, 1, 0, 0.6, scale(0.6, 0.8, 0.6, "
                 f"box {{ material = {glass}; }})))")
    lines.append(f"translate(1.5, -1, 2, rotate(1, 0, 0, {-math.pi / 2!r}, cone {{ "
                 f"height = 1.2; bottom_radius = 0.5; top_radius = 0; "
                 f"material = {mirror}; }}))")
    return "\n".join(lines) + "\n"


SCENES = [
    ("spheres 1000", lambda: sphere_grid(1000)),
    ("spheres 100000", lambda: sphere_grid(100000)),
    ("mesh 200k", lambda: mesh(200000)),
    ("glass+mirror", glass_and_mirror),
]


def seconds(run):
    start = time.perf_counter()
    run()
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--width", type=int, default=512)
    args = parser.parse_args()
    print(f"{args.width} px wide, default threads, medians of {args.rounds} interleaved rounds; "
          "channels: all three; depth only: names='depth'")
    print(f"{'scene':>16} {'render s':>9} {'channels s':>10} {'ratio':>6} {'depth only':>10} "
          f"{'index s':>8} {'objects s':>9}")
    for name, text in SCENES:
        scene = rayscene.load_text(text())
        # The object index is made on first use, and scene.objects' tuple on first reading:
        # each timed once, then out of the rounds.
        index = seconds(lambda: scene.channels(width=1, names="object"))
        objects = seconds(lambda: scene.objects)
        scene.render(width=args.width)  # the tree is built, the pages touched
        times = {"render": [], "channels": [], "depth": []}
        for _ in range(args.rounds):
            times["render"].append(seconds(lambda: scene.render(width=args.width)))
            times["channels"].append(seconds(lambda: scene.channels(width=args.width)))
            times["depth"].append(seconds(lambda: scene.channels(width=args.width,
                                                                 names="depth")))
        median = {key: statistics.median(values) for key, values in times.items()}
        print(f"{name:>16} {median['render']:9.3f} {median['channels']:10.3f} "
              f"{median['channels'] / median['render']:6.2f} {median['depth']:10.3f} "
              f"{index:8.3f} {objects:9.3f}")


if __name__ == "__main__":
    main()
