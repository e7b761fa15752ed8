#!/usr/bin/env python3
"""Checks every row of the results cache's cross-boot table against the real driver image,
through bootsim's --json output only, as any script of a user could.

usage: check-bootsim-table.py BOOTSIM IMAGE
Each row runs in a fresh store: the boots that set the row's situation up, then the boot under
test, whose JSON line is checked. Prints one line a row and "N passed, N failed".
"""
import json
import os
import subprocess
import sys
import tempfile

FLAG_VARIABLE = "PlatformConfigurationChange"
RESULTS_VARIABLE = "HSTI_RESULTS"
OLD = "a1a2a3a4a5"
NEW = "b1b2b3"

# Each row: a name, the boots (bootsim arguments after "boot"), and what the last boot's report
# must say. "saved" is the stored results after the boot (None: absent), "stored_flag" the flag
# variable's hex after the boot.
SAVE_OLD = ["--results-hex", OLD]
ROWS = [
    ("first boot, no variables",
     [SAVE_OLD],
     dict(flag=1, handed_back=None, lock_requested=False, saved=OLD, stored_flag="00000000")),
    ("saved results, flag 0, reuse HOB enabled",
     [SAVE_OLD, ["--results-hex", NEW]],
     dict(flag=0, handed_back=OLD, lock_requested=True, locked=True, saved=OLD,
          stored_flag="00000000")),
    ("saved results, flag 0, reuse HOB with ReuseEnabled 0",
     [SAVE_OLD, ["--results-hex", NEW, "--reuse", "off"]],
     dict(flag=0, handed_back=None, lock_requested=False, saved=OLD, stored_flag="00000000")),
    ("saved results, flag 0, no reuse HOB",
     [SAVE_OLD, ["--results-hex", NEW, "--reuse", "absent"]],
     dict(flag=0, handed_back=None, lock_requested=False, saved=OLD, stored_flag="00000000")),
    ("configuration changed during the previous boot",
     [SAVE_OLD, ["--results-hex", OLD, "--config-change", "after-load"], ["--results-hex", NEW]],
     dict(flag=2, handed_back=None, lock_requested=False, saved=NEW, stored_flag="00000000")),
    ("configuration change installed before the driver loads",
     [SAVE_OLD, ["--results-hex", NEW, "--config-change", "before-load"]],
     dict(flag=2, handed_back=None, lock_requested=False, saved=NEW, stored_flag="00000000")),
    ("lock protocol absent: the hand-back still happens",
     [SAVE_OLD, ["--results-hex", NEW, "--no-lock-protocol"]],
     dict(flag=0, handed_back=OLD, lock_requested=False, locked=False, saved=OLD,
          stored_flag="00000000")),
    ("saved results, flag 0, no HOB list published",
     [SAVE_OLD, ["--results-hex", NEW, "--no-hob-list"]],
     dict(flag=0, handed_back=None, lock_requested=False, saved=OLD, stored_flag="00000000")),
    ("first boot, a published blob of no bytes: nothing is saved",
     [["--results-hex", ""]],
     dict(flag=1, handed_back=None, lock_requested=False, saved=None, stored_flag=None)),
    ("results ready before load on a first boot: nothing is saved",
     [["--results-hex", OLD, "--results-ready", "before-load"]],
     dict(flag=1, handed_back=None, lock_requested=False, saved=None, stored_flag=None)),
]


def stored(report, name):
    for variable in report["variables"]:
        if variable["name"] == name:
            return variable["hex"]
    return None


def run_row(bootsim, image, boots):
    with tempfile.TemporaryDirectory() as folder:
        command = [bootsim, "--image", image, "--nvram", os.path.join(folder, "store.json"),
                   "--json"]
        for boot in boots:
            command += ["boot"] + boot
        done = subprocess.run(command, capture_output=True, text=True, check=False)
        if done.returncode != 0:
            raise AssertionError(f"bootsim exited {done.returncode}: {done.stderr.strip()}")
        reports = [json.loads(line) for line in done.stdout.splitlines()]
    if [report["boot"] for report in reports] != list(range(1, len(boots) + 1)):
        raise AssertionError("expected one JSON line a boot, numbered from 1")
    return reports[-1]


def check(report, expected):
    actual = dict(
        flag=report["flag"],
        handed_back=report["handed_back_hex"] if report["handed_back"] else None,
        lock_requested=report["lock_requested"],
        locked=report["locked"],
        saved=stored(report, RESULTS_VARIABLE),
        stored_flag=stored(report, FLAG_VARIABLE),
    )
    expected = dict(expected)
    expected.setdefault("locked", False)
    wrong = [f"{key} is {actual[key]!r}, expected {value!r}"
             for key, value in expected.items() if actual[key] != value]
    if report["entry_status"] != "EFI_SUCCESS":
        wrong.append(f"entry status {report['entry_status']}")
    if report["violations"]:
        wrong.append(f"violations {report['violations']}")
    if wrong:
        raise AssertionError("; ".join(wrong))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    bootsim, image = sys.argv[1], sys.argv[2]
    if not os.path.isfile(image):
        sys.exit(f"the driver image {image} is missing: build it with `make image`")
    passed = failed = 0
    for name, boots, expected in ROWS:
        try:
            check(run_row(bootsim, image, boots), expected)
            print(f"ok      {name}")
            passed += 1
        except AssertionError as error:
            print(f"FAILED  {name}: {error}")
            failed += 1
    print(f"{passed} passed, {failed} failed")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
