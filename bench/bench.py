#!/usr/bin/env python3
"""The program's figures next to their baselines, each the median of interleaved runs in
sealed sessions (tests/e2e/harness.py) against the substitute service. Prints one table
and writes it as CSV.

  start-up   process start to the launcher's first probe of /today (its script runs) and
             to the service's page shown (its /loaded beacon): the program against a bare
             GTK + WebKitGTK window (bench/baseline_webkit.c) loading the same page with
             the same rendering policy, the web process sandboxed and the site data in
             persistent folders, as the program has them;
  timeline   the program's own start-up stages (RAVELIN_TIMELINE), from process start:
             main entered (the program's libraries loaded), the toolkit module loaded,
             the toolkit started, the window shown, the web process's first request for
             the page, the launcher loaded, then the service's first probe;
  hand-off   wall time of a later launch against a running instance, against a process
             that only exits (bench/exit_only.c);
  memory     RSS and PSS (/proc/<pid>/smaps_rollup) of the UI process and every process
             below it, 1 s after the launcher and 1 s after the service's page;
  size       the stripped program, and with its toolkit module, against the stripped baseline;
  origin     requests per second of the private origin's whole request-to-response path
             against a bare Brotli decompression of the same body (bench/origin_bench.cpp).

  bench/bench.py --build DIR [--runs N] [--csv FILE]
"""

import argparse
import csv
import json
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
harness = None  # imported once the build's settings are in the environment

KINDS = {"WebKitWebProces": "web", "WebKitNetworkPr": "network"}  # comm is cut at 15
# The program's timeline marks, in the order they are reached.
STAGES = ("main", "toolkit libraries loaded", "toolkit started", "window shown", "first page request",
          "first page loaded")


def memory(pid, when):
    """MiB of RSS and PSS, by process kind and in total: the UI process, then each kind
    of process below it."""
    totals = {}
    for process in [pid] + harness.descendants(pid):
        try:
            comm = pathlib.Path(f"/proc/{process}/comm").read_text().strip()
            kind = "ui" if process == pid else KINDS.get(comm, comm)
            rollup = pathlib.Path(f"/proc/{process}/smaps_rollup").read_text()
        except OSError:
            continue
        fields = dict(line.split(":", 1) for line in rollup.splitlines()[1:])
        for field in ("Rss", "Pss"):
            key = f"memory {when}: {field.lower()} {kind} MiB"
            totals[key] = totals.get(key, 0) + int(fields[field].split()[0]) / 1024
    for field in ("rss", "pss"):
        totals[f"memory {when}: {field} total MiB"] = sum(
            v for k, v in totals.items() if k.startswith(f"memory {when}: {field} "))
    return totals


def start_up(argv):
    """Start-up times and memory of argv: once on a launcher that stays on its connecting
    screen (both addresses hang), once through to the service's page."""
    figures = {}
    for listeners, stage in (((f"{harness.PRIMARY}=hang", f"{harness.FALLBACK}=hang"), "launcher"),
                             ((), "service page")):
        with harness.Session() as session:
            service = session.start_service(*listeners)
            timeline = session.dir / "timeline"
            session.env["RAVELIN_TIMELINE"] = str(timeline)
            started, spawned = time.time(), time.monotonic_ns()
            process = session.start([str(a) for a in argv], stdout=session.dir / "measured.out")
            if stage == "launcher":
                probe = service.wait_for("first probe", lambda r: r["path"] == "/today", 30)
                figures["start-up: first probe s"] = probe["time"] - started
            else:
                shown = service.wait_for_page("/today", harness.PRIMARY, 30)
                figures["start-up: service page shown s"] = shown["time"] - started
            time.sleep(1)
            figures.update(memory(process.pid, stage))
            if stage == "launcher" and timeline.exists():  # the baseline marks nothing
                marks = dict(line.split("\t") for line in timeline.read_text().splitlines())
                for number, name in enumerate(STAGES, 1):
                    figures[f"timeline {number}: {name} ms"] = (int(marks[name]) - spawned) / 1e6
                figures[f"timeline {len(STAGES) + 1}: first probe ms"] = (probe["time"] - started) * 1000
    return figures


def hand_off(program, floor, launches):
    """Wall times of later launches against one running instance, each next to a run of
    the process that only exits."""
    times = {"program": [], "baseline": []}
    with harness.Session() as session:
        session.start_service()
        first = session.start_program(program)
        first.window()
        time.sleep(1)
        for _ in range(launches):
            for name, binary in (("program", program), ("baseline", floor)):
                started = time.perf_counter()
                status = subprocess.run([str(binary)], env=session.env, cwd=session.home,
                                        capture_output=True, timeout=30).returncode
                times[name].append(time.perf_counter() - started)
                if status != 0:
                    raise AssertionError(f"{binary} ended with {status}")
        first.close()
    return times


def stripped_size(binary):
    with tempfile.TemporaryDirectory() as folder:
        out = pathlib.Path(folder) / "stripped"
        subprocess.run(["strip", "-o", str(out), str(binary)], check=True)
        return out.stat().st_size / 1024


def origin_rates(binary):
    """Requests per second of each benchmark case, by name."""
    out = subprocess.run([str(binary), "--benchmark_format=json", "--benchmark_repetitions=5",
                          "--benchmark_report_aggregates_only=true"],
                         check=True, capture_output=True, text=True).stdout
    rates = {}
    for case in json.loads(out)["benchmarks"]:
        if case.get("aggregate_name") == "median":
            rates[case["run_name"]] = case["items_per_second"]
    return rates


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", type=pathlib.Path, required=True,
                        help="a build with -DRAVELIN_BENCH=ON (holds app/ravelin, bench/, assets/)")
    parser.add_argument("--runs", type=int, default=5, help="start-up runs of each contender")
    parser.add_argument("--launches", type=int, default=20, help="later launches for the hand-off")
    parser.add_argument("--csv", type=pathlib.Path)
    args = parser.parse_args()
    build = args.build.resolve()
    global harness
    os.environ.update(json.loads((build / "bench" / "settings.json").read_text()))
    import harness
    program = build / "app" / "ravelin"
    baseline = build / "bench" / "baseline_webkit"

    rows = []  # (figure, program, baseline)

    runs = {"program": [], "baseline": []}
    for run in range(args.runs):
        for name, argv in (("program", [program]), ("baseline", [baseline, build / "assets"])):
            runs[name].append(start_up(argv))
            print(f"start-up run {run + 1} {name}: " + ", ".join(
                f"{k} {v:.2f}" for k, v in runs[name][-1].items() if k.endswith(" s")), file=sys.stderr)
    order = ("start-up", "timeline", "memory")
    keys = sorted({k for figures in runs["program"] + runs["baseline"] for k in figures},
                  key=lambda k: ([k.startswith(o) for o in order].index(True), k))
    for key in keys:
        rows.append((key, *(statistics.median(f.get(key, 0) for f in runs[n]) for n in runs)))

    times = hand_off(program, build / "bench" / "exit_only", args.launches)
    rows.append(("hand-off: later launch ms", *(statistics.median(times[n]) * 1000 for n in times)))

    rows.append(("size: stripped program KiB", stripped_size(program), stripped_size(baseline)))
    module = program.with_name("ravelin-gtk.so")
    rows.append(("size: stripped program and module KiB", stripped_size(program) + stripped_size(module),
                 stripped_size(baseline)))

    rates = origin_rates(build / "bench" / "origin_bench")
    for asset in ("index_html", "wordmark_png"):
        rows.append((f"origin: {asset.replace('_', '.')} requests/s",
                     rates[f"respond/{asset}"], rates[f"decompress/{asset}"]))

    print(f"{'figure (median)':40} {'program':>12} {'baseline':>12} {'ratio':>7}")
    for figure, mine, theirs in rows:
        ratio = f"{mine / theirs:7.2f}" if theirs else "      -"
        print(f"{figure:40} {mine:12.2f} {theirs:12.2f} {ratio}")
    if args.csv:
        with open(args.csv, "w", newline="") as out:
            writer = csv.writer(out)
            writer.writerow(["figure", "program", "baseline", "ratio"])
            for figure, mine, theirs in rows:
                writer.writerow([figure, f"{mine:.3f}", f"{theirs:.3f}", f"{mine / theirs:.3f}" if theirs else ""])
        print(f"written to {args.csv}")


if __name__ == "__main__":
    main()
