#!/usr/bin/env bash
# scripts/install.sh into a home folder of its own that already holds some of
# the user's things: everything lands where hosts and desktops look, a second
# run is harmless, and --uninstall leaves the folder exactly as it was.
#   InstallIntoAHomeFolder.sh <build folder>
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
export KORVELLE_BUILD_DIR="$1"
export HOME="$(mktemp -d)"
trap 'rm -rf "$HOME"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The user's own things, which must survive both directions.
mkdir -p "$HOME/.local/bin" "$HOME/.lv2/SomeoneElse.lv2"
echo "#!/bin/sh" > "$HOME/.local/bin/their-tool"
echo "theirs" > "$HOME/.lv2/SomeoneElse.lv2/manifest.ttl"
snapshot() { (cd "$HOME" && find . -printf '%p %s %m\n' | sort); }
before="$(snapshot)"

"$root/scripts/install.sh"
"$root/scripts/install.sh" # twice: harmless

for f in .vst3/Korvelle.vst3/Contents/"$(uname -m)"-linux/Korvelle.so .lv2/Korvelle.lv2/manifest.ttl \
         .lv2/Korvelle.lv2/dsp.ttl .lv2/Korvelle.lv2/libKorvelle.so .local/bin/korvelle .local/bin/korvelle-render \
         .local/share/applications/korvelle.desktop .local/share/icons/hicolor/scalable/apps/korvelle.svg \
         .local/share/doc/korvelle/LICENSE .local/share/doc/korvelle/THIRD-PARTY.md; do
  [ -s "$HOME/$f" ] || fail "missing $f"
done
[ -x "$HOME/.local/bin/korvelle" ] || fail "the standalone program is not executable"
"$HOME/.local/bin/korvelle-render" --version | grep -q '^korvelle-render ' || fail "the installed renderer does not run"
"$HOME/.local/bin/korvelle-render" --version | grep -q 'GPL-3.0-or-later' || fail "the installed renderer does not name its licence"
desktop-file-validate "$HOME/.local/share/applications/korvelle.desktop" || fail "desktop entry"
grep -q "^Exec=\"$HOME/.local/bin/korvelle\"$" "$HOME/.local/share/applications/korvelle.desktop" || fail "desktop entry starts something else"
lv2ls | grep -qx 'urn:tessmoor:korvelle' || fail "LV2 hosts do not find the installed bundle in ~/.lv2"
[ -f "$HOME/.local/bin/their-tool" ] && [ -f "$HOME/.lv2/SomeoneElse.lv2/manifest.ttl" ] || fail "the user's files were touched"

"$root/scripts/install.sh" --uninstall
after="$(snapshot)"
if [ "$before" != "$after" ]; then
  diff <(echo "$before") <(echo "$after") >&2 || true
  fail "--uninstall did not leave the home folder as it was"
fi
"$root/scripts/install.sh" --uninstall # nothing left to remove: still fine
echo "install and uninstall: ok"
