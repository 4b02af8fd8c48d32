#!/usr/bin/env bash
# Draws the pictures in doc/ with a built meridot-svg:
#   doc/make-pictures.sh [BUILD_DIR]     (default: build)
# doc/example.svg      the sample input, examples/KVN_TEMP.TXT (a test checks it is current)
# doc/random-2000.svg  2,000 short segments at random places and angles in a square
# doc/grid-120.svg     a grid of 120 horizontal and 120 vertical segments
# doc/thin-10000x1.svg 400 segments in a strip 10,000 long and 1 high
# The inputs are made here, the same every time (a Park-Miller generator in awk, exact in
# any awk), in a temporary directory.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
svg=$(cd "${1:-$root/build}" && pwd)/meridot-svg
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$root/examples" && "$svg" -o "$root/doc/example.svg")

cd "$work"
awk 'BEGIN {
  s = 20261221; pi = 3.14159265358979; side = 1048576; len = sqrt(pi / 2000) * side
  for (i = 0; i < 2000; i++) {
    s = (s * 16807) % 2147483647; x = s / 2147483647 * side
    s = (s * 16807) % 2147483647; y = s / 2147483647 * side
    s = (s * 16807) % 2147483647; a = s / 2147483647 * 2 * pi
    x2 = x + len * cos(a); y2 = y + len * sin(a)
    printf " %d %d %d %d\r\n", x, y, (x2 < 0 ? 0 : x2), (y2 < 0 ? 0 : y2)
  }
}' > random-2000.txt
awk 'BEGIN {
  for (k = 1; k <= 120; k++) printf " 0 %d 121 %d\r\n %d 121 %d 0\r\n", k, k, k, k
}' > grid-120.txt
awk 'BEGIN {
  s = 10000
  for (i = 0; i < 400; i++) {
    s = (s * 16807) % 2147483647; x = int(s / 2147483647 * 9700)
    s = (s * 16807) % 2147483647; l = 100 + int(s / 2147483647 * 200)
    s = (s * 16807) % 2147483647; y1 = int(s / 2147483647 * 100) / 100
    s = (s * 16807) % 2147483647; y2 = int(s / 2147483647 * 100) / 100
    printf " %d %g %d %g\r\n", x, y1, x + l, y2
  }
}' > thin-10000x1.txt
for name in random-2000 grid-120 thin-10000x1; do
  "$svg" -o "$root/doc/$name.svg" "$name.txt"
done
ls -l "$root"/doc/example.svg "$root"/doc/random-2000.svg "$root"/doc/grid-120.svg \
  "$root"/doc/thin-10000x1.svg
