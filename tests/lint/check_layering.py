#!/usr/bin/env python3
"""Checks the include layering of src/, platform/ and tools/ (tests are not checked).

Each layer (a floor) is a library that links only the layers below it
(src/CMakeLists.txt), so an area may include itself, the areas of its own
library and the layers below it; two libraries of one layer link neither each
other. The helper and the
platform layer stand apart: they include only themselves (the platform
layer's bodies their declarations too, below), and the client reaches the
helper only through its shared headers. Upward includes that a
signature imposes are named exceptions below (the including file, the
headers, one reason); any other crossing fails, and so does an exception that
no longer matches an include. A new area goes into LAYERS or APART first, and
an include prefix other than an area's folder into PREFIX_AREA: a quoted
include of a folder the table does not know fails.

The areas, drawn with the includes between them (named exceptions aside),
form no circle: not even two areas of one library include each other, unless
the library is named in MUTUAL, with its reason.

The platform layer answers the product's questions to the system, one line
each in platform/questions.txt, the table CMake builds the bodies from: each
is declared in product code (src/system/ for the client, src/helper/ for the
helper), answered off macOS by a body in platform/, which alone of platform/
includes it (with its own header), and on macOS by a source in the declaring
area's macos/ folder that includes it too, the real body or an #error saying
what it must answer. A source of a macos/ folder that no line names is built
by no Apple build and fails.

Hard rules that no exception can lift: no file of src/ includes platform/
(by a folder of it or a file it holds); core includes nothing above itself;
nothing outside src/gui/, src/main.cpp
and tools/ includes gui/; no QtWidgets header outside them, except where a
signature puts one in Settings.

Usage: check_layering.py SOURCE_ROOT QT_WIDGETS_INCLUDE_DIR
"""

import os
import re
import sys

# Lowest first.
LAYERS = [
    ["core"],
    ["prefs", "catalogue"],
    ["websvc"],
    ["system"],
    ["openvpn", "openconnect"],
    ["backend"],
    ["app"],
    ["gui"],
]

# Areas that share one library (orval_catalogue, orval_engine); any other area is a library of its own.
LIBRARY_OF_AREA = {"prefs": "catalogue", "catalogue": "catalogue", "openvpn": "engine", "openconnect": "engine"}

# Libraries whose areas include each other by design: library -> reason.
MUTUAL = {
    "catalogue": "the preference accessors take and return sites, filters, orders and locations, "
                 "and sites, orders and catalogue readers read the preferences",
}

# Areas apart from the layers, and the headers of theirs the client may include.
APART = {
    "helper": {
        "helper/SharedKey.h": "the key the helper checks ships inside the client",
        "helper/CommandWords.h": "the command words are the protocol both sides speak",
        "helper/PropertyList.h": "the property-list reader and writer, in standard C++, for the client's "
                                 "platform-facing code too",
        "helper/PlistValue.h": "the values the property-list reader and writer take and give",
    },
    # The product asks the platform layer through declarations of its own (QUESTIONS).
    "platform": {},
}

# Include prefixes that name an area other than its folder under src/: the
# folders of the platform layer, as the tree checked has them (use_tree).
PREFIX_AREA = {}

# The product's questions to the system, as the table of the tree checked has
# them (use_tree): each a Question.
QUESTIONS_TABLE = "platform/questions.txt"
QUESTIONS = []
# The platform layer's bodies of those questions: body -> the declaration it
# answers, as included.
BODIES = {}
# The areas whose declarations the platform layer answers.
DECLARING = ("system", "helper")

# Upward includes imposed by a signature: file -> (included headers, reason).
EXCEPTIONS = {
    "src/catalogue/HalvorixServerSite.cpp": (
        ["openvpn/ConnectVia.h"],
        "a site lists its ciphers per ConnectVia, the OpenVPN driver's transport choice, whose handler slot "
        "creates the driver's transport handlers"),
    "src/catalogue/OpenVpnConfigurationModel.cpp": (
        ["openvpn/ConnectVia.h"],
        "the choice's protocol is a ConnectVia, the OpenVPN driver's transport choice, whose handler slot "
        "creates the driver's transport handlers"),
    "platform/routedump/RouteDumpSysctl.cpp": (
        ["system/BsdRouteLayout.h"],
        "writes the route dump in the layout the system layer reads"),
}

# QtWidgets headers outside the GUI: file -> (headers, reason).
WIDGETS_EXCEPTIONS = {
    "src/prefs/SettingsWindow.cpp": (
        ["QMainWindow", "QSystemTrayIcon"],
        "saves and restores a QMainWindow's geometry; the tray preference needs a system tray"),
}

# Where gui/ and QtWidgets may be included: src/gui/, src/main.cpp and tools/.
GUI_ZONE = re.compile(r"^(src/gui/|src/main\.cpp$|tools/)")
TOP = "top"  # src/main.cpp and tools/: may include every area
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE_SUFFIXES = (".h", ".cpp", ".hpp", ".cc", ".c")


def rank_of(area):
    for rank, layer in enumerate(LAYERS):
        if area in layer:
            return rank
    return None


def area_of_file(path):
    if GUI_ZONE.match(path) and not path.startswith("src/gui/"):
        return TOP
    if path.startswith("platform/"):
        return "platform"
    return path.split("/")[1]


def area_of_include(header):
    prefix = header.split("/")[0]
    return PREFIX_AREA.get(prefix, prefix)


def may_include(area, header):
    target = area_of_include(header)
    if area == TOP or target == area:
        return True
    if target in APART:
        return area not in APART and header in APART[target]
    if area in APART:
        return False
    return rank_of(target) < rank_of(area) or library_of(target) == library_of(area)


def library_of(area):
    return LIBRARY_OF_AREA.get(area, area)


def mutual(area, target):
    return library_of(area) == library_of(target) and library_of(area) in MUTUAL


def source_files(root):
    for top in ("src", "platform", "tools"):
        for directory, _, names in os.walk(os.path.join(root, top)):
            for name in sorted(names):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(directory, name), root)


def includes(root, path):
    with open(os.path.join(root, path), encoding="utf-8") as source:
        for number, line in enumerate(source, 1):
            match = INCLUDE.match(line)
            if match:
                yield number, match.group(1), rooted(path, match.group(2))


def rooted(path, header):
    """A relative include ("../gui/X.h") as the "area/..." path it reaches, so it crosses no layer unseen."""
    if not header.startswith("."):
        return header
    target = os.path.normpath(os.path.join(os.path.dirname(path), header))
    return target.removeprefix("src/") if target.startswith("src/") else target


def platform_folders(root):
    folder = os.path.join(root, "platform")
    if not os.path.isdir(folder):
        return set()
    return {name for name in os.listdir(folder) if os.path.isdir(os.path.join(folder, name))}


class Question:
    """One line of the table: the declaration, its body off macOS, its macOS source."""

    def __init__(self, line, fields):
        self.line = line
        self.declaration, self.body, self.macos_source = fields[:3]

    def included(self):
        """The declaration as the bodies include it."""
        return self.declaration.removeprefix("src/")


def read_questions(root):
    """The questions of the table at `root`, and an error for each line that is none."""
    questions, errors = [], []
    path = os.path.join(root, QUESTIONS_TABLE)
    if not os.path.isfile(path):
        return questions, errors
    with open(path, encoding="utf-8") as table:
        for number, line in enumerate(table, 1):
            fields = line.split()
            if not fields or fields[0].startswith("#"):
                continue
            if len(fields) not in (3, 4):
                errors.append(f"{QUESTIONS_TABLE}:{number}: a question is a declaration, its body off macOS, "
                              "its macOS source and, where a library builds the body, that library")
                continue
            questions.append(Question(number, fields))
    return questions, errors


def use_tree(root):
    """Takes the platform layer's folders of the tree at `root` as include
    prefixes, and its table of questions; the errors of the table."""
    PREFIX_AREA.clear()
    PREFIX_AREA.update({name: "platform" for name in platform_folders(root)})
    questions, errors = read_questions(root)
    QUESTIONS[:] = questions
    BODIES.clear()
    BODIES.update({question.body: question.included() for question in questions})
    return errors


def reaches_platform(root, header):
    """Whether `header` is a file of platform/: by its folder, or as a file
    that an include path into platform/ or one of its folders would find."""
    if area_of_include(header) == "platform":
        return True
    folder = os.path.join(root, "platform")
    return any(os.path.isfile(os.path.join(folder, *below, header)) for below in [()] + [
        (name,) for name in sorted(platform_folders(root))])


def known_areas():
    return {area for layer in LAYERS for area in layer} | set(APART) | set(PREFIX_AREA)


def excepted(table, path, header, used):
    if header in table.get(path, ((), ""))[0]:
        used.add((path, header))
        return True
    return False


def widgets_error(path, header, widgets, used):
    name = header.removeprefix("QtWidgets/")
    if name == header and name not in widgets or GUI_ZONE.match(path):
        return None
    if excepted(WIDGETS_EXCEPTIONS, path, name, used):
        return None
    return "a QtWidgets header outside the GUI"


def answers(path, header, used):
    """Whether `path` is a body of BODIES, or its header, including the declaration it answers."""
    body = path.removesuffix(".h") + ".cpp"
    if BODIES.get(path) == header or BODIES.get(body) == header:
        used.add((path, header))
        return True
    return False


def body_errors(root, used):
    """A question whose declaration is missing, or is no declaration of a
    declaring area; a body that answers it no more; a macOS source that does
    not answer it; a macOS source that answers no question of the table."""
    errors = []
    for question in QUESTIONS:
        where = f"{QUESTIONS_TABLE}:{question.line}: {question.declaration}"
        area = question.declaration.split("/")[1] if question.declaration.startswith("src/") else None
        if area not in DECLARING or not question.body.startswith("platform/"):
            errors.append(f"{where}: a body in platform/ answers a declaration of "
                          + " or ".join(f"src/{a}/" for a in DECLARING))
        elif not os.path.isfile(os.path.join(root, question.declaration)):
            errors.append(f"{where}: no such declaration")
        elif (question.body, question.included()) not in used:
            errors.append(f"{where}: {question.body}: a stale body, it includes its declaration no more")
        elif not answers_on_macos(root, area, question):
            errors.append(f"{where}: no macOS body: {question.macos_source} is no source of src/{area}/macos/ "
                          "that includes it")
    named = {question.macos_source for question in QUESTIONS}
    errors += [f"{source}: a macOS source that no Apple build builds: no question of {QUESTIONS_TABLE} names it"
               for source in macos_sources(root) if source not in named]
    return errors


def answers_on_macos(root, area, question):
    source = question.macos_source
    return (source.startswith(f"src/{area}/macos/") and os.path.isfile(os.path.join(root, source))
            and any(header == question.included() for _, _, header in includes(root, source)))


def macos_sources(root):
    """The sources of every area's macos/ folder."""
    found = []
    for area in sorted(os.listdir(os.path.join(root, "src"))):
        folder = os.path.join(root, "src", area, "macos")
        if os.path.isdir(folder):
            found += [f"src/{area}/macos/{name}" for name in sorted(os.listdir(folder))
                      if name.endswith(SOURCE_SUFFIXES)]
    return found


def layering_error(path, area, header, used):
    target = area_of_include(header)
    if target == "gui" and not GUI_ZONE.match(path):
        return "only src/gui/, src/main.cpp and tools/ include gui/"
    if area == "platform" and answers(path, header, used):
        return None
    if may_include(area, header) or excepted(EXCEPTIONS, path, header, used):
        return None
    if area != TOP and rank_of(area) is not None and rank_of(target) == rank_of(area):
        return f"{area} may not include {target}: libraries of one layer link neither each other"
    return f"{area} may not include {target}"


def check(root, widgets):
    errors = use_tree(root)
    areas = known_areas()
    errors += [f"src/{name}/: an area missing from the layering table"
              for name in sorted(os.listdir(os.path.join(root, "src")))
              if os.path.isdir(os.path.join(root, "src", name)) and name not in areas | {"resources"}]
    errors += [f"{path}: QtWidgets exceptions are for Settings alone"
               for path in WIDGETS_EXCEPTIONS if not path.startswith("src/prefs/Settings")]
    errors += [f"{path}: core is the ground floor: it takes no exception"
               for path in EXCEPTIONS if path.startswith("src/core/")]
    errors += [f"{path}: {header}: src/ includes no platform/ header: it takes no exception"
               for path, (headers, _) in EXCEPTIONS.items() if path.startswith("src/")
               for header in headers if area_of_include(header) == "platform"]
    used = set()
    graph = {}  # area -> {included area: an include that draws the edge}
    for path in source_files(root):
        area = area_of_file(path)
        if area != TOP and area not in areas:
            errors.append(f"{path}: outside every area of the layering table")
            continue
        for number, delimiter, header in includes(root, path):
            if path.startswith("src/") and reaches_platform(root, header):
                error = ("no file of src/ includes platform/: the product declares its questions to the system "
                         f"in src/system/ or src/helper/, and platform/ answers them ({QUESTIONS_TABLE})")
            elif delimiter == "<":
                error = widgets_error(path, header, widgets, used)
            elif "/" in header and area_of_include(header) not in areas:
                error = "an include prefix missing from the layering table"
            elif "/" in header:
                error = layering_error(path, area, header, used)
                target = area_of_include(header)
                if not error and area not in (TOP, target) and may_include(area, header) and not mutual(area, target):
                    graph.setdefault(area, {}).setdefault(target, f"{path}: {header}")
            else:
                error = None
            if error:
                errors.append(f"{path}:{number}: {header}: {error}")
    errors += circle_errors(graph)
    errors += body_errors(root, used)
    for table in (EXCEPTIONS, WIDGETS_EXCEPTIONS):
        for path, (headers, _) in table.items():
            errors += [f"{path}: {header}: a stale exception, no such include any more"
                       for header in headers if (path, header) not in used]
    return errors


def circle_errors(graph):
    """One error per circle of areas: each area of it, and an include that leads on."""
    errors = []
    done = set()
    for start in sorted(graph):
        circle = circle_through(graph, start)
        if circle and frozenset(circle) not in done:
            done.add(frozenset(circle))
            steps = "; ".join(graph[a][b] for a, b in zip(circle, circle[1:] + circle[:1]))
            errors.append(f"a circle of includes: {' -> '.join(circle + circle[:1])} ({steps})")
    return errors


def circle_through(graph, start):
    """The shortest path of areas from start back to start, or None."""
    paths = {start: [start]}
    pending = [start]
    while pending:
        area = pending.pop(0)
        for target in sorted(graph.get(area, {})):
            if target == start:
                return paths[area]
            if target not in paths:
                paths[target] = paths[area] + [target]
                pending.append(target)
    return None


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    root, widgets_dir = sys.argv[1], sys.argv[2]
    widgets = set(os.listdir(widgets_dir))
    errors = check(root, widgets)
    for error in errors:
        print(error)
    if errors:
        print(f"{len(errors)} layering error(s); see tests/lint/check_layering.py")
        return 1
    print("layering: clean")
    return 0


use_tree(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

if __name__ == "__main__":
    sys.exit(main())
