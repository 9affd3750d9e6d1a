#!/usr/bin/env python3
"""Writes the hand-made seed inputs of the fuzz targets into fuzz/seeds/.

Each seed is small and valid (or, where named so, damaged on purpose), so that
the fuzzer starts from every branch of a format: image encodings and pixel
layouts, cursor bit depths, ini and registry syntax, saved files, packs with
and without a password. Seeds taken from data/ and tests/fixtures are named
in fuzz/CMakeLists.txt instead. Run it again after changing it; its output is
committed.
"""
import os
import struct
import zlib

TOP = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    folder = os.path.join(TOP, "seeds", target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("latin-1")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def crlf(text):
    return text.replace("\n", "\r\n")


# ---------------------------------------------------------------- images

def pixels(w, h):
    """A small ARGB pattern with varied alpha."""
    return [((0x40 * (x + y)) & 0xFF) << 24 | (x * 80 & 0xFF) << 16 | (y * 90 & 0xFF) << 8 | 0x33
            for y in range(h) for x in range(w)]


def bmp(w, h, bpp, rows, palette=b"", compression=0, masks=b"", top_down=False, header=40):
    """rows: the pixel rows, top row first, each already packed."""
    stride = (w * bpp + 31) // 32 * 4
    body = b""
    for row in (rows if top_down else list(reversed(rows))):
        body += row + b"\0" * (stride - len(row))
    info = struct.pack("<IiiHHIIiiII", header, w, -h if top_down else h, 1, bpp, compression,
                       len(body), 2835, 2835, len(palette) // 4, 0)
    info += masks + b"\0" * (header - 40 - len(masks)) if header > 40 else b""
    extra = masks if header == 40 else b""
    offset = 14 + header + len(extra) + len(palette)
    return b"BM" + struct.pack("<IHHI", offset + len(body), 0, 0, offset) + info + extra + palette + body


def bmp_seeds():
    p = pixels(3, 2)
    rows24 = [b"".join(struct.pack("<I", c)[:3] for c in p[y * 3:(y + 1) * 3]) for y in range(2)]
    write("image_bmp", "rgb24_3x2.bmp", bmp(3, 2, 24, rows24))
    write("image_bmp", "rgb24_top_down.bmp", bmp(3, 2, 24, rows24, top_down=True))
    rows32 = [b"".join(struct.pack("<I", c) for c in pixels(2, 2)[y * 2:(y + 1) * 2]) for y in range(2)]
    write("image_bmp", "argb32_2x2.bmp", bmp(2, 2, 32, rows32))
    masks565 = struct.pack("<III", 0xF800, 0x07E0, 0x001F)
    rows16 = [struct.pack("<HH", 0xF800, 0x07E0), struct.pack("<HH", 0x001F, 0xFFFF)]
    write("image_bmp", "rgb565_bitfields.bmp", bmp(2, 2, 16, rows16, compression=3, masks=masks565))
    masks_v4 = struct.pack("<IIII", 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)
    write("image_bmp", "argb32_v4_header.bmp", bmp(2, 2, 32, rows32, compression=3, masks=masks_v4, header=108))
    palette = b"".join(struct.pack("<I", c & 0xFFFFFF) for c in (0x000000, 0xFF0000, 0x00FF00, 0x0000FF))
    write("image_bmp", "pal8_3x3.bmp", bmp(3, 3, 8, [bytes([0, 1, 2]), bytes([3, 2, 1]), bytes([1, 1, 0])], palette))
    write("image_bmp", "pal4_5x2.bmp", bmp(5, 2, 4, [bytes([0x01, 0x23, 0x10]), bytes([0x32, 0x10, 0x20])], palette))
    write("image_bmp", "pal1_9x2.bmp", bmp(9, 2, 1, [bytes([0xA5, 0x80]), bytes([0x5A, 0x00])], palette[:8]))


def tga(kind, w, h, bpp, body, descriptor=0, cmap=b"", cmap_bits=0, ident=b""):
    header = struct.pack("<BBBHHBHHHHBB", len(ident), 1 if cmap else 0, kind, 0,
                         len(cmap) * 8 // cmap_bits if cmap else 0, cmap_bits, 0, 0, w, h, bpp, descriptor)
    return header + ident + cmap + body


def tga_seeds():
    p = pixels(3, 2)
    body24 = b"".join(struct.pack("<I", c)[:3] for c in p)
    write("image_tga", "rgb24_3x2.tga", tga(2, 3, 2, 24, body24))
    body32 = b"".join(struct.pack("<I", c) for c in pixels(2, 2))
    write("image_tga", "argb32_top_down.tga", tga(2, 2, 2, 32, body32, descriptor=0x28))
    # Run-length packets: a run of three, then two raw pixels, then a run of three.
    rle = (bytes([0x82]) + struct.pack("<I", 0x80FF0000) + bytes([0x01]) + struct.pack("<II", 0xFF00FF00, 0x400000FF)
           + bytes([0x82]) + struct.pack("<I", 0xFFFFFFFF))
    write("image_tga", "argb32_rle_4x2.tga", tga(10, 4, 2, 32, rle, descriptor=0x08))
    cmap = bytes([0, 0, 255, 0, 255, 0, 255, 0, 0])
    write("image_tga", "colour_mapped_3x2.tga", tga(1, 3, 2, 8, bytes([0, 1, 2, 2, 1, 0]), cmap=cmap, cmap_bits=24))
    write("image_tga", "grey_2x2_with_id.tga", tga(3, 2, 2, 8, bytes([0, 85, 170, 255]), ident=b"seed"))
    write("image_tga", "grey_rle_4x1.tga", tga(11, 4, 1, 8, bytes([0x81, 40, 0x01, 90, 200])))
    body16 = struct.pack("<4H", 0x7C00, 0x03E0, 0x801F, 0xFFFF)
    write("image_tga", "argb1555_2x2.tga", tga(2, 2, 2, 16, body16, descriptor=0x01))


def dds(w, h, body, fourcc=b"", bits=0, masks=(0, 0, 0, 0), mips=1):
    flags = 0x1 | 0x2 | 0x4 | 0x1000 | (0x20000 if mips > 1 else 0)
    if fourcc:
        pf = struct.pack("<II4sIIIII", 32, 0x4, fourcc, 0, 0, 0, 0, 0)
    else:
        pf = struct.pack("<IIIIIIII", 32, 0x40 | (0x1 if masks[3] else 0), 0, bits, *masks)
    header = struct.pack("<IIIIIII", 124, flags, h, w, 0, 0, mips) + b"\0" * 44 + pf
    header += struct.pack("<IIII", 0x1000 | (0x400008 if mips > 1 else 0), 0, 0, 0) + b"\0" * 4
    assert len(header) == 124
    return b"DDS " + header + body


def dds_seeds():
    # DXT1: two 565 end colours and 2-bit indices; the second block uses the
    # three-colour mode (first colour not above the second).
    dxt1 = struct.pack("<HHI", 0xF800, 0x001F, 0xE4E4E4E4)
    write("image_dds", "dxt1_4x4.dds", dds(4, 4, dxt1, b"DXT1"))
    write("image_dds", "dxt1_three_colour_8x4.dds", dds(8, 4, dxt1 + struct.pack("<HHI", 0x001F, 0xF800, 0xFF00FF00), b"DXT1"))
    dxt3 = struct.pack("<Q", 0xFEDCBA9876543210) + dxt1
    write("image_dds", "dxt3_8x8.dds", dds(8, 8, dxt3 * 4, b"DXT3"))
    dxt5 = bytes([255, 0]) + bytes([0x88, 0xC6, 0xFA, 0x88, 0xC6, 0xFA]) + dxt1
    write("image_dds", "dxt5_8x4_three_mips.dds", dds(8, 4, dxt5 * 4, b"DXT5", mips=3))
    argb = b"".join(struct.pack("<I", c) for c in pixels(2, 2))
    write("image_dds", "a8r8g8b8_2x2.dds", dds(2, 2, argb, bits=32, masks=(0xFF0000, 0xFF00, 0xFF, 0xFF000000)))
    write("image_dds", "x8r8g8b8_2x2_two_mips.dds",
          dds(2, 2, argb + argb[:4], bits=32, masks=(0xFF0000, 0xFF00, 0xFF, 0), mips=2))
    write("image_dds", "r8g8b8_3x1.dds", dds(3, 1, bytes(range(9)), bits=24, masks=(0xFF0000, 0xFF00, 0xFF, 0)))
    write("image_dds", "r5g6b5_3x3.dds", dds(3, 3, struct.pack("<9H", *range(0, 9 * 0x1C71, 0x1C71)),
                                             bits=16, masks=(0xF800, 0x07E0, 0x001F, 0)))
    write("image_dds", "a4r4g4b4_2x2.dds", dds(2, 2, struct.pack("<4H", 0xF00F, 0x80F0, 0x0F00, 0xFFFF),
                                               bits=16, masks=(0x0F00, 0x00F0, 0x000F, 0xF000)))


def png(w, h, colour_type, bit_depth, rows, extra=b"", interlace=0):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    ihdr = struct.pack(">IIBBBBB", w, h, bit_depth, colour_type, 0, 0, interlace)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra + chunk(b"IDAT", zlib.compress(rows))
            + chunk(b"IEND", b""), chunk)


def png_seeds():
    _, chunk = png(1, 1, 0, 8, b"")
    # RGBA 3x2, rows filtered with Sub and Paeth.
    rows = bytes([1]) + bytes(range(12)) + bytes([4]) + bytes(range(100, 112))
    write("image_png", "rgba_3x2_filters.png", png(3, 2, 6, 8, rows)[0])
    # Palette with transparency, 2 bits per pixel.
    plte = chunk(b"PLTE", bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255]))
    trns = chunk(b"tRNS", bytes([0, 128]))
    write("image_png", "palette_2bit_trns_5x2.png", png(5, 2, 3, 2, bytes([0, 0x1B, 0x40, 2, 0xE4, 0x00]), plte + trns)[0])
    write("image_png", "grey16_2x2.png", png(2, 2, 0, 16, bytes([0, 0, 0, 255, 255, 3, 0, 0, 128, 0]))[0])
    write("image_png", "grey_alpha_2x1.png", png(2, 1, 4, 8, bytes([2, 10, 255, 200, 0]))[0])
    # RGB 5x5 interlaced: seven passes of sub-images, each row with filter None.
    passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
    data = b""
    for x0, y0, dx, dy in passes:
        cols = len(range(x0, 5, dx))
        for _ in range(y0, 5, dy):
            if cols:
                data += b"\0" + bytes(range(3 * cols))
    write("image_png", "rgb_5x5_interlaced.png", png(5, 5, 2, 8, data, interlace=1)[0])


# ---------------------------------------------------------------- cursors

def cursor(w, h, bpp, xor_rows, and_rows, palette=b"", hot=(1, 2)):
    xor_stride = (w * bpp + 31) // 32 * 4
    and_stride = (w + 31) // 32 * 4
    xor = b"".join(r + b"\0" * (xor_stride - len(r)) for r in reversed(xor_rows))
    mask = b"".join(r + b"\0" * (and_stride - len(r)) for r in reversed(and_rows))
    info = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, bpp, 0, len(xor) + len(mask), 0, 0, len(palette) // 4, 0)
    image = info + palette + xor + mask
    entry = struct.pack("<BBBBHHII", w, h, len(palette) // 4, 0, hot[0], hot[1], len(image), 22)
    return struct.pack("<HHH", 0, 2, 1) + entry + image


def cursor_seeds():
    mono = struct.pack("<II", 0x000000, 0xFFFFFF)
    arrow = [bytes([0xFF >> (8 - y)]) for y in range(1, 9)]
    write("cursor", "mono_8x8.cur", cursor(8, 8, 1, arrow, [bytes([(~r[0]) & 0xFF]) for r in arrow], mono))
    pal = b"".join(struct.pack("<I", c) for c in (0, 0xFF0000, 0x00FF00, 0x0000FF))
    write("cursor", "pal4_4x4.cur", cursor(4, 4, 4, [bytes([0x01, 0x23])] * 4, [bytes([0x30])] * 4, pal))
    write("cursor", "pal8_3x3.cur", cursor(3, 3, 8, [bytes([0, 1, 2]), bytes([3, 0, 1]), bytes([2, 3, 0])],
                                         [bytes([0x00])] * 3, pal))
    write("cursor", "rgb24_3x2.cur", cursor(3, 2, 24, [bytes(range(9)), bytes(range(9, 18))], [bytes([0x40])] * 2))
    argb = [b"".join(struct.pack("<I", c) for c in pixels(2, 2)[y * 2:(y + 1) * 2]) for y in range(2)]
    write("cursor", "argb32_2x2.cur", cursor(2, 2, 32, argb, [bytes([0])] * 2, hot=(5, 5)))


# ---------------------------------------------------------------- text files

def ini_seeds():
    write("ini", "settings.ini", crlf(
        "; the program's settings\n"
        "[Options]\n"
        "Windowed=1\n"
        "MusicVolume = 0.750000\n"
        "Name=\"Zo\xe9\"\n"
        "Quoted = ' spaced '\n"
        "Empty=\n"
        "NoValue\n"
        "\n"
        "[Graphics]  \n"
        "  Width = 1024  \n"
        "Height=0x300\n"
        "Depth=-32\n"
        "[options]\n"
        "Windowed=0\n"))
    write("ini", "unix_lines.ini", "Before=section\n[A]\nk=v\n[B]\n[A]\nk=w\n[ Spaced Name ]\n=no key\nlast=line")


def registry_seeds():
    write("registry", "registry.txt",
          "veilmark registry 1\n"
          "K\tHKEY_CURRENT_USER\n"
          "K\tHKEY_CURRENT_USER\\Control Panel\\Desktop\n"
          "V\tHKEY_CURRENT_USER\\Control Panel\\Desktop\tScreenSaveActive\t1\t3100\n"
          "V\tHKEY_CURRENT_USER\\Software\\Veilmark\tVolume\t4\t32000000\n"
          "V\tHKEY_CURRENT_USER\\Software\\Veilmark\tTab%09and%25\t3\t\n"
          "V\thkey_current_user\\software\\VEILMARK\tvolume\t4\t33000000\n"
          "K\tHKEY_CLASSES_ROOT\\.sav\n"
          "X\tunknown line\n")


SAVED_STATE = """<GameState>
    <Data>
        <Tags>
            <Tag Name="Default">
                <State Name="Found" Value="key"/>
                <State Name="Found" Value="lamp"/>
                <State Name="Level" Value="3"/>
            </Tag>
            <Tag Name="Scene &amp; &lt;1&gt;">
                <State Name="q&quot;" Value="&#13;line&#0;end"/>
            </Tag>
        </Tags>
        <Preferences>
            <MusicVolume>0.5</MusicVolume>
            <SoundVolume>0.25</SoundVolume>
            <Fullscreen>0</Fullscreen>
            <CustomCursor>true</CustomCursor>
        </Preferences>
    </Data>
</GameState>"""


def saved_seeds():
    write("save", "state.xml", crlf(SAVED_STATE))
    write("save", "markup.xml",
          "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<!-- a comment -->\n"
          "<Root a='1' b=\"x&#10;y\">text &amp; more<Child/><![CDATA[raw <b>]]>"
          "<Child x=\"&#9;\">&#32;lead</Child>tail<Data><Tags><Tag Name=\"\"><State Name=\"n\" Value=\"\"/>"
          "</Tag></Tags></Data></Root>")
    write("preferences", "player.xml", crlf(SAVED_STATE))
    write("preferences", "two_data.xml",
          "<Player><Data><Preferences><MusicVolume>1e-7</MusicVolume><Fullscreen>2</Fullscreen></Preferences>"
          "<Preferences><SoundVolume>9</SoundVolume></Preferences></Data>"
          "<Data><Preferences><SoundVolume>nan</SoundVolume><CustomCursor>false</CustomCursor></Preferences>"
          "</Data></Player>")
    write("preferences", "no_preferences.xml", "<Player><Data><Tags/></Data><Other/></Player>")


def profile_checksum(text):
    """The checksum of an element's text: signed bytes, 32-bit arithmetic."""
    seed = 0
    for c in text.encode("latin-1"):
        v = c if c < 128 else (c - 256) & 0xFFFFFFFF
        seed ^= (v + 0x9E3779B9 + ((seed << 6) & 0xFFFFFFFF) + (seed >> 2)) & 0xFFFFFFFF
    return seed - (1 << 32) if seed >= 1 << 31 else seed


def checksummed(root, element):
    """A root holding the element (printed at indent 0) and its Checksum."""
    indented = element.replace("\n", "\n    ")
    return crlf("<%s>\n    %s\n    <Checksum Value=\"%d\"/>\n</%s>"
                % (root, indented, profile_checksum(element), root))


PLAYER_DATA = """<Data>
    <Tags>
        <Tag Name="Level1">
            <State Name="Found" Value="key"/>
        </Tag>
    </Tags>
    <Preferences>
        <MusicVolume>0.25</MusicVolume>
        <SoundVolume>0.5</SoundVolume>
        <Fullscreen>0</Fullscreen>
        <CustomCursor>1</CustomCursor>
    </Preferences>
</Data>"""


def profiles_seeds():
    # The profile list, a zero byte, the state file of every listed player.
    state = checksummed("GameState", PLAYER_DATA)
    two = '<Profiles CurrentPlayer="Bob">\n    <Player Name="Anna"/>\n    <Player Name="Bob"/>\n</Profiles>'
    write("profiles", "two_players.bin", checksummed("Players", two) + "\0" + state)
    odd = ('<Profiles CurrentPlayer="\xc9lise">\n    <Player Name="\xc9lise"/>\n    <Player Name="\xe9LISE"/>\n'
           '    <Player/>\n    <Player Name="..\\x"/>\n    <Player Name="R&amp;D"/>\n</Profiles>')
    write("profiles", "odd_names.bin", checksummed("Players", odd) + "\0" + state)
    write("profiles", "empty_list.bin", checksummed("Players", "<Profiles/>"))
    write("profiles", "damaged_state.bin",
          checksummed("Players", two) + "\0" + state.replace("0.25", "0.75"))
    write("profiles", "no_checksum.bin", crlf("<Players>\n    %s\n</Players>" % two.replace("\n", "\n    ")))


def text_seeds():
    write("string_table", "escapes.txt",
          "[TARNSTRINGTABLE]\n; comment\nA = \"line\\nbreak\"\nB=\"two\n   lines\"\nC = \"q\\\"uote\\\\\"\n"
          "LONG_NAME_" + "X" * 80 + " = \"v\"\nD=\"unterminated")
    write("font", "small.fnt",
          "[TARNFONT]\r\nBitmap=Body.png\r\nChar=\"A\",1,1,10,20,0,0\r\nChar=42,12,1,6,20,-1,1\r\n"
          "Char=\" \",20,1,5,20,0,0\r\nChar=E9,30,1,9,22,1,-2\r\n")
    write("resource_script", "every_kind.res",
          "Resource Raw { filename = \"data\\Text\\Strings.txt\" }\n"
          "Texture Sheet { filename = \"data\\Textures\\Sprites.png\" mipmap = true }\n"
          "Sound S { filename = \"data\\Sounds\\Tone.ogg\" }\n"
          "Music M { filename = \"data\\Sounds\\Tone.ogg\" amplify = 70 }\n"
          "Stream St { filename = \"data\\Sounds\\Tone.ogg\" }\n"
          "Target T { size = 64, 32 zbuffer = true }\n"
          "Sprite Base { texture = Sheet rect = 1, 2, 30, 40 hotspot = 5, 6 blendmode = COLORADD, ZWRITE\n"
          "  color = \"80FF0000\" zorder = 0.25 flip = true, false }\n"
          "Sprite Derived : Base { rect = 64, 0, 64, 64 }\n"
          "Animation Walk : Base { frames = 8 fps = 6.5 mode = REVERSE, PINGPONG, NOLOOP }\n"
          "Font F { filename = \"data\\Fonts\\Body.fnt\" scale = 2 proportion = 0.5 rotation = 1 tracking = 3"
          " spacing = 1.5 }\n"
          "Particle P { filename = \"data\\Particles\\Burst.psi\" sprite = Base }\n"
          "Distortion D { texture = Sheet mesh = 8, 4 rect = 0, 0, 64, 32 }\n"
          "StringTable Texts { filename = \"data\\Text\\Strings.txt\" }\n"
          "Include \"data\\Resource\\fonts.res\"\n")


# ---------------------------------------------------------------- sounds

def wav(channels, rate, bits, frames, extra_chunks=b""):
    data = bytes((i * 37) & 0xFF for i in range(frames * channels * bits // 8))
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * channels * bits // 8, channels * bits // 8, bits)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + extra_chunks
    body += b"data" + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b"")
    return b"RIFF" + struct.pack("<I", len(body)) + body


def sound_seeds():
    write("sound_wav", "stereo16_with_list_chunk.wav",
          wav(2, 22050, 16, 40, b"LIST" + struct.pack("<I", 5) + b"INFOx\0"))
    write("sound_wav", "mono8_odd_length.wav", wav(1, 8000, 8, 33))


# ---------------------------------------------------------------- packs

def zip_entry(name, payload, method, password=None, data_descriptor=False):
    """A local header with its data, and the central directory record that
    points at it (offset filled in by the caller)."""
    crc = zlib.crc32(payload) & 0xFFFFFFFF
    if method == 8:
        c = zlib.compressobj(9, zlib.DEFLATED, -15)
        data = c.compress(payload) + c.flush()
    else:
        data = payload
    flags = 0
    if password is not None:
        flags |= 1
        data = zip_encrypt(data, password, (crc >> 24) & 0xFF)
    if data_descriptor:
        flags |= 8
    name = name.encode()
    local_sizes = (0, 0, 0) if data_descriptor else (crc, len(data), len(payload))
    local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, flags, method, 0x6000, 0x5B21, *local_sizes, len(name), 0)
    local += name + data
    if data_descriptor:
        local += struct.pack("<IIII", 0x08074B50, crc, len(data), len(payload))
    central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, flags, method, 0x6000, 0x5B21, crc, len(data),
                          len(payload), len(name), 0, 0, 0, 0, 0, 0)
    return local, central, name


def zip_encrypt(data, password, check):
    crc_table = [0] * 256
    for i in range(256):
        c = i
        for _ in range(8):
            c = (c >> 1) ^ 0xEDB88320 if c & 1 else c >> 1
        crc_table[i] = c
    keys = [305419896, 591751049, 878082192]

    def update(b):
        keys[0] = crc_table[(keys[0] ^ b) & 0xFF] ^ (keys[0] >> 8)
        keys[1] = ((keys[1] + (keys[0] & 0xFF)) * 134775813 + 1) & 0xFFFFFFFF
        keys[2] = crc_table[(keys[2] ^ (keys[1] >> 24)) & 0xFF] ^ (keys[2] >> 8)

    for ch in password.encode():
        update(ch)
    out = bytearray()
    for b in bytes(range(11)) + bytes([check]) + data:
        t = (keys[2] & 0xFFFF) | 2
        out.append(b ^ (((t * (t ^ 1)) >> 8) & 0xFF))
        update(b)
    return bytes(out)


def zip_file(entries):
    body = b""
    centrals = b""
    for local, central, name in entries:
        centrals += central[:42] + struct.pack("<I", len(body)) + name
        body += local
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries), len(centrals), len(body), 0)
    return body + centrals + end


def pack_seeds():
    text = b"hello from a pack\n" * 4
    write("pack", "stored_and_deflated.zip", zip_file([
        zip_entry("a.txt", text, 0),
        zip_entry("Data/Text/Note.txt", text * 3, 8),
        zip_entry("data\\Fonts\\Empty.fnt", b"", 0)]))
    write("pack", "data_descriptor.zip", zip_file([zip_entry("b.bin", bytes(range(64)), 8, data_descriptor=True)]))
    write("pack_password", "encrypted_stored_and_deflated.zip", zip_file([
        zip_entry("a.txt", text, 0, "pw"),
        zip_entry("Data/Text/Note.txt", text * 3, 8, "pw"),
        zip_entry("plain.txt", b"not encrypted", 0)]))


# ---------------------------------------------------------------- the game log

def log_seeds():
    fixture = os.path.join(TOP, "..", "tests", "fixtures", "Tessarin", "System", "first_run_with_row_log.html")
    with open(fixture, "rb") as f:
        text = f.read().decode("latin-1")
    lines = text.split("\r\n")
    # The header's seven lines, the start block and row repeated six times,
    # then the footer: more earlier starts than a new start keeps.
    write("game_log", "six_starts.html", "\r\n".join(lines[:7] + lines[7:-1] * 6 + lines[-1:]))
    write("game_log", "cut_short.html", text[:len(text) // 2])
    write("game_log", "foreign.html", "<html><body>Computername: someone else's file</body></html>")


def localization_seeds():
    write("localization", "texts.csv", crlf(
        "# key;text\n"
        "TITLE;Veilmark\n"
        "FOUND;\"^1Found^0 3 \"\"items\"\";\n of 10\";extra cell\n"
        "COLOURS;^[color:RGB:255, 128, 0]orange ^[color:RGB:ff, 80, 0]hex ^9 ^[broken ^\n"
        "\n"
        "WARNING;Zo\xe9 \\n line\n"
        ";no key\n"
        "LAST;no line end"))
    write("localization", "strings.txt", "[TARNSTRINGTABLE]\nTITLE=\"^2Green^0\"\n")


def link_seeds():
    write("link_file", "https_crlf.txt", "https://example.org/veilmark?page=1\r\nsecond line\r\n")
    write("link_file", "http_no_line_end.txt", "http://example.org/a")
    write("link_file", "other_scheme.txt", "file:///etc/passwd\n")
    write("link_file", "empty_first_line.txt", "\nhttps://example.org/\n")


def console_history_seeds():
    write("console_history", "three_entries.txt", "2\na\nb\nc\n")
    write("console_history", "negative_crlf.txt", "-1\r\nsay hi\r\n\r\nload x")
    write("console_history", "huge_cursor.txt", "99999999999999999999\nx\n")


def main():
    link_seeds()
    localization_seeds()
    bmp_seeds()
    tga_seeds()
    dds_seeds()
    png_seeds()
    cursor_seeds()
    ini_seeds()
    registry_seeds()
    saved_seeds()
    profiles_seeds()
    text_seeds()
    sound_seeds()
    pack_seeds()
    log_seeds()
    console_history_seeds()


if __name__ == "__main__":
    main()
