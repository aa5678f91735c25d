"""What a screen reader hears from the program, through AT-SPI as Orca hears it.

listen LOG: writes each event of the program's as a line "time|kind|role|name" to LOG, and first
"listening". Kinds: activate and deactivate (a window), focused (an object took the focus), caret
and selection (in a text), labels (an alert, then the names of its labels on show).
state: prints the program's active window as "active|role|name" and what has the focus in it as
"focused|role|name".
"""
import sys
import time

import pyatspi

PROGRAM = "korvalla-editor"


def described(accessible):
    return f"{accessible.getRoleName()}|{accessible.name}"


def showing_labels(node):
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is None or not child.getState().contains(pyatspi.STATE_SHOWING):
            continue
        if child.getRole() == pyatspi.ROLE_LABEL and child.name:
            yield child.name
        yield from showing_labels(child)


def listen(log_path):
    log = open(log_path, "w", buffering=1)

    def heard(event):
        try:
            if event.host_application.name != PROGRAM:
                return
            kind = event.type
            if kind.startswith("window:"):
                line = f"{kind[len('window:'):]}|{described(event.source)}"
                if kind == "window:activate" and event.source.getRole() == pyatspi.ROLE_ALERT:
                    line += "\nlabels|" + "|".join(showing_labels(event.source))
            elif kind == "object:state-changed:focused":
                if not event.detail1:
                    return
                line = f"focused|{described(event.source)}"
            elif kind == "object:text-caret-moved":
                line = f"caret|{described(event.source)}"
            else:
                line = f"selection|{described(event.source)}"
        except Exception as error:  # an object that went away while it was looked at
            line = f"gone|{error}"
        for part in line.split("\n"):
            log.write(f"{time.time():.6f}|{part}\n")

    for kind in ("window:activate", "window:deactivate", "object:state-changed:focused",
                 "object:text-caret-moved", "object:text-selection-changed"):
        pyatspi.Registry.registerEventListener(heard, kind)
    log.write("listening\n")
    pyatspi.Registry.start()


def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def state():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        program = desktop.getChildAtIndex(i)
        if program is None or program.name != PROGRAM:
            continue
        for j in range(program.childCount):
            window = program.getChildAtIndex(j)
            if window is None or not window.getState().contains(pyatspi.STATE_ACTIVE):
                continue
            print(f"active|{described(window)}")
            for node in walk(window):
                if node.getState().contains(pyatspi.STATE_FOCUSED):
                    print(f"focused|{described(node)}")


if __name__ == "__main__":
    if sys.argv[1] == "listen":
        listen(sys.argv[2])
    else:
        state()
