"""Sounds: synthesised effects and music, spoken clips, encoded to the pack's formats."""

import os
import wave

import numpy as np

from gen.common import MP3_KBPS, SAMPLE_RATE, _ext, _run, name_hash, temp_beside
from gen.speech import SPEECH_KINDS, _spoken_text, speak_clip


PENTATONIC = [0, 2, 4, 7, 9]


def _env(n, attack=0.01, release=0.05):
    e = np.ones(n)
    a, r = min(n, int(attack * SAMPLE_RATE)), min(n, int(release * SAMPLE_RATE))
    if a:
        e[:a] = np.linspace(0, 1, a)
    if r:
        e[n - r:] *= np.linspace(1, 0, r)
    return e


def _tone(freqs, dur, harmonics=(1.0,), phase=0.0):
    """A tone following freqs (a number or an array of per-sample Hz) with harmonics."""
    n = max(1, int(dur * SAMPLE_RATE))
    f = np.full(n, float(freqs)) if np.isscalar(freqs) else np.interp(
        np.linspace(0, 1, n), np.linspace(0, 1, len(freqs)), freqs)
    ph = 2 * np.pi * np.cumsum(f) / SAMPLE_RATE + phase
    out = np.zeros(n)
    for k, amp in enumerate(harmonics, start=1):
        out += amp * np.sin(k * ph)
    return out / max(1e-9, sum(abs(a) for a in harmonics))


def synth_effect(name, dur):
    h = name_hash(name)
    n = int(dur * SAMPLE_RATE)
    base = 320 + h % 880
    kind = (h >> 12) % 5
    t = np.linspace(0, 1, n)
    if kind == 0:  # chirp up
        sig = _tone(base * (1 + t), dur, (1, 0.3))
    elif kind == 1:  # chirp down
        sig = _tone(base * (1.8 - 0.9 * t), dur, (1, 0.3))
    elif kind == 2:  # two blips
        half = n // 2
        sig = np.concatenate([_tone(base, half / SAMPLE_RATE, (1, 0.4)) * _env(half, 0.005, 0.03),
                              _tone(base * 1.5, (n - half) / SAMPLE_RATE, (1, 0.4)) * _env(n - half, 0.005, 0.03)])
    elif kind == 3:  # trill
        sig = _tone(base * (1 + 0.12 * np.sign(np.sin(2 * np.pi * 14 * t * dur))), dur, (1, 0.2))
    else:  # boing
        sig = _tone(base * (1 + 0.25 * np.sin(2 * np.pi * 7 * t * dur) * (1 - t)), dur, (1, 0.5, 0.2))
    decay = np.exp(-t * (2.5 + (h >> 20) % 3))
    return 0.55 * sig[:n] * decay * _env(n, 0.005, 0.04)


def synth_music(name, dur):
    h = name_hash(name)
    bpm = 96 + h % 30
    beat = 60.0 / bpm
    bars = max(4, int(round(dur / (4 * beat))))
    root = 220 * 2 ** (((h >> 8) % 7) / 12)
    steps = []
    degree = 0
    for k in range(bars * 4):
        hv = name_hash(f"{name}:{k}")
        degree = max(0, min(9, degree + [-2, -1, 0, 1, 1, 2][hv % 6]))
        if k == bars * 4 - 1:
            degree = 0  # end where it starts, so the loop joins
        steps.append(degree)
    n_beat = int(beat * SAMPLE_RATE)
    out = np.zeros(n_beat * len(steps))
    for k, deg in enumerate(steps):
        octave, idx = divmod(deg, 5)
        f = root * 2 ** ((PENTATONIC[idx] + 12 * octave) / 12)
        note = _tone(f, beat, (1, 0.25, 0.1)) * _env(n_beat, 0.01, beat * 0.5) * 0.35
        bass_deg = [0, 3, 4, 0][(k // 4) % 4]
        bass = _tone(root / 2 * 2 ** (PENTATONIC[bass_deg] / 12), beat, (1, 0.5)) * _env(n_beat, 0.02, 0.1) * 0.22
        out[k * n_beat:(k + 1) * n_beat] += note + (bass if k % 2 == 0 else 0)
    edge = int(0.004 * SAMPLE_RATE)
    out[:edge] *= np.linspace(0, 1, edge)
    out[-edge:] *= np.linspace(1, 0, edge)
    return out


def _fit(sig, dur):
    n = int(dur * SAMPLE_RATE)
    if len(sig) >= n:
        return sig[:n]
    return np.concatenate([sig, np.zeros(n - len(sig))])


def synth(item):
    kind, dur, name = item["kind"], item["duration"], item["name"]
    if kind in SPEECH_KINDS:
        sig = speak_clip(item)
    elif kind == "effect":
        sig = synth_effect(name, dur)
    else:
        sig = synth_music(name, dur)
    return (np.clip(sig, -1, 1) * 32000).astype("<i2").tobytes()


def make_sound(item, out_dir):
    path = os.path.join(out_dir, item["name"])
    pcm = synth(item)
    fmt = _ext(item["name"])
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    fd, tmp = temp_beside(path, suffix="." + fmt)
    os.close(fd)
    try:
        if fmt == "wav":
            with wave.open(tmp, "wb") as w:
                w.setnchannels(1)
                w.setsampwidth(2)
                w.setframerate(SAMPLE_RATE)
                w.writeframes(pcm)
        elif fmt == "mp3":
            cmd = ["lame", "--quiet", "-r", "-s", str(SAMPLE_RATE / 1000), "--bitwidth", "16", "--signed",
                   "--little-endian", "-m", "m", "-b", str(MP3_KBPS), "--resample", str(SAMPLE_RATE / 1000),
                   "-q", "7", "-", tmp]
            _run(cmd, pcm, item["name"])
        else:
            cmd = ["sox", "-t", "raw", "-r", str(SAMPLE_RATE), "-e", "signed", "-b", "16", "-c", "1", "-",
                   "-t", "ogg", "-C", "0", tmp]
            _run(cmd, pcm, item["name"])
        os.replace(tmp, path)
    finally:
        if os.path.exists(tmp):
            os.unlink(tmp)
    entry = {"name": item["name"], "kind": "sound", "format": fmt, "sound_kind": item["kind"],
             "duration": round(len(pcm) / 2 / SAMPLE_RATE, 3), "group": item["group"]}
    if item["kind"] in SPEECH_KINDS:
        entry["slot"] = item["duration"]
        entry["text"] = _spoken_text(item)
    if item.get("word"):
        entry["word"] = item["word"]
    return entry
