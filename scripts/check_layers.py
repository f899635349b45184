#!/usr/bin/env python3
"""Checks every quoted include of the tree against the layering table.

The table (scripts/layers.txt) has one rule a line:
    <folder>: <folder> <folder> ...
A source in <folder> (or a folder below it that has no rule of its own) may include headers
of its own folder and of the folders its rule names, and of whatever those may include in
turn. A folder named in no rule may include nothing of the tree. "widgets: <folder> ..."
names the folders whose sources may include Qt's widget headers. A name ending in "/*"
stands for every folder directly below it.

Usage: check_layers.py [ROOT]   (ROOT defaults to the repository holding this script)
Exits with 1 and one line per broken rule: file:line: what was included and why it may not be.
"""
import os
import re
import subprocess
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
WIDGET_HEADERS = re.compile(r'^(QtWidgets/|QtPrintSupport/)?Q(Abstract(Button|ItemView|ScrollArea|Slider|SpinBox)|Action|Application|BoxLayout|ButtonGroup|CheckBox|ComboBox|DateEdit|DateTimeEdit|Dialog|DialogButtonBox|DockWidget|FileDialog|Form|Frame|Grid|GroupBox|HBoxLayout|HeaderView|InputDialog|Label|Layout|LineEdit|ListView|ListWidget|MainWindow|MdiArea|Menu|MenuBar|MessageBox|PlainTextEdit|PrintDialog|ProgressBar|PushButton|RadioButton|ScrollArea|ScrollBar|SizePolicy|Slider|SpinBox|Splitter|StackedWidget|StatusBar|Style|StyleOption|StyledItemDelegate|SystemTrayIcon|TabBar|TabWidget|TableView|TableWidget|TextBrowser|TextEdit|ToolBar|ToolButton|ToolTip|TreeView|TreeWidget|VBoxLayout|Widget|WidgetAction|Wizard)\b')


def parse_table(path):
    rules, widgets, problems = {}, [], []
    with open(path, encoding='utf-8') as table:
        for number, line in enumerate(table, 1):
            line = line.split('#', 1)[0].strip()
            if not line:
                continue
            if ':' not in line:
                problems.append(f'{path}:{number}: a rule is "<folder>: <folders>"')
                continue
            head, tail = (part.strip() for part in line.split(':', 1))
            names = tail.split()
            if head == 'widgets':
                widgets.extend(names)
            elif head in rules:
                problems.append(f'{path}:{number}: {head} has a rule already')
            else:
                rules[head] = names
    return rules, widgets, problems


def expand(names, folders):
    out = []
    for name in names:
        if name.endswith('/*'):
            parent = name[:-2]
            out.extend(f for f in folders if os.path.dirname(f) == parent)
        else:
            out.append(name)
    return out


def governing(folder, rules):
    """The folder whose rule holds for sources in folder: itself or its nearest parent."""
    while folder:
        if folder in rules:
            return folder
        folder = os.path.dirname(folder)
    return None


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(
        os.path.dirname(os.path.abspath(__file__)))
    table = os.path.join(root, 'scripts', 'layers.txt')
    files = subprocess.run(['git', '-C', root, 'ls-files', '-co', '--exclude-standard',
                            '*.h', '*.cpp'], capture_output=True, text=True,
                           check=True).stdout.split()
    # Every folder that holds a source, and every folder above one.
    folders = set()
    for f in files:
        folder = os.path.dirname(f)
        while folder and folder not in folders:
            folders.add(folder)
            folder = os.path.dirname(folder)
    folders = sorted(folders)
    rules, widgets, problems = parse_table(table)
    # Wildcard heads stand for every folder below them.
    for head in [h for h in rules if h.endswith('/*')]:
        for folder in expand([head], folders):
            rules.setdefault(folder, rules[head])
        del rules[head]
    for head in rules:
        rules[head] = expand(rules[head], folders)
    widget_folders = expand(widgets, folders)

    # What each rule allows, through the rules it names; a cycle among rules is a problem.
    allowed, state = {}, {}

    def reach(head, trail):
        if state.get(head) == 'done':
            return allowed[head]
        if state.get(head) == 'open':
            problems.append(f'{table}: the rules go round: {" -> ".join(trail + [head])}')
            return set()
        state[head] = 'open'
        out = {head}
        for name in rules.get(head, []):
            out.add(name)
            target = governing(name, rules)
            if target is not None and target != head:
                out |= reach(target, trail + [head])
        state[head], allowed[head] = 'done', out
        return out

    for head in sorted(rules):
        reach(head, [])

    def inside(folder, names):
        return any(folder == n or folder.startswith(n + '/') for n in names)

    for path in files:
        folder = os.path.dirname(path)
        head = governing(folder, rules)
        with open(os.path.join(root, path), encoding='utf-8', errors='replace') as source:
            for number, line in enumerate(source, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                kind, name = match.groups()
                if kind == '<':
                    if WIDGET_HEADERS.match(name) and not inside(folder, widget_folders):
                        problems.append(f'{path}:{number}: <{name}> is a widget header; only '
                                        'the folders after "widgets:" may include one')
                    continue
                target = os.path.dirname(name)
                if not target or target == folder:
                    continue
                if head is None:
                    problems.append(f'{path}:{number}: "{name}": {folder} has no rule in '
                                    'scripts/layers.txt')
                elif not inside(target, allowed[head]) and not inside(target, [head]):
                    problems.append(f'{path}:{number}: "{name}": {head} may not include '
                                    f'{target} (scripts/layers.txt)')
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
