#!/usr/bin/env bash
# Installs Korvelle for the current user, where Linux hosts and desktops look:
#   ~/.vst3/Korvelle.vst3, ~/.lv2/Korvelle.lv2, ~/.local/bin/korvelle (the
#   standalone program), ~/.local/bin/korvelle-render, a desktop entry and
#   its icon under ~/.local/share.
# Builds first when the build has not made them yet. Running it again replaces
# the installed copies. Every file and folder it makes is written down in
# ~/.local/share/korvelle/installed, and `install.sh --uninstall` removes
# exactly those (a folder only when nothing else has been put in it since).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KORVELLE_BUILD_DIR:-$root/build}"
artefacts="$build/Korvelle_artefacts/Release"
record_dir="$HOME/.local/share/korvelle"
record="$record_dir/installed"

say() { printf '%s\n' "$*" >&2; }

uninstall() {
  if [ ! -f "$record" ]; then
    say "korvelle: nothing to uninstall (no $record)"
    return 0
  fi
  local path made=()
  if [ -f "$record.dirs" ]; then mapfile -t made < <(sort -r "$record.dirs"); fi
  # Files first, then the folders it made, deepest first, each only when
  # nothing else has been put in it since.
  while IFS= read -r path; do
    if [ -n "$path" ] && { [ -L "$path" ] || [ -f "$path" ]; }; then rm -f -- "$path"; fi
  done < "$record"
  rm -f -- "$record" "$record.dirs"
  for path in "${made[@]}"; do
    [ -n "$path" ] && rmdir -- "${path%/}" 2>/dev/null || true
  done
  say "korvelle: uninstalled"
}

if [ "${1:-}" = "--uninstall" ]; then
  uninstall
  exit 0
fi
if [ $# -gt 0 ]; then
  say "usage: scripts/install.sh [--uninstall]"
  exit 2
fi

if [ ! -d "$artefacts/VST3/Korvelle.vst3" ] || [ ! -d "$artefacts/LV2/Korvelle.lv2" ] \
   || [ ! -x "$artefacts/Standalone/Korvelle" ] || [ ! -x "$build/tools/korvelle-render" ]; then
  "$root/scripts/build.sh"
fi

declare -A known=()
files=()
dirs=()
if [ -f "$record" ]; then
  while IFS= read -r line; do known["$line"]=1; done < "$record"
fi
if [ -f "$record.dirs" ]; then
  while IFS= read -r line; do dirs+=("$line"); known["$line"]=1; done < "$record.dirs"
fi

# Makes a folder and its missing parents, writing down those it made.
make_dir() {
  local missing=() d="$1"
  while [ ! -d "$d" ]; do missing+=("$d"); d="$(dirname "$d")"; done
  for ((i = ${#missing[@]} - 1; i >= 0; i--)); do
    mkdir -- "${missing[$i]}"
    if [ -z "${known[${missing[$i]}/]:-}" ]; then dirs+=("${missing[$i]}/"); known["${missing[$i]}/"]=1; fi
  done
}

# Copies a file or a whole bundle, writing down every file and folder it puts there.
put() {
  local from="$1" to="$2" mode="${3:-}"
  if [ -d "$from" ]; then
    make_dir "$to"
    local entry
    while IFS= read -r -d '' entry; do
      local rel="${entry#"$from"/}"
      if [ -d "$entry" ]; then make_dir "$to/$rel"; else put "$entry" "$to/$rel"; fi
    done < <(find "$from" -mindepth 1 -print0 | sort -z)
    return
  fi
  make_dir "$(dirname "$to")"
  cp -f -- "$from" "$to.korvelle-new"
  mv -f -- "$to.korvelle-new" "$to"
  [ -z "$mode" ] || chmod "$mode" "$to"
  files+=("$to")
}

bin="$HOME/.local/bin"
apps="$HOME/.local/share/applications"
icons="$HOME/.local/share/icons/hicolor/scalable/apps"

# A bundle is replaced whole, so nothing of an older build lingers inside it.
for bundle in "$HOME/.vst3/Korvelle.vst3" "$HOME/.lv2/Korvelle.lv2"; do
  if [ -n "${known[$bundle/]:-}" ]; then rm -rf -- "$bundle"; fi
done

put "$artefacts/VST3/Korvelle.vst3" "$HOME/.vst3/Korvelle.vst3"
put "$artefacts/LV2/Korvelle.lv2" "$HOME/.lv2/Korvelle.lv2"
put "$artefacts/Standalone/Korvelle" "$bin/korvelle" 755
put "$build/tools/korvelle-render" "$bin/korvelle-render" 755
put "$root/assets/icon/korvelle.svg" "$icons/korvelle.svg"

make_dir "$apps"
desktop="$apps/korvelle.desktop"
cat > "$desktop.korvelle-new" <<EOF
[Desktop Entry]
Type=Application
Name=Korvelle
GenericName=Groove Box
Comment=Generative groove box: drums, acid line, bass and lead from two styles
Exec="$bin/korvelle"
Icon=korvelle
Terminal=false
Categories=AudioVideo;Audio;Midi;
Keywords=groove;drum machine;synthesizer;acid;music;
EOF
mv -f -- "$desktop.korvelle-new" "$desktop"
files+=("$desktop")

make_dir "$record_dir"
{
  if [ -f "$record" ]; then cat "$record"; fi
  printf '%s\n' "${files[@]}"
} | sort -u > "$record.korvelle-new"
mv -f -- "$record.korvelle-new" "$record"
printf '%s\n' "${dirs[@]}" | sort -u > "$record.dirs"

say "korvelle: installed the VST3 and LV2 plug-ins, the standalone program (korvelle) and korvelle-render"
case ":$PATH:" in
  *":$bin:"*) ;;
  *) say "korvelle: add $bin to PATH to start korvelle and korvelle-render by name" ;;
esac
