#!/usr/bin/env bash
# Builds and runs the picture generator; writes resources/glyphs/*.bmp and
# resources/images/*.png. Run from anywhere; the pictures are committed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
res=$(dirname "$here")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
g++ -std=c++20 -O1 -fPIC "$here/drawglyphs.cpp" -o "$tmp/drawglyphs" $(pkg-config --cflags --libs Qt6Gui)
QT_QPA_PLATFORM=offscreen "$tmp/drawglyphs" "$res"
