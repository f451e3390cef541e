#!/usr/bin/env bash
# Installs every Debian 12 package needed to build, test, benchmark and run ray.
# Safe to run repeatedly: when everything is present it changes nothing.
set -euo pipefail

packages=(
    # toolchain
    g++ cmake make pkg-config ca-certificates
    # libraries
    libfltk1.3-dev fluid libpng-dev libjpeg-dev zlib1g-dev
    libgl-dev libglu1-mesa-dev libgl1-mesa-dri libglx-mesa0 libx11-dev
    # Embree 3, the second nearest-hit structure (--accel embree)
    libembree-dev
    # the Python module, its tests and the examples of its guide (Debian's Python)
    python3-dev pybind11-dev python3-numpy python3-pytest python3-pil python3-matplotlib
    # tests and benchmarks
    googletest libgtest-dev libbenchmark-dev
    # windows under a virtual X server, driving them and taking screenshots; FLTK's file
    # chooser uses GTK 2's dialog when the library is present, which the window tests drive
    xvfb xauth xdotool x11-utils x11-apps imagemagick libgtk2.0-0
    # fuzzing and sanitizers with clang
    clang libclang-rt-14-dev
    # the Debian package (dependencies read off the program) and its checks
    dpkg-dev file desktop-file-utils groff-base
    # the scene language reference (Markdown) becomes a manual page
    go-md2man
    # rendering bands of one picture as parallel jobs, locally and over ssh (tested on loopback);
    # GNU parallel copies files to and from the hosts with rsync
    parallel openssh-client openssh-server rsync
    # the render farms, run for real on this computer by their tests: a Slurm controller with
    # its node daemons, and a Dask scheduler with its workers (progress bars by tqdm)
    slurmctld slurmd slurm-client munge iproute2 python3-distributed python3-tqdm
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
        SUDO=sudo
    else
        echo "install-deps: these packages are missing and root is needed to install them: ${missing[*]}" >&2
        exit 1
    fi
else
    SUDO=
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
