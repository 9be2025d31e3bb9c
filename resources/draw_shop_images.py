#!/usr/bin/env python3
"""Draws the shop's images into bundle/images/ (Python stdlib only): the card-reader picture
BuyReader.png, the details sheet's magnetic-card icon icon_magstripe.png and the shipping step's
add-address mark shipping_add.png."""
from draw_bundle_images import png_bytes, rect, render, save

W, H = 240, 240
BODY = (40, 44, 52)
SCREEN = (120, 190, 220)
KEY = (230, 230, 230)
SLOT = (20, 20, 20)


def inside_round(x, y, x0, y0, x1, y1, r):
    if x < x0 or x > x1 or y < y0 or y > y1:
        return False
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def pixel(x, y):
    if inside_round(x, y, 100, 6, 140, 40, 6):
        return SLOT + (255,)
    if inside_round(x, y, 60, 30, 180, 230, 22):
        if inside_round(x, y, 78, 52, 162, 100, 6):
            return SCREEN + (255,)
        for row in range(4):
            for col in range(3):
                kx, ky = 86 + col * 34, 118 + row * 26
                if inside_round(x, y, kx - 12, ky - 8, kx + 12, ky + 8, 4):
                    return KEY + (255,)
        return BODY + (255,)
    return (0, 0, 0, 0)


def magstripe_icon():
    """A card seen from the back, outline and stripe in one ink: the sheet draws it as a template
    in its tint colour, so only the alpha counts."""
    ink = (60, 60, 60)
    outline = rect(3, 7, 29, 25, 3) - rect(5, 9, 27, 23, 1.5)
    stripe = rect(3, 11, 29, 15)
    signature = rect(7, 18, 19, 20.5, 1)
    shapes = [outline, stripe, signature]
    return render([(lambda x, y, s=s: s.sdf(x, y) <= 0, ink) for s in shapes], 32, 32)


def add_mark():
    """The shipping step's add-address mark: a plus, drawn as a template in the tint colour."""
    ink = (60, 60, 60)
    plus = rect(10, 3, 12, 19, 1) | rect(3, 10, 19, 12, 1)
    return render([(lambda x, y: plus.sdf(x, y) <= 0, ink)], 22, 22)


def main():
    rows = [b"".join(bytes(pixel(x, y)) for x in range(W)) for y in range(H)]
    save("BuyReader.png", png_bytes(W, H, rows))
    save("icon_magstripe.png", magstripe_icon())
    save("shipping_add.png", add_mark())


if __name__ == "__main__":
    main()
