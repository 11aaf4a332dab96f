#!/usr/bin/env python3
"""Checks that includes only point down the layers of src/.

    api, auth, offline, data, map, l10n, contacts, editing -> features/*/state
        -> theme, widgets, media, location, app, updates -> shell -> features/* -> main

The shell reaches the features only through the openers of ShellDestinations,
which each feature's destinations implement. So do the features among
themselves: no file of a feature (its state/, its screens, its destinations)
includes a file of another feature, and a feature's destinations include only
that feature's own screens. src/app_destinations.h and src/main.cpp include
the features' destinations (features/<f>/<f>_destinations.h) and nothing else
of them.

A feature's state/ folder is core: it includes no Qt widget or GUI header and
no header of a layer above it. Prints each include that breaks a rule and
exits with 1 when there is one.
"""
import pathlib
import re
import sys

CORE_DIRS = {"api", "auth", "offline", "data", "l10n", "map", "contacts", "editing"}
UI_BASE_DIRS = {"theme", "widgets", "media", "location", "app", "updates"}
# Qt's modules above Core and Network: the core library does not link them.
GUI_MODULE = re.compile(r"^(Qt(Gui|Widgets|DBus|Svg|OpenGL|PrintSupport)/|Q(Widget|Application|Painter|Image|Pixmap|Icon|Color|Font|Gui)\b)")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def layer(path: str) -> str:
    """The layer of a file or an include path relative to src/."""
    parts = path.split("/")
    if parts[0] == "features":
        return "state" if len(parts) > 2 and parts[2] == "state" else "feature"
    if parts[0] in CORE_DIRS:
        return "core"
    if parts[0] in UI_BASE_DIRS:
        return "widgets"
    if parts[0] == "shell":
        return "shell"
    return "main"


ORDER = ["core", "state", "widgets", "shell", "feature", "main"]


def feature_of(path: str):
    """The feature a file or an include path under features/ belongs to, else None."""
    parts = path.split("/")
    return parts[1] if parts[0] == "features" and len(parts) > 2 else None


def is_destinations(path: str) -> bool:
    """Whether the path is a feature's destinations header, features/<f>/<f>_destinations.h."""
    parts = path.split("/")
    return len(parts) == 3 and parts[0] == "features" and parts[2] == f"{parts[1]}_destinations.h"


def main() -> int:
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent / "src")
    faults = []
    for file in sorted(src.rglob("*")):
        if file.suffix not in (".h", ".cpp", ".inc"):
            continue
        rel = file.relative_to(src).as_posix()
        own = layer(rel)
        for number, line in enumerate(file.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            quoted, target = match.group(1) == '"', match.group(2)
            where = f"{rel}:{number}: {target}"
            if not quoted:
                if own in ("core", "state") and GUI_MODULE.match(target):
                    faults.append(f"{where}: the core includes no widget or GUI header")
                continue
            if not (src / target).exists():
                continue  # a generated or same-folder header
            theirs = layer(target)
            if ORDER.index(theirs) > ORDER.index(own):
                faults.append(f"{where}: {own} may not include {theirs}")
            elif own in ("widgets", "shell") and theirs == "state":
                # Shared widgets and the shell serve every feature: none of
                # them depends on one feature's state.
                faults.append(f"{where}: {own} may not include a feature's state")
            elif feature_of(rel) and feature_of(target) and feature_of(rel) != feature_of(target):
                # A feature opens another one's screens through the shell's
                # openers, so each can change its screens without the others.
                faults.append(f"{where}: features/{feature_of(rel)} may not include features/{feature_of(target)}")
            elif own == "main" and feature_of(target) and not is_destinations(target):
                faults.append(f"{where}: main includes only the features' destinations")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) break the layers (see docs/architecture.md, 'Where things live')")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
