#!/usr/bin/env python3
"""Whole-process benchmarks of the built wenkit against iconv, ICU's uconv and OpenCC.

    bench/whole_process.py --wenkit build/wenkit --corpus DIR --out DIR [--runs N] [--quick]

DIR (from bench/make_corpus.sh) holds the corpus in several encodings:
  simp.utf8  trad.utf8  simp.gbk  trad.big5  (simplified / traditional text)

Each case runs its commands as whole processes, alternating between wenkit and
its peers in one loop, after one warm-up run each. It reports the median
wall time, the spread (min..max), MB/s of input, the ratio to each peer, and
the peak resident memory of the process tree (the largest child, from
wait4's rusage). Results go to OUT/results.md, OUT/results.tsv and, when
gnuplot is there, OUT/throughput.png.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def run_once(cmd, cwd):
    """Runs a shell command; returns (seconds, peak RSS in bytes)."""
    start = time.perf_counter()
    proc = subprocess.Popen(["/bin/sh", "-c", cmd], cwd=cwd,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(proc.pid, 0)
    elapsed = time.perf_counter() - start
    err = proc.stderr.read().decode(errors="replace")
    proc.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError(f"command failed: {cmd}\n{err}")
    return elapsed, usage.ru_maxrss * 1024


def measure(commands, runs, cwd):
    """commands: list of (label, shell command). Alternates them; returns stats."""
    times = {label: [] for label, _ in commands}
    peak = {label: 0 for label, _ in commands}
    for label, cmd in commands:  # warm-up: page cache, index files
        run_once(cmd, cwd)
    for _ in range(runs):
        for label, cmd in commands:
            t, rss = run_once(cmd, cwd)
            times[label].append(t)
            peak[label] = max(peak[label], rss)
    return {label: (statistics.median(v), min(v), max(v), peak[label]) for label, v in times.items()}


def fmt_mb(n):
    return f"{n / 1e6:.1f}"


class Report:
    def __init__(self):
        self.rows = []  # (case, tool, size, median, lo, hi, rss, ratio_text)

    def add_case(self, case, size, stats, target="wenkit"):
        mine = stats[target][0]
        for label, (med, lo, hi, rss) in stats.items():
            ratio = "" if label == target else f"{med / mine:.1f}x"
            self.rows.append((case, label, size, med, lo, hi, rss, ratio))
            print(f"{case:42s} {label:28s} {size / 1e6 / med:9.1f} MB/s  "
                  f"median {med * 1000:9.1f} ms [{lo * 1000:.1f}..{hi * 1000:.1f}]  "
                  f"peak {fmt_mb(rss)} MB  {('wenkit is ' + ratio + ' faster') if ratio else ''}",
                  flush=True)

    def write(self, out):
        with open(os.path.join(out, "results.tsv"), "w") as f:
            f.write("case\ttool\tinput_bytes\tmedian_s\tmin_s\tmax_s\tpeak_rss_bytes\n")
            for case, tool, size, med, lo, hi, rss, _ in self.rows:
                f.write(f"{case}\t{tool}\t{size}\t{med:.6f}\t{lo:.6f}\t{hi:.6f}\t{rss}\n")
        with open(os.path.join(out, "results.md"), "w") as f:
            f.write("| case | tool | input MB | MB/s | median ms (min..max) | peak MB | wenkit faster by |\n")
            f.write("|---|---|---:|---:|---:|---:|---:|\n")
            for case, tool, size, med, lo, hi, rss, ratio in self.rows:
                f.write(f"| {case} | {tool} | {fmt_mb(size)} | {size / 1e6 / med:.1f} | "
                        f"{med * 1000:.1f} ({lo * 1000:.1f}..{hi * 1000:.1f}) | {fmt_mb(rss)} | {ratio} |\n")


def plot(out, report):
    if not shutil.which("gnuplot"):
        return
    data = os.path.join(out, "plot.dat")
    with open(data, "w") as f:
        for case, tool, size, med, *_ in report.rows:
            if case.startswith("scale") or case.startswith("startup") or case.startswith("batch"):
                continue
            f.write(f'"{case}\\n{tool}" {size / 1e6 / med:.1f}\n')
    script = f"""
set terminal pngcairo size 1400,700 font ",9"
set output "{os.path.join(out, 'throughput.png')}"
set title "Whole-process throughput (MB/s of input, higher is better)"
set style fill solid 0.8
set boxwidth 0.7
set logscale y
set ylabel "MB/s (log scale)"
set xtics rotate by -40 noenhanced
set grid ytics
unset key
plot "{data}" using 0:2:xtic(1) with boxes lc rgb "#3b7dd8", "" using 0:2:(sprintf("%.0f",$2)) with labels offset 0,0.7
"""
    subprocess.run(["gnuplot"], input=script.encode(), check=False)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--wenkit", required=True)
    ap.add_argument("--corpus", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--quick", action="store_true", help="skip the 1 GB and 10,000-file cases")
    args = ap.parse_args()
    wenkit = os.path.abspath(args.wenkit)
    corpus = os.path.abspath(args.corpus)
    os.makedirs(args.out, exist_ok=True)
    work = tempfile.mkdtemp(prefix="wenkit-bench-")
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

    def case(name, src, commands):
        size = os.path.getsize(src)
        report.add_case(name, size, measure(commands, args.runs, work))

    s2t = "opencc -c s2t.json"
    t2s = "opencc -c t2s.json"
    case("UTF8->UTF8 Traditional", c("simp.utf8"), [
        ("wenkit", f"{wk} /q /i:UTF8 /o:UTF8 /f:T {c('simp.utf8')} out.txt"),
        ("opencc s2t", f"{s2t} -i {c('simp.utf8')} -o out.txt")])
    case("UTF8->UTF8 Simplified", c("trad.utf8"), [
        ("wenkit", f"{wk} /q /i:UTF8 /o:UTF8 /f:S {c('trad.utf8')} out.txt"),
        ("opencc t2s", f"{t2s} -i {c('trad.utf8')} -o out.txt")])
    case("GBK->BIG5 Traditional", c("simp.gbk"), [
        ("wenkit", f"{wk} /q /i:GBK /o:BIG5 /f:T {c('simp.gbk')} out.txt"),
        ("iconv|opencc|iconv", f"iconv -f GBK -t UTF-8 {c('simp.gbk')} | {s2t} | iconv -c -f UTF-8 -t BIG5 > out.txt")])
    case("GBK->UTF8 Default", c("simp.gbk"), [
        ("wenkit", f"{wk} /q /i:GBK /o:UTF8 /f:D {c('simp.gbk')} out.txt"),
        ("iconv CP936", f"iconv -f CP936 -t UTF-8 {c('simp.gbk')} > out.txt"),
        ("uconv windows-936-2000", f"uconv -f windows-936-2000 -t utf-8 {c('simp.gbk')} > out.txt")])
    case("BIG5->UTF16LE Default", c("trad.big5"), [
        ("wenkit", f"{wk} /q /i:BIG5 /o:ULE /f:D {c('trad.big5')} out.txt"),
        ("iconv BIG5", f"iconv -f BIG5 -t UTF-16LE {c('trad.big5')} > out.txt")])

    # Start-up: a 1 KB file with the Traditional face (index files current).
    small = os.path.join(work, "small.gbk")
    with open(c("simp.gbk"), "rb") as f:
        head = f.read(1100)
    cut = i = 0
    while i <= 1024:  # cut on a character boundary
        cut = i
        i += 1 if head[i] < 0x81 else 2
    with open(small, "wb") as f:
        f.write(head[:cut])
    report.add_case("startup 1 KB GBK->BIG5 Traditional", os.path.getsize(small), measure([
        ("wenkit", f"{wk} /q /i:GBK /o:BIG5 /f:T {small} out.txt"),
        ("iconv GBK->BIG5", f"iconv -c -f GBK -t BIG5 {small} > out.txt")], max(args.runs, 20), work))

    # Scale: GBK->UTF8 with detection (no /i:) at growing sizes.
    sizes = [1, 10, 100] + ([] if args.quick else [1000])
    base = c("simp.gbk")
    for mb in sizes:
        big = os.path.join(work, f"scale{mb}.gbk")
        with open(big, "wb") as out, open(base, "rb") as f:
            data = f.read()
            need = mb * 1000 * 1000
            while out.tell() < need:
                out.write(data[: need - out.tell()] if need - out.tell() < len(data) else data)
        case(f"scale {mb} MB GBK->UTF8 detect+convert", big, [
            ("wenkit", f"{wk} /q /o:UTF8 {big} out.txt"),
            ("iconv CP936", f"iconv -f CP936 -t UTF-8 {big} > out.txt")])
        os.unlink(big)

    if not args.quick:
        batch = os.path.join(work, "batch")
        os.makedirs(batch)
        with open(base, "rb") as f:
            data = f.read(200000)
        for i in range(10000):
            chunk = data[(i * 17) % 100000:][:2000]
            if chunk and chunk[-1] >= 0x81:
                chunk = chunk[:-1]
            with open(os.path.join(batch, f"f{i:05d}.txt"), "wb") as f:
                f.write(chunk)
        total = sum(os.path.getsize(os.path.join(batch, n)) for n in os.listdir(batch))
        os.makedirs(os.path.join(work, "bout"), exist_ok=True)
        stats = measure([
            ("wenkit", f"{wk} /q /i:GBK /o:UTF8 '{batch}/*.txt' 'bout/*.utf'"),
            ("iconv shell loop", f"for f in {batch}/*.txt; do iconv -f CP936 -t UTF-8 \"$f\" > bout/$(basename \"$f\" .txt).utf; done")],
            max(1, args.runs // 2), work)
        report.add_case("batch 10,000 files GBK->UTF8", total, stats)

    report.write(args.out)
    plot(args.out, report)
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
