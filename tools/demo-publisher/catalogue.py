"""The demo catalogue: source descriptions of the demo issues and the containers.

A source description (the packer's input) is a dict:
  key, id, name, description, issue_tag, date, keywords, periodical_id, issue_id, edition_id,
  is_showcase, audience ("all", "subscriber" or "late"), paper (masthead), brand (colour),
  ltr (reading direction), versions: [{projectName, fileName, sections}] or sections,
  sections: [{name, pages: [page description], toc: [{page, title, description}]}],
  assets: [{id, type, name, value, ...more children}], media: {path: bytes} (media group),
  media_files: {path: bytes} (one media-file group each), on_demand: {path: bytes} (served only).
A page description is what layout.Composer.compose takes, with teasers as
  (label, title, colour, markup) where markup = {"asset": id, ...more children}.
"""

import json
import uuid

import media

BRAND = 0x9E1B32
BLUE = 0x1B5E9E
GREEN = 0x2E7D32
ORANGE = 0xC76A00
PURPLE = 0x5E35B1

WEEKDAYS = ["Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"]
MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August",
          "September", "October", "November", "December"]


def guid_for(key):
    return str(uuid.uuid5(uuid.NAMESPACE_URL, "https://kelbrin.example/demo/" + key))


def date_line(date, number):
    import datetime
    y, m, d = int(date[0:4]), int(date[5:7]), int(date[8:10])
    wd = datetime.date(y, m, d).weekday()
    return "%s, %d %s %d  \u00b7  No. %d  \u00b7  Price 2.40" % (WEEKDAYS[wd], d, MONTHS[m - 1], y, number)


HEADLINES = {
    "News": ["Harbour bridge opens after three years of building", "Council agrees winter budget",
             "Choir fills the old station hall", "Night ferry returns to the timetable",
             "New tram line reaches the university", "Storm keeps rescue volunteers busy",
             "Library opens its doors on Sundays", "Market square gets new lights"],
    "Region": ["Villages along the river plan a shared bus", "Farmers report a record apple harvest",
               "Forest trail reopens after storm damage", "Coastal towns prepare for winter tides",
               "Old mill becomes a youth centre", "Hikers find rare orchids on the cliffs"],
    "Culture": ["Concert season opens with a winter premiere", "Museum shows a century of photographs",
                "Theatre company returns to the harbour stage", "Young artists fill the gallery",
                "Orchestra plays in the station hall", "Film festival announces its programme"],
    "Sport": ["Kelbrin reach the cup final", "Late goal saves a point on the coast",
              "Rowing club celebrates its hundredth year", "Marathon route runs along the harbour"],
    "Weekend": ["A long walk along the northern cliffs", "Cooking with winter vegetables",
                "Ten cafes worth the ferry ride", "Our guide to the island markets",
                "How the old lighthouse was saved", "Stargazing on the dunes"],
}


def _heads(section, i):
    hs = HEADLINES.get(section, HEADLINES["News"])
    return [hs[(i + k) % len(hs)] for k in range(3)]


def simple_issue(key, num, name, date, sections, paper="Kelbrin Tagblatt", periodical="kelbrin-daily",
                 tag=None, description="", keywords="", category_key="daily", brand=BRAND, audience="all",
                 showcase=False, seed=0):
    """An issue without markups: sections = [(name, page count)]."""
    secs = []
    pno = 0
    for si, (sname, count) in enumerate(sections):
        pages = []
        for i in range(count):
            pno += 1
            front = pno == 1
            pages.append({
                "section": sname, "number": pno, "seed": seed * 100 + pno,
                "kind": "front" if front else "inner",
                "headlines": _heads(sname if not front else "News", seed + pno),
                "date_line": date_line(date, num),
            })
        secs.append({"name": sname, "pages": pages, "toc": [{"page": 1, "title": sname,
                                                               "description": _heads(sname, seed)[0]}]})
    return {
        "key": key, "id": num, "name": name, "description": description or ("The edition of %s." % date[:10]),
        "issue_tag": tag or date[:10], "date": date, "keywords": keywords, "periodical_id": periodical,
        "issue_id": key, "edition_id": "1", "is_showcase": showcase, "audience": audience,
        "paper": paper, "brand": brand, "ltr": True, "sections": secs, "assets": [], "media": {},
        "media_files": {}, "on_demand": {}, "category": category_key,
    }


def showcase_edition():
    """The 16-page edition in three sections with a table of contents and every markup kind."""
    date = "2026-12-24 06:00:00"
    iss = simple_issue("tagblatt-2026-12-24", 1001, "Kelbrin Tagblatt, Christmas Eve", date,
                       [("News", 6), ("Region", 5), ("Culture", 5)], showcase=True, seed=1,
                       description="The Christmas Eve edition: the new harbour bridge, the winter choir, "
                                   "a picture gallery and a quiz.",
                       keywords="bridge harbour choir christmas quiz", tag="24 Dec 2026")
    photos = {}
    for i in range(4):
        photos["media/slides/slide_%d.jpg" % (i + 1)] = media.jpeg_bytes(media.photo(500 + i, 800, 520))
    photos["media/harbour_bridge.jpg"] = media.jpeg_bytes(media.photo(510, 1000, 640, "harbour"))
    iss["media"] = dict(photos)
    iss["media"]["media/choir.wav"] = media.wav_tone(6.0, seed=3)
    # Cue offsets count from the markup's page (Region page 1): on to page 2 as the song ends. The demo
    # account plays no sound on across pages, so the turn ends the song and no later cue could apply.
    iss["media"]["media/choir_cues.json"] = json.dumps([{"when": "5", "to": 1}]).encode()
    iss["media"]["html/quiz/index.html"] = QUIZ_HTML.encode("utf-8")
    iss["media"]["html/quiz/style.css"] = QUIZ_CSS.encode("utf-8")
    iss["media_files"] = {"media/harbour_ferry.mov": media.mjpeg_mov(520, frames=12)}
    iss["on_demand"] = {"media/mayor_interview.mov": media.mjpeg_mov(530, frames=15)}
    slides = []
    captions = ["The bridge at dawn", "First ferry of the winter", "Lights on the market square", "The choir rehearses"]
    for i in range(4):
        slides.append({"assetRef": "slide_%d" % (i + 1), "captionTitle": captions[i],
                       "captionDescription": "A year in pictures, %d of 4" % (i + 1),
                       "captionCopyright": "Kelbrin archive"})
    slides[3]["clickEvent"] = "goto"
    slides[3]["clickValue"] = "Region:1"
    iss["assets"] = [
        {"id": "goto_culture", "type": "GOTO", "name": "Culture", "value": "Culture:1"},
        {"id": "goto_front", "type": "GOTO", "name": "Front page", "value": "News:1"},
        {"id": "goto_region2", "type": "GOTO", "name": "Region page 2", "value": "Region:2"},
        {"id": "toc", "type": "READER-FUNCTION", "name": "Contents", "value": "opentableofcontents"},
        {"id": "market_link", "type": "URL", "name": "Winter market", "value": "https://www.example.com/kelbrin/winter-market"},
        {"id": "letters", "type": "E-MAIL", "name": "Letters", "value": "letters@kelbrin.example",
         "emailSubject": "Letter to the editor"},
        {"id": "bridge_photo", "type": "MEDIA", "name": "The new bridge", "value": "media/harbour_bridge.jpg",
         "displayas": "POPUP"},
    ] + [{"id": "slide_%d" % (i + 1), "type": "MEDIA", "name": captions[i],
          "value": "media/slides/slide_%d.jpg" % (i + 1)} for i in range(4)] + [
        {"id": "gallery", "type": "SLIDE-SHOW", "name": "A year in pictures", "value": "",
         "slideShowEffect": "move", "slideShowDirection": "left", "slideShowTransitionDuration": "0.5",
         "slideShowVisibleTime": "3", "slideShowFullScreen": "true",
         "slideShowColor": {"red": "0", "green": "0", "blue": "0", "alpha": "255"},
         "slideShowItems": slides},
        {"id": "ferry_video", "type": "MEDIA", "name": "The first ferry", "value": "media/harbour_ferry.mov"},
        {"id": "mayor_video", "type": "MEDIA", "name": "Interview with the mayor", "value": "media/mayor_interview.mov",
         "onDemand": "true"},
        {"id": "choir_audio", "type": "audio", "name": "The winter choir", "value": "media/choir.wav"},
        {"id": "quiz", "type": "HTML-BUNDLE", "name": "Kelbrin quiz", "value": "html/quiz"},
    ]
    news, region, culture = iss["sections"]
    news["pages"][0]["teasers"] = [
        ("Culture", "Concert season opens: the programme, Culture page 1", BLUE, {"asset": "goto_culture"}),
        ("Contents", "All stories of this edition at a glance", GREEN, {"asset": "toc"}),
    ]
    news["pages"][1]["teasers"] = [
        ("Link", "Winter market: opening hours and map online", ORANGE, {"asset": "market_link"}),
        ("Letters", "Write to the editor", PURPLE, {"asset": "letters"}),
    ]
    news["pages"][2]["teasers"] = [
        ("Picture", "The new bridge in full size", BLUE, {"asset": "bridge_photo"}),
        ("Gallery", "A year in pictures: four photographs", BRAND, {"asset": "gallery"}),
    ]
    news["pages"][3]["teasers"] = [
        ("Video", "Watch the first ferry cross the harbour", BRAND, {"asset": "ferry_video", "AutoPlay": "false"}),
        ("Video on demand", "Interview with the mayor (fetched when played)", GREEN, {"asset": "mayor_video"}),
    ]
    region["pages"][0]["teasers"] = [
        ("Audio", "Listen: the winter choir turns the page", PURPLE,
         {"asset": "choir_audio", "AutoPageTurningFileName": "media/choir_cues.json", "Looping": "false"}),
        ("Front page", "Back to the front page", BLUE, {"asset": "goto_front"}),
    ]
    culture["pages"][0]["teasers"] = [
        ("Quiz", "How well do you know Kelbrin? Three questions", ORANGE,
         {"asset": "quiz", "SlideShowClickAssetRef": "gallery"}),
    ]
    culture["pages"][2]["teasers"] = [
        ("Region", "More from the villages on Region page 2", GREEN, {"asset": "goto_region2"}),
    ]
    news["toc"] = [{"page": 1, "title": "Harbour bridge opens", "description": "Three years of building end today"},
                   {"page": 3, "title": "A year in pictures", "description": "Our photographers' choice"},
                   {"page": 4, "title": "The first ferry", "description": "Video from the harbour"}]
    region["toc"] = [{"page": 1, "title": "The winter choir", "description": "Listen to the rehearsal"},
                     {"page": 3, "title": "Apple harvest", "description": "A record year on the farms"}]
    culture["toc"] = [{"page": 1, "title": "Quiz", "description": "How well do you know Kelbrin?"},
                      {"page": 4, "title": "Film festival", "description": "The programme"}]
    return iss


def rtl_issue():
    iss = simple_issue("international-2026-12-10", 1007, "Kelbrin International (Arabic)", "2026-12-10 06:00:00",
                       [("News", 4)], paper="Kelbrin International", periodical="kelbrin-international",
                       category_key="specials", brand=GREEN, seed=7,
                       description="Right-to-left edition of the international pages.", keywords="international arabic")
    iss["ltr"] = False
    arabic = ["\u0645\u064a\u0646\u0627\u0621 \u0627\u0644\u0645\u062f\u064a\u0646\u0629 \u0627\u0644\u062c\u062f\u064a\u062f",
              "\u0633\u0648\u0642 \u0627\u0644\u0634\u062a\u0627\u0621", "\u0645\u0647\u0631\u062c\u0627\u0646 \u0627\u0644\u0645\u0648\u0633\u064a\u0642\u0649"]
    for p in iss["sections"][0]["pages"]:
        p["kind"] = "inner"
        p["headlines"] = arabic
    return iss


def versions_issue():
    iss = simple_issue("tagblatt-2026-12-18", 1006, "Kelbrin Tagblatt, 18 December", "2026-12-18 06:00:00",
                       [("News", 3)], seed=6, description="Morning and evening versions of the same day.",
                       keywords="versions evening morning", category_key="daily")
    morning = iss["sections"]
    evening = simple_issue("x", iss["id"], "", "2026-12-18 18:00:00", [("News", 3)], seed=16)["sections"]
    for i, p in enumerate(evening[0]["pages"]):
        p["folder"] = "evening_%03d" % (i + 1)
        p["headlines"] = ["Evening: " + h for h in p["headlines"]]
    iss["versions"] = [{"projectName": "Morning", "fileName": "index_morning.xml", "sections": morning},
                       {"projectName": "Evening", "fileName": "index_evening.xml", "sections": evening}]
    del iss["sections"]
    return iss


def demo_issues(include_large=False):
    issues = [showcase_edition()]
    dailies = [
        ("tagblatt-2026-09-05", 1002, "2026-09-05 06:00:00", [("News", 4), ("Sport", 2)]),
        ("tagblatt-2026-10-03", 1003, "2026-10-03 06:00:00", [("News", 4), ("Region", 2)]),
        ("tagblatt-2026-11-07", 1004, "2026-11-07 06:00:00", [("News", 3), ("Culture", 3)]),
        ("tagblatt-2026-12-05", 1005, "2026-12-05 06:00:00", [("News", 4)]),
    ]
    for key, num, date, secs in dailies:
        d = int(date[8:10])
        m = MONTHS[int(date[5:7]) - 1]
        issues.append(simple_issue(key, num, "Kelbrin Tagblatt, %d %s" % (d, m), date, secs, seed=num % 100,
                                   keywords="daily news"))
    issues.append(versions_issue())
    issues.append(rtl_issue())
    weekends = [
        ("weekend-2026-09-19", 1008, "2026-09-19 08:00:00"),
        ("weekend-2026-10-17", 1009, "2026-10-17 08:00:00"),
        ("weekend-2026-11-21", 1010, "2026-11-21 08:00:00"),
    ]
    for key, num, date in weekends:
        d = int(date[8:10])
        m = MONTHS[int(date[5:7]) - 1]
        issues.append(simple_issue(key, num, "Kelbrin Weekend, %d %s" % (d, m), date, [("Weekend", 4)],
                                   paper="Kelbrin Weekend", periodical="kelbrin-weekend", category_key="weekend",
                                   brand=BLUE, seed=num % 100, keywords="weekend magazine travel food"))
    issues.append(simple_issue("subscriber-2026-12-20", 1020, "Kelbrin Subscriber Extra", "2026-12-20 09:00:00",
                               [("Weekend", 2)], paper="Kelbrin Extra", periodical="kelbrin-extra",
                               category_key="extras", brand=PURPLE, audience="subscriber", seed=20,
                               description="For registered readers only.", keywords="extra subscriber"))
    issues.append(simple_issue("tagblatt-2026-12-25-late", 1030, "Kelbrin Tagblatt, Late Edition", "2026-12-25 22:00:00",
                               [("News", 2)], audience="late", seed=30, description="Late edition.",
                               keywords="late"))
    if include_large:
        issues.append(large_issue())
    return issues


def large_issue():
    """About 100 MB: 40 pages with large, barely compressible pictures and a big media file."""
    iss = simple_issue("benchmark-large", 1090, "Kelbrin Benchmark Edition", "2026-08-01 06:00:00",
                       [("News", 20), ("Region", 20)], seed=90, category_key="specials",
                       description="A large edition for download measurements.", keywords="benchmark large")
    import random
    rnd = random.Random(90)
    for i in range(40):
        iss["media"]["media/noise_%02d.bin" % i] = rnd.randbytes(1024 * 1024)
    iss["media_files"] = {"media/large_video.mov": rnd.randbytes(50 * 1024 * 1024)}
    return iss


def containers():
    """Categories, genres and the picker: id, kind, name, description, display_type, members (issue keys
    by category key or explicit ids), audience."""
    return [
        {"kind": "category", "id": 100, "key": "daily", "name": "Kelbrin Tagblatt",
         "description": "The daily newspaper", "display_type": "date", "preview_limit": 0, "image": "categories/daily.png"},
        {"kind": "category", "id": 101, "key": "weekend", "name": "Kelbrin Weekend",
         "description": "The weekend magazine", "display_type": "both", "preview_limit": 6, "image": "categories/weekend.png"},
        {"kind": "category", "id": 102, "key": "specials", "name": "Specials",
         "description": "International and special editions", "display_type": "alpha", "preview_limit": 0,
         "image": "categories/specials.png"},
        {"kind": "category", "id": 103, "key": "extras", "name": "Subscriber extras",
         "description": "Editions for registered readers", "display_type": "both", "preview_limit": 0,
         "image": "categories/extras.png", "audience": "subscriber"},
        {"kind": "genre", "id": 200, "key": "news", "name": "News", "description": "News and regional pages",
         "members_from": ["daily", "specials"]},
        {"kind": "genre", "id": 201, "key": "culture", "name": "Culture and leisure",
         "description": "Culture, travel and food", "members_from": ["weekend"]},
        {"kind": "picker", "id": 300, "key": "main", "name": "Editions", "description": "All editions",
         "members": [100, 101, 102, 103]},
    ]


# The quiz answers in the page itself, so that it works in every look of the
# reader (its buttons ask nothing of the reader).
QUIZ_HTML = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><meta name="viewport" content="width=device-width">
<title>Kelbrin quiz</title><link rel="stylesheet" href="style.css"></head>
<body>
<h1>How well do you know Kelbrin?</h1>
<div class="q" data-right="b" data-note="It took three years.">
<p>1. How many years did the harbour bridge take to build?</p>
<button id="q1a" data-answer="a">Two</button><button id="q1b" data-answer="b">Three</button>
<p class="answer" id="answer1"></p></div>
<div class="q" data-right="a" data-note="The choir sings in the old station hall.">
<p>2. Where does the winter choir sing?</p>
<button id="q2a" data-answer="a">In the old station hall</button><button id="q2b" data-answer="b">In the town hall</button>
<p class="answer" id="answer2"></p></div>
<div class="q" data-right="b" data-note="The new tram line reaches the university.">
<p>3. Which line reaches the university?</p>
<button id="q3a" data-answer="a">The harbour ferry</button><button id="q3b" data-answer="b">The new tram line</button>
<p class="answer" id="answer3"></p></div>
<p id="score">Tap an answer to each question.</p>
<script>
var answered = 0, right = 0;
document.querySelectorAll(".q").forEach(function (q) {
  q.querySelectorAll("button").forEach(function (b) {
    b.addEventListener("click", function () {
      if (q.classList.contains("done")) return;
      q.classList.add("done");
      var ok = b.dataset.answer === q.dataset.right;
      b.classList.add(ok ? "right" : "wrong");
      q.querySelector(".answer").textContent = ok ? "Right!" : "Not quite. " + q.dataset.note;
      answered += 1;
      if (ok) right += 1;
      document.getElementById("score").textContent = answered < 3
        ? right + " of " + answered + " right so far."
        : "You got " + right + " of 3 right.";
    });
  });
});
</script>
</body></html>
"""

QUIZ_CSS = """body { font-family: "DejaVu Sans", sans-serif; margin: 16px; color: #222; background: #fff; }
h1 { color: #9e1b32; font-size: 22px; }
.q p { margin: 10px 0 6px; }
button { display: inline-block; margin: 4px 8px 4px 0; padding: 8px 12px; background: #1b5e9e; color: #fff;
  border: 0; border-radius: 4px; font-family: inherit; font-size: 15px; cursor: pointer; }
button.right { background: #1e7b34; }
button.wrong { background: #a12020; }
.answer { min-height: 1.2em; font-weight: bold; }
#score { margin-top: 16px; font-weight: bold; }
"""
