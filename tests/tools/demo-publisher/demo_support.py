"""Starts the demo publisher for a test and talks HTTP to it (standard library only)."""

import http.client
import json
import os
import subprocess
import sys
import tempfile
import unittest

SOURCE_DIR = os.environ.get("READER_SOURCE_DIR") or os.path.abspath(
    os.path.join(os.path.dirname(__file__), "..", "..", ".."))
BUILD_DIR = os.environ.get("READER_BUILD_DIR") or os.path.join(SOURCE_DIR, "build")
TOOL_DIR = os.path.join(SOURCE_DIR, "tools", "demo-publisher")
DATA_DIR = os.environ.get("DEMO_PUBLISHER_DATA") or os.path.join(BUILD_DIR, "demo-data")

with open(os.path.join(TOOL_DIR, "demo-settings.json"), encoding="utf-8") as _f:
    SETTINGS = json.load(_f)


class Publisher:
    """The publisher as a child process on a free port of 127.0.0.1."""

    def __init__(self, data_dir=DATA_DIR, pack=True):
        args = ["/usr/bin/python3", os.path.join(TOOL_DIR, "publisher.py"), "--port", "0", "--data", data_dir]
        if not pack:
            args.append("--no-pack")
        self.proc = subprocess.Popen(args, stdout=subprocess.PIPE, text=True)
        line = self.proc.stdout.readline().strip()
        if not line.startswith("listening 127.0.0.1:"):
            self.proc.kill()
            raise RuntimeError("publisher did not start: %r" % line)
        self.port = int(line.rsplit(":", 1)[1])
        self.base = "http://127.0.0.1:%d" % self.port

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.proc.stdout.close()

    def request(self, method, path, body=None, headers=None, timeout=30):
        """(status, headers dict with lower-case names, body bytes)."""
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        try:
            conn.request(method, path, body=body, headers=headers or {})
            r = conn.getresponse()
            data = r.read()
            return r.status, {k.lower(): v for k, v in r.getheaders()}, data
        finally:
            conn.close()

    def get(self, path, headers=None, timeout=30):
        return self.request("GET", path, headers=headers, timeout=timeout)

    def control(self, method, name, obj=None):
        body = json.dumps(obj).encode() if obj is not None else None
        status, _, data = self.request(method, "/_control/" + name, body=body,
                                       headers={"Content-Type": "application/json"})
        if status != 200:
            raise AssertionError("control %s %s: %d %r" % (method, name, status, data))
        return json.loads(data.decode())

    def publist_path(self, user=None, password=None, script="/getPublications.php"):
        from urllib.parse import urlencode
        q = urlencode({"appID": SETTINGS["appStoreID"], "isGoogle": "false", "appVersion": "1.0.0",
                       "username": user if user is not None else SETTINGS["accountName"],
                       "password": password if password is not None else SETTINGS["accountPassword"]})
        return script + "?" + q


def local_path(url):
    """The path of a URL served by the publisher."""
    from urllib.parse import urlsplit
    return urlsplit(url).path


class PublisherTestCase(unittest.TestCase):
    """One publisher for all tests of a class; the demo data is packed first if needed."""

    @classmethod
    def setUpClass(cls):
        sys.path.insert(0, TOOL_DIR)
        import packer
        packer.ensure(DATA_DIR)
        cls.pub = Publisher(DATA_DIR)
        cls.tmp = tempfile.TemporaryDirectory()

    @classmethod
    def tearDownClass(cls):
        cls.pub.stop()
        cls.tmp.cleanup()

    def setUp(self):
        self.pub.control("DELETE", "faults")
        self.pub.control("DELETE", "requests")

    def fetch(self, path):
        status, _, body = self.pub.get(path)
        self.assertEqual(status, 200, path)
        return body

    def decrypt_with_openssl(self, data):
        """The manifest decrypted by the openssl command line under the demo key and IV."""
        path = os.path.join(self.tmp.name, "manifest.enc")
        with open(path, "wb") as f:
            f.write(data)
        out = subprocess.run(["openssl", "enc", "-d", "-aes-256-cbc", "-K", SETTINGS["aesKeyHex"],
                              "-iv", SETTINGS["aesIvHex"], "-in", path], capture_output=True)
        self.assertEqual(out.returncode, 0, out.stderr.decode())
        return out.stdout

    def publist(self, **kw):
        import xml.etree.ElementTree as ET
        status, headers, body = self.pub.get(self.pub.publist_path(**kw))
        self.assertEqual(status, 200)
        return ET.fromstring(body), headers
