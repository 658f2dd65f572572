#!/usr/bin/env python3
"""What users see includes only the public headers.

The README's code, the demo and the examples include the library only through
`vesk/...` headers, never a layer path (`core/src/...`, `alloc/src/...`,
`std/src/...`). The public headers under library/vesk/ include layer headers
and each other, and of the C++ standard library only what the layers may use,
plus the few headers that vesk/rtti.h and vesk/testing.h need. Prints
every violation and exits 1 when there is one.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
LAYER_PATH = re.compile(r"^(core|alloc|std|backtrace)/src/")
FREESTANDING = {"atomic", "type_traits", "utility", "new", "bit", "limits", "concepts", "compare",
                "initializer_list", "source_location", "cstddef", "cstdint"}
# The C++ runtime's type information, which the RTTI header defines for
# programs built with RTTI, and what the test helper captures and returns
# standard error with.
INTEROP = {
    "vesk/rtti.h": {"cxxabi.h"},
    "vesk/testing.h": {"regex", "string", "sys/mman.h", "unistd.h"},
}


def user_files() -> list[pathlib.Path]:
    files = [ROOT / "README.md"]
    for folder in ("demo", "examples"):
        base = ROOT / folder
        if base.is_dir():
            files += sorted(p for p in base.rglob("*") if p.suffix in (".h", ".cpp", ".md"))
    return [f for f in files if f.exists()]


def check_user(path: pathlib.Path) -> list[str]:
    problems = []
    for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
        match = INCLUDE.match(line)
        if match and match.group(1) == '"' and LAYER_PATH.match(match.group(2)):
            problems.append(f"{path.relative_to(ROOT)}:{number}: \"{match.group(2)}\" is a layer path; "
                            "include the public header (vesk/...) instead")
    return problems


def check_public(path: pathlib.Path) -> list[str]:
    problems = []
    name = f"vesk/{path.name}"
    for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
        match = INCLUDE.match(line)
        if not match:
            continue
        kind, target = match.groups()
        where = f"{path.relative_to(ROOT)}:{number}"
        if kind == '"':
            if not (LAYER_PATH.match(target) or target.startswith("vesk/")):
                problems.append(f"{where}: \"{target}\" is neither a layer header nor a public one")
        elif target not in FREESTANDING and target not in INTEROP.get(name, set()):
            problems.append(f"{where}: <{target}> is not a header the public headers may include")
    return problems


def main() -> int:
    problems = []
    for path in user_files():
        problems += check_user(path)
    for path in sorted((ROOT / "library" / "vesk").glob("*.h")):
        problems += check_public(path)
    for problem in problems:
        print(problem)
    if problems:
        print(f"public includes: {len(problems)} violation(s)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
