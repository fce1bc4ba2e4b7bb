"""Entering a screen in a page that runs in real time, as the page itself
timed its frames (storybook.frames): how many frames held the last screen's
picture, how long each took, and when the new screen showed."""

import json
import time


def last_frame(browser):
    frames = browser.evaluate("storybook.frames()")
    return frames[-1][0] + 1 if frames else 0


def enter(browser, name, timeout=20):
    """Opens the screen and waits until it shows (its pictures in) and a few
    frames more; returns the frames from the one that changed screens on."""
    start = last_frame(browser)
    answer = browser.evaluate(f"storybook.command({json.dumps('open ' + name)})")
    if answer != "ok":
        raise AssertionError(f"open {name} answered '{answer}'")
    deadline = time.time() + timeout
    frames = []
    while time.time() < deadline:
        time.sleep(0.2)
        frames = browser.evaluate(f"storybook.frames({start})")
        held = [i for i, f in enumerate(frames) if f[3]]
        # Shown: a frame that is not held after the held ones, and ten more.
        if held and len(frames) > held[-1] + 10:
            break
    return summary(frames)


def summary(frames):
    """The frame that changed screens (the one before the first held), the
    held ones and the first that shows the new screen."""
    held = [i for i, f in enumerate(frames) if f[3]]
    if not held:
        return {"frames": frames, "held": 0, "entry": [], "longest": 0, "change_ms": 0,
                "shown_after_ms": 0}
    entry = frames[max(held[0] - 1, 0):held[-1] + 2]
    return {
        "frames": frames,
        "held": len(held),
        "entry": entry,
        "longest": max(f[2] for f in entry),
        "change_ms": entry[0][2],
        "shown_after_ms": entry[-1][1] - entry[0][1],
    }
