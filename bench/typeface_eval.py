#!/usr/bin/env python3
"""Scores a typeface conversion on our own evaluation: a table of the five
kinds of fault the Unicode typeface mends, word by word, and OpenCC's own
test cases (tests/resources/OPENCC_CASES), case by case.

    bench/typeface_eval.py WENKIT [--opencc] [--out-code UTF8]

WENKIT is a wenkit executable (beside its data files); --opencc scores
Debian's opencc command (s2tw.json, tw2s.json, t2s.json) on the same lines
too. Each line is converted alone, /i:UTF8 to --out-code, /f:T or /f:S.
"""

import argparse
import os
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CASES = os.path.join(HERE, "..", "tests", "resources", "OPENCC_CASES")

# (kind, face, source, expected): the examples of each kind of fault.
FIVE_KINDS = [
    ("1 characters GBK/Big5 lack", "T", "红额穗鹛", "紅額穗鶥"),
    ("1 characters GBK/Big5 lack", "T", "螨虫", "蟎蟲"),
    ("1 characters GBK/Big5 lack", "T", "鲗鱼涌", "鰂魚涌"),
    ("1 characters GBK/Big5 lack", "T", "二𫫇英", "二噁英"),
    ("2 phrases on characters not theirs", "T", "黄钟", "黃鐘"),
    ("2 phrases on characters not theirs", "T", "黄锺大吕", "黃鍾大呂"),
    ("2 phrases on characters not theirs", "S", "燒金煉石", "烧金炼石"),
    ("2 phrases on characters not theirs", "S", "萬鐘", "万钟"),
    ("2 phrases on characters not theirs", "S", "幹道", "干道"),
    ("3 Taiwan's forms in /f:S", "S", "沿著邊緣", "沿着边缘"),
    ("3 Taiwan's forms in /f:S", "S", "試著", "试着"),
    ("3 Taiwan's forms in /f:S", "S", "著裝", "着装"),
    ("3 Taiwan's forms in /f:S", "S", "隨著", "随着"),
    ("3 Taiwan's forms in /f:S", "S", "按著", "按着"),
    ("3 Taiwan's forms in /f:S", "S", "附著點", "附着点"),
    ("3 Taiwan's forms in /f:S", "S", "小兒麻痺症", "小儿麻痹症"),
    ("3 Taiwan's forms in /f:S", "S", "老么", "老幺"),
    ("3 Taiwan's forms in /f:S", "S", "著名", "著名"),
    ("3 Taiwan's forms in /f:S", "S", "顯著", "显著"),
    ("3 Taiwan's forms in /f:S", "S", "土著", "土著"),
    ("4 word list over curated phrase", "T", "日志文件", "日誌文件"),
    ("4 word list over curated phrase", "T", "注册用户", "註冊用戶"),
    ("4 word list over curated phrase", "T", "任何表格", "任何表格"),
    ("4 word list over curated phrase", "S", "乾嘉三大家", "乾嘉三大家"),
    ("5 OpenCC 1.1.6's own mistakes", "T", "托皮卡", "托皮卡"),
    ("5 OpenCC 1.1.6's own mistakes", "T", "洛雷托", "洛雷托"),
    ("5 OpenCC 1.1.6's own mistakes", "T", "控制台", "控制台"),
    ("5 OpenCC 1.1.6's own mistakes", "T", "西里尔", "西里爾"),
    ("5 OpenCC 1.1.6's own mistakes", "T", "背包", "背包"),
    ("5 OpenCC 1.1.6's own mistakes", "T", "游标", "游標"),
]
FACE_OF = {"s2tw": "T", "tw2s": "S", "t2s": "S"}
OPENCC_OF = {"T": "s2tw.json", "S": "tw2s.json"}


def convert_wenkit(wenkit, face, lines, out_code):
    """The lines converted in one run, one a line (no phrase holds a line feed)."""
    with tempfile.TemporaryDirectory() as tmp:
        src, dst = os.path.join(tmp, "in.txt"), os.path.join(tmp, "out.txt")
        with open(src, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        subprocess.run([wenkit, "/q", "/i:UTF8", "/o:" + out_code, "/f:" + face, src, dst],
                       check=True)
        data = open(dst, "rb").read()
    if out_code == "UTF8":
        text = data.decode("utf-8-sig")
    else:
        text = data.decode({"GBK": "gbk", "BIG5": "cp950"}[out_code], errors="replace")
    return text.split("\n")[: len(lines)]


def convert_opencc(config, lines):
    out = subprocess.run(["opencc", "-c", config], input="\n".join(lines) + "\n",
                         capture_output=True, text=True, check=True).stdout
    return out.split("\n")[: len(lines)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("wenkit")
    parser.add_argument("--opencc", action="store_true")
    parser.add_argument("--out-code", default="UTF8")
    args = parser.parse_args()

    def score(convert, face_lines):
        """{key: (right, total)} for lines grouped by (key, face)."""
        right = {}
        for (key, face), items in face_lines.items():
            outs = convert(face, key, [s for s, _ in items])
            ok = sum(o == e for o, (_, e) in zip(outs, items))
            r, t = right.get(key, (0, 0))
            right[key] = (r + ok, t + len(items))
        return right

    kinds = {}
    for kind, face, src, exp in FIVE_KINDS:
        kinds.setdefault((kind, face), []).append((src, exp))
    cases = {}
    for line in open(CASES, encoding="utf-8"):
        if line.startswith("#") or not line.strip():
            continue
        conv, _, src, exp = line.rstrip("\n").split("\t")
        cases.setdefault((conv, FACE_OF[conv]), []).append((src, exp))

    ours = lambda face, key, lines: convert_wenkit(args.wenkit, face, lines, args.out_code)
    columns = [("wenkit", ours)]
    if args.opencc:
        columns.append(("opencc 1.1.6",
                        lambda face, key, lines: convert_opencc(
                            key + ".json" if key in FACE_OF else OPENCC_OF[face], lines)))
    results = [(name, score(fn, kinds), score(fn, cases)) for name, fn in columns]
    print("| set | " + " | ".join(name for name, _, _ in results) + " |")
    print("|---|" + "---|" * len(results))
    for key in sorted({k for k, _ in kinds}):
        print(f"| {key} | " + " | ".join("%d of %d" % r[key] for _, r, _ in results) + " |")
    for key in ("s2tw", "tw2s", "t2s"):
        print(f"| OpenCC cases {key} | " + " | ".join("%d of %d" % c[key] for _, _, c in results)
              + " |")


if __name__ == "__main__":
    main()
