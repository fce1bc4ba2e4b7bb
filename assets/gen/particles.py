"""Particle files and their textures."""

import os

from PIL import Image, ImageDraw, ImageFilter

from gen.atlases import plist_bytes
from gen.common import atomic_write_bytes, save_image
from gen.placeholder import _star_points


GL_ONE, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA = 1, 770, 771

EMITTER_PRESETS = {
    # a short burst of golden stars round a star of the row
    "glitter": dict(maxParticles=40, duration=0.6, particleLifespan=0.8, particleLifespanVariance=0.3,
                    startParticleSize=26, startParticleSizeVariance=8, finishParticleSize=4,
                    finishParticleSizeVariance=2, start=(1.0, 0.86, 0.3, 1.0), startVar=(0.0, 0.1, 0.2, 0.0),
                    finish=(1.0, 1.0, 1.0, 0.0), finishVar=(0, 0, 0, 0), angle=90, angleVariance=180,
                    speed=120, speedVariance=40, gravityx=0, gravityy=-100, radialAcceleration=0,
                    radialAccelVariance=0, tangentialAcceleration=0, tangentialAccelVariance=0,
                    sourcePositionVariancex=10, sourcePositionVariancey=10, emitterType=0,
                    maxRadius=0, maxRadiusVariance=0, minRadius=0, rotatePerSecond=0,
                    rotatePerSecondVariance=0, blendFuncSource=GL_SRC_ALPHA, blendFuncDestination=GL_ONE),
    # sparkles circling the right answer (radius mode)
    "hint": dict(maxParticles=30, duration=0.5, particleLifespan=0.7, particleLifespanVariance=0.2,
                 startParticleSize=22, startParticleSizeVariance=6, finishParticleSize=2,
                 finishParticleSizeVariance=1, start=(0.6, 0.95, 1.0, 1.0), startVar=(0.2, 0.05, 0.0, 0.0),
                 finish=(1.0, 1.0, 1.0, 0.0), finishVar=(0, 0, 0, 0), angle=0, angleVariance=360,
                 speed=0, speedVariance=0, gravityx=0, gravityy=0, radialAcceleration=0,
                 radialAccelVariance=0, tangentialAcceleration=0, tangentialAccelVariance=0,
                 sourcePositionVariancex=0, sourcePositionVariancey=0, emitterType=1,
                 maxRadius=70, maxRadiusVariance=10, minRadius=10, rotatePerSecond=240,
                 rotatePerSecondVariance=60, blendFuncSource=GL_SRC_ALPHA, blendFuncDestination=GL_ONE),
    # hearts rising from the kiss
    "hearts": dict(maxParticles=25, duration=0.8, particleLifespan=1.2, particleLifespanVariance=0.3,
                   startParticleSize=34, startParticleSizeVariance=10, finishParticleSize=16,
                   finishParticleSizeVariance=6, start=(1.0, 0.45, 0.65, 1.0), startVar=(0.0, 0.15, 0.1, 0.0),
                   finish=(1.0, 0.7, 0.8, 0.0), finishVar=(0, 0, 0, 0), angle=90, angleVariance=40,
                   speed=150, speedVariance=40, gravityx=0, gravityy=40, radialAcceleration=0,
                   radialAccelVariance=0, tangentialAcceleration=0, tangentialAccelVariance=20,
                   sourcePositionVariancex=40, sourcePositionVariancey=10, emitterType=0,
                   maxRadius=0, maxRadiusVariance=0, minRadius=0, rotatePerSecond=0,
                   rotatePerSecondVariance=0, blendFuncSource=GL_SRC_ALPHA,
                   blendFuncDestination=GL_ONE_MINUS_SRC_ALPHA),
    # a puff that bursts outwards and slows down
    "splash": dict(maxParticles=40, duration=0.4, particleLifespan=0.9, particleLifespanVariance=0.2,
                   startParticleSize=40, startParticleSizeVariance=12, finishParticleSize=80,
                   finishParticleSizeVariance=20, start=(1.0, 1.0, 1.0, 0.9), startVar=(0.0, 0.0, 0.0, 0.1),
                   finish=(0.8, 0.6, 1.0, 0.0), finishVar=(0.1, 0.1, 0.0, 0.0), angle=90, angleVariance=180,
                   speed=200, speedVariance=60, gravityx=0, gravityy=0, radialAcceleration=-150,
                   radialAccelVariance=30, tangentialAcceleration=0, tangentialAccelVariance=0,
                   sourcePositionVariancex=20, sourcePositionVariancey=20, emitterType=0,
                   maxRadius=0, maxRadiusVariance=0, minRadius=0, rotatePerSecond=0,
                   rotatePerSecondVariance=0, blendFuncSource=GL_SRC_ALPHA,
                   blendFuncDestination=GL_ONE_MINUS_SRC_ALPHA),
}


def particle_keys(emitter, texture, overrides):
    p = dict(EMITTER_PRESETS[emitter])
    p.update(overrides)
    keys = {}
    for part, prefix in (("start", "startColor"), ("finish", "finishColor")):
        value, var = p.pop(part), p.pop(part + "Var")
        for ch, v, dv in zip(("Red", "Green", "Blue", "Alpha"), value, var):
            keys[f"{prefix}{ch}"] = float(v)
            keys[f"{prefix}Variance{ch}"] = float(dv)
    keys.update({k: (float(v) if not k.startswith(("maxParticles", "emitterType", "blendFunc")) else int(v))
                 for k, v in p.items()})
    keys["radialAccelerationVariance"] = keys["radialAccelVariance"]
    keys["tangentialAccelerationVariance"] = keys["tangentialAccelVariance"]
    keys["minRadiusVariance"] = 0.0
    keys["emissionRate"] = round(keys["maxParticles"] / max(keys["particleLifespan"], 0.01), 3)
    keys["sourcePositionx"] = 0.0
    keys["sourcePositiony"] = 0.0
    keys["rotationStart"] = 0.0
    keys["rotationStartVariance"] = 180.0
    keys["rotationEnd"] = 0.0
    keys["rotationEndVariance"] = 180.0
    keys["configName"] = emitter
    keys["textureFileName"] = texture
    return dict(sorted(keys.items()))


def particle_texture(shape, size=64):
    img = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    c = size / 2
    if shape == "star":
        d.polygon(_star_points(c, c, size * 0.48, size * 0.2), fill=(255, 255, 255, 255))
    elif shape == "heart":
        r = size * 0.24
        d.ellipse((c - 2 * r, c - 1.6 * r, c, c + 0.4 * r), fill=(255, 255, 255, 255))
        d.ellipse((c, c - 1.6 * r, c + 2 * r, c + 0.4 * r), fill=(255, 255, 255, 255))
        d.polygon([(c - 1.95 * r, c - 0.3 * r), (c + 1.95 * r, c - 0.3 * r), (c, c + 1.9 * r)],
                  fill=(255, 255, 255, 255))
    else:
        for k in range(16, 0, -1):
            r = size / 2 * k / 16
            a = int(255 * (1 - k / 16) ** (1.4 if shape == "dot" else 0.6))
            d.ellipse((c - r, c - r, c + r, c + r), fill=(255, 255, 255, a))
    return img.filter(ImageFilter.GaussianBlur(0.8))


def make_particle(item, out_dir):
    save_image(particle_texture(item.get("shape", "dot")), os.path.join(out_dir, item["texture"]))
    keys = particle_keys(item["emitter"], os.path.basename(item["texture"]), item.get("params", {}))
    atomic_write_bytes(os.path.join(out_dir, item["name"]), plist_bytes(keys))
    return [{"name": item["name"], "kind": "particle", "emitter": item["emitter"], "texture": item["texture"],
             "group": item["group"]},
            {"name": item["texture"], "kind": "picture", "format": "png", "size": [64, 64], "role": "particle",
             "group": item["group"]}]
