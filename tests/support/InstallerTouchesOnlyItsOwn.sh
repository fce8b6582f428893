#!/usr/bin/env bash
# scripts/install.sh against what a user may already have: their own files
# of the same names, links to their own builds elsewhere, a changed file, an
# edited install record, an odd or missing HOME. Everything, the folders
# "outside" the home folder included, lives in one private temporary folder,
# and the installer works from a small stand-in build, so no real file is
# ever at stake and no build is needed.
#   InstallerTouchesOnlyItsOwn.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
installer="$root/scripts/install.sh"
top="$(mktemp -d)"
trap 'rm -rf -- "$top"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

fake="$top/build"
art="$fake/Korvelle_artefacts/Release"
mkdir -p "$art/VST3/Korvelle.vst3/Contents/x86_64-linux" "$art/LV2/Korvelle.lv2" "$art/Standalone" "$fake/tools"
echo "plug-in" > "$art/VST3/Korvelle.vst3/Contents/x86_64-linux/Korvelle.so"
echo "manifest" > "$art/LV2/Korvelle.lv2/manifest.ttl"
echo "plug-in" > "$art/LV2/Korvelle.lv2/libKorvelle.so"
printf '#!/bin/sh\necho standalone\n' > "$art/Standalone/Korvelle"
printf '#!/bin/sh\necho "korvelle-render 0"\n' > "$fake/tools/korvelle-render"
chmod 755 "$art/Standalone/Korvelle" "$fake/tools/korvelle-render"
export KORVELLE_BUILD_DIR="$fake"

outside="$top/outside" # stands for everything that is not the home folder
mkdir -p "$outside"
new_home() { mktemp -d "$top/home.XXXXXX"; }
# Every path with its type, size, mode, link target and content.
snapshot() {
  (cd "$1" && find . -printf '%p %y %s %m %l\n' | sort && find . -type f -exec sha256sum {} + | sort)
}
run() { local home="$1"; shift; HOME="$home" "$installer" "$@"; }
refuses() { # refuses <what> <home> [options]: must fail and change nothing
  local what="$1" home="$2" before after
  shift 2
  before="$(snapshot "$home"; snapshot "$outside")"
  if run "$home" "$@" 2> "$top/said"; then fail "$what: it went ahead"; fi
  after="$(snapshot "$home"; snapshot "$outside")"
  [ "$before" = "$after" ] || { diff <(echo "$before") <(echo "$after") >&2 || true; fail "$what: it changed something before refusing"; }
}
sum() { sha256sum < "$1" | cut -c1-64; }

# ---- the user's own korvelle and korvelle-render --------------------------------
h="$(new_home)"
mkdir -p "$h/.local/bin"
echo "mine" > "$h/.local/bin/korvelle"
echo "mine too" > "$h/.local/bin/korvelle-render"
refuses "the user's own programs" "$h"
grep -qF "$h/.local/bin/korvelle-render" "$top/said" || fail "the file in the way is not named"
run "$h" --force 2> /dev/null
[ "$(cat "$h/.local/bin/korvelle.korvelle-backup")" = "mine" ] || fail "--force kept no backup"
[ "$(cat "$h/.local/bin/korvelle-render.korvelle-backup")" = "mine too" ] || fail "--force kept no backup"
[ "$("$h/.local/bin/korvelle-render")" = "korvelle-render 0" ] || fail "--force did not install"
run "$h" 2> /dev/null || fail "a second install over its own files"
run "$h" --uninstall 2> /dev/null
[ ! -e "$h/.local/bin/korvelle" ] && [ ! -e "$h/.vst3" ] && [ ! -e "$h/.local/share" ] || fail "--uninstall left its files"
[ "$(cat "$h/.local/bin/korvelle.korvelle-backup")" = "mine" ] || fail "--uninstall removed the user's backup"

# ---- every file it writes is recorded with its checksum ---------------------------
h="$(new_home)"
run "$h" 2> /dev/null
record="$h/.local/share/korvelle/installed"
while read -r kind a b; do
  case "$kind" in
    file) [ -f "$b" ] && [ "$(sum "$b")" = "$a" ] || fail "recorded checksum of $b" ;;
    dir) [ -d "$a" ] || fail "recorded folder $a" ;;
  esac
done < <(tail -n +3 "$record")
while IFS= read -r -d '' f; do
  [ "$f" = "$record" ] || grep -qF " $f" "$record" || fail "$f is not recorded"
done < <(find "$h" -type f -print0)

# ---- the licence texts lie beside what it installed, recorded like the rest -------
doc="$h/.local/share/doc/korvelle"
for licence in LICENSE THIRD-PARTY.md licenses/Apache-2.0.txt assets/fonts/OFL-Cinzel.txt assets/fonts/OFL-BarlowCondensed.txt; do
  cmp -s "$root/$licence" "$doc/${licence##*/}" || fail "licence text ${licence##*/} not installed as the project has it"
  grep -qF "file $(sum "$root/$licence") $doc/${licence##*/}" "$record" || fail "${licence##*/} is not recorded with its checksum"
done
grep -q "GNU GENERAL PUBLIC LICENSE" "$doc/LICENSE" && grep -q "Version 3" "$doc/LICENSE" || fail "LICENSE is not the GPL, version 3"

# ---- a changed file is kept and named, and is not replaced -----------------------
echo "changed" >> "$h/.local/bin/korvelle-render"
refuses "a file changed since it was installed" "$h"
if run "$h" --uninstall 2> "$top/said"; then fail "--uninstall reported nothing kept"; fi
grep -qF "$h/.local/bin/korvelle-render" "$top/said" || fail "the changed file is not named"
[ -f "$h/.local/bin/korvelle-render" ] || fail "the changed file was removed"
[ ! -e "$h/.local/bin/korvelle" ] && [ ! -e "$h/.vst3" ] && [ ! -e "$record" ] || fail "the unchanged files were left"

# ---- the user's own notes beside the licence texts, and a licence text of theirs -----
h="$(new_home)"
doc="$h/.local/share/doc/korvelle"
mkdir -p "$doc"
echo "my own notes" > "$doc/notes.txt"
echo "my own licence" > "$doc/LICENSE"
refuses "the user's own LICENSE in the licence folder" "$h"
grep -qF "$doc/LICENSE" "$top/said" || fail "the user's LICENSE is not named"
run "$h" --force 2> /dev/null
[ "$(cat "$doc/LICENSE.korvelle-backup")" = "my own licence" ] || fail "--force kept no backup of the user's LICENSE"
cmp -s "$root/LICENSE" "$doc/LICENSE" || fail "--force did not install the licence"
echo "edited" >> "$doc/THIRD-PARTY.md"
if run "$h" --uninstall 2> "$top/said"; then fail "--uninstall reported nothing kept"; fi
grep -qF "$doc/THIRD-PARTY.md" "$top/said" || fail "the changed licence text is not named"
[ -f "$doc/THIRD-PARTY.md" ] || fail "a changed licence text was removed"
[ ! -e "$doc/LICENSE" ] && [ ! -e "$doc/OFL-Cinzel.txt" ] && [ ! -e "$doc/Apache-2.0.txt" ] || fail "--uninstall left licence texts"
[ "$(cat "$doc/notes.txt")" = "my own notes" ] && [ -f "$doc/LICENSE.korvelle-backup" ] || fail "--uninstall touched the user's files"

# ---- a bundle that is a link to the user's own build elsewhere --------------------
h="$(new_home)"
mkdir -p "$outside/their-build/Korvelle.vst3/Contents/x86_64-linux" "$h/.vst3"
echo "their own build" > "$outside/their-build/Korvelle.vst3/Contents/x86_64-linux/Korvelle.so"
ln -s "$outside/their-build/Korvelle.vst3" "$h/.vst3/Korvelle.vst3"
theirs="$(snapshot "$outside")"
refuses "a bundle linked to another build" "$h"
run "$h" --force 2> /dev/null
[ "$(snapshot "$outside")" = "$theirs" ] || fail "--force wrote through the link"
[ -L "$h/.vst3/Korvelle.vst3.korvelle-backup" ] && [ -d "$h/.vst3/Korvelle.vst3" ] && [ ! -L "$h/.vst3/Korvelle.vst3" ] \
  || fail "--force did not set the link aside"
run "$h" --uninstall 2> /dev/null
[ "$(snapshot "$outside")" = "$theirs" ] || fail "--uninstall touched the other build"
[ -L "$h/.vst3/Korvelle.vst3.korvelle-backup" ] || fail "--uninstall removed the user's link"

# ---- an install folder that is itself a link: never written through -------------
h="$(new_home)"
mkdir -p "$outside/their-vst3"
ln -s "$outside/their-vst3" "$h/.vst3"
refuses "a linked ~/.vst3" "$h" --force
grep -qF "$h/.vst3" "$top/said" || fail "the link is not named"

# ---- a recorded file whose folder became a link: never deleted through it -------
h="$(new_home)"
run "$h" 2> /dev/null
mkdir -p "$outside/bin"
cp -p "$h/.local/bin/korvelle" "$h/.local/bin/korvelle-render" "$outside/bin/"
rm -r "$h/.local/bin"
ln -s "$outside/bin" "$h/.local/bin"
theirs="$(snapshot "$outside")"
run "$h" --uninstall 2> /dev/null || true
[ "$(snapshot "$outside")" = "$theirs" ] || fail "--uninstall deleted through a link"

# ---- records it did not write, or that list what is not its own -----------------
h="$(new_home)"
run "$h" 2> /dev/null
record="$h/.local/share/korvelle/installed"
cp "$record" "$top/record"
echo "precious" > "$outside/precious"
p="$(sum "$outside/precious")"
bads=(
  "file $p $h/.local/share/doc/korvelle/notes.txt"
  "file $p $h/.local/share/doc/korvelle/../../../../.profile"
  "dir $h/.local/share/doc/other"
  "file $p $outside/precious"
  "file $p $h/.vst3/Korvelle.vst3/../../../outside/precious"
  "file $p $h/.profile"
  "dir $outside"
  "$outside/precious"
  "something else"
)
for bad in "${bads[@]}"; do
  { cat "$top/record"; echo "$bad"; } > "$record"
  refuses "a record listing: $bad" "$h" --uninstall
  refuses "a record listing: $bad" "$h"
done
{ echo "$h/.local/bin/korvelle"; echo "$outside/precious"; } > "$record" # an older installer's list
refuses "a record without its heading" "$h" --uninstall
sed "2s|.*|home $outside|" "$top/record" > "$record"
refuses "another home's record" "$h" --uninstall
cp "$top/record" "$record"
run "$h" --uninstall 2> /dev/null
[ -f "$outside/precious" ] || fail "precious"

# ---- run through a link from another folder, with quotes in HOME ----------------
h="$top/a \"quoted\" \$home \`with\` back\\slash 100%"
mkdir -p "$h"
decoy="$top/decoy" # the folders around the link look like a project too
mkdir -p "$decoy/scripts" "$decoy/assets/icon"
echo "project(Korvelle VERSION 0)" > "$decoy/CMakeLists.txt"
echo "<svg>not ours</svg>" > "$decoy/assets/icon/korvelle.svg"
ln -s "$installer" "$decoy/scripts/install.sh"
(cd / && HOME="$h" "$decoy/scripts/install.sh" 2> /dev/null) || fail "run through a link from another folder"
cmp -s "$root/assets/icon/korvelle.svg" "$h/.local/share/icons/hicolor/scalable/apps/korvelle.svg" \
  || fail "it took its files from the folder of the link"
desktop="$h/.local/share/applications/korvelle.desktop"
desktop-file-validate "$desktop" || fail "desktop entry"
# The Exec line, read back as a desktop environment reads it: the value's
# escapes first, then the argument's quoting, then %% for %.
python3 - "$desktop" "$h/.local/bin/korvelle" <<'EOF' || fail "the desktop entry starts something else"
import sys
value = next(l for l in open(sys.argv[1], encoding="utf-8") if l.startswith("Exec="))[5:].rstrip("\n")
escapes = {"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}
text, i = "", 0
while i < len(value):
    if value[i] == "\\" and i + 1 < len(value):
        text += escapes.get(value[i + 1], "\\" + value[i + 1])
        i += 2
    else:
        text += value[i]
        i += 1
assert text.startswith('"') and text.endswith('"') and len(text) >= 2, text
arg, i = "", 1
while i < len(text) - 1:
    assert text[i] != '"', "an unescaped quote ends the argument early: " + text
    if text[i] == "\\":
        assert text[i + 1] in '"`$\\', text
        arg += text[i + 1]
        i += 2
    else:
        arg += text[i]
        i += 1
arg = arg.replace("%%", "%")
sys.exit(0 if arg == sys.argv[2] else "Exec gives " + repr(arg))
EOF
HOME="$h" "$installer" --uninstall 2> /dev/null
[ -z "$(ls -A "$h")" ] || fail "--uninstall with quotes in HOME"

# ---- no HOME ----------------------------------------------------------------------
if env -u HOME "$installer" 2> "$top/said"; then fail "installed without HOME"; fi
grep -q "HOME is not set" "$top/said" || fail "no clear message without HOME: $(cat "$top/said")"

echo "the installer touches only its own: ok"
