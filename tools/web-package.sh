#!/usr/bin/env bash
# Lays out the folder quorvana-server serves at /play from a browser build: every file but the
# page, its manifest and its service worker gets the first 12 hex digits of its SHA-256 in its
# name (cached for a year; a new build has new names), and each text or wasm file a gzip copy
# beside it (FILE.gz) that the server sends to browsers that accept it.
# Usage: tools/web-package.sh BUILD_DIR OUT_DIR
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$1"
out="$2"
shell="$root/src/platform/web/shell"
rm -rf "$out"
mkdir -p "$out"
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT

python3 "$shell/make_icon.py" 192 "$stage/icon-192.png"
python3 "$shell/make_icon.py" 512 "$stage/icon-512.png"
cp "$build/quorvana.js" "$build/quorvana.wasm" "$shell/play.js" "$shell/vault.js" "$stage/"

declare -A named
for file in quorvana.js quorvana.wasm play.js vault.js icon-192.png icon-512.png; do
  hash="$(sha256sum "$stage/$file" | cut -c1-12)"
  name="${file%.*}.$hash.${file##*.}"
  cp "$stage/$file" "$out/$name"
  named[$file]="$name"
done
build_id="$(cat "$out"/* | sha256sum | cut -c1-12)"

fill() {
  sed -e "s|@GAME_JS@|${named[quorvana.js]}|g" -e "s|@GAME_WASM@|${named[quorvana.wasm]}|g" \
      -e "s|@PLAY_JS@|${named[play.js]}|g" -e "s|@VAULT_JS@|${named[vault.js]}|g" \
      -e "s|@ICON_192@|${named[icon-192.png]}|g" -e "s|@ICON_512@|${named[icon-512.png]}|g" \
      -e "s|@BUILD@|$build_id|g" "$1"
}
fill "$shell/index.html" > "$out/index.html"
fill "$shell/manifest.webmanifest" > "$out/manifest.webmanifest"
list="$(cd "$out" && ls | grep -v '^index.html$' | sed 's/.*/"&"/' | paste -sd, -)"
fill "$shell/sw.js" | sed "s|@FILES@|[$list]|" > "$out/sw.js"

for file in "$out"/*; do
  case "$file" in
    *.js|*.wasm|*.html|*.webmanifest) gzip -9 -n -k "$file" ;;
  esac
done
