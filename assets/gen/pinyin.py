"""Pinyin as the manifest writes it and as pictures show it."""

import re

from gen.common import ManifestError

HAN = re.compile(r"[\u3400-\u9fff]")

TONE_MARKS = {c: (base, tone) for base, marks in (("a", "āáǎà"), ("e", "ēéěè"), ("i", "īíǐì"),
                                                 ("o", "ōóǒò"), ("u", "ūúǔù"), ("v", "ǖǘǚǜ"))
              for tone, c in enumerate(marks, start=1)}


def sentence_units(where, text, pinyin):
    """Pairs each character of the sentence with its pinyin syllable; a punctuation
    mark joins the character before it and has no syllable."""
    syllables = pinyin.split() if isinstance(pinyin, str) else None
    chars = HAN.findall(text)
    if syllables is None or len(syllables) != len(chars):
        raise ManifestError(f"{where}: \"pinyin\" needs one syllable per character "
                            f"({len(chars)}), got {len(syllables or [])}")
    units, k = [], 0
    for c in text:
        if HAN.match(c):
            units.append([c, syllables[k]])
            k += 1
        elif not c.isspace():
            if units:
                units[-1][0] += c
            else:
                units.append([c, ""])
    return units


def word_syllables(where, chars, pinyin):
    """A word's pinyin as the manifest writes it: one syllable per character, apart, each
    with its tone mark ("hǎi guī"); a neutral syllable goes unmarked ("tù zi"), but no
    word is all neutral, so a word without a mark lacks its tones."""
    if not isinstance(chars, str) or not HAN.search(chars):
        raise ManifestError(f"{where}: \"pinyin\" reads the word's Chinese characters; "
                            "give them (\"chars\" of a picture, \"word\" of a voice)")
    if not isinstance(pinyin, str) or not any(c in TONE_MARKS for c in pinyin):
        raise ManifestError(f"{where}: the word {chars!r} needs its \"pinyin\" with tone marks, "
                            f"got {pinyin!r}")
    syllables = pinyin.split()
    if len(syllables) != len(HAN.findall(chars)):
        raise ManifestError(f"{where}: \"pinyin\" of {chars!r} needs one syllable per character "
                            f"({len(HAN.findall(chars))}), got {len(syllables)}")
    for syl in syllables:
        if sum(c in TONE_MARKS for c in syl) > 1:
            raise ManifestError(f"{where}: the syllable {syl!r} of {chars!r} has more than one tone mark")
    return syllables


def shown_word(pinyin):
    """A word's pinyin as a card shows it: its syllables written together ("hǎiguī"),
    with an apostrophe where a syllable starting with a, o or e would run into the one
    before it ("xī ān" -> "xī'ān")."""
    out = ""
    for syl in pinyin.split():
        first = TONE_MARKS.get(syl[0].lower(), (syl[0].lower(), None))[0]
        out += ("'" if out and first in "aoe" else "") + syl
    return out


def attach_sentences(pictures, atlases, sounds):
    """Every sentence strip carries the sentences of the clips that name it, in order."""
    by_strip = {}
    for s in sounds:
        if s["kind"] == "narration" and s.get("strip"):
            by_strip.setdefault(s["strip"], []).append({"text": s["text"], "pinyin": s["pinyin"],
                                                        "words": word_spans(s["text"])})
    strips = [p for p in pictures if p["role"] == "strip"]
    strips += [f for a in atlases for f in a["frames"] if f["role"] == "strip"]
    named = {p["name"] for p in strips}
    for name in sorted(set(by_strip) - named):
        clip = next(s for s in sounds if s.get("strip") == name)
        raise ManifestError(f"{clip['file']}: sound {clip['name']!r} names the strip {name!r}, "
                            "which is no strip picture of the pack")
    for p in strips:
        if p["name"] in by_strip:
            p["sentences"] = by_strip[p["name"]]


def word_spans(text):
    """The words of a sentence as [first, end) spans of its Chinese characters, so a
    strip breaks its rows between words only (never inside 河蚌)."""
    import logging

    import jieba
    jieba.setLogLevel(logging.WARNING)
    spans, k = [], 0
    for token in jieba.cut(text):
        n = len(HAN.findall(token))
        if n:
            spans.append([k, k + n])
            k += n
    return spans
