#!/usr/bin/env python3
"""Turns the benchmark results (build-bench/results.json, from bench/run.sh) into a Markdown
table and an SVG chart: the read and write phases, the split pass over the extent index beside
the pass over every pair, and the program's whole run, for each family and size, with the floor
(the whole run on segments that do not meet) as a line; beside them GEOS noding and CGAL's
sweep of the same segments, and the whole run of the sweep program; times on a log scale.

usage: bench/plot_results.py [RESULTS_JSON] [--noder NODER_JSON] [--svg PATH] [--md PATH]
Defaults: build-bench/results.json, build-bench/noder_results.json (GEOS noding and CGAL's
sweep on the same segment sets, and the sweep program's whole runs, from noder_comparison; each
left out when absent), doc/benchmarks.svg, doc/benchmarks.md.
Only the Python standard library."""

import argparse
import json
import math
import os
import sys

FAMILIES = ["short", "long", "grid", "star", "apart", "hatch", "fan", "bundle", "rows", "clusters"]
KINDS = [("split_fast", "fast pass", "#1f77b4"), ("split_plain", "plain pass", "#d62728"),
         ("program", "whole run", "#2ca02c"), ("geos_node", "GEOS noding", "#ff7f0e"),
         ("cgal_subcurves", "CGAL sweep", "#9467bd"),
         ("cgal_whole_run", "sweep program", "#8c564b")]
FLOOR = ("program", "apart", 30000)


def to_ms(bench):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[bench.get("time_unit", "ns")]
    return bench["real_time"] * scale


def load(path):
    with open(path) as f:
        data = json.load(f)
    results = {}
    for b in data.get("benchmarks", []):
        if b.get("run_type", "iteration") != "iteration":
            continue
        parts = b["name"].split("/")
        if len(parts) < 3 or not parts[2].isdigit():
            continue
        key = (parts[0], parts[1], int(parts[2]))
        if parts[0] == "over_floor":
            # Every pair's ratio, for their median.
            results.setdefault(key, {"ratios": []})["ratios"].append(b.get("over_floor"))
            continue
        # With repetitions, the fastest run.
        entry = {"ms": to_ms(b), "after": b.get("segments_after"), "read": b.get("segments_read")}
        if key not in results or entry["ms"] < results[key]["ms"]:
            results[key] = entry
    return data.get("context", {}), results


def pair_count(results):
    """How many paired runs each whole run / floor ratio is the median of: one number when all
    agree (runs merged from several results count together), else the range."""
    counts = sorted({len([r for r in v["ratios"] if r is not None])
                     for k, v in results.items() if k[0] == "over_floor"})
    if not counts:
        return "0"
    return str(counts[0]) if len(counts) == 1 else "%d to %d" % (counts[0], counts[-1])


def median(values):
    values = sorted(v for v in values if v is not None)
    if not values:
        return None
    middle = len(values) // 2
    return values[middle] if len(values) % 2 else (values[middle - 1] + values[middle]) / 2


def caption(context):
    load_avg = context.get("load_avg")
    parts = [context.get("date", "")]
    if context.get("num_cpus"):
        parts.append("%d CPUs at %s MHz" % (context["num_cpus"], context.get("mhz_per_cpu", "?")))
    if load_avg:
        parts.append("load average %s" % " / ".join("%.2f" % v for v in load_avg))
    return ", ".join(p for p in parts if p)


def times(numerator, denominator):
    """The ratio of two results' times, as "3.4x"; "-" when one is missing."""
    if not (numerator and denominator and denominator["ms"] > 0):
        return "-"
    value = numerator["ms"] / denominator["ms"]
    return ("%.2fx" if value < 1 else "%.1fx" if value < 10 else "%.0fx") % value


def fmt(ms):
    if ms is None:
        return "-"
    return "%.3g" % ms if ms < 10 else "%.0f" % ms


def markdown(context, results, peers=None):
    sizes = sorted({k[2] for k in results if k[0] != "read" or k[2] != 32767})
    lines = ["| family | size | read | after | read phase (ms) | fast pass (ms) | plain pass (ms) |"
             " write phase (ms) | whole run (ms) | plain run / whole run | whole run / floor |"
             " GEOS noding (ms) | GEOS / fast pass | CGAL sweep (ms) | CGAL / fast pass |"
             " sweep program (ms) | sweep program / whole run |",
             "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"]
    floor = results.get(FLOOR, {}).get("ms")
    for family in FAMILIES:
        for size in sizes:
            fast = results.get(("split_fast", family, size))
            plain = results.get(("split_plain", family, size))
            run = results.get(("program", family, size))
            read = results.get(("read", family, size))
            write = results.get(("write", family, size))
            geos = results.get(("geos_node", family, size))
            geos_ratio = "%.0fx" % (geos["ms"] / fast["ms"]) if geos and fast else "-"
            cgal = results.get(("cgal_subcurves", family, size))
            sweep_run = results.get(("cgal_whole_run", family, size))
            if not (fast or plain or run):
                continue
            info = fast or plain or {}
            # The whole run with the plain pass: the same run with the plain pass's time in
            # place of the fast pass's.
            plain_run = run["ms"] - fast["ms"] + plain["ms"] if run and fast and plain else None
            ratio = "%.0fx" % (plain_run / run["ms"]) if plain_run else "-"
            # The median of the paired runs where there are some, else the fastest run's.
            paired = median(results.get(("over_floor", family, size), {}).get("ratios", []))
            if paired is not None:
                over = "%.1f" % paired
            else:
                over = "%.1f" % (run["ms"] / floor) if run and floor else "-"
            lines.append("| %s | %d | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s"
                         " | %s | %s |" % (
                family, size, int(info.get("read") or 0), int(info.get("after") or 0),
                fmt(read and read["ms"]), fmt(fast and fast["ms"]), fmt(plain and plain["ms"]),
                fmt(write and write["ms"]), fmt(run and run["ms"]), ratio, over,
                fmt(geos and geos["ms"]), geos_ratio, fmt(cgal and cgal["ms"]),
                times(cgal, fast), fmt(sweep_run and sweep_run["ms"]), times(sweep_run, run)))
    text = "\n".join(lines) + "\n\n"
    longest = results.get(("read", "apart", 32767))
    text += ("*Phases in-process (read: the segment file into the table; the split pass; write: "
             "the plot file) and the whole program run (a separate process, wall clock), the "
             "fastest of the runs; size is the number of segments after the split pass the "
             "family was sized for. The plain run is the whole run with the plain pass's time in "
             "place of the fast pass's. The floor is the whole run on %d segments that do not "
             "meet: %s ms; whole run / floor is the median, over %s pairs, of a whole run's time "
             "over that of the floor's run right after it. Reading a segment file of 32,767 lines: %s ms. GEOS noding is GEOSNode "
             "on the same segments in double precision (a general noder: it builds a new "
             "geometry and drops repeated pieces). CGAL sweep is compute_subcurves%s on the same "
             "segments, with exact predicates and double-precision constructions (a sweep over "
             "the plane; it merges overlapping pieces into one); CGAL / fast pass is its time "
             "over the fast pass's (1 or more: the fast pass is at least as fast). The sweep "
             "program reads the same segment file and runs that sweep, as a separate process "
             "timed as the whole run is; sweep program / whole run is its time over the whole "
             "run's. %s.*\n" % (
                 FLOOR[2], fmt(floor), pair_count(results), fmt(longest and longest["ms"]),
                 " (CGAL %s)" % peers["cgal_version"] if peers and peers.get("cgal_version")
                 else "", caption(context)))
    return text


def svg(context, results):
    sizes = sorted({k[2] for k in results})
    groups = [(f, s) for f in FAMILIES for s in sizes
              if any((kind, f, s) in results for kind, _, _ in KINDS)]
    values = [r["ms"] for r in results.values() if r.get("ms", 0) > 0]
    if not groups or not values:
        raise SystemExit("no benchmark results to draw")
    low = 10 ** math.floor(math.log10(min(values)))
    high = 10 ** math.ceil(math.log10(max(values)))
    bar, gap, left, top, height = 9, 12, 60, 40, 300
    width = left + len(groups) * (len(KINDS) * bar + gap) + 20
    total_h = top + height + 95

    def y(ms):
        return top + height * (1 - (math.log10(ms) - math.log10(low)) /
                               (math.log10(high) - math.log10(low)))

    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" '
           'font-family="sans-serif" font-size="11">' % (width, total_h),
           '<rect width="100%" height="100%" fill="white"/>',
           '<text x="%d" y="18" font-size="13">Split pass, whole run, GEOS noding, CGAL sweep and'
           ' the sweep program, ms (log scale)</text>' % left]
    decade = low
    while decade <= high * 1.0001:
        yy = y(decade)
        out.append('<line x1="%d" x2="%d" y1="%.1f" y2="%.1f" stroke="#ddd"/>'
                   % (left, width - 20, yy, yy))
        out.append('<text x="%d" y="%.1f" text-anchor="end">%g</text>' % (left - 4, yy + 4, decade))
        decade *= 10
    x = left + gap / 2
    for family, size in groups:
        for n, (kind, _, colour) in enumerate(KINDS):
            r = results.get((kind, family, size))
            if r and r["ms"] > 0:
                yy = y(r["ms"])
                out.append('<rect x="%.1f" y="%.1f" width="%d" height="%.1f" fill="%s">'
                           '<title>%s %s/%d: %s ms</title></rect>'
                           % (x + n * bar, yy, bar - 1, top + height - yy, colour, kind, family,
                              size, fmt(r["ms"])))
        cx = x + len(KINDS) * bar / 2
        out.append('<text x="%.1f" y="%d" text-anchor="middle">%s</text>'
                   % (cx, top + height + 14, "%dk" % (size // 1000) if size >= 1000 else size))
        out.append('<text x="%.1f" y="%d" text-anchor="middle" fill="#555">%s</text>'
                   % (cx, top + height + 28, family))
        x += len(KINDS) * bar + gap
    floor = results.get(FLOOR)
    if floor:
        yy = y(floor["ms"])
        out.append('<line x1="%d" x2="%d" y1="%.1f" y2="%.1f" stroke="black" '
                   'stroke-dasharray="4 3"/>' % (left, width - 20, yy, yy))
        out.append('<text x="%d" y="%.1f" text-anchor="end">floor %s ms</text>'
                   % (width - 22, yy - 3, fmt(floor["ms"])))
    lx = left
    for kind, label, colour in KINDS:
        out.append('<rect x="%d" y="%d" width="10" height="10" fill="%s"/>'
                   % (lx, total_h - 42, colour))
        out.append('<text x="%d" y="%d">%s</text>' % (lx + 14, total_h - 33, label))
        lx += 110
    out.append('<text x="%d" y="%d" fill="#555">%s</text>'
               % (left, total_h - 12, caption(context).replace("&", "&amp;")))
    out.append("</svg>")
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("results", nargs="?", default="build-bench/results.json")
    parser.add_argument("--noder", default="build-bench/noder_results.json")
    parser.add_argument("--svg", default="doc/benchmarks.svg")
    parser.add_argument("--md", default="doc/benchmarks.md")
    args = parser.parse_args()
    context, results = load(args.results)
    if not results:
        sys.exit("%s: no benchmark results" % args.results)
    peers = {}
    if os.path.exists(args.noder):
        peers, noder_results = load(args.noder)
        results.update(noder_results)
    for path, text in ((args.md, markdown(context, results, peers)),
                       (args.svg, svg(context, results))):
        os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
        print("wrote", path)


if __name__ == "__main__":
    main()
