#!/usr/bin/env python3
"""Checks the operands of co_await against the ways GCC 12 miscompiles them.

Inside the expression of a co_await, GCC 12
  - builds both arms of a conditional (`c ? a : b`) and destroys the chosen
    value twice: a QString copy given to a coroutine frees its text while its
    owner still holds it, and the heap breaks later, somewhere else;
  - destroys a braced aggregate temporary (`f(Request{...})`) twice;
  - destroys a capturing lambda temporary (`g([x] {...})`) twice.
Such a value is named in a statement of its own and awaited by its name.

Prints each co_await that holds one and exits with 1 when there is one.
"""
import pathlib
import re
import sys

COMMENT_OR_TEXT = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)
AWAIT = re.compile(r"\bco_await\b")
CONDITIONAL = re.compile(r"\?(?!\?)")
# A capture list that captures something: [x], [&], [=], [this], [a, &b].
CAPTURING_LAMBDA = re.compile(r"(?<![\w\]\)])\[\s*[^\]\s][^\]]*\]\s*(?:\(|\{|mutable\b)")
# A type named and braced: Request{...}, ns::Type{...}; not a call's braces.
BRACED_TEMPORARY = re.compile(r"\b[A-Z]\w*(?:::\w+)*(?:<[^<>;]*>)?\s*\{")


def blank(match: re.Match) -> str:
    """Keeps the lines of a comment or literal, drops its text."""
    text = match.group(0)
    if text.startswith(("//", "/*")):
        return re.sub(r"[^\n]", " ", text)
    quote = text[0]
    return quote + re.sub(r"[^\n]", " ", text[1:-1]) + quote


def operand(code: str, start: int) -> str:
    """The rest of the full expression that a co_await at start is part of."""
    depth = 0
    for i in range(start, len(code)):
        c = code[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth < 0:
                return code[start:i]
        elif c in ";," and depth == 0:
            return code[start:i]
    return code[start:]


def faults_in(path: pathlib.Path, shown: str) -> list[str]:
    code = COMMENT_OR_TEXT.sub(blank, path.read_text(encoding="utf-8"))
    found = []
    for match in AWAIT.finditer(code):
        expression = operand(code, match.end())
        line = code.count("\n", 0, match.start()) + 1
        where = f"{shown}:{line}"
        if CONDITIONAL.search(expression):
            found.append(f"{where}: a conditional inside a co_await: name its value first")
        if CAPTURING_LAMBDA.search(expression):
            found.append(f"{where}: a capturing lambda inside a co_await: name it first")
        if BRACED_TEMPORARY.search(expression):
            found.append(f"{where}: a braced temporary inside a co_await: name it first")
    return found


def main() -> int:
    root = pathlib.Path(__file__).resolve().parent.parent
    folders = [pathlib.Path(arg) for arg in sys.argv[1:]] or [root / name for name in ("src", "server", "tests", "bench")]
    faults = []
    for folder in folders:
        for path in sorted(folder.rglob("*")):
            if path.suffix in (".cpp", ".h", ".inc"):
                faults.extend(faults_in(path, path.as_posix()))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
