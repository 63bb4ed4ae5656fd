"""blinkvale-cli as a user meets it: which files a command may write, what happens when its
output cannot be written, which values it refuses before doing anything, and what it says.

Usage: python3 tests/cli/run_cli_tests.py CLI_PATH
"""

import json
import os
import pty
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "interop"))

import fixtures as F  # noqa: E402
import vftlib as V  # noqa: E402

CLI = None
LONG = "7" * 10000
FILE_EXISTS = "File already exists!"


class CliCase(unittest.TestCase):
    """Each test gets a folder of its own with a settings folder and one simulated measurement."""

    @classmethod
    def setUpClass(cls):
        cls.base = tempfile.mkdtemp(prefix="bv-cli-")
        cls.config = os.path.join(cls.base, "config")
        os.makedirs(cls.config)
        cls.measurement = os.path.join(cls.base, "m.vft")
        rc, _, err = cls.run_cli(["simulate", "-o", cls.measurement, "--seed", "7"])
        assert rc == 0, err

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.base, ignore_errors=True)

    def setUp(self):
        self.dir = tempfile.mkdtemp(dir=self.base)

    @classmethod
    def run_cli(cls, args, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, env_extra=None):
        env = {k: v for k, v in os.environ.items() if k != "BLINKVALE_PASSWORD"}
        env["BLINKVALE_CONFIG_DIR"] = cls.config
        env.update(env_extra or {})
        p = subprocess.run([CLI] + args, stdout=stdout, stderr=subprocess.PIPE, stdin=stdin, env=env,
                           timeout=120)
        out = p.stdout.decode("utf-8", "replace") if p.stdout is not None else ""
        return p.returncode, out, p.stderr.decode("utf-8", "replace")

    def path(self, name):
        return os.path.join(self.dir, name)

    def put(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def read(self, path):
        with open(path, "rb") as f:
            return f.read()

    def info_json(self, path, *extra):
        rc, out, err = self.run_cli(["info", path, "--json"] + list(extra))
        self.assertEqual(rc, 0, err)
        return json.loads(out)


class NeverReplaceTest(CliCase):
    """No command replaces an existing file: not a measurement, not its input, not an earlier
    export; status 4, the file untouched, and the message names the file."""

    def commands(self, src, out):
        return {
            "export": ["export", src, "-o", out],
            "export-json": ["export", src, "--format", "json", "-o", out],
            "report-png": ["report", src, "-o", out],
            "report-pdf": ["report", src, "-o", out],
            "convert": ["convert", src, out],
            "simulate": ["simulate", "-o", out, "--seed", "1"],
        }

    def test_existing_targets_are_kept(self):
        src = self.put("in.vft", self.read(self.measurement))
        for command in self.commands("", "").keys():
            ext = {"report-png": ".png", "report-pdf": ".pdf"}.get(command, ".vft")
            targets = {
                "another measurement": self.put("other" + ext, self.read(self.measurement)),
                "an earlier output": self.put("earlier" + ext, b"earlier output\n"),
            }
            if ext == ".vft":
                targets["the input itself"] = src
            for what, target in targets.items():
                with self.subTest(command=command, target=what):
                    before = self.read(target)
                    rc, _, err = self.run_cli(self.commands(src, target)[command])
                    self.assertEqual(rc, 4, err)
                    self.assertEqual(self.read(target), before)
                    self.assertIn(target + ": " + FILE_EXISTS, err)
        self.assertEqual(sorted(os.listdir(self.dir)),
                         sorted(["in.vft", "other.vft", "earlier.vft", "other.png", "earlier.png",
                                 "other.pdf", "earlier.pdf"]), "no temporary file left behind")

    def test_a_directory_is_named_as_one(self):
        folder = self.path("folder.vft")
        os.mkdir(folder)
        for command, args in self.commands(self.measurement, folder).items():
            if command.startswith("report"):
                continue
            with self.subTest(command=command):
                rc, _, err = self.run_cli(args)
                self.assertEqual(rc, 4, err)
                self.assertIn(folder + ": This is an existing directory", err)
                self.assertNotIn(FILE_EXISTS, err)

    def test_new_names_are_written(self):
        for command, args in self.commands(self.measurement, "").items():
            ext = {"report-png": ".png", "report-pdf": ".pdf", "export": ".csv", "export-json": ".json"}
            target = self.path("new-" + command + ext.get(command, ".vft"))
            with self.subTest(command=command):
                rc, _, err = self.run_cli(self.commands(self.measurement, target)[command])
                self.assertEqual(rc, 0, err)
                self.assertGreater(os.path.getsize(target), 0)

    def test_output_appended_onto_the_input_is_refused(self):
        src = self.put("in.vft", self.read(self.measurement))
        before = self.read(src)
        for args in (["export", src], ["info", src, "--json"], ["evaluate", src]):
            with self.subTest(command=args[0]):
                with open(src, "ab") as out:
                    rc, _, err = self.run_cli(args, stdout=out)
                self.assertEqual(rc, 2, err)
                self.assertIn(src + ":", err)
                self.assertEqual(self.read(src), before)


class FailedOutputTest(CliCase):
    """Output that cannot be written is a failure with the system's reason."""

    def test_full_standard_output(self):
        m = self.measurement
        for args in (["export", m], ["export", m, "--format", "json"], ["info", m], ["info", m, "--json"],
                     ["evaluate", m], ["evaluate", m, "--json"], ["settings", "show"], ["--help"],
                     ["simulate", "-o", self.path("full.vft"), "--seed", "3"]):
            with self.subTest(args=args[:3]):
                with open("/dev/full", "wb") as full:
                    rc, _, err = self.run_cli(args, stdout=full)
                self.assertNotEqual(rc, 0, err)
                self.assertIn("Could not write to standard output: No space left on device", err)

    def test_closed_standard_output(self):
        p = subprocess.run([CLI, "info", self.measurement], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                           env={**os.environ, "BLINKVALE_CONFIG_DIR": self.config},
                           preexec_fn=lambda: os.close(1))
        self.assertEqual(p.returncode, 2)
        self.assertIn(b"Bad file descriptor", p.stderr)


class RefusedValueTest(CliCase):
    """Values refused before any work, with messages that stay short."""

    def test_report_size_limit(self):
        out = self.path("page.png")
        for size, rc in (("20000x20000", 1), ("7681x100", 1), ("7680x4321", 1), ("1600x1000abc", 1),
                         ("-1600x1000", 1), ("63x1000", 1), ("640x480", 0)):
            with self.subTest(size=size):
                rcv, _, err = self.run_cli(["report", self.measurement, "-o", out, "--size", size])
                self.assertEqual(rcv, rc, err)
                if rc:
                    self.assertIn("7680", err)
                    self.assertFalse(os.path.exists(out))
        self.assertEqual(self.read(out)[:8], b"\x89PNG\r\n\x1a\n")

    def test_seed_range(self):
        for seed in ("-1", "2147483648", "99999999999999999999999", "1e3", "12abc", "0x10", LONG):
            with self.subTest(seed=seed[:30]):
                out = self.path("s.vft")
                rc, _, err = self.run_cli(["simulate", "-o", out, "--seed", seed])
                self.assertEqual(rc, 1, err)
                self.assertIn("--seed", err)
                self.assertFalse(os.path.exists(out))
        for seed in ("0", "2147483647"):
            out = self.path("s%s.vft" % seed)
            rc, _, err = self.run_cli(["simulate", "-o", out, "--seed", seed])
            self.assertEqual(rc, 0, err)
            # Dated at the end of the simulated test, minutes after its start.
            measured = self.info_json(out)["raw"]["tmeasured"]
            self.assertTrue(0 <= measured - (1767225600 + int(seed)) < 3600, measured)

    def test_long_values_are_cut(self):
        m = self.measurement
        for args in (["simulate", "-o", self.path("l.vft"), "--set", "lfltime=" + LONG],
                     ["simulate", "-o", self.path("l.vft"), "--set", "usersave=" + LONG],
                     ["simulate", "-o", self.path("l.vft"), "--set", LONG + "=1"],
                     ["simulate", "-o", self.path("l.vft"), "--set", LONG],
                     ["simulate", "-o", self.path("l.vft"), "--scotoma", LONG],
                     ["simulate", "-o", self.path("l.vft"), "--eye", LONG],
                     ["simulate", "-o", self.path("l.vft"), "--seed", LONG],
                     ["evaluate", m, "--set", "windisc=" + LONG],
                     ["evaluate", m, "--set", "fring=" + LONG],
                     ["settings", "set", "fring=" + LONG],
                     ["info", m, "--" + LONG]):
            with self.subTest(args=[a[:20] for a in args]):
                rc, _, err = self.run_cli(args)
                self.assertNotEqual(rc, 0)
                self.assertLess(len(err), 600, err[:700])
                self.assertIn("characters)", err)

    def test_a_settings_file_that_cannot_be_read_is_never_replaced(self):
        config = os.path.join(self.dir, "config")
        os.makedirs(config)
        ini = os.path.join(config, "Blinkvale.ini")
        with open(ini, "wb") as f:
            f.write(b"fdisthead 50\r\n")
            f.truncate((16 << 20) + 1)  # larger than any settings file: not read
        env = {"BLINKVALE_CONFIG_DIR": config}
        rc, out, err = self.run_cli(["settings", "show"], env_extra=env)
        self.assertEqual(rc, 2, err)
        self.assertIn("Settings not read: " + ini, err)
        self.assertEqual(out, "")
        rc, _, err = self.run_cli(["settings", "set", "fscreen=17"], env_extra=env)
        self.assertEqual(rc, 2, err)
        self.assertIn("could not be read, so it is left as it is", err)
        self.assertEqual(os.path.getsize(ini), (16 << 20) + 1)
        with open(ini, "rb") as f:
            self.assertEqual(f.read(14), b"fdisthead 50\r\n")
        # Reading or making a measurement goes on with the factory settings, and says so.
        for args in (["evaluate", self.measurement], ["simulate", "-o", self.path("s.vft"), "--seed", "2"]):
            rc, _, err = self.run_cli(args, env_extra=env)
            self.assertEqual(rc, 0, err)
            self.assertIn("Settings not read (factory settings used)", err)
        self.assertEqual(os.path.getsize(ini), (16 << 20) + 1)

    def test_settings_that_cannot_run_save_nothing(self):
        out = self.path("t.vft")
        rc, _, err = self.run_cli(["simulate", "-o", out, "--seed", "1", "--set", "lfltime=500",
                                   "--set", "icrsperi=3", "--set", "fcrpera=10"])
        self.assertEqual(rc, 2, err)
        self.assertIn("1000 ms", err)
        self.assertFalse(os.path.exists(out))
        # A settings file edited by hand is not checked by any sheet.
        config = os.path.join(self.dir, "config")
        os.makedirs(config)
        rc, _, err = self.run_cli(["settings", "set", "lfltime=100"], env_extra={"BLINKVALE_CONFIG_DIR": config})
        self.assertEqual(rc, 0, err)
        ini = os.path.join(config, "Blinkvale.ini")
        text = self.read(ini).replace(b"lfltime 100\r\n", b"lfltime 2147483647\r\n")
        self.assertIn(b"lfltime 2147483647", text)
        with open(ini, "wb") as f:
            f.write(text)
        rc, _, err = self.run_cli(["simulate", "-o", out, "--seed", "1"], env_extra={"BLINKVALE_CONFIG_DIR": config})
        self.assertEqual(rc, 2, err)
        self.assertFalse(os.path.exists(out))


class MeasurementContentTest(CliCase):

    def test_simulate_records_the_program_version(self):
        rc, version, _ = self.run_cli(["--version"])
        self.assertEqual(rc, 0)
        self.assertTrue(version.strip().startswith("Blinkvale II, Version"))
        self.assertEqual(self.info_json(self.measurement)["param"]["blnkvers"], version.strip())

    def test_non_finite_numbers_are_strings(self):
        raw = F.make_raw(4, 5, dsumrt=float("nan"), davgrt=float("inf"), dwindow=float("-inf"),
                         fsepsec=float("nan"), frampgrow=float("-inf"))
        raw["flashes"][0]["drt"] = float("nan")
        raw["flashes"][1]["fsize"] = float("inf")
        param = F.base_param(idynmode=0, fring=float("nan"))
        path = self.put("nan.vft", V.write_vft(param, raw))
        got = self.info_json(path)
        r = got["raw"]
        self.assertEqual((r["dsumrt"], r["davgrt"], r["dwindow"], r["fsepsec"], r["frampgrow"]),
                         ("NaN", "Infinity", "-Infinity", "NaN", "-Infinity"))
        self.assertEqual((r["flashes"][0]["drt"], r["flashes"][1]["fsize"]), ("NaN", "Infinity"))
        self.assertEqual(got["param"]["fring"], "NaN")
        # Finite numbers stay numbers that read back to the same bits.
        self.assertEqual(r["dreactime"], raw["dreactime"])
        self.assertEqual(r["flashes"][2]["dtflash"], raw["flashes"][2]["dtflash"])


def without_display_block(data):
    """The plain file as a version before the display conditions wrote it: the "DISP" tagged block
    taken out (the container dropped when nothing else is left), the payload's length kept by padding
    and its checksum made right again."""
    length, version, encrypted, _, tweak = struct.unpack_from("<qiiII", data, 0)
    assert encrypted == 0
    payload = bytearray(data[24:24 + length])
    magic = b"BVXT\r\n\x1a\n"
    at = payload.find(magic)
    assert at >= 0
    pos = at + 8
    container, count = struct.unpack_from("<HH", payload, pos)
    pos += 4
    kept = []
    for _ in range(count):
        tag = bytes(payload[pos:pos + 4])
        (size,) = struct.unpack_from("<I", payload, pos + 8)
        block = bytes(payload[pos:pos + 12 + size])
        pos += 12 + size
        if tag != b"DISP":
            kept.append(block)
    assert len(kept) == count - 1, "no DISP block"
    rebuilt = (magic + struct.pack("<HH", container, len(kept)) + b"".join(kept)) if kept else b""
    payload[at:pos] = rebuilt + bytes(pos - at - len(rebuilt))
    header = struct.pack("<qiiII", length, version, encrypted, V.checksum(bytes(payload)), tweak)
    return header + bytes(payload) + data[24 + length:]


class DisplayConditionsTest(CliCase):
    """Every new measurement records its display; compare and trend say where two differ, and
    plainly that a file of an earlier version has none."""

    def simulate(self, name, seed, date, *settings):
        path = self.path(name)
        args = ["simulate", "-o", path, "--seed", str(seed), "--date", date, "--set", "iautogrid=0",
                "--set", "nflashy=5"]
        for s in settings:
            args += ["--set", s]
        rc, _, err = self.run_cli(args)
        self.assertEqual(rc, 0, err)
        return path

    def compare_json(self, a, b):
        rc, out, err = self.run_cli(["compare", a, b, "--json"])
        self.assertEqual(rc, 0, err)
        return json.loads(out)["conditions"]

    def test_recorded_and_compared(self):
        a = self.simulate("a.vft", 1, "2021-03-01")
        b = self.simulate("b.vft", 2, "2022-03-01", "fdisthead=30")
        c = self.simulate("c.vft", 3, "2023-03-01")
        rc, out, err = self.run_cli(["info", b])
        self.assertEqual(rc, 0, err)
        self.assertIn("Display: simulated", out)
        self.assertIn("screen 20 at distance 30", out)
        d = self.info_json(b)["raw"]["display"]
        self.assertEqual((d["recorded"], d["source"], d["stimulus"]["fdisthead"]), (True, "simulated", 30.0))
        self.assertEqual(d["taken_at"], self.info_json(b)["raw"]["tmeasured"])

        same = self.compare_json(a, c)
        self.assertEqual((same["recorded"], same["same"], same["differences"]), ([True, True], True, []))
        farther = self.compare_json(a, b)
        self.assertFalse(farther["same"])
        self.assertEqual([x["what"] for x in farther["differences"]], ["Screen size and distance"])
        self.assertIn("B's total deviation reads lower (worse)", farther["differences"][0]["bias"])
        rc, out, err = self.run_cli(["compare", a, b])
        self.assertEqual(rc, 0, err)
        self.assertIn("Display conditions:\n  Screen size and distance differs: A screen 20 at distance 20", out)

        rc, out, err = self.run_cli(["trend", c, b, a, "--json"])
        self.assertEqual(rc, 0, err)
        t = json.loads(out)["conditions"]
        # In date order: the distance changed from test 1 to 2 and back from 2 to 3.
        self.assertEqual([x["between"] for x in t["differences"]], [["test 1", "test 2"], ["test 2", "test 3"]])
        self.assertIn("test 3's total deviation reads higher (better)", t["differences"][1]["bias"])

    def test_files_of_earlier_versions_say_not_recorded(self):
        a = self.simulate("a.vft", 1, "2021-03-01")
        b = self.simulate("b.vft", 2, "2022-03-01")
        c = self.simulate("c.vft", 3, "2023-03-01")
        old = self.put("old.vft", without_display_block(self.read(a)))
        self.assertEqual(self.info_json(old)["raw"]["display"], {"recorded": False})
        rc, out, err = self.run_cli(["info", old])
        self.assertEqual(rc, 0, err)
        self.assertIn("Display conditions not recorded (made by an earlier version)", out)
        rc, out, err = self.run_cli(["compare", old, b])
        self.assertEqual(rc, 0, err)
        self.assertIn("Display conditions not recorded for A (made by an earlier version)", out)
        cond = self.compare_json(old, b)
        self.assertEqual((cond["recorded"], cond["same"]), ([False, True], False))
        rc, out, err = self.run_cli(["trend", old, b, c, "--json"])
        self.assertEqual(rc, 0, err)
        t = json.loads(out)["conditions"]
        self.assertEqual(t["recorded"], [False, True, True])
        self.assertIn("Display conditions not recorded for test 1 (made by an earlier version)", t["lines"])


class MessagesNameTheFileTest(CliCase):

    def test_refused_files(self):
        truncated = self.read(self.measurement)[:-256]
        cases = {
            # name: (bytes, not a measurement at all)
            "empty.vft": (b"", True),
            "text.vft": (b"Dear diary,\nthis is not a measurement at all, but it is long enough.\n", True),
            "photo.png": (b"\x89PNG\r\n\x1a\n" + bytes(200), True),
            "truncated.vft": (truncated, False),
            "newer.vft": (F.set_header(self.read(self.measurement), version=104), False),
        }
        for name, (data, not_ours) in cases.items():
            path = self.put(name, data)
            for args in (["info", path], ["info", path, "--json"], ["evaluate", path], ["export", path],
                         ["convert", path, self.path("out-" + name + ".vft")]):
                with self.subTest(file=name, command=args[0]):
                    rc, _, err = self.run_cli(args)
                    self.assertEqual(rc, 2, err)
                    lines = err.strip().split("\n")
                    self.assertTrue(lines[0].startswith(path + ": "), err)
                    self.assertEqual(lines[-1], path + ": Failed to open document.")
                    self.assertEqual("not a Blinkvale measurement file" in err, not_ours, err)
        newer = self.path("newer.vft")
        rc, _, err = self.run_cli(["info", newer])
        self.assertIn(newer + ": Newer File Version Error.\n" + newer + ": Take new Program Version to open!\n", err)

    def test_missing_password_for_simulate_is_a_cancelled_entry(self):
        config = os.path.join(self.dir, "config")
        os.makedirs(config)
        env = {"BLINKVALE_CONFIG_DIR": config}
        self.assertEqual(self.run_cli(["settings", "set", "iencrypt=1"], env_extra=env)[0], 0)
        out = self.path("enc.vft")
        rc, _, err = self.run_cli(["simulate", "-o", out, "--seed", "2"], env_extra=env)
        self.assertFalse(os.path.exists(out))
        self.assertIn(out + ": Encryption is on: give the password", err)
        self.assertNotIn(FILE_EXISTS, err)
        rc_open, _, _ = self.run_cli(["info", self.make_encrypted("pw")])
        self.assertEqual(rc, rc_open)
        self.assertEqual(rc, 2)
        rc, _, err = self.run_cli(["simulate", "-o", out, "--seed", "2", "--password", "pw"], env_extra=env)
        self.assertEqual(rc, 0, err)
        self.assertEqual(self.info_json(out, "--password", "pw")["header"]["encryption"], 1)

    def make_encrypted(self, password):
        out = self.path("encrypted-%s.vft" % password)
        rc, _, err = self.run_cli(["convert", self.measurement, out, "--encrypt", "--new-password", password])
        self.assertEqual(rc, 0, err)
        return out


class NewPasswordTest(CliCase):

    def test_new_password_options(self):
        long_pw = "p" * 256
        for name, extra, rc in (
                ("too long", ["--new-password", long_pw], 1),
                ("too long, confirmed", ["--new-password", long_pw, "--confirm-password", long_pw], 1),
                ("confirmation differs", ["--new-password", "Kürbis", "--confirm-password", "Kurbis"], 1),
                ("confirmation without password", ["--confirm-password", "x"], 1),
                ("255 characters", ["--new-password", "q" * 255], 0),
                ("confirmed", ["--new-password", "Kürbis", "--confirm-password", "Kürbis"], 0)):
            out = self.path("pw-%s.vft" % name.replace(" ", "-").replace(",", ""))
            with self.subTest(case=name):
                got, _, err = self.run_cli(["convert", self.measurement, out, "--encrypt"] + extra)
                self.assertEqual(got, rc, err)
                self.assertEqual(os.path.exists(out), rc == 0)
                if rc == 0:
                    self.info_json(out, "--password", extra[1])

    def convert_on_terminal(self, out, typed):
        """convert --encrypt of a plain file with the password typed on a terminal."""
        pid, fd = pty.fork()
        if pid == 0:
            os.environ["BLINKVALE_CONFIG_DIR"] = self.config
            os.environ.pop("BLINKVALE_PASSWORD", None)
            os.execv(CLI, [CLI, "convert", self.measurement, out, "--encrypt"])
        transcript = b""
        for line in typed:
            transcript += self.read_until(fd, b"Password: ")
            os.write(fd, line.encode() + b"\n")
        transcript += self.read_until(fd, None)
        _, status = os.waitpid(pid, 0)
        os.close(fd)
        return os.waitstatus_to_exitcode(status), transcript.decode("utf-8", "replace")

    @staticmethod
    def read_until(fd, marker):
        got = b""
        while marker is None or marker not in got:
            try:
                chunk = os.read(fd, 1024)
            except OSError:
                break
            if not chunk:
                break
            got += chunk
        return got

    def test_terminal_asks_twice(self):
        out = self.path("typed-differ.vft")
        rc, transcript = self.convert_on_terminal(out, ["secret1", "secret2"])
        self.assertNotEqual(rc, 0, transcript)
        self.assertIn("Confirm Password:", transcript)
        self.assertFalse(os.path.exists(out))
        out = self.path("typed-same.vft")
        rc, transcript = self.convert_on_terminal(out, ["secret1", "secret1"])
        self.assertEqual(rc, 0, transcript)
        self.assertNotIn("secret1", transcript, "the password is not echoed")
        self.assertEqual(self.info_json(out, "--password", "secret1")["header"]["encryption"], 1)


class SettingsAndPageTest(CliCase):
    """The commands read the user's settings file as the program does, say what the page says,
    and print numbers the same way in every locale."""

    def pdf_text(self, args, config):
        out = self.path("page-%d.pdf" % len(os.listdir(self.dir)))
        rc, _, err = self.run_cli(["report", self.measurement, "-o", out] + args,
                                  env_extra={"BLINKVALE_CONFIG_DIR": config})
        self.assertEqual(rc, 0, err)
        return subprocess.run(["pdftotext", out, "-"], stdout=subprocess.PIPE, check=True).stdout.decode()

    def test_report_takes_privacy_and_count_from_the_settings(self):
        if shutil.which("pdftotext") is None:
            self.skipTest("pdftotext is not installed")
        config = self.path("cfg")
        os.makedirs(config)
        env = {"BLINKVALE_CONFIG_DIR": config}
        # Two measurements saved with these settings: the program prints "(2 saved ID)".
        for seed in ("1", "2"):
            rc, _, err = self.run_cli(["simulate", "-o", self.path("s%s.vft" % seed), "--seed", seed],
                                      env_extra=env)
            self.assertEqual(rc, 0, err)
        shown = self.pdf_text([], config)
        self.assertIn("User:", shown)
        self.assertIn("(2 saved ID)", shown)
        rc, _, err = self.run_cli(["settings", "set", "banonym=1"], env_extra=env)
        self.assertEqual(rc, 0, err)
        for args, user_shown in (([], False), (["--no-anonymous"], True), (["--anonymous"], False)):
            text = self.pdf_text(args, config)
            self.assertEqual("User:" in text, user_shown, args)
            self.assertEqual("File:" in text, user_shown, args)
        rc, _, err = self.run_cli(["report", self.measurement, "-o", self.path("x.pdf"), "--anonymous",
                                   "--no-anonymous"], env_extra=env)
        self.assertNotEqual(rc, 0)
        self.assertFalse(os.path.exists(self.path("x.pdf")))

    def test_summaries_name_the_page_figures(self):
        rc, out, err = self.run_cli(["evaluate", self.measurement, "--json"])
        self.assertEqual(rc, 0, err)
        result = json.loads(out)
        dynamic = self.info_json(self.measurement)["param"]["idynmode"] != 0
        page_rt = result["drtref"] if dynamic else result["davgrt"]
        for command in ("evaluate", "info"):
            rc, text, err = self.run_cli([command, self.measurement])
            self.assertEqual(rc, 0, err)
            self.assertRegex(text, r"Response Time: +%.3f \[sec\]" % page_rt)
            self.assertRegex(text, r"Valid Hits: +%d\n" % result["nhits"])
            self.assertRegex(text, r"Missed Flashes: +%d\n" % result["nmissed"])
            self.assertRegex(text, r"Outside Window: +%d\n" % result["noutside"])
            total = int(re.search(r"Total Flashes: +(\d+)", text).group(1))
            self.assertEqual(total, result["nhits"] + result["noutside"] + result["nmissed"])
            # The average of all answers is never passed off as that of the valid hits.
            self.assertRegex(text, r"[Mm]ean of all answers:? +%.1f ms" % (result["davgrt"] * 1000))
            self.assertNotIn("Avg. response", text)

    def test_a_run_without_valid_hits_has_no_mean_of_them(self):
        # A gate of 0.1 leaves a window of 80 ms: every answer of a static test lies outside it.
        static = self.path("static.vft")
        rc, _, err = self.run_cli(["simulate", "-o", static, "--seed", "9", "--set", "idynmode=0"])
        self.assertEqual(rc, 0, err)
        rc, text, err = self.run_cli(["evaluate", static, "--set", "dtgate=0.1"])
        self.assertEqual(rc, 0, err)
        self.assertRegex(text, r"Valid Hits: +0\n")
        self.assertIn("mean of the valid hits: n/a", text)
        counts = {k: int(re.search(k + r": +(\d+)", text).group(1))
                  for k in ("Total Flashes", "Missed Flashes", "Outside Window")}
        self.assertGreater(counts["Outside Window"], 0)
        self.assertEqual(counts["Total Flashes"], counts["Missed Flashes"] + counts["Outside Window"])

    def test_outputs_do_not_follow_the_locale(self):
        locales = subprocess.run(["locale", "-a"], stdout=subprocess.PIPE).stdout.decode().lower().split()
        if "de_de.utf8" not in locales:
            self.skipTest("the de_DE.UTF-8 locale is not installed")
        other = self.path("other.vft")
        rc, _, err = self.run_cli(["simulate", "-o", other, "--seed", "8"])
        self.assertEqual(rc, 0, err)
        commands = [["info", self.measurement], ["info", self.measurement, "--json"],
                    ["evaluate", self.measurement], ["evaluate", self.measurement, "--json"],
                    ["export", self.measurement, "--format", "csv"],
                    ["export", self.measurement, "--format", "json"],
                    ["compare", self.measurement, other, "--json", "--eye", "right"]]
        for args in commands:
            outputs = []
            for lang in ("C", "de_DE.UTF-8"):
                rc, out, err = self.run_cli(args, env_extra={"LC_ALL": lang, "LANG": lang})
                self.assertEqual(rc, 0, (args, err))
                outputs.append(out)
            self.assertEqual(outputs[0], outputs[1], args)

class ExportCatchTrialsTest(CliCase):
    """export: the flash table as before, then the catch events; JSON with the reliability and the
    located blind spot. A file without catch trials exports exactly the flash table."""

    # A simulated run holds its flashes on the frames of a virtual display: the frame columns follow.
    FLASH_HEADER = ("slot,scan,index,prompt,x_px,y_px,x_deg,y_deg,size,brightness,duration_ms,hit,response_time_ms,"
                    "frames_asked,frames_presented,measured_ms,verdict")
    CATCH_HEADER = ("catch_kind,onset_s,x_px,y_px,x_deg,y_deg,size,brightness,duration_ms,answered,"
                    "response_time_ms,grid_index")

    def export(self, path, fmt):
        rc, out, err = self.run_cli(["export", path, "--format", fmt])
        self.assertEqual(rc, 0, err)
        return out

    def test_catch_events_follow_the_flash_table(self):
        j = json.loads(self.export(self.measurement, "json"))
        self.assertEqual(list(j), ["flashes", "catch_trials", "reliability", "blind_spot"])
        rc, out, err = self.run_cli(["evaluate", self.measurement, "--json"])
        self.assertEqual(rc, 0, err)
        evaluated = json.loads(out)
        self.assertEqual(j["reliability"], evaluated["reliability"])
        spot, checked = j["blind_spot"], evaluated["blind_spot"]
        self.assertEqual((spot["status"], spot["eye"]), ("found", "right"))
        self.assertEqual(checked["source"], "mapped")
        self.assertAlmostEqual(spot["x_deg"], checked["x"], places=9)
        self.assertAlmostEqual(spot["y_deg"], checked["y"], places=9)
        events = j["catch_trials"]
        kinds = [e["kind"] for e in events]
        r = j["reliability"]
        self.assertEqual(kinds.count("blind_spot"), r["fixation_losses"]["checks"])
        self.assertEqual(kinds.count("blank"), r["false_positives"]["trials"])
        self.assertEqual(kinds.count("stray_press"), r["false_positives"]["stray_presses"])
        self.assertEqual(sum(e["answered"] for e in events if e["kind"] == "blind_spot"),
                         r["fixation_losses"]["seen"])
        self.assertGreater(r["fixation_losses"]["checks"], 0)

        csv = self.export(self.measurement, "csv")
        flashes, catches = csv.split("\n\n")
        lines = flashes.split("\n")
        self.assertEqual(lines[0], self.FLASH_HEADER)
        self.assertEqual(len(lines) - 1, len(j["flashes"]))
        for line, row in zip(lines[1:], j["flashes"]):
            cells = line.split(",")
            self.assertEqual((int(cells[0]), int(cells[11])), (row["slot"], row["hit"]))
        rows = catches.rstrip("\n").split("\n")
        self.assertEqual(rows[0], self.CATCH_HEADER)
        self.assertEqual(len(rows) - 1, len(events))
        for line, e in zip(rows[1:], events):
            cells = line.split(",")
            self.assertEqual(len(cells), 12, line)
            self.assertEqual(cells[0], e["kind"])
            self.assertAlmostEqual(float(cells[1]), e["onset"], places=5)
            # What does not apply stays empty: the place of a blank, the answer of a stray press.
            self.assertEqual(cells[2] == "", e["kind"] in ("blank", "stray_press"), line)
            self.assertEqual(cells[9] == "", e["kind"] == "stray_press", line)
            if "x_deg" in e:
                self.assertAlmostEqual(float(cells[4]), e["x_deg"], places=3)
            if e.get("answered"):
                self.assertAlmostEqual(float(cells[10]), e["rt"] * 1000, places=3)

    def test_a_file_without_catch_trials_exports_as_before(self):
        plain = self.path("plain.vft")
        rc, _, err = self.run_cli(["simulate", "-o", plain, "--seed", "9", "--set", "icatch=0"])
        self.assertEqual(rc, 0, err)
        csv = self.export(plain, "csv")
        self.assertNotIn("\n\n", csv)
        self.assertNotIn("catch_kind", csv)
        self.assertEqual(csv.split("\n")[0], self.FLASH_HEADER)
        rows = json.loads(self.export(plain, "json"))
        self.assertIsInstance(rows, list)
        self.assertEqual(len(rows), len(csv.rstrip("\n").split("\n")) - 1)
        self.assertEqual(list(rows[0]), self.FLASH_HEADER.split(",")[:13] + ["frames"])

    def test_frame_timing_in_export_info_and_the_flash_log(self):
        log = self.path("flashes.csv")
        timed = self.path("timed.vft")
        # Static flashes of one duration everywhere (no periphery lengthening): 6 frames each.
        rc, out, err = self.run_cli(["simulate", "-o", timed, "--seed", "4", "--set", "lfltime=100",
                                     "--set", "idynmode=0", "--set", "icrsperi=0"],
                                    env_extra={"BLINKVALE_FLASH_LOG": log})
        self.assertEqual(rc, 0, err)
        self.assertIn("Flash timing:", out)
        rows = [line.split(",") for line in self.export(timed, "csv").split("\n\n")[0].rstrip("\n").split("\n")[1:]]
        self.assertTrue(rows)
        for cells in rows:
            self.assertEqual(cells[13:], ["6", "6", "100.000", "exact"], cells)
        rc, out, err = self.run_cli(["info", timed, "--json"])
        self.assertEqual(rc, 0, err)
        frames = json.loads(out)["raw"]["frame_timing"]
        self.assertEqual((frames["display_system"], frames["refresh_period_ns"]), ("virtual", 16666667))
        self.assertEqual(frames["invalid_flashes"], 0)
        shown = [slot for slot in frames["slots"] if slot["verdict"] != "none"]
        self.assertEqual(len(shown), len(rows))
        self.assertTrue(all(abs(slot["measured_ms"] - 100.0) < 1e-3 for slot in shown))
        with open(log) as f:
            lines = f.read().splitlines()
        self.assertEqual(lines[0], "run,flash,kind,frames_asked,frames_presented,onset_ns,offset_ns,verdict")
        grid = [line.split(",") for line in lines[1:] if line.split(",")[2] == "grid"]
        # Every presentation is logged: a repeated flash once more.
        self.assertGreaterEqual(len(grid), len(rows))
        for cells in grid:
            self.assertEqual((cells[0], cells[3], cells[4], cells[7]), ("1", "6", "6", "exact"))
            self.assertEqual(int(cells[6]) - int(cells[5]), 6 * 16666667)


class HonestAnswersTest(CliCase):
    """The tool never says success where there was none: what it cannot carry out it refuses with
    the reason, a damaged file is named as damaged, and every line of a message about a file
    names that file."""

    def assert_every_line_names(self, path, err):
        lines = err.rstrip("\n").split("\n")
        self.assertTrue(lines and all(line.startswith(path + ": ") for line in lines), err)

    def test_simulate_refuses_settings_it_cannot_carry_out(self):
        out = self.path("s.vft")
        cases = {
            "iencrypt=1": "the save enciphers as the program's settings say",
            "banonym=1": "privacy option of the program",
            "bcommnt=1": "privacy option of the program",
            "isesspwd=1": "privacy option of the program",
            "imeasurs=5": "counts the tests it runs",
            "imeassav=5": "counts the measurements saved",
            "proc_freq=1000": "measures the frequency of its clock",
            "fpixpcm=2": "computes the resolution",
            "fshrink=2": "spherical correction",
            "njump=3": "prompt flashes",
            "idnumbr=20260314093000": "latest start",
            "blnkvers=mine": "version of the program",
            "defdirectory=/tmp": "every save empties it",
        }
        for assignment, reason in cases.items():
            with self.subTest(assignment=assignment):
                rc, stdout, err = self.run_cli(["simulate", "-o", out, "--seed", "1", "--set", assignment,
                                                "--password", "pw"])
                self.assertEqual(rc, 1, err)
                key = assignment.split("=")[0]
                self.assertIn(key + " cannot be set for one test: ", err)
                self.assertIn(reason, err)
                self.assertEqual(stdout, "")
                self.assertFalse(os.path.exists(out))
        rc, _, err = self.run_cli(["simulate", "-o", out, "--seed", "1", "--set", "iencrypt=1"])
        self.assertIn("settings set", err)
        # What a test carries out is carried out.
        rc, _, err = self.run_cli(["simulate", "-o", out, "--seed", "1", "--set", "lfltime=220",
                                   "--set", "usersave=Tester"])
        self.assertEqual(rc, 0, err)
        param = self.info_json(out)["param"]
        self.assertEqual((param["lfltime"], param["usersave"]), (220, "Tester"))

    def test_settings_set_refuses_keys_it_cannot_keep(self):
        config = os.path.join(self.dir, "config")
        os.makedirs(config)
        env = {"BLINKVALE_CONFIG_DIR": config}
        self.assertEqual(self.run_cli(["settings", "set", "fscreen=17"], env_extra=env)[0], 0)
        ini = os.path.join(config, "Blinkvale.ini")
        before = self.read(ini)
        for assignment, reason in (("usersave=bob", "replaces it with the current user's name on every read"),
                                   ("ipsavedaddr=10.0.0.1", "replaces it with this computer's address on every read"),
                                   ("defdirectory=/srv", "empties it on every read"),
                                   ("idnumbr=5", "idnumbr=5: not a date stamp"),
                                   ("idnumbr=20261301120000", "YYYYMMDDhhmmss (14 digits"),
                                   ("idnumbr=20230229120000", "not a date stamp")):
            with self.subTest(assignment=assignment):
                rc, _, err = self.run_cli(["settings", "set", "fdisthead=61", assignment], env_extra=env)
                self.assertEqual(rc, 1, err)
                self.assertIn(reason, err)
                self.assertEqual(self.read(ini), before, "nothing written, not even the valid key")
        rc, _, err = self.run_cli(["settings", "set", "idnumbr=20260314093000"], env_extra=env)
        self.assertEqual(rc, 0, err)
        rc, shown, _ = self.run_cli(["settings", "show", "--json"], env_extra=env)
        self.assertEqual(json.loads(shown)["idnumbr"], 20260314093000)

    def test_counts_that_do_not_fit_refuse_the_file(self):
        good = V.write_vft(F.base_param(idynmode=0), F.make_raw(6, 12))
        self.assertEqual(self.run_cli(["info", self.put("good.vft", good)])[0], 0)
        raw = F.make_raw(6, 12, nhits=1071371454)
        cases = {
            "hits.vft": (V.write_vft(F.base_param(idynmode=0), raw),
                         "The measurement record counts 1071371454 valid hits (nhits)"),
            "as101.vft": (F.set_header(good, version=101), "Unexpected file format."),
        }
        for name, (data, message) in cases.items():
            path = self.put(name, data)
            for args in (["info", path], ["evaluate", path], ["convert", path, self.path("out-" + name)]):
                with self.subTest(file=name, command=args[0]):
                    rc, stdout, err = self.run_cli(args)
                    self.assertEqual(rc, 2, err)
                    self.assertNotIn("Valid Hits", stdout)
                    self.assertIn(path + ": Unexpected file format.\n", err)
                    self.assertIn(path + ": " + message, err)
                    self.assert_every_line_names(path, err)
                    self.assertFalse(os.path.exists(self.path("out-" + name)))

    def test_a_file_over_the_size_limit_is_named_so(self):
        path = self.path("huge.vft")
        size = (256 << 20) + 256 + 24
        with open(path, "wb") as f:
            f.write(struct.pack("<qiiIi", size - 24, 103, 0, 0, 0))
            f.truncate(size)  # sparse: no disk space
        rc, _, err = self.run_cli(["info", path])
        self.assertEqual(rc, 2, err)
        self.assertIn(path + ": The file has %d bytes, more than the 256 MiB (268435456 bytes) a measurement file "
                      "may have: it was not read." % size, err)
        self.assertNotIn("corrupted", err)
        # A file whose size does not match its header is damaged, and says so on every line.
        cut = self.put("cut.vft", self.read(self.measurement)[:-1])
        rc, _, err = self.run_cli(["info", cut])
        self.assertIn(cut + ": File Size Error.\n" + cut + ": File corrupted!\n", err)
        self.assert_every_line_names(cut, err)

    def test_outputs_that_are_folders_or_devices_are_refused(self):
        folder = self.path("folder")
        os.mkdir(folder)
        fifo = self.path("pipe")
        os.mkfifo(fifo)
        for target, kind in ((folder, "This is an existing directory"),
                             ("/dev/null", "This is a character device, not a file"),
                             (fifo, "This is a named pipe (FIFO), not a file")):
            for args in (["simulate", "-o", target, "--seed", "1"], ["convert", self.measurement, target],
                         ["export", self.measurement, "-o", target]):
                with self.subTest(target=target, command=args[0]):
                    rc, _, err = self.run_cli(args)
                    self.assertEqual(rc, 4, err)
                    self.assertIn(target + ": " + kind, err)
                    self.assertFalse(os.path.exists(target + ".vft"))
        self.assertEqual(sorted(os.listdir(self.dir)), ["folder", "pipe"])
        self.assertEqual(os.listdir(folder), [])

    def test_simulate_and_convert_report_a_failed_save_alike(self):
        out = self.path("missing/out.vft")
        said = {}
        for args in (["simulate", "-o", out, "--seed", "1"], ["convert", self.measurement, out]):
            rc, _, err = self.run_cli(args)
            self.assertEqual(rc, 2, err)
            said[args[0]] = err.rstrip("\n").split("\n")[-2:]
        self.assertEqual(said["simulate"], said["convert"])
        self.assertEqual(said["convert"], [out + ": Failed to save document.", out + ": No such file or directory"])

    def test_password_options_warn_of_the_process_list(self):
        for command in ("info", "convert", "evaluate", "report", "export", "simulate", "compare", "trend"):
            with self.subTest(command=command):
                rc, out, _ = self.run_cli([command, "--help"])
                self.assertEqual(rc, 0)
                option = [line for line in out.split("\n") if line.strip().startswith("--password")]
                self.assertEqual(len(option), 1, out)
                self.assertIn("Visible to every user in the process list", option[0])
                self.assertIn("BLINKVALE_PASSWORD", option[0])
        rc, out, _ = self.run_cli(["convert", "--help"])
        for name in ("--new-password", "--confirm-password"):
            line = [x for x in out.split("\n") if x.strip().startswith(name)][0]
            self.assertIn("Visible to every user in the process list", line)


class StrongCipherTest(CliCase):
    """The strong encipherment through the tool: a measurement moves between plain, compatible
    and strong without losing a field, and a strong file that is wrong in any way gives nothing."""

    def fields(self, path, password=None):
        got = self.info_json(path, *(["--password", password] if password else []))
        return got["param"], got["raw"], got["header"]

    def convert(self, src, dst, *args):
        rc, out, err = self.run_cli(["convert", src, self.path(dst)] + list(args))
        self.assertEqual(rc, 0, err)
        self.assertEqual(out, "")
        return self.path(dst), err

    def test_round_trips_keep_every_field(self):
        param, raw, _ = self.fields(self.measurement)
        compatible, err = self.convert(self.measurement, "c.vft", "--encrypt", "--new-password", "pw one")
        self.assertIn("with the compatible encryption of version 103", err)
        strong, err = self.convert(compatible, "s.vft", "--password", "pw one", "--cipher", "strong")
        self.assertIn("with the strong encryption", err)
        back, _ = self.convert(strong, "b.vft", "--password", "pw one", "--cipher", "compatible")
        kept, _ = self.convert(strong, "k.vft", "--password", "pw one")   # a strong IN stays strong
        plain, _ = self.convert(strong, "p.vft", "--password", "pw one", "--plain")
        for path, version in ((compatible, 103), (strong, 200), (back, 103), (kept, 200), (plain, 103)):
            with self.subTest(path=os.path.basename(path)):
                p, r, h = self.fields(path, None if path == plain else "pw one")
                self.assertEqual(h["version"], version)
                self.assertEqual(r, raw)
                # The stored set says whether the file was enciphered; nothing else differs.
                self.assertEqual({k: v for k, v in p.items() if k != "iencrypt"},
                                 {k: v for k, v in param.items() if k != "iencrypt"})
        _, _, h = self.fields(strong, "pw one")
        self.assertGreaterEqual(h["kdf_passes"], 2)
        self.assertGreaterEqual(h["kdf_memory_bytes"], 64 << 20)

    def test_a_wrong_or_changed_strong_file_gives_nothing(self):
        strong, _ = self.convert(self.measurement, "s.vft", "--encrypt", "--cipher", "strong",
                                 "--new-password", "pw")
        data = self.read(strong)
        cases = {"wrong-password": (data, "pW"), "appended": (data + b"\0", "pw"),
                 "truncated": (data[:-1], "pw")}
        for offset in (9, 30, 60, 100, len(data) // 2, len(data) - 1):
            changed = bytearray(data)
            changed[offset] ^= 0x04
            cases["flipped-%d" % offset] = (bytes(changed), "pw")
        for name, (content, password) in cases.items():
            with self.subTest(case=name):
                path = self.put(name + ".vft", content)
                for command in (["info", path], ["export", path, "--format", "csv"]):
                    rc, out, err = self.run_cli(command + ["--password", password])
                    self.assertNotEqual(rc, 0, err)
                    self.assertEqual(out, "")
                    self.assertIn(path + ": ", err)
                rc, _, _ = self.run_cli(["convert", path, self.path(name + "-out.vft"), "--password", password])
                self.assertNotEqual(rc, 0)
                self.assertFalse(os.path.exists(self.path(name + "-out.vft")))
        rc, _, err = self.run_cli(["info", self.put("w.vft", data), "--password", "nope"])
        self.assertEqual(rc, 3, err)
        self.assertIn("Wrong password, or the file was changed after it was saved.", err)
        self.assertNotIn("WRONG PASSWORD", err)

    def test_cipher_choice_is_refused_where_it_cannot_apply(self):
        for args, message in ((["--plain", "--cipher", "strong"], "--cipher goes with an encrypted OUT"),
                              (["--cipher", "strong"], "--cipher goes with --encrypt"),
                              (["--encrypt", "--new-password", "x", "--cipher", "weak"], "--cipher")):
            with self.subTest(args=args):
                out = self.path("o.vft")
                rc, _, err = self.run_cli(["convert", self.measurement, out] + args)
                self.assertNotEqual(rc, 0)
                self.assertIn(message, err)
                self.assertFalse(os.path.exists(out))

    def test_simulate_follows_the_settings_file(self):
        config = self.path("cfg")
        os.makedirs(config)
        env = {"BLINKVALE_CONFIG_DIR": config}
        rc, _, err = self.run_cli(["settings", "set", "iencrypt=1", "icipher=1"], env_extra=env)
        self.assertEqual(rc, 0, err)
        out = self.path("sim.vft")
        rc, _, err = self.run_cli(["simulate", "-o", out, "--seed", "3", "--password", "sim pw"], env_extra=env)
        self.assertEqual(rc, 0, err)
        self.assertEqual(self.read(out)[8:12], (200).to_bytes(4, "little"))
        rc, _, err = self.run_cli(["settings", "set", "icipher=2"], env_extra=env)
        self.assertNotEqual(rc, 0)
        self.assertIn("0 (the compatible encryption of version-103 files) or 1 (the strong one) expected", err)
        rc, _, err = self.run_cli(["simulate", "-o", self.path("x.vft"), "--set", "icipher=1"], env_extra=env)
        self.assertEqual(rc, 1)
        self.assertIn("icipher cannot be set for one test", err)


if __name__ == "__main__":
    CLI = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
