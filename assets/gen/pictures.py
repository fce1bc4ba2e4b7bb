"""A pack picture: from its drawing where one covers it, else from the placeholder painter."""

import os

from gen.common import _ext, save_image
from gen.placeholder import draw_picture


def picture_image(item):
    from gen import art  # the drawing kit needs rsvg-convert only when a drawing is used
    if item.get("art"):
        return art.render(item)
    return draw_picture(item)


def make_picture(item, out_dir):
    path = os.path.join(out_dir, item["name"])
    save_image(picture_image(item), path)
    return {"name": item["name"], "kind": "picture", "format": _ext(item["name"]), "size": item["size"],
            "role": item["role"], "group": item["group"]}
