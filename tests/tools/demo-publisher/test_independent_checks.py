#!/usr/bin/python3
"""Checks the served issues with tools that none of us wrote: openssl, unzip and yaswfp."""

import io
import os
import subprocess
import unittest
import xml.etree.ElementTree as ET
import zipfile

import yaswfp.swfparser as swfparser

from demo_support import SETTINGS, SOURCE_DIR, PublisherTestCase, local_path

GROUP_KINDS = ("HeaderGroup", "PageGroup", "MediaGroup", "MediaFileGroups")


class IndependentChecks(PublisherTestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.issues = {}  # guid -> (publication element, manifest root, base path)
        root, _ = cls._publist_for_all(cls)
        for p in root.iter("publication"):
            url = p.get("url")
            base = local_path(url).rsplit("/", 1)[0] + "/"
            cls.issues[p.get("id")] = (p, base, url)

    def _publist_for_all(self):
        user = SETTINGS["users"][0]
        status, _, body = self.pub.get(self.pub.publist_path(user["username"], user["password"]))
        assert status == 200
        return ET.fromstring(body), None

    def manifest(self, pid):
        p, base, url = self.issues[pid]
        manifest_path = local_path(url).replace(".zip", ".gzip", 1)
        data = self.fetch(manifest_path)
        self.assertEqual(len(data) % 16, 0)
        plain = self.decrypt_with_openssl(data)
        root = ET.fromstring(plain.decode("utf-8").rstrip("".join(chr(c) for c in range(32))))
        return root, base

    def joined(self, base, group):
        return b"".join(self.fetch(base + c.text) for c in group.findall("Chunk"))

    def unzip_test(self, data, name):
        path = os.path.join(self.tmp.name, name)
        with open(path, "wb") as f:
            f.write(data)
        out = subprocess.run(["unzip", "-t", path], capture_output=True)
        self.assertEqual(out.returncode, 0, out.stdout.decode() + out.stderr.decode())

    def check_movie(self, data, width, height, label):
        movie = swfparser.SWFParser(io.BytesIO(data))
        self.assertEqual(movie.header.Signature, "CWS", label)
        # Read through to the End tag: every tag known and parsed, nothing left after End.
        for t in movie.tags:
            self.assertNotIn(type(t).__name__, ("FailingObject", "UnknownObject"), "%s: %s" % (label, t.name))
        rest = movie._src.read()
        self.assertEqual(rest, b"", label + ": bytes after the End tag")
        names = [t.name for t in movie.tags]
        self.assertIn("ShowFrame", names)
        for needed in ("DefineFont3", "DefineText", "DefineBitsJPEG2", "DefineShape3"):
            self.assertIn(needed, names, label)
        xmin, xmax, ymin, ymax = movie.header.FrameSize
        self.assertEqual(((xmax - xmin) / 20.0, (ymax - ymin) / 20.0), (width, height), label)
        for t in movie.tags:
            if t.name == "DefineFont3":
                self.assertNotEqual(t.LanguageCode, 0)

    def test_every_issue_decrypts_unzips_and_its_movies_parse(self):
        self.assertGreaterEqual(len(self.issues), 8)
        for pid in self.issues:
            with self.subTest(issue=pid):
                root, base = self.manifest(pid)
                self.assertEqual(root.tag, "DownloadManifest")
                self.assertGreater(int(root.get("PublicationChunkSize")), 0)
                guid = base.strip("/").rsplit("/", 1)[1]
                header = root.find("HeaderGroup")
                self.assertIsNotNone(header)
                headers = {}
                sizes = {}
                for kind in GROUP_KINDS:
                    for i, g in enumerate(root.findall(kind)):
                        self.assertEqual(int(g.get("ChunkCount")), len(g.findall("Chunk")))
                        data = self.joined(base, g)
                        if kind == "MediaFileGroups":
                            self.assertGreater(len(data), 0)
                            continue
                        self.unzip_test(data, "%s_%d.zip" % (kind, i))
                        z = zipfile.ZipFile(io.BytesIO(data))
                        for n in z.namelist():
                            self.assertTrue(n.startswith(guid + "\\"), n)
                        if kind == "HeaderGroup":
                            headers.update({n.split("\\", 1)[1]: z.read(n) for n in z.namelist()})
                        if kind == "PageGroup":
                            for n in z.namelist():
                                if n.endswith(".swf"):
                                    sizes[n] = z.read(n)
                manifests = [n for n in headers if n.endswith(".xml") and n != "versions.xml"]
                self.assertIn("index.xml", headers)
                page_sizes = {}
                for m in manifests:
                    idx = ET.fromstring(headers[m])
                    for sp in idx.iter("SourcePage"):
                        jpg = sp.find("jpg")
                        page_sizes[sp.findtext("name") + "\\" + sp.findtext("SwfFileName")] = (
                            float(jpg.get("width")), float(jpg.get("height")))
                self.assertEqual(len(sizes), len(page_sizes))
                for name, data in sizes.items():
                    key = name.split("\\", 1)[1]
                    self.assertIn(key, page_sizes)
                    self.check_movie(data, *page_sizes[key], label=name)

    def index_of(self, pid, name="index.xml"):
        root, base = self.manifest(pid)
        data = self.joined(base, root.find("HeaderGroup"))
        z = zipfile.ZipFile(io.BytesIO(data))
        guid = base.strip("/").rsplit("/", 1)[1]
        return ET.fromstring(z.read(guid + "\\" + name)), z, guid

    def test_showcase_edition_has_sections_toc_and_every_markup_kind(self):
        showcase = [pid for pid, (p, _, _) in self.issues.items() if p.get("is_showcase") == "1"]
        self.assertEqual(len(showcase), 1)
        idx, _, _ = self.index_of(showcase[0])
        sections = idx.findall("Sections/Section")
        self.assertEqual(len(sections), 3)
        self.assertEqual(sum(len(s.findall("Pages/Page")) for s in sections), 16)
        self.assertTrue(all(s.findall("TableOfContents/Entries/Entry") for s in sections))
        assets = {a.get("id"): a for a in idx.iter("Asset")}
        kinds = {a.findtext("type").upper() for a in assets.values()}
        for kind in ("URL", "GOTO", "E-MAIL", "MEDIA", "AUDIO", "SLIDE-SHOW", "HTML-BUNDLE"):
            self.assertIn(kind, kinds)
        values = [a.findtext("value") for a in assets.values() if a.findtext("type").upper() == "MEDIA"]
        self.assertTrue(any(v.endswith(".jpg") for v in values))
        self.assertTrue(any(v.endswith(".mov") for v in values))
        referenced = {m.findtext("Assetref") for m in idx.iter("Markup")}
        self.assertTrue(referenced <= set(assets))
        for kind in ("URL", "GOTO", "E-MAIL", "AUDIO", "SLIDE-SHOW", "HTML-BUNDLE"):
            self.assertTrue(any(assets[r].findtext("type").upper() == kind for r in referenced), kind)
        # the music list takes audio assets whose type is exactly "audio"
        self.assertTrue(any(a.findtext("type") == "audio" for a in assets.values()))
        audio_markups = [m for m in idx.iter("Markup") if assets[m.findtext("Assetref")].findtext("type") == "audio"]
        self.assertTrue(audio_markups[0].findtext("AutoPageTurningFileName"))
        # on-demand media is served beside the issue, not packed
        p, base, _ = self.issues[showcase[0]]
        for a in assets.values():
            if a.findtext("onDemand") == "true":
                status, headers, _ = self.pub.request("HEAD", base + a.findtext("value"))
                self.assertEqual(status, 200)
                self.assertGreater(int(headers["content-length"]), 0)

    def test_showcase_cues_and_bundle_links_reach_what_they_name(self):
        import json
        import wave
        showcase = [pid for pid, (p, _, _) in self.issues.items() if p.get("is_showcase") == "1"][0]
        idx, _, guid = self.index_of(showcase)
        root, base = self.manifest(showcase)
        media = {}
        for g in root.findall("MediaGroup"):
            z = zipfile.ZipFile(io.BytesIO(self.joined(base, g)))
            media.update({n.split("\\", 1)[1].replace("\\", "/"): z.read(n) for n in z.namelist()})
        assets = {a.get("id"): a for a in idx.iter("Asset")}
        cue_files = 0
        # Whether the demo account's sounds play on across pages.
        account = ET.parse(os.path.join(SOURCE_DIR, "src", "app", "assets", "Account.xml")).getroot()
        plays_on = (account.findtext(".//continuousPlayEnabled") or "").strip().lower() == "true"
        for sec in idx.findall("Sections/Section"):
            pages = sec.findall("Pages/Page")
            for page in pages:
                for m in page.iter("Markup"):
                    asset = assets[m.findtext("Assetref")]
                    cues_name = m.findtext("AutoPageTurningFileName")
                    if cues_name:
                        # every cue turns to a page of the markup's section while the sound still plays
                        cue_files += 1
                        with wave.open(io.BytesIO(media[asset.findtext("value")])) as w:
                            seconds = w.getnframes() / float(w.getframerate())
                        cues = sorted(json.loads(media[cues_name]), key=lambda c: float(c["when"]))
                        for cue in cues:
                            target = int(page.get("PageInSection")) + int(cue["to"])
                            self.assertTrue(1 <= target <= len(pages), cue)
                            self.assertLess(float(cue["when"]), seconds, cue)
                        if not plays_on:
                            # Leaving the markup's page ends the sound: no cue may follow the first that leaves.
                            leaving = [i for i, c in enumerate(cues) if int(c["to"]) != 0]
                            self.assertTrue(not leaving or leaving[0] == len(cues) - 1, cues)
                    if asset.findtext("type") == "HTML-BUNDLE":
                        html = b"".join(v for k, v in media.items() if k.startswith(asset.findtext("value") + "/"))
                        if b"event=slideshow_click" in html:
                            ref = m.findtext("SlideShowClickAssetRef")
                            self.assertIn(ref, assets)
                            self.assertEqual(assets[ref].findtext("type"), "SLIDE-SHOW")
        self.assertGreater(cue_files, 0)

    def test_right_to_left_and_two_version_issues(self):
        rtl = [pid for pid in self.issues if self.index_of(pid)[0].get("LeftToRightReading") == "false"]
        self.assertEqual(len(rtl), 1)
        found = False
        for pid in self.issues:
            idx, z, guid = self.index_of(pid)
            if guid + "\\versions.xml" in z.namelist():
                versions = ET.fromstring(z.read(guid + "\\versions.xml")).iter("version")
                files = [v.get("fileName") for v in versions]
                self.assertEqual(len(files), 2)
                for f in files:
                    self.assertIn(guid + "\\" + f, z.namelist())
                found = True
        self.assertTrue(found)

    def test_covers_and_preview_pictures_are_served(self):
        p, base, _ = next(iter(self.issues.values()))
        for name in ("bookshelf.png", "bookshelf_240dpi.png", "bookshelf@2x.png", "bookshelf@3x.png",
                     "bookshelf@4x.png", "showcase.png", "showcase_240dpi.png", "showcase@2x.png",
                     "showcase@3x.png", "showcase@4x.png", "1_160dpi.png", "1_240dpi.png", "1@2x.png",
                     "1@3x.png", "1@4x.png"):
            self.assertTrue(self.fetch(base + name).startswith(b"\x89PNG"), name)
        preview = ET.fromstring(self.fetch(base + "preview_manifest.xml"))
        images = [e.text for e in preview.findall("PreviewImage")]
        self.assertGreaterEqual(len(images), 2)
        for name in images[1:]:
            self.assertTrue(self.fetch(base + name).startswith(b"\x89PNG"))


if __name__ == "__main__":
    unittest.main()
