#!/usr/bin/env bash
# The results cache over four boots of one platform, run from the real driver image by bootsim
# with a variable store in a new temporary folder: the first boot saves the results, the next
# hands them back and locks the variable, a configuration change is signalled, and the boot after
# it saves fresh results. The store is kept afterwards, and its path printed, so that it can be
# inspected or carried into further boots. Run by `make demo` after the tools and the image.
set -euo pipefail
cd "$(dirname "$0")/.."

bootsim=build/host/bin/bootsim
image=build/efi/ResultsCacheDxe.efi
for needed in "$bootsim" "$image"; do
  [ -f "$needed" ] || { echo "demo: $needed is missing: run \`make demo\`" >&2; exit 1; }
done
folder=$(mktemp -d "${TMPDIR:-/tmp}/results-cache-demo.XXXXXX")
store=$folder/nvram.json

first=4853544901000000aabbccdd
fresh=4853544902000000eeff0011
cat <<STORY
Results cache driver image: $image ($(stat -c %s "$image") bytes)
Variable store: $store (none yet)

  boot 1  no variables yet: the producer publishes results $first, the driver saves them
  boot 2  nothing changed: the saved results are handed back and HSTI_RESULTS is locked
  boot 3  the configuration changes during this boot: the flag variable becomes 2
  boot 4  the saved results are stale: the producer's fresh results $fresh are saved

\$ bootsim --image $image --nvram $store \\
    boot --results-hex $first \\
    boot --results-hex $first \\
    boot --results-hex $first --config-change after-load \\
    boot --results-hex $fresh

STORY
"$bootsim" --image "$image" --nvram "$store" \
  boot --results-hex "$first" \
  boot --results-hex "$first" \
  boot --results-hex "$first" --config-change after-load \
  boot --results-hex "$fresh"
printf 'The store file after the four boots:\n\n'
cat "$store"
cat <<KEPT

The store is kept at $store
Carry it into another boot with
  $bootsim --image $image --nvram $store boot --results-hex $fresh
or try one and leave the store as it is with
  $bootsim --image $image --nvram $store --dry-run boot --config-change before-load
KEPT
