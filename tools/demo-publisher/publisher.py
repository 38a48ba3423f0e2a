#!/usr/bin/python3
"""Demo publisher: the publication server and the content server of the demo catalogue.

    /usr/bin/python3 tools/demo-publisher/publisher.py --port 8470 --data build/demo-data [--host-url URL]

Listens on 127.0.0.1 only. With --port 0 a free port is chosen. The first line on
standard output is "listening 127.0.0.1:<port>". The data folder is packed first when
it is missing or stale (see packer.py). See README.md for the served interface and the
control endpoint of the fault switches.
"""

import argparse
import fnmatch
import hashlib
import json
import os
import re
import socket
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from xml.sax.saxutils import quoteattr

TOOL_DIR = os.path.dirname(os.path.abspath(__file__))
if TOOL_DIR not in sys.path:
    sys.path.insert(0, TOOL_DIR)

import packer  # noqa: E402

PUBLIST_PATHS = ("/getPublications.php", "/zencartlogin.php", "/publist/allEntities")
APP_PROPERTIES_PATHS = ("/get_app_properties.php", "/properties")
REPORT_PATHS = ("/increment_download_count.php", "/analytics/download")
ZONES_PATH = "/fencer/list.php"
AD_PATH = "/resources/storefront_ad.xml"
# The diagnostics' ready tests (shop server, its database, the hub) and the report mail script.
READY_TEST_PATHS = ("/zen-cart/bxplugin/readytest.php", "/zen-cart/bxplugin/sqlreadytest.php", "/test")
MAIL_PATH = "/smtpmail.php"
DIAGNOSTIC_EMAILS = " support@kelbrin.example,desk@kelbrin.example "
# Folders and files of the data folder that are served as they are.
STATIC_ROOTS = ("content", "resources", "portal", "help_us.zip", "help_de.zip")
MAX_BODY = 1 << 20
# The request and report logs keep the newest entries only, so that a long demo run stays small.
MAX_LOG = 20000
PASSWORD_IN_QUERY = re.compile(r"(password=)[^&\s]*", re.IGNORECASE)
FAULT_KINDS = ("status", "close", "truncate", "damage", "hang", "stall")


class Fault:
    def __init__(self, desc):
        self.kind = str(desc.get("kind", "status"))
        if self.kind not in FAULT_KINDS:
            raise ValueError("unknown fault kind %r" % self.kind)
        self.path = str(desc.get("path", ""))
        if not self.path:
            raise ValueError("a fault needs a path")
        self.times = int(desc.get("times", -1))
        self.status = int(desc.get("status", 500))
        self.after_bytes = int(desc.get("afterBytes", -1))
        self.hang_ms = int(desc.get("hangMs", 0))
        self.hits = 0

    def matches(self, path):
        if self.times == 0:
            return False
        return path == self.path or fnmatch.fnmatchcase(path, self.path)

    def to_json(self):
        return {"kind": self.kind, "path": self.path, "times": self.times, "status": self.status,
                "afterBytes": self.after_bytes, "hangMs": self.hang_ms, "hits": self.hits}


class State:
    """Everything the handlers share; guarded by one lock."""

    def __init__(self, data_dir, settings):
        # resolved, so that the containment test of served paths also holds below a symlinked folder
        self.data_dir = os.path.realpath(data_dir)
        self.settings = settings
        self.host_url = None
        self.lock = threading.Lock()
        self.faults = []
        self.requests = []
        self.reports = []
        self.mails = []
        self.etag_salt = 0
        self.late_edition = False
        self.release = threading.Event()
        self.verbose = False
        self._etags = {}
        with open(os.path.join(self.data_dir, "catalogue.json"), encoding="utf-8") as f:
            self.catalogue = json.load(f)

    def take_fault(self, path):
        with self.lock:
            for f in self.faults:
                if f.matches(path):
                    if f.times > 0:
                        f.times -= 1
                    f.hits += 1
                    return f, self.release
        return None, None

    def clear_faults(self):
        with self.lock:
            self.faults = []
            self.release.set()
            self.release = threading.Event()

    def file_etag(self, path):
        st = os.stat(path)
        key = (path, st.st_size, st.st_mtime_ns)
        with self.lock:
            tag = self._etags.get(key)
        if tag is None:
            h = hashlib.sha1()
            with open(path, "rb") as f:
                for block in iter(lambda: f.read(1 << 20), b""):
                    h.update(block)
            tag = '"%s"' % h.hexdigest()[:20]
            with self.lock:
                self._etags[key] = tag
        return tag


def audiences_for(state, username, password):
    """Which parts of the catalogue a user sees, or None for a rejected login."""
    s = state.settings
    if username == s["accountName"] and password == s["accountPassword"]:
        aud = {"all"}
    else:
        aud = None
        for u in s.get("users", []):
            if username == u["username"] and password == u["password"]:
                aud = {"all", "subscriber"}
        if aud is None:
            return None
    with state.lock:
        if state.late_edition:
            aud.add("late")
    return aud


def publist_xml(state, aud):
    host = state.host_url
    issues = [i for i in state.catalogue["issues"] if i.get("audience", "all") in aud]
    ids = {i["id"] for i in issues}
    out = ['<?xml version="1.0" encoding="utf-8"?>\n<publist>']
    for i in issues:
        url = "%s/content/%s/%s.zip" % (host, i["guid"], i["guid"])
        attrs = [("id", i["id"]), ("name", i["name"]), ("description", i["description"]), ("issue_tag", i["issue_tag"]),
                 ("keywords", i["keywords"]), ("url", url), ("is_showcase", "1" if i["is_showcase"] else "0"),
                 ("display_date", i["display_date"]), ("date", i["date"]), ("periodical_id", i["periodical_id"]),
                 ("issue_id", i["issue_id"]), ("edition_id", i["edition_id"])]
        out.append(" <publication %s/>" % " ".join("%s=%s" % (k, quoteattr(str(v))) for k, v in attrs))
    for c in state.catalogue["containers"]:
        if c.get("audience", "all") not in aud:
            continue
        members = [m for m in c.get("members", []) if m in ids or c["kind"] == "picker"]
        if c["kind"] == "picker":
            visible = {x["id"] for x in state.catalogue["containers"] if x.get("audience", "all") in aud}
            members = [m for m in members if m in visible]
        attrs = [("id", c["id"]), ("name", c["name"]), ("description", c.get("description", ""))]
        if c["kind"] != "picker":
            attrs += [("preview_limit", c.get("preview_limit", 0)), ("display_type", c.get("display_type", "both"))]
        if c.get("image"):
            attrs.append(("image", "%s/content/%s" % (host, c["image"])))
        out.append(" <%s %s>%s</%s>" % (c["kind"], " ".join("%s=%s" % (k, quoteattr(str(v))) for k, v in attrs),
                                        "".join('<entity id="%d"/>' % m for m in members), c["kind"]))
    out.append("</publist>\n")
    return "\n".join(out).encode("utf-8")


def app_properties(state):
    host = state.host_url
    colour = lambda r, g, b, a=0.7: {"red": r, "green": g, "blue": b, "alpha": a}  # noqa: E731
    block = {
        "portal_url": host + "/portal/index.html",
        "enable_app_ratings": False,
        "auto_delete_options": [7, 14, 30],
        "musicPlayerEnabled": "true",
        "annotationEnabled": "true",
        "is_using_annotations": "true",
        "is_using_annotation_sharing": "true",
        "searchAvailable": "true",
        "storefront_ad_url": host + AD_PATH + "?customer=kelbrin",
        "help_page_zip_de": "help_de.zip",
        "help_page_zip_us": "help_us.zip",
        "resource_bucket_path": host + "/resources",
        "watermark_url": host + "/resources/wm.png",
        "watermark_alpha_percent": "50",
        "content_server_download_test": host + "/content/probe.bin",
        "diagnostic_email_list": DIAGNOSTIC_EMAILS,
        "periodical_properties": {
            "kelbrin-daily": {"force_portrait": "false", "hide_toolbars_initially": "false"},
            "kelbrin-weekend": {"force_portrait": "false", "hide_toolbars_initially": "true"},
        },
        "pagePickerAssetTypes": ["MEDIA", "AUDIO"],
        "main_brandable_color": {"red": 158, "green": 27, "blue": 50},
    }
    doc = {"app_properties": {
        "email_color": colour(0.0, 0.6, 0.2),
        "goto_color": colour(0.1, 0.35, 0.75),
        "link_color": colour(0.8, 0.2, 0.1),
        "slideshow_color": colour(0.62, 0.1, 0.2),
        "html_color": colour(0.8, 0.45, 0.0),
        state.settings["folarioAppID"]: block,
    }}
    return json.dumps(doc, indent=1).encode("utf-8")


def zones_json(state):
    return json.dumps({"locations": [
        {"id": 1, "account_id": "1", "type": "geofence", "uuid": "kelbrin-harbour", "name": "Kelbrin harbour",
         "latitude": 54.3233, "longitude": 10.1394, "radius": "300", "group": "",
         "enter_message": "Welcome to the Kelbrin harbour: today's edition is waiting for you.",
         "exit_message": "Thanks for visiting the harbour.", "major": "0", "minor": "0",
         "minimumProximity": "NEAR", "created_at": "2026-01-01 00:00:00", "updated_at": "2026-01-01 00:00:00",
         "zoneActions": [{"id": "1", "target_type": "MarkupGroup", "target_name": "harbour", "zone_id": "1"}]},
        {"id": 2, "account_id": "1", "type": "beacon", "uuid": "f7826da6-4fa2-4e98-8024-bc5b71e0893e",
         "name": "Kelbrin newsroom", "latitude": 0, "longitude": 0, "radius": "0", "major": "7", "minor": "1",
         "enter_message": "Hello from the newsroom.", "exit_message": "", "minimumProximity": "FAR",
         "zoneActions": []},
    ]}, indent=1).encode("utf-8")


def ad_xml(state):
    host = state.host_url
    return ('<?xml version="1.0" encoding="utf-8"?>\n<Advertisement><Image>%s/resources/ad_banner.png</Image>'
            '<Link>%s/portal/index.html</Link></Advertisement>\n' % (host, host)).encode("utf-8")


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "KelbrinDemoPublisher/1.0"
    # Headers and body go out in separate writes; without this, a client that
    # keeps its connection open waits for its delayed ACK (40 ms) per answer.
    disable_nagle_algorithm = True

    def handle(self):
        try:
            super().handle()
        except (ConnectionError, socket.timeout):
            # the client went away (a test that gave up on a hanging answer)
            self.close_connection = True

    def log_message(self, fmt, *args):
        if self.server.state.verbose:
            # passwords travel in publist queries; they are not written to the log
            line = PASSWORD_IN_QUERY.sub(r"\1***", fmt % args)
            sys.stderr.write("[publisher] %s\n" % line)

    def do_GET(self):
        self.handle_request("GET")

    def do_HEAD(self):
        self.handle_request("HEAD")

    def do_POST(self):
        self.handle_request("POST")

    def do_DELETE(self):
        self.handle_request("DELETE")

    # ---- request plumbing -----------------------------------------------
    def read_body(self):
        try:
            n = int(self.headers.get("Content-Length") or 0)
        except ValueError:
            n = 0
        if n < 0 or n > MAX_BODY:
            raise ValueError("request body too large")
        return self.rfile.read(n) if n else b""

    def handle_request(self, method):
        state = self.server.state
        url = urllib.parse.urlsplit(self.path)
        path = urllib.parse.unquote(url.path)
        try:
            body = self.read_body()
        except ValueError:
            # the body is left unread, so the connection cannot carry another request
            self.answer(413, {"Content-Type": "text/plain; charset=utf-8", "Connection": "close"}, b"too large", "GET")
            return
        if path.startswith("/_control/"):
            self.control(method, path, body)
            return
        entry = {"method": method, "path": path, "query": url.query,
                 "headers": {k.lower(): v for k, v in self.headers.items()},
                 "body": body.decode("utf-8", "replace"), "time": time.time(), "status": 0}
        with state.lock:
            state.requests.append(entry)
            del state.requests[:-MAX_LOG]
        status, headers, payload = self.route(method, path, url.query, body, entry)
        entry["status"] = status
        fault, release = state.take_fault(path)
        if fault is not None:
            entry["fault"] = fault.kind
            if fault.kind == "status":
                entry["status"] = fault.status
            self.answer_with_fault(fault, release, status, headers, payload, method)
        else:
            self.answer(status, headers, payload, method)

    def send_head(self, status, headers, length):
        """Status line and headers of an answer whose body has `length` bytes."""
        self.send_response(status)
        for k, v in headers.items():
            self.send_header(k, v)
        self.send_header("Content-Length", str(length))
        self.end_headers()

    def answer(self, status, headers, payload, method):
        self.send_head(status, headers, len(payload))
        if method != "HEAD" and payload:
            self.wfile.write(payload)

    def send_simple(self, status, payload, ctype="text/plain; charset=utf-8"):
        self.answer(status, {"Content-Type": ctype}, payload, "GET")

    def answer_with_fault(self, fault, release, status, headers, payload, method):
        cut = fault.after_bytes if fault.after_bytes >= 0 else len(payload) // 2
        cut = min(cut, len(payload))
        if fault.kind == "status":
            self.answer(fault.status, {"Content-Type": "text/plain; charset=utf-8"}, b"", method)
        elif fault.kind == "hang":
            release.wait(fault.hang_ms / 1000.0 if fault.hang_ms > 0 else None)
            self.answer(status, headers, payload, method)
        elif fault.kind == "truncate":
            self.answer(status, headers, payload[:cut], method)
        elif fault.kind == "damage":
            damaged = payload[:cut] + bytes(b ^ 0xFF for b in payload[cut:])
            self.answer(status, headers, damaged, method)
        elif fault.kind == "stall":
            # headers and the first bytes, then silence, then the rest
            self.send_head(status, headers, len(payload))
            if method != "HEAD":
                self.wfile.write(payload[:cut])
                self.wfile.flush()
                release.wait(fault.hang_ms / 1000.0 if fault.hang_ms > 0 else None)
                self.wfile.write(payload[cut:])
        elif fault.kind == "close":
            self.send_head(status, headers, len(payload))
            if method != "HEAD":
                self.wfile.write(payload[:cut])
            self.wfile.flush()
            self.close_connection = True
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    # ---- control endpoint -------------------------------------------------
    def control(self, method, path, body):
        state = self.server.state
        name = path[len("/_control/"):]
        try:
            if name == "faults" and method == "GET":
                with state.lock:
                    out = [f.to_json() for f in state.faults]
            elif name == "faults" and method == "POST":
                desc = json.loads(body.decode("utf-8") or "{}")
                entries = desc if isinstance(desc, list) else desc.get("faults", [desc]) if isinstance(desc, dict) else []
                faults = [Fault(s) for s in entries]
                with state.lock:
                    state.faults.extend(faults)
                out = {"added": len(faults)}
            elif name == "faults" and method == "DELETE":
                state.clear_faults()
                out = {"cleared": True}
            elif name == "requests" and method == "GET":
                with state.lock:
                    out = list(state.requests)
            elif name == "requests" and method == "DELETE":
                with state.lock:
                    state.requests = []
                    state.reports = []
                    state.mails = []
                out = {"cleared": True}
            elif name == "reports" and method == "GET":
                with state.lock:
                    out = list(state.reports)
            elif name == "mails" and method == "GET":
                with state.lock:
                    out = list(state.mails)
            elif name == "etag" and method == "POST":
                with state.lock:
                    state.etag_salt += 1
                    out = {"etagSalt": state.etag_salt}
            elif name == "catalogue" and method == "POST":
                with state.lock:
                    state.late_edition = not state.late_edition
                    out = {"lateEdition": state.late_edition}
            elif name == "state" and method == "GET":
                with state.lock:
                    out = {"etagSalt": state.etag_salt, "lateEdition": state.late_edition,
                           "hostUrl": state.host_url, "dataDir": state.data_dir}
            else:
                self.send_simple(404, b"unknown control request")
                return
        except (ValueError, TypeError, AttributeError) as e:
            self.send_simple(400, str(e).encode("utf-8"))
            return
        self.answer(200, {"Content-Type": "application/json", "Cache-Control": "no-store"},
                    json.dumps(out).encode("utf-8"), method)

    # ---- the publisher's interface ------------------------------------------
    def route(self, method, path, query, body, entry):
        """Returns (status, headers, body) of the answer before any fault."""
        state = self.server.state
        params = dict(urllib.parse.parse_qsl(query, keep_blank_values=True))
        if method == "POST" and "application/x-www-form-urlencoded" in (self.headers.get("Content-Type") or ""):
            params.update(urllib.parse.parse_qsl(body.decode("utf-8", "replace"), keep_blank_values=True))
        xml = {"Content-Type": "text/xml; charset=utf-8", "Cache-Control": "no-cache"}
        if path in PUBLIST_PATHS:
            aud = audiences_for(state, params.get("username", ""), params.get("password", ""))
            if aud is None:
                return 200, xml, ('<?xml version="1.0" encoding="utf-8"?>\n<publist error="true" '
                                  'reason="Unknown user name or wrong password."/>\n').encode("utf-8")
            payload = publist_xml(state, aud)
            with state.lock:
                salt = state.etag_salt
            etag = '"%s"' % hashlib.sha1(payload + str(salt).encode()).hexdigest()[:20]
            headers = dict(xml, ETag=etag)
            if self.headers.get("If-None-Match") == etag:
                return 304, headers, b""
            return 200, headers, payload
        if path in APP_PROPERTIES_PATHS:
            return 200, {"Content-Type": "application/json", "Cache-Control": "no-cache"}, app_properties(state)
        if path in REPORT_PATHS:
            with state.lock:
                state.reports.append({"path": path, "method": method, "params": params, "time": time.time()})
                del state.reports[:-MAX_LOG]
            return 200, xml, b'<?xml version="1.0" encoding="utf-8"?>\n<r success="true"/>\n'
        if path == ZONES_PATH:
            return 200, {"Content-Type": "application/json", "Cache-Control": "no-cache"}, zones_json(state)
        if path == AD_PATH:
            return 200, xml, ad_xml(state)
        if path in READY_TEST_PATHS:
            ready = {"error": False, "test": path.rsplit("/", 1)[1], "note": "ready &=%+ for all"}
            return 200, {"Content-Type": "application/json", "Cache-Control": "no-store"}, json.dumps(ready).encode()
        if path == MAIL_PATH:
            if method != "POST":
                return 405, {"Content-Type": "text/plain; charset=utf-8"}, b"method not allowed"
            with state.lock:
                state.mails.append({"email": params.get("email", ""), "report": params.get("report", ""),
                                    "time": time.time()})
                del state.mails[:-MAX_LOG]
            return 200, {"Content-Type": "text/plain; charset=utf-8"}, b"Mail sent"
        if method not in ("GET", "HEAD"):
            return 405, {"Content-Type": "text/plain; charset=utf-8"}, b"method not allowed"
        return self.static_file(path)

    def static_file(self, path):
        state = self.server.state
        plain = {"Content-Type": "text/plain; charset=utf-8"}
        if path in ("/portal", "/portal/"):
            path = "/portal/index.html"
        parts = [p for p in path.split("/") if p]
        if not parts or parts[0] not in STATIC_ROOTS or any(p in (".", "..") or "\\" in p for p in parts):
            return 404, plain, b"not found"
        full = os.path.realpath(os.path.join(state.data_dir, *parts))
        if not full.startswith(state.data_dir + os.sep) or not os.path.isfile(full):
            return 404, plain, b"not found"
        size = os.path.getsize(full)
        headers = {"Content-Type": content_type(full), "Accept-Ranges": "bytes", "ETag": state.file_etag(full),
                   "Cache-Control": "no-cache"}
        start, end = 0, size - 1
        status = 200
        rng = self.headers.get("Range")
        if rng:
            parsed = parse_range(rng, size)
            if parsed is None:
                headers["Content-Range"] = "bytes */%d" % size
                return 416, headers, b""
            start, end = parsed
            status = 206
            headers["Content-Range"] = "bytes %d-%d/%d" % (start, end, size)
        with open(full, "rb") as f:
            f.seek(start)
            payload = f.read(max(0, end - start + 1))
        return status, headers, payload


def parse_range(value, size):
    """(start, end) of a single "bytes=" range, end included; None when it cannot be served."""
    value = value.strip()
    if not value.startswith("bytes=") or "," in value:
        return None
    desc = value[6:].strip()
    try:
        first, _, last = desc.partition("-")
        if first == "":
            n = int(last)
            if n <= 0:
                return None
            return max(0, size - n), size - 1
        start = int(first)
        end = int(last) if last else size - 1
    except ValueError:
        return None
    if start < 0 or start >= size or end < start:
        return None
    return start, min(end, size - 1)


def content_type(path):
    ext = os.path.splitext(path)[1].lower()
    return {".png": "image/png", ".jpg": "image/jpeg", ".xml": "text/xml; charset=utf-8", ".zip": "application/zip",
            ".html": "text/html; charset=utf-8", ".json": "application/json", ".mov": "video/quicktime",
            ".wav": "audio/wav"}.get(ext, "application/octet-stream")


def exit_with_parent():
    """Ends the server when the process that started it is gone (a test that crashed), so that no
    publisher is left behind."""
    parent = os.getppid()

    def watch():
        while True:
            time.sleep(1.0)
            if os.getppid() != parent:
                os._exit(0)

    threading.Thread(target=watch, daemon=True).start()


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main(argv=None):
    ap = argparse.ArgumentParser(description="Demo publication and content server on 127.0.0.1.")
    ap.add_argument("--port", type=int, default=None, help="port on 127.0.0.1 (0 picks a free one; default from demo-settings.json)")
    ap.add_argument("--data", required=True, help="data folder (packed first when missing or stale)")
    ap.add_argument("--host-url", default=None, help="base URL written into the publist and app properties "
                                                     "(default http://127.0.0.1:<port>)")
    ap.add_argument("--no-pack", action="store_true", help="serve the data folder as it is")
    ap.add_argument("--large", action="store_true", help="pack the large benchmark edition as well")
    ap.add_argument("--verbose", action="store_true", help="log every request on standard error")
    args = ap.parse_args(argv)
    settings = packer.load_settings()
    port = settings.get("defaultPort", 8470) if args.port is None else args.port
    if not 0 <= port <= 65535:
        ap.error("port out of range")
    if not args.no_pack:
        packer.ensure(args.data, large=args.large)
    state = State(args.data, settings)
    state.verbose = args.verbose
    server = Server(("127.0.0.1", port), Handler)
    server.state = state
    bound = server.server_address[1]
    state.host_url = (args.host_url or "http://127.0.0.1:%d" % bound).rstrip("/")
    exit_with_parent()
    sys.stdout.write("listening 127.0.0.1:%d\n" % bound)
    sys.stdout.flush()
    try:
        server.serve_forever(poll_interval=0.2)
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
