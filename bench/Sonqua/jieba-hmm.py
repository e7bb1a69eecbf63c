#!/usr/bin/python3
# jieba-hmm: the peer of the Mandarin HMM segmenter's benchmark, python3-jieba's HMM cut
# (jieba.finalseg).
#
#   jieba-hmm.py tables FOLDER   writes jieba_hmm_start.bin, jieba_hmm_trans.bin and jieba_hmm_emit.bin
#                                from jieba's HMM probabilities, and text.txt: 10,000 Hanzi of words drawn
#                                from jieba's dictionary by frequency (fixed seed), in sentences of 4 to 40
#                                Hanzi ended by "，" or "。".
#   jieba-hmm.py cut FILE N      cuts the text N times with jieba.finalseg.cut in this process, then prints
#                                the mean seconds of one cut and the words of the last, one per line.
import os
import random
import struct
import sys
import time

import jieba
import jieba.finalseg

STATES = "BMES"  # the segmenter's begin, middle, end, single order
# A state a character or a move lacks; the float32 tables cannot hold jieba's -3.14e100.
MISSING = -3.14e38
HANZI_COUNT = 10000


def log_prob(value):
    return max(value, MISSING)


def write_tables(folder):
    with open(os.path.join(folder, "jieba_hmm_start.bin"), "wb") as out:
        out.write(struct.pack("<4f", *(log_prob(jieba.finalseg.start_P[s]) for s in STATES)))
    with open(os.path.join(folder, "jieba_hmm_trans.bin"), "wb") as out:
        for source in STATES:
            row = jieba.finalseg.trans_P[source]
            out.write(struct.pack("<4f", *(log_prob(row.get(target, MISSING)) for target in STATES)))
    emit = jieba.finalseg.emit_P
    characters = sorted(set().union(*(emit[s].keys() for s in STATES)))
    with open(os.path.join(folder, "jieba_hmm_emit.bin"), "wb") as out:
        for character in characters:
            values = (log_prob(emit[s].get(character, MISSING)) for s in STATES)
            out.write(struct.pack("<I4f", ord(character), *values))


def is_hanzi(word):
    return all("\u4e00" <= c <= "\u9fd5" for c in word)


def write_text(folder):
    words, weights = [], []
    with open(os.path.join(os.path.dirname(jieba.__file__), "dict.txt"), encoding="utf-8") as dictionary:
        for line in dictionary:
            fields = line.split()
            if len(fields) >= 2 and is_hanzi(fields[0]):
                words.append(fields[0])
                weights.append(int(fields[1]))
    generator = random.Random(20241217)
    pieces, count, sentence = [], 0, 0
    limit = generator.randint(4, 40)
    while count < HANZI_COUNT:
        word = generator.choices(words, weights)[0][: HANZI_COUNT - count]
        pieces.append(word)
        count += len(word)
        sentence += len(word)
        if sentence >= limit or count == HANZI_COUNT:
            pieces.append(generator.choice("，。"))
            sentence, limit = 0, generator.randint(4, 40)
    with open(os.path.join(folder, "text.txt"), "w", encoding="utf-8") as out:
        out.write("".join(pieces))


def cut(path, repeats):
    with open(path, encoding="utf-8") as source:
        text = source.read()
    words = []
    started = time.perf_counter()
    for _ in range(repeats):
        words = list(jieba.finalseg.cut(text))
    seconds = (time.perf_counter() - started) / repeats
    print(seconds)
    for word in words:
        print(word)


if __name__ == "__main__":
    if sys.argv[1] == "tables":
        write_tables(sys.argv[2])
        write_text(sys.argv[2])
    elif sys.argv[1] == "cut":
        cut(sys.argv[2], int(sys.argv[3]))
    else:
        sys.exit("usage: jieba-hmm.py tables FOLDER | cut FILE N")
