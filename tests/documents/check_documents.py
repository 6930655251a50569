#!/usr/bin/env python3
"""Keeps the README, the changelog and docs/ honest where that is cheap.

    check_documents.py SOURCE_DIR

- Every relative link and image resolves: the file exists, and an anchor
  (#...) names a heading of the Markdown file it points into, as GitHub makes
  anchors of headings.
- Every command of the tree's own shown in a block of code (a line beginning
  with tools/) names a program of tools/ that may be run, and each option the
  line shows (--name) is one the program reads.
- Every tools/ program named in running text exists.
- The changelog's newest version is the one project(VERSION) sets.

Prints each fault and exits 1 when there is any.
"""
import os
import re
import sys

LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")
TOOL_IN_TEXT = re.compile(r"`(tools/[A-Za-z0-9_.-]+)")
OPTION = re.compile(r"(?<![\w-])(--[a-z0-9][a-z0-9-]*)")


def documents(root):
    names = ["README.md", "CHANGELOG.md"]
    names += sorted(os.path.join("docs", n) for n in os.listdir(os.path.join(root, "docs"))
                    if n.endswith(".md"))
    return names


def anchor_of(heading):
    """The anchor GitHub makes of a heading's text."""
    text = heading.strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors_in(path):
    with open(path, encoding="utf-8") as f:
        return {anchor_of(line.lstrip("#")) for line in f if re.match(r"#{1,6} ", line)}


def code_lines(text):
    """The lines of the indented blocks of code, without their indent."""
    lines, previous_blank = [], True
    in_block = False
    for line in text.splitlines():
        if line.startswith("    ") and (in_block or previous_blank):
            in_block = True
            lines.append(line[4:])
        elif line.strip():
            in_block = False
        previous_blank = not line.strip()
    return lines


def check(root):
    faults = []
    for name in documents(root):
        path = os.path.join(root, name)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        here = os.path.dirname(path)
        for target in LINK.findall(text):
            if re.match(r"[a-z]+:", target):
                continue  # a web address: not checked here
            file_part, _, anchor = target.partition("#")
            linked = os.path.normpath(os.path.join(here, file_part)) if file_part else path
            if not os.path.exists(linked):
                faults.append(f"{name}: the link {target} leads to no file")
            elif anchor and linked.endswith(".md") and anchor not in anchors_in(linked):
                faults.append(f"{name}: the link {target} names no heading of {file_part or name}")
        for line in code_lines(text):
            if not re.match(r"tools/[\w.-]+(\s|$)", line):
                continue  # not a command, or the layout's line for the folder
            program = os.path.join(root, line.split()[0])
            if not os.access(program, os.X_OK):
                faults.append(f"{name}: `{line}` runs no program of tools/")
                continue
            with open(program, encoding="utf-8") as f:
                source = f.read()
            for option in OPTION.findall(line):
                if option not in source:
                    faults.append(f"{name}: `{line}`: {line.split()[0]} reads no {option}")
        for tool in TOOL_IN_TEXT.findall(text):
            if not os.path.exists(os.path.join(root, tool)):
                faults.append(f"{name}: {tool} does not exist")

    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
        version = re.search(r"project\(\S+ VERSION (\S+)", f.read()).group(1)
    with open(os.path.join(root, "CHANGELOG.md"), encoding="utf-8") as f:
        newest = re.search(r"^## \[(\d[^\]]*)\]", f.read(), re.M)
    if newest is None or newest.group(1) != version:
        shown = newest.group(1) if newest else "none"
        faults.append(f"CHANGELOG.md: the newest version is {shown}, project(VERSION) is {version}")
    return faults


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    faults = check(root)
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print(f"{len(documents(root))} documents checked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
