#!/usr/bin/env python3
"""The programs' own --help, read as a tree of commands with their options.

The man pages and the bash completion are made from it at build time, and the test compares the
man pages with it, so that none of them can drift from what the programs really accept.

  helptree.py help-all BIN          every command's help in one text, in the form help2man reads
  helptree.py completion BIN IN OUT the completion script IN with the command table filled in
  helptree.py check-man BIN PAGE    the commands and options of the man page PAGE (roff, may be
                                    gzipped) against those of BIN --help of every command;
                                    prints the differences and exits 1 when there are any
  helptree.py dump BIN              the tree as the other modes see it

Both help layouts of the project are read: CLI11's (blinkvale-cli) and QCommandLineParser's
(blinkvale). A section is a line "Name:" at the start of the line; its entries are the lines
indented by exactly two spaces.
"""

import gzip
import os
import re
import subprocess
import sys


class Command:
    def __init__(self, path, text):
        self.path = path  # ("settings", "show")
        self.text = text
        self.options = []  # [["-o", "--output"], ...]
        self.option_args = {}  # "--format" -> "TEXT=csv" (empty for a flag)
        self.positionals = []
        self.subcommands = []  # [(name, summary)]
        self.children = []


def run_help(binary, path):
    env = dict(os.environ, COLUMNS="200")
    out = subprocess.run([binary, *path, "--help"], capture_output=True, text=True, env=env,
                         timeout=60)
    if out.returncode != 0:
        raise SystemExit(f"{binary} {' '.join(path)} --help ended with status {out.returncode}:\n"
                         f"{out.stderr}")
    return out.stdout


def sections(text):
    current = None
    result = {}
    for line in text.splitlines():
        heading = re.match(r"^(\S[^:]*):\s*$", line)
        if heading:
            current = heading.group(1)
            result[current] = []
        elif current and re.match(r"^  \S", line):
            result[current].append(line.strip())
    return result


def option_names(entry):
    """"-o,--output TEXT REQUIRED  OUT.pdf" -> (["-o", "--output"], "TEXT REQUIRED")."""
    head = re.split(r"\s{2,}", entry)[0]
    names = []
    rest = []
    for token in re.split(r"[\s,]+", head):
        if not rest and token.startswith("-"):
            names.append(token)
        elif token:
            rest.append(token)
    return names, " ".join(rest)


def read_tree(binary, path=()):
    cmd = Command(path, run_help(binary, list(path)))
    for name, entries in sections(cmd.text).items():
        if name in ("Positionals", "Arguments"):
            cmd.positionals += [re.split(r"\s", e)[0] for e in entries]
        elif name == "Subcommands":
            for entry in entries:
                parts = re.split(r"\s{2,}", entry, maxsplit=1)
                cmd.subcommands.append((parts[0], parts[1] if len(parts) > 1 else ""))
        else:
            # "Options" and any option group a command names itself.
            for entry in entries:
                names, arg = option_names(entry)
                if names:
                    cmd.options.append(names)
                    cmd.option_args[names[-1]] = arg
    for sub, _ in cmd.subcommands:
        cmd.children.append(read_tree(binary, (*path, sub)))
    return cmd


def walk(cmd):
    yield cmd
    for child in cmd.children:
        yield from walk(child)


def program_name(binary):
    return os.path.basename(binary)


def help_all(binary):
    """The whole tree as one help text in help2man's terms: the program's own help, a section
    "*Commands*" when it has any, then a section "*Command settings show*" for each command with
    its description, usage and entries (unindented "Name:" lines become sub-sections)."""
    root = read_tree(binary)
    prog = program_name(binary)

    def own(text):
        # QCommandLineParser names the program as it was called: here by its build path.
        return text.replace(binary, prog)

    def usage(cmd):
        for line in own(cmd.text).splitlines():
            if line.startswith("Usage: "):
                return line[len("Usage: "):].replace("SUBCOMMAND", "COMMAND")
        return prog

    out = []
    usages = [usage(cmd) for cmd in walk(root)]
    for line in own(root.text).splitlines():
        if line.startswith("Usage: "):
            out.append("Usage: " + usages[0])
            out += ["   or: " + u for u in usages[1:]]
        elif line == "Subcommands:":
            out += ["", "*Commands*"]
        else:
            out.append(line)
    for cmd in list(walk(root))[1:]:
        out += ["", f"*Command {' '.join(cmd.path)}*"]
        lines = own(cmd.text).splitlines()
        body = []
        for line in lines:
            if line.startswith("Usage: "):
                continue
            heading = re.match(r"^(\S[^:]*):\s*$", line)
            if heading:
                name = {"Positionals": "Arguments", "Subcommands": "Commands",
                        "Options": "Command options"}.get(heading.group(1), heading.group(1))
                body += ["", f"{name}:"]
            elif line.strip():
                body.append(line)
        out.append(body[0] if body else "")
        out += ["", usage(cmd)]
        out += body[1:]
    return "\n".join(out) + "\n"


def completion(binary, template, output):
    """Fills the table of the completion script: for every command path its subcommands and
    options, and the option arguments that take values."""
    root = read_tree(binary)
    rows = []
    for cmd in walk(root):
        key = " ".join(cmd.path) or "-"
        subs = " ".join(name for name, _ in cmd.subcommands)
        opts = " ".join(n for names in cmd.options for n in names)
        valued = " ".join(n for names in cmd.options for n in names if cmd.option_args[names[-1]])
        rows.append(f"    [{key!r}]={subs!r}")
        rows.append(f"    [{(key + ' options')!r}]={opts!r}")
        rows.append(f"    [{(key + ' valued')!r}]={valued!r}")
    with open(template) as f:
        text = f.read()
    marker = "    # @COMMAND_TABLE@\n"
    if marker not in text:
        raise SystemExit(f"{template}: no {marker.strip()} line")
    text = text.replace(marker, "\n".join(rows).replace("'", "\"") + "\n")
    with open(output, "w") as f:
        f.write(text)


def man_text(page):
    opener = gzip.open if page.endswith(".gz") else open
    with opener(page, "rt") as f:
        return f.read()


def roff_plain(line):
    line = re.sub(r"\\f[BIRP]", "", line)
    line = line.replace("\\-", "-").replace("\\(em", "-").replace("\\&", "")
    return line


def man_tree(page):
    """Commands and options of a help2man page: {command path: set of option names}. The options
    are the tags of the .TP paragraphs; a command's are those under its "Command ..." section."""
    result = {(): set()}
    current = ()
    lines = man_text(page).splitlines()
    for i, line in enumerate(lines):
        heading = re.match(r'^\.SH\s+"?([^"]*)"?', line)
        if heading:
            title = roff_plain(heading.group(1)).strip()
            words = title.split()
            if words and words[0] == "COMMAND":
                current = tuple(w.lower() for w in words[1:])
                result.setdefault(current, set())
            elif title not in ("OPTIONS", "COMMANDS"):
                current = None
            else:
                current = ()
            continue
        if current is None or line.strip() != ".TP" or i + 1 >= len(lines):
            continue
        tag = roff_plain(lines[i + 1])
        names, _ = option_names(tag.strip())
        result[current].update(names)
    return result


def check_man(binary, page):
    root = read_tree(binary)
    expected = {cmd.path: {n for names in cmd.options for n in names} for cmd in walk(root)}
    found = man_tree(page)
    problems = []
    for path in sorted(set(expected) | set(found)):
        name = " ".join(path) or "(the program)"
        if path not in found:
            problems.append(f"command {name}: in --help, not in the man page")
            continue
        if path not in expected:
            problems.append(f"command {name}: in the man page, not in --help")
            continue
        for option in sorted(expected[path] - found[path]):
            problems.append(f"{name}: option {option} in --help, not in the man page")
        for option in sorted(found[path] - expected[path]):
            problems.append(f"{name}: option {option} in the man page, not in --help")
    for p in problems:
        print(p)
    if not problems:
        counted = sum(len(v) for v in expected.values())
        print(f"{page}: {len(expected)} command(s), {counted} option name(s), the same as --help")
    return 1 if problems else 0


def main(argv):
    if len(argv) >= 3 and argv[1] == "help-all":
        sys.stdout.write(help_all(argv[2]))
        return 0
    if len(argv) == 5 and argv[1] == "completion":
        completion(argv[2], argv[3], argv[4])
        return 0
    if len(argv) == 4 and argv[1] == "check-man":
        return check_man(argv[2], argv[3])
    if len(argv) == 3 and argv[1] == "dump":
        for cmd in walk(read_tree(argv[2])):
            print(" ".join(cmd.path) or "-", cmd.options, cmd.positionals,
                  [s for s, _ in cmd.subcommands])
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
