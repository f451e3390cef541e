#!/usr/bin/env bash
# Runs a command as if the project were cloned where only root may enter (root's home folder,
# say): in a private mount namespace the clone's folder becomes an empty folder of mode 0700
# with each of its entries mounted back in place. Root sees every path as before; another user
# can reach nothing under the clone. A test that runs the program as another user and still
# needs a file of the clone fails here, wherever the clone really is.
# Usage: in_private_clone.sh CLONE COMMAND [ARGUMENTS...]
# Exit status 77 (skip) when not root or mount namespaces are not allowed.
set -euo pipefail

if [ "${1:-}" = --inside ]; then
    clone=$2
    shift 2
    side=$(mktemp -d)  # mode 0700: out of other users' reach as well
    mount --bind "$clone" "$side"
    mount -t tmpfs -o mode=0700 ray-private-clone "$clone"
    shopt -s dotglob nullglob
    for entry in "$side"/*; do
        name=${entry##*/}
        if [ -d "$entry" ]; then
            mkdir "$clone/$name"
        else
            : >"$clone/$name"
        fi
        mount --bind "$entry" "$clone/$name"
    done
    exec "$@"
fi

clone=$(realpath "$1")
shift
if [ "$(id -u)" -ne 0 ] || ! unshare --mount --propagation private true 2>/dev/null; then
    echo "needs root and mount namespaces: skipped"
    exit 77
fi
exec unshare --mount --propagation private bash "$0" --inside "$clone" "$@"
