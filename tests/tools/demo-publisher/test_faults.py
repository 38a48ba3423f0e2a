#!/usr/bin/python3
"""Fault switches, the request log, Range requests and the loopback-only binding."""

import http.client
import os
import socket
import subprocess
import threading
import time
import unittest
import xml.etree.ElementTree as ET

from demo_support import DATA_DIR, SETTINGS, Publisher, PublisherTestCase, local_path


class Faults(PublisherTestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        status, _, body = cls.pub.get(cls.pub.publist_path())
        root = ET.fromstring(body)
        showcase = [p for p in root.iter("publication") if p.get("is_showcase") == "1"][0]
        cls.base = local_path(showcase.get("url")).rsplit("/", 1)[0] + "/"
        cls.manifest_path = local_path(showcase.get("url")).replace(".zip", ".gzip", 1)
        data = cls.pub.get(cls.manifest_path)[2]
        enc = os.path.join(cls.tmp.name, "m.enc")
        with open(enc, "wb") as f:
            f.write(data)
        plain = subprocess.run(["openssl", "enc", "-d", "-aes-256-cbc", "-K", SETTINGS["aesKeyHex"],
                                "-iv", SETTINGS["aesIvHex"], "-in", enc], capture_output=True, check=True).stdout
        cls.manifest = ET.fromstring(plain)
        media = cls.manifest.find("MediaGroup")
        cls.media_chunks = [cls.base + c.text for c in media.findall("Chunk")]
        cls.chunk = cls.media_chunks[0]

    def fault(self, **desc):
        self.pub.control("POST", "faults", desc)

    def test_chunk_fails_n_times_then_arrives(self):
        good = self.pub.get(self.chunk)[2]
        self.fault(kind="status", path=self.chunk, times=2, status=503)
        self.assertEqual(self.pub.get(self.chunk)[0], 503)
        self.assertEqual(self.pub.get(self.chunk)[0], 503)
        status, _, body = self.pub.get(self.chunk)
        self.assertEqual((status, body), (200, good))
        self.pub.get(self.chunk)
        statuses = [r["status"] for r in self.pub.control("GET", "requests") if r["path"] == self.chunk]
        self.assertEqual(statuses, [200, 503, 503, 200, 200])

    def test_glob_answers_500_until_cleared(self):
        self.fault(kind="status", path="*/chunk_media_*")
        for c in self.media_chunks:
            self.assertEqual(self.pub.get(c)[0], 500)
        self.assertEqual(self.pub.get(self.manifest_path)[0], 200)
        self.pub.control("DELETE", "faults")
        self.assertEqual(self.pub.get(self.chunk)[0], 200)

    def test_close_mid_body(self):
        self.fault(kind="close", path=self.chunk, times=1, afterBytes=1000)
        conn = http.client.HTTPConnection("127.0.0.1", self.pub.port, timeout=10)
        conn.request("GET", self.chunk)
        r = conn.getresponse()
        self.assertEqual(r.status, 200)
        with self.assertRaises(http.client.IncompleteRead) as ctx:
            r.read()
        self.assertEqual(len(ctx.exception.partial), 1000)
        conn.close()
        self.assertEqual(self.pub.get(self.chunk)[0], 200)

    def joined_media_group(self):
        return b"".join(self.pub.get(c)[2] for c in self.media_chunks)

    def unzip_ok(self, data):
        path = os.path.join(self.tmp.name, "g.zip")
        with open(path, "wb") as f:
            f.write(data)
        return subprocess.run(["unzip", "-t", path], capture_output=True).returncode == 0

    def test_truncated_and_damaged_groups_fail_unzip(self):
        intact = self.joined_media_group()
        self.assertTrue(self.unzip_ok(intact))
        last = self.media_chunks[-1]
        self.fault(kind="truncate", path=last, times=1, afterBytes=10)
        truncated = self.joined_media_group()
        self.assertLess(len(truncated), len(intact))
        self.assertFalse(self.unzip_ok(truncated))
        self.fault(kind="damage", path=self.media_chunks[0], times=1, afterBytes=0)
        damaged = self.joined_media_group()
        self.assertEqual(len(damaged), len(intact))
        self.assertFalse(self.unzip_ok(damaged))
        self.assertTrue(self.unzip_ok(self.joined_media_group()))

    def test_hanging_answer_does_not_block_others_and_is_released(self):
        self.fault(kind="hang", path=self.chunk)
        result = {}

        def hang():
            t = time.time()
            result["status"] = self.pub.get(self.chunk, timeout=30)[0]
            result["seconds"] = time.time() - t

        t = threading.Thread(target=hang)
        t.start()
        time.sleep(0.3)
        # other requests are served while one hangs
        self.assertEqual(self.pub.get(self.manifest_path, timeout=5)[0], 200)
        self.assertTrue(t.is_alive())
        with self.assertRaises(socket.timeout):
            self.pub.get(self.chunk, timeout=0.5)
        self.pub.control("DELETE", "faults")
        t.join(10)
        self.assertEqual(result["status"], 200)
        self.assertGreater(result["seconds"], 0.3)

    def test_hang_with_a_time(self):
        self.fault(kind="hang", path=self.chunk, times=1, hangMs=400)
        t = time.time()
        self.assertEqual(self.pub.get(self.chunk)[0], 200)
        self.assertGreaterEqual(time.time() - t, 0.35)

    def test_stall_mid_body(self):
        _, _, full = self.pub.get(self.chunk)
        self.fault(kind="stall", path=self.chunk, times=1, afterBytes=100)
        conn = http.client.HTTPConnection("127.0.0.1", self.pub.port, timeout=0.5)
        conn.request("GET", self.chunk)
        r = conn.getresponse()
        self.assertEqual(r.status, 200)
        self.assertEqual(r.read(100), full[:100])
        with self.assertRaises(socket.timeout):
            r.read(1)
        conn.close()
        self.pub.control("DELETE", "faults")
        self.fault(kind="stall", path=self.chunk, times=1, afterBytes=100, hangMs=300)
        t = time.time()
        status, _, body = self.pub.get(self.chunk)
        self.assertEqual((status, body), (200, full))
        self.assertGreaterEqual(time.time() - t, 0.25)

    def test_request_log_keeps_method_path_query_and_headers(self):
        self.pub.get(self.pub.publist_path(), {"If-None-Match": '"x"', "X-Test": "1"})
        self.pub.request("HEAD", self.chunk)
        log = self.pub.control("GET", "requests")
        self.assertEqual([r["method"] for r in log], ["GET", "HEAD"])
        self.assertEqual(log[0]["path"], "/getPublications.php")
        self.assertIn("username=" + SETTINGS["accountName"], log[0]["query"])
        self.assertEqual(log[0]["headers"]["if-none-match"], '"x"')
        self.assertEqual(log[0]["status"], 200)

    def test_range_requests(self):
        _, _, full = self.pub.get(self.chunk)
        status, headers, body = self.pub.get(self.chunk, {"Range": "bytes=10-19"})
        self.assertEqual((status, body), (206, full[10:20]))
        self.assertEqual(headers["content-range"], "bytes 10-19/%d" % len(full))
        status, _, body = self.pub.get(self.chunk, {"Range": "bytes=%d-%d" % (len(full) - 5, len(full) + 10000000)})
        self.assertEqual((status, body), (206, full[-5:]))
        self.assertEqual(self.pub.get(self.chunk, {"Range": "bytes=-7"})[2], full[-7:])
        status, headers, _ = self.pub.get(self.chunk, {"Range": "bytes=%d-" % len(full)})
        self.assertEqual(status, 416)
        self.assertEqual(headers["content-range"], "bytes */%d" % len(full))

    def test_bad_fault_specs_are_refused(self):
        for body in (b"{", b'{"kind": "explode", "path": "/x"}', b'{"kind": "status"}'):
            status, _, _ = self.pub.request("POST", "/_control/faults", body=body)
            self.assertEqual(status, 400, body)

    def test_listens_on_loopback_only(self):
        port_hex = "%04X" % self.pub.port
        listening = []
        for table in ("/proc/net/tcp", "/proc/net/tcp6"):
            try:
                with open(table) as f:
                    for line in f.readlines()[1:]:
                        parts = line.split()
                        addr, state = parts[1], parts[3]
                        if state == "0A" and addr.endswith(":" + port_hex):
                            listening.append(addr.split(":")[0])
            except OSError:
                pass
        self.assertEqual(listening, ["0100007F"])

    def test_oversized_body_is_refused_and_the_connection_closed(self):
        conn = http.client.HTTPConnection("127.0.0.1", self.pub.port, timeout=10)
        try:
            conn.putrequest("POST", "/increment_download_count.php")
            conn.putheader("Content-Length", str(1 << 30))
            conn.endheaders()
            conn.send(b"x" * 1024)
            r = conn.getresponse()
            self.assertEqual(r.status, 413)
            self.assertTrue(r.will_close)
        finally:
            conn.close()
        self.assertEqual(self.pub.control("GET", "reports"), [])

    def test_data_folder_reached_through_a_symlink_is_served(self):
        link = os.path.join(self.tmp.name, "data-link")
        os.symlink(os.path.abspath(DATA_DIR), link)
        pub = Publisher(link, pack=False)
        try:
            self.assertEqual(pub.get(self.chunk)[0], 200)
            self.assertEqual(pub.get("/content/../catalogue.json")[0], 404)
        finally:
            pub.stop()


if __name__ == "__main__":
    unittest.main()
