#!/usr/bin/env python3
"""Reads a listing of a user file back as a script would, with Python's own csv and json
modules, and tells every text field back as the bytes it shows, to compare them with the bytes
the test put into the file.

    listing_read_back.py csv|jsonl EXPECTED LISTING

EXPECTED holds the column names on its first line, then one line a record, its cells separated
by tabs: a number in decimal, true or false, or a text field as "x" and the hex of its bytes as
the user file holds them. A field of blanks and zero bytes alone is expected as an empty text;
any other without the blanks at its end. Each character of a text stands for one byte: its code
page 437 character (with the DOS screen's glyphs for 01-1F and 7F), and for the zero byte U+2400
in CSV and U+0000 in JSON Lines. A character that stands for no byte is a difference.

Prints each difference and exits with 1 when there is one.
"""

import csv
import io
import json
import sys

# The DOS screen shows the control bytes as these; Python's cp437 codec gives the controls
# themselves.
CONTROL_GLYPHS = "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
DELETE_GLYPH = "⌂"
ZERO_SHOWN = {"csv": "\u2400", "jsonl": "\0"}


def byte_of_each_character(zero):
    """The byte each character of a text stands for; no two bytes share a character."""
    characters = {zero: 0}
    for byte in range(1, 256):
        if byte < 0x20:
            character = CONTROL_GLYPHS[byte - 1]
        elif byte == 0x7F:
            character = DELETE_GLYPH
        else:
            character = bytes([byte]).decode("cp437")
        characters[character] = byte
    if len(characters) != 256:
        raise ValueError("two bytes share a character")
    return characters


def told(raw):
    """The bytes a field's text is to tell back: none for blanks and zero bytes alone, else all
    but the blanks at its end."""
    return b"" if not raw.strip(b" \0") else raw.rstrip(b" ")


def told_back(text, characters):
    """The bytes the text shows, or the first character that stands for none."""
    found = bytearray()
    for character in text:
        if character not in characters:
            return None, character
        found.append(characters[character])
    return bytes(found), None


def read_expected(path):
    with open(path, encoding="ascii", newline="") as lines:
        rows = [line.rstrip("\n").split("\t") for line in lines]
    return rows[0], rows[1:]


def compared(column, got, cell, characters):
    """The difference between a value read back and the expected cell, or None."""
    if cell.startswith("x"):
        if not isinstance(got, str):
            return f"{column}: {got!r} is no text"
        found, stray = told_back(got, characters)
        if stray is not None:
            return f"{column}: {stray!r} in {got!r} stands for no byte"
        expected = told(bytes.fromhex(cell[1:]))
        return None if found == expected else f"{column}: {found!r}, expected {expected!r}"
    if cell in ("true", "false"):
        expected = cell == "true"
    else:
        expected = int(cell)
    # In Python a bool is an int too: the type must match exactly.
    if type(got) is not type(expected) or got != expected:
        return f"{column}: {got!r}, expected {expected!r}"
    return None


def differences_in_csv(data, columns, records):
    if data.startswith(b"\xef\xbb\xbf"):
        yield "the CSV begins with a byte-order mark"
    if data.count(b"\n") != data.count(b"\r\n") or data.count(b"\r") != data.count(b"\r\n"):
        yield "a line of the CSV does not end in CR LF"
    characters = byte_of_each_character(ZERO_SHOWN["csv"])
    rows = list(csv.reader(io.StringIO(data.decode("utf-8"), newline=""), strict=True))
    if not rows or rows[0] != columns:
        yield f"header {rows[:1]}, expected {columns}"
        return
    if len(rows) - 1 != len(records):
        yield f"{len(rows) - 1} records, expected {len(records)}"
    for number, (row, record) in enumerate(zip(rows[1:], records), start=1):
        if len(row) != len(columns):
            yield f"record {number} has {len(row)} fields, expected {len(columns)}"
            continue
        for column, got, cell in zip(columns, row, record):
            # CSV has text alone: a number and a truth are read as a script reads them.
            if not cell.startswith("x"):
                got = (got == "true") if cell in ("true", "false") else int(got)
            difference = compared(column, got, cell, characters)
            if difference:
                yield f"record {number}, {difference}"


def differences_in_json_lines(data, columns, records):
    if b"\r" in data:
        yield "a line of the JSON Lines ends in CR LF, not LF"
    characters = byte_of_each_character(ZERO_SHOWN["jsonl"])
    text = data.decode("utf-8")
    if text and not text.endswith("\n"):
        yield "the last JSON line has no line end"
    lines = text.split("\n")[:-1] if text else []
    if len(lines) != len(records):
        yield f"{len(lines)} lines, expected {len(records)}"
    for number, (line, record) in enumerate(zip(lines, records), start=1):
        member = json.loads(line)
        if list(member) != columns:
            yield f"record {number} has the members {list(member)}, expected {columns}"
            continue
        for column, cell in zip(columns, record):
            difference = compared(column, member[column], cell, characters)
            if difference:
                yield f"record {number}, {difference}"


def main():
    listing_format, expected_path, listing_path = sys.argv[1:]
    columns, records = read_expected(expected_path)
    with open(listing_path, "rb") as listing:
        data = listing.read()
    check = differences_in_csv if listing_format == "csv" else differences_in_json_lines
    found = list(check(data, columns, records))
    for difference in found:
        print(difference)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
