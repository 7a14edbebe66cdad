#!/usr/bin/env python3
"""Builds the benchmark suite in Release (-O2), runs it with repetitions and
prints one table: each workload's time in every library, for each lane width
of rasterlib's row kernels, the ratio of rasterlib to the fastest peer and to
the limit, then every target, met or missed. The tools are timed as whole
processes against cp of the same file, and one tiltbig run over many tiles
against one run for each tile.

Each time is the fastest of all repetitions. On a machine shared with other
work, what else runs only ever adds time to a repetition, never takes any
away, so the fastest one is the nearest to the work's own cost and the
median mostly measures the neighbours.

    bench/run.py                      build, run everything, print the table
    bench/run.py --repetitions 5      fewer repetitions
    bench/run.py --filter 'fill|put'  only the workloads whose name matches
    bench/run.py --skip-build         reuse the last build
    bench/run.py --baseline 789ce08   also build that revision and time its
                                      rasterlib in the same run, round by round
    bench/run.py --markdown           ratios only, in Markdown, for bench/README.md
    bench/run.py --save run.json      keep the times; --load run.json prints them again

Only the Python standard library is used; the tools are timed with
hyperfine when it is installed and with a plain loop otherwise.
"""

import argparse
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# rasterlib once for each lane width of its row kernels that the processor runs.
PATHS = ["rasterlib_16", "rasterlib_32"]
LIBRARIES = PATHS + ["today", "allegro", "sdl", "allegro_rle", "sdl_rle", "limit"]
PEERS = ["allegro", "sdl", "allegro_rle", "sdl_rle"]

# Targets, each a ratio measured in the same run.
NEAR_LIMIT = ["fill_screen", "clear_screen"]
AT_LIMIT = ["hruns", "copy_to_screen", "copy_from_screen", "put_opaque", "grab"]
AHEAD_OF_RLE = ["put_transparent_shape"]
NOT_SLOWER = ["put_transparent_scattered", "put_inverted"]
MASKED = ["put_transparent_scattered", "put_transparent_shape", "put_inverted"]
THREE_TIMES_ALLEGRO = ["vruns", "lines", "circles", "ellipses"]
PCX = ["pcx_runs", "pcx_noise", "pcx_mixed"]
TOOLS = [("tiltbig", "tools/tilt/tiltbig", 128), ("tiltsmall", "tools/tilt/tiltsmall", 32),
         ("greyout", "tools/greyout/greyout", 128)]


def build(build_dir, source=ROOT, target=None):
    subprocess.run(["cmake", "-S", source, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release",
                    "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG", "-DRASTERKIT_BENCH=ON",
                    "-DRASTERKIT_TESTS=OFF"], check=True, stdout=subprocess.DEVNULL)
    cmd = ["cmake", "--build", build_dir, "-j", str(min(os.cpu_count() or 2, 6))]
    if target:
        cmd += ["--target", target]
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)


def build_baseline(revision, build_dir):
    """The benchmark program of another revision, built afresh from a clean export of it."""
    source = build_dir + "-src"
    for d in (source, build_dir):
        shutil.rmtree(d, ignore_errors=True)
    os.makedirs(source)
    archive = subprocess.run(["git", "-C", ROOT, "archive", revision], check=True,
                             stdout=subprocess.PIPE).stdout
    subprocess.run(["tar", "-x", "-C", source], input=archive, check=True)
    build(build_dir, source, "rasterkit_bench")
    return os.path.join(build_dir, "bench", "rasterkit_bench")


def bench_env():
    env = dict(os.environ)
    # Files in memory, so that the file workloads time the code, not the disk.
    if "TMPDIR" not in env and os.path.isdir("/dev/shm"):
        env["TMPDIR"] = "/dev/shm"
    return env


def run_suite(program, repetitions, min_time, pattern):
    """{workload: {library: [real time in microseconds of every repetition]}}."""
    cmd = [program,
           "--benchmark_format=json",
           f"--benchmark_repetitions={repetitions}",
           "--benchmark_enable_random_interleaving=true",
           f"--benchmark_min_time={min_time}"]
    if pattern:
        cmd.append(f"--benchmark_filter={pattern}")
    env = bench_env()
    # The repetitions run interleaved in random order; the table keeps the
    # order in which the suite lists its workloads.
    listing = subprocess.run(cmd + ["--benchmark_list_tests=true"], check=True,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env,
                             text=True).stdout
    times = {}
    for name in listing.split():
        times.setdefault(name.split("/", 1)[0], {})
    out = subprocess.run(cmd, check=True, stdout=subprocess.PIPE, env=env).stdout
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[b["time_unit"]]
        workload, library = b["run_name"].split("/", 1)
        times.setdefault(workload, {}).setdefault(library, []).append(b["real_time"] * scale)
    return times


def merge(into, times, rename=None):
    for workload, row in times.items():
        for library, values in row.items():
            if rename:
                library = rename(library)
                if library is None:
                    continue
            into.setdefault(workload, {}).setdefault(library, []).extend(values)


def today_name(library):
    """The baseline's own rasterlib, under the name of the path it stands for."""
    if library == "rasterlib":
        return "today"
    if library in PATHS:
        return "today" + library[len("rasterlib"):]
    return None


def run_rounds(program, baseline, rounds, repetitions, min_time, pattern):
    """Every repetition of every round; with a baseline, its rasterlib runs
    between this revision's rounds, so that both meet the same neighbours."""
    times, noise = {}, {}
    for _ in range(rounds):
        merge(times, run_suite(program, repetitions, min_time, pattern))
        if baseline:
            once = run_suite(baseline, repetitions, min_time,
                             f"({pattern or '.'}).*/rasterlib")
            merge(times, once, today_name)
            for workload, row in once.items():
                for library, values in row.items():
                    if today_name(library):
                        noise.setdefault(workload, {}).setdefault(
                            today_name(library), []).append(min(values))
    return times, noise


def fastest(times):
    return {w: {l: min(v) for l, v in row.items()} for w, row in times.items()}


def round_spread(noise):
    """How far apart the baseline's fastest times of the rounds lie, as a
    share of the fastest: the noise of the estimator in this run."""
    out = {}
    for workload, row in noise.items():
        spreads = [(max(v) - min(v)) / min(v) for v in row.values() if len(v) > 1]
        if spreads:
            out[workload] = max(spreads)
    return out


def cel_file(side):
    header = struct.pack("<HHHHHBBI16x", 0x9119, side, side, 0, 0, 8, 0, side * side)
    palette = bytes((7 * i) % 64 for i in range(768))
    pixels = bytes((i * 31 + i // side) & 0xFF for i in range(side * side))
    return header + palette + pixels


def time_processes(commands, runs, workdir):
    """Fastest wall time in microseconds of each command run as a whole process.
    Exit statuses are not examined: the shear tools end with status 1."""
    if shutil.which("hyperfine"):
        report = os.path.join(workdir, "hyperfine.json")
        subprocess.run(["hyperfine", "-N", "-i", "--warmup", "10", "--runs", str(runs),
                        "--style", "none", "--export-json", report] +
                       [" ".join(c) for c in commands], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=workdir)
        with open(report) as f:
            return [r["min"] * 1e6 for r in json.load(f)["results"]]
    times = [[] for _ in commands]
    for _ in range(runs):
        for i, c in enumerate(commands):
            t = time.perf_counter_ns()
            subprocess.run(c, stdout=subprocess.DEVNULL, cwd=workdir)
            times[i].append((time.perf_counter_ns() - t) / 1e3)
    return [min(t) for t in times]


def tool_places(build_dir):
    """Where the tools rewrite their file: in memory, where only the work
    counts, and on the disk of the build folder, where the tools' flush to
    the disk before they replace a file counts too."""
    places = []
    if os.path.isdir("/dev/shm"):
        places.append(("memory", "/dev/shm"))
    places.append(("disk", build_dir))
    return places


def run_tools(build_dir, runs):
    """{label: (tool time, cp time)} for every tool that is built, in every place."""
    results = {}
    for place, parent in tool_places(build_dir):
        with tempfile.TemporaryDirectory(prefix="rasterkit-tools-", dir=parent) as work:
            for name, rel, side in TOOLS:
                exe = os.path.join(build_dir, rel)
                if not os.path.exists(exe):
                    continue
                picture = os.path.join(work, f"{name}.cel")
                with open(picture, "wb") as f:
                    f.write(cel_file(side))
                copy = os.path.join(work, f"{name}-copy.cel")
                tool_us, cp_us = time_processes([[exe, picture], ["cp", picture, copy]], runs,
                                                work)
                results[f"{name} ({place})"] = (tool_us, cp_us)
    return results


def run_many_tiles(build_dir, count):
    """(seconds for one tiltbig run over `count` tiles, seconds for `count`
    runs of one tile each, started by a shell loop as a user would), in
    memory where there is /dev/shm, so that the start-up is what is weighed."""
    exe = os.path.join(build_dir, "tools/tilt/tiltbig")
    if count <= 0 or not os.path.exists(exe):
        return None
    parent = "/dev/shm" if os.path.isdir("/dev/shm") else None
    tile = cel_file(128)
    names = [f"{i:05}.cel" for i in range(count)]
    with tempfile.TemporaryDirectory(prefix="rasterkit-many-", dir=parent) as work:
        for n in names:
            with open(os.path.join(work, n), "wb") as f:
                f.write(tile)
        t = time.perf_counter()
        subprocess.run([exe] + names, cwd=work, check=True, stdout=subprocess.DEVNULL)
        one = time.perf_counter() - t
        t = time.perf_counter()
        subprocess.run(["sh", "-c", 'for f in *.cel; do "$0" "$f" || exit 1; done', exe],
                       cwd=work, check=True, stdout=subprocess.DEVNULL)
        each = time.perf_counter() - t
    return one, each


def fmt_time(us):
    if us is None:
        return "–"
    return f"{us:.3g} µs" if us < 1000 else f"{us / 1000:.3g} ms"


def fmt_ratio(r):
    return "–" if r is None else f"{r:.3g}"


def fastest_peer(row):
    times = [row[p] for p in PEERS if p in row]
    return min(times) if times else None


def ratio(a, b):
    return a / b if a is not None and b else None


def paths_in(times):
    return [p for p in PATHS if any(p in row for row in times.values())]


def today_for(row, path):
    return row.get("today" + path[len("rasterlib"):], row.get("today"))


def targets(times, tools, noise, many=None):
    """(target, workload, lanes, ratio, bound, met) for every target that could be
    measured, for every lane width. Every ratio is rasterlib's time over the
    other's; met when it is at most bound."""
    rows = []
    for path in paths_in(times):
        lanes = path[len("rasterlib_"):]

        def own(w):
            return times.get(w, {}).get(path)

        def add(target, w, r, bound):
            if r is not None:
                rows.append((target, w, lanes, r, bound))

        for w in NEAR_LIMIT:
            add("within 1.2× of memset/memcpy", w, ratio(own(w), times.get(w, {}).get("limit")),
                1.2)
        for w in AT_LIMIT:
            add("within 1.05× of memset/memcpy", w,
                ratio(own(w), times.get(w, {}).get("limit")), 1.05)
        for w, row in times.items():
            add("as fast as the fastest peer", w, ratio(own(w), fastest_peer(row)), 1.0)
        for w in AHEAD_OF_RLE:
            for p in ("sdl_rle", "allegro_rle"):
                add(f"1.2× the speed of {p}", w, ratio(own(w), times.get(w, {}).get(p)), 1 / 1.2)
        # The inverted put has no peer of its own: it is held against the peers'
        # transparent puts of the same size at the same places.
        masked_peers = {}
        for w in MASKED[:2]:
            for p in ("allegro", "sdl"):
                t = times.get(w, {}).get(p)
                if t is not None:
                    masked_peers[w] = min(masked_peers.get(w, t), t)
        for w in MASKED:
            peer = masked_peers.get(w) if w != "put_inverted" else (
                min(masked_peers.values()) if masked_peers else None)
            add("8× faster than masked draw / colour-key blit", w, ratio(own(w), peer), 1 / 8)
        for w in THREE_TIMES_ALLEGRO:
            add("3× faster than Allegro", w, ratio(own(w), times.get(w, {}).get("allegro")),
                1 / 3)
        for w in PCX:
            add("2× faster than Allegro load_pcx", w,
                ratio(own(w), times.get(w, {}).get("allegro")), 1 / 2)
        # Against the baseline: no slower than it, beyond the spread of its own
        # fastest times from round to round (at least 1 %).
        for w, row in times.items():
            r = ratio(own(w), today_for(row, path))
            if r is None:
                continue
            slack = max(noise.get(w, 0.0), 0.01)
            name = "no slower than today" if w in NOT_SLOWER else \
                f"no slower than today beyond the noise ({slack:.1%})"
            add(name, w, r, 1.0 if w in NOT_SLOWER else 1.0 + slack)
    for name, (tool_us, cp_us) in tools.items():
        rows.append(("within 1.5× of cp", name, "–", tool_us / cp_us, 1.5))
    if many:
        rows.append(("one run over many tiles 5× faster than a run each", "tiltbig", "–",
                     many[0] / many[1], 1 / 5))
    return [(t, w, l, r, b, r <= b) for t, w, l, r, b in rows]


def print_tables(times, tools, noise, markdown, many=None):
    """Times and ratios; in Markdown only the ratios, which carry over between
    machines, one row for each lane width."""
    paths = paths_in(times)
    libs = [l for l in LIBRARIES if any(l in row for row in times.values())]
    others = [l for l in libs if l not in PATHS and not l.startswith("today")]
    has_today = any(l.startswith("today") for l in libs)
    if markdown:
        head = ["workload", "lanes"] + [f"÷ {l}" for l in others] + (["÷ today"] if has_today
                                                                     else [])
        body = []
        for w, row in times.items():
            for path in paths:
                own = row.get(path)
                if own is None:
                    continue
                body.append([w, path[len("rasterlib_"):]] +
                            [fmt_ratio(ratio(own, row.get(l))) for l in others] +
                            ([fmt_ratio(ratio(own, today_for(row, path)))] if has_today else []))
        for name, (tool_us, cp_us) in tools.items():
            body.append([f"{name} process, limit cp", "–"] +
                        [fmt_ratio(tool_us / cp_us) if l == "limit" else "–" for l in others] +
                        (["–"] if has_today else []))
    else:
        head = ["workload"] + libs + [f"{p} ÷ {x}" for p in paths for x in ("peer", "limit")]
        body = []
        for w, row in times.items():
            body.append([w] + [fmt_time(row.get(l)) for l in libs] +
                        [fmt_ratio(ratio(row.get(p), f(row)))
                         for p in paths for f in (fastest_peer, lambda r: r.get("limit"))])
        for name, (tool_us, cp_us) in tools.items():
            cells = {"limit": fmt_time(cp_us)}
            cells.update({p: fmt_time(tool_us) for p in paths})
            body.append([f"{name} process, limit cp"] + [cells.get(l, "–") for l in libs] +
                        ["–", fmt_ratio(tool_us / cp_us)] * len(paths))
    print_table(head, body, markdown)
    if many:
        print()
        print(f"tiltbig over the same tiles: one run {many[0]:.3g} s, "
              f"a run for each {many[1]:.3g} s, {many[1] / many[0]:.3g} × faster")
    print()
    body = [[t, w, l, f"{r:.3g}", f"≤ {b:.3g}", "met" if met else "MISSED"]
            for t, w, l, r, b, met in targets(times, tools, noise, many)]
    print_table(["target", "workload", "lanes", "rasterlib ÷ other", "needed", "result"], body,
                markdown)


def print_table(head, body, markdown):
    if markdown:
        print("| " + " | ".join(head) + " |")
        print("|" + "---|" * len(head))
        for row in body:
            print("| " + " | ".join(row) + " |")
        return
    widths = [max(len(r[i]) for r in [head] + body) for i in range(len(head))]
    for row in [head] + body:
        print("  ".join(c.ljust(widths[i]) if i == 0 else c.rjust(widths[i])
                        for i, c in enumerate(row)))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build-dir", default=os.path.join(ROOT, "build-bench"))
    ap.add_argument("--repetitions", type=int, default=9)
    ap.add_argument("--rounds", type=int, default=3,
                    help="runs of the whole suite, each with its repetitions")
    ap.add_argument("--baseline", metavar="REVISION",
                    help="git revision whose rasterlib is timed in the same run as 'today'")
    ap.add_argument("--min-time", type=float, default=0.1, help="seconds per repetition")
    ap.add_argument("--tool-runs", type=int, default=200)
    ap.add_argument("--many-tiles", type=int, default=10000,
                    help="tiles for the one-run-against-many timing of tiltbig (0: none)")
    ap.add_argument("--filter", default="", help="regular expression on workload names")
    ap.add_argument("--skip-build", action="store_true")
    ap.add_argument("--no-tools", action="store_true")
    ap.add_argument("--markdown", action="store_true")
    ap.add_argument("--save", metavar="FILE", help="also write the times to FILE (JSON)")
    ap.add_argument("--load", metavar="FILE", help="print the times saved in FILE; run nothing")
    args = ap.parse_args()

    if args.load:
        with open(args.load) as f:
            saved = json.load(f)
        times, noise = saved["times"], saved.get("noise", {})
        tools = {k: tuple(v) for k, v in saved["tools"].items()}
        many = saved.get("many")
    else:
        program = os.path.join(args.build_dir, "bench", "rasterkit_bench")
        baseline = None
        if not args.skip_build:
            build(args.build_dir)
            if args.baseline:
                baseline = build_baseline(args.baseline, args.build_dir + "-baseline")
        elif args.baseline:
            baseline = os.path.join(args.build_dir + "-baseline", "bench", "rasterkit_bench")
        every, rounds = run_rounds(program, baseline, args.rounds, args.repetitions,
                                   args.min_time, args.filter)
        times, noise = fastest(every), round_spread(rounds)
        tools = {} if args.no_tools else run_tools(args.build_dir, args.tool_runs)
        many = None if args.no_tools else run_many_tiles(args.build_dir, args.many_tiles)
    if args.save:
        with open(args.save, "w") as f:
            json.dump({"times": times, "noise": noise, "tools": tools, "many": many}, f,
                      indent=1)
    print_tables(times, tools, noise, args.markdown, many)


if __name__ == "__main__":
    sys.exit(main())
