#!/usr/bin/env python3
"""Counts the letter trigrams of running Basque text and writes them to standard output.

usage: tools/count_trigrams.py PACKAGE_FOLDER > engine/data/trigram_counts.txt

PACKAGE_FOLDER is Debian's libreoffice-help-eu, unpacked with dpkg-deb -x.
"""

import collections
import html
import pathlib
import re
import sys

LINE_COUNT = 2823
# Both ends of the table are fixed. The text supplies the lines between them, on the scale that they set.
FIRST = {"en ": 57065, "eta": 32998, "an ": 30299, " ba": 27702,
         "ta ": 25703, " be": 24053, "ko ": 23599, " et": 22754}
LAST = {"ahe": 3, " yo": 3, " ui": 3}

# One of these gives away a paragraph that was never translated.
ENGLISH = frozenset("the of and to is for with that this are you be by or if from".split())
# The letters c, q, v, w and y, or a capital inside a word, give away a product or an identifier.
BASQUE_WORD = re.compile("[ABD-PR-UXZabd-pr-uxz][abd-pr-uxz]+")
# An everyday word that software help hardly uses. Its trigrams stay in the table however rare they are.
KEPT_WORD = "etxea"


def paragraphs(folder):
    """The distinct paragraphs of the pages: the help repeats many of them on page after page."""
    found = set()
    for page in folder.rglob("*.html"):
        for markup in re.findall(r'<p id="par_[^>]*>(.*?)</p>', page.read_text("utf-8"), re.DOTALL):
            found.add(html.unescape(re.sub(r"<[^>]*>", "", markup)))
    return found


def basque_words(folder):
    for paragraph in paragraphs(folder):
        words = re.findall(r"\w+", paragraph)
        if ENGLISH.isdisjoint(word.lower() for word in words):
            yield from (word.lower() for word in words if BASQUE_WORD.fullmatch(word))


def count_trigrams(words):
    """A blank stands for each end of a word."""
    return collections.Counter(f" {word} "[i:i + 3] for word in words for i in range(len(word)))


def table(counts):
    kept = count_trigrams([KEPT_WORD])
    ranked = sorted(counts.keys() - FIRST.keys() - LAST.keys(), key=lambda t: (t not in kept, -counts[t], t))
    chosen = sorted(ranked[:LINE_COUNT - len(FIRST) - len(LAST)], key=lambda t: (-counts[t], t))
    most, least = counts[chosen[0]], counts[chosen[-1]]
    top, bottom = min(FIRST.values()) - 1, max(LAST.values())
    scaled = [(t, bottom + (counts[t] - least) * (top - bottom) // (most - least)) for t in chosen]
    return [*FIRST.items(), *scaled, *LAST.items()]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    words = list(basque_words(pathlib.Path(sys.argv[1])))
    counts = count_trigrams(words)
    if len(counts) < LINE_COUNT:
        sys.exit(f"{sys.argv[1]}: too little Basque text")
    sys.stdout.buffer.write("".join(f"{trigram} {count}\r\n" for trigram, count in table(counts)).encode())
    print(f"{len(words)} words", file=sys.stderr)


if __name__ == "__main__":
    main()
