import os
import re
import unittest

from standin_support import (make_copy, parse_psf, png_info, psf_value, temp_dir, trp_entries)


class MakeCopyTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dest = os.path.join(temp_dir("copy"), "NPQR47213")
        cls.printed = make_copy(cls.dest)

    def read(self, *parts):
        with open(os.path.join(self.dest, *parts), "rb") as f:
            return f.read()

    def test_prints_the_folder_and_writes_what_the_copy_check_reads(self):
        self.assertEqual(self.printed, self.dest + "\n")
        for name in ("PARAM.SFO", "USRDIR/EBOOT.BIN", "ICON0.PNG", "PIC1.PNG", "TROPDIR/NPWR04721_00/TROPHY.TRP"):
            self.assertTrue(os.path.isfile(os.path.join(self.dest, name)), name)

    def test_param_sfo_is_a_well_formed_binary_container(self):
        data = self.read("PARAM.SFO")
        header, entries = parse_psf(data)
        values = {e[0]: psf_value(e) for e in entries}
        self.assertEqual(values["TITLE_ID"], "NPQR47213")
        self.assertEqual(values["TITLE"], "Vesperun")
        self.assertEqual(values["APP_VER"], "01.00")
        self.assertEqual(values["VERSION"], "01.00")
        self.assertEqual(header["version"], 0x101)
        # written the way the launcher writes one: keys sorted, key table padded to 4,
        # values back to back in slots of their reserved size
        keys = [e[0].encode() for e in entries]
        self.assertEqual(keys, sorted(keys))
        self.assertEqual(header["key_start"], 20 + 16 * header["count"])
        self.assertEqual((header["data_start"] - header["key_start"]) % 4, 0)
        offset = 0
        for key, fmt, raw, size, _, val_off in entries:
            self.assertIn(fmt, (0x0204, 0x0404, 0x0004), key)
            self.assertLessEqual(len(raw), size, key)
            self.assertEqual(val_off, offset, key)
            offset += size
            if fmt == 0x0204:
                self.assertTrue(raw.endswith(b"\0"), key)
        self.assertEqual(len(data), header["data_start"] + offset)

    def test_pictures_are_pngs_of_the_expected_sizes(self):
        for name, size, limit in (("ICON0.PNG", (320, 176), 64 << 10), ("PIC1.PNG", (1920, 1080), 64 << 10)):
            data = self.read(name)
            w, h, colour, raw = png_info(data)
            self.assertEqual((w, h), size, name)
            self.assertEqual(len(raw), h * (1 + 3 * w), name)  # RGB, one filter byte per row
            self.assertEqual(colour, 2, name)
            self.assertLess(len(data), limit, name)

    def test_trophy_package_has_texts_and_a_picture_per_trophy(self):
        files = trp_entries(self.read("TROPDIR", "NPWR04721_00", "TROPHY.TRP"))
        for text_file, title_word in (("TROP.SFM", "First Steps"), ("TROP_07.SFM", "Primeiros Passos")):
            text = files[text_file].decode("utf-8")
            self.assertIn("<title-name>Vesperun</title-name>", text)
            self.assertIn(title_word, text)
            ids = [int(m) for m in re.findall(r'<trophy id="(\d+)"', text)]
            self.assertEqual(ids, [0, 1, 2, 3])
        for tid in (0, 1, 2, 3):
            self.assertEqual(png_info(files["TROP%03d.PNG" % tid])[:2], (32, 32))
        self.assertIn('hidden="yes"', files["TROP.SFM"].decode())

    def test_language_archives_give_voice_and_text_lists(self):
        folder = os.path.join(self.dest, "USRDIR", "cache", "psarc")
        names = os.listdir(folder)
        text = sorted(n[:-len("_text.psarc")] for n in names if n.endswith("_text.psarc"))
        voice = sorted(l for l in text if l + ".psarc" in names)
        self.assertEqual(text, ["brazilian", "english", "french", "latino"])
        self.assertEqual(voice, ["brazilian", "english"])
        for name in names:
            self.assertEqual(self.read("USRDIR", "cache", "psarc", name)[:4], b"PSAR")

    def test_same_arguments_give_the_same_bytes(self):
        other = os.path.join(temp_dir("copy"), "again")
        make_copy(other)
        listing = sorted(os.path.relpath(os.path.join(d, f), self.dest)
                         for d, _, fs in os.walk(self.dest) for f in fs)
        self.assertEqual(listing, sorted(os.path.relpath(os.path.join(d, f), other)
                                         for d, _, fs in os.walk(other) for f in fs))
        for rel in listing:
            with open(os.path.join(other, rel), "rb") as f:
                self.assertEqual(f.read(), self.read(rel), rel)

    def test_title_and_version_options(self):
        dest = temp_dir("disc")
        make_copy(dest, "--title-id", "BCQR47212", "--app-ver", "01.02")
        with open(os.path.join(dest, "PARAM.SFO"), "rb") as f:
            values = {e[0]: psf_value(e) for e in parse_psf(f.read())[1]}
        self.assertEqual((values["TITLE_ID"], values["APP_VER"]), ("BCQR47212", "01.02"))


if __name__ == "__main__":
    unittest.main()
