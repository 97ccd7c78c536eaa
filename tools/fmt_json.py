#!/usr/bin/env python3
"""Rewrites JSON content files in the project's layout: a value that fits on one line of
100 characters stays on one line, anything longer opens up with two-space indents.
Usage: tools/fmt_json.py FILE..."""
import json
import sys

WIDTH = 100


def fmt(v, indent=0, prefix=0):
    """`indent`: the column the value's closing bracket goes to; `prefix`: characters before
    the value on its first line (a key)."""
    flat = json.dumps(v, ensure_ascii=False)
    if indent + prefix + len(flat) <= WIDTH or not isinstance(v, (dict, list)) or not v:
        return flat
    pad = " " * (indent + 2)
    if isinstance(v, dict):
        items = [pad + json.dumps(k, ensure_ascii=False) + ": " + fmt(x, indent + 2, len(k) + 4)
                 for k, x in v.items()]
        return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"
    items = [pad + fmt(x, indent + 2) for x in v]
    return "[\n" + ",\n".join(items) + "\n" + " " * indent + "]"


for path in sys.argv[1:]:
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    with open(path, "w", encoding="utf-8") as f:
        f.write(fmt(data) + "\n")
