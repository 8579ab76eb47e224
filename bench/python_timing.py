"""The timing loop of the bench_python*.py scripts: each case is one Python statement timed with timeit
(no wrapper function around it) in several repetitions; the median time per call is printed with the
fastest and slowest repetition."""
import argparse
import statistics
import timeit


def measure(statement, env, repeat):
    timer = timeit.Timer(statement, globals=env)
    number, _ = timer.autorange()
    runs = [t / number for t in timer.repeat(repeat=repeat, number=number)]
    return statistics.median(runs), min(runs), max(runs)


def run(cases, setup, width):
    """Times the (name, statement) cases in the globals `setup()` returns; --repeat and --filter
    (a text the case name must hold) come from the command line."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeat", type=int, default=9)
    parser.add_argument("--filter", default="")
    args = parser.parse_args()
    env = setup()
    print(f"{'case':{width}s} {'median':>10s} {'min':>10s} {'max':>10s}")
    for name, statement in cases:
        if args.filter and args.filter not in name:
            continue
        median, low, high = measure(statement, env, args.repeat)
        print(f"{name:{width}s} {median * 1e6:8.3f}us {low * 1e6:8.3f}us {high * 1e6:8.3f}us")
    return 0
