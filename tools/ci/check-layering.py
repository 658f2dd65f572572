#!/usr/bin/env python3
"""The layering law, checked over every source file of the library.

core includes only core and freestanding C++ headers; alloc includes core and
alloc; std and backtrace include anything of the library. No layer uses a C++
standard header that needs libstdc++ at run time or can throw.

The system boundary: every call into the platform lives under
library/std/src/sys/. Elsewhere no file includes a platform header (a C
header such as <unistd.h> or <sys/mman.h>), calls a function of the global
namespace (`::getenv(...)`; placement `::new` is the one exception) or names
`errno`. Prints every violation and exits 1 when there is one.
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
SYSTEM_LAYER = LIBRARY / "std" / "src" / "sys"
GLOBAL_CALL = re.compile(r'(?<![\w>:])::([A-Za-z_]\w*)\s*\(')
ERRNO = re.compile(r'\berrno\b')


def code_of(line: str) -> str:
    """The line without its comment and string literals (roughly: enough for calls)."""
    line = re.sub(r'"(?:\\.|[^"\\])*"', '""', line)
    return line.split("//", 1)[0]


def check(path: pathlib.Path, layer: str) -> list[str]:
    problems = []
    outside_sys = SYSTEM_LAYER not in path.parents
    for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
        match = INCLUDE.match(line)
        if outside_sys and layer in ("std", "backtrace") and path.suffix != ".S":
            code = code_of(line)
            for call in GLOBAL_CALL.finditer(code):
                if call.group(1) != "new":
                    problems.append(f"{path.relative_to(ROOT)}:{number}: the platform call ::{call.group(1)} "
                                    "belongs in library/std/src/sys/")
            if ERRNO.search(code):
                problems.append(f"{path.relative_to(ROOT)}:{number}: errno is read only in library/std/src/sys/")
            if match and match.group(1) == "<" and match.group(2).endswith(".h"):
                problems.append(f"{path.relative_to(ROOT)}:{number}: the platform header <{match.group(2)}> "
                                "belongs in library/std/src/sys/")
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
