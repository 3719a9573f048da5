#!/usr/bin/env python3
"""The desktop entry a Debian build installs (cmake --install BUILD --component desktop): it passes
desktop-file-validate, starts this build's program, and names the icon installed beside it at each size, the
same images the Windows programs carry.
Usage: desktop_entry.py BUILD SOURCE"""
import configparser, os, shlex, struct, subprocess, sys, tempfile

build, source = sys.argv[1:3]
failures = []
with tempfile.TemporaryDirectory() as prefix:
    subprocess.run(["cmake", "--install", build, "--component", "desktop", "--prefix", prefix], check=True,
                   capture_output=True)
    entry_path = os.path.join(prefix, "share/applications/vantorel.desktop")
    checked = subprocess.run(["desktop-file-validate", entry_path], capture_output=True, text=True)
    if checked.returncode != 0 or checked.stdout.strip():
        failures.append(f"desktop-file-validate: {checked.stdout.strip()}")
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(entry_path, encoding="utf-8")
    desktop = entry["Desktop Entry"]
    program = shlex.split(desktop["Exec"])[0]
    if os.path.realpath(program) != os.path.realpath(os.path.join(build, "bin", "Vantorel")):
        failures.append(f"Exec starts {program}, not this build's program")
    if not os.access(program, os.X_OK):
        failures.append(f"{program} is not there to start")
    if desktop.get("Icon") != "vantorel":
        failures.append(f"Icon is {desktop.get('Icon')!r}")
    for size in [16, 24, 32, 48, 64, 128, 256]:
        installed = os.path.join(prefix, f"share/icons/hicolor/{size}x{size}/apps/vantorel.png")
        if not os.path.exists(installed):
            failures.append(f"no {size}x{size} icon")
            continue
        with open(installed, "rb") as f:
            png = f.read()
        width, height = struct.unpack(">II", png[16:24])
        if (width, height) != (size, size):
            failures.append(f"the {size}x{size} icon is {width}x{height}")
        with open(os.path.join(source, f"src/icons/vantorel-{size}.png"), "rb") as f:
            if f.read() != png:
                failures.append(f"the {size}x{size} icon is not the drawing's")
    if not os.path.exists(os.path.join(prefix, "share/icons/hicolor/scalable/apps/vantorel.svg")):
        failures.append("no scalable icon")
print("\n".join(failures) or "desktop entry and icons as drawn")
sys.exit(1 if failures else 0)
