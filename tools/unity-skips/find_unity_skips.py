#!/usr/bin/env python3
"""Finds the sources that cannot share a unity batch with the others of their target.

Builds the tree in BUILD_DIR (configured with unity builds on) with `ninja -k 0`, reads
each failing batch's first error, and marks the source it is in as skipped; repeats until
the tree builds. Writes cmake/unity_skips.cmake: one qs_unity_skip(target sources...) line
per target. Run from the source root: tools/unity-skips/find_unity_skips.py BUILD_DIR
"""
import os
import re
import subprocess
import sys

root = os.getcwd()
build = os.path.abspath(sys.argv[1])
out_file = os.path.join(root, "cmake", "unity_skips.cmake")


def read_skips():
    skips = {}
    if os.path.exists(out_file):
        for line in open(out_file):
            m = re.match(r"qs_unity_skip\((\S+) (.*)\)", line.strip())
            if m:
                skips[m.group(1)] = set(m.group(2).split())
    return skips


def write_skips(skips):
    with open(out_file, "w") as f:
        f.write("# Sources that do not compile in one unity batch with the other sources of their\n")
        f.write("# target (names of anonymous namespaces meet, or headers of two layers declare the\n")
        f.write("# same name); each compiles on its own. tools/unity-skips/find_unity_skips.py finds\n")
        f.write("# them.\n")
        for target in sorted(skips):
            f.write("qs_unity_skip(%s %s)\n" % (target, " ".join(sorted(skips[target]))))


skips = read_skips()
for round_ in range(20):
    write_skips(skips)
    subprocess.run(["cmake", "."], cwd=build, check=True, stdout=subprocess.DEVNULL)
    r = subprocess.run(["ninja", "-k", "0"], cwd=build, capture_output=True, text=True)
    if r.returncode == 0:
        print("builds cleanly after %d rounds" % round_)
        break
    found = 0
    # Each failure: "FAILED: <dir>/CMakeFiles/<target>.dir/Unity/unity_N_cxx.cxx.o" followed by
    # the compiler's output, whose first "from .../unity_N_cxx.cxx:LINE" names the source.
    for block in r.stdout.split("FAILED: ")[1:]:
        m = re.match(r"(\S*CMakeFiles/([^/]+)\.dir/Unity/(unity_\d+_cxx\.cxx))\.o", block)
        if not m:
            print("not a unity batch:\n" + block[:2000])
            sys.exit(1)
        unity_path, target, unity = m.groups()
        # The batch line of the innermost source before the first error.
        first_error = block.find(" error: ")
        lines = re.findall(r"%s:(\d+)" % re.escape(unity), block[:first_error])
        if not lines:
            print("cannot place the error of %s/%s:\n%s" % (target, unity, block[:3000]))
            sys.exit(1)
        batch = open(os.path.join(build, unity_path)).read().splitlines()
        line = int(lines[-1])
        src = re.match(r'#include "(.*)"', batch[line - 1]).group(1)
        rel = os.path.relpath(src, root)
        skips.setdefault(target, set()).add(rel)
        print("%s: %s" % (target, rel))
        found += 1
    if not found:
        print(r.stdout[-3000:])
        sys.exit(1)
else:
    sys.exit("no clean build after 20 rounds")
