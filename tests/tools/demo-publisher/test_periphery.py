#!/usr/bin/python3
"""The zone list, the diagnostics' ready tests and the recorded report mails."""

import json
import unittest
import urllib.parse

from demo_support import PublisherTestCase


class Periphery(PublisherTestCase):

    def test_zone_list(self):
        status, headers, body = self.pub.get("/fencer/list.php?customer_email=kelbrin-demo&beacons=true")
        self.assertEqual(status, 200)
        zones = json.loads(body)["locations"]
        self.assertEqual([z["type"] for z in zones], ["geofence", "beacon"])
        self.assertEqual(zones[0]["zoneActions"][0]["target_name"], "harbour")

    def test_ready_tests_answer_no_error(self):
        for path in ("/zen-cart/bxplugin/readytest.php", "/zen-cart/bxplugin/sqlreadytest.php", "/test"):
            status, _, body = self.pub.get(path)
            self.assertEqual(status, 200, path)
            self.assertIs(json.loads(body)["error"], False)

    def test_ready_test_fault(self):
        self.pub.control("POST", "faults", {"kind": "status", "path": "/test", "status": 503})
        self.assertEqual(self.pub.get("/test")[0], 503)

    def test_mail_is_recorded_with_its_fields(self):
        report = "line one\nResponse String: a&b=c%d+e\n"
        body = urllib.parse.urlencode({"report": report, "email": "desk@kelbrin.example"})
        status, _, answer = self.pub.request("POST", "/smtpmail.php", body=body.encode(),
                                             headers={"Content-Type": "application/x-www-form-urlencoded"})
        self.assertEqual((status, answer), (200, b"Mail sent"))
        mails = self.pub.control("GET", "mails")
        self.assertEqual([(m["email"], m["report"]) for m in mails], [("desk@kelbrin.example", report)])
        self.pub.control("DELETE", "requests")
        self.assertEqual(self.pub.control("GET", "mails"), [])
        self.assertEqual(self.pub.get("/smtpmail.php")[0], 405)

    def test_app_properties_name_the_report_addresses(self):
        status, _, body = self.pub.get("/get_app_properties.php")
        props = json.loads(body)["app_properties"]
        block = [v for v in props.values() if isinstance(v, dict) and "diagnostic_email_list" in v][0]
        self.assertEqual([a.strip() for a in block["diagnostic_email_list"].split(",")],
                         ["support@kelbrin.example", "desk@kelbrin.example"])


if __name__ == "__main__":
    unittest.main()
