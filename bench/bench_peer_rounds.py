"""The cases of bench_quantlib_peer.py that one --filter selects, timed by turns in one process:

    PYTHONPATH=build/python python3 bench/bench_peer_rounds.py --filter "10Y receiver" [--rounds N]

Each round times every selected case once (a batch of calls sized to about 2 ms), in thread CPU
time, so that ours and the peer's meet the same load; the medians over the rounds are printed with
each case's ratio to the first case selected, and the load average of the run.
"""
import argparse
import os
import statistics
import time

import bench_quantlib_peer as peer


def batch(statement, env):
    code = compile(statement, "<case>", "exec")
    n = 1
    while True:
        start = time.thread_time()
        for _ in range(n):
            exec(code, env)
        spent = time.thread_time() - start
        if spent > 2e-3 or n >= 1 << 20:
            return code, n
        n *= 2


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--filter", default="")
    parser.add_argument("--rounds", type=int, default=41)
    args = parser.parse_args()
    env = peer.setup()
    cases = [(name, statement) for name, statement in peer.CASES if args.filter in name]
    sized = [(name,) + batch(statement, env) for name, statement in cases]
    times = {name: [] for name, _, _ in sized}
    for _ in range(args.rounds):
        for name, code, n in sized:
            start = time.thread_time()
            for _ in range(n):
                exec(code, env)
            times[name].append((time.thread_time() - start) / n)
    first = statistics.median(times[sized[0][0]]) if sized else 1.0
    print(f"load average {os.getloadavg()[0]:.1f}, {args.rounds} rounds")
    for name, _, _ in sized:
        m = statistics.median(times[name])
        print(f"{name:96s} {m * 1e6:9.2f}us {m / first:6.2f}x")


if __name__ == "__main__":
    main()
