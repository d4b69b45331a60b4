#!/usr/bin/env python3
"""Whole-process benchmarks of the built wenkit against iconv, ICU's uconv and OpenCC.

    bench/whole_process.py --wenkit build/wenkit --corpus DIR --out DIR
                           [--runs N] [--quick] [--readme README.md]

DIR (from bench/make_corpus.sh) holds the corpus in several encodings:
  simp.utf8  trad.utf8  simp.gbk  trad.big5  (simplified / traditional text)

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
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

README_BEGIN = "<!-- bench-results:begin -->"
README_END = "<!-- bench-results:end -->"


def run_once(cmd, cwd):
    """Runs a shell command; returns (seconds, peak RSS in bytes).

    The peak comes from GNU time, the largest process of the command: a child
    forked by this script would start with the script's own resident memory.
    """
    peak_file = os.path.join(cwd, ".peak")
    start = time.perf_counter()
    proc = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak_file, "/bin/sh", "-c", cmd],
                          cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if proc.returncode != 0:
        raise RuntimeError(f"command failed: {cmd}\n{proc.stderr.decode(errors='replace')}")
    with open(peak_file) as f:
        return elapsed, int(f.read().split()[-1]) * 1024


def measure(commands, runs, cwd, warmup=True):
    """commands: list of (label, shell command). Alternates them; returns stats."""
    times = {label: [] for label, _ in commands}
    peak = {label: 0 for label, _ in commands}
    if warmup:
        for label, cmd in commands:  # page cache, index files
            run_once(cmd, cwd)
    for _ in range(runs):
        for label, cmd in commands:
            # The outputs of the runs before (up to 1.5 GB) would otherwise
            # be written back to disk while this one runs.
            os.sync()
            t, rss = run_once(cmd, cwd)
            times[label].append(t)
            peak[label] = max(peak[label], rss)
    return {label: (statistics.median(v), min(v), max(v), peak[label]) for label, v in times.items()}


def fmt_mb(n):
    return f"{n / 1e6:.1f}"


class Report:
    def __init__(self):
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
    return (f"Measured {when} on {cpu}, {os.cpu_count()} CPUs (`nproc`), {mem} memory, "
            f"load average {load[0]:.1f} at the start, with `{command}`.\n"
            f"Peers: {'; '.join(peers)}.\n")


def plot(out, report):
    if not shutil.which("gnuplot"):
        return
    data = os.path.join(out, "plot.dat")
    with open(data, "w") as f:
        for case, tool, size, med, *_ in report.rows:
            if case.startswith(("scale", "startup", "batch", "memory")):
                continue
            f.write(f'"{case}\\n{tool}" {size / 1e6 / med:.1f} {0 if tool == "wenkit" else 1}\n')
    script = f"""
set terminal pngcairo size 1400,700 font ",9"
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
    """path: base repeated up to size bytes, cut on a character boundary."""
    with open(base, "rb") as f:
        data = f.read()
    with open(path, "wb") as out:
        left = size
        while left >= len(data):
            out.write(data)
            left -= len(data)
        cut = i = 0
        while i <= left and i < len(data):
            cut = i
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
    args = ap.parse_args()
    wenkit = os.path.abspath(args.wenkit)
    corpus = os.path.abspath(args.corpus)
    os.makedirs(args.out, exist_ok=True)
    header = machine_header(args.command)
    print(header, flush=True)
    work = tempfile.mkdtemp(prefix="wenkit-bench-")
    try:
        report = run_cases(args, wenkit, corpus, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    report.write(args.out, header)
    plot(args.out, report)
    if args.readme:
        png = os.path.relpath(os.path.join(args.out, "throughput.png"),
                              os.path.dirname(os.path.abspath(args.readme)))
        update_readme(args.readme, os.path.join(args.out, "results.md"), png)


def run_cases(args, wenkit, corpus, work):
    # A private program folder: the index files are built by the warm-up run.
    prog = os.path.join(work, "prog")
    os.makedirs(prog)
    for name in ("gbfix.dat", "b5fix.dat"):
        src = os.path.join(os.path.dirname(wenkit), name)
        if os.path.exists(src):
            shutil.copy2(src, prog)
    shutil.copy2(wenkit, prog)
    wk = os.path.join(prog, "wenkit")
    c = lambda name: os.path.join(corpus, name)
    report = Report()

    def case(name, src, commands, runs=args.runs):
        return report.add_case(name, os.path.getsize(src), measure(commands, runs, work))

    def ratio(stats, peer):
        return stats[peer][0] / stats["wenkit"][0]

    def at_least(name, stats, peer, times):
        r = ratio(stats, peer)
        report.check(f"{name}: at least {times}x the throughput of {peer}", f"{r:.2f}x", r >= times)

    s2t = "opencc -c s2t.json"
    t2s = "opencc -c t2s.json"
    st = case("UTF8->UTF8 Traditional", c("simp.utf8"), [
        ("wenkit", f"{wk} /q /i:UTF8 /o:UTF8 /f:T {c('simp.utf8')} out.txt"),
        ("opencc s2t", f"{s2t} -i {c('simp.utf8')} -o out.txt")])
    at_least("UTF8->UTF8 Traditional", st, "opencc s2t", 20)
    st = case("UTF8->UTF8 Simplified", c("trad.utf8"), [
        ("wenkit", f"{wk} /q /i:UTF8 /o:UTF8 /f:S {c('trad.utf8')} out.txt"),
        ("opencc t2s", f"{t2s} -i {c('trad.utf8')} -o out.txt")])
    at_least("UTF8->UTF8 Simplified", st, "opencc t2s", 20)
    st = case("GBK->BIG5 Traditional", c("simp.gbk"), [
        ("wenkit", f"{wk} /q /i:GBK /o:BIG5 /f:T {c('simp.gbk')} out.txt"),
        ("iconv|opencc|iconv", f"iconv -f GBK -t UTF-8 {c('simp.gbk')} | {s2t} | "
                               f"iconv -c -f UTF-8 -t BIG5 > out.txt")])
    at_least("GBK->BIG5 Traditional", st, "iconv|opencc|iconv", 20)
    st = case("GBK->UTF8 Default", c("simp.gbk"), [
        ("wenkit", f"{wk} /q /i:GBK /o:UTF8 /f:D {c('simp.gbk')} out.txt"),
        ("iconv CP936", f"iconv -f CP936 -t UTF-8 {c('simp.gbk')} > out.txt"),
        ("uconv windows-936-2000", f"uconv -f windows-936-2000 -t utf-8 {c('simp.gbk')} > out.txt")])
    at_least("GBK->UTF8 Default", st, "iconv CP936", 2)
    at_least("GBK->UTF8 Default", st, "uconv windows-936-2000", 1)
    st = case("BIG5->UTF16LE Default", c("trad.big5"), [
        ("wenkit", f"{wk} /q /i:BIG5 /o:ULE /f:D {c('trad.big5')} out.txt"),
        ("iconv BIG5", f"iconv -f BIG5 -t UTF-16LE {c('trad.big5')} > out.txt")])
    at_least("BIG5->UTF16LE Default", st, "iconv BIG5", 2)

    # Start-up: a 1 KB file with the Traditional face (index files current).
    small = os.path.join(work, "small.gbk")
    write_sized(small, c("simp.gbk"), 1024)
    st = report.add_case("startup 1 KB GBK->BIG5 Traditional", os.path.getsize(small), measure([
        ("wenkit", f"{wk} /q /i:GBK /o:BIG5 /f:T {small} out.txt"),
        ("iconv GBK->BIG5", f"iconv -c -f GBK -t BIG5 {small} > out.txt")], max(args.runs, 30), work))
    slower = 1 / ratio(st, "iconv GBK->BIG5")
    report.check("start-up: 1 KB with the Traditional face at most 3x iconv's time",
                 f"{slower:.2f}x iconv's time", slower <= 3)

    # Scale: GBK->UTF8 with detection (no /i:) at growing sizes.
    sizes = [1, 10, 100] + ([] if args.quick else [1000])
    per_mb = []
    for mb in sizes:
        big = os.path.join(work, f"scale{mb}.gbk")
        write_sized(big, c("simp.gbk"), mb * 1000 * 1000)
        st = case(f"scale {mb} MB GBK->UTF8 detect+convert", big, [
            ("wenkit", f"{wk} /q /o:UTF8 {big} out.txt"),
            ("iconv CP936", f"iconv -f CP936 -t UTF-8 {big} > out.txt")],
            runs=args.runs if mb < 1000 else max(1, args.runs // 2))
        per_mb.append((mb, st["wenkit"][0] / mb, st["wenkit"][3] / (mb * 1e6)))
        if mb == sizes[-1]:
            at_least(f"scale {mb} MB GBK->UTF8 detect+convert", st, "iconv CP936", 2)
        os.unlink(big)
    # The 1 MB case is mostly start-up; linear cost shows from 10 MB on.
    growth = per_mb[-1][1] / per_mb[1][1]
    report.check(f"scale: time per MB at {per_mb[-1][0]} MB at most 1.5x that at 10 MB",
                 ", ".join(f"{mb} MB: {t * 1000:.2f} ms/MB, peak {m:.2f}x input"
                           for mb, t, m in per_mb), growth <= 1.5)

    # Peak memory on a large input, one run each: the general path with a
    # typeface conversion and a direct path.
    mem_mb = 100 if args.quick else 1000
    big = os.path.join(work, f"memory{mem_mb}.gbk")
    write_sized(big, c("simp.gbk"), mem_mb * 1000 * 1000)
    for name, cmd, bound in (
            (f"memory {mem_mb} MB GBK->UTF8 Traditional (general path)",
             f"{wk} /q /i:GBK /o:UTF8 /f:T {big} out.txt", 6),
            (f"memory {mem_mb} MB GBK->BIG5 Traditional (direct path)",
             f"{wk} /q /i:GBK /o:BIG5 /f:T {big} out.txt", 3)):
        st = report.add_case(name, os.path.getsize(big),
                             measure([("wenkit", cmd)], 1, work, warmup=False))
        times = st["wenkit"][3] / os.path.getsize(big)
        report.check(f"{name}: peak memory at most {bound}x the input", f"{times:.2f}x",
                     times <= bound)
    os.unlink(big)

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
        os.makedirs(os.path.join(work, "bout"), exist_ok=True)
        stats = measure([
            ("wenkit", f"{wk} /q /i:GBK /o:UTF8 '{batch}/*.txt' 'bout/*.utf'"),
            ("iconv shell loop", f"for f in {batch}/*.txt; do n=${{f##*/}}; "
                                 f"iconv -f CP936 -t UTF-8 \"$f\" > bout/${{n%.txt}}.utf; done")],
            max(1, args.runs // 2), work)
        report.add_case("batch 10,000 files GBK->UTF8", total, stats)
        at_least("batch 10,000 files GBK->UTF8", stats, "iconv shell loop", 5)
    return report


if __name__ == "__main__":
    sys.exit(main())
