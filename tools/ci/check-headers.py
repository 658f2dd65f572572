#!/usr/bin/env python3
"""Every header of the library compiles on its own, and the public headers stay lean.

Self-containment: each header under library/ is compiled alone
(`-fsyntax-only`), so a header that leans on what its includer happened to
include first fails here, not in a user's program.

Fan-out: for each public header (library/vesk/*.h) the whole set of files it
pulls in is counted. None of them may be one of the heavy C++ standard
headers below (the library needs none of them, and each costs every user
compile time), and the count stays within the budget.

usage: check-headers.py [compiler]   (default: c++)
"""
import concurrent.futures
import os
import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
LIBRARY = ROOT / "library"
FLAGS = ["-std=gnu++20", "-fsyntax-only", "-x", "c++", f"-I{LIBRARY}"]

# Headers whose cost a public header must not pass on to its users.
HEAVY = {"atomic", "string", "vector", "memory", "iostream", "ostream", "istream", "sstream", "functional",
         "algorithm", "map", "unordered_map", "thread", "mutex", "chrono", "filesystem", "format", "variant"}
# The most files one public header may pull in (the umbrella header may
# pull in everything).
BUDGET = 260
UMBRELLA_BUDGET = 700
# Test-only headers sit beside a test framework, which costs more anyway:
# they are compiled alone but not held to the budget.
TEST_ONLY = {"testing.h"}


def compile_alone(compiler: str, header: pathlib.Path) -> tuple[pathlib.Path, str]:
    run = subprocess.run([compiler, *FLAGS, str(header)], capture_output=True, text=True)
    return header, run.stderr if run.returncode != 0 else ""


def included_files(compiler: str, header: pathlib.Path) -> list[str]:
    run = subprocess.run([compiler, *FLAGS, "-H", str(header)], capture_output=True, text=True)
    files = set()
    for line in run.stderr.splitlines():
        if line.startswith("."):
            files.add(line.lstrip(". ").strip())
    return sorted(files)


def main() -> int:
    compiler = sys.argv[1] if len(sys.argv) > 1 else "c++"
    headers = sorted(LIBRARY.rglob("*.h"))
    problems = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        for header, error in pool.map(lambda h: compile_alone(compiler, h), headers):
            if error:
                first = "\n    ".join(error.strip().splitlines()[:6])
                problems.append(f"{header.relative_to(ROOT)} does not compile on its own:\n    {first}")
    for header in sorted((LIBRARY / "vesk").glob("*.h")):
        if header.name in TEST_ONLY:
            continue
        files = included_files(compiler, header)
        heavy = sorted({pathlib.Path(f).name for f in files if "/c++/" in f and pathlib.Path(f).name in HEAVY})
        if heavy:
            problems.append(f"{header.relative_to(ROOT)} pulls in heavy standard headers: {', '.join(heavy)}")
        budget = UMBRELLA_BUDGET if header.name == "vesk.h" else BUDGET
        if len(files) > budget:
            problems.append(f"{header.relative_to(ROOT)} pulls in {len(files)} files (budget {budget})")
        else:
            print(f"{header.relative_to(ROOT)}: {len(files)} files")
    for problem in problems:
        print(problem)
    if problems:
        print(f"headers: {len(problems)} problem(s)")
        return 1
    print(f"headers: ok ({len(headers)} compile on their own)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
