#!/usr/bin/env python3
"""The image check refuses what it guards against: an image compiled without optimisation (seen
in its compile flags, and in its code when the flags claim otherwise), code that uses
floating-point or vector registers, sections that are not page-aligned or are writable and
executable, NX_COMPAT or DYNAMIC_BASE missing, two builds that differ, and an image grown past
the budget in cmake/image-budget.txt.

    check_image_refusals.py SOURCE_DIR

The refused images are built here from the image build's own compile commands and link line:
compiled at -O0, or for the default x86-64 registers (SSE) instead of general registers only,
or the image's own objects linked with one protection taken away. Instructions on x87, MMX, ymm
and zmm registers, which no compiler flag of the image build would bring back, are written over
an instruction of the shipped image's code of the same length.
"""
import concurrent.futures
import json
import os
import re
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile

SOURCE = sys.argv[1]
CHECK = os.path.join(SOURCE, "scripts", "check-image.sh")
BUILD = os.path.join(SOURCE, "build", "efi")
GOOD = os.path.join(BUILD, "ResultsCacheDxe.efi")
SECOND = os.path.join(SOURCE, "build", "efi-second", "ResultsCacheDxe.efi")
failures = []


def check(image, second):
    run = subprocess.run(["bash", CHECK, image, second], capture_output=True, text=True)
    return run.returncode, (run.stdout + run.stderr).strip()


def expect(name, image, second, wanted):
    code, output = check(image, second)
    if wanted is None:
        ok = code == 0
    else:
        ok = code != 0 and wanted in output and len(output.splitlines()) == 1
    print(("ok   " if ok else "FAIL ") + name + ": " + output)
    if not ok:
        failures.append(name)


def rebuilt(folder, change):
    """Compiles every image source with its compile words changed by `change` and links the
    objects as the image build does; returns the compile commands as run."""
    entries = json.load(open(os.path.join(BUILD, "compile_commands.json")))
    os.makedirs(os.path.join(folder, "objects"))
    commands = []
    for number, entry in enumerate(entries):
        words = change(shlex.split(entry["command"]))
        out = words.index("-o")
        words[out + 1] = os.path.join(folder, "objects", "%02d.obj" % number)
        commands.append({"directory": entry["directory"], "file": entry["file"],
                         "command": shlex.join(words)})
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        for run in pool.map(lambda c: subprocess.run(shlex.split(c["command"]), cwd=c["directory"],
                                                     capture_output=True, text=True), commands):
            if run.returncode != 0:
                sys.exit("compiling the refused image failed: " + run.stderr)
    objects = sorted(os.path.join(folder, "objects", name) for name in os.listdir(os.path.join(folder, "objects")))
    relinked(folder, objects)
    return commands


def relinked(folder, objects=None, extra=()):
    """Links the objects (the image build's own by default) with the image's own link line and
    the extra options, into folder/ResultsCacheDxe.efi."""
    link = subprocess.run(["ninja", "-C", BUILD, "-t", "commands", "ResultsCacheDxe.efi"],
                          capture_output=True, text=True, check=True).stdout.splitlines()[-1]
    # The link is one step of the image's command, "cd <dir> && lld-link ... && <what follows>".
    words = shlex.split(next(step for step in link.split("&&") if "lld-link" in step))
    own = [w for w in words if w.endswith(".obj")]
    words = [w for w in words if not w.endswith(".obj") and not w.lower().startswith(("/out:", "/map:"))]
    os.makedirs(folder, exist_ok=True)
    output = os.path.join(folder, "ResultsCacheDxe.efi")
    subprocess.run(words + list(extra) + ["/out:" + output] + (objects or own), check=True,
                   cwd=BUILD, capture_output=True)
    return output


def written_over(folder, replacement):
    """A copy of the shipped image with the first instruction of replacement's length in its
    code replaced by it, so that the code still decodes from end to end."""
    os.makedirs(folder)
    listing = subprocess.run(["llvm-objdump", "-d", GOOD], capture_output=True, text=True,
                             check=True).stdout
    text = subprocess.run(["llvm-readobj", "--sections", GOOD], capture_output=True, text=True,
                          check=True).stdout
    text_address = int(re.search(r"Name: \.text .*?VirtualAddress: (0x[0-9A-F]+)", text, re.S).group(1), 16)
    text_offset = int(re.search(r"Name: \.text .*?PointerToRawData: (0x[0-9A-F]+)", text, re.S).group(1), 16)
    image_base = 0x140000000
    for line in listing.splitlines():
        found = re.match(r"^ *([0-9a-f]+): ((?:[0-9a-f]{2} )+)\s*\t", line)
        if found and len(found.group(2).split()) == len(replacement):
            at = int(found.group(1), 16) - image_base - text_address + text_offset
            break
    else:
        sys.exit("no instruction of %d bytes in the shipped image" % len(replacement))
    path = os.path.join(folder, "ResultsCacheDxe.efi")
    image = bytearray(open(GOOD, "rb").read())
    image[at:at + len(replacement)] = replacement
    open(path, "wb").write(image)
    return path


def main():
    for needed in (GOOD, SECOND):
        if not os.path.isfile(needed):
            sys.exit(needed + " is missing: run `make image-check`")
    expect("the shipped image and its second build pass", GOOD, SECOND, None)

    with tempfile.TemporaryDirectory() as scratch:
        # Compiled at -O0, and its compile commands say so.
        flagged = os.path.join(scratch, "flagged")

        def unoptimised(words):
            words.insert(words.index("-o"), "-O0")
            return words

        commands = rebuilt(flagged, unoptimised)
        json.dump(commands, open(os.path.join(flagged, "compile_commands.json"), "w"))
        expect("an image compiled at -O0", os.path.join(flagged, "ResultsCacheDxe.efi"), SECOND,
               "compiled without optimisation")

        # The same code beside compile commands that claim optimisation: the code gives it away.
        disguised = os.path.join(scratch, "disguised")
        os.makedirs(disguised)
        shutil.copy(os.path.join(flagged, "ResultsCacheDxe.efi"), disguised)
        shutil.copy(os.path.join(BUILD, "compile_commands.json"), disguised)
        expect("unoptimised code beside optimised flags", os.path.join(disguised, "ResultsCacheDxe.efi"),
               SECOND, "looks unoptimised")

        # Two builds that differ only in the PE timestamp, as an ordinary link makes them.
        stamped = os.path.join(scratch, "stamped")
        os.makedirs(stamped)
        other = os.path.join(stamped, "ResultsCacheDxe.efi")
        shutil.copy(GOOD, other)
        with open(other, "r+b") as image:
            image.seek(0x3C)
            (pe_offset,) = struct.unpack("<I", image.read(4))
            image.seek(pe_offset + 8)
            (stamp,) = struct.unpack("<I", image.read(4))
            image.seek(pe_offset + 8)
            image.write(struct.pack("<I", stamp ^ 0x5A5A5A5A))
        expect("a second build with another timestamp", GOOD, other, "not reproducible")

        # An image one file block larger than the budget allows, built the same way twice.
        grown = os.path.join(scratch, "grown")
        os.makedirs(grown)
        budget = int(open(os.path.join(SOURCE, "cmake", "image-budget.txt")).read())
        pieces = []
        for name in ("ResultsCacheDxe.efi", "second.efi"):
            path = os.path.join(grown, name)
            shutil.copy(GOOD, path)
            with open(path, "ab") as image:
                image.write(bytes(budget - os.path.getsize(GOOD) + 512))
            pieces.append(path)
        shutil.copy(os.path.join(BUILD, "compile_commands.json"), grown)
        expect("an image past the budget", pieces[0], pieces[1], "over the budget")

        # Built for the default x86-64 registers: the compiler uses SSE wherever it pays.
        sse = os.path.join(scratch, "sse")
        rebuilt(sse, lambda words: [w for w in words if w != "-mgeneral-regs-only"])
        expect("an image built with SSE", os.path.join(sse, "ResultsCacheDxe.efi"), SECOND,
               "uses floating-point or vector registers: ")
        for name, replacement, register in (
                ("x87", bytes.fromhex("d9e8"), "fld1"),
                ("MMX", bytes.fromhex("0f6fc1"), "%mm"),
                ("AVX", bytes.fromhex("c5fc28c1"), "%ymm"),
                ("AVX-512", bytes.fromhex("62f17c4828c1"), "%zmm")):
            expect("an %s instruction in the code" % name,
                   written_over(os.path.join(scratch, name), replacement), SECOND, register)

        # The image's own objects, linked with one protection taken away.
        for name, option, refusal in (
                ("sections aligned to 512 bytes", "/align:512", "not to 4096-byte pages"),
                ("a writable and executable data section", "/section:.data,RWE",
                 "section .data is both writable and executable"),
                ("a writable code section", "/section:.text,RWE",
                 "section .text is both writable and executable"),
                ("NX_COMPAT missing", "/nxcompat:no", "NX_COMPAT is not set"),
                ("DYNAMIC_BASE missing", "/dynamicbase:no", "DYNAMIC_BASE is not set")):
            expect("an image with " + name,
                   relinked(os.path.join(scratch, option.strip("/").replace(":", "-").replace(",", "-")),
                            extra=[option]), SECOND, refusal)

        expect("no second build", GOOD, os.path.join(scratch, "missing.efi"), "no second build")
        expect("the image compared with itself", GOOD, GOOD, "compared with itself")

    if failures:
        sys.exit("the image check let through: " + ", ".join(failures))


main()
