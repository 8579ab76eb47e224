"""The first least-squares American price of a process against the later ones: each round starts a
fresh Python process that prices the same American put (Price(10): 10240 paths of 365 daily steps)
six times and reports the thread CPU time of the first pricing and the median of the other five.

    python3 bench/bench_lsmc_first_call.py [--rounds N] [--build BUILD_DIR]

Rounds run one after another; the medians over rounds are printed with the ratio first / warm. Pin
with taskset on a loaded machine.

Medians on a loaded machine (taskset over 8 cores): 326 ms first against 187 ms (1.74x) while the
first call drew the kept normals on the calling thread; 283 ms against 206 ms (1.38x) with the lanes
of the generator split over up to 8 threads (the same numbers; the process's CPU time is unchanged,
and with KEZ_RUNMODE=SINGLETHREAD or KEZ_NUM_THREADS=1 the draw stays on the caller, 2.2x).

The page faults of the first pricing and of a later one (median) are printed too. In this Python
process the first pricing takes about 1,800 (its large buffers on 2 MiB pages) and the later ones none, so
with the draw on the caller the first pricing pays for the draw itself (1.87 million Box-Muller
pairs: the sines and cosines about 50 ms, the logarithms 12 ms, the generator and the rest about
40 ms) and for about 64 MiB of fresh memory (the kept normals, the path table, the generator's
lanes; about 35 ms of page clearing, timed alone): 1.9-2.0x in single-thread mode, 1.3-1.4x otherwise
(interleaved medians of 15 processes on a loaded machine). A fresh C++ process saw 17,900 faults
in its first pricing while each step's regression built its decomposition afresh (the allocator
handed the blocks back at each step's end); one decomposition for all steps leaves 6,400.

With the generator's lanes drawn in blocks of 256, two lanes at a time without branches (the same
numbers), the draw's own CPU time in a C++ process (generator, logarithms, sines and cosines) went
from about 129 ms to 111 ms. In this benchmark the gain is of the size of the noise of a loaded
machine: interleaved medians of 21 processes each at a load average of 7 to 12, single-thread mode
253 ms first against 128 ms (1.97x) before, 237 ms against 131 ms (1.80x) after, the default mode
185 ms first both; in three other sessions the single-thread first pricing moved by -6, -2 and
+5 ms. What is left of the first pricing in single-thread mode is not the generator: the libm
sincos and log of 1.87 million pairs (about 27 and 5 ns a pair in random order, 50 and 10 ms; every
call reads the status register and so waits for the arithmetic before it) and the first touch of
about 64 MiB, which on this machine's virtual machines costs about 1.1 ms per MiB for pages new to
the process (0.14 ms for pages it has just freed). The vector maths library's sin, cos and log differ from libm in the last bits of 64 %, 64 %
and 24 % of such values, which would move every seeded figure that uses these normals."""
import argparse
import os
import statistics
import subprocess
import sys

CHILD = r"""
import resource, time, kez
cal = kez.MCalendar()
def price():
    o = kez.MVanillaOption(1, "2025-01-15", 100.0, "2026-01-15", "2026-01-15", 100.0, 0.03, 0.01, 0.2,
                           "2025-01-15", 1, 1, 10, 1, 1.0, 10000, 0.0, cal.getHandler())
    faults = resource.getrusage(resource.RUSAGE_SELF).ru_minflt
    start = time.thread_time()
    value = o.Price(10, True)
    return time.thread_time() - start, value, resource.getrusage(resource.RUSAGE_SELF).ru_minflt - faults
times = [price() for _ in range(6)]
assert len({v for _, v, _ in times}) == 1
warm = sorted(t for t, _, _ in times[1:])[2]
print(times[0][0], warm, times[0][2], sorted(f for _, _, f in times[1:])[2], repr(times[0][1]))
"""


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--build", default=os.environ.get("KEZ_BUILD_DIR", os.path.join(here, "..", "build")))
    args = parser.parse_args()
    env = dict(os.environ, PYTHONPATH=os.path.join(args.build, "python"))
    firsts, warms, first_faults, warm_faults = [], [], [], []
    for _ in range(args.rounds):
        out = subprocess.run([sys.executable, "-c", CHILD], env=env, check=True, capture_output=True, text=True)
        first, warm, faults, later_faults, value = out.stdout.split()
        firsts.append(float(first))
        warms.append(float(warm))
        first_faults.append(int(faults))
        warm_faults.append(int(later_faults))
    first, warm = statistics.median(firsts), statistics.median(warms)
    print(f"first pricing {first * 1e3:8.1f} ms, later ones {warm * 1e3:8.1f} ms, ratio {first / warm:5.2f} "
          f"(medians of {args.rounds} processes; price {value}); page faults {statistics.median(first_faults):.0f} "
          f"first, {statistics.median(warm_faults):.0f} later")
    return 0


if __name__ == "__main__":
    sys.exit(main())
