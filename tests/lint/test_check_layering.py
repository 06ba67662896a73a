#!/usr/bin/env python3
"""Cases of check_layering.py over small trees of their own."""

import os
import sys
import tempfile
import unittest
from unittest import mock

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layering  # noqa: E402


def errors_of(files, questions=()):
    """The check's errors over a tree of the given files (path -> lines), with
    a table of the given questions (lines of platform/questions.txt)."""
    with tempfile.TemporaryDirectory() as root:
        table = {check_layering.QUESTIONS_TABLE: ["# declaration body macOS-source", *questions]} if questions else {}
        for path, lines in {**files, **table}.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as source:
                source.write("".join(line + "\n" for line in lines))
        return [e for e in check_layering.check(root, set()) if "stale exception" not in e]


class CheckLayering(unittest.TestCase):
    CASES = [
        # (files, the error expected, or None for a clean tree)
        ({"src/backend/A.cpp": ['#include "core/B.h"'], "src/core/B.h": []}, None),
        ({"src/core/B.cpp": ['#include "backend/A.h"'], "src/backend/A.h": []}, "core may not include backend"),
        ({"src/catalogue/A.cpp": ['#include "websvc/B.h"'], "src/websvc/B.h": []},
         "catalogue may not include websvc"),
        # The preferences and the catalogue are one floor that includes itself both ways.
        ({"src/prefs/A.cpp": ['#include "catalogue/B.h"'],
          "src/catalogue/B.cpp": ['#include "prefs/A.h"'], "src/prefs/A.h": [], "src/catalogue/B.h": []}, None),
        # One library, two areas: each may include the other, but not both ways.
        ({"src/openconnect/A.cpp": ['#include "openvpn/B.h"'], "src/openvpn/B.h": []}, None),
        ({"src/openconnect/A.cpp": ['#include "openvpn/B.h"'],
          "src/openvpn/B.cpp": ['#include "openconnect/A.h"'], "src/openconnect/A.h": [], "src/openvpn/B.h": []},
         "a circle of includes: openconnect -> openvpn -> openconnect"),
        # No file of src/ includes the platform layer, by its folder or by an include path into it.
        ({"src/helper/A.cpp": ['#include "peerowner/B.h"'], "platform/peerowner/B.h": []},
         "no file of src/ includes platform/"),
        ({"src/system/A.cpp": ['#include "../../platform/q/B.h"'], "platform/q/B.h": []},
         "no file of src/ includes platform/"),
        ({"src/helper/A.cpp": ["#include <mach-o/dyld.h>"], "platform/include-linux/mach-o/dyld.h": []},
         "no file of src/ includes platform/"),
        ({"src/system/A.cpp": ['#include "B.h"'], "platform/B.h": []}, "no file of src/ includes platform/"),
        # The platform layer includes itself.
        ({"platform/q/A.cpp": ['#include "routedump/B.h"'], "platform/routedump/B.h": [], "src/core/C.h": []}, None),
        ({"src/helper/A.cpp": ['#include "elsewhere/B.h"']}, "an include prefix missing from the layering table"),
    ]

    def test_cases(self):
        for files, expected in self.CASES:
            with self.subTest(files=sorted(files)):
                errors = errors_of(files)
                if expected is None:
                    self.assertEqual(errors, [])
                else:
                    self.assertTrue(any(expected in e for e in errors), errors)

    # A question declared in src/system/Q.h, its bodies and its line of the table.
    DECLARED = {"src/system/Q.h": [], "src/system/macos/Q.cpp": ['#include "system/Q.h"'],
                "platform/q/Q.cpp": ['#include "system/Q.h"'], "platform/q/Q.h": ['#include "system/Q.h"']}
    QUESTION = "src/system/Q.h platform/q/Q.cpp src/system/macos/Q.cpp"
    BODY_CASES = [
        # (files, questions, the error expected, or None for a clean tree)
        (DECLARED, [QUESTION], None),
        # A library of the platform layer may build the body.
        (DECLARED, [QUESTION + " orval_q"], None),
        # Only a body of the table (and its header) includes product code.
        (DECLARED, [], "platform may not include system"),
        ({**DECLARED, "platform/q/Other.cpp": ['#include "system/Q.h"']}, [QUESTION],
         "platform/q/Other.cpp:1: system/Q.h: platform may not include system"),
        # A body answers what it includes.
        ({**DECLARED, "platform/q/Q.cpp": [], "platform/q/Q.h": []}, [QUESTION], "a stale body"),
        ({k: v for k, v in DECLARED.items() if k != "src/system/Q.h"}, [QUESTION], "no such declaration"),
        # Every question has its macOS source, which includes its declaration.
        ({k: v for k, v in DECLARED.items() if "macos" not in k}, [QUESTION], "no macOS body"),
        ({**DECLARED, "src/system/macos/Q.cpp": ['#include "system/Other.h"']}, [QUESTION], "no macOS body"),
        (DECLARED, ["src/system/Q.h platform/q/Q.cpp src/helper/macos/Q.cpp"], "no macOS body"),
        # A macOS source that no line names is built by no Apple build.
        ({**DECLARED, "src/system/macos/Extra.cpp": ['#include "system/Q.h"']}, [QUESTION],
         "src/system/macos/Extra.cpp: a macOS source that no Apple build builds"),
        ({**DECLARED, "src/helper/macos/R.cpp": []}, [QUESTION],
         "src/helper/macos/R.cpp: a macOS source that no Apple build builds"),
        (DECLARED, ["src/system/Q.h platform/q/Q.cpp src/system/macos/QMac.cpp"],
         "src/system/macos/Q.cpp: a macOS source that no Apple build builds"),
        # Only the client's system layer and the helper declare questions for the platform layer.
        ({"src/backend/Q.h": [], "src/backend/macos/Q.cpp": ['#include "backend/Q.h"'],
          "platform/q/Q.cpp": ['#include "backend/Q.h"']}, ["src/backend/Q.h platform/q/Q.cpp src/backend/macos/Q.cpp"],
         "answers a declaration of src/system/ or src/helper/"),
        (DECLARED, [QUESTION, "src/system/R.h platform/q/R.cpp"], "platform/questions.txt:3: a question is"),
    ]

    def test_bodies(self):
        for files, questions, expected in self.BODY_CASES:
            with self.subTest(files=sorted(files), questions=questions):
                errors = errors_of(files, questions)
                if expected is None:
                    self.assertEqual(errors, [])
                else:
                    self.assertTrue(any(expected in e for e in errors), errors)

    def test_core_takes_no_exception(self):
        files = {"src/core/B.cpp": ['#include "backend/A.h"'], "src/backend/A.h": []}
        named = {"src/core/B.cpp": (["backend/A.h"], "a reason")}
        with mock.patch.dict(check_layering.EXCEPTIONS, named):
            self.assertTrue(any("core is the ground floor" in e for e in errors_of(files)))

    def test_src_takes_no_platform_exception(self):
        files = {"src/system/A.cpp": ['#include "routedump/B.h"'], "platform/routedump/B.h": []}
        named = {"src/system/A.cpp": (["routedump/B.h"], "a reason")}
        with mock.patch.dict(check_layering.EXCEPTIONS, named):
            errors = errors_of(files)
        self.assertTrue(any("it takes no exception" in e for e in errors), errors)
        self.assertTrue(any("no file of src/ includes platform/" in e for e in errors), errors)


if __name__ == "__main__":
    unittest.main()
