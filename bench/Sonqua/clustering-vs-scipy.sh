#!/usr/bin/env bash
# The diarizers' clustering numerics beside SciPy on the same inputs, in one run: the assignment solver
# beside linear_sum_assignment on random square costs (64² and 256²), and the centroid-linkage clustering
# of 5400 embeddings of 256 values beside linkage(method='centroid') on the same unit-length points. The
# inputs come from SplitMix64 as bench/Sonqua/SpeakerAssignmentBench.cpp and OfflineClusteringBench.cpp make
# them. Also prints the package's other clustering benchmarks (the error rate of an hour, VBx).
#
#     bench/Sonqua/clustering-vs-scipy.sh
#
# Uses the "default" build tree; BUILD_DIR overrides it. SciPy comes from Debian (python3-scipy).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${BUILD_DIR:-$root/build/default}"
python=/usr/bin/python3

if [ -z "${BUILD_DIR:-}" ]; then
    (cd "$root" && cmake --preset default >/dev/null && cmake --build --preset default --target sonqua_bench >/dev/null)
fi
"$python" -c 'import scipy.cluster.hierarchy, scipy.optimize' 2>/dev/null ||
    { echo "clustering-vs-scipy: python3-scipy is missing (scripts/install-deps)" >&2; exit 1; }

echo "sonqua_bench:"
"$build/bench/sonqua_bench" --benchmark_filter='BM_HungarianSolve|BM_DiarizationDERHour|BM_AHCClusterMeeting|BM_VBxRefine' \
    --benchmark_min_time=1 2>/dev/null | grep '^BM_'

echo "SciPy:"
"$python" - <<'PYTHON'
import time
import numpy as np
from scipy.cluster.hierarchy import linkage
from scipy.optimize import linear_sum_assignment

MASK = (1 << 64) - 1

class SplitMix64:
    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & MASK
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
        return z ^ (z >> 31)

    def unit(self):
        return (self.next() >> 11) * 2.0 ** -53

def per_run(work, least_seconds):
    work()
    runs = 0
    start = time.perf_counter()
    while runs == 0 or time.perf_counter() - start < least_seconds:
        work()
        runs += 1
    return (time.perf_counter() - start) / runs

for n in (64, 256):
    random = SplitMix64(n)
    costs = np.array([random.next() % 1000000 for _ in range(n * n)], dtype=np.int64).reshape(n, n)
    seconds = per_run(lambda: linear_sum_assignment(costs), 1.0)
    print(f"linear_sum_assignment/{n}            {seconds * 1000:.3f} ms")

random = SplitMix64(5400)
centres = np.array([2 * random.unit() - 1 for _ in range(20 * 256)]).reshape(20, 256)
noise = np.array([1.4 * random.unit() - 0.7 for _ in range(5400 * 256)]).reshape(5400, 256)
points = centres[np.arange(5400) % 20] + noise
points /= np.linalg.norm(points, axis=1, keepdims=True)
seconds = per_run(lambda: linkage(points, method='centroid'), 0)
print(f"linkage(method='centroid')/5400x256  {seconds:.2f} s")
PYTHON
