#!/usr/bin/env python3
"""Where the driver image's bytes go.

Prints the image's sections, then each object's code and data as they ended up in the image
(after the linker dropped what nothing reaches and folded identical pieces), largest first,
then the largest functions and tables. The per-object figures come from linking the build
tree's objects once more, exactly as the build does, into a scratch file with a detailed map.
Objects optimised together at the link come out of it as one; each of their pieces is counted
for the object that defines its symbol (a function inlined into another counts for that one).

Usage: size-report.py [BUILD_DIR] [--top N]   (BUILD_DIR defaults to build/efi)
"""

import argparse
import collections
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

IMAGE_NAME = "ResultsCacheDxe.efi"


def tool(*names):
    for name in names:
        path = shutil.which(name)
        if path:
            return path
    sys.exit(f"size report: none of {', '.join(names)} found")


def image_sections(image):
    """(name, virtual size, size in the file) for each section of the image."""
    output = subprocess.run([tool("llvm-readobj", "llvm-readobj-14"), "--sections", image],
                            check=True, capture_output=True, text=True).stdout
    sections = []
    for block in output.split("Section {")[1:]:
        fields = dict(re.findall(r"^\s*(\w+): (\S+)", block, re.MULTILINE))
        sections.append((fields["Name"], int(fields["VirtualSize"], 0),
                         int(fields["RawDataSize"], 0)))
    return sections


def link_command(build_dir):
    """The build's own link command for the image, as an argument list."""
    commands = subprocess.run([tool("ninja"), "-C", build_dir, "-t", "commands", "image"],
                              check=True, capture_output=True, text=True).stdout
    for line in reversed(commands.splitlines()):
        # The build runs it as "cd <dir> && lld-link ... && <the steps after it>".
        for step in line.split("&&"):
            if "lld-link" in step:
                return shlex.split(step)
    sys.exit(f"size report: no lld-link command for the image in {build_dir}")


def detailed_map(build_dir, scratch):
    """Links the objects again into scratch; returns the detailed map's lines, with symbols not
    demangled, and the link's object files."""
    arguments = []
    for argument in link_command(build_dir):
        if argument.lower().startswith(("/out:", "/map")):
            continue
        arguments.append(argument)
    objects = [argument for argument in arguments if argument.lower().endswith(".obj")]
    map_file = os.path.join(scratch, "image.map")
    arguments += [f"/out:{os.path.join(scratch, IMAGE_NAME)}", f"/lldmap:{map_file}",
                  "/demangle:no"]
    subprocess.run(arguments, check=True, cwd=build_dir)
    with open(map_file, encoding="utf-8") as lines:
        return lines.read().splitlines(), [os.path.join(build_dir, name) for name in objects]


def defining_objects(objects):
    """Each symbol an object defines, to that object's name (the first when several do)."""
    nm = tool("llvm-nm", "llvm-nm-14")
    owners = {}
    for path in objects:
        output = subprocess.run([nm, "--defined-only", "--just-symbol-name", path], check=True,
                                capture_output=True, text=True).stdout
        for symbol in output.split():
            owners.setdefault(symbol, object_name(path))
    return owners


def object_name(path):
    name = re.sub(r".*/image_objects\.dir/(\./)?", "", path)
    return re.sub(r"\.obj$", "", name)


def demangled(symbols):
    """The readable names of MSVC-mangled symbols, in order; other names stay as they are."""
    undname = tool("llvm-undname", "llvm-undname-14")
    names = []
    for symbol in symbols:
        name = symbol
        if symbol.startswith("?"):
            # llvm-undname echoes its input, then writes the readable name.
            lines = subprocess.run([undname, symbol], capture_output=True,
                                   text=True).stdout.splitlines()
            if len(lines) >= 2 and lines[1].strip():
                name = lines[1].strip()
        names.append(name)
    return names


def contributions(map_lines, owners):
    """Bytes by (object, code or data), and by (object, symbol) for the largest-pieces list."""
    by_object = collections.defaultdict(lambda: [0, 0])
    pieces = []
    output_section = None
    current = None  # [object, size, first symbol, section, code or data]
    entry = re.compile(r"^([0-9a-f]+) ([0-9a-f]+) +\d+ (.*)$")
    for line in map_lines[1:]:
        match = entry.match(line)
        if not match:
            continue
        size = int(match.group(2), 16)
        rest = match.group(3)
        if not rest.startswith(" "):
            output_section = rest.strip()
            continue
        text = rest.strip()
        if ":(" in text:
            # An input section: "<path>.obj:(<section>)".
            path, section = text.rsplit(":(", 1)
            kind = 0 if output_section == ".text" else 1
            current = [object_name(path), size, None, section.rstrip(")"), kind]
            if size > 0:
                pieces.append(current)
        elif current is not None and current[2] is None:
            current[2] = text
            # A piece of the objects optimised together belongs to its symbol's own object.
            current[0] = owners.get(text, current[0])
    for name, size, _, _, kind in pieces:
        by_object[name][kind] += size
    return by_object, pieces


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir", nargs="?", default="build/efi")
    parser.add_argument("--top", type=int, default=25, help="largest pieces to list")
    options = parser.parse_args()
    build_dir = os.path.abspath(options.build_dir)
    image = os.path.join(build_dir, IMAGE_NAME)
    if not os.path.isfile(image):
        sys.exit(f"size report: {image} is missing; build the image first")

    print(f"{image}: {os.path.getsize(image)} bytes")
    print(f"\n{'section':<10} {'in memory':>10} {'in file':>10}")
    for name, virtual, raw in image_sections(image):
        print(f"{name:<10} {virtual:>10} {raw:>10}")

    with tempfile.TemporaryDirectory() as scratch:
        map_lines, objects = detailed_map(build_dir, scratch)
        by_object, pieces = contributions(map_lines, defining_objects(objects))

    rows = sorted(by_object.items(), key=lambda item: (-sum(item[1]), item[0]))
    print(f"\n{'object':<40} {'code':>8} {'data':>8} {'total':>8}")
    for name, (code, data) in rows:
        if code + data:
            print(f"{name:<40} {code:>8} {data:>8} {code + data:>8}")
    code = sum(sizes[0] for sizes in by_object.values())
    data = sum(sizes[1] for sizes in by_object.values())
    print(f"{'all objects':<40} {code:>8} {data:>8} {code + data:>8}")

    print(f"\nlargest {options.top} pieces")
    largest = sorted(pieces, key=lambda piece: -piece[1])[:options.top]
    names = demangled([symbol or section for _, _, symbol, section, _ in largest])
    for (name, size, _, _, _), label in zip(largest, names):
        print(f"{size:>8}  {name:<32} {label[:90]}")


if __name__ == "__main__":
    main()
