#!/usr/bin/env python3
"""Runs every fuzz target of the sanitizer build at once, each for the same number of seconds,
and prints one table row a target: executions, executions a second, the coverage the run added
and any crash with its reproducer.

    fuzz.py SECONDS BIN_DIR SEEDS_DIR WORK_DIR [TARGET ...]

Every file BIN_DIR/fuzz_<name> is a target, bar fuzz_tests (the tests of fuzz/'s own helpers);
the TARGETs given (names without fuzz_) run alone, otherwise all of them do;
SEEDS_DIR/<name>/ holds its seeds, if any. Each run starts from an empty scratch corpus
WORK_DIR/<name>/corpus in front of the seeds, because libFuzzer writes the inputs it finds into the first corpus folder it is given; the seeds stay as they are.
Reproducers and the run's log go to WORK_DIR/<name>/. The exit status is 1 when any target
crashed, hung, ran out of memory or stopped for any other reason before its time was up.
"""
import os
import re
import shutil
import subprocess
import sys
import time

# An input that takes longer than this is reported as a hang.
TIMEOUT_SECONDS = 25

# Options of one target. Past 1 KiB, a single node only lengthens its strings and data, and a
# path text only repeats nodes: the corpora of runs capped at 512, 1,024, 2,048 and libFuzzer's
# 4,096 bytes, replayed through a coverage build, reach the same lines of the library. At 1,024
# bytes the node target runs twice as many inputs a second, and the text target, once its inputs
# have grown, two and a half times as many.
# The image's differential target takes the same inputs (a byte or two more) through the same
# library, twice: the same cap holds.
TARGET_OPTIONS = {"devpath_node": ["-max_len=1024"], "devpath_text": ["-max_len=1024"],
                  "image_library": ["-max_len=1024"]}

# The sanitizer's settings of one target, on top of the environment's. The driver scenario
# target allocates on every firmware call of some forty boots a run, and recording the
# allocation stack of each cost it a sixth of its speed: a crash found keeps its reproducer,
# and run by hand it shows every stack.
TARGET_ENVIRONMENT = {"driver_scenario": {"ASAN_OPTIONS": "malloc_context_size=0"}}


def start(name, binary, seeds, work, seconds):
    shutil.rmtree(work, ignore_errors=True)
    corpus = os.path.join(work, "corpus")
    os.makedirs(corpus)
    command = [binary, "-max_total_time=%d" % seconds, "-print_final_stats=1",
               "-timeout=%d" % TIMEOUT_SECONDS, "-artifact_prefix=" + work + "/"]
    command += TARGET_OPTIONS.get(name, []) + [corpus]
    if os.path.isdir(seeds):
        command.append(seeds)
    log = open(os.path.join(work, "log"), "w")
    environment = dict(os.environ)
    for key, value in TARGET_ENVIRONMENT.get(name, {}).items():
        environment[key] = ":".join(filter(None, [environment.get(key), value]))
    return subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT, cwd=work,
                            env=environment)


def last(pattern, text, default=None):
    found = re.findall(pattern, text, re.MULTILINE)
    return found[-1] if found else default


def summary(name, work, status):
    text = open(os.path.join(work, "log"), errors="replace").read()
    executions = last(r"^stat::number_of_executed_units:\s*(\d+)", text) or last(r"^#(\d+)\s", text, "0")
    rate = last(r"^stat::average_exec_per_sec:\s*(\d+)", text) or last(r"exec/s: (\d+)", text, "0")
    start_cov = last(r"^#\d+\s+INITED cov: (\d+)", text)
    end_cov = last(r"^#\d+\s+(?:DONE|NEW|REDUCE|pulse)\s+cov: (\d+)", text, start_cov)
    new_edges = "+%d" % (int(end_cov) - int(start_cov)) if start_cov and end_cov else "?"
    new_inputs = last(r"^stat::new_units_added:\s*(\d+)", text, "?")
    reproducer = last(r"Test unit written to (\S+)", text)
    if status == 0 and reproducer is None:
        return [name, executions, rate, new_edges, new_inputs, "clean"], True
    # What went wrong, in the words of the first to notice: a harness, the sanitizers, libFuzzer.
    reason = None
    for pattern in (r"^((?:driver scenario|store file|aborting pool|image library): .*)$", r"^.*(runtime error: .*)$",
                    r"^==\d+==\s*(ERROR: .*)$", r"^(ALARM: .*)$", r"^(SUMMARY: .*)$"):
        found = re.search(pattern, text, re.MULTILINE)
        if found:
            reason = found.group(1)
            break
    reason = reason or "exit status %d" % status
    if len(reason) > 100:
        reason = reason[:97] + "..."
    result = "FAILED: " + reason.strip()
    if reproducer:
        result += "; reproducer " + reproducer
    return [name, executions, rate, new_edges, new_inputs, result], False


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    seconds = int(sys.argv[1])
    bin_dir, seeds_dir, work_dir = (os.path.abspath(path) for path in sys.argv[2:5])
    targets = sorted(f[len("fuzz_"):] for f in os.listdir(bin_dir)
                     if f.startswith("fuzz_") and f != "fuzz_tests"
                     and os.access(os.path.join(bin_dir, f), os.X_OK))
    if not targets:
        sys.exit("fuzz: no fuzz_* programs in %s: build them with `make host-asan`" % bin_dir)
    chosen = sys.argv[5:]
    unknown = [name for name in chosen if name not in targets]
    if unknown:
        sys.exit("fuzz: no target %s in %s (the targets: %s)"
                 % (", ".join(unknown), bin_dir, ", ".join(targets)))
    targets = chosen or targets
    print("fuzz: %d targets for %d seconds each, all at once: %s" % (len(targets), seconds, ", ".join(targets)))
    began = time.time()
    runs = {name: start(name, os.path.join(bin_dir, "fuzz_" + name), os.path.join(seeds_dir, name),
                        os.path.join(work_dir, name), seconds) for name in targets}
    rows, clean = [], True
    for name in targets:
        row, ok = summary(name, os.path.join(work_dir, name), runs[name].wait())
        rows.append(row)
        clean = clean and ok
    header = ["target", "executions", "exec/s", "new coverage", "new inputs", "result"]
    widths = [max(len(str(row[i])) for row in rows + [header]) for i in range(5)]
    for row in [header] + rows:
        cells = [str(row[0]).ljust(widths[0])] + [str(row[i]).rjust(widths[i]) for i in range(1, 5)]
        print("  ".join(cells + [str(row[5])]))
    print("fuzz: %s after %d seconds; new inputs are in %s/<target>/corpus"
          % ("clean" if clean else "FAILED", time.time() - began, work_dir))
    sys.exit(0 if clean else 1)


main()
