#!/usr/bin/env bash
# Placeholder until the boot simulation report exists.
set -euo pipefail
./build/host/bin/demo
