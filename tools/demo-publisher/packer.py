#!/usr/bin/python3
"""Issue packer: turns source descriptions of issues into what the content server serves.

For each issue it writes, under <data>/content/<guid>/:
  <guid>.gzip              the download manifest, AES-256-CBC encrypted under the demo key and IV
  chunks/chunk_*.bin       the chunk files of the header, page, media and media-file groups
  bookshelf*.png, showcase*.png, preview_manifest.xml, 1_160dpi.png ... covers and preview pictures
  media/...                on-demand media, fetched by the reader when played
and it writes <data>/catalogue.json (issues and containers for the publist), the home-page and help
zips, the watermark, the storefront banner and the portal page.

Usage: /usr/bin/python3 packer.py --data DIR [--large] [--force]
Packing is idempotent: a data folder whose stamp matches the tool and settings is left alone.
"""

import argparse
import fcntl
import hashlib
import io
import json
import os
import shutil
import sys
import time
import zipfile
from xml.sax.saxutils import escape, quoteattr

TOOL_DIR = os.path.dirname(os.path.abspath(__file__))
if TOOL_DIR not in sys.path:
    sys.path.insert(0, TOOL_DIR)

import catalogue  # noqa: E402
import layout  # noqa: E402
import media  # noqa: E402

FORMAT = 1
ZIP_TIME = (2026, 1, 1, 0, 0, 0)
SOURCE_FILES = ["packer.py", "swfwriter.py", "layout.py", "media.py", "catalogue.py", "demo-settings.json"]

BOOKSHELF = [("bookshelf.png", 150), ("bookshelf_240dpi.png", 225), ("bookshelf@2x.png", 300),
             ("bookshelf@3x.png", 450), ("bookshelf@4x.png", 600)]
SHOWCASE = [("showcase.png", 200), ("showcase_240dpi.png", 300), ("showcase@2x.png", 400),
            ("showcase@3x.png", 600), ("showcase@4x.png", 800)]
PREVIEW_FIRST = [("1_160dpi.png", 200), ("1_240dpi.png", 300), ("1@2x.png", 400), ("1@3x.png", 600),
                 ("1@4x.png", 800)]


def log(msg):
    sys.stderr.write("[packer] %s\n" % msg)
    sys.stderr.flush()


def load_settings():
    with open(os.path.join(TOOL_DIR, "demo-settings.json"), encoding="utf-8") as f:
        return json.load(f)


def encrypt_manifest(plain, key_hex, iv_hex):
    """AES-256-CBC with PKCS#7 filler (filler bytes are below code 32, as the reader expects)."""
    from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

    key, iv = bytes.fromhex(key_hex), bytes.fromhex(iv_hex)
    if len(key) != 32 or len(iv) != 16:
        raise ValueError("the manifest key must have 64 and the IV 32 hexadecimal digits")
    pad = 16 - len(plain) % 16
    data = plain + bytes([pad]) * pad
    enc = Cipher(algorithms.AES(key), modes.CBC(iv)).encryptor()
    return enc.update(data) + enc.finalize()


def write_file(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def make_zip(entries):
    """A zip archive of {entry name: bytes}; pictures and movies are stored, texts deflated."""
    b = io.BytesIO()
    with zipfile.ZipFile(b, "w") as z:
        for name in sorted(entries):
            info = zipfile.ZipInfo(name, ZIP_TIME)
            info.external_attr = 0o644 << 16
            low = name.lower()
            stored = low.endswith((".swf", ".jpg", ".png", ".mov", ".bin", ".zip"))
            info.compress_type = zipfile.ZIP_STORED if stored else zipfile.ZIP_DEFLATED
            z.writestr(info, entries[name])
    return b.getvalue()


def x(tagname, text="", **attrs):
    a = "".join(" %s=%s" % (k, quoteattr(str(v))) for k, v in attrs.items())
    return "<%s%s>%s</%s>" % (tagname, a, escape(str(text)), tagname)


def children_xml(fields):
    """Child elements of an asset or markup record; nested dicts and lists become nested elements."""
    out = []
    for k, v in fields.items():
        if isinstance(v, dict):
            out.append("<%s>%s</%s>" % (k, children_xml(v), k))
        elif isinstance(v, list):
            item = {"slideShowItems": "slideShowItem"}.get(k, "item")
            out.append("<%s>%s</%s>" % (k, "".join("<%s>%s</%s>" % (item, children_xml(i), item) for i in v), k))
        else:
            out.append(x(k, v))
    return "".join(out)


class IssuePacker:
    def __init__(self, src, settings, data_dir):
        self.src = src
        self.settings = settings
        self.guid = catalogue.guid_for(src["key"])
        self.dir = os.path.join(data_dir, "content", self.guid)
        self.composer = layout.Composer(src.get("paper", "Kelbrin Tagblatt"), src.get("brand", catalogue.BRAND),
                                        rtl=not src.get("ltr", True))
        self.page_groups = []  # (FileNames, entries)
        self.first_pages = []  # Page objects of the first version, in order

    def entry(self, rel):
        return self.guid + "\\" + rel.replace("/", "\\")

    def _pages_and_index(self, sections, collect_preview):
        """Composes the pages of one version; returns the manifest text."""
        src_pages, sec_xml = [], []
        page_in_pub = 0
        for sec in sections:
            pages_xml = []
            for i, desc in enumerate(sec["pages"]):
                page_in_pub += 1
                folder = desc.get("folder") or "page_%03d" % page_in_pub
                page, rects = self.composer.compose(desc)
                swf_name = folder + "s.swf"
                thumb_name = folder + ".jpg"
                files = {
                    folder + "/" + swf_name: page.to_swf(),
                    folder + "/" + thumb_name: media.jpeg_bytes(page.render(196), 85),
                    folder + "/" + folder + ".bundle/text.html": self._page_text(desc).encode("utf-8"),
                }
                self.page_groups.append(([swf_name, thumb_name], {self.entry(k): v for k, v in files.items()}))
                if collect_preview:
                    self.first_pages.append(page)
                sp_id = "sp_" + folder
                src_pages.append(
                    '<SourcePage id=%s>%s<jpg width="%d" height="%d">%s</jpg>'
                    '<thumbnail width="196" height="255">%s</thumbnail>%s%s%s%s<pdf/></SourcePage>' % (
                        quoteattr(sp_id), x("name", folder), page.width, page.height, escape(thumb_name),
                        escape(thumb_name), x("SwfFileName", swf_name), x("PageTextFileName", "text.html"),
                        x("IsUsingPageText", "true"), x("PageNumber", page_in_pub)))
                markups = []
                for (label, title, color, markup), r in zip(desc.get("teasers") or [], rects):
                    if not markup:
                        continue
                    fields = {"Assetref": markup["asset"], "x": r[0], "y": r[1], "width": r[2], "height": r[3]}
                    fields["PolygonPointList"] = None
                    for k, v in markup.items():
                        if k != "asset":
                            fields[k] = v
                    body = []
                    for k, v in fields.items():
                        if k == "PolygonPointList":
                            pts = [(r[0], r[1]), (r[0] + r[2], r[1]), (r[0] + r[2], r[1] + r[3]), (r[0], r[1] + r[3])]
                            body.append("<PolygonPointList>%s</PolygonPointList>" % "".join(
                                "<point><x>%d</x><y>%d</y></point>" % p for p in pts))
                        else:
                            body.append(x(k, v))
                    markups.append("<Markup>%s</Markup>" % "".join(body))
                pages_xml.append('<Page id=%s PageInPub="%d" PageInSection="%d" displayName="%d" ComponentPath=%s>'
                                 '%s<Markups>%s</Markups></Page>' % (
                                     quoteattr("p_" + folder), page_in_pub, i + 1, page_in_pub,
                                     quoteattr("/%s/%s" % (sec["name"].lower(), folder)),
                                     x("SourcePageRef", sp_id), "".join(markups)))
            toc = "".join(
                "<Entry>%s%s%s%s%s</Entry>" % (x("PageInSection", e["page"]), x("Title", e["title"]),
                                               x("Description", e.get("description", "")),
                                               x("IsShowingThumbnail", "true"), x("IsShowingTitle", "true"))
                for e in sec.get("toc", []))
            tint = "<red>%d</red><green>%d</green><blue>%d</blue>" % (
                (self.composer.brand >> 16) & 255, (self.composer.brand >> 8) & 255, self.composer.brand & 255)
            sec_xml.append(
                '<Section FirstPageSide="RIGHT" showLastPageInFirstSpread="false" positionOfFirstPage="1">'
                '%s%s<Pages>%s</Pages><TableOfContents>%s<TintColor>%s</TintColor><Entries>%s</Entries>'
                '</TableOfContents></Section>' % (
                    x("name", sec["name"]), x("id", "s_" + sec["name"].lower()), "".join(pages_xml),
                    x("IsUsingTintColor", "true"), tint, toc))
        assets = "".join('<Asset id=%s>%s</Asset>' % (quoteattr(a["id"]), children_xml(
            {k: v for k, v in a.items() if k != "id"})) for a in self.src.get("assets", []))
        s = self.src
        root_attrs = {
            "LeftToRightReading": "true" if s.get("ltr", True) else "false", "FolarioVersion": "5.0",
            "name": s["name"], "NumericPageNames": "true", "pubDate": s["date"][:10], "publisher": "Kelbrin Media",
            "saveType": "full", "hasCovers": "false", "IOCP": s.get("periodical_id", ""),
        }
        attrs = "".join(" %s=%s" % (k, quoteattr(v)) for k, v in root_attrs.items())
        return ('<?xml version="1.0" encoding="utf-8"?>\n<Issue%s>%s<SourcePages>%s</SourcePages>'
                '<Sections>%s</Sections><Assets><AssetGroup>%s</AssetGroup></Assets></Issue>\n' % (
                    attrs, x("enableEmailSharing", "true"), "".join(src_pages), "".join(sec_xml), assets))

    def _page_text(self, desc):
        heads = desc.get("headlines") or []
        body = "".join("<h2>%s</h2><p>%s</p>" % (escape(h), escape(layout.sentence(__import__("random").Random(
            desc["seed"] + i)))) for i, h in enumerate(heads))
        direction = "rtl" if not self.src.get("ltr", True) else "ltr"
        return ('<!DOCTYPE html><html dir="%s"><head><meta charset="utf-8"><title>%s</title></head>'
                '<body><h1>%s, page %d</h1>%s</body></html>\n' % (
                    direction, escape(self.src["name"]), escape(desc["section"]), desc["number"], body))

    def _chunks(self, kind, index, data):
        size = int(self.settings.get("chunkSize", 65536))
        names = []
        for n, off in enumerate(range(0, max(1, len(data)), size)):
            rel = "chunks/chunk_%s_%04d_%03d.bin" % (kind, index, n)
            write_file(os.path.join(self.dir, rel), data[off:off + size])
            names.append(rel)
        return names

    def pack(self):
        s = self.src
        header = {}
        if s.get("versions"):
            vx = "".join('<version projectName=%s fileName=%s/>' % (quoteattr(v["projectName"]), quoteattr(v["fileName"]))
                         for v in s["versions"])
            header[self.entry("versions.xml")] = ('<?xml version="1.0" encoding="utf-8"?>\n<versions>%s</versions>\n'
                                                  % vx).encode()
            for i, v in enumerate(s["versions"]):
                text = self._pages_and_index(v["sections"], i == 0).encode("utf-8")
                header[self.entry(v["fileName"])] = text
                if i == 0:
                    header[self.entry("index.xml")] = text
        else:
            header[self.entry("index.xml")] = self._pages_and_index(s["sections"], True).encode("utf-8")

        groups = []  # (element, FileNames, chunk names)
        groups.append(("HeaderGroup", [n.split("\\", 1)[1] for n in sorted(header)],
                       self._chunks("header", 0, make_zip(header))))
        for i, (names, entries) in enumerate(self.page_groups):
            groups.append(("PageGroup", names, self._chunks("page", i + 1, make_zip(entries))))
        if s.get("media"):
            entries = {self.entry(k): v for k, v in s["media"].items()}
            groups.append(("MediaGroup", [], self._chunks("media", 0, make_zip(entries))))
        for i, (path, data) in enumerate(sorted(s.get("media_files", {}).items())):
            groups.append(("MediaFileGroups", [path], self._chunks("file", i, data)))
        for path, data in s.get("on_demand", {}).items():
            write_file(os.path.join(self.dir, path), data)

        chunk_size = int(self.settings.get("chunkSize", 65536))
        body = "".join("<%s ChunkCount=\"%d\">%s%s</%s>" % (
            el, len(chunks), "".join(x("FileName", n) for n in names), "".join(x("Chunk", c) for c in chunks), el)
            for el, names, chunks in groups)
        manifest = ('<?xml version="1.0" encoding="utf-8"?>\n<DownloadManifest PublicationChunkSize="%d">%s'
                    '</DownloadManifest>\n' % (chunk_size, body)).encode("utf-8")
        write_file(os.path.join(self.dir, self.guid + ".gzip"),
                   encrypt_manifest(manifest, self.settings["aesKeyHex"], self.settings["aesIvHex"]))
        self._covers()
        return self.record()

    def _covers(self):
        pages = self.first_pages
        big = pages[0].render(800)
        for name, w in BOOKSHELF + SHOWCASE + PREVIEW_FIRST:
            h = int(round(w * big.height / float(big.width)))
            write_file(os.path.join(self.dir, name), media.png_bytes(big.resize((w, h), layout.Image.LANCZOS)))
        previews = ["1.png"]
        for i, p in enumerate(pages[1:3]):
            name = "%d.png" % (i + 2)
            write_file(os.path.join(self.dir, name), media.png_bytes(p.render(400)))
            previews.append(name)
        write_file(os.path.join(self.dir, "preview_manifest.xml"), (
            '<?xml version="1.0" encoding="utf-8"?>\n<Preview LeftToRightReading="%s">%s</Preview>\n' % (
                "true" if self.src.get("ltr", True) else "false",
                "".join(x("PreviewImage", n) for n in previews))).encode("utf-8"))
        self.cover = big

    def record(self):
        s = self.src
        return {
            "id": s["id"], "name": s["name"], "description": s["description"], "issue_tag": s["issue_tag"],
            "guid": self.guid, "date": s["date"], "display_date": s["date"], "keywords": s["keywords"],
            "periodical_id": s["periodical_id"], "issue_id": s["issue_id"], "edition_id": s["edition_id"],
            "is_showcase": bool(s.get("is_showcase")), "audience": s.get("audience", "all"),
            "category": s.get("category", "daily"),
        }


def resources(data_dir, covers):
    """Home page and help zips, the watermark, the storefront banner, category pictures and the portal."""
    res = os.path.join(data_dir, "resources")

    def page_zip(top, title, text):
        html = ('<!DOCTYPE html><html><head><meta charset="utf-8"><title>%s</title></head><body>'
                '<h1>%s</h1><p>%s</p></body></html>\n' % (escape(title), escape(title), escape(text)))
        return make_zip({top + "/index.html": html.encode("utf-8"),
                         top + "/style.css": b"body { font-family: sans-serif; }\n"})

    write_file(os.path.join(res, "homepage.zip"), page_zip("homepage", "Kelbrin", "Welcome to the Kelbrin reader."))
    write_file(os.path.join(res, "dev_homepage.zip"), page_zip("homepage", "Kelbrin (development)", "Development home page."))
    write_file(os.path.join(data_dir, "help_us.zip"), page_zip("help", "Help", "Tap an issue to download it."))
    write_file(os.path.join(data_dir, "help_de.zip"), page_zip("help", "Hilfe", "Tippen Sie auf eine Ausgabe."))
    wm = layout.Image.new("RGBA", (200, 60), (0, 0, 0, 0))
    d = layout.ImageDraw.Draw(wm)
    d.text((10, 45), "KELBRIN", font=layout.pil_font("serif-bold", 40), fill=(255, 255, 255, 160), anchor="ls")
    write_file(os.path.join(res, "wm.png"), media.png_bytes(wm))
    banner = layout.Image.new("RGB", (600, 150), (158, 27, 50))
    d = layout.ImageDraw.Draw(banner)
    d.text((24, 70), "Kelbrin Weekend", font=layout.pil_font("serif-bold", 40), fill=(255, 255, 255), anchor="ls")
    d.text((24, 115), "Subscribe now and read every edition", font=layout.pil_font("sans", 22),
           fill=(255, 255, 255), anchor="ls")
    write_file(os.path.join(res, "ad_banner.png"), media.png_bytes(banner))
    for key, img in covers.items():
        write_file(os.path.join(data_dir, "content", "categories", key + ".png"),
                   media.png_bytes(img.resize((150, 195), layout.Image.LANCZOS)))
    write_file(os.path.join(data_dir, "portal", "index.html"), (
        '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Kelbrin portal</title></head><body>'
        '<h1>Kelbrin portal</h1><p>News, weather and the editions of the Kelbrin Tagblatt.</p></body></html>\n'
    ).encode("utf-8"))
    write_file(os.path.join(data_dir, "content", "probe.bin"), bytes(range(256)) * 64)


def source_hash(large):
    h = hashlib.sha256()
    h.update(("format %d large %s" % (FORMAT, large)).encode())
    for name in SOURCE_FILES:
        with open(os.path.join(TOOL_DIR, name), "rb") as f:
            h.update(f.read())
    return h.hexdigest()


def build(data_dir, large=False):
    settings = load_settings()
    t0 = time.time()
    records, covers = [], {}
    for src in catalogue.demo_issues(include_large=large):
        p = IssuePacker(src, settings, data_dir)
        rec = p.pack()
        records.append(rec)
        covers.setdefault(rec["category"], p.cover)
        log("packed %s (%s) in %.1f s" % (src["name"], p.guid, time.time() - t0))
    resources(data_dir, covers)
    conts = catalogue.containers()
    for c in conts:
        if c["kind"] == "category":
            c["members"] = [r["id"] for r in records if r["category"] == c["key"]]
        elif c["kind"] == "genre":
            c["members"] = [r["id"] for r in records if r["category"] in c.get("members_from", [])]
        c.setdefault("audience", "all")
    write_file(os.path.join(data_dir, "catalogue.json"),
               json.dumps({"issues": records, "containers": conts}, indent=1).encode("utf-8"))
    log("demo catalogue packed in %.1f s" % (time.time() - t0))


def read_stamp(data_dir):
    try:
        with open(os.path.join(data_dir, "stamp.json"), encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def is_current(data_dir, large=False):
    stamp = read_stamp(data_dir)
    if not stamp:
        return False
    if stamp.get("hash") == source_hash(large):
        return True
    # A data folder with the large edition also serves when the large edition is not asked for.
    return not large and stamp.get("hash") == source_hash(True)


def ensure(data_dir, large=False, force=False):
    """Packs the demo catalogue into data_dir unless it is already current. Safe when several
    processes call it at once: one packs, the others wait for it."""
    data_dir = os.path.abspath(data_dir)
    parent = os.path.dirname(data_dir)
    os.makedirs(parent, exist_ok=True)
    with open(data_dir + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not force and is_current(data_dir, large):
            return False
        tmp = "%s.tmp-%d" % (data_dir, os.getpid())
        shutil.rmtree(tmp, ignore_errors=True)
        os.makedirs(tmp)
        build(tmp, large)
        write_file(os.path.join(tmp, "stamp.json"), json.dumps({"hash": source_hash(large)}).encode())
        old = "%s.old-%d" % (data_dir, os.getpid())
        if os.path.exists(data_dir):
            os.rename(data_dir, old)
        os.rename(tmp, data_dir)
        shutil.rmtree(old, ignore_errors=True)
        return True


def load_source(path):
    """A source description from a JSON file. The values of "media", "media_files" and "on_demand"
    name files relative to the JSON file; teasers are lists [label, title, colour, markup]."""
    with open(path, encoding="utf-8") as f:
        src = json.load(f)
    base = os.path.dirname(os.path.abspath(path))
    for key in ("media", "media_files", "on_demand"):
        files = {}
        for rel, file_name in (src.get(key) or {}).items():
            with open(os.path.join(base, file_name), "rb") as f:
                files[rel] = f.read()
        src[key] = files
    for field, default in (("description", ""), ("issue_tag", src.get("date", "")[:10]), ("keywords", ""),
                           ("periodical_id", ""), ("issue_id", src.get("key", "")), ("edition_id", "1"),
                           ("assets", []), ("audience", "all"), ("category", "specials")):
        src.setdefault(field, default)
    for sections in [src.get("sections")] + [v["sections"] for v in src.get("versions") or []]:
        number = 0
        for sec in sections or []:
            for page in sec["pages"]:
                number += 1
                page.setdefault("section", sec["name"])
                page.setdefault("number", number)
                page.setdefault("seed", int(src["id"]) * 100 + number)
                page.setdefault("kind", "front" if number == 1 else "inner")
                page["teasers"] = [tuple(t) for t in page.get("teasers") or []]
    return src


def pack_source(path, data_dir):
    """Packs one issue from a source description into a packed data folder and lists it in its
    catalogue (replacing an issue of the same id). A later repack of the folder drops it."""
    src = load_source(path)
    rec = IssuePacker(src, load_settings(), data_dir).pack()
    cat_path = os.path.join(data_dir, "catalogue.json")
    with open(cat_path, encoding="utf-8") as f:
        cat = json.load(f)
    cat["issues"] = [i for i in cat["issues"] if i["id"] != rec["id"]] + [rec]
    for c in cat["containers"]:
        if c.get("key") == rec["category"] and rec["id"] not in c.get("members", []):
            c.setdefault("members", []).append(rec["id"])
    write_file(cat_path, json.dumps(cat, indent=1).encode("utf-8"))
    log("packed %s (%s) from %s" % (src["name"], rec["guid"], path))
    return rec


def main(argv=None):
    ap = argparse.ArgumentParser(description="Packs the demo catalogue of the demo publisher.")
    ap.add_argument("--data", required=True, help="data folder to write")
    ap.add_argument("--large", action="store_true", help="also pack the large (~100 MB) benchmark edition")
    ap.add_argument("--force", action="store_true", help="pack even when the data folder is current")
    ap.add_argument("--source", action="append", default=[],
                    help="also pack the issue of this source description (JSON) into the folder")
    args = ap.parse_args(argv)
    packed = ensure(args.data, args.large, args.force)
    log("packed into %s" % args.data if packed else "%s is current" % args.data)
    for source in args.source:
        pack_source(source, args.data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
