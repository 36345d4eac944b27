#!/usr/bin/env python3
"""Start-up time and memory of the program next to a bare GTK + WebKit window
(bench/baseline_webkit.c) that loads the same launcher page, run alternately in sealed
sessions (tests/e2e/harness.py) against the substitute service.

Measured per run, from the process's start:
  probe   until the launcher's first probe of /today reaches the service (its script runs)
  shown   until the service's /today page is shown in the window (its /loaded beacon)
and 1 s after that, resident memory (RSS and PSS, /proc/<pid>/smaps_rollup) of the UI
process and of every process below it (WebKit's web and network processes, the sandbox).
Prints the median of each figure over the runs and the program / baseline ratio.

  bench/startup.py [--runs N] [--build DIR]
"""

import argparse
import json
import os
import pathlib
import statistics
import subprocess
import sys
import time

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
harness = None  # imported once the build's settings are in the environment


def e2e_environment(build):
    """The environment ctest gives the end-to-end tests of this build: the harness reads
    the build's settings from it."""
    listing = json.loads(subprocess.run(
        ["ctest", "--test-dir", str(build), "--show-only=json-v1", "-R", r"^e2e\."],
        check=True, capture_output=True, text=True).stdout)
    for prop in listing["tests"][0]["properties"]:
        if prop["name"] == "ENVIRONMENT":
            return dict(entry.split("=", 1) for entry in prop["value"])
    return {}


def build_baseline(build):
    source = ROOT / "bench" / "baseline_webkit.c"
    binary = build / "bench" / "baseline_webkit"
    if not binary.exists() or binary.stat().st_mtime < source.stat().st_mtime:
        binary.parent.mkdir(parents=True, exist_ok=True)
        flags = subprocess.run(["pkg-config", "--cflags", "--libs", "gtk+-3.0", "webkit2gtk-4.1"],
                               check=True, capture_output=True, text=True).stdout.split()
        subprocess.run(["cc", "-O2", "-Wall", "-Wextra", "-Werror", "-o", str(binary), str(source),
                        *flags], check=True)
    return binary


KINDS = {"WebKitWebProces": "web", "WebKitNetworkPr": "network"}  # comm is cut at 15


def memory(pid):
    """MiB of RSS and PSS by process kind: the UI process, then each kind below it."""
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
            key = f"{field.lower()} {kind}"
            totals[key] = totals.get(key, 0) + int(fields[field].split()[0]) / 1024
    for field in ("rss", "pss"):
        totals[f"{field} total"] = sum(v for k, v in totals.items() if k.startswith(field + " "))
    return totals


def measure(argv):
    with harness.Session() as session:
        service = session.start_service()
        started = time.time()
        process = session.start([str(a) for a in argv], stdout=session.dir / "measured.out")
        probe = service.wait_for("first probe", lambda r: r["path"] == "/today", 30)
        shown = service.wait_for_page("/today", harness.PRIMARY, 30)
        time.sleep(1)
        figures = {"probe s": probe["time"] - started, "shown s": shown["time"] - started}
        figures.update(memory(process.pid))
        return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--build", type=pathlib.Path, default=ROOT / "build",
                        help="the program's build folder (holds app/ravelin and assets/)")
    args = parser.parse_args()
    args.build = args.build.resolve()
    global harness
    os.environ.update(e2e_environment(args.build))
    import harness

    contenders = {
        "program": [args.build / "app" / "ravelin"],
        "baseline": [build_baseline(args.build), args.build / "assets"],
    }
    runs = {name: [] for name in contenders}
    for run in range(args.runs):
        for name, argv in contenders.items():
            runs[name].append(measure(argv))
            print(f"run {run + 1} {name}: " + ", ".join(
                f"{k} {v:.2f}" for k, v in runs[name][-1].items() if k.endswith(" s") or "total" in k),
                file=sys.stderr)

    keys = sorted({k for figures in runs["program"] + runs["baseline"] for k in figures},
                  key=lambda k: (not k.endswith(" s"), k))
    print(f"median of {args.runs} runs    program   baseline   ratio")
    for key in keys:
        program, baseline = (statistics.median(f.get(key, 0) for f in runs[n]) for n in contenders)
        ratio = f"{program / baseline:6.2f}" if baseline else "     -"
        unit = "" if key.endswith(" s") else " MiB"
        print(f"{key + unit:24} {program:9.2f} {baseline:10.2f}  {ratio}")


if __name__ == "__main__":
    main()
