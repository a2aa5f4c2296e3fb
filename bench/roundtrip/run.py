#!/usr/bin/env python3
"""Round-trip benchmark: greet through Larkspan's bridge against WebKit's
script-message reply handler, in one run.

Starts a private Xvfb display and session bus, then runs the two programs
alternately (A B, B A, ...) for a few rounds, each with fresh HOME and XDG
folders. Each program loads its page, runs the shared page loop (a warm-up,
then the timed sequential calls, timed with performance.now()) and prints one
JSON line. Prints calls per second and the median per-call time of every
round, the medians over the rounds and the ratio of Larkspan's per-call time
to the baseline's. Goal: within 1.15x.
"""

import argparse
import json
import subprocess
import sys
from dataclasses import dataclass
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "startup"))

from session import (BenchError, Session, alternating, end_process, load_average, median, pair_ratios,  # noqa: E402
                     programs_of, spawn)

RATIO_GOAL = 1.15
MINIMUM_CALLS = 3000


@dataclass
class Round:
    program: str
    calls: int
    total_ms: float
    median_us: float
    clock_step_us: float
    answer: str

    @property
    def calls_per_second(self):
        return 1000.0 * self.calls / self.total_ms

    @property
    def mean_us(self):
        return 1000.0 * self.total_ms / self.calls


def run_once(session, program, calls, warmup, timeout):
    with session.profile() as env:
        process = spawn([str(program.path), "--calls", str(calls), "--warmup", str(warmup)], env,
                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            output, errors = process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise BenchError(f"{program.name} gave no result within {timeout:.0f} s") from None
        finally:
            end_process(process)
    if process.returncode != 0:
        raise BenchError(f"{program.name} failed (status {process.returncode}): {errors.strip()[-600:]}")
    return parse_result(program.name, output)


def parse_result(name, output):
    lines = [line for line in output.splitlines() if line.startswith("{")]
    if not lines:
        raise BenchError(f"{name} printed no result: {output.strip()[-300:]!r}")
    try:
        value = json.loads(lines[-1])
        return Round(name, int(value["calls"]), float(value["totalMs"]), float(value["medianUs"]),
                     float(value["clockStepUs"]), str(value["answer"]))
    except (ValueError, KeyError, TypeError) as error:
        raise BenchError(f"{name} printed an unreadable result {lines[-1]!r}: {error}") from error


def print_round(result):
    print(f"  {result.program:<10} {result.calls:>6} calls {result.total_ms:9.1f} ms "
          f"{result.calls_per_second:9.0f} calls/s  median {result.median_us:7.1f} us  "
          f"mean {result.mean_us:7.1f} us", flush=True)


def print_summary(results, names):
    print()
    print(f"{'program':<10} {'rounds':>6} {'median calls/s':>15} {'median us/call (blocks)':>24} {'mean per-call us':>17}")
    summary = {}
    for name in names:
        rounds = [result for result in results if result.program == name]
        summary[name] = (median([r.calls_per_second for r in rounds]), median([r.median_us for r in rounds]),
                         median([r.mean_us for r in rounds]))
        print(f"{name:<10} {len(rounds):>6} {summary[name][0]:>15.0f} {summary[name][1]:>24.1f} "
              f"{summary[name][2]:>17.1f}")
    steps = {result.clock_step_us for result in results}
    print(f"page clock step seen: {min(steps):.1f} us" if steps else "")
    if "larkspan" not in summary:
        return
    ratio = summary["baseline"][0] / summary["larkspan"][0]
    ratio_median = summary["larkspan"][1] / summary["baseline"][1]
    best = {name: max(r.calls_per_second for r in results if r.program == name) for name in names}
    best_ratio = best["baseline"] / best["larkspan"]
    print()
    print(f"round-trip ratio larkspan/baseline (time per call, median calls/s): {ratio:.3f} "
          f"(goal <= {RATIO_GOAL:.2f}): {verdict(ratio)}")
    print(f"  ratio of the median per-call times (blocks):        {ratio_median:.3f}")
    print(f"  median of the back-to-back pair ratios:             {median(pair_ratios(results, lambda result: result.mean_us)):.3f}")
    print(f"  ratio of the best rounds ({best['larkspan']:.0f} vs {best['baseline']:.0f} calls/s): "
          f"{best_ratio:.3f} ({verdict(best_ratio)})")


def verdict(ratio):
    return "met" if ratio <= RATIO_GOAL else "MISSED"


def parse_arguments(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--app", type=Path, help="the larkspan_roundtrip program")
    parser.add_argument("--baseline", type=Path, required=True, help="the larkspan_roundtrip_baseline program")
    parser.add_argument("--rounds", type=int, default=5, help="rounds of each program (default 5)")
    parser.add_argument("--calls", type=int, default=MINIMUM_CALLS, help=f"timed calls a round (default {MINIMUM_CALLS})")
    parser.add_argument("--warmup", type=int, default=300, help="untimed calls before them (default 300)")
    parser.add_argument("--timeout", type=float, default=300.0, help="seconds one round may take")
    parser.add_argument("--baseline-only", action="store_true", help="measure the baseline alone")
    arguments = parser.parse_args(argv)
    if arguments.rounds < 1 or arguments.calls < 1 or arguments.warmup < 1:
        parser.error("--rounds, --calls and --warmup must be at least 1")
    if arguments.calls < MINIMUM_CALLS:
        print(f"note: fewer than {MINIMUM_CALLS} calls a round; figures are indicative only", file=sys.stderr)
    return arguments


def main(argv=None):
    arguments = parse_arguments(argv)
    try:
        programs = programs_of(arguments.app, arguments.baseline, arguments.baseline_only, "larkspan_roundtrip")
        with Session() as session:
            print(f"round trip: {arguments.calls} sequential calls a round after {arguments.warmup} warm-up calls, "
                  f"timed in the page; display {session.display}; load average {load_average()}")
            results = []
            for program in alternating(programs, arguments.rounds):
                result = run_once(session, program, arguments.calls, arguments.warmup, arguments.timeout)
                results.append(result)
                print_round(result)
            answers = {result.program: result.answer for result in results}
            for name, answer in sorted(answers.items()):
                print(f"{name} answered {answer!r}")
            print_summary(results, [program.name for program in programs])
            print(f"load average at the end: {load_average()}")
    except BenchError as error:
        print(f"round-trip benchmark: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
