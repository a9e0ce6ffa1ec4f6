#!/usr/bin/env python3
"""Makes the seed corpus of every fuzz target: fuzz/corpus/TARGET/ beside this script.

Image seeds come from ImageMagick (convert) and, for layouts it does not write, from
hand-made bytes; script, package and compressed-stream seeds from qeltool; the
registry seed from the engine running a small script. The seeds are committed; run
this again (from the repository root, after building qeltool and razivoriz) to make
them afresh:

    python3 fuzz/corpus/make_seeds.py build

Every seed is small (a few KiB at most).
"""
import os
import shutil
import sqlite3
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def target(name):
    folder = os.path.join(HERE, name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    return folder


def write(folder, name, data):
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def convert(*args):
    subprocess.run(["convert", *args], check=True)


def bmp_header(width, height, bits, compression, table, data_size):
    pixels = 14 + 40 + len(table)
    header = b"BM" + struct.pack("<IHHI", pixels + data_size, 0, 0, pixels)
    header += struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, data_size, 2835, 2835,
                          len(table) // 4, 0)
    return header + table


def bmp_seeds(work):
    folder = target("bmp_read")
    src = os.path.join(work, "picture.ppm")
    convert("-size", "8x6", "gradient:red-blue", "-fill", "lime", "-draw", "point 2,2", src)
    for name, args in [
        ("24bit.bmp", ["BMP3:"]),
        ("32bit-alpha.bmp", ["-alpha", "set", "-channel", "A", "-evaluate", "set", "50%", "+channel", "BMP:"]),
        ("4bit.bmp", ["-colors", "16", "-type", "Palette", "BMP3:"]),
        ("1bit.bmp", ["-type", "Bilevel", "BMP3:"]),
        ("rle8.bmp", ["-type", "Palette", "-compress", "RLE", "BMP3:"]),
        ("rgb565.bmp", ["-define", "bmp:subtype=RGB565", "BMP:"]),
        ("core-header.bmp", ["BMP2:"]),
    ]:
        out = os.path.join(folder, name)
        convert(src, *args[:-1], args[-1] + out)
    # Enough colours for 8 bits (ImageMagick writes the fewest bits the colours need).
    convert("rose:", "-resize", "16x12!", "-type", "Palette", "BMP3:" + os.path.join(folder, "8bit.bmp"))
    palette = bytes([0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0])
    # RLE4, 6 by 2: a run, a literal, end of line, a move, end of bitmap.
    rle4 = bytes([5, 0x12, 0, 3, 0x30, 0x00, 0, 0, 0, 2, 1, 0, 2, 0x33, 0, 1])
    write(folder, "rle4.bmp", bmp_header(6, 2, 4, 2, palette, len(rle4)) + rle4)
    # Top-down 24 bits, 2 by 2.
    rows = bytes([0, 0, 255, 0, 255, 0, 0, 0]) + bytes([255, 0, 0, 0, 0, 0, 0, 0])
    write(folder, "top-down.bmp", bmp_header(2, -2, 24, 0, b"", len(rows)) + rows)
    # 16 bits with 4-4-4 bit fields (unpacked to 32 bits).
    fields = struct.pack("<III", 0x0F00, 0x00F0, 0x000F)
    pixels = struct.pack("<HH", 0x0F80, 0)
    write(folder, "bitfields16.bmp", bmp_header(1, 1, 16, 3, fields, len(pixels)) + pixels)


def jpeg_seeds(work):
    folder = target("jpeg_read")
    src = os.path.join(work, "picture.ppm")
    convert("-size", "24x20", "gradient:yellow-navy", "-fill", "red", "-draw", "rectangle 3,3 9,9", src)
    for name, args in [
        ("baseline-420.jpg", ["-quality", "80", "-sampling-factor", "2x2"]),
        ("baseline-444.jpg", ["-quality", "95", "-sampling-factor", "1x1"]),
        ("progressive.jpg", ["-interlace", "Plane"]),
        ("grey.jpg", ["-colorspace", "Gray"]),
        ("cmyk.jpg", ["-colorspace", "CMYK"]),
        ("odd-size-422.jpg", ["-resize", "17x13!", "-sampling-factor", "2x1"]),
    ]:
        convert(src, *args, os.path.join(folder, name))


def icon_seeds(work):
    folder = target("icon_read")
    convert("-size", "16x16", "xc:none", "-fill", "red", "-draw", "circle 7.5,7.5 7.5,1", "-size", "32x32",
            "gradient:lime-blue", os.path.join(folder, "bitmaps-16-32.ico"))
    convert("-size", "16x16", "gradient:red-blue", "-colors", "16", "-type", "Palette",
            os.path.join(folder, "palette.ico"))
    convert("-size", "16x16", "pattern:checkerboard", "-type", "Bilevel", os.path.join(folder, "bilevel.ico"))
    # 256 by 256 pictures are stored as PNG.
    convert("-size", "256x256", "xc:none", "-fill", "red", "-draw", "rectangle 128,0 255,255",
            os.path.join(folder, "png-only.ico"))
    convert("-size", "16x16", "xc:blue", "-size", "256x256", "gradient:red-white",
            os.path.join(folder, "bitmap-and-png.ico"))
    # Small PNG pictures (other programs write them at any size), quick to decode:
    # 16 by 16 with alpha, and 24 by 24 paletted.
    pictures = []
    for size, args in [(16, ["-size", "16x16", "xc:none", "-fill", "blue", "-draw", "circle 7.5,7.5 7.5,2",
                             "PNG32:"]), (24, ["-size", "24x24", "gradient:red-yellow", "-colors", "8", "PNG8:"])]:
        png = os.path.join(work, "small.png")
        convert(*args[:-1], args[-1] + png)
        pictures.append((size, read(png)))
    directory = struct.pack("<HHH", 0, 1, len(pictures))
    offset = 6 + 16 * len(pictures)
    for size, png in pictures:
        directory += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(png), offset)
        offset += len(png)
    write(folder, "small-pngs.ico", directory + b"".join(png for _, png in pictures))


def chunk(name, body):
    data = name + struct.pack("<I", len(body)) + body
    return data + (b"\0" if len(body) & 1 else b"")


def cursor_seeds(work):
    folder = target("cursor_read")
    path = os.path.join(work, "p.ico")
    convert("-size", "16x16", "xc:none", "-fill", "black", "-draw", "polygon 0,0 0,12 8,8", path)
    icon = bytearray(read(path))
    icon[2] = 2                                    # a pointer file
    icon[6 + 4:6 + 8] = struct.pack("<HH", 1, 1)   # hot spot (1, 1)
    write(folder, "arrow.cur", bytes(icon))
    frames = b"fram"
    for hot in (1, 6):
        frame = bytearray(icon)
        frame[6 + 4:6 + 8] = struct.pack("<HH", hot, hot)
        frames += chunk(b"icon", bytes(frame))
    header = struct.pack("<9I", 36, 2, 3, 0, 0, 0, 0, 6, 3)  # 2 frames, 3 steps, 6/60 s, flags: icons + sequence
    rates = chunk(b"rate", struct.pack("<3I", 6, 12, 6))
    sequence = chunk(b"seq ", struct.pack("<3I", 0, 1, 0))
    write(folder, "two-frames.ani",
          chunk(b"RIFF", b"ACON" + chunk(b"anih", header) + rates + sequence + chunk(b"LIST", frames)))


SCRIPTS = ["examples/hello/identity.lum", "examples/desk/identity.lum", "tests/scripts/queue_order.lum",
           "tests/scripts/error_without_handler.lum", "tests/scripts/run_now_error.lum"]


def script_seeds(build):
    compile_folder = target("compile_line")
    run_folder = target("run_lines")
    qeltool = os.path.join(build, "qeltool")
    for script in SCRIPTS:
        name = script.replace("/", "-").replace("-identity", "").replace(".lum", "")
        source = read(os.path.join(ROOT, script))
        write(compile_folder, name + ".lum", source)
        subprocess.run([qeltool, "compile", os.path.join(ROOT, script), "-o",
                        os.path.join(run_folder, name + ".tesk")], check=True)
    for number, line in enumerate([
        b'&a[&i] = str.replace("a b", " ", ",")',
        b"if &x > 3 and &y <> \"\" then",
        b"for &i = 1 to 10 step 2",
        b"draw.-1.text.ex(1, 2, \"Hello\", Arial, -12, 255, 1, 0, 45)",
        b"function.add(&a, &b)",
    ]):
        write(compile_folder, "line%d.lum" % number, line)


def package_seeds(build, work):
    package_folder = target("open_package")
    expand_folder = target("expand")
    qeltool = os.path.join(build, "qeltool")
    media = os.path.join(work, "media")
    os.makedirs(media)
    shutil.copy(os.path.join(ROOT, "examples/hello/identity.lum"), media)
    with open(os.path.join(media, "a.txt"), "w") as text:
        text.write("a text file, compressed in the package\n" * 4)
    convert("-size", "8x8", "xc:orange", os.path.join(media, "b.jpg"))  # stored as it is
    for name, folder in [("hello", os.path.join(ROOT, "examples/hello")), ("desk", os.path.join(ROOT, "examples/desk")),
                         ("media", media)]:
        package = os.path.join(package_folder, name + ".qel")
        subprocess.run([qeltool, "build", folder, "-o", package, "--family", "FUZZ", "--id", name], check=True,
                       stdout=subprocess.DEVNULL)
        # Every compressed entry ("NAME__") of the package is a stream for the expander.
        data = read(package)
        count = int(data[293:305].split(b"\0")[0])
        offset = 305 + 57 * count
        for i in range(count):
            record = data[305 + 57 * i:305 + 57 * (i + 1)]
            size, stored = int(record[:12]), record[12:].strip().decode()
            if stored.endswith("__"):
                write(expand_folder, name + "-" + stored[:-2], data[offset:offset + size])
            offset += size


def registry_seeds(build, work):
    folder = target("registry_store")
    store = os.path.join(work, "registry")
    os.makedirs(store)
    script = os.path.join(work, "settings.lum")
    with open(script, "w") as out:
        out.write('event.load\nreg.save(colour, blue)\nreg.write(Software\\Fuzz.v.text)\napp.close()\nevent.end\n')
    environment = dict(os.environ, RAZIVORIZ_REGISTRY_DIR=store, QT_QPA_PLATFORM="offscreen")
    engine = subprocess.Popen([os.path.join(build, "qeltool"), "run", script], env=environment,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        engine.wait(timeout=60)
    except subprocess.TimeoutExpired:
        os.killpg(engine.pid, 9)  # the tool and the engine it started
        raise
    database = os.path.join(store, "registry.db")
    connection = sqlite3.connect(database)
    connection.execute("PRAGMA journal_mode=DELETE")  # one file, no write-ahead log
    connection.execute("VACUUM")
    connection.close()
    write(folder, "store.db", b"\0" + read(database))   # even first byte: a store file
    write(folder, "user-dirs.dirs", b"\1" + b'XDG_DESKTOP_DIR="$HOME/Desktop"\n'
          b'# a comment\nXDG_DOCUMENTS_DIR="$HOME/My Documents"\nXDG_MUSIC_DIR="/srv/music"\n')


def text_seeds():
    folder = target("text_ops")
    # groups bits, options, cut, then the text and the pattern after the cut.
    for name, groups, options, text, pattern in [
        ("plain", 0, 0, b"Hello World, hello again", b"hello"),
        ("case", 0, 1, b"Hello World, hello again", b"Hello"),
        ("groups", 63, 4, b'say "hi (there)" [hi] {hi} <hi> \'hi\' hi', b"hi"),
        ("lines", 0, 22, b"one\r\ntwo\nthree\rfour\n\r", b"\n"),
        ("wrap", 0, 30, b"a few words to be wrapped at a width", b" "),
    ]:
        write(folder, name, bytes([groups, options, len(text)]) + text + pattern)


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
    work = tempfile.mkdtemp(prefix="raz-seeds-")
    try:
        bmp_seeds(work)
        jpeg_seeds(work)
        icon_seeds(work)
        cursor_seeds(work)
        script_seeds(build)
        package_seeds(build, work)
        registry_seeds(build, work)
        text_seeds()
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
