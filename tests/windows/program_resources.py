#!/usr/bin/env python3
"""What Explorer shows of the two programs in the Windows zip, read from the files with icoutils' wrestool (not
with the tools that wrote them): the icon (the same images as the drawing's .ico), a version resource with the
build's version, and the manifest (supported Windows versions, per-monitor DPI, UTF-8 code page); and no
program or library in it names a folder the build ran in (the sources, the build, the libraries' work folders).
Usage: program_resources.py ZIP VERSION ICO BUILD-FOLDER..."""
import os, re, struct, subprocess, sys, tempfile, zipfile
import xml.etree.ElementTree as ET

zip_path, version, ico_path = sys.argv[1:4]
build_folders = [folder.encode() for folder in sys.argv[4:]] + [b"deps-work/", b"qt-work/"]
failures = []


def resource(exe, kind):
    """A resource's bytes; an icon group as the .ico file it stands for."""
    raw = [] if kind == 14 else ["--raw"]
    return subprocess.run(["wrestool", "-x", *raw, f"--type={kind}", exe], check=True, capture_output=True).stdout


def icon_images(ico):
    """The images of an .ico file: (width, height, bytes) per entry."""
    _, _, count = struct.unpack_from("<HHH", ico, 0)
    images = []
    for i in range(count):
        width, height, _, _, _, _, size, offset = struct.unpack_from("<BBBBHHII", ico, 6 + 16 * i)
        images.append((width or 256, height or 256, ico[offset:offset + size]))
    return sorted(images)


def version_strings(block):
    """The StringFileInfo values of a VS_VERSIONINFO block, and its fixed file version."""
    text = block.decode("utf-16-le", errors="replace")
    values = {}
    for key in ["CompanyName", "FileDescription", "FileVersion", "InternalName", "OriginalFilename", "ProductName",
                "ProductVersion"]:
        found = re.search(key + r"\x00+([^\x00]*)\x00", text)
        values[key] = found.group(1) if found else None
    signature = block.find(struct.pack("<I", 0xFEEF04BD))
    ms, ls = struct.unpack_from("<II", block, signature + 8)
    values["fixed"] = f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"
    return values


with open(ico_path, "rb") as f:
    drawn = icon_images(f.read())
quad = ".".join((version.split(".") + ["0", "0", "0"])[:4])
with tempfile.TemporaryDirectory() as folder, zipfile.ZipFile(zip_path) as packed:
    for program in ["Vantorel", "vantorel-cli"]:
        exe = packed.extract(f"Vantorel/{program}.exe", folder)
        listing = subprocess.run(["wrestool", "-l", exe], check=True, capture_output=True, text=True).stdout
        for kind, what in [("14", "icon group"), ("16", "version"), ("24", "manifest")]:
            if f"--type={kind} " not in listing:
                failures.append(f"{program}.exe: no {what} resource")
        if icon_images(resource(exe, 14)) != drawn:
            failures.append(f"{program}.exe: its icon is not the drawing's .ico")
        strings = version_strings(resource(exe, 16))
        expected = {"ProductName": "Vantorel", "FileVersion": version, "ProductVersion": version,
                    "InternalName": program, "OriginalFilename": f"{program}.exe", "fixed": quad}
        for key, value in expected.items():
            if strings[key] != value:
                failures.append(f"{program}.exe: {key} is {strings[key]!r}, not {value!r}")
        if not strings["FileDescription"]:
            failures.append(f"{program}.exe: no FileDescription")
        manifest = ET.fromstring(resource(exe, 24))
        settings = {element.tag.split("}")[1]: element.text for element in manifest.iter()
                    if element.tag.endswith(("dpiAware", "dpiAwareness", "activeCodePage"))}
        systems = {element.get("Id") for element in manifest.iter() if element.tag.endswith("supportedOS")}
        if not settings.get("dpiAwareness", "").startswith("PerMonitorV2"):
            failures.append(f"{program}.exe: the manifest's dpiAwareness is {settings.get('dpiAwareness')!r}")
        if settings.get("activeCodePage") != "UTF-8":
            failures.append(f"{program}.exe: the manifest's code page is {settings.get('activeCodePage')!r}")
        if "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}" not in systems:
            failures.append(f"{program}.exe: the manifest does not name Windows 10")
        print(f"{program}.exe: {strings['FileDescription']} {strings['FileVersion']}, icon of {len(drawn)} sizes")
    for entry in packed.namelist():
        if entry.lower().endswith((".exe", ".dll")):
            content = packed.read(entry)
            for folder in build_folders:
                if folder in content:
                    failures.append(f"{entry} names the build's folder {folder.decode()}")
if failures:
    print("\n".join(failures))
sys.exit(1 if failures else 0)
