"""Cross-check `blinkvale-cli` against the independent Python `.vft` reader and
writer in vftlib.py.

Usage: python3 tests/interop/run_interop.py CLI_PATH [--quick] [--keep DIR] [--valgrind]

  --quick     leave out the 17 MB file whose byte sum passes 2^32
  --keep DIR  write the test files into DIR (kept) instead of a temp folder
  --valgrind  run every CLI call under valgrind; a memory error fails the case
              (slow: combine with --quick)

Exit status 0 when every case passes. The last line reads "N passed, M failed".
"""

import argparse
import json
import os
import struct
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import fixtures as F  # noqa: E402
import selftest  # noqa: E402
import vftlib as V  # noqa: E402

# Results the document recomputes when it loads a dynamic-mode file; a
# converted file may legitimately differ from its source in these.
EVAL_FIELDS = {"nhits", "noutside", "dwindow", "dtgate", "windisc", "imaxdly",
               "dpromptrt", "dcentredly", "drtref", "fnormused", "ffixhor", "ffixver"}
EVAL_FLASH_FIELDS = {"ihit", "drt"}
VALGRIND_RC = 99


def says_about(path, message, err):
    """Every line of `message` stands in a line of `err` that begins with the file's name."""
    named = [line for line in err.split("\n") if line.startswith(path + ":")]
    return all(any(part in line for line in named) for part in message.split("\n"))


class Runner:
    def __init__(self, cli, workdir, valgrind=False):
        self.cli = cli
        self.valgrind = valgrind
        self.pending = []       # problems found by `run` for the current case
        self.workdir = workdir
        self.passed = 0
        self.failed = 0
        self.config_dir = os.path.join(workdir, "config")
        os.makedirs(self.config_dir, exist_ok=True)

    # -- bookkeeping -------------------------------------------------------

    def record(self, group, name, problems):
        label = "%s/%s" % (group, name)
        problems = self.pending + problems
        self.pending = []
        if problems:
            self.failed += 1
            print("FAIL %s" % label)
            for p in problems[:40]:
                print("     " + p.replace("\n", "\\n"))
            if len(problems) > 40:
                print("     ... %d problems in all" % len(problems))
        else:
            self.passed += 1
            print("ok   %s" % label)
        sys.stdout.flush()

    def path(self, name):
        return os.path.join(self.workdir, name)

    def put(self, name, data):
        p = self.path(name)
        if os.path.exists(p):
            os.remove(p)
        with open(p, "wb") as f:
            f.write(data)
        return p

    def run(self, args, env_password=None):
        env = {k: v for k, v in os.environ.items() if k != "BLINKVALE_PASSWORD"}
        env["BLINKVALE_CONFIG_DIR"] = self.config_dir
        if env_password is not None:
            env["BLINKVALE_PASSWORD"] = env_password
        argv = [self.cli] + [a.encode("utf-8") if isinstance(a, str) else a for a in args]
        if self.valgrind:
            argv = ["valgrind", "-q", "--error-exitcode=%d" % VALGRIND_RC] + argv
        # The limit only guards against a hang; nothing here is timed.
        proc = subprocess.run(argv, env=env, capture_output=True, timeout=3600)
        err = proc.stderr.decode("utf-8", "replace")
        if self.valgrind and proc.returncode == VALGRIND_RC:
            self.pending.append("valgrind reports memory errors for %s: %s"
                                % (" ".join(map(str, args[:2])), err.strip()[:600]))
        return proc.returncode, proc.stdout, err

    @staticmethod
    def pw_args(password):
        return [] if password is None else ["--password", password]

    # -- info ----------------------------------------------------------------

    def info_json(self, path, password=None, env_password=None, problems=None):
        args = ["info", path, "--json"] + self.pw_args(password)
        rc, out, err = self.run(args, env_password)
        if rc != 0:
            problems.append("info exited with %d; stderr: %s" % (rc, err.strip()[:400]))
            return None, err
        try:
            return json.loads(out.decode("utf-8")), err
        except (UnicodeDecodeError, ValueError) as e:
            problems.append("info output is not UTF-8 JSON (%s): %r" % (e, out[:300]))
            return None, err

    def check_info(self, case):
        problems = []
        data = F.write_case(case)
        path = self.put(case["name"] + ".vft", data)
        ref = V.read_vft(data, case["password"])
        if case.get("use_env"):
            got, err = self.info_json(path, env_password=case["password"], problems=problems)
        else:
            got, err = self.info_json(path, case["password"], problems=problems)
        if got is not None:
            problems += F.compare_file(ref, got)
            for part, keys in (("param", V.PARAM_JSON_KEYS), ("raw", V.RAW_JSON_KEYS)):
                extra = set(got.get(part) or {}) - set(keys)
                if extra:
                    print("     note %s: extra %s keys %s" % (case["name"], part, sorted(extra)))
        for w in ref["warnings"]:
            if not says_about(path, w, err):
                problems.append("warning missing from stderr: %r (stderr %r)" % (w, err[:300]))
        if not ref["warnings"] and "Max Colors differ" in err:
            problems.append("unexpected colour warning: %r" % err[:300])
        self.record("info", case["name"], problems)

    # -- files with catch trials ---------------------------------------------

    def check_catch_block(self):
        """Measurements made now carry their catch trials after the raw record. The
        independent 103 reader must read them exactly as before (same counts, same
        figures), find the tagged block where its record ends, and leave it unread;
        our reader must give the block back, plain and enciphered."""
        plain = self.path("catch-plain.vft")
        enc = self.path("catch-enc.vft")
        for p in (plain, enc):
            if os.path.exists(p):
                os.remove(p)
        for name, path, password in (("plain", plain, None), ("enciphered", enc, "Fänger-7")):
            problems = []
            if password is None:
                rc, _, err = self.run(["simulate", "-o", path, "--seed", "11"])
            else:
                rc, _, err = self.run(["convert", plain, path, "--encrypt", "--new-password", password])
            if rc != 0:
                self.record("catch-block", name, ["could not make the file: %s" % err.strip()[:400]])
                continue
            with open(path, "rb") as f:
                data = f.read()
            ref = V.read_vft(data, password)
            got, err = self.info_json(path, password, problems=problems)
            if got is not None:
                problems += F.compare_file(ref, got)
                catches = got["raw"].get("catch_trials")
                if not catches or not catches.get("events"):
                    problems.append("info --json shows no catch trials")
                elif catches["blind_spot"]["status"] != "found":
                    problems.append("blind spot not located: %r" % catches["blind_spot"])
            payload = data[V.HEADER_SIZE:]
            if password is not None:
                payload = V.decipher(payload, V.ansi_encode(password), ref["header"]["tweak"])
            end = ref["end_of_data"]
            if payload[end:end + 8] != b"BVXT\r\n\x1a\n":
                problems.append("the block does not follow the raw record: %r" % payload[end:end + 8])
            self.record("catch-block", name, problems)

    # -- convert -------------------------------------------------------------

    def check_convert(self, name, case, extra_args, want_enc, out_password,
                      env_password=None, may_refuse=False):
        """`may_refuse`: the record is one the program may reject as it likes,
        but cleanly: a message, no crash, no output file."""
        problems = []
        data = F.write_case(case)
        src = self.put("conv-%s-in.vft" % name, data)
        dst = self.path("conv-%s-out.vft" % name)
        if os.path.exists(dst):
            os.remove(dst)
        rc, _, err = self.run(["convert", src, dst] + extra_args, env_password)
        if may_refuse and 0 < rc < 128:
            if not err.strip():
                problems.append("refused (exit %d) without a message" % rc)
            if os.path.exists(dst):
                problems.append("a refused convert left an output file")
            print("     note %s: refused with %r" % (name, err.strip()[:200]))
            self.record("convert", name, problems)
            return None
        if rc != 0:
            problems.append("convert exited with %d; stderr: %s" % (rc, err.strip()[:400]))
            self.record("convert", name, problems)
            return None
        with open(dst, "rb") as f:
            out = f.read()
        problems += self.compare_converted(data, case["password"], out, want_enc, out_password)
        # the CLI must also read what it wrote, with the password it was given
        if not problems:
            got, _ = self.info_json(dst, out_password, problems=problems)
            if got is not None:
                problems += ["re-read by the CLI: " + d for d in
                             F.compare_file(V.read_vft(out, out_password), got)]
        self.record("convert", name, problems)
        return out

    def compare_converted(self, src, src_password, out, want_enc, out_password):
        problems = []
        ref_in = V.read_vft(src, src_password)
        try:
            ref_out = V.read_vft(out, out_password if want_enc else None)
        except V.VftError as e:
            return ["converted file does not read: %r" % e.message]
        h = ref_out["header"]
        if h["version"] != 103:
            problems.append("header version %d, expected 103" % h["version"])
        if h["encryption"] != want_enc:
            problems.append("header encryption %d, expected %d" % (h["encryption"], want_enc))
        if h["payload_length"] % 256:
            problems.append("payload length %d is not whole 256-byte blocks" % h["payload_length"])
        if h["payload_length"] - ref_out["end_of_data"] >= 256:
            problems.append("payload padded by %d bytes (more than a block)"
                            % (h["payload_length"] - ref_out["end_of_data"]))
        if ref_out["warnings"]:
            problems.append("converted file warns: %r" % ref_out["warnings"])
        plain = out[24:]
        if want_enc:
            plain = V.decipher(plain, V.ansi_encode(out_password), h["tweak"])
        pb = 256
        words = struct.unpack_from("<ii", plain, pb + 216)
        counts = [struct.unpack_from("<i", plain, pb + o)[0] for o in (484, 528, 552, 568, 612)]
        if words != (50, 10):
            problems.append("colour/pen maxima written as %r" % (words,))
        if counts != [5, 5, 3, 5, 256]:
            problems.append("reserved counts written as %r" % counts)
        if plain[pb + 1484] != 0:
            problems.append("first byte of defdirectory is %d, not 0" % plain[pb + 1484])

        pin, pout = ref_in["param"], ref_out["param"]
        kinds = {k: v for k, v in F.PARAM_JSON_KINDS.items()
                 if k not in ("iencrypt", "defdirectory")}
        # A text that fills its whole field (no NUL) is read in full but
        # written back NUL-terminated, as the field type demands.
        pin = dict(pin)
        for k, kind in kinds.items():
            if isinstance(kind, tuple):
                pin[k] = V.ansi_decode(V.ansi_encode(pin[k])[:kind[1] - 1])
        F.compare(pin, pout, kinds, "param", problems)
        if pout["iencrypt"] != want_enc:
            problems.append("param.iencrypt %d, expected %d (the file's encryption)"
                            % (pout["iencrypt"], want_enc))
        if pout["defdirectory"] != "":
            problems.append("param.defdirectory %r, expected empty" % pout["defdirectory"])

        rin, rout = ref_in["raw"], ref_out["raw"]
        dynamic = pin["idynmode"] == 1
        rkinds = {k: v for k, v in V.RAW_KINDS.items()
                  if not (dynamic and k in EVAL_FIELDS) and k != "flashes"}
        F.compare(rin, rout, rkinds, "raw", problems)
        fkinds = {k: v for k, v in V.FLASH_KINDS.items()
                  if not (dynamic and k in EVAL_FLASH_FIELDS)}
        if len(rout["flashes"]) != len(rin["flashes"]):
            problems.append("raw.flashes: %d records, expected %d"
                            % (len(rout["flashes"]), len(rin["flashes"])))
        else:
            for i, (a, b) in enumerate(zip(rin["flashes"], rout["flashes"])):
                F.compare(a, b, fkinds, "raw.flashes[%d]" % i, problems)
        return problems

    def check_convert_refusals(self):
        case = F.cases(False)[0]
        src = self.put("exists-in.vft", F.write_case(case))
        dst = self.put("exists-out.vft", b"precious reference data")
        rc, _, err = self.run(["convert", src, dst])
        problems = []
        if rc <= 0:
            problems.append("exit status %d, expected a refusal" % rc)
        if not err.lstrip().startswith("File already exists!") and "File already exists!" not in err:
            problems.append("stderr lacks 'File already exists!': %r" % err[:300])
        with open(dst, "rb") as f:
            if f.read() != b"precious reference data":
                problems.append("existing output file was changed")
        self.record("convert", "never-replaces-existing", problems)

        # every save draws a new tweak and new random fills
        problems = []
        outs = []
        for k in (1, 2):
            dst = self.path("twice-%d.vft" % k)
            if os.path.exists(dst):
                os.remove(dst)
            rc, _, err = self.run(["convert", src, dst])
            if rc != 0:
                problems.append("convert %d exited with %d: %s" % (k, rc, err.strip()[:300]))
            else:
                with open(dst, "rb") as f:
                    outs.append(f.read())
        if len(outs) == 2:
            if outs[0][20:24] == outs[1][20:24]:
                problems.append("two saves drew the same cipher tweak")
            if outs[0] == outs[1]:
                problems.append("two saves produced identical files")
        self.record("convert", "two-saves-differ", problems)

    # -- the strong protection (version 200) ----------------------------------

    def check_strong(self, case):
        """A 103 file converted to the strong protection and back: the independent 103 reader
        refuses the strong file as newer, the CLI reads it to the same fields, and both ways
        back give files the independent reader reads to the original's fields."""
        pw = case["password"]
        data = F.write_case(case)
        src = self.put("strong-%s-in.vft" % case["name"], data)
        strong = self.path("strong-%s.vft" % case["name"])
        problems = []
        for path in (strong,):
            if os.path.exists(path):
                os.remove(path)
        rc, _, err = self.run(["convert", src, strong, "--encrypt", "--cipher", "strong"] + self.pw_args(pw))
        if rc != 0:
            self.record("strong", case["name"], ["convert to strong exited %d: %s" % (rc, err.strip()[:300])])
            return None
        with open(strong, "rb") as f:
            sealed = f.read()
        try:
            V.read_vft(sealed, pw)
            problems.append("the 103 reader read a strong file")
        except V.VftError as e:
            if e.message != V.MSG_VERSION:
                problems.append("the 103 reader refused it with %r, not as newer" % e.message)
        ref = V.read_vft(data, pw)
        # Every save empties defdirectory, as a 103 save does.
        ref["param"] = dict(ref["param"], defdirectory="")
        got, _ = self.info_json(strong, pw, problems=problems)
        if got is not None:
            for part, kinds in (("param", F.PARAM_JSON_KINDS), ("raw", V.RAW_KINDS)):
                diffs = []
                F.compare(ref[part], got.get(part), kinds, part, diffs)
                problems += ["strong file: " + d for d in diffs]
            if got.get("header", {}).get("version") != 200:
                problems.append("info shows header %r" % got.get("header"))
        for label, extra, enc in (("compatible", ["--cipher", "compatible"], 1), ("plain", ["--plain"], 0)):
            back = self.path("strong-%s-%s.vft" % (case["name"], label))
            if os.path.exists(back):
                os.remove(back)
            rc, _, err = self.run(["convert", strong, back] + extra + self.pw_args(pw))
            if rc != 0:
                problems.append("convert back to %s exited %d: %s" % (label, rc, err.strip()[:300]))
                continue
            with open(back, "rb") as f:
                problems += ["back to %s: %s" % (label, d)
                             for d in self.compare_converted(data, pw, f.read(), enc, pw if enc else None)]
        self.record("strong", case["name"], problems)
        return sealed

    def check_strong_refusals(self, sealed, pw):
        msg = "Wrong password, or the file was changed after it was saved."
        flipped = bytearray(sealed)
        flipped[len(sealed) // 2] ^= 0x10
        header_flipped = bytearray(sealed)
        header_flipped[40] ^= 0x01          # a byte of the salt
        tag_flipped = bytearray(sealed)
        tag_flipped[-1] ^= 0x80
        for name, data, password, message in (
                ("strong-wrong-password", sealed, pw + "x", msg),
                ("strong-flipped-payload", bytes(flipped), pw, msg),
                ("strong-flipped-salt", bytes(header_flipped), pw, msg),
                ("strong-flipped-tag", bytes(tag_flipped), pw, msg),
                ("strong-truncated", sealed[:-1], pw, "File Size Error."),
                ("strong-appended", sealed + b"\0", pw, "File Size Error.")):
            path = self.put("bad-%s.vft" % name, data)
            rc, out, err = self.run(["info", path, "--json"] + self.pw_args(password))
            problems = []
            if rc == 0 or rc >= 128 or rc < 0:
                problems.append("exit status %d" % rc)
            if out:
                problems.append("standard output not empty: %r" % out[:120])
            if message not in err:
                problems.append("stderr lacks %r; got %r" % (message, err[:300]))
            self.record("refuse-strong", name, problems)

    # -- refusals ------------------------------------------------------------

    def check_refusal(self, name, data, password, message, command="info"):
        path = self.put("bad-%s.vft" % name, data)
        if command == "info":
            args = ["info", path, "--json"] + self.pw_args(password)
        else:
            dst = self.path("bad-%s-out.vft" % name)
            if os.path.exists(dst):
                os.remove(dst)
            args = ["convert", path, dst] + self.pw_args(password)
        rc, out, err = self.run(args)
        problems = []
        if rc == 0:
            problems.append("accepted (exit 0); stdout starts %r" % out[:120])
        elif rc < 0:
            problems.append("killed by signal %d" % -rc)
        elif rc >= 128:
            problems.append("exit status %d looks like a crash" % rc)
        if message is not None and not says_about(path, message, err):
            problems.append("stderr lacks %r; got %r" % (message, err[:300]))
        if message is None and not err.strip():
            problems.append("refused without any message")
        if command == "convert" and os.path.exists(dst):
            problems.append("a refused convert left an output file")
        self.record("refuse-" + command, name, problems)


def run_selftest(runner):
    """The Python side's own checks, each counted as a case."""
    suite = unittest.defaultTestLoader.loadTestsFromModule(selftest)
    ids = []

    def walk(s):
        for t in s:
            if isinstance(t, unittest.TestSuite):
                walk(t)
            else:
                ids.append(t.id())
    walk(suite)     # before running: a run releases its tests
    result = unittest.TestResult()
    suite.run(result)
    bad = {}
    for test, tb in result.failures + result.errors:
        test = getattr(test, "test_case", test)      # a failed subTest
        bad.setdefault(test.id(), []).append(tb.strip().splitlines()[-1])
    for tid in ids:
        runner.record("selftest", tid.split(".", 1)[1], bad.get(tid, []))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("cli")
    ap.add_argument("--quick", action="store_true")
    ap.add_argument("--keep")
    ap.add_argument("--valgrind", action="store_true")
    args = ap.parse_args()

    if args.keep:
        os.makedirs(args.keep, exist_ok=True)
        work = args.keep
        tmp = None
    else:
        tmp = tempfile.TemporaryDirectory(prefix="vft-interop-")
        work = tmp.name
    r = Runner(os.path.abspath(args.cli), work, args.valgrind)

    run_selftest(r)
    if not (os.path.isfile(r.cli) and os.access(r.cli, os.X_OK)):
        r.record("cli", "present", ["no executable at %s" % r.cli])
        print("%d passed, %d failed" % (r.passed, r.failed))
        return 1

    all_cases = F.cases(with_big=not args.quick)
    for case in all_cases:
        r.check_info(case)

    by_name = {c["name"]: c for c in all_cases}
    conv = [
        # name, source case, extra arguments, expected encryption, output password
        ("plain-keeps-plain", "v103-plain-full", [], 0, None),
        ("enc-keeps-password", "v103-enc-euro-dyn", ["--password", "pé€ss"], 1, "pé€ss"),
        ("v102-enc-to-plain", "v102-enc-umlaut-pw",
         ["--password", "Kürbis-Überraschung-9", "--plain"], 0, None),
        ("v101-plain-to-enc", "v101-plain",
         ["--encrypt", "--new-password", "Neues-Paßwort-€-2"], 1, "Neues-Paßwort-€-2"),
        ("v101-enc-keeps", "v101-enc-1char-pw", ["--password", "a"], 1, "a"),
        ("enc-new-password", "v103-enc-longpw-empty",
         ["--password", "Sehr-geheimes-Passwort-2024", "--encrypt", "--new-password", "ÄÖÜäöüß€"],
         1, "ÄÖÜäöüß€"),
        ("flag2-rules", "v103-rules-flag2", [], 0, None),
        ("long-comment-password-255", "v103-comment-over-64k-password-255",
         ["--password", F.long_text(255, "Lang!Passwort#")], 1, F.long_text(255, "Lang!Passwort#")),
        ("v102-maxcolors40", "v102-plain-maxcolors40", [], 0, None),
        ("narrow-comment", "v103-narrow-comment", [], 0, None),
        ("unterminated-texts", "v103-unterminated-texts", [], 0, None),
    ]
    for name, src, extra, enc, pw in conv:
        r.check_convert(name, by_name[src], extra, enc, pw)
    r.check_convert("slots-out-of-range-dyn", by_name["v103-slots-out-of-range-dyn"], [],
                    0, None, may_refuse=True)
    r.check_convert("env-password", by_name["v102-enc-umlaut-pw"], [], 1,
                    "Kürbis-Überraschung-9", env_password="Kürbis-Überraschung-9")
    r.check_convert_refusals()
    r.check_catch_block()
    sealed = r.check_strong(by_name["v103-enc-euro-dyn"])
    r.check_strong(by_name["v103-enc-longpw-empty"])
    if sealed is not None:
        r.check_strong_refusals(sealed, by_name["v103-enc-euro-dyn"]["password"])

    for name, data, pw, msg in F.hostile_files():
        r.check_refusal(name, data, pw, msg)
    enc_case = by_name["v103-enc-euro-dyn"]
    enc_data = F.write_case(enc_case)
    r.check_refusal("wrong-password", enc_data, "pé€sS", "WRONG PASSWORD")
    r.check_refusal("wrong-password-prefix", enc_data, "pé€", "WRONG PASSWORD")
    r.check_refusal("no-password", enc_data, None, None)
    r.check_refusal("wrong-password", enc_data, "pe€ss", "WRONG PASSWORD", command="convert")
    for name, data, pw, msg in F.hostile_files():
        if name in ("nslots-2^31-1", "checksum-flipped-byte", "cut-raw-at-block", "version-104"):
            r.check_refusal(name, data, pw, msg, command="convert")

    print("%d passed, %d failed" % (r.passed, r.failed))
    if tmp:
        tmp.cleanup()
    return 0 if r.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
