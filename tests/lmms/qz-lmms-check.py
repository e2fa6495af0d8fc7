#!/usr/bin/env python3
"""Helpers of scripts/test-lmms.sh: fills the LMMS project template, takes
the settings chunk out of a VST bank file, and compares 32-bit float WAV
renders sample for sample. Standard library only.

  qz-lmms-check.py project TEMPLATE OUTPUT [raw:]NAME=VALUE...
  qz-lmms-check.py chunk BANK.fxb
  qz-lmms-check.py frames FILE.wav
  qz-lmms-check.py same-as-clip CLIP.wav DRY.wav
  qz-lmms-check.py processed DRY.wav WET.wav
  qz-lmms-check.py silent DRY.wav WET.wav
  qz-lmms-check.py delayed DRY.wav WET.wav FRAMES
  qz-lmms-check.py equal EXPECTED.wav ACTUAL.wav

"project" replaces each @NAME@ in TEMPLATE by its VALUE, escaped for XML
unless the assignment begins with "raw:" (for XML text itself).

Every check prints one line saying what it found and exits with status 1,
the line saying why, when the files do not agree; status 2 means a file
could not be read or the command line is wrong.
"""

import array
import base64
import re
import struct
import sys
from xml.sax.saxutils import escape as xml_escape


class CheckError(Exception):
    """A file that cannot be used: status 2."""


class Audio:
    """A WAV file's 32-bit float samples, interleaved, and its format."""

    def __init__(self, path):
        self.path = path
        try:
            with open(path, "rb") as f:
                data = f.read()
        except OSError as e:
            raise CheckError(f"cannot read '{path}': {e.strerror}")
        if len(data) < 12 or data[0:4] != b"RIFF" or data[8:12] != b"WAVE":
            raise CheckError(f"'{path}' is not a WAV file")
        fmt = None
        body = None
        pos = 12
        while pos + 8 <= len(data):
            chunk_id = data[pos : pos + 4]
            (size,) = struct.unpack_from("<I", data, pos + 4)
            start = pos + 8
            if chunk_id == b"fmt " and size >= 16:
                fmt = struct.unpack_from("<HHIIHH", data, start)
                if fmt[0] == 0xFFFE and size >= 26:
                    # WAVE_FORMAT_EXTENSIBLE: the sub-format GUID begins with the tag.
                    (tag,) = struct.unpack_from("<H", data, start + 24)
                    fmt = (tag,) + fmt[1:]
            elif chunk_id == b"data":
                body = data[start : start + size]
            pos = start + size + (size & 1)
        if fmt is None or body is None:
            raise CheckError(f"'{path}' has no format or no data chunk")
        tag, channels, rate, _, _, bits = fmt
        if tag != 3 or bits != 32:
            raise CheckError(
                f"'{path}' is not 32-bit float (format tag {tag}, {bits} bits per sample)"
            )
        if channels < 1:
            raise CheckError(f"'{path}' has no channels")
        self.channels = channels
        self.rate = rate
        usable = len(body) - len(body) % (4 * channels)
        self.samples = array.array("f")
        self.samples.frombytes(body[:usable])
        if sys.byteorder != "little":
            self.samples.byteswap()
        self.frames = len(self.samples) // channels

    def sample(self, frame, channel):
        """The sample at frame and channel; 0 outside the file. A mono file
        has the same sample in every channel."""
        if frame < 0 or frame >= self.frames:
            return 0.0
        return self.samples[frame * self.channels + min(channel, self.channels - 1)]

    def peak(self):
        return max((abs(s) for s in self.samples), default=0.0)


def require_same_format(a, b):
    if a.rate != b.rate:
        raise CheckError(f"'{a.path}' is at {a.rate} Hz, '{b.path}' at {b.rate} Hz")


def compare(expected, actual, delay=0, channels=2):
    """Largest difference between actual[n] and expected[n - delay] over the
    frames of actual, the frame where it is and the number of frames that
    differ at all."""
    largest = 0.0
    where = -1
    differing = 0
    for frame in range(actual.frames):
        frame_differs = False
        for channel in range(channels):
            d = abs(actual.sample(frame, channel) - expected.sample(frame - delay, channel))
            if d > 0.0:
                frame_differs = True
                if d > largest:
                    largest = d
                    where = frame
        differing += frame_differs
    return largest, where, differing


def seconds(audio, frame):
    return f"frame {frame} ({frame / audio.rate:.4f} s)"


def check_same_as_clip(clip_path, dry_path):
    """The render without the effect must carry the clip unchanged from its
    first frame on, then silence: LMMS itself does not alter the signal."""
    clip, dry = Audio(clip_path), Audio(dry_path)
    require_same_format(clip, dry)
    if dry.channels != 2:
        raise CheckError(f"'{dry_path}' has {dry.channels} channels, not 2")
    if dry.frames < clip.frames:
        return f"the render has {dry.frames} frames, fewer than the clip's {clip.frames}"
    largest, where, differing = compare(clip, dry)
    if differing:
        return (
            f"the render differs from the clip in {differing} frames, by up to {largest:.9g} "
            f"at {seconds(dry, where)}"
        )
    print(f"  render without the effect: the clip unchanged ({clip.frames} frames), "
          f"then {dry.frames - clip.frames} silent frames")
    return None


def check_processed(dry_path, wet_path):
    """The effect changed the audio: a plug-in that LMMS failed to load
    leaves the render unprocessed."""
    dry, wet = Audio(dry_path), Audio(wet_path)
    require_same_format(dry, wet)
    if wet.frames == 0:
        return "the render is empty"
    largest, _, differing = compare(dry, wet)
    if differing == 0 and dry.frames == wet.frames:
        return "the render equals the render without the effect: the plug-in did not process it"
    print(f"  the effect processed the audio: {differing} of {wet.frames} frames differ from "
          f"the render without it")
    return None


def check_silent(dry_path, wet_path):
    dry, wet = Audio(dry_path), Audio(wet_path)
    require_same_format(dry, wet)
    if dry.peak() == 0.0:
        return f"the render without the effect '{dry_path}' is silent itself"
    if wet.frames < dry.frames:
        return f"the render has {wet.frames} frames, the one without the effect {dry.frames}"
    for frame in range(wet.frames):
        for channel in range(2):
            s = wet.sample(frame, channel)
            if s != 0.0:
                return f"sample {s:.9g} in channel {channel + 1} at {seconds(wet, frame)}"
    print(f"  all {wet.frames} frames are 0 (the input peaks at {dry.peak():.6f})")
    return None


def check_delayed(dry_path, wet_path, delay):
    dry, wet = Audio(dry_path), Audio(wet_path)
    require_same_format(dry, wet)
    if dry.peak() == 0.0:
        return f"the render without the effect '{dry_path}' is silent itself"
    if wet.frames != dry.frames:
        return f"the render has {wet.frames} frames, the one without the effect {dry.frames}"
    # The delayed copy must also have lost exactly the last `delay` frames.
    largest, where, differing = compare(dry, wet, delay)
    if differing:
        # Say which delay the audio has, judged by where the sound begins.
        hint = ""
        first_dry, first_wet = first_sound(dry), first_sound(wet)
        if first_dry is not None and first_wet is not None:
            hint = f"; its sound begins {first_wet - first_dry} frames after the input's"
        return (
            f"the render is not the input delayed by {delay} frames: {differing} frames differ, "
            f"by up to {largest:.9g} at {seconds(wet, where)}{hint}"
        )
    print(f"  the input delayed by exactly {delay} frames, sample for sample "
          f"({wet.frames} frames)")
    return None


def first_sound(audio):
    """The first frame that is not silent, or None."""
    for index, s in enumerate(audio.samples):
        if s != 0.0:
            return index // audio.channels
    return None


def check_equal(expected_path, actual_path):
    expected, actual = Audio(expected_path), Audio(actual_path)
    require_same_format(expected, actual)
    if expected.frames != actual.frames:
        return f"'{actual_path}' has {actual.frames} frames, '{expected_path}' {expected.frames}"
    if expected.peak() == 0.0:
        return f"'{expected_path}' is silent: nothing to compare"
    largest, where, differing = compare(expected, actual)
    # Both files are 32-bit float: the format resolves every difference, so
    # the outputs must be identical.
    if differing:
        return (
            f"{differing} of {actual.frames} frames differ, by up to {largest:.9g} "
            f"at {seconds(actual, where)} (peak {expected.peak():.6f})"
        )
    print(f"  identical to the Linux build's output in all {actual.frames} frames "
          f"(largest difference 0, peak {expected.peak():.6f})")
    return None


def check_same_program(expected_path, actual_path):
    """The DLL plays the Linux build's program: equal to within the rounding
    of its filter coefficients.

    The Windows C runtime's sin, cos and pow may differ from glibc's in the
    last bit of a double. The coefficients, rounded to float, nearly always
    come out the same, but a setting whose coefficient lies on a rounding
    boundary gets the neighbouring float: its band then differs by a float's
    precision (6e-8 of the signal), mostly far below it. A program restored
    wrongly, or any other setting, differs by the size of the signal."""
    expected, actual = Audio(expected_path), Audio(actual_path)
    require_same_format(expected, actual)
    if expected.frames != actual.frames:
        return f"'{actual_path}' has {actual.frames} frames, '{expected_path}' {expected.frames}"
    if expected.peak() == 0.0:
        return f"'{expected_path}' is silent: nothing to compare"
    largest, where, differing = compare(expected, actual)
    bound = 1e-6 * expected.peak()
    if largest > bound:
        return (
            f"{differing} of {actual.frames} frames differ, by up to {largest:.9g} "
            f"at {seconds(actual, where)}, more than {bound:.3g} (peak {expected.peak():.6f})"
        )
    print(f"  the Linux build's output in all {actual.frames} frames: {differing} differ, "
          f"by up to {largest:.9g}, within {bound:.3g} (peak {expected.peak():.6f})")
    return None


def make_project(template_path, output_path, assignments):
    values = {}
    for item in assignments:
        raw = item.startswith("raw:")
        name, sep, value = item[4 if raw else 0 :].partition("=")
        if not sep or not re.fullmatch(r"[A-Z_]+", name):
            raise CheckError(f"bad assignment '{item}': use NAME=VALUE or raw:NAME=VALUE")
        values[name] = value if raw else xml_escape(value, {'"': "&quot;"})
    try:
        with open(template_path, encoding="utf-8") as f:
            text = f.read()
    except OSError as e:
        raise CheckError(f"cannot read '{template_path}': {e.strerror}")
    missing = []

    def substitute(match):
        name = match.group(1)
        if name not in values:
            missing.append(name)
            return match.group(0)
        return values[name]

    text = re.sub(r"@([A-Z_]+)@", substitute, text)
    if missing:
        raise CheckError(f"no value for {', '.join(sorted(set(missing)))} in '{template_path}'")
    with open(output_path, "w", encoding="utf-8") as f:
        f.write(text)


def bank_chunk(path):
    """Base64 of the opaque chunk of a VST bank file (big-endian header
    'CcnK' ... 'FBCh', chunk size at offset 156, chunk from 160)."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        raise CheckError(f"cannot read '{path}': {e.strerror}")
    if len(data) < 160 or data[0:4] != b"CcnK" or data[8:12] != b"FBCh":
        raise CheckError(f"'{path}' is not a VST bank file with a chunk")
    (size,) = struct.unpack_from(">I", data, 156)
    if size == 0 or 160 + size > len(data):
        raise CheckError(f"'{path}': chunk size {size} does not fit the file")
    return base64.b64encode(data[160 : 160 + size]).decode("ascii")


def main(argv):
    checks = {
        "same-as-clip": (2, check_same_as_clip),
        "processed": (2, check_processed),
        "silent": (2, check_silent),
        "delayed": (3, check_delayed),
        "equal": (2, check_equal),
        "same-program": (2, check_same_program),
    }
    try:
        if len(argv) >= 3 and argv[0] == "project":
            make_project(argv[1], argv[2], argv[3:])
            return 0
        if len(argv) == 2 and argv[0] == "frames":
            print(Audio(argv[1]).frames)
            return 0
        if len(argv) == 2 and argv[0] == "chunk":
            print(bank_chunk(argv[1]))
            return 0
        if argv and argv[0] in checks and len(argv) == checks[argv[0]][0] + 1:
            args = argv[1:]
            if argv[0] == "delayed":
                if not args[2].isdigit():
                    raise CheckError(f"delay '{args[2]}' is not a number of frames")
                args[2] = int(args[2])
            failure = checks[argv[0]][1](*args)
            if failure:
                print(f"  {failure}")
                return 1
            return 0
    except CheckError as e:
        print(f"  {e}")
        return 2
    print(__doc__.strip().split("\n\n")[1], file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
