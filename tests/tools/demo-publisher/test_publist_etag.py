#!/usr/bin/python3
"""Publist per account and registered user, ETag and 304, app properties and the other documents."""

import json
import unittest
import xml.etree.ElementTree as ET

from demo_support import SETTINGS, PublisherTestCase


class PublistAndDocuments(PublisherTestCase):

    def ids(self, root, tag="publication"):
        return {int(e.get("id")) for e in root.iter(tag)}

    def test_current_etag_answers_304_and_changes_answer_200_with_new_etag(self):
        for script in ("/getPublications.php", "/zencartlogin.php", "/publist/allEntities"):
            with self.subTest(script=script):
                path = self.pub.publist_path(script=script)
                status, headers, body = self.pub.get(path)
                self.assertEqual(status, 200)
                etag = headers["etag"]
                status, headers2, body2 = self.pub.get(path, {"If-None-Match": etag})
                self.assertEqual(status, 304)
                self.assertEqual(body2, b"")
                self.assertEqual(headers2["etag"], etag)
                # a stale ETag gets the whole publist
                status, _, body3 = self.pub.get(path, {"If-None-Match": '"stale"'})
                self.assertEqual((status, body3), (200, body))

    def test_changed_catalogue_and_changed_etag(self):
        path = self.pub.publist_path()
        _, headers, body = self.pub.get(path)
        etag = headers["etag"]
        self.pub.control("POST", "catalogue")
        try:
            status, headers2, body2 = self.pub.get(path, {"If-None-Match": etag})
            self.assertEqual(status, 200)
            self.assertNotEqual(headers2["etag"], etag)
            self.assertEqual(self.ids(ET.fromstring(body2)) - self.ids(ET.fromstring(body)), {1030})
        finally:
            self.pub.control("POST", "catalogue")
        status, headers3, body3 = self.pub.get(path, {"If-None-Match": etag})
        self.assertEqual(status, 304)
        self.pub.control("POST", "etag")
        status, headers4, body4 = self.pub.get(path, {"If-None-Match": etag})
        self.assertEqual((status, body4), (200, body))
        self.assertNotEqual(headers4["etag"], etag)

    def test_catalogue_content(self):
        root, _ = self.publist()
        issues = list(root.iter("publication"))
        self.assertGreaterEqual(len(issues), 8)
        months = {p.get("date")[:7] for p in issues}
        self.assertGreaterEqual(len(months), 3)
        self.assertEqual(sum(p.get("is_showcase") == "1" for p in issues), 1)
        self.assertGreaterEqual(len(list(root.iter("category"))), 2)
        pickers = list(root.iter("picker"))
        self.assertEqual(len(pickers), 1)
        containers = self.ids(root, "category") | self.ids(root, "genre")
        members = {int(e.get("id")) for e in pickers[0].iter("entity")}
        self.assertTrue(members and members <= containers)
        ids = self.ids(root)
        for c in list(root.iter("category")) + list(root.iter("genre")):
            self.assertTrue({int(e.get("id")) for e in c.iter("entity")} <= ids)
        for p in issues:
            url = p.get("url")
            guid = url.rsplit("/", 1)[1][:-4]
            self.assertEqual(len(guid), 36)
            self.assertTrue(url.startswith(self.pub.base + "/"))
            self.assertRegex(p.get("date"), r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$")

    def test_registered_user_sees_more_and_a_wrong_password_is_an_error_answer(self):
        account = self.ids(self.publist()[0])
        user = SETTINGS["users"][0]
        registered = self.ids(self.publist(user=user["username"], password=user["password"])[0])
        self.assertTrue(account < registered)
        root, _ = self.publist(user=user["username"], password="wrong")
        self.assertEqual(root.get("error"), "true")
        self.assertTrue(root.get("reason"))
        self.assertEqual(self.ids(root), set())

    def test_app_properties_zones_and_advertisement(self):
        for path in ("/get_app_properties.php", "/properties"):
            status, _, body = self.pub.get(path)
            self.assertEqual(status, 200)
            props = json.loads(body)["app_properties"]
            block = props[SETTINGS["folarioAppID"]]
            self.assertTrue(block["storefront_ad_url"].startswith(self.pub.base))
            for c in ("email_color", "goto_color", "link_color", "slideshow_color", "html_color"):
                self.assertTrue(0 <= props[c]["red"] <= 1)
        status, _, body = self.pub.get("/fencer/list.php?customer_email=%s&beacons=true" % SETTINGS["accountName"])
        zones = json.loads(body)["locations"]
        self.assertEqual({z["type"] for z in zones}, {"geofence", "beacon"})
        status, _, body = self.pub.get(block["storefront_ad_url"][len(self.pub.base):])
        ad = ET.fromstring(body)
        image = ad.find(".//Image").text
        self.assertEqual(self.pub.get(image[len(self.pub.base):])[0], 200)

    def test_resources_with_etag_for_head_and_get(self):
        block = json.loads(self.pub.get("/properties")[2])["app_properties"][SETTINGS["folarioAppID"]]
        paths = ["/" + block["help_page_zip_us"], "/" + block["help_page_zip_de"],
                 block["resource_bucket_path"][len(self.pub.base):] + "/homepage.zip",
                 block["watermark_url"][len(self.pub.base):]]
        for path in paths:
            with self.subTest(path=path):
                s1, h1, b1 = self.pub.request("HEAD", path)
                s2, h2, b2 = self.pub.get(path)
                self.assertEqual((s1, s2), (200, 200))
                self.assertEqual(b1, b"")
                self.assertTrue(h1["etag"])
                self.assertEqual(h1["etag"], h2["etag"])
                self.assertEqual(int(h1["content-length"]), len(b2))

    def test_download_reports_are_recorded(self):
        for path in ("/increment_download_count.php", "/analytics/download"):
            status, _, body = self.pub.get(path + "?products_id=1001&reference=dev1&percent_complete=0&completed=false")
            self.assertEqual(ET.fromstring(body).get("success"), "true")
        reports = self.pub.control("GET", "reports")
        self.assertEqual([r["path"] for r in reports], ["/increment_download_count.php", "/analytics/download"])
        self.assertEqual(reports[0]["params"]["products_id"], "1001")
        self.assertEqual(reports[0]["params"]["completed"], "false")

    def test_paths_outside_the_served_folders_are_not_found(self):
        for path in ("/catalogue.json", "/stamp.json", "/content/../catalogue.json", "/content/%2e%2e/stamp.json",
                     "/../../etc/passwd", "/content/x\\..\\..\\stamp.json"):
            self.assertEqual(self.pub.get(path)[0], 404, path)


if __name__ == "__main__":
    unittest.main()
