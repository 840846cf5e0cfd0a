"""Draws the classic theme's images from a job list that build_theme.mjs writes.

    python3 images.py image-jobs.json

Each job is an icon (an SVG of lucide-static, recoloured and drawn at its size by
rsvg-convert) or a plain fill (width x height of one colour); the target's extension
picks the format: PNG as drawn, GIF with one transparent palette entry. Output is
deterministic, so the embedded digests change only when a source does.
"""
import io
import json
import os
import subprocess
import sys

from PIL import Image


def draw_icon(rsvg, job):
    with open(job["svg"], encoding="utf-8") as f:
        svg = f.read().replace("currentColor", job["colour"])
    size = str(job["size"])
    png = subprocess.run([rsvg, "--width", size, "--height", size, "--format", "png"],
                         input=svg.encode("utf-8"), capture_output=True, check=True).stdout
    return Image.open(io.BytesIO(png)).convert("RGBA")


def draw_fill(job):
    colour = job["colour"].lstrip("#")
    rgb = tuple(int(colour[i:i + 2], 16) for i in (0, 2, 4))
    return Image.new("RGBA", (job["width"], job["height"]), rgb + (255,))


def save(image, target):
    os.makedirs(os.path.dirname(target), exist_ok=True)
    tmp = f"{target}.tmp-{os.getpid()}"
    if target.endswith(".gif"):
        # Fully transparent pixels become palette entry 255, the rest is quantised.
        alpha = image.getchannel("A")
        paletted = image.convert("RGB").quantize(colors=255, dither=Image.Dither.NONE)
        mask = alpha.point(lambda a: 255 if a < 128 else 0)
        paletted.paste(255, mask=mask)
        paletted.save(tmp, format="GIF", transparency=255, optimize=False)
    else:
        image.save(tmp, format="PNG", optimize=False)
    os.replace(tmp, target)


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        spec = json.load(f)
    for job in spec["jobs"]:
        image = draw_icon(spec["rsvg"], job) if "svg" in job else draw_fill(job)
        save(image, job["target"])


if __name__ == "__main__":
    main()
