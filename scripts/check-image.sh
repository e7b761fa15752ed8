#!/usr/bin/env bash
# Checks the driver image's headers: PE32+, x86-64, an EFI boot-service driver (subsystem 11),
# base relocations present, no import table. Prints one line and exits non-zero on a failure.
set -euo pipefail
image=${1:-build/efi/ResultsCacheDxe.efi}
readobj=$(command -v llvm-readobj || command -v llvm-readobj-14)
[ -f "$image" ] || { echo "image check: $image is missing"; exit 1; }
headers=$("$readobj" --file-headers "$image")
fail() { echo "image check: $image: $1"; exit 1; }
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
size=$(stat -c %s "$image")
echo "image check: $image ok: PE32+, x86-64, subsystem 11, $relocations relocations, no imports, $size bytes"
