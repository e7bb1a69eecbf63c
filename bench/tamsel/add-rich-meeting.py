#!/usr/bin/env python3
"""Adds a "rich" meeting to a copy of a bench store, for checking that a change to `tamsel meeting`
leaves its markdown byte for byte as it was on what the long bench meeting lacks: both channels out of
start order with equal starts across them, microphone echoes of the call (partly upper-cased, times
jittered within the echo window), wordless segments, texts that differ from their words, non-ASCII
words, stray bytes in the texts, escaped and spaced word lists, overlapping unordered speaker turns, and near
matches of the vocabulary. Prints the new meeting's id.

    bench/tamsel/add-rich-meeting.py <store.sqlite>
"""
import json
import random
import sqlite3
import sys
import uuid

rng = random.Random(67)
store = sqlite3.connect(sys.argv[1])
meeting = uuid.UUID(int=rng.getrandbits(128), version=4)
store.execute(
    "INSERT INTO meeting (id, started_at, ended_at, title, state, you_audio_url, you_transcribed_through_ms,"
    " others_audio_url, others_transcribed_through_ms, attendees)"
    " VALUES (?, '2024-02-29 09:00:00.000', '2024-02-29 10:00:00.000', 'Rich review', 'ready',"
    " 'file:///data/Meetings/r-you.m4a', 3600000, 'file:///data/Meetings/r-others.m4a', 3600000,"
    " '[\"Zo\u00eb\", \"Bj\u00f6rn\"]')",
    (meeting.bytes,))

plain = ("so we ship it on friday or the week after that that is fine I I think um uh the plan okay "
         "right well mm-hmm erm hmm").split()
unusual = ["Zo\u00eb", "na\u00efve", "\u65e5\u672c", "stra\u00dfe", "caf\u00e9s", "o'clock", "don't",
           "katomi", "nepuka", "sitoka", "kalomi's", "Katomi", "ne", "pura", "gpt", "\u00c9lan", "uh,",
           "Um.", "(so)", "done!"]


def words_of(start, count):
    words, at = [], start
    for _ in range(count):
        text = rng.choice(unusual) if rng.random() < 0.2 else rng.choice(plain)
        words.append({"text": text, "startMs": at, "endMs": at + 80})
        at += rng.choice([90, 100, 100, 120])
    return words


def encoded(words):
    spaced = rng.random() < 0.2
    text = json.dumps(words, ensure_ascii=spaced, separators=(", ", ": ") if spaced else (",", ":"))
    return text.encode("utf-8", "surrogateescape")


def add(channel, start, words, text=None):
    if text is None:
        text = " ".join(word["text"] for word in words)
    end = words[-1]["endMs"] if words else start + 1000
    store.execute("INSERT INTO segment (id, meeting_id, channel, start_ms, end_ms, text, words)"
                  " VALUES (?, ?, ?, ?, ?, CAST(? AS TEXT), CAST(? AS TEXT))",
                  (uuid.UUID(int=rng.getrandbits(128)).bytes, meeting.bytes, channel, start, end,
                   text.encode("utf-8", "surrogateescape"), encoded(words)))


segments = []
for index in range(900):
    start = index * 4000
    for channel in ("you", "others"):
        shifted = start + (0 if rng.random() < 0.3 else rng.randrange(0, 3000))
        segments.append((channel, shifted, words_of(shifted, rng.randrange(1, 14))))
rng.shuffle(segments)
echoes = 0
for channel, start, words in segments:
    if rng.random() < 0.05:
        add(channel, start, [], "a wordless segment " + rng.choice(unusual) + rng.choice(["", " x\udcff"]))
        continue
    differing = " ".join(word["text"] for word in words) + " (stored text)" if rng.random() < 0.1 else None
    add(channel, start, words, differing)
    if channel == "others" and echoes < 300 and rng.random() < 0.35:
        echoes += 1
        echo = [{"text": word["text"].upper() if rng.random() < 0.3 else word["text"],
                 "startMs": word["startMs"] + rng.randrange(-450, 451),
                 "endMs": word["endMs"] + rng.randrange(-450, 451)} for word in words]
        add("you", max(0, start + rng.randrange(-450, 451)), echo)

turns = []
for index in range(400):
    start = rng.randrange(0, 3_600_000)
    turns.append((rng.randrange(0, 5), start, start + rng.randrange(500, 30_000)))
for speaker, start, end in turns:
    store.execute("INSERT INTO speaker_turn (meeting_id, speaker, start_ms, end_ms) VALUES (?, ?, ?, ?)",
                  (meeting.bytes, speaker, start, end))
for term, spoken in (("Katoma", None), ("GPT", "g p t")):
    store.execute("INSERT INTO vocabulary (id, term, spoken) VALUES (?, ?, ?)",
                  (uuid.UUID(int=rng.getrandbits(128)).bytes, term, spoken))
store.commit()
print(meeting)
