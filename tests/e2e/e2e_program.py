"""The real program under test: a JACK server on the dummy back end, a temporary HOME, the
program on a virtual display of its own, and the panel driven by xdotool.

A script builds on it like this:

    from e2e_program import ProgramRun, main

    def scenario(run):
        run.prepare_home(last_mode="Kit")
        run.start_all()
        run.click_view(100, 200)
        ...
        run.quit()

    if __name__ == "__main__":
        sys.exit(main(__doc__, scenario))

`main` runs the script again under xvfb-run with a frame buffer the test reads, ends every
process it started, and prints PASS or each failure. Failures found along the way go to
`run.failures` (the run goes on); a raised `Failure` ends the scenario.
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

from e2e_audio import LiveWav
from e2e_screen import best_match, read_png_rgba, read_xvfb_screen
from e2e_support import (Failure, Processes, check_tools, end_with_parent, log,
                         own_session_ending_with_parent, run, stop_group, tail, wait_until)

RATE = 44100                 # the engine's configured rate, and the server's unless --rate
PERIOD = 512                 # JACK's buffer: one buffer is the engine's own latency
WINDOW_TITLE = "Tandor Virazov"
TOOLS = ["xvfb-run", "Xvfb", "xdotool", "jackd", "jack_lsp", "jack_capture"]

# Panel geometry (desktop/shell): the view sits in the window below a one-pixel border, the
# 17-pixel title bar and the 20-pixel menu bar.
VIEW_OFFSET = (1, 1 + 17 + 20)
LCD = (320, 32, 500, 240)    # the LCD: x, y, width, height in the view
MODE_ICONS = {  # the file tree's mode icon, one shown per mode: image, x, y in the view
    "kit": ("browseicon_kit_on.png", 88, 28),
    "pattern": ("browseicon_pattern_on.png", 48, 28),
    "instrument": ("browseicon_inst_on.png", 128, 28),
    "sample": ("browseicon_sample_on.png", 168, 28),
    "song": ("browseicon_song_on.png", 12, 28),
}

# The desktop program plays through PortAudio whatever the file names; the file gives the
# engine JACK's buffer size and the rate it asks for (a server at another rate, --rate, makes
# the program open the device at the server's own).
ENGINE_PREFERENCES = """<?xml version="1.0" encoding="UTF-8"?>
<vozozuzu_preferences>
\t<audio_engine>
\t\t<audio_driver>PortAudio</audio_driver>
\t\t<buffer_size>%d</buffer_size>
\t\t<samplerate>%d</samplerate>
\t</audio_engine>
</vozozuzu_preferences>
""" % (PERIOD, RATE)

# ALSA offers PortAudio no device it can open, so PortAudio's default output is JACK's
# (on a machine with a sound card, ALSA's own devices stay the default and the test fails).
ALSA_WITHOUT_DEVICES = """pcm.unavailable {
    type hw
    card 31
}
"""

# ALSA's default device plays and records nothing, as fast as it is fed; it comes before
# JACK's devices, as a sound card's would.
ALSA_NULL_DEFAULT = """pcm.!default {
    type null
}
"""


def settings_document(last_mode="Kit", nodes=""):
    """A settings document that starts the given mode; `nodes` is more XML under the root."""
    return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SimTandorSettings>\n"
            "\t<AFirmware>\n\t\t<LastMode>%s</LastMode>\n\t</AFirmware>\n%s</SimTandorSettings>\n"
            % (last_mode, nodes))


class ProgramRun:
    """One test's program, its JACK server, its recording and what the test saw."""

    def __init__(self, args):
        self.args = args
        self.work = os.path.abspath(args.work)
        self.processes = Processes(self.work)
        self.failures = []
        self.times = {}
        self.home = os.path.join(self.work, "home")
        self.config = os.path.join(self.home, ".config", "tandor")
        self.settings_path = os.path.join(self.config, "TandorSettings.xml")
        self.user_store = os.path.join(self.home, "Documents", "Tandor")
        self.alsa_config = os.path.join(self.work, "alsa-without-devices.conf")
        self.server = "tandor-e2e-%d" % os.getpid()
        self.rate = getattr(args, "rate", RATE)  # the JACK server's rate: the device's own
        self.env = None
        self.wav = None
        self.program = None
        self.capture = None
        self.window = None
        self.origin = None  # the view's top left corner on the screen
        self.start = None
        self.starts = 0

    # -------------------------------------------------------------- set-up

    def prepare_home(self, last_mode="Kit", nodes="", alsa=ALSA_WITHOUT_DEVICES):
        """A fresh HOME with the engine's preferences and a settings document starting
        `last_mode` (None: no settings document, a first start); ALSA reads `alsa`."""
        shutil.rmtree(self.home, ignore_errors=True)
        os.makedirs(self.config)
        with open(os.path.join(self.config, "vozozuzu.conf"), "w") as f:
            f.write(ENGINE_PREFERENCES)
        if last_mode is not None:
            with open(self.settings_path, "w") as f:
                f.write(settings_document(last_mode, nodes))
        with open(self.alsa_config, "w") as f:
            f.write(alsa)

    def environment(self):
        env = {key: value for key, value in os.environ.items()
               if not key.startswith("XDG_") and key not in ("JACK_DEFAULT_SERVER", "LADSPA_PATH")}
        env.update(HOME=self.home, ALSA_CONFIG_PATH=self.alsa_config, JACK_DEFAULT_SERVER=self.server,
                   JACK_NO_START_SERVER="1", LC_ALL="C", TANDOR_NO_UPDATE_CHECK="1")
        return env

    def start_jack(self):
        self.env = self.environment()
        self.processes.start("jackd", ["jackd", "--no-realtime", "-n", self.server, "-d", "dummy",
                                       "-r", str(self.rate), "-p", str(PERIOD)], self.env)
        wait_until(lambda: "system:playback_1" in self.jack_ports(), 20, "the JACK server", 0.2)

    def jack_ports(self):
        code, out = run(["jack_lsp"], self.env, timeout=5)
        return out.split() if code == 0 else []

    def program_ports(self):
        return sorted(p for p in self.jack_ports() if not p.startswith("system:") and ":out" in p)

    def start_program(self, on_jack=True):
        """Starts the program and waits for its audio output; returns its two output ports.
        With `on_jack` false (it plays on another device) it waits for nothing and returns
        no port."""
        self.starts += 1
        name = "program" if self.starts == 1 else "program-%d" % self.starts
        self.log_name = name
        self.start = time.monotonic()
        self.program = self.processes.start(name, [os.path.abspath(self.args.program)], self.env)
        log("program started: %s" % self.args.program)
        if not on_jack:
            return []

        def outputs():
            self.check_running("while opening its audio device")
            ports = self.program_ports()
            return ports if len(ports) >= 2 else None

        try:
            ports = wait_until(outputs, 60, "the program's JACK output ports", 0.2)
        except Failure as failure:
            if self.program.poll() is not None:
                raise
            raise Failure(str(failure) + " (PortAudio did not open JACK's device: with a sound card"
                          " ALSA's devices come first)")
        self.times.setdefault("audio device open", time.monotonic() - self.start)
        log("program's output ports: %s" % " ".join(ports[:2]))
        return ports[:2]

    def start_capture(self, ports, name="recording.wav"):
        path = os.path.join(self.work, name)
        if os.path.exists(path):
            os.remove(path)
        argv = ["jack_capture", "--no-stdin", "--disable-console", "--channels", "2"]
        for port in ports:
            argv += ["--port", port]
        self.capture = self.processes.start("jack_capture", argv + [path], self.env)
        self.wav = LiveWav(path)
        wait_until(lambda: self.wav.frames() > 0, 20, "jack_capture to record", 0.1)

    def stop_capture(self):
        if self.capture is not None:
            self.processes.stop(self.capture, signal.SIGINT, grace=10)
            self.capture = None

    def start_all(self, record=False):
        """JACK (once), the program, its window; with `record`, a recording of its output."""
        if self.env is None:
            self.start_jack()
        ports = self.start_program()
        if record:
            self.start_capture(ports)
        self.wait_for_window()
        return ports

    def xruns(self):
        """Cycles the JACK server lost so far (some client's audio missing from them). Each
        moves what is recorded after it by whole buffers, whatever the program does: a
        recording across one says nothing about the program's timing."""
        try:
            with open(os.path.join(self.work, "jackd.err"), errors="replace") as f:
                return sum(1 for line in f if "XRun" in line)
        except OSError:
            return 0

    def without_lost_cycles(self, what, play, again, attempts=3):
        """Runs `play()` until JACK loses no cycle during it, at most `attempts` times, with
        `again()` between two; returns the last result and whether JACK lost no cycle then."""
        for attempt in range(1, attempts + 1):
            lost = self.xruns()
            result = play()
            if self.xruns() == lost:
                return result, True
            if attempt < attempts:
                log("JACK lost cycles while %s (try %d): once more" % (what, attempt))
                again()
        log("WARNING: JACK lost cycles every time %s (a loaded machine): its timing is not judged" % what)
        return result, False

    def check_running(self, when):
        if self.program.poll() is not None:
            raise Failure("the program ended (exit code %s) %s; its error output:\n%s"
                          % (self.program.returncode, when,
                             tail(os.path.join(self.work, self.log_name + ".err"))))

    def wait_for_window(self):
        def find():
            self.check_running("before its window opened")
            code, out = run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % WINDOW_TITLE], self.env, 5)
            return out.split()[0] if code == 0 and out.split() else None

        self.window = wait_until(find, 60, "the program's window", 0.2)
        self.times.setdefault("window shown", time.monotonic() - self.start)
        code, out = run(["xdotool", "getwindowgeometry", "--shell", self.window], self.env, 5)
        geometry = dict(line.split("=", 1) for line in out.split() if "=" in line)
        x, y = int(geometry.get("X", 100)), int(geometry.get("Y", 100))
        self.origin = (x + VIEW_OFFSET[0], y + VIEW_OFFSET[1])
        log("window %s at %d,%d" % (self.window, x, y))

    # -------------------------------------------------------------- input

    def focus(self):
        run(["xdotool", "windowfocus", "--sync", self.window], self.env, 5)

    def click_view(self, x, y, button=1, hold=0.05, modifiers=()):
        """A click at view coordinates; `modifiers` are xdotool key names held meanwhile."""
        sx, sy = self.origin[0] + x, self.origin[1] + y
        run(["xdotool", "mousemove", str(sx), str(sy)], self.env, 5)
        time.sleep(0.05)
        for key in modifiers:
            run(["xdotool", "keydown", key], self.env, 5)
        run(["xdotool", "mousedown", str(button)], self.env, 5)
        time.sleep(hold)
        run(["xdotool", "mouseup", str(button)], self.env, 5)
        for key in reversed(modifiers):
            run(["xdotool", "keyup", key], self.env, 5)

    def click_lcd(self, x, y, **kwargs):
        """A click at LCD coordinates (0..499, 0..239)."""
        self.click_view(LCD[0] + x, LCD[1] + y, **kwargs)

    def drag_lcd(self, start, end, steps=8):
        sx, sy = self.origin[0] + LCD[0] + start[0], self.origin[1] + LCD[1] + start[1]
        ex, ey = self.origin[0] + LCD[0] + end[0], self.origin[1] + LCD[1] + end[1]
        run(["xdotool", "mousemove", str(sx), str(sy)], self.env, 5)
        run(["xdotool", "mousedown", "1"], self.env, 5)
        for i in range(1, steps + 1):
            run(["xdotool", "mousemove", str(sx + (ex - sx) * i // steps), str(sy + (ey - sy) * i // steps)],
                self.env, 5)
            time.sleep(0.03)
        run(["xdotool", "mouseup", "1"], self.env, 5)

    def key(self, *keys, pause=0.15):
        """Key strokes in xdotool's names ("ctrl+2", "Return"), focused on the window."""
        self.focus()
        for k in keys:
            run(["xdotool", "key", "--clearmodifiers", k], self.env, 5)
            time.sleep(pause)

    def type_text(self, text):
        self.focus()
        run(["xdotool", "type", "--delay", "60", text], self.env, 10 + len(text))

    # -------------------------------------------------------------- screen

    def screen(self, x, y, width, height):
        """A rectangle of the screen in view coordinates."""
        fbdir = os.environ.get("TANDOR_E2E_FBDIR")
        if not fbdir:
            raise Failure("no frame buffer to read the screen from")
        return read_xvfb_screen(fbdir, self.origin[0] + x, self.origin[1] + y, width, height)

    def lcd(self):
        """The LCD as shown now."""
        return self.screen(*LCD)

    def lcd_changes(self, before, after=None):
        """The fraction of LCD pixels that differ between two snapshots."""
        after = after or self.lcd()
        differ = sum(1 for a, b in zip(before.pixels, after.pixels)
                     if max(abs(a[i] - b[i]) for i in range(3)) > 24)
        return differ / max(1, len(before.pixels))

    def wait_for_lcd_change(self, before, timeout=5.0, what="the LCD to change", fraction=0.002):
        return wait_until(lambda: self.lcd_changes(before) >= fraction, timeout, what, 0.1)

    def lcd_text(self, name="lcd-text.png", scale=3, threshold=130):
        """The words on the LCD now, as OCR reads them (tesseract) from a black-and-white
        picture of it enlarged `scale` times (e2e_screen.for_ocr), kept as `name` in the work
        folder; runs of white space become one space."""
        from e2e_screen import for_ocr, write_png
        path = os.path.join(self.work, name)
        write_png(for_ocr(self.lcd(), scale, threshold), path)
        code, out = run(["tesseract", path, "stdout"], self.env or os.environ, timeout=30)
        if code != 0:
            raise Failure("tesseract could not read %s" % path)
        return " ".join(out.split())

    def wait_for_lcd_text(self, words, timeout=10.0):
        """Waits until the LCD shows all of `words` (compared without case); returns the text read."""
        seen = [""]

        def shown():
            seen[0] = self.lcd_text()
            return all(word.lower() in seen[0].lower() for word in words)
        try:
            wait_until(shown, timeout, "the LCD to show %s" % " / ".join(words), 0.5)
        except Failure:
            raise Failure("the LCD does not show %s; it reads: %s" % (" / ".join(words), seen[0]))
        return seen[0]

    def save_lcd(self, name):
        """Writes the LCD as a PNG into the work folder, for a person to look at."""
        from e2e_screen import write_png
        path = os.path.join(self.work, name)
        write_png(self.lcd(), path)
        return path

    def modes_shown(self):
        """The modes whose icon the file tree shows."""
        screen = self.screen(0, 0, 240, 80)
        shown = []
        for mode, (image, x, y) in MODE_ICONS.items():
            png = read_png_rgba(os.path.join(self.args.resources, image))
            if best_match(screen, png, self.origin[0] + x, self.origin[1] + y, 3)[0] >= 0.9:
                shown.append(mode)
        return shown

    def wait_for_mode(self, mode, timeout=10.0):
        return wait_until(lambda: self.modes_shown() == [mode], timeout, "%s mode to be shown" % mode, 0.2)

    def open_mode(self, key, mode, timeouts):
        """Presses `key` until `mode` is shown, waiting each time as long as `timeouts` says:
        on a loaded machine a key may arrive before the window or the first mode takes it."""
        for attempt, timeout in enumerate(timeouts, 1):
            self.key(key)
            try:
                return self.wait_for_mode(mode, timeout=timeout)
            except Failure:
                if attempt == len(timeouts):
                    raise
                log("%s: %s mode not shown yet, pressed again" % (key, mode))

    # -------------------------------------------------------------- files and quitting

    def settings_root(self):
        root = ElementTree.parse(self.settings_path).getroot()
        if root.tag != "SimTandorSettings":
            raise Failure("the settings document's root is %s" % root.tag)
        return root

    def quit(self, timeout=10.0):
        """Ctrl+Q; the program must end with exit code 0 within `timeout` seconds and leave
        no temporary file beside the settings document. Returns the time it took."""
        self.focus()
        began = time.monotonic()
        run(["xdotool", "key", "ctrl+q"], self.env, 5)
        self.wait_for_exit(timeout, "of Ctrl+Q")
        return time.monotonic() - began

    def wait_for_exit(self, timeout, after):
        """The program must end with exit code 0 within `timeout` seconds (`after` says of what,
        for the failure) and leave no temporary file beside the settings document."""
        try:
            code = self.program.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end within %.0f s %s" % (timeout, after))
        if code != 0:
            self.failures.append("the program ended with exit code %d" % code)
        name = os.path.basename(self.settings_path)
        leftovers = [f for f in os.listdir(self.config) if f.startswith(name) and f != name]
        if leftovers:
            self.failures.append("files left beside the settings document: %s" % ", ".join(leftovers))


def run_on_virtual_display(args, total_time):
    """Runs this script again under xvfb-run on a display of its own, which keeps its frame
    buffer in a file the test reads."""
    os.makedirs(args.work, exist_ok=True)
    fbdir = tempfile.mkdtemp(prefix="fb-", dir=args.work)
    # Parallel runs start their search for a free display at different numbers.
    first_display = 100 + os.getpid() % 800
    argv = ["xvfb-run", "-a", "-n", str(first_display), "-s", "-screen 0 1280x1024x24 -fbdir " + fbdir,
            sys.executable, os.path.abspath(sys.argv[0]), "--inner"] + args.passed
    env = dict(os.environ, TANDOR_E2E_FBDIR=fbdir)
    process = subprocess.Popen(argv, env=env, preexec_fn=own_session_ending_with_parent)
    try:
        return process.wait(timeout=total_time + 30)
    except subprocess.TimeoutExpired:
        log("FAIL: the test did not finish in %d s" % (total_time + 30))
        stop_group(process, grace=10)
        return 1
    finally:
        shutil.rmtree(fbdir, ignore_errors=True)


def terminated(signum, frame):
    raise Failure("the test was stopped (signal %d)" % signum)


def main(description, scenario, total_time=200, tools=TOOLS, run_class=ProgramRun, after=None):
    """Parses --program, --resources, --work and --rate, then runs `scenario(run)` on a virtual
    display; `after(run)` runs when the scenario ended, failed or not, before the processes
    stop. Returns the exit code."""
    parser = argparse.ArgumentParser(description=description.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--resources", required=True, help="the panel images (desktop/resources)")
    parser.add_argument("--work", required=True, help="a folder for the recording and the logs")
    parser.add_argument("--rate", type=int, default=RATE, help="the JACK server's sample rate")
    parser.add_argument("--inner", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    args.passed = ["--program", args.program, "--resources", args.resources, "--work", args.work,
                   "--rate", str(args.rate)]
    check_tools(tools)
    if not args.inner:
        return run_on_virtual_display(args, total_time)
    end_with_parent()
    os.makedirs(args.work, exist_ok=True)
    test = run_class(args)
    signal.signal(signal.SIGTERM, terminated)
    try:
        scenario(test)
    except Failure as failure:
        test.failures.append(str(failure))
        if after is not None:
            after(test)
    finally:
        test.processes.stop_all()
    for name, seconds in test.times.items():
        log("time: %-30s %.2f s" % (name, seconds))
    if test.failures:
        for failure in test.failures:
            log("FAIL: " + failure)
        log("logs: " + test.work)
        return 1
    log("PASS")
    return 0
