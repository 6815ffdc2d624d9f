#!/usr/bin/env python3
"""Regenerates the programs' own icons with ImageMagick: a rounded square in
the program's colour with its short name, as a 256 px picture (the windows'
icon, from Qt's resources) and as a Windows icon file with the sizes Explorer
and the taskbar ask for (the executables' icon resource)."""
import pathlib
import subprocess

PAPER = "#FFFFFF"
FONT = "DejaVu-Sans-Bold"
OUT = pathlib.Path(__file__).resolve().parent

# name: (colour, label, point size)
ICONS = {
    "configurator": ("#1E6FC4", "K", 160),
    "usb_update": ("#2E9D4A", "USB", 84),
    "can_update": ("#E07B16", "CAN", 84),
    "kolvex": ("#37474F", "K", 160),
}

for name, (colour, label, points) in ICONS.items():
    png = OUT / (name + ".png")
    subprocess.run(["convert", "-size", "256x256", "xc:none", "-fill", colour, "-stroke", "none",
                    "-draw", "roundrectangle 8,8 248,248 40,40", "-fill", PAPER, "-font", FONT,
                    "-pointsize", str(points), "-gravity", "center", "-annotate", "+0+0", label,
                    "PNG32:" + str(png)], check=True)
    subprocess.run(["convert", str(png), "-define", "icon:auto-resize=256,64,48,32,24,16",
                    str(OUT / (name + ".ico"))], check=True)
