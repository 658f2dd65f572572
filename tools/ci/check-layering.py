#!/usr/bin/env python3
"""The layering law, checked over every source file of the library.

core includes only core and freestanding C++ headers; alloc includes core and
alloc; std and backtrace include anything of the library. No layer uses a C++
standard header that needs libstdc++ at run time or can throw. Prints every
violation and exits 1 when there is one.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
LIBRARY = ROOT / "library"

# The header-only, non-throwing parts of the C++ standard library.
FREESTANDING = {"atomic", "type_traits", "utility", "new", "bit", "limits", "concepts", "compare",
                "initializer_list", "source_location", "cstddef", "cstdint"}
ALLOWED_LAYERS = {
    "core": {"core"},
    "alloc": {"core", "alloc"},
    "std": {"core", "alloc", "std", "backtrace"},
    "backtrace": {"core", "alloc", "std", "backtrace"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def check(path: pathlib.Path, layer: str) -> list[str]:
    problems = []
    for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
        match = INCLUDE.match(line)
        if not match:
            continue
        kind, name = match.groups()
        where = f"{path.relative_to(ROOT)}:{number}"
        if kind == '"':
            target = name.split("/", 1)[0]
            if target not in ALLOWED_LAYERS:
                problems.append(f"{where}: include \"{name}\" does not name a layer (include root is library/)")
            elif target not in ALLOWED_LAYERS[layer]:
                problems.append(f"{where}: the {layer} layer may not include {target}: \"{name}\"")
        elif name.endswith(".h"):
            if layer in ("core", "alloc"):
                problems.append(f"{where}: the {layer} layer may not include the system header <{name}>")
        elif name not in FREESTANDING:
            problems.append(f"{where}: <{name}> is not one of the header-only, non-throwing C++ headers")
    return problems


def main() -> int:
    problems = []
    for layer in ALLOWED_LAYERS:
        for path in sorted((LIBRARY / layer).rglob("*")):
            if path.suffix in (".h", ".cpp", ".S", ".inc"):
                problems += check(path, layer)
    for problem in problems:
        print(problem)
    if problems:
        print(f"layering: {len(problems)} violation(s)")
        return 1
    print("layering: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
