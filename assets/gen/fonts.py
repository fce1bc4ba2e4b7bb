"""Fonts the app draws its labels with, copied with their licences."""

import os

from gen.common import atomic_write_bytes


def copy_font(item, out_dir):
    """A font the labels need, copied from the system with its licence text."""
    for src, name in ((item["from"], item["name"]), (item["licence_from"], item["licence"])):
        with open(src, "rb") as fh:
            data = fh.read()
        path = os.path.join(out_dir, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        atomic_write_bytes(path, data)
    return {"name": item["name"], "kind": "font", "licence": item["licence"]}
