#!/usr/bin/env python3
"""Fails when a module of the SDK holds its own copy of code of the libraries
it links against.

  ModuleCopyCheck.py --nm NM --module libTqBaseWindows.so
                     --core A.a ... --own B.a ...

--core: the archives of the libraries the module calls (the SDK proper in
libTqBase.so; the imaging half in libTqBaseImaging.so); --own: the module's
own archives. A copy (pulled from the core archives because a library did not
export a symbol) would keep state of its own, apart from the library's.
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
    parser.add_argument("--own", nargs="+", required=True)
    args = parser.parse_args()
    module = defined(args.nm, [args.module], STRONG | {t.lower() for t in STRONG})
    copies = (module & defined(args.nm, args.core, STRONG)) - defined(args.nm, args.own, STRONG)
    if copies:
        print(f"{args.module} holds copies of the libraries it links against:", file=sys.stderr)
        for name in sorted(copies)[:50]:
            print("  " + name, file=sys.stderr)
        return 1
    print(f"{len(module)} symbols in the module, none copied from the libraries it links against")
    return 0


if __name__ == "__main__":
    sys.exit(main())
