#!/usr/bin/env python3
"""Runs check_layers.py over tiny fake trees: a tree that keeps its table passes, and each
planted wrong include fails naming its file, line and the rule it breaks."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'check_layers.py')

TABLE = """\
low:
mid: low
top: mid
top/ui: top
widgets: top/ui
"""

SOUND = {
    'low/a.h': '#pragma once\n#include <QString>\n',
    'mid/b.h': '#include "low/a.h"\n',
    'top/c.cpp': '#include "top/c.h"\n#include "low/a.h"\n#include "mid/b.h"\n',
    'top/c.h': '#pragma once\n',
    'top/ui/d.cpp': '#include <QWidget>\n#include "top/c.h"\n',
}


def run(files, table=TABLE):
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, 'scripts'))
        with open(os.path.join(root, 'scripts', 'layers.txt'), 'w') as f:
            f.write(table)
        for name, text in files.items():
            path = os.path.join(root, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, 'w') as f:
                f.write(text)
        subprocess.run(['git', 'init', '-q', root], check=True)
        result = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
        return result.returncode, result.stdout


class CheckLayers(unittest.TestCase):
    def test_a_tree_that_keeps_its_table_passes(self):
        self.assertEqual(run(SOUND), (0, ''))

    def test_each_planted_include_fails_with_file_line_and_rule(self):
        cases = [
            ('upward', 'low/a.h', '#pragma once\n#include "mid/b.h"\n',
             'low/a.h:2: "mid/b.h": low may not include mid'),
            ('skipping_no_rule', 'mid/e.cpp', '#include "top/c.h"\n',
             'mid/e.cpp:1: "top/c.h": mid may not include top'),
            ('unknown_folder', 'other/f.cpp', '#include "low/a.h"\n',
             'other/f.cpp:1: "low/a.h": other has no rule'),
            ('widget_outside_forms', 'top/g.cpp', '#include <QPushButton>\n',
             'top/g.cpp:1: <QPushButton> is a widget header'),
        ]
        for name, path, text, expected in cases:
            with self.subTest(name):
                code, out = run(dict(SOUND, **{path: text}))
                self.assertEqual(code, 1)
                self.assertIn(expected, out)

    def test_rules_that_go_round_fail(self):
        code, out = run(SOUND, TABLE.replace('low:\n', 'low: top\n'))
        self.assertEqual(code, 1)
        self.assertIn('the rules go round', out)


if __name__ == '__main__':
    unittest.main()
