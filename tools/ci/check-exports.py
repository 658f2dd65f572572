#!/usr/bin/env python3
"""The exported symbols of libvesk.so are exactly the reviewed list.

library/vesk.map decides by pattern what may leave the shared object (the
C++ API in namespace vesk, the interfaces' vtables, the fixed entry points);
library/vesk.exports lists, one demangled name a line and sorted, what does
leave it. The check compares the dynamic symbol table with the list both
ways: a symbol exported but not listed (a detail that escaped, a template
instance of a hidden type), or listed but no longer exported (a removed or
renamed entry point that generated code still calls), fails and is printed.
After a deliberate change to the API, refresh the list with --update and
review its diff.

    check-exports.py <libvesk.so> [--update]
"""
import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
LIST = ROOT / "library" / "vesk.exports"


def exported(shared_object: str) -> list[str]:
    out = subprocess.run(["nm", "-D", "--defined-only", "-C", shared_object], check=True, capture_output=True,
                         text=True).stdout
    names = set()
    for line in out.splitlines():
        parts = line.split(" ", 2)
        if len(parts) == 3:
            names.add(parts[2])
    return sorted(names)


def main() -> int:
    if len(sys.argv) not in (2, 3) or (len(sys.argv) == 3 and sys.argv[2] != "--update"):
        print(__doc__.strip().splitlines()[-1].strip())
        return 2
    actual = exported(sys.argv[1])
    if len(sys.argv) == 3:
        LIST.write_text("".join(name + "\n" for name in actual))
        print(f"exports: wrote {len(actual)} names to {LIST.relative_to(ROOT)}")
        return 0
    listed = [line for line in LIST.read_text().splitlines() if line]
    extra = sorted(set(actual) - set(listed))
    missing = sorted(set(listed) - set(actual))
    for name in extra:
        print(f"exported but not listed: {name}")
    for name in missing:
        print(f"listed but not exported: {name}")
    if extra or missing:
        print(f"exports: {len(extra)} unlisted, {len(missing)} missing; if the change is meant, run "
              f"tools/ci/check-exports.py <libvesk.so> --update and review the diff")
        return 1
    print(f"exports: ok ({len(actual)} symbols, as listed)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
