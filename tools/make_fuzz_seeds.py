#!/usr/bin/python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/.

The seeds are the fixtures the unit tests already use (the property lists, JSON texts, URLs,
dates, cookie lines and tilt samples of platform/*/tests), written as files, plus a few
pictures and sounds in each format the loaders take. Only Python's standard library is used,
so every run writes the same bytes. Run from anywhere:
    /usr/bin/python3 tools/make_fuzz_seeds.py
The output is committed; the build does not run this.
"""

import datetime
import os
import plistlib
import shutil
import struct
import sys
import wave
import zlib

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
CORPUS = os.path.join(ROOT, "fuzz", "corpus")


def write(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def sample_value():
    return {
        "yes": True, "no": False, "zero": 0, "small": 200, "medium": 70000,
        "large": 1 << 40, "negative": -5, "min": -(1 << 63), "max": (1 << 63) - 1,
        "real": 0.1, "huge": -1.5e300, "ascii": "plain <&> text", "empty": "",
        "accents": "h\u00e9llo w\u00f6rld", "emoji": "car \U0001F697 burger \U0001F354",
        "data": bytes(range(256)), "noData": b"",
        "epoch": datetime.datetime(1970, 1, 1), "later": datetime.datetime(2033, 5, 18, 3, 33, 20),
        "emptyList": [], "emptyDict": {}, "cl\u00e9 \u00e9": "non-ASCII key",
        "nested": [1, "two", [3.5, {"deep": True}], {"list": [datetime.datetime(1970, 1, 2)]}],
    }


def plists():
    settings = {"Level": 1, "Sound": True, "Volume": 0.75, "Neutral": [0.0, 0.1, -0.98],
                "Scores": [{"score": 2047, "crc": "1a2b3c4d", "date": datetime.datetime(2024, 1, 2)}]}
    for fmt, target in ((plistlib.FMT_BINARY, "plist_binary"), (plistlib.FMT_XML, "plist_xml")):
        write(target, "sample", plistlib.dumps(sample_value(), fmt=fmt, sort_keys=True))
        write(target, "settings", plistlib.dumps(settings, fmt=fmt, sort_keys=True))
        write(target, "scalar", plistlib.dumps("alone", fmt=fmt))
        write(target, "list", plistlib.dumps([1, 2.5, "x", b"\x00\xff", [], {}], fmt=fmt))
    copy("plist_xml", os.path.join(ROOT, "assets", "Info.plist"))
    write("plist_xml", "fixture",
          '<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict>\n'
          "  <key>CFBundleVersion</key><string>1.0.3</string>\n"
          "  <key>date</key><date>2020-05-06T07:08:09Z</date>\n"
          "  <key>data</key><data>\n  AAEC\n  /w==\n  </data>\n"
          "  <key>list</key><array><integer>-42</integer><real>2.5</real><true/><false/>"
          "<array/><dict/></array>\n</dict></plist>\n")
    write("plist_text", "settings",
          "// the announcement settings, edited by hand\n{\n"
          "  name = Movuroute;   /* unquoted */\n"
          '  "quoted key" = "tab\\there \\"quoted\\" \\U00e9\\u30e2 \\101\\n";\n'
          "  single = 'it\\'s';\n"
          "  path = /usr/share/movu-route_1.0:$x;\n"
          "  number = 42;\n"
          '  list = (a, "b c", (), {}, <0a0B ff>, );\n'
          '  pair = "\\UD83D\\UDE97";\n'
          '  raw = "caf\u00e9";\n}\n')
    write("plist_text", "strings", '"Hello" = "Bonjour";\nOK;\n/* end */')
    write("plist_text", "array", "(1, 2)")
    write("plist_text", "utf16be", b"\xfe\xff\x00(\x00\"\x00\xe9\x00\"\x00)")
    write("plist_text", "utf16le", b"\xff\xfe(\x00\"\x00\xe9\x00\"\x00)\x00")


def json_texts():
    write("json", "object", '{"a":[1,2.5,true,null],"b":{}}')
    write("json", "escapes", '["<\\/script><script>alert(1)<\\/script>","line\\u2028sep\\u2029end","\\u0001\\u007f"]')
    write("json", "numbers", '{"a":[1,2.5e3,-0,true,false,null,"s\\u00e9\\ud83d\\ude97"],"b":{"c":"\\/"}}')
    write("json", "fragment", '"a\\/b"')
    write("json", "announcements",
          '{"announces":[{"id":"a1","title":"New level","message":"Try it",'
          '"buttons":["Later","Open"],"url":"movuroute://level?id=2","image":"http://127.0.0.1/b.png"}]}')


def websafe_base64(text):
    import base64
    return base64.urlsafe_b64encode(text.encode("utf-8")).decode("ascii").rstrip("=")


def tokens():
    # The token endpoint's answers, the sign-in library's id token and the stored token cache
    # of the ads SDK's token dispenser tests.
    write("ads_token", "answer", '{"access_token":"tok-1-x","expires_in":3600,"token_type":"Bearer"}')
    write("ads_token", "answer_short", '{"access_token":"ya29.a-_~+/=","expires_in":30.5}')
    write("ads_token", "answer_without_lifespan", '{"access_token":"c-x","expires_in":"7200"}')
    write("ads_token", "id_token",
          websafe_base64('{"alg":"RS256","typ":"JWT"}') + "." +
          websafe_base64('{"iss":"https://accounts.example","sub":"user-7"}') + "." +
          websafe_base64("signature"))
    stored = [{"user": {"issuer": "https://accounts.example", "userID": "user-7",
                        "applicationID": "client-7.apps"},
               "entry": {"token": "tok-1-x", "lastAccess": datetime.datetime(2023, 11, 14, 22, 13, 20),
                         "expiration": datetime.datetime(2023, 11, 14, 23, 13, 20),
                         "lifespanInSeconds": 3600.0}},
              {"user": {"issuer": "https://accounts.example", "userID": "short"},
               "entry": {"token": "short-x", "lastAccess": datetime.datetime(2023, 11, 14),
                         "expiration": datetime.datetime(2023, 11, 15), "lifespanInSeconds": 10}}]
    write("ads_token", "cache_binary", plistlib.dumps(stored, fmt=plistlib.FMT_BINARY))
    write("ads_token", "cache_xml", plistlib.dumps(stored, fmt=plistlib.FMT_XML))
    write("ads_token", "cache_json",
          '[{"user":{"issuer":"i","userID":"u"},"entry":{"token":"t","lastAccess":1,'
          '"expiration":2,"lifespanInSeconds":60}}]')


def urls():
    for i, text in enumerate([
            "ftp://jo%40e:p%3Ass@files.example.com:21/pub",
            "http://me:pw@[fe80::1]:8080/p",
            "http://h/a//b%20c/d.tar.gz/",
            "file:///safe/evil%00.png",
            "mailto:someone@example.com",
            "http://h/?a=1&b=x%20y&flag&c=%E2%82%AC&bad=%FF&&plus=a+b",
            "http://a/b/c/d;p?q\n../../g?y#s",
            "http://h/api?x=1#f\n#g",
            "movuroute://level?url=http%3A%2F%2F127.0.0.1%3A8080%2Fl.dat",
            "https://www.example.com:443/a/./b/../c?q=%7e#frag"]):
        write("url", "url%02d" % i, text)


def dates():
    for i, text in enumerate([
            "Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT",
            "Sun Nov  6 08:49:37 1994", "sun, 06 nov 1994 08:49:37 +0100",
            "Sun, 06 Nov 1994 08:49:37 GMT+01:00", "Sun, 06 Nov 1994 08:49:37 PST",
            "  Thu, 01 Jan 1970 00:00:00 UT  ", "Fri, 31 Dec 9999 23:59:59 Z"]):
        write("http_date", "date%02d" % i, text)


def content_ranges():
    for i, text in enumerate(["bytes 0-499/1234", "  Bytes\t500-1233/1234 ", "bytes 7-7/*",
                              "bytes */1234", "bytes 0-18446744073709551614/18446744073709551615"]):
        write("net_content_range", "range%02d" % i, text)


def cookies():
    write("cookies", "jar",
          "# Netscape HTTP Cookie File\n"
          ".example.com\tTRUE\t/\tFALSE\t4102444800\tsession\tabc123\n"
          "#HttpOnly_www.example.com\tFALSE\t/a\tTRUE\t4102444800\tsecret\tx=y\r\n"
          "localhost\tFALSE\t/\tFALSE\t4102444800\tempty\t\n"
          "127.0.0.1\tFALSE\t/path\tFALSE\t4102444800\tlast\n")


def tilts():
    write("tilt", "sequence", "# x y z\n0.1 0 -1\n\n0.2 0.1 -0.9 # second\n")
    write("tilt", "timed", "0 0 0 -1\n1.5 0.3 0 -1\n")
    write("tilt", "const", "const:0.6")
    write("tilt", "sine", "sine:0.5:2")


def copy(target, source):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    shutil.copy(source, os.path.join(folder, os.path.basename(source)))


def interfaces():
    write("interface", "screen",
          '{"frame": [0, 0, 320, 480], "backgroundColor": [0, 0, 0.5], "subviews": [\n'
          ' {"class": "Label", "outlet": "titleLabel", "frame": [10, 10, 300, 30], "text": "Hello",'
          ' "textAlignment": "center", "fontSize": 24, "bold": true},\n'
          ' {"class": "Button", "outlet": "okBtn", "frame": [10, 60, 100, 40], "tag": 4,'
          ' "title": "OK", "titles": {"highlighted": "OK!"}, "action": "onOk"},\n'
          ' {"class": "Switch", "frame": [10, 120, 79, 27], "on": true, "action": "onToggle"},\n'
          ' {"class": "TextView", "frame": [0, 200, 320, 100], "text": "info", "editable": false},\n'
          ' {"class": "Toolbar", "frame": [0, 436, 320, 44],'
          ' "items": [{"system": "flexibleSpace"}, {"system": "done", "action": "onOk"}]}]}\n')


def announcements():
    rows = [["HPVe", "Am1"], ["HVSi", "320", "50.5"], ["HCIt", "3600", "120x"], ["HFUr", "img/"],
            ["Fi", "b1", "b1.png", "1A2B3C4D"], ["UB", "0", "0", "b1", "go"],
            ["UI", "100", "5", "b1"], ["AU", "go", "http://example.invalid/a"],
            ["AS", "menu", "Pick", [["One", "go"]]], ["SetP", "durezEnable", "1"],
            ["PUAd", "", "7", "0", "T", "M", []], ["Zzzz", "ignored"]]
    write("announce_list", "every_row.xml", plistlib.dumps(rows, fmt=plistlib.FMT_XML))
    write("announce_list", "every_row.bin", plistlib.dumps(rows, fmt=plistlib.FMT_BINARY))
    popup = [["HPVe", "Am1"], ["PUAd", "", "12", "4102444800", "News", "A new game!",
                                [["Later", ""], ["Open", "movuroute://app/startTitle"]]]]
    write("announce_list", "popup.xml", plistlib.dumps(popup, fmt=plistlib.FMT_XML))
    write("announce_list", "text", '(("HPVe", "Am1"), ("HVSi", "320", "50"), ("UB", "10", "5", "btn", "site"))')


def level_downloads():
    data = plistlib.dumps({"rows": [[0, 1, 2], [3, 4]], "speed": "3"}, fmt=plistlib.FMT_XML)
    dh = zlib.crc32(data, zlib.crc32(b"-")) & 0xFFFFFFFF
    header = '{ lid = "5"; name = "Downloaded"; ds = "%d"; dh = "%d"; flags = "0"; }\n' % (len(data), dh)
    write("level_download", "response", header.encode() + data)
    write("level_download", "data_only", b"=" + data)
    write("level_download", "query", "?lid=12&dh=-5&tk=9000000000")
    write("level_download", "query_odd", "?lid&dh=1=2&&tk=%zz&lid=4&dh=%C3%A9&tk=3")


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(width, height, color_type, depth, rows, extra=b""):
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n"
            + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, color_type, 0, 0, 0))
            + extra + png_chunk(b"IDAT", zlib.compress(raw)) + png_chunk(b"IEND", b""))


def pictures():
    for name in ("circle.png", "icon_scores.png", "hamburger.png"):
        copy("png", os.path.join(ROOT, "assets", name))
    write("png", "gray8", png(4, 3, 0, 8, [bytes([x * 60 + y for x in range(4)]) for y in range(3)]))
    write("png", "gray_alpha", png(2, 2, 4, 8, [b"\x10\xff\x80\x00", b"\xff\x40\x00\x20"]))
    write("png", "rgb16", png(2, 1, 2, 16, [bytes(range(12))]))
    write("png", "palette_trns", png(3, 1, 3, 8, [b"\x00\x01\x02"],
                                     png_chunk(b"PLTE", b"\xff\x00\x00\x00\xff\x00\x00\x00\xff")
                                     + png_chunk(b"tRNS", b"\x80\xff")))
    write("png", "gray1", png(8, 1, 0, 1, [b"\xa5"]))


def sounds():
    copy("sound", os.path.join(ROOT, "assets", "bom1s.wav"))
    folder = os.path.join(CORPUS, "sound")
    for name, channels, width in (("mono8.wav", 1, 1), ("stereo16.wav", 2, 2), ("mono24.wav", 1, 3)):
        with wave.open(os.path.join(folder, name), "wb") as w:
            w.setnchannels(channels)
            w.setsampwidth(width)
            w.setframerate(22050)
            w.writeframes(bytes((i * 37) & 0xFF for i in range(64 * channels * width)))
    # AIFF: big-endian 16-bit, the other byte order the loader must notice.
    frames = b"".join(struct.pack(">h", (i * 517) % 30000 - 15000) for i in range(48))
    ssnd = struct.pack(">II", 0, 0) + frames
    rate = b"\x40\x0d\xac\x44" + b"\x00" * 6  # 22050 as an 80-bit extended number
    comm = struct.pack(">hIh", 1, 48, 16) + rate
    body = b"AIFF" + b"COMM" + struct.pack(">I", len(comm)) + comm + b"SSND" + struct.pack(">I", len(ssnd)) + ssnd
    write("sound", "mono16.aiff", b"FORM" + struct.pack(">I", len(body)) + body)
    # Sun/NeXT .au: 8-bit u-law, a compressed format that decodes to 16-bit samples.
    au = struct.pack(">4sIIIII", b".snd", 24, 32, 1, 8000, 1) + bytes(range(0, 256, 8))
    write("sound", "ulaw.au", au)


def video_headers():
    # A type byte (0 VP8, 1 VP9, 2 Theora), then the packet: key frames of the sizes the
    # player's tests use, a VP8 inter frame, a VP9 superframe and Theora's first header.
    def vp8(key, width, height):
        return bytes([0x10 if key else 0x11, 0x02, 0x00, 0x9d, 0x01, 0x2a]) + \
            struct.pack("<HH", width, height) + bytes(8)

    def vp9_key(width, height):
        bits = "10" + "00" + "0" + "0" + "1" + "0" + format(0x498342, "024b") + "001" + "0"
        bits += format(width - 1, "016b") + format(height - 1, "016b")
        bits += "0" * (-len(bits) % 8)
        return bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))

    write("video_picture_size", "vp8_key", b"\x00" + vp8(True, 16000, 16000))
    write("video_picture_size", "vp8_inter", b"\x00" + vp8(False, 160, 90))
    write("video_picture_size", "vp9_key", b"\x01" + vp9_key(160, 90))
    hidden, shown = vp9_key(8000, 100), vp9_key(320, 240)
    marker = bytes([0xc1])
    write("video_picture_size", "vp9_superframe", b"\x01" + hidden + shown + marker +
          bytes([len(hidden), len(shown)]) + marker)
    theora = b"\x80theora\x03\x02\x01" + struct.pack(">HH", 10, 6) + bytes(28)
    write("video_picture_size", "theora_identification", b"\x02" + theora)


TARGETS = ("plist_binary", "plist_xml", "plist_text", "json", "url", "http_date", "cookies",
           "tilt", "interface", "png", "sound", "announce_list", "level_download", "ads_token",
           "video_picture_size", "net_content_range")


def main():
    # Only the folders written here: other targets keep seeds of their own.
    for target in TARGETS:
        shutil.rmtree(os.path.join(CORPUS, target), ignore_errors=True)
    plists()
    json_texts()
    tokens()
    urls()
    dates()
    content_ranges()
    cookies()
    tilts()
    interfaces()
    announcements()
    level_downloads()
    pictures()
    sounds()
    video_headers()
    return 0


if __name__ == "__main__":
    sys.exit(main())
