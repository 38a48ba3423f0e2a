"""Drives the release reader from outside, as a person at a desktop would.

A Session starts an X server of a fixed size, the demo publisher on its own
port and the reader with a fresh storage folder and an account file that
points at that port. Input goes through the X server's test extension
(xdotool); what is judged is only what can be seen from outside: screenshots,
the files in the storage folder, the publisher's request log and the reader's
standard error.
"""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.request

from PIL import Image
from Xlib import X, Xatom, display as xdisplay, protocol

SCREEN_SIZE = (1024, 768)
SKIP = 77  # the CTest SKIP_RETURN_CODE of every scenario


class Failure(Exception):
    """A check of a scenario did not hold."""


def env_path(name, default=None):
    value = os.environ.get(name, default)
    if value is None:
        raise Failure(f"{name} is not set")
    return value


class Publisher:
    """The demo publisher on one port, serving the shared packed data folder."""

    def __init__(self, source_dir, data_dir, port, log_path):
        self.port = port
        self.data_dir = data_dir
        self.base = f"http://127.0.0.1:{port}"
        tool = os.path.join(source_dir, "tools", "demo-publisher")
        self.log = open(log_path, "w")
        out_path = log_path + ".out"
        self.out = open(out_path, "w")
        self.proc = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(tool, "publisher.py"), "--port", str(port), "--data", data_dir],
            stdout=self.out, stderr=self.log, start_new_session=True)
        # Packing the shared folder takes about 10 s the first time; a loaded
        # machine may take several times that.
        deadline = time.monotonic() + 300
        while time.monotonic() < deadline:
            with open(out_path) as f:
                first = f.readline().strip()
            if first:
                if first != f"listening 127.0.0.1:{port}":
                    raise Failure(f"publisher said {first!r}")
                return
            if self.proc.poll() is not None:
                raise Failure(f"publisher ended with {self.proc.returncode}, see {log_path}")
            time.sleep(0.2)
        raise Failure("publisher did not start")

    def control(self, method, path, body=None):
        data = json.dumps(body).encode() if body is not None else None
        req = urllib.request.Request(self.base + path, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(req, timeout=30) as r:
            return json.loads(r.read() or b"null")

    def add_fault(self, **fault):
        return self.control("POST", "/_control/faults", fault)

    def clear_faults(self):
        return self.control("DELETE", "/_control/faults")

    def requests(self):
        return self.control("GET", "/_control/requests")

    def catalogue(self):
        with open(os.path.join(self.data_dir, "catalogue.json")) as f:
            return json.load(f)

    def stop(self):
        if self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait()
        self.log.close()
        self.out.close()


class XServer:
    """Xvfb on one display number, with a connection for screenshots."""

    def __init__(self, number, log_path):
        self.name = f":{number}"
        lock = f"/tmp/.X{number}-lock"
        if os.path.exists(lock):
            # Left by a run that was killed; a live server answers, a stale lock does not.
            try:
                xdisplay.Display(self.name).close()
                raise Failure(f"display {self.name} is already in use")
            except Failure:
                raise
            except Exception:
                os.remove(lock)
                sock = f"/tmp/.X11-unix/X{number}"
                if os.path.exists(sock):
                    os.remove(sock)
        self.log = open(log_path, "w")
        w, h = SCREEN_SIZE
        self.proc = subprocess.Popen(
            ["Xvfb", self.name, "-screen", "0", f"{w}x{h}x24", "-nolisten", "tcp", "-noreset"],
            stdout=self.log, stderr=subprocess.STDOUT, start_new_session=True)
        deadline = time.monotonic() + 60
        while True:
            try:
                self.dpy = xdisplay.Display(self.name)
                break
            except Exception:
                if self.proc.poll() is not None or time.monotonic() > deadline:
                    raise Failure(f"Xvfb on {self.name} did not start")
                time.sleep(0.1)
        self.root = self.dpy.screen().root

    def screenshot(self):
        w, h = SCREEN_SIZE
        raw = self.root.get_image(0, 0, w, h, X.ZPixmap, 0xFFFFFFFF)
        return Image.frombytes("RGB", (w, h), raw.data, "raw", "BGRX")

    def top_windows(self, pid):
        """The mapped top-level windows of process pid that are larger than a tooltip."""
        net_pid = self.dpy.intern_atom("_NET_WM_PID")
        found = []
        for win in self.root.query_tree().children:
            try:
                attrs = win.get_attributes()
                if attrs.map_state != X.IsViewable:
                    continue
                prop = win.get_full_property(net_pid, Xatom.CARDINAL)
                if not prop or prop.value[0] != pid:
                    continue
                g = win.get_geometry()
                found.append((win, g.x, g.y, g.width, g.height))
            except Exception:
                continue
        return found

    def close_window(self, win):
        """Asks a window to close as a window manager's close button does."""
        wm_protocols = self.dpy.intern_atom("WM_PROTOCOLS")
        wm_delete = self.dpy.intern_atom("WM_DELETE_WINDOW")
        ev = protocol.event.ClientMessage(window=win, client_type=wm_protocols,
                                          data=(32, [wm_delete, X.CurrentTime, 0, 0, 0]))
        win.send_event(ev, event_mask=X.NoEventMask)
        self.dpy.flush()

    def stop(self):
        try:
            self.dpy.close()
        except Exception:
            pass
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.log.close()


class SoundServer:
    """A sound server with a silent output for the reader's sounds, in the session's runtime folder."""

    def __init__(self, home, runtime, log_path):
        self.log = open(log_path, "w")
        env = {**os.environ, "HOME": home, "XDG_RUNTIME_DIR": runtime}
        env.pop("DISPLAY", None)
        self.proc = subprocess.Popen(
            ["pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "-n",
             "--load=module-null-sink", "--load=module-native-protocol-unix"],
            env=env, stdout=self.log, stderr=subprocess.STDOUT, start_new_session=True)
        socket = os.path.join(runtime, "pulse", "native")
        deadline = time.monotonic() + 60
        while not os.path.exists(socket):
            if self.proc.poll() is not None or time.monotonic() > deadline:
                raise Failure(f"the sound server did not start, see {log_path}")
            time.sleep(0.1)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.log.close()


class Reader:
    """One run of the release reader binary on the session's display."""

    def __init__(self, session, args=(), log_name="reader"):
        self.session = session
        self.log_path = os.path.join(session.work, f"{log_name}.log")
        self.log = open(self.log_path, "w")
        self.proc = subprocess.Popen([session.app, *args], env=session.app_env(),
                                     stdout=self.log, stderr=subprocess.STDOUT, start_new_session=True)

    def running(self):
        return self.proc.poll() is None

    def log_text(self):
        with open(self.log_path, errors="replace") as f:
            return f.read()

    def main_window(self, timeout=120):
        """The reader's main window once it is mapped, as (window, x, y, w, h)."""
        def find():
            wins = self.session.x.top_windows(self.proc.pid)
            wins = [w for w in wins if w[3] >= 600 and w[4] >= 400]
            return wins[0] if wins else None
        return self.session.wait_for(find, timeout, "the reader's main window to show")

    def close(self, timeout=90):
        """Closes the main window as a person does and waits for the process to end."""
        win = self.main_window()[0]
        self.session.x.close_window(win)
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the reader did not quit after its window was closed")

    def wait_exit(self, timeout):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def kill(self):
        if self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.proc.wait()
        self.log.close()


class Session:
    """Everything one scenario runs against. Index k picks the display and port."""

    def __init__(self, scenario, k):
        self.scenario = scenario
        self.source = env_path("READER_SOURCE_DIR")
        build = env_path("READER_BUILD_DIR")
        self.app = env_path("KELBRIN_RELEASE_APP")
        if not os.access(self.app, os.X_OK):
            print(f"the release reader {self.app} is not built: skipped", flush=True)
            sys.exit(SKIP)
        self.screens = os.path.join(build, "screens", "acceptance", scenario)
        shutil.rmtree(self.screens, ignore_errors=True)
        os.makedirs(self.screens)
        self.work = tempfile.mkdtemp(prefix=f"kelbrin-acceptance-{scenario}-")
        self.home = os.path.join(self.work, "home")
        os.makedirs(self.home)
        self.display_number = int(os.environ.get("ACCEPTANCE_DISPLAY_BASE", "150")) + k
        self.port = int(os.environ.get("ACCEPTANCE_PORT_BASE", "18500")) + k
        self.shots = 0
        self.readers = []
        self.x = None
        self.publisher = None
        self.sound = None
        self.account_path = os.path.join(self.work, "account.xml")
        self.write_account()
        self.x = XServer(self.display_number, os.path.join(self.work, "xvfb.log"))
        self.runtime = os.path.join(self.home, "runtime")
        os.makedirs(self.runtime, mode=0o700, exist_ok=True)
        self.sound = SoundServer(self.home, self.runtime, os.path.join(self.work, "sound.log"))
        data = os.environ.get("ACCEPTANCE_DEMO_DATA", os.path.join(build, "demo-data"))
        self.publisher = Publisher(self.source, data, self.port, os.path.join(self.work, "publisher.log"))

    # -- set-up -------------------------------------------------------------

    def write_account(self, theme=None):
        with open(os.path.join(self.source, "src", "app", "assets", "Account.xml")) as f:
            text = f.read()
        text = text.replace("127.0.0.1:8470", f"127.0.0.1:{self.port}")
        if theme:
            start = text.index("<colorTheme>") + len("<colorTheme>")
            end = text.index("</colorTheme>")
            text = text[:start] + theme + text[end:]
        with open(self.account_path, "w") as f:
            f.write(text)

    def storage(self):
        """The reader's storage folder (its application data location)."""
        return os.path.join(self.home, "data", "Kelbrin", "Kelbrin")

    def app_env(self):
        env = {k: v for k, v in os.environ.items() if not k.startswith(("QT_", "XDG_"))}
        env.update({
            "DISPLAY": self.x.name,
            "QT_QPA_PLATFORM": "xcb",
            "HOME": self.home,
            "XDG_DATA_HOME": os.path.join(self.home, "data"),
            "XDG_CONFIG_HOME": os.path.join(self.home, "config"),
            "XDG_CACHE_HOME": os.path.join(self.home, "cache"),
            "XDG_RUNTIME_DIR": self.runtime,
            "KELBRIN_ACCOUNT_FILE": self.account_path,
            "QTWEBENGINE_CHROMIUM_FLAGS": "--disable-gpu",
            "LANG": "en_US.UTF-8",
            "LANGUAGE": "en_US",
        })
        return env

    def start_reader(self, args=(), log_name=None):
        reader = Reader(self, args, log_name or f"reader{len(self.readers) + 1}")
        self.readers.append(reader)
        return reader

    # -- waiting and looking ------------------------------------------------

    def wait_for(self, condition, timeout, what, interval=0.25):
        """Polls condition until it gives something true; fails naming what was awaited."""
        deadline = time.monotonic() + timeout * float(os.environ.get("ACCEPTANCE_TIME_FACTOR", "1"))
        while True:
            value = condition()
            if value:
                return value
            if time.monotonic() > deadline:
                self.save("timeout")
                raise Failure(f"timed out waiting for {what}")
            time.sleep(interval)

    def wait_stable(self, find, timeout, what, interval=0.4):
        """Like wait_for, until find gives the same boxes on two looks in a row (animations ended)."""
        last = [None]

        def settled():
            found = find()
            key = repr(found) if found else None
            ok = found if key and key == last[0] else None
            last[0] = key
            return ok
        return self.wait_for(settled, timeout, what, interval)

    def wait_still(self, timeout, what, interval=0.4):
        """A screenshot once the screen stops changing (a blinking text cursor aside)."""
        import looks
        last = [None]

        def still():
            img = self.shot()
            prev, last[0] = last[0], img
            if prev is None:
                return None
            return img if looks.changed_fraction(prev, img, (0, 0, img.width - 1, img.height - 1)) < 0.001 else None
        return self.wait_for(still, timeout, what, interval)

    def shot(self):
        return self.x.screenshot()

    def save(self, name, image=None):
        image = image or self.shot()
        self.shots += 1
        path = os.path.join(self.screens, f"{self.shots:02d}-{name}.png")
        image.save(path)
        return image

    def step(self, text):
        print(f"[{time.strftime('%H:%M:%S')}] {self.scenario}: {text}", flush=True)

    # -- input ----------------------------------------------------------------

    def xdo(self, *args):
        subprocess.run(["xdotool", *map(str, args)], env={**os.environ, "DISPLAY": self.x.name},
                       check=True, timeout=60)

    def click(self, x, y, button=1):
        self.xdo("mousemove", int(x), int(y), "sleep", "0.05", "click", button)

    def move(self, x, y):
        self.xdo("mousemove", int(x), int(y))

    def key(self, *keys):
        self.xdo("key", "--delay", "60", *keys)

    def type_text(self, text):
        self.xdo("type", "--delay", "40", text)

    def wheel(self, x, y, down=True, steps=1):
        self.xdo("mousemove", int(x), int(y), "click", "--repeat", steps, "--delay", "80", 5 if down else 4)

    def drag(self, x0, y0, x1, y1, steps=12):
        args = ["mousemove", int(x0), int(y0), "mousedown", 1]
        for i in range(1, steps + 1):
            args += ["sleep", "0.02", "mousemove", int(x0 + (x1 - x0) * i / steps), int(y0 + (y1 - y0) * i / steps)]
        args += ["mouseup", 1]
        self.xdo(*args)

    # -- the end ---------------------------------------------------------------

    def finish(self, keep):
        for r in self.readers:
            r.kill()
        if self.publisher:
            self.publisher.stop()
        if self.sound:
            self.sound.stop()
        if self.x:
            self.x.stop()
        if keep:
            print(f"logs kept in {self.work}", flush=True)
        else:
            shutil.rmtree(self.work, ignore_errors=True)


def run(scenario, k, body):
    """Runs body(session); exit code 0 when it held, 1 with the failed check otherwise."""
    session = None
    ok = False
    try:
        session = Session(scenario, k)
        body(session)
        ok = True
    except Failure as e:
        print(f"FAIL {scenario}: {e}", flush=True)
    except Exception:
        import traceback
        traceback.print_exc()
    finally:
        if session:
            if not ok:
                for r in session.readers:
                    print(f"--- {os.path.basename(r.log_path)} (last lines) ---", flush=True)
                    try:
                        print("\n".join(r.log_text().splitlines()[-40:]), flush=True)
                    except Exception:
                        pass
            session.finish(keep=not ok or bool(os.environ.get("ACCEPTANCE_KEEP")))
    sys.exit(0 if ok else 1)
