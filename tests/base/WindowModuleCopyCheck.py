#!/usr/bin/env python3
"""Fails when the window module holds its own copy of code of the SDK proper.

  WindowModuleCopyCheck.py --nm NM --module libTqBaseWindows.so
                           --core A.a ... --windows B.a ...

The module must call the SDK proper in libTqBase.so; a copy of it (pulled from
the core archives because libTqBase.so did not export a symbol) would keep
state of its own, apart from the SDK's.
"""
import argparse
import subprocess
import sys

STRONG = set("TDBR")


def defined(nm, files, types):
    names = set()
    for path in files:
        out = subprocess.run([nm, path], capture_output=True, text=True, check=True).stdout
        for line in out.splitlines():
            parts = line.split()
            if len(parts) == 3 and parts[1] in types:
                names.add(parts[2])
    return names


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--nm", default="nm")
    parser.add_argument("--module", required=True)
    parser.add_argument("--core", nargs="+", required=True)
    parser.add_argument("--windows", nargs="+", required=True)
    args = parser.parse_args()
    module = defined(args.nm, [args.module], STRONG | {t.lower() for t in STRONG})
    copies = (module & defined(args.nm, args.core, STRONG)) - defined(args.nm, args.windows, STRONG)
    if copies:
        print("the window module holds copies of the SDK proper:", file=sys.stderr)
        for name in sorted(copies)[:50]:
            print("  " + name, file=sys.stderr)
        return 1
    print(f"{len(module)} symbols in the module, none copied from the SDK proper")
    return 0


if __name__ == "__main__":
    sys.exit(main())
