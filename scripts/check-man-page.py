#!/usr/bin/env python3
"""Checks a tool's manual page against the tool: the page as `man -l` shows it must carry the
tool's --version, every subcommand in the order --help lists them, and, for the tool and for each
subcommand, every option and positional its --help declares with that item's description, and no
option its help does not know. Prints one line a finding and exits 1 on any.

    check-man-page.py [--refusals] PROGRAM PAGE

With --refusals it then checks that it refuses damaged copies of the page: one that lacks an
option, one that has an option the program does not, and one of another version.
"""

import os
import re
import subprocess
import sys
import tempfile

OPTION = re.compile(r"(?<![\w-])--?[A-Za-z][\w-]*")
# The names an item's line starts with: "-o, --output TEXT" shows -o and --output.
ITEM_NAMES = re.compile(r"(?:--?[A-Za-z][\w-]*(?:, |\s|$))+")


def run(*command):
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"check-man-page: {' '.join(command)} exited with {result.returncode}: "
                 f"{result.stderr.strip()}")
    return result.stdout


def render(page):
    """The page as a reader sees it, on a wide terminal."""
    environment = dict(os.environ, MANWIDTH="200", LC_ALL="C.UTF-8")
    environment.pop("MAN_KEEP_FORMATTING", None)
    result = subprocess.run(["man", "-l", page], capture_output=True, text=True, env=environment)
    if result.returncode != 0:
        sys.exit(f"check-man-page: man -l {page} failed: {result.stderr.strip()}")
    return result.stdout


def flat(text):
    return " ".join(text.split())


def declared(help_text):
    """(option names, [(item, description)]) that a help declares for its own command."""
    lines = help_text.split("\n")
    blank_pair = next((n for n in range(len(lines) - 1) if lines[n] == lines[n + 1] == ""),
                      len(lines))
    names, items = set(), []
    section = None
    for line in lines[:blank_pair]:
        if re.fullmatch(r"[A-Z][A-Za-z ]*:", line):
            section = line[:-1]
            continue
        if section not in ("Options", "Positionals") or not line.startswith("  "):
            continue
        if line.startswith("   "):  # a description continued on its own line
            if items and not items[-1][1]:
                items[-1] = (items[-1][0], line.strip())
            continue
        item = line.strip()
        words = re.split(r"\s{2,}", item, maxsplit=1)
        first = item.split(" ")[0]
        if section == "Options":
            names.update(first.split(","))
        # The description starts 30 columns in, after at least one blank.
        description = line[30:].strip() if len(line) > 30 and line[29] == " " else ""
        items.append((first, description if description else (words[1] if len(words) > 1 else "")))
    return names, items


def subcommands_of(help_text):
    lines = help_text.split("\n")
    found, inside = [], False
    for number, line in enumerate(lines):
        if line == "Subcommands:":
            inside = True
        elif inside and line == "" and number + 1 < len(lines) and lines[number + 1] == "":
            break
        elif inside and re.fullmatch(r"[a-z][a-z0-9_-]*", line):
            found.append(line)
    return found


def page_parts(text):
    """The rendered page split into the program's part and one part a subcommand."""
    lines = text.split("\n")
    parts, current, name, in_subcommands = {}, [], None, False
    for line in lines:
        if re.fullmatch(r"[A-Z][A-Z ]+", line):
            in_subcommands = line == "SUBCOMMANDS"
            if not in_subcommands and name is not None:
                parts[name], current, name = current, parts.get(None, []), None
            continue
        heading = re.fullmatch(r"   (\S+)", line) if in_subcommands else None
        if heading:
            parts[name] = current
            name, current = heading.group(1), []
            continue
        current.append(line)
    parts[name] = current
    return {key: "\n".join(value) for key, value in parts.items()}


def check(program, page):
    """The findings, one line each; none when the page says what the program says."""
    findings = []
    text = render(page)
    tool = os.path.basename(program)
    version = run(program, "--version").strip()
    last = [line for line in text.split("\n") if line.strip()][-1]
    if last.split()[:len(version.split())] != version.split():
        findings.append(f"the page is of {flat(last)!r}, the program is {version!r}")

    main_help = run(program, "--help")
    subcommands = subcommands_of(main_help)
    parts = page_parts(text)
    shown = [name for name in parts if name is not None]
    if shown != subcommands:
        findings.append(f"subcommands: the page shows {shown}, --help lists {subcommands}")
    for subcommand in [None] + subcommands:
        where = f"{tool} {subcommand}" if subcommand else tool
        help_text = run(program, subcommand, "--help") if subcommand else main_help
        names, items = declared(help_text)
        part = parts.get(subcommand, "")
        # An option is shown where a line of the page starts with it, as an item does.
        tags = set()
        for line in part.split("\n"):
            names_at_start = ITEM_NAMES.match(line.strip())
            if names_at_start:
                tags.update(OPTION.findall(names_at_start.group(0)))
        for name in sorted(names - tags):
            findings.append(f"{where}: the page lacks {name}")
        for item, description in items:
            if flat(description) not in flat(part):
                findings.append(f"{where}: the page lacks the description of {item}: "
                                f"{description!r}")
        known = set(OPTION.findall(help_text))
        for name in sorted(tags - known):
            findings.append(f"{where}: the page shows {name}, which --help does not know")
    return findings


def refusals(program, page):
    """Damaged copies of the page, each with what its check must report."""
    source = open(page).read()
    tool = os.path.basename(program)
    subcommands = subcommands_of(run(program, "--help"))
    # The last option of the last subcommand (or of the program), its whole item taken out.
    help_text = run(program, subcommands[-1], "--help") if subcommands else run(program, "--help")
    names, _ = declared(help_text)
    name = sorted(n for n in names if n.startswith("--") and n != "--help")[-1]
    tag = "\\fB" + name.replace("-", "\\-") + "\\fR"
    lines = source.split("\n")
    at = next(n for n in range(len(lines) - 1, -1, -1) if lines[n].startswith(tag))
    without = "\n".join(lines[:at - 1] + lines[at + 4:])
    yield "without " + name, without, "lacks " + name
    made_up = source.replace("\n.SS ", "\n.PP\n\\fB\\-\\-made\\-up\\-option\\fR\n.RS 4\nx\n.RE\n.SS ",
                             1)
    if made_up == source:
        made_up = source.replace("\n.SH OPTIONS\n",
                                 "\n.SH OPTIONS\n.PP\n\\fB\\-\\-made\\-up\\-option\\fR\n", 1)
    yield "with an option the program lacks", made_up, "--made-up-option"
    version = run(program, "--version").strip().split(" ")[1]
    yield "of another version", source.replace(version + '"', version + '.9"', 1), "the page is of"


def main():
    arguments = sys.argv[1:]
    with_refusals = arguments[:1] == ["--refusals"]
    if with_refusals:
        arguments = arguments[1:]
    if len(arguments) != 2:
        sys.exit(__doc__)
    program, page = arguments
    findings = check(program, page)
    for finding in findings:
        print("check-man-page: " + finding)
    if findings:
        sys.exit(1)
    print(f"check-man-page: {page} shows what {os.path.basename(program)} --help shows")
    if not with_refusals:
        return
    let_through = []
    with tempfile.TemporaryDirectory() as scratch:
        for what, text, expected in refusals(program, page):
            damaged = os.path.join(scratch, "damaged.1")
            open(damaged, "w").write(text)
            damaged_findings = check(program, damaged)
            if not any(expected in finding for finding in damaged_findings):
                let_through.append(what)
            print(f"check-man-page: a page {what}: " +
                  ("; ".join(damaged_findings) or "NOT REFUSED"))
    if let_through:
        sys.exit("check-man-page: let through a page " + ", a page ".join(let_through))


main()
