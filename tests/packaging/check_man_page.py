#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Holds the manual page against the tool it documents, so the two cannot drift.

Usage: check_man_page.py TOOL MANPAGE CLI_SUPPORT_H VERSION

From `TOOL --help` (and each command's --help) it takes the commands, their
options, the ranges and defaults the help states and the choices of an option;
the page must describe exactly those commands and options, with the same
numbers, an example of each command, every exit code the tool defines and the
project's version. groff must format the page without a warning.
"""
import re
import shutil
import subprocess
import sys

# Shown by every command; the page says so once.
GLOBAL = {"-h", "--help"}

problems = []


def problem(text):
    problems.append(text)


def help_of(tool, path):
    done = subprocess.run([tool, *path, "--help"], capture_output=True, text=True, timeout=60)
    if done.returncode != 0:
        sys.exit(f"{tool} {' '.join(path)} --help exited with {done.returncode}: {done.stderr}")
    return done.stdout


def sections(text):
    """The help's sections ("Options:", "Subcommands:") as lists of lines."""
    found, current = {}, None
    for line in text.splitlines():
        heading = re.fullmatch(r"(\w+):", line)
        if heading:
            current = found.setdefault(heading.group(1), [])
        elif current is not None and line.strip():
            current.append(line)
    return found


def numbers(text):
    return {float(n) for n in re.findall(r"(?<![\w.])[+-]?\d+(?:\.\d+)?(?:e[+-]?\d+)?", text)}


def help_options(text):
    """{name: (all names, text)} for each option of one command's help."""
    options, entry = {}, None
    for line in sections(text).get("Options", []):
        start = re.match(r"  (-[\w-]+(?:,-[\w-]+)*)(.*)", line)
        if start:
            names = start.group(1).split(",")
            entry = [names, start.group(2)]
            for name in names:
                options[name] = entry
        elif entry is not None:
            entry[1] += " " + line.strip()
    return options


def commands(tool, path=()):
    """Every command that runs something, as a tuple of words, with its help."""
    text = help_of(tool, list(path))
    subcommands = [line.split()[0] for line in sections(text).get("Subcommands", [])]
    if not subcommands:
        return {path: text}
    found = {}
    for name in subcommands:
        found.update(commands(tool, path + (name,)))
    return found


def plain(troff):
    text = troff.replace("\\-", "-").replace("\\~", " ").replace("\\e", "\\")
    text = re.sub(r"\\f[BIRP]|\\\(\w\w|\\[&|^]", "", text)
    text = re.sub(r"^\.\w+\s*", "", text, flags=re.M)
    return text.replace('"', "")


def man_sections(source, macro):
    """{title: body} for each .SH or .SS heading."""
    found, title = {}, None
    for line in source.splitlines():
        heading = re.match(rf"\.{macro}\s+(.*)", line)
        if heading:
            title = heading.group(1).strip().strip('"')
            found[title] = []
        elif macro == "SS" and line.startswith(".SH"):
            title = None
        elif title is not None:
            found[title].append(line)
    return found


def man_options(lines):
    """{name: body text} for each option tagged in one .SS section."""
    options, i = {}, 0
    while i < len(lines):
        if lines[i].startswith(".TP") and i + 1 < len(lines):
            tag = lines[i + 1].replace("\\-", "-")
            names = re.findall(r"(?<![\w-])(--?[a-z][\w-]*)", tag)
            body, j = [], i + 2
            while j < len(lines) and not re.match(r"\.(TP|SS|SH)\b", lines[j]):
                body.append(lines[j])
                j += 1
            for name in names:
                options[name] = plain("\n".join([lines[i + 1]] + body))
            i = j
        else:
            i += 1
    return options


def main():
    tool, page, header, version = sys.argv[1:5]
    source = open(page, encoding="utf-8").read()
    top = man_sections(source, "SH")
    sub = man_sections(source, "SS")

    title = re.search(r'^\.TH\s+\S+\s+1\s+\S+\s+"Veltris ([^"]+)"', source, re.M)
    if not title or title.group(1) != version:
        problem(f".TH names version {title.group(1) if title else '(none)'}, the project is {version}")

    tool_commands = commands(tool)
    documented = {tuple(t.split()) for t in sub if t != "Every command"}
    for missing in sorted(set(tool_commands) - documented):
        problem(f"command '{' '.join(missing)}' has no section in the page")
    for extra in sorted(documented - set(tool_commands)):
        problem(f"the page documents '{' '.join(extra)}', which the tool does not have")

    synopsis = plain("\n".join(top.get("SYNOPSIS", [])))
    examples = plain("\n".join(top.get("EXAMPLES", [])))
    for path, text in sorted(tool_commands.items()):
        name = " ".join(path)
        if not re.search(rf"^veltris {name}\b", synopsis, re.M):
            problem(f"SYNOPSIS does not show 'veltris {name}'")
        if not re.search(rf"^(?:xvfb-run )?veltris {name}\b", examples, re.M):
            problem(f"EXAMPLES has no example of 'veltris {name}'")
        in_help = help_options(text)
        in_page = man_options(sub.get(name, []))
        for option in sorted(set(in_help) - GLOBAL):
            if option not in in_page:
                problem(f"'{name} {option}' is in --help but not in the page")
                continue
            names, described = in_help[option]
            body = in_page[option]
            for other in names:
                if other not in in_page:
                    problem(f"the page gives '{name} {option}' without its other name {other}")
            stated = re.findall(r"in \[([^\]]*)\]|\(default ([^)]*)\)", described)
            wanted = set()
            for bounds, default in stated:
                wanted |= numbers(bounds + " " + default)
            for value in sorted(wanted - numbers(body)):
                problem(f"'{name} {option}': --help states {value:g}, the page does not")
            for choices in re.findall(r"\{([^}]*)\}", described):
                for choice in choices.split(","):
                    if not re.search(rf"\b{re.escape(choice)}\b", body):
                        problem(f"'{name} {option}': the page does not name the choice '{choice}'")
        for option in sorted(set(in_page) - set(in_help)):
            problem(f"the page gives '{name} {option}', which --help does not know")
    every = man_options(sub.get("Every command", []))
    if not GLOBAL <= set(every):
        problem("the page does not say that every command takes -h, --help")

    codes = {int(v) for v in re.findall(r"constexpr int kExit\w+ = (\d+);", open(header).read())}
    listed = set()
    status = top.get("EXIT STATUS", [])
    for i, line in enumerate(status[:-1]):
        if line.startswith(".TP"):
            listed |= {int(v) for v in re.findall(r"^\.B\s+(\d+)$", status[i + 1])}
    if not codes or codes != listed:
        problem(f"EXIT STATUS lists {sorted(listed)}, the tool defines {sorted(codes)}")

    # Formatting: groff with every warning on, and man as a reader runs it.
    runs = [["groff", "-man", "-ww", "-z", "-Tutf8", page], ["man", "--warnings", "-l", page]]
    for command in runs:
        if not shutil.which(command[0]):
            problem(f"{command[0]} is not installed; the page cannot be checked")
            continue
        done = subprocess.run(command, capture_output=True, text=True, timeout=60,
                              env={"LC_ALL": "C.UTF-8", "MANWIDTH": "80", "PATH": "/usr/bin:/bin"})
        if done.returncode != 0 or done.stderr.strip():
            problem(f"{' '.join(command[:-1])}: status {done.returncode}: {done.stderr.strip()}")

    for text in problems:
        print("MISMATCH:", text, flush=True)
    if problems:
        sys.exit(f"FAIL: {len(problems)} problem(s) between the page and the tool")
    print(f"PASS: {len(tool_commands)} commands and their options agree with --help")


main()
