#!/usr/bin/env bash
# The assignment solver beside SciPy's linear_sum_assignment on the same random square costs (64² and
# 256², SplitMix64 as bench/Sonqua/SpeakerAssignmentBench.cpp makes them), and the diarization error
# rate of an hour, in one run. Prints each one's time per solve.
#
#     bench/Sonqua/assignment-vs-scipy.sh
#
# Uses the "default" build tree; BUILD_DIR overrides it. SciPy comes from Debian (python3-scipy).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${BUILD_DIR:-$root/build/default}"
python=/usr/bin/python3

if [ -z "${BUILD_DIR:-}" ]; then
    (cd "$root" && cmake --preset default >/dev/null && cmake --build --preset default --target sonqua_bench >/dev/null)
fi
"$python" -c 'import scipy.optimize' 2>/dev/null || { echo "assignment-vs-scipy: python3-scipy is missing (scripts/install-deps)" >&2; exit 1; }

echo "HungarianAssignment (sonqua_bench):"
"$build/bench/sonqua_bench" --benchmark_filter='BM_HungarianSolve|BM_DiarizationDERHour' --benchmark_min_time=1 \
    2>/dev/null | grep '^BM_'

echo "scipy.optimize.linear_sum_assignment:"
"$python" - <<'PYTHON'
import time
import numpy as np
from scipy.optimize import linear_sum_assignment

MASK = (1 << 64) - 1

def split_mix(seed, count):
    state = seed
    values = np.empty(count, dtype=np.int64)
    for i in range(count):
        state = (state + 0x9E3779B97F4A7C15) & MASK
        z = state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
        values[i] = (z ^ (z >> 31)) % 1000000
    return values

for n in (64, 256):
    costs = split_mix(n, n * n).reshape(n, n)
    linear_sum_assignment(costs)
    runs = 0
    start = time.perf_counter()
    while time.perf_counter() - start < 1.0:
        linear_sum_assignment(costs)
        runs += 1
    print(f"linear_sum_assignment/{n}  {(time.perf_counter() - start) / runs * 1000:.3f} ms  ({runs} runs)")
PYTHON
