#!/usr/bin/env bash
# Checks the driver image: PE32+, x86-64, an EFI boot-service driver (subsystem 11), base
# relocations present, no import table; every section on pages of its own and none writable and
# executable, NX_COMPAT and DYNAMIC_BASE set; code for general registers only; built with
# optimisation; byte for byte the same as a second, independent build of the same sources; and
# no larger than the budget in cmake/image-budget.txt, which only ever goes down. Prints one line
# and exits non-zero on a failure.
#
#   check-image.sh [IMAGE [SECOND_IMAGE]]
#
# IMAGE defaults to build/efi/ResultsCacheDxe.efi and SECOND_IMAGE to the image of the second
# build tree, build/efi-second/ResultsCacheDxe.efi (`make image-check` builds both). The build
# tree that IMAGE lies in must hold its compile_commands.json.
set -euo pipefail
image=${1:-build/efi/ResultsCacheDxe.efi}
second=${2:-build/efi-second/ResultsCacheDxe.efi}
readobj=$(command -v llvm-readobj || command -v llvm-readobj-14)
objdump=$(command -v llvm-objdump || command -v llvm-objdump-14)
fail() { echo "image check: $image: $1"; exit 1; }
[ -f "$image" ] || { echo "image check: $image is missing"; exit 1; }

headers=$("$readobj" --file-headers "$image")
grep -q 'Magic: 0x20B' <<<"$headers" || fail "not PE32+"
grep -q 'Machine: IMAGE_FILE_MACHINE_AMD64' <<<"$headers" || fail "machine is not x86-64"
grep -q 'Subsystem: IMAGE_SUBSYSTEM_EFI_BOOT_SERVICE_DRIVER (0xB)' <<<"$headers" ||
  fail "subsystem is not 11 (EFI boot-service driver)"
relocation_size=$(awk '/BaseRelocationTableSize:/ {print $2}' <<<"$headers")
[ -n "$relocation_size" ] && [ "$((relocation_size))" -gt 0 ] || fail "no base relocations"
relocations=$("$readobj" --coff-basereloc "$image" | grep -c 'Type: DIR64' || true)
[ "$relocations" -gt 0 ] || fail "no DIR64 base relocations"
import_size=$(awk '/ImportTableSize:/ {print $2}' <<<"$headers")
[ "$((import_size))" -eq 0 ] || fail "has an import table"

# Memory protection: a firmware that maps an image with page permissions needs every section to
# start on a page of its own and none to be both writable and executable, and reads NX_COMPAT
# to know it may; DYNAMIC_BASE says the image may be loaded wherever its relocations allow.
grep -q 'IMAGE_DLL_CHARACTERISTICS_DYNAMIC_BASE' <<<"$headers" || fail "DYNAMIC_BASE is not set"
grep -q 'IMAGE_DLL_CHARACTERISTICS_NX_COMPAT' <<<"$headers" || fail "NX_COMPAT is not set"
alignment=$(awk '/SectionAlignment:/ {print $2}' <<<"$headers")
[ "$((alignment % 4096))" -eq 0 ] && [ "$((alignment))" -gt 0 ] ||
  fail "sections are aligned to $alignment bytes, not to 4096-byte pages"
unprotected=$("$readobj" --sections "$image" | awk '
  function verdict() {
    if (name == "") return
    if (address !~ /000$/) { printf "section %s starts at %s, not on a page\n", name, address }
    if (writable && executable) { printf "section %s is both writable and executable\n", name }
  }
  /^ *Section \{/ { verdict(); name = ""; writable = executable = 0 }
  /^ *Name:/ { name = $2 }
  /^ *VirtualAddress:/ { address = $2 }
  /IMAGE_SCN_MEM_WRITE/ { writable = 1 }
  /IMAGE_SCN_MEM_EXECUTE/ { executable = 1 }
  END { verdict() }' | head -n 1)
[ -z "$unprotected" ] || fail "$unprotected"

# General registers only: a firmware may run drivers without the floating-point and vector
# state set up, so no instruction may name an xmm, ymm or zmm register, an AVX-512 mask, an x87
# or MMX register, or be an x87 or MMX instruction or an SSE or AVX control one. The image is
# built without jump tables, so its code holds nothing but code and decodes from end to end.
floating=$("$objdump" -d --no-show-raw-insn "$image" |
  grep -m 1 -E '^ *[0-9a-f]+:[[:space:]]+(f[a-z0-9]*|emms|v?ldmxcsr|v?stmxcsr|vzeroupper|vzeroall)([[:space:]]|$)|^ *[0-9a-f]+:.*%([xyz]mm[0-9]+|k[0-7]|st|mm[0-7])([^0-9a-z]|$)' ||
  true)
[ -z "$floating" ] ||
  fail "uses floating-point or vector registers: $(sed -E 's/^ *//; s/[[:space:]]+/ /g' <<<"$floating")"

# Optimisation, from the build: the last -O of every compile line decides, and none may be
# missing or -O0. A build tree without its compile commands cannot show how it was built.
commands=$(dirname "$image")/compile_commands.json
[ -f "$commands" ] || fail "no $commands to show the compile flags"
unoptimised=$(python3 - "$commands" <<'EOF'
import json, shlex, sys
entries = json.load(open(sys.argv[1]))
if not entries:
    print("no compile commands")
for entry in entries:
    words = entry.get("arguments") or shlex.split(entry["command"])
    levels = [word for word in words if word.startswith("-O")]
    if not levels or levels[-1] in ("-O0", "-O"):
        print(entry["file"].rsplit("/", 1)[-1], levels[-1] if levels else "no -O")
        break
EOF
)
[ -z "$unoptimised" ] || fail "compiled without optimisation: $unoptimised"

# Optimisation, from the image: unoptimised code keeps every value in a stack slot, so a third
# or more of its instructions address the stack; optimised code keeps that share near 5%.
instructions=$("$objdump" -d --no-show-raw-insn "$image" | grep -E '^ *[0-9a-f]+:' || true)
total=$(grep -c . <<<"$instructions" || true)
stack=$(grep -c '(%rsp)' <<<"$instructions" || true)
[ "$total" -gt 100 ] || fail "no code to disassemble ($total instructions)"
share=$((stack * 100 / total))
[ "$share" -lt 20 ] ||
  fail "looks unoptimised: $share% of its $total instructions address the stack (optimised: about 5%)"

# Reproducibility: a second build of the same sources gives the same bytes.
[ -f "$second" ] || fail "no second build $second to compare with (run \`make image-check\`)"
[ "$(realpath "$image")" != "$(realpath "$second")" ] || fail "compared with itself"
if ! difference=$(cmp "$image" "$second" 2>&1); then
  fail "not reproducible: ${difference:-differs from $second}"
fi

# The budget: the image may shrink, never grow past it.
budget_file=$(dirname "$0")/../cmake/image-budget.txt
[ -f "$budget_file" ] || fail "no budget file $budget_file"
budget=$(tr -d '[:space:]' <"$budget_file")
[[ "$budget" =~ ^[0-9]+$ ]] || fail "the budget in $budget_file is not a byte count"
size=$(stat -c %s "$image")
[ "$size" -le "$budget" ] || fail "$size bytes, over the budget of $budget bytes (cmake/image-budget.txt)"

echo "image check: $image ok: PE32+, x86-64, subsystem 11, $relocations relocations, no imports," \
  "page-aligned sections none writable and executable, NX_COMPAT, DYNAMIC_BASE, general registers only," \
  "optimised ($share% stack traffic), reproducible, $size bytes (budget $budget)"
