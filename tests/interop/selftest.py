"""Checks of the Python `.vft` writer and reader against the written layout,
with expected bytes and values typed in here rather than taken from vftlib.

Run: python3 tests/interop/selftest.py
"""

import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import fixtures as F  # noqa: E402
import vftlib as V  # noqa: E402

K = 271828459


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


class ParamLayoutTest(unittest.TestCase):
    # (offset in the version 103 block, format, parameter) from the layout table
    SPOTS = [
        (4, "i", "imeasurs"), (8, "i", "imeassav"), (32, "i", "nflashx"),
        (40, "i", "njump"), (48, "i", "iseptime"), (52, "f", "ftimemax"),
        (72, "i", "idynmode"), (120, "I", "ucolcirc"), (136, "d", "scale"),
        (160, "i", "ilegsteps"), (172, "B", "blegflg"), (173, "B", "banonym"),
        (175, "B", "bflshprt"), (176, "d", "dreactime"), (204, "d", "proc_freq"),
        (212, "i", "ncrcol"), (224, "I", "ucolfoc"), (232, "d", "d2pifac"),
        (268, "i", "ifoclinewidth"), (272, "i", "mtimcirc"), (304, "i", "isphere"),
        (328, "f", "crsused"), (376, "d", "dlymax"), (392, "f", "fsecure"),
        (396, "f", "fdycrsmax"), (420, "f", "fdynjump"), (424, "i", "icolset"),
        (428, "I", "ucolflash1"), (440, "I", "ucolflash2"), (472, "i", "iflashwidth4"),
        (476, "q", "reserved476"), (872, "i", "irespjmode"), (876, "i", "infovers"),
        (900, "i", "ipaddrlen"), (1436, "q", "idnumbr"),
    ]

    def test_version_103_values_sit_at_their_offsets(self):
        p = F.base_param()
        block = V.param_block(p, 103)
        for off, fmt, name in self.SPOTS:
            with self.subTest(name=name):
                self.assertEqual(block[off:off + struct.calcsize("<" + fmt)],
                                 struct.pack("<" + fmt, p[name]))
        self.assertEqual(block[216:224], struct.pack("<ii", 50, 10))
        for off, count in ((484, 5), (528, 5), (552, 3), (568, 5), (612, 256)):
            self.assertEqual(block[off:off + 4], struct.pack("<i", count))
        self.assertEqual(block[880:880 + 12], b"10.200.30.4\0")
        self.assertEqual(block[924:924 + 18], "Jörg Müller-Ñandú".encode("cp1252") + b"\0")
        self.assertEqual(block[1444:1444 + 5], b"Blink")
        self.assertEqual(block[1484:1487], b"C:\\")

    def test_fixed_part_and_comment_per_version(self):
        for version, fixed in ((103, 1740), (102, 1676), (101, 1640)):
            with self.subTest(version=version):
                block = V.param_block(F.base_param(comment=""), version)
                self.assertEqual(len(block), fixed + 4)
                self.assertEqual(block[fixed:], b"\xff\xfe\xff\x00")
        # version 101 has neither njump nor idynmode: dyntidf follows nscan
        b101 = V.param_block(F.base_param(), 101)
        self.assertEqual(b101[36:44], struct.pack("<ii", 9, -800))
        self.assertEqual(b101[64:72], struct.pack("<ii", 1, 0))  # iautomode, iautogrid
        self.assertEqual(len(b101) - len(V.param_block(F.base_param(), 102)), -36)

    def test_raw_block_size_per_version(self):
        n, m = 3, 5
        raw = F.make_raw(n, m)
        common = 32 + 20 + 4 * n + 4 + 2 * n + 16 + 16 + 16 + 28 + 28 + 8 + 164
        sizes = {103: common + 12 + 4 * n + 56 * n + 20 * m + 44,
                 101: common + 52 * n + 20 * m}
        for version, size in sizes.items():
            with self.subTest(version=version):
                self.assertEqual(len(V.raw_block(raw, version)), size + 12)
                self.assertEqual(len(V.raw_block(raw, version, ctime_form="bare")), size + 4)
        self.assertEqual(V.raw_block(raw, 103)[-12:], struct.pack("<Iq", 0x8000000A, 1412505296))

    def test_header_padding_and_checksum(self):
        data = F.write_case(F.cases(False)[0])
        length, version, enc, csum = struct.unpack_from("<qiiI", data)
        self.assertEqual(len(data), length + 24)
        self.assertEqual(length % 256, 0)
        self.assertEqual((version, enc), (103, 0))
        self.assertEqual(csum, sum(data[24:]) % 2**32)


class ArchiveStringTest(unittest.TestCase):
    TABLE = [
        ("", True, b"\xff\xfe\xff\x00"),
        ("ab", True, b"\xff\xfe\xff\x02a\0b\0"),
        ("\U0001D11E", True, b"\xff\xfe\xff\x02\x34\xd8\x1e\xdd"),
        ("x" * 255, True, b"\xff\xfe\xff\xff\xff\x00" + b"x\0" * 255),
        ("x" * 0xFFFE, True, b"\xff\xfe\xff\xff\xff\xff\xfe\xff\x00\x00" + b"x\0" * 0xFFFE),
        ("é€", False, b"\x02\xe9\x80"),
        ("y" * 300, False, b"\xff\x2c\x01" + b"y" * 300),
    ]

    def test_encodings_and_read_back(self):
        for text, wide, encoded in self.TABLE:
            with self.subTest(text=text[:5], n=len(text), wide=wide):
                self.assertEqual(V.archive_string(text, wide), encoded)
                inp = V._In(encoded + b"tail")
                self.assertEqual(V.read_archive_string(inp), text)
                self.assertEqual(inp.data[inp.pos:], b"tail")

    def test_narrow_with_32_bit_length(self):
        encoded = b"\xff\xff\xff" + struct.pack("<I", 3) + b"abc"
        self.assertEqual(V.read_archive_string(V._In(encoded)), "abc")


class CipherTest(unittest.TestCase):
    def test_derive_key(self):
        v0 = int.from_bytes(b"ABCDEFGH", "big")
        v1 = int.from_bytes(b"IJKLMNOP", "big")
        table = [
            (b"", K),
            (b"A", K + 65),
            (b"\xe9", K + 0xE9),                       # bytes count unsigned
            (b"ABCDEFGHI", K + v0 + 3 * 0x49),
            (b"ABCDEFGHIJKLMNOPQ", (K + v0 + 3 * v1 + 2 * 0x51) % 2**64),
            (b"\xff" * 24, (K + 6 * (2**64 - 1)) % 2**64),
        ]
        for pw, key in table:
            with self.subTest(pw=pw):
                self.assertEqual(V.derive_key(pw), key)

    def test_round_trip_tail_and_tweak(self):
        plain = bytes(range(256)) * 3 + b"tail-left-alone"
        c1 = V.encipher(plain, b"secret", 12345)
        self.assertEqual(V.decipher(c1, b"secret", 12345), plain)
        self.assertEqual(c1[768:], plain[768:])
        c2 = V.encipher(plain, b"secret", 12346)
        for b in range(3):
            self.assertNotEqual(c1[256 * b:256 * b + 256], c2[256 * b:256 * b + 256])
            self.assertNotEqual(c1[256 * b:256 * b + 256], plain[256 * b:256 * b + 256])
        # the same plain block twice must not give the same cipher block
        self.assertNotEqual(V.encipher(bytes(512), b"k", 0)[:256],
                            V.encipher(bytes(512), b"k", 0)[256:])

    def test_passwords_differing_after_eighth_character(self):
        a, b = b"12345678-abc", b"12345678-abd"
        self.assertNotEqual(V.derive_key(a), V.derive_key(b))
        self.assertNotEqual(V.encipher(bytes(256), a, 0), V.encipher(bytes(256), b, 0))

    def test_password_check(self):
        pw = "pé€ss".encode("cp1252")
        block = V.encipher(pw + b"\0" + bytes(range(250)), pw, 0xDEADBEEF)
        for attempt, ok in ((pw, True), (pw[:3], False), (pw + b"x", False),
                            (b"pess", False)):
            with self.subTest(attempt=attempt):
                self.assertEqual(V.password_matches(block, attempt, 0xDEADBEEF), ok)


class RoundTripTest(unittest.TestCase):
    def assertSame(self, want, got, kinds, path):
        diffs = []
        F.compare(want, got, kinds, path, diffs)
        self.assertEqual(diffs, [])

    def test_version_103_reads_back_as_written(self):
        for pw in (None, "Sehr-geheimes-Passwort-€"):
            with self.subTest(pw=pw):
                p = F.base_param(idynmode=1, irespjmode=0)
                r = F.make_raw(6, 12, ffixhor=33.3, ffixver=0.5)
                got = V.read_vft(V.write_vft(p, r, 103, pw is not None, pw, seed=5), pw)
                self.assertSame(p, got["param"], F.PARAM_JSON_KINDS, "param")
                self.assertSame(r, got["raw"], V.RAW_KINDS, "raw")
                self.assertEqual(got["param"]["reserved476"], p["reserved476"])
                self.assertEqual(got["warnings"], [])
                if pw:
                    self.assertTrue(got["password_block"].startswith(pw.encode("cp1252") + b"\0"))

    def test_version_102_defaults(self):
        p = F.base_param(idynmode=1, irespjmode=0)
        got = V.read_vft(V.write_vft(p, F.make_raw(2, 4), 102))["param"]
        want = {"ifoclinewidth": 1, "icolset": 0,
                "ucolflash1": 0xFFFFFF, "ucolbackg1": 0, "iflashwidth1": 1,
                "ucolflash2": 0x00FFFF, "ucolbackg2": 0xFF0000, "iflashwidth2": 2,
                "ucolflash3": 0xFFFFFF, "ucolbackg3": 0, "iflashwidth3": 1,
                "ucolflash4": 0xFFFFFF, "ucolbackg4": 0, "iflashwidth4": 1,
                "reserved476": 0, "njump": 12345, "fdynbrmin": f32(0.05)}
        self.assertEqual({k: got[k] for k in want}, want)

    def test_version_101_defaults(self):
        p = F.base_param(irespjmode=0)
        r = F.make_raw(3, 6)
        got = V.read_vft(V.write_vft(p, r, 101))
        par, raw = got["param"], got["raw"]
        want_par = {"njump": 0, "idynmode": 0, "fdycrsmax": f32(0.2), "fdycrsmin": f32(0.002),
                    "fdynbrmin": f32(0.3), "lfldytime": 1200, "idynupd": 50,
                    "fldynnorm": 0.0, "fdynjump": 0.25, "ifoclinewidth": 1,
                    "irespjmode": 1, "dyntidf": -800, "iautogrid": 0}
        self.assertEqual({k: par[k] for k in want_par}, want_par)
        want_raw = {"ncols": 0, "nrows": 0, "nrtsum": 3, "promptslot": [0, 1, 2],
                    "promptrep": [0, 0, 0], "drtref": r["davgrt"], "dpromptrt": 0.0,
                    "dcentredly": 0.0, "irampms": 0, "irampstep": 0, "frampgrow": 0.0,
                    "frampbright": 0.0, "fnormused": 0.0, "imaxdly": 9999,
                    "rcscreen": [-1920, -8, 2559, 1439]}
        self.assertEqual({k: raw[k] for k in want_raw}, want_raw)
        self.assertEqual([f["fdurms"] for f in raw["flashes"]], [0.0] * 3)
        self.assertEqual([f["ix"] for f in raw["flashes"]], [0, -7, -14])
        self.assertEqual(raw["responses"][5]["islot"], 2)

    def test_two_saves_differ_but_read_the_same(self):
        c = F.cases(False)[2]
        a, b = F.write_case(c, seed=1), F.write_case(c, seed=2)
        self.assertNotEqual(a, b)
        ra, rb = V.read_vft(a, c["password"]), V.read_vft(b, c["password"])
        self.assertEqual((ra["param"], ra["raw"]), (rb["param"], rb["raw"]))

    def test_byte_sum_beyond_32_bits(self):
        r = F.big_raw(F.BIG_N)
        data = V.write_vft(F.base_param(idynmode=0), r, 103)
        self.assertGreater(sum(data[24:]), 2**32)
        got = V.read_vft(data)["raw"]
        self.assertEqual(got["nslots"], F.BIG_N)
        self.assertEqual(got["ffixhor"], f32(0.001))
        self.assertEqual(got["ffixver"], 100.0)


class LoadRulesTest(unittest.TestCase):
    def load(self, version=103, raw=None, **kw):
        p = F.base_param(**{k: v for k, v in kw.items() if k in V.PARAM_KINDS})
        opts = {k: v for k, v in kw.items() if k not in V.PARAM_KINDS}
        return V.read_vft(V.write_vft(p, raw or F.make_raw(1, 1), version, **opts))

    def test_irespjmode(self):
        for idyn, resp, want in ((0, 0, 1), (0, 5, 1), (1, 0, 0), (1, 1, 1),
                                 (2, 7, 0), (-1, 1, 1), (3, -1, 0)):
            with self.subTest(idynmode=idyn, irespjmode=resp):
                self.assertEqual(self.load(idynmode=idyn, irespjmode=resp)["param"]["irespjmode"], want)
        self.assertEqual(self.load(version=101, idynmode=1, irespjmode=0)["param"]["irespjmode"], 1)

    def test_bool_bytes_and_icolset(self):
        par = self.load(blegflg=0x80, banonym=0xFF, bcommnt=0, bflshprt=2, icolset=9)["param"]
        self.assertEqual([par[k] for k in ("blegflg", "banonym", "bcommnt", "bflshprt")],
                         [1, 1, 0, 1])
        self.assertEqual(par["icolset"], 4)
        self.assertEqual(self.load(icolset=4)["param"]["icolset"], 4)
        self.assertEqual(self.load(icolset=-2)["param"]["icolset"], -2)

    def test_fixation_clamps(self):
        for stored, want in ((0.0, f32(0.001)), (-5.0, f32(0.001)), (0.0005, f32(0.001)),
                             (0.002, f32(0.002)), (250.0, 100.0), (100.0, 100.0),
                             (99.5, 99.5)):
            with self.subTest(stored=stored):
                for version in (101, 103):
                    raw = self.load(version, F.make_raw(1, 1, ffixhor=stored, ffixver=stored))["raw"]
                    self.assertEqual((raw["ffixhor"], raw["ffixver"]), (want, want))

    def test_ctime_forms_meet(self):
        for t in (0, 1412505296, -86400, 2**31 - 1):
            with self.subTest(t=t):
                marker = self.load(raw=F.make_raw(1, 1, tmeasured=t))["raw"]["tmeasured"]
                bare = self.load(raw=F.make_raw(1, 1, tmeasured=t), ctime_form="bare")["raw"]["tmeasured"]
                self.assertEqual((marker, bare), (t, t))
        self.assertEqual(self.load(raw=F.make_raw(0, 0, tmeasured=2**40))["raw"]["tmeasured"], 2**40)

    def test_reserved_counts_are_not_trusted(self):
        got = self.load(counts=[0, 1000, -1, 2**31 - 1, 3])
        self.assertEqual(got["param"]["irespjmode"], 0)
        self.assertEqual(got["param"]["usernow"], "Jörg Müller-Ñandú")
        self.assertEqual(got["raw"]["rcscreen"], [-1920, -8, 2559, 1439])

    def test_max_colours_warning(self):
        got = self.load(maxcolors=40)
        self.assertEqual(got["warnings"], ["Max Colors differ: 40 vs. 50 (saved) or\n"
                                           "Max Pens differ: 10 vs 10 (save)\nTaking new values!"])
        self.assertEqual(got["param"]["ncrcol"], 49)
        self.assertEqual(self.load(maxpens=3)["warnings"][0][-39:],
                         "Max Pens differ: 10 vs 3 (save)\nTaking new values!"[-39:])

    def test_unterminated_texts_stay_inside_their_fields(self):
        c = [c for c in F.cases(False) if c["name"] == "v103-unterminated-texts"][0]
        par = V.read_vft(F.write_case(c))["param"]
        self.assertEqual(par["ipaddr"], "123.123.123.123:9999")
        self.assertEqual(par["ipaddrlen"], 11)
        self.assertEqual(len(par["usernow"]), 256)
        self.assertEqual(len(par["blnkvers"]), 40)

    def test_encryption_flag(self):
        c = F.cases(False)[1]
        data = F.write_case(c)
        with self.assertRaises(V.PasswordError):
            V.read_vft(data)
        with self.assertRaises(V.PasswordError) as ctx:
            V.read_vft(data, c["password"][:-1])
        self.assertIn("WRONG PASSWORD", ctx.exception.message)
        self.assertEqual(V.read_vft(data, c["password"])["param"]["comment"], "")
        plain = F.write_case(F.cases(False)[0])
        as_two = F.set_header(plain, enc=2)
        self.assertEqual(V.read_vft(as_two)["param"], V.read_vft(plain)["param"])


class RefusalTest(unittest.TestCase):
    def test_hostile_files(self):
        for name, data, pw, msg in F.hostile_files():
            with self.subTest(name=name):
                with self.assertRaises(V.VftError) as ctx:
                    V.read_vft(data, pw)
                if msg is not None:
                    self.assertEqual(ctx.exception.message, msg)


if __name__ == "__main__":
    unittest.main()
