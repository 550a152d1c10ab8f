#!/usr/bin/python3
"""Reads settings_bench's Google Benchmark JSON output, prints the ratios per document (ours
divided by each peer and by the limits of the machine) and how the run stands against the
performance targets, and draws read, write and load time and the memory of ours against
document size as a PNG.

usage: summarize.py BENCH.json PLOT.png
"""
import json
import sys

import matplotlib

matplotlib.use("Agg")  # no display: the plot only goes to a file
import matplotlib.pyplot as plt  # noqa: E402

SIZED = ["4KiB", "64KiB", "1MiB", "16MiB"]
# One colour for each reader or writer in both panels; a copy is drawn dashed.
STYLE = {
    "ours": ("tab:blue", "-"),
    "pugixml": ("tab:orange", "-"),
    "pugixml-copy": ("tab:orange", "--"),
    "tinyxml2": ("tab:green", "-"),
    "tinyxml2-copy": ("tab:green", "--"),
    "limit": ("tab:gray", ":"),
}
ONE_MODULE = "100000items"
LABELS = SIZED + [ONE_MODULE]
TO_MICROSECONDS = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}


def load_runs(path):
    """{(job, who, label, threads): run} of the runs that did not fail; of a repeated job, its
    median."""
    with open(path) as f:
        report = json.load(f)
    runs = {}
    for run in report["benchmarks"]:
        if run.get("error_occurred"):
            continue
        if run.get("run_type") == "aggregate" and run.get("aggregate_name") != "median":
            continue
        job, who, label = run["run_name"].split("/")[:3]
        run["us"] = run["real_time"] * TO_MICROSECONDS[run["time_unit"]]
        runs[(job, who, label, run.get("threads", 1))] = run
    return report.get("context", {}), runs


class Figures:
    def __init__(self, runs):
        self.runs = runs

    def time(self, job, who, label, threads=1):
        run = self.runs.get((job, who, label, threads))
        return run["us"] if run else None

    def counter(self, job, who, label, name, threads=1):
        run = self.runs.get((job, who, label, threads))
        return run.get(name) if run else None

    def ratio(self, job, who, label, other_job, other_who):
        return divide(self.time(job, who, label), self.time(other_job, other_who, label))

    def reads_per_second(self, who, label, threads):
        return self.counter("read-threads", who, label, "items_per_second", threads)

    def share_beside_writer(self, label):
        """The reads/s of 8 timed readers beside a writer over those of the same readers alone."""
        return divide(self.counter("read-beside-writer", "ours", label, "items_per_second", 8),
                      self.counter("read-timed", "ours", label, "items_per_second", 8))

    def read_against_paired_pugixml(self, label):
        """Ours over pugixml's bare lookups made in turn with ours, in the same run of the job."""
        return divide(self.counter("read-paired", "ours", label, "ours_us"),
                      self.counter("read-paired", "ours", label, "pugixml_us"))

    def write_against_paired_limit(self, label):
        """Ours over the limit's writes made in turn with ours, in the same run of the job."""
        return divide(self.time("write", "ours", label),
                      self.counter("write", "ours", label, "paired_limit_us"))

    def document_bytes(self, label):
        return self.counter("load", "pugixml", label, "file_bytes")


def divide(a, b):
    return a / b if a is not None and b else None


def ratio_rows(f):
    """(what, {label: value}) in the order the summary prints them."""
    def row(what, value):
        return what, {label: value(label) for label in LABELS}

    return [
        row("document bytes", f.document_bytes),
        row("load: ours / pugixml load_buffer", lambda l: f.ratio("load", "ours", l, "load", "pugixml")),
        row("load: ours / tinyxml2 Parse", lambda l: f.ratio("load", "ours", l, "load", "tinyxml2")),
        row("load: ours / memcpy (limit)", lambda l: f.ratio("load", "ours", l, "memcpy", "limit")),
        row("load: ours / reading both files alone (limit)",
            lambda l: f.ratio("load", "ours", l, "load", "limit")),
        row("load: heap after / file bytes", lambda l: divide(
            f.counter("load", "ours", l, "heap_bytes"), f.counter("load", "ours", l, "file_bytes"))),
        row("read: ours / pugixml", lambda l: f.ratio("read", "ours", l, "read", "pugixml")),
        row("read: ours / pugixml read beside it", f.read_against_paired_pugixml),
        row("read: ours / pugixml on a copy", lambda l: f.ratio("read", "ours", l, "read", "pugixml-copy")),
        row("read: ours / tinyxml2", lambda l: f.ratio("read", "ours", l, "read", "tinyxml2")),
        row("read: ours / tinyxml2 on a copy", lambda l: f.ratio("read", "ours", l, "read", "tinyxml2-copy")),
        row("read: ours, heap allocations per read", lambda l: f.counter("read", "ours", l, "allocs")),
        row("read: ours, reads/s 8 threads / 1", lambda l: divide(
            f.reads_per_second("ours", l, 8), f.reads_per_second("ours", l, 1))),
        row("read: pugixml, reads/s 8 threads / 1", lambda l: divide(
            f.reads_per_second("pugixml", l, 8), f.reads_per_second("pugixml", l, 1))),
        row("read: ours, 8 readers beside a writer, reads/s / without it", f.share_beside_writer),
        row("read: ours, 8 readers beside a writer, p99 of a read (us)", lambda l: f.counter(
            "read-beside-writer", "ours", l, "p99_us", 8)),
        row("write: ours / pugixml", lambda l: f.ratio("write", "ours", l, "write", "pugixml")),
        row("write: ours / tinyxml2", lambda l: f.ratio("write", "ours", l, "write", "tinyxml2")),
        row("write: ours / durable write (limit)", lambda l: f.ratio("write", "ours", l, "write", "limit")),
        row("write: ours / durable write beside it (limit)", f.write_against_paired_limit),
        row("write: ours, peak heap / file bytes", lambda l: divide(
            f.counter("write", "ours", l, "peak_heap_bytes"), f.counter("write", "ours", l, "file_bytes"))),
        row("remove: ours / durable write (limit)", lambda l: f.ratio("remove", "ours", l, "write", "limit")),
    ]


def show(value):
    if value is None:
        return "-"
    if value >= 1000:
        return f"{value:,.0f}"
    if 0 < value < 0.1:
        return f"{value:.2g}"
    return f"{value:.2f}"


def print_table(rows):
    width = max(len(what) for what, _ in rows)
    print(f"{'ratios (times are wall clock)':<{width}}" + "".join(f"{l:>13}" for l in LABELS))
    for what, values in rows:
        print(f"{what:<{width}}" + "".join(f"{show(values[l]):>13}" for l in LABELS))


def targets(f):
    """(target, met, figure) for every target the run can judge."""
    out = []
    read = {l: f.read_against_paired_pugixml(l) for l in LABELS}
    allocs = {l: f.counter("read", "ours", l, "allocs") for l in LABELS}
    out.append(("read within 2x of pugixml's bare lookup read beside it, at every size",
                all(v is not None and v <= 2 for v in read.values()),
                ", ".join(f"{l} {show(v)}x" for l, v in read.items())))
    out.append(("no heap allocation per read",
                all(v == 0 for v in allocs.values()),
                ", ".join(f"{l} {show(v)}" for l, v in allocs.items())))
    middle = divide(f.time("read", "ours", ONE_MODULE), f.time("read", "ours", "4KiB"))
    out.append(("middle item of a 100,000-item module within 3x of a 4 KiB read",
                middle is not None and middle <= 3, f"{show(middle)}x"))
    scaling = {l: divide(f.reads_per_second("ours", l, 8), f.reads_per_second("ours", l, 1))
               for l in LABELS}
    out.append(("8 reader threads >= 4x the reads/s of one",
                all(v is not None and v >= 4 for v in scaling.values()),
                ", ".join(f"{l} {show(v)}x" for l, v in scaling.items())))
    share = {l: f.share_beside_writer(l) for l in LABELS}
    out.append(("8 readers beside a writer keep >= 0.5x their reads/s without it",
                all(v is not None and v >= 0.5 for v in share.values()),
                ", ".join(f"{l} {show(v)}x" for l, v in share.items())))
    p99 = {l: f.counter("read-beside-writer", "ours", l, "p99_us", 8) for l in LABELS}
    out.append(("a read beside a writer: 99th percentile <= 50 us",
                all(v is not None and v <= 50 for v in p99.values()),
                ", ".join(f"{l} {show(v)} us" for l, v in p99.items())))
    write = {l: f.write_against_paired_limit(l) for l in LABELS}
    out.append(("write within 1.1x of the durable limit written beside it",
                all(v is not None and v <= 1.1 for v in write.values()),
                ", ".join(f"{l} {show(v)}x" for l, v in write.items())))
    peak = divide(f.counter("write", "ours", "16MiB", "peak_heap_bytes"),
                  f.counter("write", "ours", "16MiB", "file_bytes"))
    out.append(("peak memory of a write at 16 MiB <= 1.5x the file",
                peak is not None and peak <= 1.5, f"{show(peak)}x"))
    needed = {"4KiB": 1.0, "64KiB": 1.5, "1MiB": 2.0, "16MiB": 2.5}
    speed = {l: divide(f.time("load", "pugixml", l), f.time("load", "ours", l)) for l in SIZED}
    # The same figure for the bare reads of both files, which no load can undercut.
    floor = {l: divide(f.time("load", "pugixml", l), f.time("load", "limit", l)) for l in SIZED}
    out.append(("first GetInterface vs pugixml load_buffer: 1x at 4 KiB, 1.5x at 64 KiB, "
                "2x at 1 MiB, 2.5x at 16 MiB (pugixml time / ours; in brackets the same for "
                "reading both files alone)",
                all(speed[l] is not None and speed[l] >= needed[l] for l in SIZED),
                ", ".join(f"{l} {show(speed[l])}x (needs {needed[l]}x; {show(floor[l])}x)"
                          for l in SIZED)))
    held = {l: divide(f.counter("load", "ours", l, "heap_bytes"),
                      f.counter("load", "ours", l, "file_bytes")) for l in LABELS}
    out.append(("memory after load <= 1.3x the file",
                all(v is not None and v <= 1.3 for v in held.values()),
                ", ".join(f"{l} {show(v)}x" for l, v in held.items())))
    return out


def plot(f, path):
    sizes = [f.document_bytes(l) for l in SIZED]
    figure, panels = plt.subplots(2, 2, figsize=(12, 10))
    (reads, writes), (loads, memory) = panels
    for axes, job, series, title in [
        (reads, "read", [("ours", "ours (GetSysSetting)"), ("pugixml", "pugixml"),
                         ("pugixml-copy", "pugixml on a copy"), ("tinyxml2", "tinyxml2"),
                         ("tinyxml2-copy", "tinyxml2 on a copy")], "read one setting"),
        (writes, "write", [("ours", "ours (SetUserSetting)"), ("pugixml", "pugixml"),
                           ("tinyxml2", "tinyxml2"), ("limit", "durable write of the bytes")],
         "write one setting (durable)"),
        (loads, "load", [("ours", "ours (first GetInterface, both files)"),
                         ("pugixml", "pugixml load_buffer"), ("tinyxml2", "tinyxml2 Parse"),
                         ("limit", "both files read, nothing parsed")],
         "load a document"),
    ]:
        for who, name in series:
            points = [(s, f.time(job, who, l)) for s, l in zip(sizes, SIZED)]
            points = [(s, t) for s, t in points if s is not None and t is not None]
            if points:
                colour, line = STYLE[who]
                axes.plot(*zip(*points), color=colour, linestyle=line, marker="o", label=name)
        one = (f.document_bytes(ONE_MODULE), f.time(job, "ours", ONE_MODULE))
        if None not in one:
            axes.plot(*one, color=STYLE["ours"][0], marker="*", markersize=14, linestyle="none",
                      label="ours, one module of 100,000 items")
        axes.set_xscale("log")
        axes.set_yscale("log")
        axes.set_ylabel("time per operation (µs, wall clock)")
        axes.set_title(title)
    # Memory against the file's size, with the targets as lines.
    for job, counter, name, colour, target in [
        ("load", "heap_bytes", "heap held after a load", "tab:blue", 1.3),
        ("write", "peak_heap_bytes", "peak heap of one write", "tab:purple", 1.5),
    ]:
        points = [(s, divide(f.counter(job, "ours", l, counter),
                             f.counter(job, "ours", l, "file_bytes"))) for s, l in zip(sizes, SIZED)]
        points = [(s, v) for s, v in points if s is not None and v is not None]
        if points:
            memory.plot(*zip(*points), color=colour, marker="o", label=f"ours, {name}")
        memory.axhline(target, color=colour, linestyle=":", label=f"its target, {target}x")
    memory.set_xscale("log")
    memory.set_ylabel("heap / file bytes")
    memory.set_title("memory of ours")
    for axes in (reads, writes, loads, memory):
        axes.set_xlabel("document size (bytes)")
        axes.grid(True, which="both", alpha=0.3)
        axes.legend(fontsize=8)
    figure.tight_layout()
    figure.savefig(path, dpi=100)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    context, runs = load_runs(sys.argv[1])
    f = Figures(runs)
    print(f"settings_bench on {context.get('host_name', '?')}, {context.get('num_cpus', '?')} CPUs, "
          f"{context.get('date', '?')}")
    print_table(ratio_rows(f))
    print()
    print("targets")
    for target, met, figure in targets(f):
        print(f"  {'met   ' if met else 'MISSED'} {target}: {figure}")
    plot(f, sys.argv[2])
    print()
    print(f"plot: {sys.argv[2]}")


if __name__ == "__main__":
    main()
