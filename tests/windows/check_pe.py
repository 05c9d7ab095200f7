#!/usr/bin/env python3
"""Checks the built Windows program itself, from what objdump reads in its headers:

    check_pe.py OBJDUMP PROGRAM

a 64-bit x86 console program (PE32+) that needs no DLL beside it, only Windows' own, and that
imports the call which handles Ctrl+C.
"""

import re
import subprocess
import sys

# DLLs that every Windows has; the toolchain's own (libstdc++, libgcc, winpthread) are not.
WINDOWS_DLLS = re.compile(
    r"(kernel32|kernelbase|ntdll|msvcrt|ucrtbase|user32|advapi32|api-ms-win-[a-z0-9-]+)\.dll",
    re.IGNORECASE,
)


def imports(headers):
    """{DLL name: [imported names]} from objdump's import tables."""
    found = {}
    current = None
    for line in headers.splitlines():
        dll = re.match(r"\s*DLL Name: (\S+)", line)
        if dll:
            current = found.setdefault(dll.group(1), [])
        elif current is not None:
            member = re.match(r"\s*[0-9a-f]+\s+\d+\s+(\w+)\s*$", line)
            if member:
                current.append(member.group(1))
            elif not line.strip():
                current = None
    return found


def problems(headers):
    if not re.search(r"file format pei-x86-64", headers):
        yield "not a PE file for x86-64"
    if not re.search(r"^Magic\s+020b\b", headers, re.MULTILINE):
        yield "not PE32+"
    if not re.search(r"^Subsystem\s+00000003\b", headers, re.MULTILINE):
        yield "not a console program"
    dlls = imports(headers)
    if not dlls:
        yield "no import table found"
    for dll in dlls:
        if not WINDOWS_DLLS.fullmatch(dll):
            yield f"needs {dll}, which Windows does not have"
    if not any("SetConsoleCtrlHandler" in names for names in dlls.values()):
        yield "does not import SetConsoleCtrlHandler"


def main():
    objdump, program = sys.argv[1:]
    headers = subprocess.run(
        [objdump, "-p", program], check=True, capture_output=True, text=True
    ).stdout
    found = list(problems(headers))
    for problem in found:
        print(f"{program}: {problem}")
    if not found:
        print(f"{program}: PE32+ x86-64 console program; DLLs: {', '.join(imports(headers))}")
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main()
