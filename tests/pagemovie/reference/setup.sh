#!/usr/bin/env bash
# Installs the reference player for page movies (@ruffle-rs/ruffle) and the
# browser driver (playwright-core, which drives Debian's chromium) at fixed
# versions into a folder of the build tree, plus npm packages that ship
# ".swf" files of their own (code, not pictures) for the loading test.
# Usage: setup.sh [target folder], default <repo>/build/pagemovie-reference.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../../.." && pwd)"
target="${1:-$repo/build/pagemovie-reference}"
mkdir -p "$target"
cp "$here/package.json" "$target/package.json"
cd "$target"
if [ -f node_modules/.installed-ok ] && cmp -s package.json node_modules/.installed-package.json; then
  exit 0
fi
npm install --no-audit --no-fund --ignore-scripts --loglevel=error
cp package.json node_modules/.installed-package.json
touch node_modules/.installed-ok
