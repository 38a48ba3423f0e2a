#!/usr/bin/python3
"""The packer on its own: repeatable output, chunking, manifest filler, and the skip of a current folder."""

import filecmp
import io
import os
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET
import zipfile

import json

from demo_support import DATA_DIR, SETTINGS, TOOL_DIR, Publisher, local_path

sys.path.insert(0, TOOL_DIR)
import catalogue  # noqa: E402
import packer  # noqa: E402

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes  # noqa: E402


def small_issue():
    src = catalogue.simple_issue("packer-test", 4242, "Packer test", "2026-05-01 06:00:00", [("News", 2)], seed=42)
    src["media"] = {"media/a.txt": b"hello"}
    src["media_files"] = {"media/big.bin": bytes(range(256)) * 700}  # 179200 bytes: 3 chunks of 65536
    src["on_demand"] = {"media/later.bin": b"x" * 1000}
    return src


def read(path):
    with open(path, "rb") as f:
        return f.read()


def decrypt_raw(data):
    d = Cipher(algorithms.AES(bytes.fromhex(SETTINGS["aesKeyHex"])),
               modes.CBC(bytes.fromhex(SETTINGS["aesIvHex"]))).decryptor()
    return d.update(data) + d.finalize()


class Packer(unittest.TestCase):

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.tmp.cleanup()

    def pack(self, name):
        out = os.path.join(self.tmp.name, name)
        p = packer.IssuePacker(small_issue(), SETTINGS, out)
        p.pack()
        return p.dir, p.guid

    def test_packing_twice_gives_the_same_files(self):
        a, _ = self.pack("a")
        b, _ = self.pack("b")
        cmp = filecmp.dircmp(a, b)
        self.assertEqual((cmp.left_only, cmp.right_only, cmp.diff_files), ([], [], []))
        for sub in ("chunks", "media"):
            c = filecmp.dircmp(os.path.join(a, sub), os.path.join(b, sub))
            self.assertEqual((c.left_only, c.right_only, c.diff_files), ([], [], []))

    def test_chunks_manifest_and_filler(self):
        folder, guid = self.pack("a")
        raw = decrypt_raw(read(os.path.join(folder, guid + ".gzip")))
        pad = raw[-1]
        self.assertTrue(1 <= pad <= 16)
        self.assertEqual(raw[-pad:], bytes([pad]) * pad)
        self.assertTrue(all(c < 32 for c in raw[-pad:]))
        root = ET.fromstring(raw[:-pad])
        size = int(root.get("PublicationChunkSize"))
        self.assertEqual(size, SETTINGS["chunkSize"])
        kinds = [g.tag for g in root]
        self.assertEqual(kinds, ["HeaderGroup", "PageGroup", "PageGroup", "MediaGroup", "MediaFileGroups"])
        files = root.find("MediaFileGroups")
        self.assertEqual(files.findtext("FileName"), "media/big.bin")
        self.assertEqual(files.get("ChunkCount"), "3")
        chunks = [read(os.path.join(folder, c.text)) for c in files.findall("Chunk")]
        self.assertEqual([len(c) for c in chunks], [65536, 65536, 179200 - 2 * 65536])
        self.assertEqual(b"".join(chunks), bytes(range(256)) * 700)
        for g in root.findall("PageGroup"):
            names = [n.text for n in g.findall("FileName")]
            movie = [n for n in names if n.endswith(".swf")][0]
            # the page folder is the movie's base without its last character
            folder_name = movie[:-len(".swf")][:-1]
            data = b"".join(read(os.path.join(folder, c.text)) for c in g.findall("Chunk"))
            entries = zipfile.ZipFile(io.BytesIO(data)).namelist()
            self.assertIn("%s\\%s\\%s" % (guid, folder_name, movie), entries)
        # on-demand media lies beside the issue and is in no group
        self.assertTrue(os.path.isfile(os.path.join(folder, "media", "later.bin")))
        self.assertNotIn("later.bin", raw.decode("utf-8", "replace"))

    def test_a_current_data_folder_is_not_packed_again(self):
        packer.ensure(DATA_DIR)
        t = time.time()
        self.assertFalse(packer.ensure(DATA_DIR))
        self.assertLess(time.time() - t, 2)

    def test_an_issue_from_a_source_description_is_packed_listed_and_served(self):
        data = os.path.join(self.tmp.name, "data")
        os.makedirs(data)
        with open(os.path.join(data, "catalogue.json"), "w") as f:
            json.dump({"issues": [], "containers": [
                {"kind": "category", "id": 102, "key": "specials", "name": "Specials", "members": []}]}, f)
        with open(os.path.join(self.tmp.name, "note.txt"), "wb") as f:
            f.write(b"hello")
        source = {
            "key": "source-test", "id": 5001, "name": "From a source", "date": "2026-06-01 06:00:00",
            "sections": [{"name": "Main", "toc": [{"page": 2, "title": "Second"}], "pages": [
                {"section": "Main", "number": 1, "seed": 1, "kind": "front",
                 "teasers": [["Next", "Go to page 2", 255, {"asset": "next"}]]},
                {"section": "Main", "number": 2, "seed": 2, "kind": "inner"}]}],
            "assets": [{"id": "next", "type": "GOTO", "name": "Next", "value": "Main:2"}],
            "media": {"media/note.txt": "note.txt"},
        }
        path = os.path.join(self.tmp.name, "issue.json")
        with open(path, "w") as f:
            json.dump(source, f)
        rec = packer.pack_source(path, data)
        pub = Publisher(data, pack=False)
        try:
            status, _, body = pub.get(pub.publist_path())
            root = ET.fromstring(body)
            issue = [p for p in root.iter("publication") if p.get("id") == "5001"][0]
            category = [c for c in root.iter("category") if c.get("id") == "102"][0]
            self.assertEqual([e.get("id") for e in category.iter("entity")], ["5001"])
            url = local_path(issue.get("url"))
            raw = decrypt_raw(pub.get(url.replace(".zip", ".gzip", 1))[2])
            manifest = ET.fromstring(raw[:-raw[-1]])
            base = url.rsplit("/", 1)[0] + "/"
            header = b"".join(pub.get(base + c.text)[2] for c in manifest.find("HeaderGroup").findall("Chunk"))
            index = ET.fromstring(zipfile.ZipFile(io.BytesIO(header)).read(rec["guid"] + "\\index.xml"))
            markup = index.find(".//Markup")
            self.assertEqual(markup.findtext("Assetref"), "next")
            self.assertGreater(int(markup.findtext("width")), 0)
            self.assertEqual(index.findtext(".//Entry/Title"), "Second")
            media = b"".join(pub.get(base + c.text)[2] for c in manifest.find("MediaGroup").findall("Chunk"))
            self.assertEqual(zipfile.ZipFile(io.BytesIO(media)).read(rec["guid"] + "\\media\\note.txt"), b"hello")
        finally:
            pub.stop()

    def test_key_and_iv_lengths_are_checked(self):
        with self.assertRaises(ValueError):
            packer.encrypt_manifest(b"x", "00" * 16, SETTINGS["aesIvHex"])


class Catalogue(unittest.TestCase):

    def test_every_page_of_every_version_prints_its_issue_number(self):
        for src in catalogue.demo_issues():
            versions = src.get("versions") or [{"projectName": "", "sections": src["sections"]}]
            for version in versions:
                for section in version["sections"]:
                    for page in section["pages"]:
                        if "date_line" not in page:
                            continue
                        with self.subTest(issue=src["key"], version=version["projectName"], page=page["number"]):
                            self.assertIn("No. %d " % src["id"], page["date_line"])


if __name__ == "__main__":
    unittest.main()
