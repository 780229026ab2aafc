#!/usr/bin/env python3
"""Fills tests/fuzz/corpus/ with the lines that the test tables type.

Every string literal of tests/unit/*_test.cpp and tests/e2e/*_test.cpp is cut
at its line ends; each distinct non-blank piece is a candidate. When the
fuzzer has been built (sh scripts/fuzz.sh 0), libFuzzer's merge keeps only the
candidates that add coverage; otherwise all of them are kept. Run from
anywhere:
    python3 tests/fuzz/make_corpus.py
"""
import hashlib
import pathlib
import re
import subprocess
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
OUT = ROOT / "tests" / "fuzz" / "corpus"
FUZZER = ROOT / "build-fuzz" / "fuzz_line"
SIMPLE = {"n": "\n", "t": "\t", "r": "\r", "0": "\0", "\\": "\\", '"': '"', "'": "'",
          "a": "\a", "b": "\b", "f": "\f", "v": "\v", "e": "\x1b", "?": "?"}
TOKEN = re.compile(r'//[^\n]*|/\*.*?\*/|\'(?:\\.|[^\\\'])*\'|"((?:\\.|[^\\"\n])*)"', re.S)


def decode(body):
    out, i = [], 0
    while i < len(body):
        c = body[i]
        if c != "\\":
            out.append(c)
            i += 1
            continue
        nxt = body[i + 1]
        if nxt == "x":
            m = re.match(r"[0-9a-fA-F]+", body[i + 2:])
            out.append(chr(int(m.group(0), 16) & 0xFF))
            i += 2 + len(m.group(0))
        elif nxt in "01234567":
            m = re.match(r"[0-7]{1,3}", body[i + 1:])
            out.append(chr(int(m.group(0), 8) & 0xFF))
            i += 1 + len(m.group(0))
        else:
            out.append(SIMPLE.get(nxt, nxt))
            i += 2
    return "".join(out)


def lines():
    found = set()
    for pattern in ("tests/unit/*_test.cpp", "tests/e2e/*_test.cpp"):
        for source in sorted(ROOT.glob(pattern)):
            for m in TOKEN.finditer(source.read_text()):
                if m.group(1) is None:
                    continue
                for piece in decode(m.group(1)).split("\n"):
                    if piece.strip(" ") and "\0" not in piece:
                        found.add(piece.encode("latin-1"))
    return sorted(found)


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    for old in OUT.iterdir():
        old.unlink()
    found = lines()
    with tempfile.TemporaryDirectory() as tmp:
        pool = pathlib.Path(tmp) / "pool"
        pool.mkdir()
        for line in found:
            (pool / hashlib.sha1(line).hexdigest()).write_bytes(line)
        if FUZZER.exists():
            subprocess.run([str(FUZZER), "-merge=1", str(OUT), str(pool)], check=True,
                           env={"TMPDIR": tmp, "PATH": "/usr/bin:/bin"},
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        else:
            for one in pool.iterdir():
                (OUT / one.name).write_bytes(one.read_bytes())
    kept = len(list(OUT.iterdir()))
    print(f"{kept} of {len(found)} seed lines in {OUT.relative_to(ROOT)}")


if __name__ == "__main__":
    main()
