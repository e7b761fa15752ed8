#!/usr/bin/env python3
"""Checks the bash completion of devpath and bootsim against the tools' own help: at the first
word it offers every subcommand; after "--" it offers exactly the long options of the command in
force (the program's, or the last subcommand typed); after an option whose help lists its values
as {a,b,c}, exactly those values. The completion runs in bash as it would at a prompt, with the
tools found on PATH. Prints one line a finding and exits 1 on any.

    check-completion.py COMPLETION_SCRIPT TOOL_DIR
"""

import os
import re
import shlex
import subprocess
import sys
import tempfile

TOOLS = ("devpath", "bootsim")


def help_of(tool_dir, *words):
    return subprocess.run([os.path.join(tool_dir, words[0]), *words[1:], "--help"],
                          capture_output=True, text=True, check=True).stdout


def before_notes(text):
    lines = text.split("\n")
    end = next((n for n in range(len(lines) - 1) if lines[n] == lines[n + 1] == ""), len(lines))
    return lines[:end]


def subcommands(text):
    lines = before_notes(text)
    start = lines.index("Subcommands:") + 1 if "Subcommands:" in lines else len(lines)
    return [line for line in lines[start:] if re.fullmatch(r"[a-z][a-z0-9_-]*", line)]


def items(text):
    """(names, spec) of each item the help's own "Options:" section lists."""
    found, section = [], None
    for line in before_notes(text):
        if re.fullmatch(r"[A-Z][A-Za-z ]*:", line):
            section = line[:-1]
        elif section == "Options" and re.match(r"  -", line):
            spec = line.strip()
            found.append((spec.split(" ")[0].split(","), spec))
    return found


def complete(script, tool_dir, scratch, words):
    """What the completion offers for the last of words."""
    program = (f"source {shlex.quote(script)}\n"
               f"COMP_WORDS=({' '.join(shlex.quote(w) for w in words)})\n"
               f"COMP_CWORD={len(words) - 1}\n"
               "_results_cache_complete\n"
               'printf "%s\\n" "${COMPREPLY[@]}"\n')
    environment = dict(os.environ, PATH=tool_dir + os.pathsep + os.environ.get("PATH", ""))
    result = subprocess.run(["bash", "--norc", "--noprofile", "-c", program], cwd=scratch,
                            capture_output=True, text=True, env=environment)
    if result.returncode != 0:
        sys.exit(f"check-completion: bash failed on {words}: {result.stderr.strip()}")
    return sorted(line for line in result.stdout.split("\n") if line)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    script, tool_dir = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    findings = []

    def expect(words, wanted):
        offered = complete(script, tool_dir, scratch, words)
        if offered != sorted(wanted):
            findings.append(f"{' '.join(words)!r}: offered {offered}, the help gives {sorted(wanted)}")

    with tempfile.TemporaryDirectory() as scratch:
        for tool in TOOLS:
            main_help = help_of(tool_dir, tool)
            names = subcommands(main_help)
            if not names:
                findings.append(f"{tool}: --help lists no subcommands")
            expect([tool, ""], names)
            for words in [[tool]] + [[tool, name] for name in names]:
                own_items = items(help_of(tool_dir, *words))
                long_names = [n for names_of, _ in own_items for n in names_of if n.startswith("--")]
                expect(words + ["--"], long_names)
                for names_of, spec in own_items:
                    listed = re.search(r"\{([^}]*)\}", spec)
                    if listed:
                        expect(words + [names_of[-1], ""], listed.group(1).split(","))
    for finding in findings:
        print("check-completion: " + finding)
    if findings:
        sys.exit(1)
    print("check-completion: every subcommand, option and listed value of " + " and ".join(TOOLS)
          + " is offered")


main()
