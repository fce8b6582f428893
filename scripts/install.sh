#!/usr/bin/env bash
# Installs Korvelle for the current user, where Linux hosts and desktops look:
#   ~/.vst3/Korvelle.vst3, ~/.lv2/Korvelle.lv2, ~/.local/bin/korvelle (the
#   standalone program), ~/.local/bin/korvelle-render, a desktop entry and
#   its icon under ~/.local/share, and the licence texts that go with them in
#   ~/.local/share/doc/korvelle.
# Builds first when the build has not made them yet.
#
# It touches only what it made. Every file it writes is recorded with its
# SHA-256, and every folder it makes, in ~/.local/share/korvelle/installed.
# Running it again replaces what it wrote before. A file it did not write, or
# one changed since, stops it before anything is written, unless --force is
# given: that file is then renamed to <name>.korvelle-backup first. It never
# writes or deletes through a symbolic link.
# `install.sh --uninstall` removes the recorded files that are still as it
# wrote them (a changed file is kept and named), then the recorded folders
# that are empty. A record it cannot read as its own stops both.
set -euo pipefail

say() { printf '%s\n' "$*" >&2; }
die() { say "korvelle: $*"; exit 1; }

mode=install
case "$#:${1:-}" in
  0:) ;;
  1:--force) mode=force ;;
  1:--uninstall) mode=uninstall ;;
  *) say "usage: scripts/install.sh [--force | --uninstall]"; exit 2 ;;
esac

# The project is the one this script belongs to, however it was started
# (through a symbolic link, from another folder); never a build script that
# merely happens to lie near the caller.
self="$(readlink -f -- "${BASH_SOURCE[0]}")"
root="$(cd -P -- "$(dirname -- "$self")/.." && pwd -P)"
if ! grep -q '^project(Korvelle ' "$root/CMakeLists.txt" 2>/dev/null || [ ! "$root/scripts/install.sh" -ef "$self" ]; then
  die "cannot find the Korvelle project this script belongs to (looked in $root)"
fi

if [ -z "${HOME:-}" ]; then
  die "HOME is not set; it names the home folder to install into, e.g. HOME=/home/you $0"
fi
case "$HOME" in
  /*) ;;
  *) die "HOME ($HOME) is not an absolute path" ;;
esac
if [[ "$HOME" == *[[:cntrl:]]* ]]; then
  die "HOME contains a control character, which the install record and the desktop entry cannot hold"
fi
[ -d "$HOME" ] || die "HOME ($HOME) is not a folder"
home="$(cd -P -- "$HOME" && pwd -P)"
[ "$home" != / ] || die "HOME is /, not a user's home folder"

build="${KORVELLE_BUILD_DIR:-$root/build}"
artefacts="$build/Korvelle_artefacts/Release"
vst3="$home/.vst3/Korvelle.vst3"
lv2="$home/.lv2/Korvelle.lv2"
bin="$home/.local/bin"
apps="$home/.local/share/applications"
icons="$home/.local/share/icons/hicolor/scalable/apps"
doc="$home/.local/share/doc/korvelle"
# The licence texts, by the name each has in the project.
licences=(LICENSE THIRD-PARTY.md licenses/Apache-2.0.txt assets/fonts/OFL-Cinzel.txt assets/fonts/OFL-BarlowCondensed.txt)
record_dir="$home/.local/share/korvelle"
record="$record_dir/installed"
header="# korvelle install record 2"

# ---- what it may touch --------------------------------------------------------
# A path without ".", ".." or empty parts, so a prefix check means what it says.
plain_path() {
  case "$1" in
    *//* | */./* | */../* | */. | */.. | */) return 1 ;;
    *) return 0 ;;
  esac
}

allowed_file() {
  case "$1" in
    "$bin/korvelle" | "$bin/korvelle-render" | "$apps/korvelle.desktop" | "$icons/korvelle.svg") return 0 ;;
    "$doc"/*) local name="${1#"$doc"/}" licence
      for licence in "${licences[@]}"; do
        [ "$name" != "${licence##*/}" ] || return 0
      done
      return 1 ;;
    "$vst3"/* | "$lv2"/*) plain_path "$1" ;;
    *) return 1 ;;
  esac
}

allowed_dir() {
  case "$1" in
    "$home/.vst3" | "$home/.lv2" | "$home/.local" | "$bin" | "$home/.local/share" | "$apps" \
    | "$home/.local/share/icons" | "$home/.local/share/icons/hicolor" | "$home/.local/share/icons/hicolor/scalable" \
    | "$icons" | "$record_dir" | "$vst3" | "$lv2" | "$home/.local/share/doc" | "$doc") return 0 ;;
    "$vst3"/* | "$lv2"/*) plain_path "$1" ;;
    *) return 1 ;;
  esac
}

# True when no existing part of the path below the home folder is a symbolic
# link; otherwise `link` names the first one.
link=""
no_links_below_home() {
  local at="$home" part parts
  IFS=/ read -r -a parts <<< "${1#"$home"/}"
  for part in "${parts[@]}"; do
    at="$at/$part"
    if [ -L "$at" ]; then
      link="$at"
      return 1
    fi
    [ -e "$at" ] || return 0
  done
  return 0
}

present() { [ -e "$1" ] || [ -L "$1" ]; }

sha256() { sha256sum < "$1" | cut -c1-64; }

# ---- the record -----------------------------------------------------------------
declare -A recorded_sum=() recorded_dir=()
recorded_files=()
recorded_dirs=()

foreign_record() {
  die "$record is damaged or was not written by this installer${1:+ ($1)}; nothing was changed. Check the files it lists, remove it and run again (--force replaces files that are in the way, keeping a backup)."
}

read_record() {
  present "$record" || return 0
  no_links_below_home "$record" || die "$link is a symbolic link it did not make; nothing was changed"
  [ -f "$record" ] || foreign_record "not a file"
  local lines line path
  mapfile -t lines < "$record"
  [ "${#lines[@]}" -ge 2 ] && [ "${lines[0]}" = "$header" ] && [ "${lines[1]}" = "home $home" ] || foreign_record "not its heading"
  for line in "${lines[@]:2}"; do
    if [[ "$line" =~ ^file\ ([0-9a-f]{64})\ (/.*)$ ]]; then
      path="${BASH_REMATCH[2]}"
      allowed_file "$path" || foreign_record "it lists $path"
      recorded_sum["$path"]="${BASH_REMATCH[1]}"
      recorded_files+=("$path")
    elif [[ "$line" =~ ^dir\ (/.*)$ ]]; then
      path="${BASH_REMATCH[1]}"
      allowed_dir "$path" || foreign_record "it lists $path"
      recorded_dir["$path"]=1
      recorded_dirs+=("$path")
    else
      foreign_record "a line it does not write"
    fi
  done
}

# A regular file it wrote, unchanged since.
ours_unchanged() {
  [ -f "$1" ] && [ ! -L "$1" ] && [ -n "${recorded_sum[$1]:-}" ] && [ "$(sha256 "$1")" = "${recorded_sum[$1]}" ]
}

read_record

# ---- uninstall ------------------------------------------------------------------
if [ "$mode" = uninstall ]; then
  if ! present "$record"; then
    say "korvelle: nothing to uninstall (no $record)"
    exit 0
  fi
  kept=()
  for path in "${recorded_files[@]}"; do
    if ! no_links_below_home "$path"; then
      kept+=("$path (behind the symbolic link $link)")
      continue
    fi
    present "$path" || continue
    if ours_unchanged "$path"; then
      rm -f -- "$path"
    else
      kept+=("$path")
    fi
  done
  rm -f -- "$record"
  # Deepest first, and only while empty: whatever else was put there stays.
  while IFS= read -r path; do
    if [ -n "$path" ] && no_links_below_home "$path" && [ -d "$path" ]; then
      rmdir -- "$path" 2>/dev/null || true
    fi
  done < <(printf '%s\n' "${recorded_dirs[@]}" | sort -ru)
  if [ "${#kept[@]}" -gt 0 ]; then
    say "korvelle: uninstalled, but kept these files, changed since they were installed:"
    printf '  %s\n' "${kept[@]}" >&2
    exit 1
  fi
  say "korvelle: uninstalled"
  exit 0
fi

# ---- install --------------------------------------------------------------------
if [ ! -d "$artefacts/VST3/Korvelle.vst3" ] || [ ! -d "$artefacts/LV2/Korvelle.lv2" ] \
   || [ ! -x "$artefacts/Standalone/Korvelle" ] || [ ! -x "$build/tools/korvelle-render" ]; then
  "$root/scripts/build.sh"
fi

scratch="$(mktemp -d)"
pending="" # a half-written file, removed if the run stops
trap 'rm -rf -- "$scratch"; [ -z "$pending" ] || rm -f -- "$pending"' EXIT

# The desktop entry's Exec line quotes the path as desktop entries require:
# inside double quotes \ " ` $ take a backslash, which the value's own escaping
# doubles; % is written %%.
desktop_quoted() {
  local s="$1" out="" c i
  for ((i = 0; i < ${#s}; i++)); do
    c="${s:i:1}"
    case "$c" in
      '\') out+='\\\\' ;;
      '"' | '`' | '$') out+='\\'"$c" ;;
      '%') out+='%%' ;;
      *) out+="$c" ;;
    esac
  done
  printf '"%s"' "$out"
}
cat > "$scratch/korvelle.desktop" <<EOF
[Desktop Entry]
Type=Application
Name=Korvelle
GenericName=Groove Box
Comment=Generative groove box: drums, acid line, bass and lead from two styles
Exec=$(desktop_quoted "$bin/korvelle")
Icon=korvelle
Terminal=false
Categories=AudioVideo;Audio;Midi;
Keywords=groove;drum machine;synthesizer;acid;music;
EOF

# Every file to write: source, destination, mode.
sources=() targets=() modes=()
plan() {
  local mode=644
  [ ! -x "$1" ] || mode=755
  sources+=("$1")
  targets+=("$2")
  modes+=("${3:-$mode}")
}
bundles=("$artefacts/VST3/Korvelle.vst3" "$vst3" "$artefacts/LV2/Korvelle.lv2" "$lv2")
for ((b = 0; b < ${#bundles[@]}; b += 2)); do
  from="${bundles[b]}"
  while IFS= read -r -d '' entry; do
    plan "$entry" "${bundles[b + 1]}/${entry#"$from"/}"
  done < <(find "$from" \( -type f -o -type l \) -print0 | sort -z)
done
plan "$artefacts/Standalone/Korvelle" "$bin/korvelle" 755
plan "$build/tools/korvelle-render" "$bin/korvelle-render" 755
plan "$root/assets/icon/korvelle.svg" "$icons/korvelle.svg" 644
plan "$scratch/korvelle.desktop" "$apps/korvelle.desktop" 644
for licence in "${licences[@]}"; do
  plan "$root/$licence" "$doc/${licence##*/}" 644
done

# What is in the way: a bundle folder it did not make (or a link in its
# place) as a whole, else each file it did not write or that was changed.
in_the_way=()
declare -A whole_bundle_in_the_way=()
for bundle in "$vst3" "$lv2"; do
  no_links_below_home "$(dirname "$bundle")" || die "$link is a symbolic link it did not make; nothing was changed"
  if present "$bundle" && ! { [ -d "$bundle" ] && [ ! -L "$bundle" ] && [ -n "${recorded_dir[$bundle]:-}" ]; }; then
    in_the_way+=("$bundle")
    whole_bundle_in_the_way["$bundle"]=1
  fi
done
for target in "${targets[@]}"; do
  case "$target" in
    "$vst3"/*) [ -z "${whole_bundle_in_the_way[$vst3]:-}" ] || continue ;;
    "$lv2"/*) [ -z "${whole_bundle_in_the_way[$lv2]:-}" ] || continue ;;
  esac
  no_links_below_home "$(dirname "$target")" || die "$link is a symbolic link it did not make; nothing was changed"
  if present "$target" && ! ours_unchanged "$target"; then
    in_the_way+=("$target")
  fi
done
no_links_below_home "$record_dir" || die "$link is a symbolic link it did not make; nothing was changed"
if [ "${#in_the_way[@]}" -gt 0 ] && [ "$mode" != force ]; then
  say "korvelle: these are not files it installed (or were changed since); nothing was changed:"
  printf '  %s\n' "${in_the_way[@]}" >&2
  say "korvelle: move them away, or run with --force to replace them (each is kept as <name>.korvelle-backup)"
  exit 1
fi

# From here on it writes. What it has written is recorded even if it stops.
written_sum=()
written=()
made_dirs=()
write_record() {
  local tmp line i
  mkdir_recorded "$record_dir"
  tmp="$(mktemp -- "$record_dir/.installed.XXXXXX")"
  pending="$tmp"
  {
    printf '%s\nhome %s\n' "$header" "$home"
    {
      for line in "${recorded_dirs[@]}" "${made_dirs[@]}"; do
        [ ! -d "$line" ] || printf 'dir %s\n' "$line"
      done
      for ((i = 0; i < ${#written[@]}; i++)); do
        printf 'file %s %s\n' "${written_sum[i]}" "${written[i]}"
      done
      # Files of an earlier install it could not remove stay listed while they
      # are still as it wrote them.
      for line in "${recorded_files[@]}"; do
        if [ -z "${written_index[$line]:-}" ] && ours_unchanged "$line"; then
          printf 'file %s %s\n' "${recorded_sum[$line]}" "$line"
        fi
      done
    } | sort -u
  } > "$tmp"
  mv -fT -- "$tmp" "$record"
  pending=""
}
declare -A written_index=()
recording=0
trap 'status=$?; rm -rf -- "$scratch"; [ -z "$pending" ] || rm -f -- "$pending"; pending=""; if [ "$recording" = 1 ]; then recording=0; write_record || true; fi; exit $status' EXIT

# Makes a folder and its missing parents below the home folder, recording those it made.
mkdir_recorded() {
  local missing=() d="$1" i
  while [ ! -d "$d" ]; do
    missing+=("$d")
    d="$(dirname "$d")"
  done
  for ((i = ${#missing[@]} - 1; i >= 0; i--)); do
    mkdir -- "${missing[i]}"
    made_dirs+=("${missing[i]}")
  done
}

backup() {
  local to="$1.korvelle-backup" n=2
  while present "$to"; do
    to="$1.korvelle-backup-$n"
    n=$((n + 1))
  done
  mv -T -- "$1" "$to"
  say "korvelle: kept $1 as $to"
}

recording=1
for path in "${in_the_way[@]}"; do
  backup "$path"
done

for ((i = 0; i < ${#targets[@]}; i++)); do
  target="${targets[i]}"
  mkdir_recorded "$(dirname "$target")"
  # A fresh name of its own in the same folder, made exclusively, then
  # renamed over the target: a link or file planted under the temporary name
  # is never written through, and the target is never half written.
  tmp="$(mktemp -- "$(dirname "$target")/.korvelle-new.XXXXXX")"
  pending="$tmp"
  cat -- "${sources[i]}" > "$tmp"
  chmod "${modes[i]}" "$tmp"
  sum="$(sha256 "$tmp")"
  mv -fT -- "$tmp" "$target"
  pending=""
  written_index["$target"]=1
  written+=("$target")
  written_sum+=("$sum")
done

# Files of an earlier install that this build no longer has.
for path in "${recorded_files[@]}"; do
  if [ -z "${written_index[$path]:-}" ] && no_links_below_home "$path" && ours_unchanged "$path"; then
    rm -f -- "$path"
  fi
done

recording=0
write_record

say "korvelle: installed the VST3 and LV2 plug-ins, the standalone program (korvelle) and korvelle-render"
say "korvelle: Korvelle is free software under the GNU GPL, version 3 or later; the licence texts are in $doc"
case ":$PATH:" in
  *":$bin:"*) ;;
  *) say "korvelle: add $bin to PATH to start korvelle and korvelle-render by name" ;;
esac
