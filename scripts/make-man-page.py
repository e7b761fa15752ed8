#!/usr/bin/env python3
"""Writes a tool's manual page (roff) from the tool itself: --version gives the name and version,
--help the summary, the synopsis, the options, the subcommands and the closing notes, and each
subcommand's own --help its synopsis, options and notes. Nothing of the page is written by hand,
so the page says what the program says.

    make-man-page.py PROGRAM OUTPUT

The help is read as the command-line library lays it out: a description, "Usage: ...", sections
("Options:", "Positionals:", "Subcommands:") of items whose description starts at the item's
indent plus 28 columns (or on the next line, for a long item), then, after two blank lines, the
notes. A paragraph of the notes that starts "Examples:" or "Exit status:" becomes its own section.
Help that does not read so is refused, and no page is written.
"""

import os
import re
import subprocess
import sys
import time

DESCRIPTION_COLUMN = 28  # where an item's description starts, from the item's indent
STANDARD_SECTIONS = {"Examples": "EXAMPLES", "Exit status": "EXIT STATUS"}


def fail(message):
    sys.exit(f"make-man-page: {message}")


def run(program, *arguments):
    result = subprocess.run([program, *arguments], capture_output=True, text=True)
    if result.returncode != 0:
        fail(f"{' '.join([os.path.basename(program), *arguments])} exited with {result.returncode}")
    return result.stdout


def roff(text):
    """Text made safe for roff: backslashes, and the characters groff would otherwise print as
    typographic hyphens and quotes, so that what a reader copies from the page still works."""
    text = text.replace("\\", "\\e").replace("-", "\\-").replace("'", "\\(aq").replace("`", "\\(ga")
    return text


def roff_line(text):
    """One line of text, kept from starting a request."""
    text = roff(text)
    return "\\&" + text if text[:1] in (".", "'") or text.startswith("\\(aq") else text


class Help:
    """A help text taken apart: description, usage, sections of items and notes."""

    def __init__(self, text, what):
        lines = text.rstrip("\n").split("\n")
        usage = next((n for n, line in enumerate(lines) if line.startswith("Usage: ")), None)
        if usage is None:
            fail(f"{what}: no \"Usage:\" line in the help")
        self.description = " ".join(line.strip() for line in lines[:usage] if line.strip())
        self.usage = lines[usage][len("Usage: "):].strip()
        body = lines[usage + 1:]
        notes_at = next((n for n in range(len(body) - 1) if body[n] == "" and body[n + 1] == ""),
                        len(body))
        self.notes = "\n".join(body[notes_at:]).strip("\n")
        self.sections = []      # (title, [(item, description)]) of the command itself
        self.subcommands = []   # names, in the order the help lists them
        self._read_sections(body[:notes_at], what)

    def _read_sections(self, lines, what):
        title = None
        for number, line in enumerate(lines):
            if not line.strip():
                continue
            indent = len(line) - len(line.lstrip(" "))
            heading = re.fullmatch(r"([A-Z][A-Za-z ]*):", line)
            if heading:
                title = heading.group(1)
                if title != "Subcommands":
                    self.sections.append((title, []))
                continue
            if title is None:
                fail(f"{what}: text before the first section: {line!r}")
            if title == "Subcommands":
                # A subcommand's name stands alone at the margin; its own details are read from
                # its own help.
                if indent == 0:
                    if not re.fullmatch(r"[a-z][a-z0-9_-]*", line):
                        fail(f"{what}: not a subcommand name: {line!r}")
                    self.subcommands.append(line)
                continue
            if indent != 2:
                if self.sections[-1][1] and indent == 2 + DESCRIPTION_COLUMN:
                    item, description = self.sections[-1][1][-1]
                    joined = (description + " " + line.strip()).strip()
                    self.sections[-1][1][-1] = (item, joined)
                    continue
                fail(f"{what}: an item of \"{title}\" at an unexpected indent: {line!r}")
            column = 2 + DESCRIPTION_COLUMN
            if len(line) > column and line[column - 1] == " " and line[column] != " ":
                item, description = line[:column].strip(), line[column:].strip()
            else:
                item, description = line.strip(), ""
            self.sections[-1][1].append((item, description))
        for title, items in self.sections:
            for item, description in items:
                if not description:
                    fail(f"{what}: {item!r} of \"{title}\" has no description")


def item_lines(item, description):
    """The item in bold (its value words in italics) on a line of its own, then its description
    indented below it."""
    words = item.split(" ")
    names = [roff(name) for name in words[0].split(",")]
    rest = " ".join(words[1:])
    tag = "\\fB" + "\\fR, \\fB".join(names) + "\\fR"
    if rest:
        tag += " \\fI" + roff(rest) + "\\fR"
    return [".PP", tag, ".RS 4", roff_line(description), ".RE"]


def notes_lines(notes, sections):
    """The notes as paragraphs; indented lines (commands, lists) keep their lines. A paragraph that
    starts with one of the standard headings goes into that section of sections instead."""
    lines = []
    for paragraph in re.split(r"\n\s*\n", notes.strip("\n")) if notes.strip() else []:
        rows = paragraph.split("\n")
        heading = re.match(r"([A-Z][a-z ]*):(.*)$", rows[0])
        target = lines
        if heading and heading.group(1) in STANDARD_SECTIONS:
            target = sections.setdefault(STANDARD_SECTIONS[heading.group(1)], [])
            rows = ([heading.group(2).strip()] if heading.group(2).strip() else []) + rows[1:]
        target.append(".PP")
        preformatted = False
        for row in rows:
            indented = row.startswith("  ")
            if indented != preformatted:
                target.extend([".RS", ".nf"] if indented else [".fi", ".RE"])
                preformatted = indented
            target.append(roff_line(row[2:] if indented else row.strip()))
        if preformatted:
            target.extend([".fi", ".RE"])
    return lines


def synopsis_lines(program, usage):
    words = usage.split(" ", 1)
    return [".B " + roff(program), roff_line(words[1]) if len(words) > 1 else ""]


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    program, output = sys.argv[1:]
    version = run(program, "--version").strip()
    name = version.split(" ")[0]
    if not re.fullmatch(r"[a-z][a-z0-9-]*", name) or len(version.split(" ")) != 2:
        fail(f"--version gives {version!r}, not \"NAME VERSION\"")
    main_help = Help(run(program, "--help"), name)
    if not main_help.description:
        fail(f"{name}: no description before \"Usage:\"")
    summary = main_help.description.rstrip(".")
    summary = summary[0].lower() + summary[1:]

    date = ""
    if "SOURCE_DATE_EPOCH" in os.environ:
        date = time.strftime("%Y-%m-%d", time.gmtime(int(os.environ["SOURCE_DATE_EPOCH"])))
    page = [
        f'.TH {name.upper()} 1 "{date}" "{roff(version)}" "User Commands"',
        ".\\\" Written by scripts/make-man-page.py from the program's own --help: do not edit.",
        ".nh",
        ".ad l",
        ".SH NAME",
        f"{roff(name)} \\- {roff(summary)}",
        ".SH SYNOPSIS",
        *synopsis_lines(name, main_help.usage),
        ".SH DESCRIPTION",
        roff_line(main_help.description),
    ]
    standard = {}
    page += notes_lines(main_help.notes, standard)
    for title, items in main_help.sections:
        page.append(".SH " + roff(title.upper()))
        for item, description in items:
            page += item_lines(item, description)
    if main_help.subcommands:
        page.append(".SH SUBCOMMANDS")
    for subcommand in main_help.subcommands:
        help_of = Help(run(program, subcommand, "--help"), f"{name} {subcommand}")
        page += [".SS " + roff(subcommand), *synopsis_lines(f"{name} {subcommand}",
                                                           help_of.usage), ".PP",
                 roff_line(help_of.description)]
        for title, items in help_of.sections:
            page += [".PP", "\\fI" + roff(title) + ":\\fR"]
            for item, description in items:
                page += item_lines(item, description)
        # A subcommand without notes of its own repeats the program's.
        if help_of.notes != main_help.notes:
            page += notes_lines(help_of.notes, standard)
    for section in ("EXAMPLES", "EXIT STATUS"):
        if section in standard:
            page += [".SH " + section, *standard[section]]

    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    with open(output + ".new", "w") as page_file:
        page_file.write("\n".join(page) + "\n")
    os.replace(output + ".new", output)


main()
