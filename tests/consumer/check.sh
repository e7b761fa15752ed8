#!/usr/bin/env bash
# Builds the consumer project against an installed prefix and checks what it built:
#
#   - path-round-trip, built by CMake from the package's host targets and once more by the
#     compiler alone from the pkg-config files, turns path texts into the bytes the layouts give
#     and back into the same texts, and refuses a broken text;
#   - FormatPathDxe.efi, built twice by CMake from the package's UEFI targets, passes the
#     project's image check (PE32+, x86-64, boot-service driver, relocations, no imports,
#     optimised, the same bytes from both builds), and, run by the installed bootsim, stores the
#     path text it formats and frees every block it took.
#
#   tests/consumer/check.sh PREFIX
#
# PREFIX is where `make install PREFIX=...` put the project, or the usr/ of an unpacked package.
# Prints one line a check and exits non-zero on the first failure.
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: tests/consumer/check.sh PREFIX" >&2; exit 2; }
prefix=$(realpath "$1")
consumer=$(realpath "$(dirname "$0")")
source_dir=$(realpath "$consumer/../..")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/results-cache-consumer.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "consumer: $1" >&2; exit 1; }

# Path texts and the bytes their node layouts give, written out by hand from the layouts:
# PciRoot is ACPI 02 01, Length 12, HID PNP0A03 (d041030a), UID; Pci is 01 01, Length 6, function
# then device; NVMe is 03 17, Length 16, the namespace, then the EUI-64's bytes last first; the end
# of the path is 7f ff 04 00.
cases=(
  'PciRoot(0x0)/Pci(0x1F,0x2)'
  02010c00d041030a0000000001010600021f7fff0400
  'PciRoot(0x0)/Pci(0x1D,0x0)/Pci(0x0,0x0)/NVMe(0x1,00-25-38-5B-91-B0-4F-21)'
  02010c00d041030a0000000001010600001d0101060000000317100001000000214fb0915b3825007fff0400
)

round_trips() {
  local program=$1 what=$2 index output
  for ((index = 0; index < ${#cases[@]}; index += 2)); do
    output=$("$program" "${cases[index]}") || fail "$what: ${cases[index]} was refused"
    [ "$output" = "${cases[index + 1]}"$'\n'"${cases[index]}" ] ||
      fail "$what: ${cases[index]} gave \"$output\", not ${cases[index + 1]} and the text again"
  done
  if "$program" 'PciRoot(0x0)/Pci(0x1F' >/dev/null 2>&1; then
    fail "$what: a text with an unclosed \"(\" was not refused"
  fi
  echo "consumer: $what: $((${#cases[@]} / 2)) paths to bytes and back, a broken text refused"
}

cmake -S "$consumer" -B "$scratch/host" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >"$scratch/log" 2>&1 ||
  { cat "$scratch/log" >&2; fail "the host project does not configure against $prefix"; }
cmake --build "$scratch/host" >"$scratch/log" 2>&1 ||
  { cat "$scratch/log" >&2; fail "the host project does not build against $prefix"; }
round_trips "$scratch/host/path-round-trip" "path-round-trip (CMake package)"

libdir=$(dirname "$(find "$prefix" -name results-cache-devicepath.pc -print -quit)")
[ -d "$libdir" ] || fail "no results-cache-devicepath.pc under $prefix"
# shellcheck disable=SC2046 # the flags are words
c++ -std=c++20 -o "$scratch/path-round-trip-pc" "$consumer/host/PathRoundTrip.cpp" \
  $(PKG_CONFIG_PATH="$libdir" pkg-config --cflags --libs results-cache-devicepath) ||
  fail "path-round-trip does not build from the pkg-config files"
round_trips "$scratch/path-round-trip-pc" "path-round-trip (pkg-config)"

for tree in uefi uefi-second; do
  cmake -S "$consumer" -B "$scratch/$tree" -G Ninja --toolchain "$consumer/uefi-x86_64.cmake" \
    -DCMAKE_PREFIX_PATH="$prefix" >"$scratch/log" 2>&1 ||
    { cat "$scratch/log" >&2; fail "the UEFI project does not configure against $prefix"; }
  cmake --build "$scratch/$tree" >"$scratch/log" 2>&1 ||
    { cat "$scratch/log" >&2; fail "the UEFI project does not build against $prefix"; }
done
image=$scratch/uefi/FormatPathDxe.efi
# The project's own image check, with a budget of the consumer's: the driver's budget is the
# driver's.
mkdir -p "$scratch/check/scripts" "$scratch/check/cmake"
cp "$source_dir/scripts/check-image.sh" "$scratch/check/scripts/"
echo 65536 >"$scratch/check/cmake/image-budget.txt"
if ! checked=$(bash "$scratch/check/scripts/check-image.sh" "$image" \
  "$scratch/uefi-second/FormatPathDxe.efi"); then
  fail "FormatPathDxe.efi fails the image check: $checked"
fi
echo "consumer: $checked"

expected='Boot path PciRoot(0x0)/Pci(0x1D,0x0)/Pci(0x0,0x0)/NVMe(0x1,00-25-38-5B-91-B0-4F-21) (44 bytes)'
"$prefix/bin/bootsim" --image "$image" --nvram "$scratch/store.json" --json boot >"$scratch/boot.json" ||
  fail "bootsim could not run FormatPathDxe.efi"
python3 - "$scratch/boot.json" "$expected" <<'EOF' || fail "FormatPathDxe.efi did not do its work"
import json, sys
report = json.loads(open(sys.argv[1]).read())
writes = report["writes"]
problems = []
if report["entry_status"] != "EFI_SUCCESS":
    problems.append("its entry returned " + report["entry_status"])
if [w["name"] for w in writes] != ["FormattedPath"]:
    problems.append("it wrote %s, not FormattedPath alone" % [w["name"] for w in writes])
elif bytes.fromhex(writes[0]["hex"]).decode("utf-16-le") != sys.argv[2]:
    problems.append("it stored %r" % bytes.fromhex(writes[0]["hex"]).decode("utf-16-le"))
if report["live_pool_blocks"] != 0:
    problems.append("it left %d pool blocks" % report["live_pool_blocks"])
for problem in problems:
    print("consumer: FormatPathDxe.efi: " + problem, file=sys.stderr)
sys.exit(1 if problems else 0)
EOF
echo "consumer: FormatPathDxe.efi run by $prefix/bin/bootsim: stored \"$expected\", no block left"
