#!/usr/bin/env python3
"""The image check refuses what it guards against: an image compiled without optimisation (seen
in its compile flags, and in its code when the flags claim otherwise), two builds that differ, and
an image grown past the budget in cmake/image-budget.txt.

    check_image_refusals.py SOURCE_DIR

The unoptimised image is built here from the image build's own compile commands with -O0 put
last on each line, and linked with the image build's own link line.
"""
import concurrent.futures
import json
import os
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


def unoptimised_build(folder):
    """Compiles every image source with -O0 last and links the objects as the image build does;
    returns the compile commands as run."""
    entries = json.load(open(os.path.join(BUILD, "compile_commands.json")))
    os.makedirs(os.path.join(folder, "objects"))
    commands = []
    for number, entry in enumerate(entries):
        words = shlex.split(entry["command"])
        out = words.index("-o")
        words[out + 1] = os.path.join(folder, "objects", "%02d.obj" % number)
        words.insert(out, "-O0")
        commands.append({"directory": entry["directory"], "file": entry["file"],
                         "command": shlex.join(words)})
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        for run in pool.map(lambda c: subprocess.run(shlex.split(c["command"]), cwd=c["directory"],
                                                     capture_output=True, text=True), commands):
            if run.returncode != 0:
                sys.exit("compiling at -O0 failed: " + run.stderr)

    link = subprocess.run(["ninja", "-C", BUILD, "-t", "commands", "ResultsCacheDxe.efi"],
                          capture_output=True, text=True, check=True).stdout.splitlines()[-1]
    # The link is one step of the image's command, "cd <dir> && lld-link ... && <what follows>".
    words = shlex.split(next(step for step in link.split("&&") if "lld-link" in step))
    words = [w for w in words if not w.endswith(".obj") and not w.lower().startswith(("/out:", "/map:"))]
    objects = sorted(os.path.join(folder, "objects", name) for name in os.listdir(os.path.join(folder, "objects")))
    words += ["/out:" + os.path.join(folder, "ResultsCacheDxe.efi")] + objects
    subprocess.run(words, check=True)
    return commands


def main():
    for needed in (GOOD, SECOND):
        if not os.path.isfile(needed):
            sys.exit(needed + " is missing: run `make image-check`")
    expect("the shipped image and its second build pass", GOOD, SECOND, None)

    with tempfile.TemporaryDirectory() as scratch:
        # Compiled at -O0, and its compile commands say so.
        flagged = os.path.join(scratch, "flagged")
        commands = unoptimised_build(flagged)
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

        expect("no second build", GOOD, os.path.join(scratch, "missing.efi"), "no second build")
        expect("the image compared with itself", GOOD, GOOD, "compared with itself")

    if failures:
        sys.exit("the image check let through: " + ", ".join(failures))


main()
