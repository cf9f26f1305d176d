#!/usr/bin/python3
"""Checks JSON against a schema of docs/schemas with python3-jsonschema.

usage: check_json.py SCHEMA FILE [--lines]

With --lines every line of FILE is one JSON value (kv27-ctl --json);
without, FILE is one document (a profile). Each value that does not follow
the schema is named with the reason; the exit status is 1 then.
"""
import json
import pathlib
import sys

import jsonschema


def main():
    schema_path = pathlib.Path(sys.argv[1]).resolve()
    text = pathlib.Path(sys.argv[2]).read_text(encoding="utf-8")
    values = [line for line in text.splitlines() if line.strip()] if "--lines" in sys.argv[3:] else [text]
    schema = json.loads(schema_path.read_text(encoding="utf-8"))
    # The schemas refer to each other by file name, from the same folder.
    store = {p.resolve().as_uri(): json.loads(p.read_text(encoding="utf-8"))
             for p in schema_path.parent.glob("*.schema.json")}
    resolver = jsonschema.RefResolver(base_uri=schema_path.as_uri(), referrer=schema, store=store)
    validator = jsonschema.Draft202012Validator(schema, resolver=resolver)
    if not values:
        print(f"{sys.argv[2]}: nothing to check")
        return 1
    failed = 0
    for value in values:
        for error in validator.iter_errors(json.loads(value)):
            failed += 1
            print(f"{schema_path.name}: {value}\n  {error.message} (at {'/'.join(map(str, error.absolute_path))})")
    print(f"{len(values)} value(s) against {schema_path.name}: {failed} problem(s)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
