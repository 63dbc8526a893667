"""Validates JSON documents against a JSON Schema (draft 2020-12) with python3-jsonschema.

Usage: validate_json.py SCHEMA DOCUMENT...
Exit status 0 when every document is valid, 1 when one is not (each error printed),
77 when the jsonschema module is missing.
"""
import json
import sys

try:
    import jsonschema
except ImportError:
    print("python3-jsonschema is not installed", file=sys.stderr)
    sys.exit(77)


def main(arguments):
    with open(arguments[0], encoding="utf-8") as schema_file:
        schema = json.load(schema_file)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    failed = False
    for path in arguments[1:]:
        # Strict UTF-8: a byte that is not would fail the decode here.
        with open(path, encoding="utf-8", errors="strict") as document_file:
            document = json.load(document_file)
        for error in validator.iter_errors(document):
            failed = True
            location = "/".join(str(part) for part in error.absolute_path)
            print(f"{path}: /{location}: {error.message}", file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
