#!/usr/bin/env python3
"""Where the driver image's bytes go.

Prints the image's sections, then each object's code and data as they ended up in the image
(after the linker dropped what nothing reaches and folded identical pieces), largest first,
then the largest functions and tables. The per-object figures come from linking the build
tree's objects once more, exactly as the build does, into a scratch file with a detailed map.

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
        if "lld-link" in line:
            # The build runs it as "cd <dir> && lld-link ...".
            return shlex.split(line.split("&&", 1)[-1])
    sys.exit(f"size report: no lld-link command for the image in {build_dir}")


def detailed_map(build_dir, scratch):
    """Links the objects again into scratch and returns the detailed map's lines."""
    arguments = []
    for argument in link_command(build_dir):
        if argument.lower().startswith(("/out:", "/map")):
            continue
        arguments.append(argument)
    map_file = os.path.join(scratch, "image.map")
    arguments += [f"/out:{os.path.join(scratch, IMAGE_NAME)}", f"/lldmap:{map_file}"]
    subprocess.run(arguments, check=True, cwd=build_dir)
    with open(map_file, encoding="utf-8") as lines:
        return lines.read().splitlines()


def contributions(map_lines):
    """Bytes by (object, code or data), and by (object, symbol) for the largest-pieces list."""
    by_object = collections.defaultdict(lambda: [0, 0])
    pieces = []
    output_section = None
    current = None  # [object, size, first symbol]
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
            name = re.sub(r".*/image_objects\.dir/(\./)?", "", path)
            name = re.sub(r"\.obj$", "", name)
            kind = 0 if output_section == ".text" else 1
            by_object[name][kind] += size
            current = [name, size, None, section.rstrip(")")]
            if size > 0:
                pieces.append(current)
        elif current is not None and current[2] is None:
            current[2] = text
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
        by_object, pieces = contributions(detailed_map(build_dir, scratch))

    rows = sorted(by_object.items(), key=lambda item: (-sum(item[1]), item[0]))
    print(f"\n{'object':<40} {'code':>8} {'data':>8} {'total':>8}")
    for name, (code, data) in rows:
        if code + data:
            print(f"{name:<40} {code:>8} {data:>8} {code + data:>8}")
    code = sum(sizes[0] for sizes in by_object.values())
    data = sum(sizes[1] for sizes in by_object.values())
    print(f"{'all objects':<40} {code:>8} {data:>8} {code + data:>8}")

    print(f"\nlargest {options.top} pieces")
    for name, size, symbol, section in sorted(pieces, key=lambda piece: -piece[1])[:options.top]:
        label = symbol or section
        print(f"{size:>8}  {name:<32} {label[:90]}")


if __name__ == "__main__":
    main()
