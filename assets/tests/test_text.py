"""Sentence strips: whole words on a row, pinyin a child can read."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from PIL import Image, ImageDraw  # noqa: E402

from gen.pinyin import word_spans  # noqa: E402
from gen.text import PINYIN_PX, strip_layout  # noqa: E402


def sentence(text, pinyin):
    return {"text": text, "pinyin": pinyin, "words": word_spans(text)}


class StripLayout(unittest.TestCase):
    draw = ImageDraw.Draw(Image.new("RGBA", (8, 8)))

    def rows_of(self, sentences, w, h):
        layout = strip_layout(self.draw, sentences, w, h)
        self.assertIsNotNone(layout)
        size, psize, rows = layout
        return size, psize, ["".join(t for word in row for t, _ in word) for row in rows]

    def test_rows_break_between_words_only(self):
        cases = [
            # (what, sentences, strip size, words no row may split)
            ("the clam", [sentence("河边，一只大河蚌张开壳晒太阳。", "hé biān yì zhī dà hé bàng zhāng kāi ké shài tài yáng")],
             (390, 88), ["河蚌", "张开", "太阳"]),
            ("the old man", [sentence("从前，有个老爷爷养了很多猴子。", "cóng qián yǒu gè lǎo yé ye yǎng le hěn duō hóu zi"),
                             sentence("猴子们都很喜欢他。", "hóu zi men dōu hěn xǐ huan tā")],
             (390, 88), ["老爷爷", "猴子", "喜欢"]),
            ("two speakers", [sentence("鹬鸟说：快松开，不然把你晒干！", "yù niǎo shuō kuài sōng kāi bù rán bǎ nǐ shài gān"),
                              sentence("河蚌说：我不松，你也飞不走！", "hé bàng shuō wǒ bù sōng nǐ yě fēi bu zǒu")],
             (430, 88), ["鹬鸟", "河蚌", "松开"]),
        ]
        for what, sentences, (w, h), words in cases:
            with self.subTest(what):
                size, psize, rows = self.rows_of(sentences, w, h)
                self.assertGreaterEqual(psize, PINYIN_PX)
                self.assertGreater(size, psize)
                self.assertEqual("".join(rows), "".join(s["text"] for s in sentences))
                for a, b in zip(rows, rows[1:]):
                    for word in words:
                        for k in range(1, len(word)):
                            self.assertFalse(a.endswith(word[:k]) and b.startswith(word[k:]),
                                             f"{word} split across rows: {rows}")

    def test_a_short_sentence_takes_one_row_in_large_type(self):
        size, psize, rows = self.rows_of([sentence("森林里有一只老虎。", "sēn lín lǐ yǒu yì zhī lǎo hǔ")], 390, 88)
        self.assertEqual(rows, ["森林里有一只老虎。"])
        self.assertGreaterEqual(size, 28)

    def test_a_strip_too_small_for_readable_pinyin_is_refused(self):
        self.assertIsNone(strip_layout(self.draw, [sentence("鹬鸟说：快松开，不然把你晒干！", "yù niǎo shuō kuài sōng kāi bù rán bǎ nǐ shài gān")], 200, 40))


if __name__ == "__main__":
    unittest.main()
