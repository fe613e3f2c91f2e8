#!/usr/bin/env python3
"""The whole program from start to a sounding pad, and a clean quit.

Starts a JACK server on the dummy back end, a temporary HOME whose settings start kit mode,
and the real program on a virtual display. Records the program's JACK output, presses pad 1
with the mouse and then with its key, and checks that the recording is silent before each
press and holds the pad's sound right after it; checks on the screen that kit mode is shown;
quits with Ctrl+Q and checks that the program ends and its settings document is intact.
Reports the time from start to the first playable pad and to the first sounding buffer.

Run by CTest (labels gui, e2e); on its own:
    tests/e2e/first_sound.py --program build/stage/bin/TandorVirazov \
        --resources desktop/resources --work /tmp/e2e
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

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from e2e_audio import LiveWav, dbfs  # noqa: E402
from e2e_screen import best_match, read_png_rgba, read_xvfb_screen  # noqa: E402
from e2e_support import (Failure, Processes, check_tools, end_with_parent, log,  # noqa: E402
                         own_session_ending_with_parent, run, stop_group, tail, wait_until)

RATE = 44100
PERIOD = 512                 # JACK's buffer: one buffer is the engine's own latency
SILENCE = 1.0e-3             # -60 dBFS: below this a frame counts as silent
MIN_PEAK = 0.02              # the pad's sound must reach -34 dBFS ...
MIN_RMS = 0.003              # ... and hold -50 dBFS over its first 100 ms
PRESS_MARGIN = 0.5           # seconds the press may take from X to the audio thread
PROBE_WAIT = 1.5             # seconds to listen after each press while the program starts
TOTAL_TIME = 200             # the whole run, seconds
WINDOW_TITLE = "Tandor Virazov"

# Panel geometry (desktop/shell): the view sits in the window below a one-pixel border, the
# 17-pixel title bar and the 20-pixel menu bar.
VIEW_OFFSET = (1, 1 + 17 + 20)
PAD1 = (226, 559, 101, 103)  # first pad: x, y, width, height in the view
PAD1_KEY = "a"
MODE_ICONS = {  # the file tree's mode icon, one shown per mode: image, x, y in the view
    "kit": ("browseicon_kit_on.png", 88, 28),
    "pattern": ("browseicon_pattern_on.png", 48, 28),
    "instrument": ("browseicon_inst_on.png", 128, 28),
    "sample": ("browseicon_sample_on.png", 168, 28),
    "song": ("browseicon_song_on.png", 12, 28),
}

# The desktop program plays through PortAudio whatever the file names; the file gives the
# engine JACK's rate and buffer size.
ENGINE_PREFERENCES = """<?xml version="1.0" encoding="UTF-8"?>
<vozozuzu_preferences>
\t<audio_engine>
\t\t<audio_driver>PortAudio</audio_driver>
\t\t<buffer_size>%d</buffer_size>
\t\t<samplerate>%d</samplerate>
\t</audio_engine>
</vozozuzu_preferences>
""" % (PERIOD, RATE)

SETTINGS = """<?xml version="1.0" encoding="UTF-8"?>
<SimTandorSettings>
\t<AFirmware>
\t\t<LastMode>Kit</LastMode>
\t</AFirmware>
</SimTandorSettings>
"""

# ALSA offers PortAudio no device it can open, so PortAudio's default output is JACK's
# (on a machine with a sound card, ALSA's own devices stay the default and the test fails).
ALSA_WITHOUT_DEVICES = """pcm.unavailable {
    type hw
    card 31
}
"""


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--resources", required=True, help="the panel images (desktop/resources)")
    parser.add_argument("--work", required=True, help="a folder for the recording and the logs")
    parser.add_argument("--inner", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    check_tools(["xvfb-run", "Xvfb", "xdotool", "jackd", "jack_lsp", "jack_capture"])
    if not args.inner:
        return run_on_virtual_display(args)
    return run_test(args)


def run_on_virtual_display(args):
    """Runs this script again under xvfb-run on a display of its own, which keeps its frame
    buffer in a file the test reads."""
    os.makedirs(args.work, exist_ok=True)
    fbdir = tempfile.mkdtemp(prefix="fb-", dir=args.work)
    # Parallel runs start their search for a free display at different numbers.
    first_display = 100 + os.getpid() % 800
    argv = ["xvfb-run", "-a", "-n", str(first_display), "-s", "-screen 0 1280x1024x24 -fbdir " + fbdir,
            sys.executable, os.path.abspath(__file__), "--inner", "--program", args.program,
            "--resources", args.resources, "--work", args.work]
    env = dict(os.environ, TANDOR_E2E_FBDIR=fbdir)
    process = subprocess.Popen(argv, env=env, preexec_fn=own_session_ending_with_parent)
    try:
        return process.wait(timeout=TOTAL_TIME + 30)
    except subprocess.TimeoutExpired:
        log("FAIL: the test did not finish in %d s" % (TOTAL_TIME + 30))
        stop_group(process, grace=10)
        return 1
    finally:
        shutil.rmtree(fbdir, ignore_errors=True)


class Run:
    """One run of the program and what the test saw of it."""

    def __init__(self, args):
        self.args = args
        self.work = os.path.abspath(args.work)
        self.processes = Processes(self.work)
        self.failures = []
        self.times = {}
        self.home = os.path.join(self.work, "home")
        self.config = os.path.join(self.home, ".config", "tandor")
        self.settings_path = os.path.join(self.config, "TandorSettings.xml")
        self.wav = None
        self.program = None
        self.capture = None
        self.window = None
        self.origin = None  # the view's top left corner on the screen

    # -------------------------------------------------------------- set-up

    def prepare_home(self):
        shutil.rmtree(self.home, ignore_errors=True)
        os.makedirs(self.config)
        with open(os.path.join(self.config, "vozozuzu.conf"), "w") as f:
            f.write(ENGINE_PREFERENCES)
        with open(self.settings_path, "w") as f:
            f.write(SETTINGS)
        self.alsa_config = os.path.join(self.work, "alsa-without-devices.conf")
        with open(self.alsa_config, "w") as f:
            f.write(ALSA_WITHOUT_DEVICES)

    def environment(self):
        env = {key: value for key, value in os.environ.items()
               if not key.startswith("XDG_") and key not in ("JACK_DEFAULT_SERVER", "LADSPA_PATH")}
        env.update(HOME=self.home, ALSA_CONFIG_PATH=self.alsa_config, JACK_DEFAULT_SERVER=self.server,
                   JACK_NO_START_SERVER="1", LC_ALL="C", TANDOR_NO_UPDATE_CHECK="1")
        return env

    def start_jack(self):
        self.server = "tandor-e2e-%d" % os.getpid()
        self.env = self.environment()
        self.processes.start("jackd", ["jackd", "--no-realtime", "-n", self.server, "-d", "dummy",
                                       "-r", str(RATE), "-p", str(PERIOD)], self.env)
        wait_until(lambda: "system:playback_1" in self.jack_ports(), 20, "the JACK server", 0.2)

    def jack_ports(self):
        code, out = run(["jack_lsp"], self.env, timeout=5)
        return out.split() if code == 0 else []

    def start_program(self):
        self.start = time.monotonic()
        self.program = self.processes.start("program", [os.path.abspath(self.args.program)], self.env)
        log("program started: %s" % self.args.program)

        def outputs():
            self.check_running("while opening its audio device")
            ports = sorted(p for p in self.jack_ports() if not p.startswith("system:") and ":out" in p)
            return ports if len(ports) >= 2 else None

        try:
            ports = wait_until(outputs, 60, "the program's JACK output ports", 0.2)
        except Failure as failure:
            if self.program.poll() is not None:
                raise
            raise Failure(str(failure) + " (PortAudio did not open JACK's device: with a sound card"
                          " ALSA's devices come first)")
        self.times["audio device open"] = time.monotonic() - self.start
        log("program's output ports: %s" % " ".join(ports[:2]))
        return ports[:2]

    def start_capture(self, ports):
        path = os.path.join(self.work, "recording.wav")
        if os.path.exists(path):
            os.remove(path)
        argv = ["jack_capture", "--no-stdin", "--disable-console", "--channels", "2"]
        for port in ports:
            argv += ["--port", port]
        self.capture = self.processes.start("jack_capture", argv + [path], self.env)
        self.wav = LiveWav(path)
        wait_until(lambda: self.wav.frames() > 0, 20, "jack_capture to record", 0.1)

    def check_running(self, when):
        if self.program.poll() is not None:
            raise Failure("the program ended (exit code %s) %s; its error output:\n%s"
                          % (self.program.returncode, when, tail(os.path.join(self.work, "program.err"))))

    def wait_for_window(self):
        def find():
            self.check_running("before its window opened")
            code, out = run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % WINDOW_TITLE], self.env, 5)
            return out.split()[0] if code == 0 and out.split() else None

        self.window = wait_until(find, 60, "the program's window", 0.2)
        self.times["window shown"] = time.monotonic() - self.start
        code, out = run(["xdotool", "getwindowgeometry", "--shell", self.window], self.env, 5)
        geometry = dict(line.split("=", 1) for line in out.split() if "=" in line)
        x, y = int(geometry.get("X", 100)), int(geometry.get("Y", 100))
        self.origin = (x + VIEW_OFFSET[0], y + VIEW_OFFSET[1])
        log("window %s at %d,%d" % (self.window, x, y))

    # -------------------------------------------------------------- sound

    def assert_silent(self, start, end, what):
        self.wav.frames()
        loud = self.wav.first_above(SILENCE, start, end)
        if loud is not None:
            raise Failure("sound %s: %.1f dBFS at %.3f s of the recording"
                          % (what, dbfs(self.wav.levels[loud]), loud / RATE))

    def wait_for_onset(self, start, timeout):
        """The first sounding frame at or after `start`, waiting up to `timeout` seconds."""
        end = time.monotonic() + timeout
        while True:
            self.wav.frames()
            onset = self.wav.first_above(SILENCE, start)
            if onset is not None or time.monotonic() >= end:
                return onset
            time.sleep(0.05)

    def wait_for_decay(self, after, timeout=10.0):
        """Waits until the last 0.3 s of the recording (past `after`) are silent; returns
        the first of those silent frames."""
        window = int(0.3 * RATE)

        def quiet():
            n = self.wav.frames()
            return n - window if n - window > after and self.wav.peak(n - window, n) <= SILENCE else None

        return wait_until(quiet, timeout, "the pad's sound to end", 0.1)

    def press(self, how):
        """Presses pad 1 by mouse or key; returns the frames recorded before the press, when
        it began (monotonic seconds) and how long the press command took."""
        if how == "mouse":
            x, y = self.origin[0] + PAD1[0] + PAD1[2] // 2, self.origin[1] + PAD1[1] + PAD1[3] // 2
            run(["xdotool", "mousemove", str(x), str(y)], self.env, 5)
            time.sleep(0.05)
            down, up = ["mousedown", "1"], ["mouseup", "1"]
        else:
            down, up = ["keydown", PAD1_KEY], ["keyup", PAD1_KEY]
        before, began = self.wav.frames(), time.monotonic()
        run(["xdotool"] + down, self.env, 5)
        took = time.monotonic() - began
        time.sleep(0.12)
        run(["xdotool"] + up, self.env, 5)
        return before, began, took

    def check_sound(self, what, before, took, onset):
        """The pad's sound starts within one buffer plus the margin of the press and is
        loud enough."""
        limit = before + int((took + PRESS_MARGIN) * RATE) + PERIOD
        delay = (onset - before) / RATE
        log("%s: sound %.0f ms after the press began (frames %d -> %d; the press command took %.0f ms)"
            % (what, delay * 1000, before, onset, took * 1000))
        if onset > limit:
            self.failures.append("%s: the sound began %.0f ms after the press (allowed: one buffer + %.0f ms)"
                                 % (what, delay * 1000, (took + PRESS_MARGIN) * 1000))
        wait_until(lambda: self.wav.frames() >= onset + int(0.2 * RATE), 10, "the recording to go on", 0.05)
        peak = self.wav.peak(onset, onset + int(0.2 * RATE))
        rms = self.wav.rms(onset, onset + int(0.1 * RATE))
        log("%s: peak %.1f dBFS, first 100 ms %.1f dBFS RMS" % (what, dbfs(peak), dbfs(rms)))
        if peak < MIN_PEAK or rms < MIN_RMS:
            self.failures.append("%s: the pad's sound is too quiet (peak %.1f dBFS, RMS %.1f dBFS)"
                                 % (what, dbfs(peak), dbfs(rms)))

    def play_pad_by_mouse(self):
        """Clicks pad 1 until it sounds: the first click that sounds marks the first
        playable pad."""
        end = time.monotonic() + 60
        attempt = 0
        while True:
            attempt += 1
            self.check_running("while its pads were pressed")
            before, began, took = self.press("mouse")
            self.assert_silent(0, before, "before press %d of pad 1 (a press sounded late or by itself)" % attempt)
            onset = self.wait_for_onset(before, PROBE_WAIT)
            if onset is not None:
                break
            if time.monotonic() >= end:
                raise Failure("pad 1 made no sound after %d clicks over 60 s" % attempt)
        self.times["first playable pad"] = began - self.start
        # Counted on the recording from the press: JACK's dummy clock drifts from the wall clock.
        self.times["first sounding buffer"] = began - self.start + (onset - before) / RATE
        log("mouse: click %d sounded" % attempt)
        self.check_sound("mouse", before, took, onset)
        return onset

    def play_pad_by_key(self, after):
        quiet = self.wait_for_decay(after)
        run(["xdotool", "windowfocus", "--sync", self.window], self.env, 5)
        time.sleep(0.3)
        before, _, took = self.press("key")
        self.assert_silent(quiet, before, "before the key press")
        onset = self.wait_for_onset(before, 5.0)
        if onset is None:
            self.failures.append("key '%s': pad 1 made no sound" % PAD1_KEY)
            return
        self.check_sound("key '%s'" % PAD1_KEY, before, took, onset)

    # -------------------------------------------------------------- screen and quit

    def check_mode_shown(self):
        """Kit mode's icon is the one shown above the file tree."""
        fbdir = os.environ.get("TANDOR_E2E_FBDIR")
        if not fbdir:
            self.failures.append("no frame buffer to read the screen from")
            return
        screen = read_xvfb_screen(fbdir, self.origin[0], self.origin[1], 240, 80)
        scores = {}
        for mode, (image, x, y) in MODE_ICONS.items():
            png = read_png_rgba(os.path.join(self.args.resources, image))
            scores[mode] = best_match(screen, png, self.origin[0] + x, self.origin[1] + y, 3)[0]
        log("mode icons shown: " + ", ".join("%s %.0f%%" % (m, s * 100) for m, s in scores.items()))
        shown = [mode for mode, score in scores.items() if score >= 0.9]
        if shown != ["kit"]:
            self.failures.append("the panel shows %s instead of kit mode"
                                 % (" and ".join(shown) + " mode" if shown else "no mode"))

    def settings_nodes(self):
        root = ElementTree.parse(self.settings_path).getroot()
        if root.tag != "SimTandorSettings":
            raise Failure("the settings document's root is %s" % root.tag)
        return root

    def quit(self):
        try:
            nodes_before = [child.tag for child in self.settings_nodes()]
        except (ElementTree.ParseError, OSError) as error:
            self.failures.append("the settings document does not read while the program runs: %s" % error)
            nodes_before = ["AFirmware"]
        run(["xdotool", "windowfocus", "--sync", self.window], self.env, 5)
        began = time.monotonic()
        run(["xdotool", "key", "ctrl+q"], self.env, 5)
        try:
            code = self.program.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.failures.append("the program did not end within 10 s of Ctrl+Q")
            return
        self.times["exit after Ctrl+Q"] = time.monotonic() - began
        if code != 0:
            self.failures.append("the program ended with exit code %d" % code)
        try:
            root = self.settings_nodes()
        except (ElementTree.ParseError, OSError) as error:
            self.failures.append("the settings document is damaged after quitting: %s" % error)
            return
        nodes = [child.tag for child in root]
        log("settings document nodes after quitting: %s" % ", ".join(nodes))
        name = os.path.basename(self.settings_path)
        leftovers = [f for f in os.listdir(self.config) if f.startswith(name) and f != name]
        if leftovers:
            self.failures.append("files left beside the settings document: %s" % ", ".join(leftovers))
        missing = [tag for tag in nodes_before if tag not in nodes]
        if missing:
            self.failures.append("the settings document lost %s" % ", ".join(missing))
        last_mode = root.findtext("AFirmware/LastMode")
        if last_mode != "Kit":
            self.failures.append("the settings document saved LastMode %r, not kit mode" % last_mode)

    def stop_capture(self):
        self.processes.stop(self.capture, signal.SIGINT, grace=10)


def terminated(signum, frame):
    raise Failure("the test was stopped (signal %d)" % signum)


def run_test(args):
    end_with_parent()
    os.makedirs(args.work, exist_ok=True)
    test = Run(args)
    signal.signal(signal.SIGTERM, terminated)
    try:
        test.prepare_home()
        test.start_jack()
        ports = test.start_program()
        test.start_capture(ports)
        test.wait_for_window()
        test.assert_silent(0, test.wav.frames(), "before any press")
        onset = test.play_pad_by_mouse()
        test.play_pad_by_key(onset)
        test.check_mode_shown()
        test.quit()
        test.stop_capture()
    except Failure as failure:
        test.failures.append(str(failure))
        # What the panel shows tells why a pad stayed silent.
        if test.origin is not None and test.program is not None and test.program.poll() is None:
            test.check_mode_shown()
    finally:
        test.processes.stop_all()
    for name, seconds in test.times.items():
        log("time from start: %-22s %.2f s" % (name, seconds) if name != "exit after Ctrl+Q"
            else "time: %-28s %.2f s" % (name, seconds))
    if test.failures:
        for failure in test.failures:
            log("FAIL: " + failure)
        log("logs and the recording: " + test.work)
        return 1
    log("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
