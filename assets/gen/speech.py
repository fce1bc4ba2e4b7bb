"""Mandarin speech through espeak-ng: what is said, by whom, how fast, within its slot."""

import os
import subprocess
import tempfile
import wave

import numpy as np

from gen.common import SAMPLE_RATE, ManifestError
from gen.pinyin import HAN, TONE_MARKS, sentence_units, word_syllables


# Voices, narration and the lion speak Mandarin through espeak-ng. Its plain "cmn"
# voice reads the pinyin its dictionary yields as English words; the pinyin variant
# of the same Mandarin voice reads the characters as Mandarin.
ESPEAK_VOICE = "cmn-latn-pinyin"
SPEECH_KINDS = {"voice", "narration"}
VOICE_SLOT = 2.0  # a spoken word or a lion's line stays under this
SLOT_MARGIN = 0.12  # room for the padding the encoders add at both ends
# Who speaks: (espeak variant, pitch 0..99, words per minute at the start).
# A clip that would overrun its slot is spoken faster, up to FASTEST times.
SPEAKERS = {
    "word": ("+f2", 62, 125),
    "lion": ("+m3", 42, 150),
    "narrator": ("+f3", 55, 140),
}
FASTEST = 1.45


class SlotError(Exception):
    """A clip that cannot be said within its slot: the manifest must say less."""


def _spoken_text(item):
    return item.get("text") or item.get("word") or ""


SPOKEN_MARKS = {"，": ",", "、": ",", "：": ",", "；": ",", "。": ".", "！": "!", "？": "?"}


def _numbered(syllable):
    """"hǎo" -> "hao3"; a syllable without a mark is neutral: "zi" -> "zi5"."""
    tone, out = 5, []
    for c in syllable.lower():
        base, t = TONE_MARKS.get(c, ("v" if c == "ü" else c, None))
        tone = t or tone
        out.append(base)
    return "".join(out) + str(tone)


def _speech_input(item):
    """What espeak-ng reads: the hand-written pinyin where the manifest has it with tone
    marks (it settles the readings of characters with more than one), else the text."""
    text, pinyin = _spoken_text(item), item.get("pinyin")
    if not isinstance(pinyin, str) or not any(c in TONE_MARKS for c in pinyin):
        return text
    words = []  # check_speech has matched the syllables to the characters
    for chars, syllable in sentence_units(item["name"], text, pinyin):
        marks = "".join(SPOKEN_MARKS.get(c, "") for c in chars[1:])
        words.append((_numbered(syllable) if syllable else "") + marks)
    return " ".join(w for w in words if w)


def _speaker(item):
    if item.get("speaker"):
        return item["speaker"]
    if item["kind"] == "narration":
        return "narrator"
    return "word" if item.get("word") and not item.get("text") else "lion"


def speak(text, speaker, rate):
    """The text said by espeak-ng, as float samples at SAMPLE_RATE, silence trimmed."""
    variant, pitch, _ = SPEAKERS[speaker]
    with tempfile.TemporaryDirectory(prefix="speak-") as tmp:
        wav_path = os.path.join(tmp, "say.wav")
        # The text goes on stdin, never through a shell or as an option.
        cmd = ["espeak-ng", "-v", ESPEAK_VOICE + variant, "-p", str(pitch), "-s", str(int(rate)),
               "-w", wav_path, "--stdin"]
        try:
            res = subprocess.run(cmd, input=text.encode("utf-8"), capture_output=True)
        except FileNotFoundError:
            raise RuntimeError("espeak-ng is not installed (scripts/packages.txt)") from None
        if res.returncode != 0 or not os.path.exists(wav_path):
            raise RuntimeError(f"espeak-ng failed: {res.stderr.decode(errors='replace').strip()}")
        with wave.open(wav_path, "rb") as w:
            if w.getsampwidth() != 2 or w.getnchannels() != 1:
                raise RuntimeError("espeak-ng gave an unexpected sample format")
            rate_hz = w.getframerate()
            sig = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.float64) / 32768
    if rate_hz != SAMPLE_RATE:
        n = max(1, int(len(sig) * SAMPLE_RATE / rate_hz))
        sig = np.interp(np.linspace(0, len(sig) - 1, n), np.arange(len(sig)), sig)
    return _trim_silence(sig)


def _trim_silence(sig, lead=0.03, tail=0.08):
    loud = np.nonzero(np.abs(sig) > 0.02)[0]
    if not len(loud):
        return sig[:1]
    first = max(0, loud[0] - int(lead * SAMPLE_RATE))
    last = min(len(sig), loud[-1] + int(tail * SAMPLE_RATE))
    out = sig[first:last].copy()
    edge = min(len(out) // 2, int(0.01 * SAMPLE_RATE))
    if edge:
        out[:edge] *= np.linspace(0, 1, edge)
        out[-edge:] *= np.linspace(1, 0, edge)
    return out


def speak_clip(item):
    """The clip's text, spoken fast enough to end inside its slot (item["duration"])."""
    text, speaker = _spoken_text(item), _speaker(item)
    said = _speech_input(item)
    slot = item["duration"]
    base = SPEAKERS[speaker][2]
    rate, sig = base, None
    while rate <= base * FASTEST + 1e-6:
        sig = speak(said, speaker, rate)
        if len(sig) / SAMPLE_RATE <= slot - SLOT_MARGIN:
            peak = max(1e-6, float(np.max(np.abs(sig))))
            return sig * (0.85 / peak)
        rate *= 1.1
    raise SlotError(f"{item['file']}: sound {item['name']!r} says {text!r} in {len(sig) / SAMPLE_RATE:.2f} s "
                    f"even spoken fast; its slot is {slot - SLOT_MARGIN:.2f} s: say less")


def check_speech(where, item):
    """A voice or narration clip has its words in the manifest and a slot it can fit."""
    if not isinstance(_spoken_text(item), str) or not HAN.search(_spoken_text(item)):
        raise ManifestError(f"{where} {item['name']!r}: a {item['kind']} clip needs a \"text\" "
                            "(or a \"word\") in Chinese characters")
    if item["kind"] == "voice" and item["duration"] > VOICE_SLOT:
        raise ManifestError(f"{where} {item['name']!r}: a voice clip stays under {VOICE_SLOT:g} s, "
                            f"its duration is {item['duration']:g} s")
    if item.get("speaker") is not None and item["speaker"] not in SPEAKERS:
        raise ManifestError(f"{where} {item['name']!r}: speaker must be one of {sorted(SPEAKERS)}")
    pinyin = item.get("pinyin")
    if item.get("word") and not item.get("text"):
        word_syllables(where + f" {item['name']!r}", item["word"], pinyin)
    elif item.get("strip") or (isinstance(pinyin, str) and any(c in TONE_MARKS for c in pinyin)):
        sentence_units(where + f" {item['name']!r}", item.get("text", ""), pinyin)
