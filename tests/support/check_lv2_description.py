#!/usr/bin/env python3
"""Checks the built LV2 bundle's description for what strict LV2 readers
(linters such as lv2lint, and hosts) reject or misread:
- a number whose literal type is not its range's (integer literals for a
  float range), in defaults, bounds and scale points;
- a choice that is not an integer enumeration of its texts, a toggle that is
  not a boolean;
- a key stored by the presets that the description does not define;
- deprecated terms.
Usage: check_lv2_description.py BUNDLE_FOLDER PLUGIN_URI
Prints each problem and exits 1 when there is any."""
import re
import sys
from pathlib import Path

bundle, uri = Path(sys.argv[1]), sys.argv[2]
dsp = (bundle / "dsp.ttl").read_text(encoding="utf-8")
problems = []

FLOAT = r"-?[0-9]+\.[0-9]+(?:[eE][-+]?[0-9]+)?|-?[0-9]+(?:\.[0-9]+)?[eE][-+]?[0-9]+"
LITERAL = {"atom:Float": FLOAT, "atom:Int": r"-?[0-9]+", "atom:Bool": r"true|false"}
CHOICES = {"kit": 5, "bassMode": 5, "leadMode": 7, "echoHeads": 8, "styleA": 15, "styleB": 15,
           "mood": 9, "key": 12, "stutRate": 4, "playTarget": 4}
TOGGLES = {"scaleLock"}

# Parameter blocks: "plug:<id>" up to the blank line that ends them.
blocks = {m.group(1): m.group(0) for m in re.finditer(r"(?ms)^plug:(\w+)\n\ta lv2:Parameter ;.*?\.\n(?:\n|\Z)", dsp)}
if len(blocks) < 64:
    problems.append(f"only {len(blocks)} parameters described")

for pid, block in blocks.items():
    rng = re.search(r"rdfs:range (atom:\w+)", block)
    if not rng or rng.group(1) not in LITERAL:
        problems.append(f"{pid}: no numeric range")
        continue
    want = LITERAL[rng.group(1)]
    for key, value in re.findall(r"(lv2:default|lv2:minimum|lv2:maximum|rdf:value) ([^ ;\n\t]+)", block):
        if not re.fullmatch(want, value):
            problems.append(f"{pid}: {key} {value} is not a literal of {rng.group(1)}")
    points = re.findall(r"rdfs:label \"[^\"]*\" ;\s*rdf:value", block)
    if pid in CHOICES:
        if rng.group(1) != "atom:Int" or "lv2:enumeration" not in block or len(points) != CHOICES[pid]:
            problems.append(f"{pid}: not an integer enumeration of its {CHOICES[pid]} texts")
    if pid in TOGGLES and (rng.group(1) != "atom:Bool" or "lv2:toggled" not in block):
        problems.append(f"{pid}: not a boolean toggle")

# Every key a preset stores is described, with a range.
manifest = (bundle / "manifest.ttl").read_text(encoding="utf-8")
prefix = uri + ":"
for key in sorted(set(re.findall(r"state:state \[ <([^>]+)>", manifest))):
    name = key[len(prefix):] if key.startswith(prefix) else None
    if name is None or name not in blocks or "rdfs:range" not in blocks[name]:
        problems.append(f"the presets' key <{key}> is not defined")

# Terms the LV2 specifications mark as deprecated.
for ttl in sorted(bundle.glob("*.ttl")):
    text = ttl.read_text(encoding="utf-8")
    for term in ("ui:resize", "lv2:reportsLatency", "atom:Blank", "atom:Resource", "ui:binary",
                 "ui:makeSONameResident"):
        if re.search(re.escape(term) + r"\b", text):
            problems.append(f"{ttl.name} uses the deprecated {term}")

for p in problems:
    print(p)
print(f"{len(problems)} problem(s) in the LV2 description")
sys.exit(1 if problems else 0)
