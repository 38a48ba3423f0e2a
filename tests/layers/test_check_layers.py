#!/usr/bin/python3
"""The layer check on small trees: it must catch an upward include, a cycle
between folders of one layer and a source file that no layer owns, and pass
a tree that follows its layers, and a folder that holds files of two layers."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(__file__), '..', '..', 'tools', 'check_layers.py')

LAYERS = {
    'platform_core': {'trees': ['platform/core'], 'folders': [], 'files': [], 'deps': ['Qt6::Core']},
    'reader_models': {'trees': [], 'folders': ['readerlibrary/events', 'readerlibrary/utils/models'], 'files': [],
                      'deps': ['platform_core']},
    'reader_services': {'trees': [], 'folders': ['readerlibrary/utils', 'readerlibrary/analytics'],
                        'files': ['readerlibrary/catalogue/Pubstore.h'], 'deps': ['reader_models']},
}


def run(files, layers=LAYERS):
    with tempfile.TemporaryDirectory() as src:
        for rel, text in files.items():
            path = os.path.join(src, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, 'w') as f:
                f.write(text)
        layer_map = os.path.join(src, 'layers.json')
        with open(layer_map, 'w') as f:
            json.dump(layers, f)
        done = subprocess.run([sys.executable, CHECKER, src, layer_map], capture_output=True, text=True)
        return done.returncode, done.stdout


BASE = {
    'platform/core/Log.h': '#pragma once\n',
    'readerlibrary/events/PubEvent.h': '#pragma once\n#include "platform/core/Log.h"\n',
    'readerlibrary/utils/AP.h': '#pragma once\n#include "readerlibrary/events/PubEvent.h"\n',
    'readerlibrary/analytics/Event.cpp': '#include "readerlibrary/utils/AP.h"\n',
    'readerlibrary/catalogue/Pubstore.h': '#pragma once\n#include "readerlibrary/utils/AP.h"\n#include <QObject>\n',
}


class CheckLayers(unittest.TestCase):
    def test_a_tree_that_follows_its_layers_passes(self):
        code, out = run(BASE)
        self.assertEqual((code, out), (0, ''))

    def test_rules_broken(self):
        cases = {
            'upward include': ({'readerlibrary/events/Bad.cpp': '\n#include "readerlibrary/utils/AP.h"\n'},
                               'readerlibrary/events/Bad.cpp:2: includes "readerlibrary/utils/AP.h" of layer reader_services'),
            'platform reaches the reader': ({'platform/core/Bad.cpp': '#include "readerlibrary/events/PubEvent.h"\n'},
                                            'platform/core/Bad.cpp:1: includes'),
            'folder cycle inside a layer': ({'readerlibrary/utils/Uses.cpp': '#include "readerlibrary/analytics/Event.h"\n',
                                             'readerlibrary/analytics/Event.h': '#pragma once\n'},
                                            'folders include each other in a cycle: readerlibrary/analytics -> '
                                            'readerlibrary/utils -> readerlibrary/analytics'),
            'folder of two layers': ({'readerlibrary/utils/models/Entity.h': '#pragma once\n'},
                                     'readerlibrary/utils: holds files of several layers: reader_models '
                                     '(readerlibrary/utils/models/Entity.h), reader_services'),
            'file of no layer': ({'readerlibrary/stray/Thing.cpp': '// nothing\n'},
                                 'readerlibrary/stray/Thing.cpp: belongs to no layer'),
        }
        for name, (extra, message) in cases.items():
            with self.subTest(name):
                code, out = run({**BASE, **extra})
                self.assertEqual(code, 1, out)
                self.assertIn(message, out)

    def test_includes_of_missing_or_system_headers_are_ignored(self):
        code, out = run({**BASE, 'readerlibrary/events/Gen.cpp': '#include "Gen.moc"\n#include <QString>\n'})
        self.assertEqual((code, out), (0, ''))


if __name__ == '__main__':
    unittest.main()
