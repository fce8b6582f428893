#!/usr/bin/env bash
# Where the instrument's time goes, by part: runs a command under `perf
# record` (call stacks from DWARF) and counts the samples taken inside the
# instrument's render by the part they fall in, the innermost part on the
# stack winning. Percentages are of the instrument's own samples only (those
# under its LV2 run(), or under Engine::render for the engine's benchmarks).
#
#   bench/peers/perf-parts.sh build/peers/korvelle_peer_bench --only acid --seconds 300
#   bench/peers/perf-parts.sh build/bench/korvelle_bench --benchmark_filter='renderBusiest/0'
#
# Needs perf (Debian's linux-perf). Its data go to a temporary folder that is
# removed at the end.
set -euo pipefail
if [ $# -eq 0 ]; then
  echo "usage: $0 COMMAND [ARGUMENTS...]" >&2
  exit 2
fi
if ! command -v perf > /dev/null; then
  echo "perf is missing: apt-get install linux-perf" >&2
  exit 1
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The command's own words are shown before the counts, not among them.
perf record -q --call-graph dwarf,16384 -F 2000 -o "$work/perf.data" -- "$@" > /dev/null 2> "$work/stderr" \
  || { cat "$work/stderr" >&2; exit 1; }
grep -v '^\[ perf record' "$work/stderr" >&2 || true
perf script -i "$work/perf.data" -F ip,sym 2> /dev/null | python3 -c '
import sys
# Leaf to root, the first frame that names a part decides; the order of the
# rules only matters for frames that match more than one.
RULES = [
    ("HatPulses", "drums: hats"), ("addVoiceRun<3>", "drums: hats"), ("addVoiceRun<4>", "drums: hats"),
    ("renderDrumBusInto", "drums"), ("DrumBank", "drums"), ("DrumKit", "drums"), ("addVoiceRun", "drums"),
    ("renderAcidInto", "acid voice"), ("AcidVoice", "acid voice"), ("acidRun", "acid voice"),
    ("renderBassInto", "bass voice"), ("BassVoice", "bass voice"), ("bassRun", "bass voice"),
    ("addLeadInto", "lead"), ("LeadLanes", "lead"), ("LeadPool", "lead"),
    ("runTape", "tape echo"), ("TapeEcho", "tape echo"), ("followLine", "tape echo"),
    ("ReverbNet", "reverb"),
    ("MasterSection", "master"),
    ("Stutter", "stutter"),
    ("Engine::", "render loop"), ("StepPlayer", "render loop"), ("MidiOutput", "render loop"),
]
def inside(frame):
    return "LV2PluginInstance::run" in frame or frame == "korvelle::Engine::render"
counts, total = {}, 0
def done(frames):
    global total
    if not any(inside(f) for f in frames):
        return
    part = "processor and wrapper"
    for f in frames:
        hit = next((p for key, p in RULES if key in f), None)
        if hit:
            part = hit
            break
    counts[part] = counts.get(part, 0) + 1
    total += 1
frames = []
for line in sys.stdin:
    line = line.strip()
    if not line:
        if frames:
            done(frames)
        frames = []
    else:
        frames.append(line.split(" ", 1)[1] if " " in line else line)
if frames:
    done(frames)
if total == 0:
    sys.exit("no samples inside the instrument")
print("%d samples inside the instrument" % total)
for part, n in sorted(counts.items(), key=lambda kv: -kv[1]):
    print("%6.1f %%  %s" % (100.0 * n / total, part))
'
