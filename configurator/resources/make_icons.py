#!/usr/bin/env python3
"""Regenerates the button pictures with ImageMagick: each is drawn at 256 px
and reduced to 64 px so the edges stay smooth; one stroke colour and one
palette keep the set consistent."""
import pathlib
import subprocess

INK, BLUE, GREEN, ORANGE, RED, PAPER = "#37474F", "#1E6FC4", "#2E9D4A", "#E07B16", "#C62828", "#FFFFFF"
FONT = "DejaVu-Sans-Bold"
OUT = pathlib.Path(__file__).resolve().parent / "icons"


def d(*prims):
    args = []
    for p in prims:
        args += ["-draw", p]
    return args


def tray():
    return ["-fill", "none", "-stroke", INK, "-strokewidth", "18"] + d("line 36,150 36,222", "line 36,222 220,222", "line 220,222 220,150")


def grid(header):
    return (["-fill", PAPER, "-stroke", INK, "-strokewidth", "12"] + d("rectangle 28,48 228,216")
            + ["-fill", header] + d("rectangle 28,48 228,96")
            + ["-fill", "none"] + d("line 28,136 228,136", "line 28,176 228,176", "line 95,48 95,216", "line 161,48 161,216"))


def chip(label, arrow):
    return (["-stroke", INK, "-strokewidth", "12"]
            + d("line 84,30 84,56", "line 128,30 128,56", "line 172,30 172,56",
                "line 84,200 84,226", "line 128,200 128,226", "line 172,200 172,226")
            + ["-fill", INK] + d("roundrectangle 40,56 216,200 16,16")
            + ["-stroke", "none", "-fill", PAPER, "-font", FONT, "-pointsize", "58", "-gravity", "center",
               "-annotate", "+0+0", label, "-gravity", "northwest"]
            + ["-fill", arrow, "-stroke", PAPER, "-strokewidth", "6"] + d("circle 206,206 206,152")
            + ["-stroke", "none", "-fill", PAPER] + d("rectangle 197,172 215,210", "polygon 178,204 234,204 206,236"))


ICONS = {
    "new": ["-fill", PAPER, "-stroke", INK, "-strokewidth", "14"]
    + d("path 'M 52,24 L 142,24 L 192,74 L 192,232 L 52,232 Z'", "path 'M 142,24 L 142,74 L 192,74'")
    + ["-stroke", "none", "-fill", GREEN] + d("circle 194,194 194,138")
    + ["-fill", PAPER] + d("rectangle 185,162 203,226", "rectangle 162,185 226,203"),
    "open": ["-fill", "#F2C14E", "-stroke", "#9A6B12", "-strokewidth", "12"]
    + d("path 'M 24,60 L 96,60 L 116,84 L 232,84 L 232,216 L 24,216 Z'")
    + ["-fill", "#F7D77E"] + d("path 'M 24,216 L 58,120 L 250,120 L 232,216 Z'"),
    "parameters": ["-fill", PAPER, "-stroke", INK, "-strokewidth", "12"]
    + d("roundrectangle 16,72 92,184 10,10", "roundrectangle 164,72 240,184 10,10")
    + ["-stroke", BLUE, "-strokewidth", "16"] + d("line 98,108 146,108", "line 110,148 158,148")
    + ["-fill", BLUE, "-stroke", "none"] + d("polygon 160,108 134,86 134,130", "polygon 96,148 122,126 122,170"),
    "receive": tray() + ["-fill", BLUE, "-stroke", "none"] + d("rectangle 108,20 148,112", "polygon 68,104 188,104 128,176"),
    "transmit": tray() + ["-fill", ORANGE, "-stroke", "none"] + d("rectangle 108,96 148,188", "polygon 68,104 188,104 128,30"),
    "define_receive": grid(BLUE),
    "define_transmit": grid(ORANGE),
    "update_usb": chip("USB", GREEN),
    "update_can": chip("CAN", GREEN),
    "info": ["-fill", BLUE, "-stroke", "none"] + d("circle 128,128 128,10")
    + ["-fill", PAPER] + d("circle 128,70 128,50", "roundrectangle 110,102 146,206 8,8"),
    "options": ["-stroke", INK, "-strokewidth", "16", "-fill", "none"]
    + d("line 24,64 232,64", "line 24,128 232,128", "line 24,192 232,192")
    + ["-fill", BLUE, "-strokewidth", "12"] + d("circle 88,64 88,34", "circle 168,128 168,98", "circle 112,192 112,162"),
    "close": ["-fill", RED, "-stroke", "none"] + d("circle 128,128 128,10")
    + ["-fill", "none", "-stroke", PAPER, "-strokewidth", "22"] + d("arc 66,66 190,190 -50,230", "line 128,42 128,124"),
    "ok": ["-fill", "none", "-stroke", GREEN, "-strokewidth", "40", "-draw", "stroke-linecap round",
           "-draw", "stroke-linejoin round"] + d("polyline 40,134 100,194 220,66"),
    "cancel": ["-fill", "none", "-stroke", RED, "-strokewidth", "40", "-draw", "stroke-linecap round"]
    + d("line 56,56 200,200", "line 200,56 56,200"),
    "previous": ["-fill", BLUE, "-stroke", "none"] + d("polygon 24,128 128,32 128,92 232,92 232,164 128,164 128,224"),
    "next": ["-fill", BLUE, "-stroke", "none"] + d("polygon 232,128 128,32 128,92 24,92 24,164 128,164 128,224"),
    "check_update": ["-fill", BLUE, "-stroke", "none"] + d("circle 112,112 112,14")
    + ["-fill", "none", "-stroke", PAPER, "-strokewidth", "10"] + d("ellipse 112,112 36,96 0,360", "line 16,112 208,112")
    + ["-stroke", PAPER, "-strokewidth", "6", "-fill", GREEN] + d("circle 196,196 196,140")
    + ["-stroke", "none", "-fill", PAPER] + d("rectangle 186,156 206,200", "polygon 164,194 228,194 196,230"),
    "refresh": ["-fill", "none", "-stroke", BLUE, "-strokewidth", "30"] + d("arc 40,40 216,216 -20,250")
    + ["-fill", BLUE, "-stroke", "none"] + d("polygon 168,112 246,112 207,164"),
    "logo": ["-fill", BLUE, "-stroke", "none"] + d("roundrectangle 8,8 248,248 40,40")
    + ["-fill", PAPER, "-font", FONT, "-pointsize", "160", "-gravity", "center", "-annotate", "+0+0", "K"],
}

OUT.mkdir(exist_ok=True)
for name, args in ICONS.items():
    size = "128x128" if name == "logo" else "64x64"
    subprocess.run(["convert", "-size", "256x256", "xc:none", *args, "-resize", size,
                    "PNG32:" + str(OUT / (name + ".png"))], check=True)
