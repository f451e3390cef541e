#!/usr/bin/env bash
# Converts a Markdown manual page to a compressed roff one: markdown-to-man.sh IN.md OUT.gz.
# go-md2man 2.0.2 writes table cells on one line unless they are long plain text, and puts the
# cell after a wrapped one on a line of its own, which tbl reads as a new row. The awk step
# makes every cell a wrapped text block, so that rows stay whole and fit the terminal; table
# text is set ragged, as narrow columns cannot be justified.
set -euo pipefail
in=$1
out=$2
go-md2man -in "$in" | sed -z 's/T}\n\t/T}\t/g' | awk '
    /^\.TS/ { table = 1; format = 1; print ".na"; print; next }
    /^\.TE/ { table = 0; print; print ".ad"; next }
    table && format { print; if ($0 ~ /\.$/) format = 0; next }
    table {
        n = split($0, cell, "\t")
        line = ""
        for (i = 1; i <= n; i++) {
            c = cell[i]
            if (block) {            # text inside a wrapped cell, or its closing T}
                if (c ~ /^T}/) block = 0
            } else if (c == "T{") {
                block = 1
            } else {
                c = "T{\n" c "\nT}"
            }
            line = line (i > 1 ? "\t" : "") c
        }
        print line
        next
    }
    { print }
' | gzip -9 -n >"$out"
