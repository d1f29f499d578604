#!/usr/bin/env python3
"""device_binaries.py SIM_DIR CONTROLD BINARY...: checks what a device build
carries. No binary may name a type or function the simulators declare (read
from the headers under SIM_DIR, so a new simulator is covered without a list
here) nor hold the texts "DEVICE_SIM" (the environment lookup that selects
them) or "KV_CORE_PINNING" (the host's switch that leaves threads unpinned);
controld must be linked statically (no dynamic section)."""
import glob
import os
import re
import subprocess
import sys

# Environment lookups that exist only in host builds.
HOST_SWITCHES = ("DEVICE_SIM", "KV_CORE_PINNING")


def simulator_names(sim_dir):
    names = set()
    for header in glob.glob(os.path.join(sim_dir, "*", "*.h")):
        with open(header, encoding="utf-8") as f:
            for line in f:
                # Top-level declarations only: nested names are qualified by these.
                m = re.match(r"(?:class|struct)\s+(\w+)\s*(?:[:{]|$)", line) or re.match(
                    r"[A-Za-z][\w:<>&*, ]*?[\s&*](\w+)\(", line)
                if m:
                    names.add(m.group(1))
    return names


def main():
    sim_dir, controld, *others = sys.argv[1:]
    names = simulator_names(sim_dir)
    if "FpgaSim_Board" not in names:
        sys.exit(f"no simulator declarations read under {sim_dir}")
    pattern = re.compile(r"\b(%s)\b" % "|".join(sorted(names)))
    failed = False
    for binary in [controld, *others]:
        symbols = subprocess.run(["nm", "-C", binary], capture_output=True, text=True, check=True).stdout
        dynamic = subprocess.run(["nm", "-C", "-D", binary], capture_output=True, text=True).stdout
        hits = sorted({m.group(1) for line in (symbols + dynamic).splitlines() for m in [pattern.search(line)] if m})
        if hits:
            print(f"{binary}: simulator symbols {', '.join(hits)}")
            failed = True
        with open(binary, "rb") as f:
            data = f.read()
        for switch in HOST_SWITCHES:
            if switch.encode() in data:
                print(f"{binary}: looks up {switch}")
                failed = True
    sections = subprocess.run(["readelf", "-d", controld], capture_output=True, text=True, check=True).stdout
    if "There is no dynamic section" not in sections:
        needed = [line.strip() for line in sections.splitlines() if "(NEEDED)" in line]
        print(f"{controld}: not linked statically: {needed}")
        failed = True
    if failed:
        sys.exit(1)
    print(f"{len(others) + 1} device binaries: no simulator ({len(names)} names), no host switch, controld static")


main()
