#!/usr/bin/env bash
# Converts 48 kHz stereo 16-bit WAV recordings of 10, 40 and 160 minutes (1×, 4× and 16×) to 16 kHz
# mono 32-bit float as a whole process: `resample-file` (the package's streamed file conversion) beside
# sox doing the same (first channel, very high quality rate conversion, raw float output). Prints the
# median wall time and the peak resident memory of each.
#
#     bench/Sonqua/resample-vs-sox.sh [runs]     (default 3)
#
# Uses the "default" build tree; BUILD_DIR overrides it.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${BUILD_DIR:-$root/build/default}"
runs="${1:-3}"

if [ -z "${BUILD_DIR:-}" ]; then
    (cd "$root" && cmake --preset default >/dev/null && cmake --build --preset default --target resample-file >/dev/null)
fi
command -v sox >/dev/null || { echo "resample-vs-sox: sox is missing (scripts/install-deps)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "resample-vs-sox: GNU time is missing (scripts/install-deps)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# "median seconds, peak MiB" over $runs runs of "$@".
measure() {
    local lines=()
    for _ in $(seq "$runs"); do
        lines+=("$(/usr/bin/time -f '%e %M' "$@" 2>&1 >/dev/null | tail -1)")
    done
    printf '%s\n' "${lines[@]}" | sort -n | awk '{ t[NR] = $1; if ($2 > m) m = $2 }
        END { printf "%.2f s, peak %.1f MiB", t[int((NR + 1) / 2)], m / 1024 }'
}

for scale in 1 4 16; do
    minutes=$((10 * scale))
    input="$work/input.wav"
    sox -n -r 48000 -c 2 -b 16 "$input" synth "$((minutes * 60))" sine 440 sine 660 vol 0.3
    echo "${scale}× (${minutes} min):"
    echo "  resample-file: $(measure "$build/bench/resample-file" "$input")"
    echo "  sox:           $(measure sox "$input" -t f32 "$work/sox.f32" remix 1 rate -v 16000)"
    rm -f "$input" "$work/sox.f32"
done
