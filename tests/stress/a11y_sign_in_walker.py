#!/usr/bin/python3
"""Drives the sign-in of a running Kestrovane through AT-SPI, as a screen reader
reads it: a wrong password first, then the right one, while the whole tree of
the window is walked again and again (names, roles, states, children).

Exits 0 once the sign-in screen is gone (signed in), 2 when the app left the
bus (it died), 3 on time-out.
"""
import argparse
import re
import sys
import time

import pyatspi

LOGIN = re.compile(r"^(log ?in|sign ?in|inloggen|anmelden|connexion|se connecter)$", re.I)


def app_named(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        child = desktop.getChildAtIndex(i)
        if child is not None and child.name.lower() == name.lower():
            return child
    return None


def walk(node, found, depth=0):
    """Reads every node below node, as a screen reader's tree view does."""
    if node is None or depth > 60:
        return
    try:
        role = node.getRole()
        name = node.name
        node.getState()
        node.description
        count = node.childCount
    except Exception:
        return  # a node that went away while read: the app has to survive that
    found.append((role, name, node))
    for i in range(count):
        try:
            walk(node.getChildAtIndex(i), found, depth + 1)
        except Exception:
            pass


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def fields(app):
    nodes = []
    walk(app, nodes)
    texts = [n for r, _, n in nodes if r in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY) and showing(n)]
    passwords = [n for r, _, n in nodes if r == pyatspi.ROLE_PASSWORD_TEXT and showing(n)]
    buttons = [n for r, name, n in nodes if r == pyatspi.ROLE_PUSH_BUTTON and LOGIN.match(name or "") and showing(n)]
    return texts, passwords, buttons


def type_into(node, text):
    editable = node.queryEditableText()
    editable.setTextContents(text)


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("press", "click", "Press"):
            action.doAction(i)
            return
    action.doAction(0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", default="Kestrovane")
    parser.add_argument("--email", default="demo@kestrovane.local")
    parser.add_argument("--password", default="kestrovane-demo")
    parser.add_argument("--timeout", type=float, default=90)
    args = parser.parse_args()
    deadline = time.monotonic() + args.timeout

    app = None
    while app is None and time.monotonic() < deadline:
        app = app_named(args.app)
        time.sleep(0.2)
    if app is None:
        print("walker: the app never showed on the accessibility bus")
        return 3

    step = "wrong"
    wrong_sent_at = None
    while time.monotonic() < deadline:
        if app_named(args.app) is None:
            print(f"walker: the app left the bus at step {step}")
            return 2
        nodes = []
        walk(app, nodes)  # the reader's pass over the whole window
        try:
            texts, passwords, buttons = fields(app)
        except Exception:
            continue
        if step == "wrong" and texts and passwords and buttons:
            type_into(texts[0], args.email)
            type_into(passwords[0], args.password + "-wrong")
            press(buttons[0])
            step, wrong_sent_at = "refused", time.monotonic()
        elif step == "refused" and passwords and buttons and time.monotonic() - wrong_sent_at > 1.0:
            # The refusal has come back when the button is enabled again.
            try:
                enabled = buttons[0].getState().contains(pyatspi.STATE_ENABLED)
            except Exception:
                enabled = False
            if enabled:
                type_into(passwords[0], args.password)
                press(buttons[0])
                step = "right"
        elif step == "right" and not passwords:
            # The sign-in screen is gone; read the signed-in window a while.
            until = time.monotonic() + 5
            while time.monotonic() < until:
                if app_named(args.app) is None:
                    print("walker: the app left the bus after signing in")
                    return 2
                walk(app, [])
            print("walker: signed in")
            return 0
    print(f"walker: timed out at step {step}")
    return 3


if __name__ == "__main__":
    sys.exit(main())
