#!/usr/bin/env python3
"""Compares the JSON views of two ifo-report executables on the same discs.

    tools/compare_json_views.py OLD NEW DISC...

For every disc, each JSON view (--titles --json, --play --json, --commands --json, and
--chapters N --format json and --title N --json for every title N) is run by both. Standard error and the exit
status must be the same; standard output must parse to the same data and be the same
text once the arrays of numbers of the old one are laid out on one line ("[1, 2]"), the
one change of layout between them. Prints one line per difference and a summary; exits
1 on any difference.
"""
import json
import re
import subprocess
import sys

NUMBER = r"-?[0-9]+(?:\.[0-9]+)?(?:[eE][-+]?[0-9]+)?"
VERTICAL_NUMBERS = re.compile(r"\[\n[ ]*(" + NUMBER + r"(?:,\n[ ]*" + NUMBER + r")*)\n[ ]*\]")


def on_one_line(text):
    return VERTICAL_NUMBERS.sub(lambda m: "[" + re.sub(r",\n[ ]*", ", ", m.group(1)) + "]", text)


def run(tool, args):
    done = subprocess.run([tool] + args, capture_output=True)
    return done.returncode, done.stdout, done.stderr


def titles_of(tool, disc):
    status, out, _ = run(tool, ["--titles", "--json", disc])
    try:
        return len(json.loads(out)["titles"])
    except (ValueError, KeyError):
        return 0


def main():
    old, new, discs = sys.argv[1], sys.argv[2], sys.argv[3:]
    differences = 0
    documents = 0
    for disc in discs:
        views = [["--titles", "--json"], ["--play", "--json"], ["--commands", "--json"]]
        for n in range(1, titles_of(old, disc) + 1):
            views += [["--chapters", str(n), "--format", "json"], ["--title", str(n), "--json"]]
        for view in views:
            args = view + [disc]
            old_status, old_out, old_err = run(old, args)
            new_status, new_out, new_err = run(new, args)
            documents += 1
            where = " ".join(args)
            if (old_status, old_err) != (new_status, new_err):
                print(f"DIFFERENT status or standard error: {where}")
                differences += 1
                continue
            if not old_out and not new_out:
                continue
            try:
                same_data = json.loads(old_out) == json.loads(new_out)
            except ValueError as error:
                print(f"NOT JSON ({error}): {where}")
                differences += 1
                continue
            if not same_data:
                print(f"DIFFERENT data: {where}")
                differences += 1
            elif on_one_line(old_out.decode("utf-8")) != new_out.decode("utf-8"):
                print(f"DIFFERENT text beyond the arrays of numbers: {where}")
                differences += 1
    print(f"{documents} documents compared, {differences} different")
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
