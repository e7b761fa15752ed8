#!/usr/bin/env python3
"""Checks every row of the results cache's cross-boot table against the real driver image,
through bootsim's --json output only, as any script of a user could.

usage: check-bootsim-table.py BOOTSIM IMAGE
Each row runs in a fresh store: the boots that set the row's situation up, then the boot under
test, whose JSON line is checked. Between boots a row may plant variables in the store file, as
code in the OS could: with attributes of its own (runtime access), any size and any bytes.
Prints one line a row and "N passed, N failed".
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

# Each row: a name, the boots (bootsim arguments after "boot", or a Plant of variables in the store
# before the next boot), and what the last boot's report must say. "saved" is the stored results
# after the boot (None: absent), "stored_flag" the flag variable's hex after the boot. "flag" is
# left out where bootsim's reading of the flag is not the driver's: the driver takes a flag of
# other attributes or another size as unknown.
SAVE_OLD = ["--results-hex", OLD]
FLAG_GUID = "E3CACF62-3062-4E1D-978E-46807AB9747D"
RESULTS_GUID = "8732B833-5367-422C-A77D-99E5B51039A8"
# Non-volatile, boot-service and runtime access: what code in the OS can create.
OS_ATTRIBUTES = 7


class Plant:
    """Variables put into the store file (replacing any of the same name), and names removed."""

    def __init__(self, flag=None, results=None, remove=()):
        self.variables = []
        if results is not None:
            self.variables.append(dict(name=RESULTS_VARIABLE, guid=RESULTS_GUID,
                                       attributes=OS_ATTRIBUTES, hex=results))
        if flag is not None:
            self.variables.append(dict(name=FLAG_VARIABLE, guid=FLAG_GUID,
                                       attributes=OS_ATTRIBUTES, hex=flag))
        self.remove = set(remove) | {variable["name"] for variable in self.variables}

    def apply(self, path):
        store = json.load(open(path)) if os.path.getsize(path) else {"variables": []}
        store["variables"] = [v for v in store["variables"] if v["name"] not in self.remove]
        store["variables"] += self.variables
        json.dump(store, open(path, "w"))


PLANTED = Plant(flag="00000000", results="deadbeef")
CHANGE_AFTER_LOAD = ["--config-change", "after-load"]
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
    # Variables the OS planted while both were absent, then two boots with a change after load:
    # nothing planted is handed back or locked, and the driver's own writes replace them.
    ("planted results and flag: the first boot saves its own",
     [PLANTED, SAVE_OLD + CHANGE_AFTER_LOAD],
     dict(flag=1, handed_back=None, lock_requested=False, saved=OLD, stored_flag="02000000")),
    ("planted results and flag: the second boot takes fresh results",
     [PLANTED, SAVE_OLD + CHANGE_AFTER_LOAD, ["--results-hex", NEW] + CHANGE_AFTER_LOAD],
     dict(flag=2, handed_back=None, lock_requested=False, saved=NEW, stored_flag="02000000")),
    ("planted results and flag: the third boot saves and says current",
     [PLANTED, SAVE_OLD + CHANGE_AFTER_LOAD, ["--results-hex", NEW] + CHANGE_AFTER_LOAD,
      ["--results-hex", NEW]],
     dict(flag=2, handed_back=None, lock_requested=False, saved=NEW, stored_flag="00000000")),
    ("saved results, a planted flag of four zero bytes in place of the flag: no hand-back",
     [SAVE_OLD, Plant(flag="00000000"), ["--results-hex", NEW]],
     dict(flag=1, handed_back=None, lock_requested=False, saved=NEW, stored_flag="00000000")),
    ("saved results, a planted one-byte flag 00: no hand-back",
     [SAVE_OLD, Plant(flag="00"), ["--results-hex", NEW]],
     dict(flag=1, handed_back=None, lock_requested=False, saved=NEW, stored_flag="00000000")),
    ("a change recorded, then planted results: the save replaces them",
     [["--config-change", "after-load", "--results-ready", "never"], Plant(results="deadbeef"),
      ["--results-hex", NEW]],
     dict(flag=2, handed_back=None, lock_requested=False, saved=NEW, stored_flag="00000000")),
    # A change in a boot that hands back, with one firmware call failing: the change is never
    # lost, and the next boot takes fresh results.
    ("a change while its event could not be created: the next boot takes fresh results",
     [SAVE_OLD, ["--results-hex", OLD, "--fail", "CreateEvent:2"] + CHANGE_AFTER_LOAD,
      ["--results-hex", NEW]],
     dict(flag=2, handed_back=None, lock_requested=False, saved=NEW, stored_flag="00000000")),
    ("a change while its registration failed: the next boot takes fresh results",
     [SAVE_OLD, ["--results-hex", OLD, "--fail", "RegisterProtocolNotify:2"] + CHANGE_AFTER_LOAD,
      ["--results-hex", NEW]],
     dict(flag=2, handed_back=None, lock_requested=False, saved=NEW, stored_flag="00000000")),
    ("a change before load whose first run failed: the next boot takes fresh results",
     [SAVE_OLD, ["--results-hex", NEW, "--fail", "SignalEvent:2", "--config-change", "before-load"],
      ["--results-hex", NEW]],
     dict(flag=2, handed_back=None, lock_requested=False, saved=NEW, stored_flag="00000000")),
    ("a change whose 2 could not be written: the next boot takes fresh results",
     [SAVE_OLD, ["--results-hex", OLD, "--fail", "SetVariable=EFI_OUT_OF_RESOURCES"]
      + CHANGE_AFTER_LOAD, ["--results-hex", NEW]],
     dict(flag=1, handed_back=None, lock_requested=False, saved=NEW, stored_flag="00000000")),
]


def stored(report, name):
    for variable in report["variables"]:
        if variable["name"] == name:
            return variable["hex"]
    return None


def run_boots(bootsim, image, store, boots):
    command = [bootsim, "--image", image, "--nvram", store, "--json"]
    for boot in boots:
        command += ["boot"] + boot
    done = subprocess.run(command, capture_output=True, text=True, check=False)
    if done.returncode != 0:
        raise AssertionError(f"bootsim exited {done.returncode}: {done.stderr.strip()}")
    reports = [json.loads(line) for line in done.stdout.splitlines()]
    if [report["boot"] for report in reports] != list(range(1, len(boots) + 1)):
        raise AssertionError("expected one JSON line a boot, numbered from 1")
    return reports


def run_row(bootsim, image, steps):
    """Runs each stretch of boots between plants as one bootsim run over the row's store; returns
    the last boot's report, after checking that no boot handed back planted bytes."""
    reports, boots = [], []
    with tempfile.TemporaryDirectory() as folder:
        store = os.path.join(folder, "store.json")
        open(store, "w").close()
        planted = set()
        for step in steps + [None]:
            if isinstance(step, list):
                boots.append(step)
                continue
            if boots:
                reports += run_boots(bootsim, image, store, boots)
                boots = []
            if step is not None:
                step.apply(store)
                planted |= {v["hex"] for v in step.variables if v["name"] == RESULTS_VARIABLE}
    for report in reports:
        if report["handed_back"] and report["handed_back_hex"] in planted:
            raise AssertionError(f"boot handed back planted bytes {report['handed_back_hex']}")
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
