#!/usr/bin/env python3
"""Checks the device code of the script Monte Carlo inside the built library (CUDA builds): for
each target architecture (sm_75, sm_80, sm_86) the four kernel instances and both constant
symbols are there, and each kernel's per-thread stack and local memory stay within 4 KB (the
figures ptxas -v prints into the build log). Reads them with cuobjdump, which needs no GPU.

Usage: check_script_kernels.py <library>"""

import os
import re
import shutil
import subprocess
import sys
import sysconfig

ARCHES = ("sm_75", "sm_80", "sm_86")
KERNELS = ("CudaSimpleBlackScholesSimulator", "CudaSimpleBachelierSimulator", "CudaSimpleHestonSimulator",
           "CudaSimpleDupireSimulator")
SYMBOLS = ("s_device_constants", "s_report_constants")
LIMIT = 4096


def find_cuobjdump():
    found = shutil.which("cuobjdump")
    if found:
        return found
    candidates = ["/usr/local/cuda/bin/cuobjdump"]
    for base in {sysconfig.get_paths()["purelib"], sysconfig.get_paths()["platlib"]}:
        candidates.append(os.path.join(base, "nvidia", "cu13", "bin", "cuobjdump"))
    for c in candidates:
        if os.access(c, os.X_OK):
            return c
    sys.exit("cuobjdump not found (the setup script installs the nvidia-cuda-cuobjdump wheel)")


def sections(text):
    """Splits cuobjdump output into (arch, body) per embedded cubin."""
    parts = re.split(r"\narch = (sm_\d+)\n", "\n" + text)
    return [(parts[i], parts[i + 1]) for i in range(1, len(parts) - 1, 2)]


def main():
    library = sys.argv[1]
    tool = find_cuobjdump()
    usage = subprocess.run([tool, "-res-usage", library], capture_output=True, text=True, check=True).stdout
    elf = subprocess.run([tool, "-elf", library], capture_output=True, text=True, check=True).stdout
    problems = []
    usage_by_arch = {}
    for arch, body in sections(usage):
        usage_by_arch.setdefault(arch, "")
        usage_by_arch[arch] += body
    elf_by_arch = {}
    for arch, body in sections(elf):
        elf_by_arch.setdefault(arch, "")
        elf_by_arch[arch] += body
    for arch in ARCHES:
        body = usage_by_arch.get(arch, "")
        for kernel in KERNELS:
            pattern = r"Function (_ZN3kez14ScripingPricerINS_\d+" + kernel + r"EdNS_\d+RandomGenGPUE\w*):\s*\n\s*(.*)"
            m = re.search(pattern, body)
            if not m:
                problems.append(f"{arch}: kernel ScripingPricer<{kernel}, double, RandomGenGPU> missing")
                continue
            figures = dict(re.findall(r"(\w+(?:\[\d+\])?):(\d+)", m.group(2)))
            stack, local = int(figures.get("STACK", 0)), int(figures.get("LOCAL", 0))
            print(f"{arch} {kernel}: REG {figures.get('REG')} STACK {stack} LOCAL {local}")
            if stack + local > LIMIT:
                problems.append(f"{arch}: {kernel} uses {stack + local} bytes of local memory per thread")
        for symbol in SYMBOLS:
            if not re.search(r"_ZN3kez\d+" + symbol + r"E", elf_by_arch.get(arch, "")):
                problems.append(f"{arch}: constant symbol {symbol} missing")
    for p in problems:
        print(p)
    if problems:
        sys.exit(1)
    print("script kernels: four instances and both constant blocks for", ", ".join(ARCHES))


if __name__ == "__main__":
    main()
