"""Reads an exported Korvelle MIDI file with mido, a reader that shares no
code with the instrument, and checks what any DAW relies on."""
import sys

import mido


def main(path):
    midi = mido.MidiFile(path)
    assert midi.type == 1, f"format {midi.type}"
    assert midi.ticks_per_beat == 96, f"{midi.ticks_per_beat} ticks per quarter"
    assert len(midi.tracks) == 1, f"{len(midi.tracks)} tracks"
    track = midi.tracks[0]
    assert track[0].type == "set_tempo" and track[0].time == 0, track[0]
    assert track[1].type == "track_name" and track[1].name == "Korvelle", track[1]
    assert track[-1].type == "end_of_track"

    now, sounding, notes = 0, {}, 0
    for message in track:
        now += message.time
        if message.type == "note_on" and message.velocity > 0:
            assert message.channel == 0, "channel 1"
            sounding.setdefault(message.note, []).append(now)
            notes += 1
        elif message.type in ("note_off", "note_on"):
            assert sounding.get(message.note), f"note-off without note-on at {now}"
            start = sounding[message.note].pop(0)
            assert now > start, f"empty note at {now}"
    assert notes > 0, "no notes"
    assert not any(sounding.values()), "notes left hanging"
    print(f"{path}: {notes} notes, {now} ticks, tempo {mido.tempo2bpm(track[0].tempo):.1f} BPM")


if __name__ == "__main__":
    main(sys.argv[1])
