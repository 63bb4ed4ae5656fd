#!/usr/bin/env python3
"""The package's copyright file: ours (copyright.in) and the licence texts of what is built into
the programs, taken from the Debian copyright files of the packages they come from, so that the
texts are the ones those packages carry.

  make-copyright.py copyright.in OUT NAME=/usr/share/doc/PKG/copyright ...
"""
import re
import sys


def license_text(path, name):
    """The text of licence NAME in a machine-readable copyright file: a stand-alone "License:"
    paragraph, or the body under a "License: NAME" field of a Files paragraph."""
    with open(path, encoding="utf-8") as f:
        paragraphs = re.split(r"\n\s*\n", f.read())
    for para in paragraphs:
        lines = para.strip("\n").splitlines()
        for i, line in enumerate(lines):
            if line.strip() == f"License: {name}" and i + 1 < len(lines) and lines[i + 1].startswith(" "):
                body = []
                for more in lines[i + 1:]:
                    if not more.startswith(" "):
                        break
                    body.append(more)
                return body
    raise SystemExit(f"{path}: no text of the licence {name}")


def main(argv):
    template, out, *sources = argv[1:]
    with open(template, encoding="utf-8") as f:
        text = f.read().rstrip("\n") + "\n"
    for source in sources:
        name, _, path = source.partition("=")
        text += f"\nLicense: {name}\n" + "\n".join(license_text(path, name)) + "\n"
    with open(out, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
