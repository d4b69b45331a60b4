#!/usr/bin/env python3
"""Whole-process benchmarks of the built wenkit against its peers and the floor.

    bench/whole_process.py --wenkit build/wenkit --corpus DIR --out DIR
                           [--runs N] [--quick] [--readme README.md]
                           [--node-modules DIR] [--baseline OLD_WENKIT]

DIR (from bench/make_corpus.sh) holds the corpus in several encodings:
  simp.utf8  trad.utf8  simp.gbk  trad.big5  (simplified / traditional text)

The peers: glibc's iconv, ICU's uconv, and by node the npm
packages opencc-js and iconv-lite (bench/peer.js); the floor is `cat in > out`.
Wenkit runs with its default number of threads and with WENKIT_THREADS=1.

Each case runs its commands as whole processes, alternating between wenkit and
its peers in one loop, after one warm-up run each. It reports the median
wall time, the spread (min..max), MB/s of input, the ratio to each peer, and
the peak resident memory (the largest process of the command, from wait4's
rusage). Results go to OUT/results.md, OUT/results.tsv and, when gnuplot is
there, OUT/throughput.png; with --readme the README's results section (between
its two bench-results markers) is replaced by OUT/results.md.
"""
import argparse
import bisect
import datetime
import json
import os
import platform
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

README_BEGIN = "<!-- bench-results:begin -->"
README_END = "<!-- bench-results:end -->"


def run_once(cmd, cwd, fresh=True):
    """Runs a shell command; returns (seconds, peak RSS in bytes).

    The peak comes from GNU time, the largest process of the command: a child
    forked by this script would start with the script's own resident memory.
    """
    peak_file = os.path.join(cwd, ".peak")
    # Every command writes new files unless told to replace the outputs of
    # the run before: replacing one adds the time to free the old file's blocks.
    if fresh:
        if os.path.exists(os.path.join(cwd, "out.txt")):
            os.unlink(os.path.join(cwd, "out.txt"))
        shutil.rmtree(os.path.join(cwd, "bout"), ignore_errors=True)
    start = time.perf_counter()
    proc = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak_file, "/bin/sh", "-c", cmd],
                          cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if proc.returncode != 0:
        raise RuntimeError(f"command failed: {cmd}\n{proc.stderr.decode(errors='replace')}")
    with open(peak_file) as f:
        return elapsed, int(f.read().split()[-1]) * 1024


def measure(commands, runs, cwd, warmup=True, fresh=True, prepare=None):
    """commands: list of (label, shell command). Alternates them; returns stats.

    fresh False keeps each command's outputs for the next, which replaces
    them; prepare, a shell command, runs untimed before each run."""
    times = {label: [] for label, _ in commands}
    peak = {label: 0 for label, _ in commands}
    def before():
        if prepare:
            subprocess.run(prepare, shell=True, cwd=cwd, check=True)
    if warmup:
        for label, cmd in commands:  # page cache, index files
            before()
            run_once(cmd, cwd, fresh)
    for _ in range(runs):
        for label, cmd in commands:
            before()
            # The outputs of the runs before (up to 1.5 GB) would otherwise
            # be written back to disk while this one runs.
            os.sync()
            t, rss = run_once(cmd, cwd, fresh)
            times[label].append(t)
            peak[label] = max(peak[label], rss)
    return {label: (statistics.median(v), min(v), max(v), peak[label]) for label, v in times.items()}


def fmt_mb(n):
    return f"{n / 1e6:.1f}"


class Report:
    def __init__(self, out=None, header=""):
        self.out, self.header = out, header
        self.rows = []  # (case, tool, size, median, lo, hi, rss, ratio)
        self.checks = []  # (target, measured, met)

    def add_case(self, case, size, stats, target="wenkit"):
        mine = stats[target][0]
        for label, (med, lo, hi, rss) in stats.items():
            ratio = None if label == target else med / mine
            self.rows.append((case, label, size, med, lo, hi, rss, ratio))
            note = f"wenkit is {ratio:.2f}x as fast" if ratio else ""
            print(f"{case:42s} {label:24s} {size / 1e6 / med:9.1f} MB/s  "
                  f"median {med * 1000:9.1f} ms [{lo * 1000:.1f}..{hi * 1000:.1f}]  "
                  f"peak {fmt_mb(rss)} MB ({rss / max(size, 1):.2f}x input)  {note}",
                  flush=True)
        if self.out:  # what is measured so far survives a run cut short
            self.write(self.out, self.header)
        return stats

    def check(self, target, measured, met):
        self.checks.append((target, measured, met))
        print(f"target: {target}: {measured} -> {'met' if met else 'NOT met'}", flush=True)

    def write(self, out, header):
        with open(os.path.join(out, "results.tsv"), "w") as f:
            f.write("case\ttool\tinput_bytes\tmedian_s\tmin_s\tmax_s\tpeak_rss_bytes\n")
            for case, tool, size, med, lo, hi, rss, _ in self.rows:
                f.write(f"{case}\t{tool}\t{size}\t{med:.6f}\t{lo:.6f}\t{hi:.6f}\t{rss}\n")
        with open(os.path.join(out, "results.md"), "w") as f:
            f.write(header)
            f.write("\n| case | tool | input MB | MB/s | median ms (min..max) | peak MB "
                    "| peak / input | wenkit faster by |\n")
            f.write("|---|---|---:|---:|---:|---:|---:|---:|\n")
            for case, tool, size, med, lo, hi, rss, ratio in self.rows:
                # The peak of a run over a few KB is the program's own size.
                per_input = f"{rss / size:.2f}" if size >= 1e6 else ""
                f.write(f"| {case} | {tool.replace('|', chr(92) + '|')} | {fmt_mb(size)} | "
                        f"{size / 1e6 / med:.1f} | "
                        f"{med * 1000:.1f} ({lo * 1000:.1f}..{hi * 1000:.1f}) | {fmt_mb(rss)} | "
                        f"{per_input} | {f'{ratio:.2f}x' if ratio else ''} |\n")
            f.write("\n| target | measured | met |\n|---|---|---|\n")
            for target, measured, met in self.checks:
                f.write(f"| {target.replace('|', chr(92) + '|')} | {measured} | "
                        f"{'yes' if met else '**no**'} |\n")
            f.write("\n![Whole-process throughput](throughput.png)\n")


def machine_header(command):
    cpu = platform.processor() or "unknown CPU"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    cpu = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    mem = ""
    try:
        with open("/proc/meminfo") as f:
            kb = int(f.readline().split()[1])
            mem = f"{kb / 1024 / 1024:.1f} GiB"
    except (OSError, ValueError, IndexError):
        pass
    load = os.getloadavg()
    when = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    peers = []
    for tool, args in (("iconv", ["--version"]), ("uconv", ["--version"]),
                       ("opencc", ["--version"])):
        try:
            text = subprocess.run([tool] + args, capture_output=True, text=True).stdout
            peers.append(f"{tool}: {text.strip().splitlines()[0] if text.strip() else '?'}")
        except OSError:
            peers.append(f"{tool}: missing")
    try:
        node = subprocess.run(["node", "--version"], capture_output=True, text=True).stdout
        peers.append(f"node {node.strip()}")
    except OSError:
        peers.append("node: missing")
    for package in ("opencc-js", "iconv-lite"):
        try:
            with open(os.path.join(os.environ.get("NODE_PATH", ""), package, "package.json")) as f:
                peers.append(f"{package} {json.load(f)['version']}")
        except (OSError, ValueError, KeyError):
            peers.append(f"{package}: missing")
    return (f"Measured {when} on {cpu}, {len(os.sched_getaffinity(0))} CPUs (`nproc`), {mem} memory, "
            f"load average {load[0]:.1f} at the start, with `{command}`.\n"
            f"Peers: {'; '.join(peers)}.\n")


def plot(out, report):
    if not shutil.which("gnuplot"):
        return
    data = os.path.join(out, "plot.dat")
    with open(data, "w") as f:
        for case, tool, size, med, *_ in report.rows:
            if case.startswith(("scaling", "startup", "batch", "memory", "one core")):
                continue
            if tool == "earlier build" or (case.endswith("1000 MB") and tool != "cat"
                                           and not tool.startswith("wenkit")):
                continue
            f.write(f'"{case}\\n{tool}" {size / 1e6 / med:.1f} '
                    f'{0 if tool.startswith("wenkit") else 1}\n')
    script = f"""
set terminal pngcairo size 1800,760 font ",9"
set output "{os.path.join(out, 'throughput.png')}"
set title "Whole-process throughput (MB/s of input, higher is better; blue: wenkit, grey: peers)"
set style fill solid 0.8
set boxwidth 0.7
set logscale y
set ylabel "MB/s (log scale)"
set xtics rotate by -40 noenhanced
set grid ytics
unset key
plot "{data}" using 0:2:($3 == 0 ? 0x3b7dd8 : 0x999999):xtic(1) with boxes lc rgb variable, \\
     "" using 0:2:(sprintf("%.0f",$2)) with labels offset 0,0.7
"""
    subprocess.run(["gnuplot"], input=script.encode(), check=False)
    os.unlink(data)


def update_readme(readme, results_md, png_rel):
    with open(readme) as f:
        text = f.read()
    begin, end = text.find(README_BEGIN), text.find(README_END)
    if begin < 0 or end < begin:
        print(f"{readme}: no {README_BEGIN} ... {README_END} section; left as it is")
        return
    with open(results_md) as f:
        body = f.read().replace("](throughput.png)", f"]({png_rel})")
    text = text[: begin + len(README_BEGIN)] + "\n" + body + text[end:]
    with open(readme, "w") as f:
        f.write(text)


def write_sized(path, base, size):
    """path: base repeated up to size bytes, cut on a character boundary.

    The cut suits GBK, Big5 (a byte of 0x81 or more leads a pair) and UTF-8
    (a continuation byte is never cut from its start).
    """
    with open(base, "rb") as f:
        data = f.read()
    utf8 = base.endswith(".utf8")
    with open(path, "wb") as out:
        left = size
        while left >= len(data):
            out.write(data)
            left -= len(data)
        cut = i = 0
        while i <= left and i < len(data):
            cut = i
            if utf8:
                i += 1
                while i < len(data) and 0x80 <= data[i] < 0xC0:
                    i += 1
            else:
                i += 1 if data[i] < 0x81 else 2
        out.write(data[:cut])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--wenkit", required=True)
    ap.add_argument("--corpus", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--quick", action="store_true", help="skip the 1 GB and 10,000-file cases")
    ap.add_argument("--readme", help="README to put the results into")
    ap.add_argument("--command", default="make bench", help="the command named in the results")
    ap.add_argument("--node-modules", help="folder holding the npm packages opencc-js and iconv-lite")
    ap.add_argument("--baseline", help="an earlier build of wenkit (beside its .dat files) to "
                                       "compare with on one core")
    args = ap.parse_args()
    wenkit = os.path.abspath(args.wenkit)
    corpus = os.path.abspath(args.corpus)
    if args.node_modules:
        os.environ["NODE_PATH"] = os.path.abspath(args.node_modules)
    os.makedirs(args.out, exist_ok=True)
    header = machine_header(args.command)
    print(header, flush=True)
    work = tempfile.mkdtemp(prefix="wenkit-bench-")
    try:
        report = run_cases(args, wenkit, corpus, work, Report(args.out, header))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    load = os.getloadavg()
    header += f"Load average {load[0]:.1f} at the end.\n"
    report.write(args.out, header)
    plot(args.out, report)
    if args.readme:
        png = os.path.relpath(os.path.join(args.out, "throughput.png"),
                              os.path.dirname(os.path.abspath(args.readme)))
        update_readme(args.readme, os.path.join(args.out, "results.md"), png)


def program_folder(work, name, wenkit):
    """A private copy of a build with its phrase data; the warm-up run builds its index files."""
    prog = os.path.join(work, name)
    os.makedirs(prog)
    for data in ("gbfix.dat", "b5fix.dat"):
        src = os.path.join(os.path.dirname(wenkit), data)
        if os.path.exists(src):
            shutil.copy2(src, prog)
    shutil.copy2(wenkit, prog)
    return os.path.join(prog, "wenkit")


PEER_JS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "peer.js")


def run_cases(args, wenkit, corpus, work, report):
    wk = program_folder(work, "prog", wenkit)
    one = f"WENKIT_THREADS=1 {wk}"
    cores = len(os.sched_getaffinity(0))
    c = lambda name: os.path.join(corpus, name)
    node = f"node {PEER_JS}"

    def case(name, src, commands, runs=args.runs):
        return report.add_case(name, os.path.getsize(src), measure(commands, runs, work))

    def ratio(stats, peer, mine="wenkit"):
        return stats[peer][0] / stats[mine][0]

    def at_least(name, stats, peer, times):
        for mine in ("wenkit", "wenkit 1 thread"):
            if mine in stats:
                r = ratio(stats, peer, mine)
                report.check(f"{name} ({mine}): at least {times}x the throughput of {peer}",
                             f"{r:.2f}x", r >= times)

    def at_most_time(name, stats, peer, times):
        for mine in ("wenkit", "wenkit 1 thread"):
            if mine in stats:
                r = 1 / ratio(stats, peer, mine)
                report.check(f"{name} ({mine}): at most {times}x the time of {peer}",
                             f"{r:.2f}x {peer}'s time", r <= times)

    def memory_within(name, stats, size, times):
        for mine in ("wenkit", "wenkit 1 thread"):
            if mine in stats:
                r = stats[mine][3] / size
                report.check(f"{name} ({mine}): peak memory at most {times}x the input",
                             f"{r:.2f}x", r <= times)

    # Typeface conversion: opencc-js is the peer (about eight times as fast as
    # OpenCC's own command, which the first round measured).
    typeface = [
        ("UTF8->UTF8 Traditional", "simp.utf8", "/i:UTF8 /o:UTF8 /f:T", "utf8 utf8 cn:t"),
        ("UTF8->UTF8 Simplified", "trad.utf8", "/i:UTF8 /o:UTF8 /f:S", "utf8 utf8 t:cn"),
        ("GBK->BIG5 Traditional", "simp.gbk", "/i:GBK /o:BIG5 /f:T", "gbk big5 cn:t"),
    ]
    for name, base, opts, peer in typeface:
        src = c(base)
        st = case(name, src, [
            ("wenkit", f"{wk} /q {opts} {src} out.txt"),
            ("wenkit 1 thread", f"{one} /q {opts} {src} out.txt"),
            ("opencc-js", f"{node} {peer} {src} out.txt")])
        at_least(name, st, "opencc-js", 30)

    # Transcoding of large files: the floor is copying the file with cat.
    transcoding = [
        ("GBK->UTF8 detected", "simp.gbk", "/o:UTF8 /f:D", "gbk utf8",
         "iconv -f CP936 -t UTF-8", "uconv -f windows-936-2000 -t utf-8"),
        ("BIG5->ULE", "trad.big5", "/i:BIG5 /o:ULE /f:D", "big5 utf16le",
         "iconv -f BIG5 -t UTF-16LE", None),
        ("UTF8->GBK", "simp.utf8", "/i:UTF8 /o:GBK /f:D", "utf8 gbk",
         "iconv -c -f UTF-8 -t CP936", None),
    ]
    scale_file = None
    for mb in [100] + ([] if args.quick else [1000]):
        for name, base, opts, peer, iconv, uconv in transcoding:
            big = os.path.join(work, f"{mb}MB.{base}")
            write_sized(big, c(base), mb * 1000 * 1000)
            commands = [("wenkit", f"{wk} /q {opts} {big} out.txt"),
                        ("wenkit 1 thread", f"{one} /q {opts} {big} out.txt"),
                        ("cat", f"cat {big} > out.txt"),
                        ("iconv", f"{iconv} {big} > out.txt")]
            if mb < 1000:  # the slower peers add minutes at 1 GB and say nothing new
                commands.append(("iconv-lite", f"{node} {peer} - {big} out.txt"))
                if uconv:
                    commands.append(("uconv", f"{uconv} {big} > out.txt"))
            label = f"{name} {mb} MB"
            st = case(label, big, commands,
                      runs=args.runs if mb < 1000 else max(2, args.runs // 2))
            at_most_time(label, st, "cat", 2)
            memory_within(label, st, os.path.getsize(big), 1.2)
            if mb == 100 and base == "simp.gbk":
                scale_file = big
            else:
                os.unlink(big)

    # Start-up: a 1 KB file with the Traditional face (index files current).
    small = os.path.join(work, "small.gbk")
    write_sized(small, c("simp.gbk"), 1024)
    st = report.add_case("startup 1 KB GBK->BIG5 Traditional", os.path.getsize(small), measure([
        ("wenkit", f"{wk} /q /i:GBK /o:BIG5 /f:T {small} out.txt"),
        ("wenkit 1 thread", f"{one} /q /i:GBK /o:BIG5 /f:T {small} out.txt"),
        ("iconv", f"iconv -c -f GBK -t BIG5 {small} > out.txt")], max(args.runs, 30), work))
    at_most_time("start-up 1 KB", st, "iconv", 1.0)

    # Peak memory of the typeface paths on a large input, one run each.
    mem_mb = 100 if args.quick else 1000
    for name, base, opts in (("UTF8->UTF8 Traditional", "simp.utf8", "/i:UTF8 /o:UTF8 /f:T"),
                             ("GBK->BIG5 Traditional", "simp.gbk", "/i:GBK /o:BIG5 /f:T")):
        big = os.path.join(work, f"memory.{base}")
        write_sized(big, c(base), mem_mb * 1000 * 1000)
        label = f"memory {mem_mb} MB {name}"
        st = report.add_case(label, os.path.getsize(big), measure(
            [("wenkit", f"{wk} /q {opts} {big} out.txt"),
             ("wenkit 1 thread", f"{one} /q {opts} {big} out.txt")], 1, work, warmup=False))
        memory_within(label, st, os.path.getsize(big), 2)
        os.unlink(big)

    # Scaling over the number of threads.
    counts = sorted({n for n in (1, 2, 4, 8) if n < cores} | {cores})
    for name, src, opts in (("UTF8->UTF8 Traditional", c("simp.utf8"), "/i:UTF8 /o:UTF8 /f:T"),
                            ("GBK->UTF8 100 MB", scale_file, "/i:GBK /o:UTF8 /f:D")):
        # The last column: how many times as fast as each count all the cores are.
        label = lambda n: f"{n} thread{'s' if n > 1 else ''}"
        st = measure([(label(n), f"WENKIT_THREADS={n} {wk} /q {opts} {src} out.txt")
                      for n in counts], args.runs, work)
        report.add_case(f"scaling {name}", os.path.getsize(src), st, target=label(counts[-1]))

    # One core: no case slower than the earlier build.
    if args.baseline:
        base = program_folder(work, "base", os.path.abspath(args.baseline))
        for name, src, opts in (
                ("UTF8->UTF8 Traditional", c("simp.utf8"), "/i:UTF8 /o:UTF8 /f:T"),
                ("UTF8->UTF8 Simplified", c("trad.utf8"), "/i:UTF8 /o:UTF8 /f:S"),
                ("GBK->BIG5 Traditional", c("simp.gbk"), "/i:GBK /o:BIG5 /f:T"),
                ("GBK->UTF8 100 MB", scale_file, "/o:UTF8 /f:D"),
                ("BIG5->ULE", c("trad.big5"), "/i:BIG5 /o:ULE /f:D"),
                ("UTF8->GBK", c("simp.utf8"), "/i:UTF8 /o:GBK /f:D"),
                ("startup 1 KB", small, "/i:GBK /o:BIG5 /f:T")):
            label = f"one core {name}"
            st = report.add_case(label, os.path.getsize(src), measure(
                [("wenkit", f"taskset -c 0 {wk} /q {opts} {src} out.txt"),
                 ("earlier build", f"taskset -c 0 {base} /q {opts} {src} out.txt")],
                args.runs if os.path.getsize(src) > 1e6 else max(args.runs, 30), work))
            # Within 5%: the spread of one machine's runs.
            r = 1 / ratio(st, "earlier build")
            report.check(f"{label}: no slower than the earlier build (5% for noise)",
                         f"{r:.2f}x its time", r <= 1.05)
    os.unlink(scale_file)

    if not args.quick:
        batch = os.path.join(work, "batch")
        os.makedirs(batch)
        with open(c("simp.gbk"), "rb") as f:
            data = f.read(200000)
        starts = []  # where characters begin, so every file holds whole characters
        k = 0
        while k < len(data) - 1:
            starts.append(k)
            k += 1 if data[k] < 0x81 else 2
        for i in range(10000):
            begin = starts[(i * 17) % (len(starts) // 2)]
            end = starts[bisect.bisect_left(starts, begin + 2000)]
            with open(os.path.join(batch, f"f{i:05d}.txt"), "wb") as f:
                f.write(data[begin:end])
        total = sum(os.path.getsize(os.path.join(batch, n)) for n in os.listdir(batch))
        each = "for f; do n=${f##*/}; iconv -f CP936 -t UTF-8 \"$f\" > bout/${n%.txt}.utf; done"
        stats = measure([
            ("wenkit", f"mkdir -p bout && {wk} /q /i:GBK /o:UTF8 '{batch}/*.txt' 'bout/*.utf'"),
            ("wenkit 1 thread", f"mkdir -p bout && {one} /q /i:GBK /o:UTF8 '{batch}/*.txt' "
                                "'bout/*.utf'"),
            (f"iconv, xargs -P {cores}", f"mkdir -p bout && find {batch} -name '*.txt' -print0 | "
                                         f"xargs -0 -n 100 -P {cores} sh -c '{each}' sh")],
            max(2, args.runs // 2), work)
        report.add_case("batch 10,000 files GBK->UTF8", total, stats)
        at_least("batch 10,000 files GBK->UTF8", stats, f"iconv, xargs -P {cores}", 3)

        # The same batch again over the outputs of the run before.
        stats = measure([(label, cmd.replace("mkdir -p bout && ", "")) for label, cmd in [
            ("wenkit", f"{wk} /q /i:GBK /o:UTF8 '{batch}/*.txt' 'bout/*.utf'"),
            ("wenkit 1 thread", f"{one} /q /i:GBK /o:UTF8 '{batch}/*.txt' 'bout/*.utf'"),
            (f"iconv, xargs -P {cores}", f"find {batch} -name '*.txt' -print0 | "
                                         f"xargs -0 -n 100 -P {cores} sh -c '{each}' sh")]],
            max(2, args.runs // 2), work, fresh=False)
        report.add_case("batch 10,000 files replacing outputs", total, stats)
        at_least("batch 10,000 files replacing outputs", stats, f"iconv, xargs -P {cores}", 3)

        # In place, where every file is flushed before its rename, against
        # the same batch to new outputs, with another writer keeping the disk
        # busy: sync before each run, a copy of the inputs made untimed.
        inplace = os.path.join(work, "inplace")
        restore = f"rm -rf {inplace} && cp -r {batch} {inplace}"
        busy = subprocess.Popen(
            "while :; do dd if=/dev/zero of=busy.bin bs=1M count=3000 2>/dev/null; done",
            shell=True, cwd=work, start_new_session=True)
        try:
            stats = measure([
                ("wenkit", f"{wk} /q /i:GBK /o:UTF8 '{inplace}/*.txt'"),
                ("wenkit 1 thread", f"{one} /q /i:GBK /o:UTF8 '{inplace}/*.txt'"),
                ("wenkit, new outputs", f"mkdir -p bout && {wk} /q /i:GBK /o:UTF8 "
                                        f"'{inplace}/*.txt' 'bout/*.utf'"),
                ("wenkit 1 thread, new outputs", f"mkdir -p bout && {one} /q /i:GBK /o:UTF8 "
                                                 f"'{inplace}/*.txt' 'bout/*.utf'")],
                max(2, args.runs // 2), work, prepare=restore)
        finally:
            os.killpg(busy.pid, signal.SIGTERM)
            busy.wait()
            for name in ("busy.bin",):
                if os.path.exists(os.path.join(work, name)):
                    os.unlink(os.path.join(work, name))
        report.add_case("batch 10,000 files in place, busy disk", total, stats)
        for mine, new_outputs in (("wenkit", "wenkit, new outputs"),
                                  ("wenkit 1 thread", "wenkit 1 thread, new outputs")):
            r = stats[mine][0] / stats[new_outputs][0]
            report.check(f"batch in place on a busy disk ({mine}): at most 1.5x the time of "
                         f"{new_outputs}", f"{r:.2f}x", r <= 1.5)
        shutil.rmtree(inplace, ignore_errors=True)

        # System calls per file of a batch to new outputs, counted by strace
        # (counts, unlike times, do not depend on the machine's load).
        if shutil.which("strace"):
            files = 1000
            for label, env in (("wenkit", ""), ("wenkit 1 thread", "WENKIT_THREADS=1 ")):
                calls = syscalls_per_file(env, wk, batch, files, work)
                report.check(f"system calls per file, batch of {files} to new outputs "
                             f"({label}): at most 12", f"{calls:.1f}", calls <= 12)
    return report


def syscalls_per_file(env, program, batch, files, work):
    """strace -f -c of a batch of the first files of batch to new outputs."""
    some = os.path.join(work, "syscalls")
    shutil.rmtree(some, ignore_errors=True)
    os.makedirs(some)
    for name in sorted(os.listdir(batch))[:files]:
        shutil.copy(os.path.join(batch, name), some)
    shutil.rmtree(os.path.join(work, "bout"), ignore_errors=True)
    os.makedirs(os.path.join(work, "bout"))
    summary = os.path.join(work, "syscalls.txt")
    subprocess.run(f"{env}strace -f -c -o {summary} {program} /q /i:GBK /o:UTF8 '{some}/*.txt' "
                   "'bout/*.utf'", shell=True, cwd=work, check=True)
    total = 0
    with open(summary) as f:
        for line in f:
            if line.split()[-1:] == ["total"]:
                total = int(line.split()[3])  # % time, seconds, usecs/call, calls
    shutil.rmtree(some)
    shutil.rmtree(os.path.join(work, "bout"))
    return total / files


if __name__ == "__main__":
    sys.exit(main())
