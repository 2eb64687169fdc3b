#!/usr/bin/env python3
"""Reads a listing of a user file back as a script would, with Python's own csv and json
modules, and compares every field with the bytes the test put into the file.

    listing_read_back.py csv|jsonl EXPECTED LISTING

EXPECTED holds the column names on its first line, then one line a record, its cells separated
by tabs: a number in decimal, true or false, or a text field as "x" and the hex of its bytes as
the user file holds them. A text is expected without its trailing blanks and zero bytes, each
other byte as its code page 437 character (with the DOS screen's glyphs for 01-1F and 7F), and a
zero byte inside it as U+0000 in JSON Lines and as a blank in CSV.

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


def shown(raw, zero):
    characters = []
    for byte in raw.rstrip(b" \0"):
        if byte == 0:
            characters.append(zero)
        elif byte < 0x20:
            characters.append(CONTROL_GLYPHS[byte - 1])
        elif byte == 0x7F:
            characters.append(DELETE_GLYPH)
        else:
            characters.append(bytes([byte]).decode("cp437"))
    return "".join(characters)


def read_expected(path):
    with open(path, encoding="ascii", newline="") as lines:
        rows = [line.rstrip("\n").split("\t") for line in lines]
    return rows[0], rows[1:]


def expected_value(cell, zero):
    """The value the listing must give for the cell: an int, a bool or a str."""
    if cell.startswith("x"):
        return shown(bytes.fromhex(cell[1:]), zero)
    if cell in ("true", "false"):
        return cell == "true"
    return int(cell)


def differences_in_csv(data, columns, records):
    if data.startswith(b"\xef\xbb\xbf"):
        yield "the CSV begins with a byte-order mark"
    if data.count(b"\n") != data.count(b"\r\n") or data.count(b"\r") != data.count(b"\r\n"):
        yield "a line of the CSV does not end in CR LF"
    rows = list(csv.reader(io.StringIO(data.decode("utf-8"), newline=""), strict=True))
    if not rows or rows[0] != columns:
        yield f"header {rows[:1]}, expected {columns}"
        return
    if len(rows) - 1 != len(records):
        yield f"{len(rows) - 1} records, expected {len(records)}"
    for number, (row, record) in enumerate(zip(rows[1:], records), start=1):
        for column, got, cell in zip(columns, row, record):
            value = expected_value(cell, " ")
            if isinstance(value, bool):
                value = "true" if value else "false"
            if got != str(value):
                yield f"record {number}, {column}: {got!r}, expected {str(value)!r}"
        if len(row) != len(columns):
            yield f"record {number} has {len(row)} fields, expected {len(columns)}"


def differences_in_json_lines(data, columns, records):
    if b"\r" in data:
        yield "a line of the JSON Lines ends in CR LF, not LF"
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
            value = expected_value(cell, "\0")
            got = member[column]
            # In Python a bool is an int too: the type must match exactly.
            if type(got) is not type(value) or got != value:
                yield f"record {number}, {column}: {got!r}, expected {value!r}"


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
