"""A login with a wrong password: the form stays with the typed user name, and the error is shown."""

import looks
import reader as R
from harness import Failure, run

USER = "reader@kelbrin.example"


def white_fields(img, region):
    """Text entry fields: white boxes much wider than high."""
    boxes = [b for b in looks.components(img, region, lambda p: min(p) >= 245, step=1)
             if b.w >= 150 and 20 <= b.h <= 60]
    return sorted(boxes, key=lambda b: b.y0)


def name_kept(typed, inner, after):
    """How much of the typed user name's field differs from the user name field now on screen
    (1.0 when there is no login form any more). The form may have moved to make room for an error."""
    fields = white_fields(after, (0, 60, after.width - 1, after.height - 60))
    if len(fields) != 2:
        return 1.0
    f = fields[0]
    w, h = inner[2] - inner[0] + 1, inner[3] - inner[1] + 1
    if f.w - 8 < w or f.h - 8 < h:
        return 1.0
    was = typed.crop((inner[0], inner[1], inner[2] + 1, inner[3] + 1))
    now = after.crop((f.x0 + 4, f.y0 + 4, f.x0 + 4 + w, f.y0 + 4 + h))
    return looks.changed_fraction(was, now, (0, 0, w - 1, h - 1), tol=40)


def body(s):
    brand = R.brand_colour(s)
    r = s.start_reader()
    r.main_window()
    R.wait_tabs(s)
    R.open_tab(s, 1, brand)
    s.wait_for(lambda: R.white_blob(s.shot(), (0, 0, s.shot().width - 1, 500)), 120, "the store's showcase")

    s.step("open the settings callout")
    icons = s.wait_for(lambda: R.strip_icons(s.shot()), 30, "the store's top bar")
    s.click(*icons[-1].centre)  # the gear is the bar's rightmost icon
    labels = s.wait_stable(lambda: R.callout_actions(s.shot()), 30, "the settings callout's actions")
    s.save("settings")
    if len(labels) != 4:
        raise Failure(f"the settings callout shows {len(labels)} actions, not refresh/switch/update/about")
    s.step("switch user")
    s.click(*labels[1].centre)
    choices = s.wait_stable(lambda: (lambda b: b if len(b) == 2 else None)(R.brand_buttons(s.shot(), brand)), 30,
                            "the two account choices")
    s.save("account-choice")
    s.click(*choices[1].centre)  # "Log in as a registered reader"

    def form():
        img = s.shot()
        fields = white_fields(img, (0, 60, img.width - 1, img.height - 60))
        return fields if len(fields) == 2 else None
    user_field, password_field = s.wait_stable(form, 30, "the login form's two fields")
    s.step("type the user name and a wrong password")
    s.click(*user_field.centre)
    s.type_text(USER)
    s.click(*password_field.centre)
    s.type_text("not-the-password")
    inner = (user_field.x0 + 4, user_field.y0 + 4, user_field.x1 - 4, user_field.y1 - 4)
    s.wait_for(lambda: looks.components(s.shot(), inner, lambda p: max(p[:3]) < 120, min_count=20), 30,
               "the typed user name in its field")
    typed = s.save("typed", s.wait_still(30, "the typed form"))
    # The user name field as it is now, without the focus frame it had when the form opened.
    fields = white_fields(typed, (0, 60, typed.width - 1, typed.height - 60))
    if len(fields) != 2:
        raise Failure("the typed form does not show its two fields")
    user_field, password_field = fields
    inner = (user_field.x0 + 4, user_field.y0 + 4, user_field.x1 - 4, user_field.y1 - 4)
    button = looks.colour_blob(typed, brand, region=(password_field.x0, password_field.y1,
                                                    password_field.x1, typed.height - 1), min_size=(80, 24))
    if not button:
        raise Failure("no enabled log-in button below the password field")
    s.publisher.control("DELETE", "/_control/requests")
    s.click(*button.centre)

    def answered():
        return [q for q in s.publisher.requests()
                if "username=" + USER.replace("@", "%40") in q.get("query", "") or USER in q.get("query", "")]
    s.wait_for(answered, 60, "the login request at the publisher")

    after = s.wait_still(30, "the answer on screen")
    after = s.save("after-login", after)
    # The error: text that was not on screen before, outside the form's fields and button.
    outside = looks.changed_fraction(typed, after, (0, 60, typed.width - 1, typed.height - 60))
    in_field = name_kept(typed, inner, after)
    dialog = R.new_text_buttons(after, typed)
    if dialog and in_field > 0.02:
        # The error is told in a box over the form; once acknowledged the form must be there.
        s.step("acknowledge the error")
        s.click(*dialog[-1].centre)
        s.wait_for(lambda: R.new_text_buttons(s.shot(), typed) is None, 30, "the error box to close")
        after = s.wait_still(30, "the form after the error box")
        after = s.save("after-error", after)
        in_field = name_kept(typed, inner, after)
    elif outside < 0.003:
        raise Failure("nothing new on screen after a refused login: the error is not told")
    if in_field > 0.02:
        raise Failure("the login form with the typed user name is gone after a refused login")


if __name__ == "__main__":
    run("login", 1, body)
