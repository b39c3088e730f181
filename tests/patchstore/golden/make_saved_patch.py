#!/usr/bin/env python3
"""Writes saved_patch.xml: the file a save must produce for a fresh instrument
(every parameter at its default) and the save-panel input used by the test
PatchSaving.TheSavedFileMatchesTheGoldenFileByteForByte.

Built by hand from the patch file's format rules and the parameter layout
table, never from a save:
  - header <?xml version="1.0" encoding="UTF-8"?>, then an empty line;
  - root "patch", children "metadata" then "parameter_data", indented by two
    spaces per level; elements without children close with "/>";
  - attributes continue on a new line, under the first attribute, once the
    attributes written on the current line exceed 60 characters;
  - CR LF line ends, also after </patch>;
  - one PARAM per parameter that is not a placeholder, in the order of the
    parameter state's children: the framework's parameter state creates them
    sorted by parameter ID (character by character), not in layout order;
  - each with its plain default written in the framework's decimal form.

Run from anywhere: python3 make_saved_patch.py
"""

import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
LAYOUT = os.path.join(HERE, "..", "..", "params", "golden", "parameter_layout.tsv")
OUT = os.path.join(HERE, "saved_patch.xml")
NL = "\r\n"
WRAP = 60

# The metadata the test's save-panel input gives ("types" from places 0 and
# 2, "notes" left empty, one extra property after "instrument").
METADATA = [
    ("name", "Golden Pad"),
    ("author", "Kestrow"),
    ("collection", "User"),
    ("notes", ""),
    ("category", "Pad"),
    ("types", "Mono,Legato,"),
    ("timbres", "Warm,"),
    ("favourite", "0"),
    ("instrument", "Ulka"),
    ("macro_label1", "Cutoff"),
]


def f32(x):
    """x rounded to a float, as every step of the framework's float range
    arithmetic is."""
    return struct.unpack("f", struct.pack("f", x))[0]


def plain_default(cells):
    """The default as a save reads it back from the parameter: normalised
    with the linear range, converted back and snapped to the range's step
    (start + step * floor((v - start) / step + 0.5)), all in float; then
    widened to a double."""
    start, end, step = f32(float(cells["min"])), f32(float(cells["max"])), f32(float(cells["step"]))
    default = f32(float(cells["default"]))
    length = f32(end - start)
    proportion = min(1.0, max(0.0, f32(f32(default - start) / length)))
    value = f32(start + f32(length * proportion))
    if step > 0.0:
        value = f32(start + f32(step * math.floor(f32(f32(f32(value - start) / step) + 0.5))))
    return min(end, max(start, value))


def decimal_form(x):
    """The framework's text form of a double: integers as "440.0"; otherwise
    fixed-point with 17 significant digits for the magnitude range used here,
    trailing zeros removed."""
    if x == 0.0:
        return "0.0"
    a = abs(x)
    if a >= 1.0e6 or a <= 1.0e-5:
        raise ValueError("no default in the layout needs the exponent form: %r" % x)
    if float(int(x)) == x:
        return "%.1f" % x
    if a < 1.0:
        places = 16 if a >= 1e-1 else 17 if a >= 1e-2 else 18 if a >= 1e-3 else 19 if a >= 1e-4 else 20
    elif a < 1e3:
        places = 15 if a < 1e1 else 14 if a < 1e2 else 13
    else:
        places = 12 if a < 1e4 else 11 if a < 1e5 else 10
    text = "%.*f" % (places, x)
    text = text.rstrip("0")
    return text + "0" if text.endswith(".") else text


def element(indent, tag, attributes, close):
    line = " " * indent + "<" + tag
    written = 0
    for name, value in attributes:
        assert not any(c in value for c in '&<>"\'') , "keep the fixture free of escaped characters"
        if written > WRAP:
            line += NL + " " * (indent + len(tag) + 1)
            written = 0
        attribute = ' %s="%s"' % (name, value)
        line += attribute
        written += len(attribute.encode("utf-8"))
    return line + ("/>" if close else ">") + NL


def main():
    params = []
    with open(LAYOUT, encoding="utf-8") as table:
        header = table.readline().lstrip("# ").rstrip("\n").split("\t")
        for row in table:
            cells = dict(zip(header, row.rstrip("\n").split("\t")))
            if cells["class"] == "Kw_AudioParameterPlaceholder":
                continue
            params.append((cells["id"], decimal_form(plain_default(cells))))

    assert len(params) == 657, len(params)
    assert all(pid.isascii() for pid, _ in params)
    params.sort(key=lambda entry: entry[0])

    text = '<?xml version="1.0" encoding="UTF-8"?>' + NL + NL
    text += "<patch>" + NL
    text += element(2, "metadata", METADATA, True)
    text += "  <parameter_data>" + NL
    for pid, value in params:
        text += element(4, "PARAM", [("id", pid), ("value", value)], True)
    text += "  </parameter_data>" + NL
    text += "</patch>" + NL

    with open(OUT, "wb") as out:
        out.write(text.encode("utf-8"))


if __name__ == "__main__":
    main()
