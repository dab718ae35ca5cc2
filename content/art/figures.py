# Human figures on the humanoid rig: three zombies (hospital gown, torn street clothes, a
# nurse), the doctor (coat, mask, gloves), the scare figure and the droid.
#   blender -b --factory-startup --python content/art/figures.py -- --out content/models
# Bodies are skin-modifier skeletons, subdivided and displaced with noise; clothes are regions
# of the same surface (so the heat weights stay clean) plus a few shells (coat skirt, gown
# hem, caps); automatic weights bind them to an armature built from the rig file.
import math
import os
import sys

import bpy
from mathutils import Vector

sys.path.insert(0, os.path.dirname(__file__))
import common as C  # noqa: E402

RIG = "content/anim/humanoid.rig.json"

# Skeleton points in engine space (metres, +z forward, left at -x), mirrored for the right.
SPINE = [("pelvis", (0, 0.9, 0)), ("belly", (0, 1.08, 0.01)), ("chest", (0, 1.3, 0.0)), ("neck", (0, 1.5, -0.01)),
         ("jaw", (0, 1.6, 0.01)), ("crown", (0, 1.76, 0.0))]
LEFT = [("shoulder", (-0.19, 1.44, -0.01)), ("elbow", (-0.23, 1.18, -0.02)), ("wrist", (-0.23, 0.93, 0.0)),
        ("hand", (-0.23, 0.82, 0.01)), ("hip", (-0.1, 0.88, 0.0)), ("knee", (-0.1, 0.48, 0.02)),
        ("ankle", (-0.1, 0.08, -0.01)), ("toe", (-0.1, 0.03, 0.15))]
FINGERS = [("fingerA", (-0.215, 0.74, 0.035)), ("fingerB", (-0.235, 0.735, 0.0)), ("fingerC", (-0.25, 0.745, -0.025)),
           ("thumb", (-0.205, 0.82, 0.06))]
EDGES = [("pelvis", "belly"), ("belly", "chest"), ("chest", "neck"), ("neck", "jaw"), ("jaw", "crown")]
for side in "LR":
    EDGES += [("chest", "shoulder" + side), ("shoulder" + side, "elbow" + side), ("elbow" + side, "wrist" + side),
              ("wrist" + side, "hand" + side), ("pelvis", "hip" + side), ("hip" + side, "knee" + side),
              ("knee" + side, "ankle" + side), ("ankle" + side, "toe" + side)]
    EDGES += [("hand" + side, f + side) for f, _ in FINGERS[:3]] + [("wrist" + side, "thumb" + side)]

# Radii (side to side, front to back) per point, before a variant's build factor.
RADII = {"pelvis": (0.165, 0.115), "belly": (0.155, 0.11), "chest": (0.19, 0.12), "neck": (0.06, 0.06),
         "jaw": (0.085, 0.095), "crown": (0.095, 0.105), "shoulder": (0.07, 0.07), "elbow": (0.052, 0.052),
         "wrist": (0.04, 0.035), "hand": (0.05, 0.022), "hip": (0.09, 0.09), "knee": (0.062, 0.062),
         "ankle": (0.045, 0.045), "toe": (0.045, 0.032), "fingerA": (0.012, 0.012), "fingerB": (0.012, 0.012),
         "fingerC": (0.011, 0.011), "thumb": (0.013, 0.013)}


def skeleton_points(lean=0.0):
    pts = {}
    for n, p in SPINE:
        pts[n] = Vector(p)
    for n, p in LEFT + FINGERS:
        pts[n + "L"] = Vector(p)
        pts[n + "R"] = Vector((-p[0], p[1], p[2]))
    # a hunched figure leans its upper body forward
    for n in ("chest", "neck", "jaw", "crown", "shoulderL", "shoulderR"):
        pts[n] = pts[n] + Vector((0, 0, lean * (pts[n].y - 1.1)))
    return pts


def body(name, build=1.0, gaunt=1.0, lean=0.0, bumps=0.012, seed=1):
    pts = skeleton_points(lean)
    radii = {}
    for n in pts:
        key = n if n in RADII else n[:-1]
        rx, rz = RADII[key]
        limb = key in ("elbow", "wrist", "knee", "ankle", "shoulder", "hip")
        if key.startswith("finger") or key == "thumb":
            limb = False
        f = build * (gaunt if limb else 1.0)
        radii[n] = (rx * f, rz * f)
    obj = C.skin_body(name, pts, EDGES, radii, "pelvis", bumps=bumps, keep=0.5)
    skull = C.sphere(name + "_skull", 0.105, C.E2B((0, 1.675, 0.005 + lean * 0.57)), scale=(0.92, 1.0, 1.12),
                     segments=16, rings=10)
    return C.join([obj, skull], name)


assign_regions = C.assign_regions


def torn(p, seed, amount=0.75):
    """True where cloth is torn away: a few ragged holes."""
    v = math.sin(p.x * 31 + seed) * math.sin(p.y * 23 + seed * 1.3) + math.sin(p.z * 41 + p.y * 17 + seed * 2.1) * 0.6
    return v > amount


def noise_edge(p, seed, amp=0.04):
    """A ragged hem: a height offset that varies around the body."""
    a = math.atan2(p.x, p.z)
    return amp * (math.sin(a * 7 + seed) * 0.6 + math.sin(a * 13 + seed * 2.3) * 0.4)


LEAN = [0.0]  # the figure being built; extras follow its hunch


def head_point(x, y, z):
    return C.E2B((x, y, z + LEAN[0] * (y - 1.1)))


def eyes(name, socket_mat=None, size=0.02, skin_mat=None, mouth=True):
    """Sunken eyes, a nose and a dark mouth on the front of the skull."""
    parts = [C.sphere(name + "_eye", size, head_point(side * 0.038, 1.69, 0.098), scale=(1.1, 0.7, 0.8), segments=8,
                      rings=6, mat=socket_mat) for side in (-1, 1)]
    parts.append(C.sphere(name + "_nose", 0.018, head_point(0, 1.655, 0.112), scale=(0.8, 1.3, 1.0), segments=8, rings=6,
                          mat=skin_mat))
    if mouth:
        parts.append(C.sphere(name + "_mouth", 0.024, head_point(0, 1.612, 0.1), scale=(1.3, 0.35, 0.8), segments=8,
                              rings=6, mat=socket_mat))
    return parts


def figure(out, name, look):
    C.reset()
    LEAN[0] = look.get("lean", 0.0)
    arm, rest = C.armature(name + "_rig", RIG)
    textured = look.get("textured", ("skin", "cloth"))
    mats = {k: C.material(name + "_" + k, col, look["textures_for"](k) if k in textured else None,
                          metallic=look.get("metal", {}).get(k, 0.0), roughness=look.get("rough", {}).get(k, 0.75),
                          emission=look.get("emit", {}).get(k))
            for k, col in look["colors"].items()}
    order = list(look["colors"].keys())
    b = body(name, look.get("build", 1.0), look.get("gaunt", 1.0), look.get("lean", 0.0), look.get("bumps", 0.012),
             look.get("seed", 1))
    for k in order:
        b.data.materials.append(mats[k])
    assign_regions(b, [(order.index(k), pred) for k, pred in look["regions"]])
    parts = [b]
    for extra in look.get("extras", []):
        parts += extra(name, mats, rest)
    mesh = C.join(parts, name)
    C.unwrap(mesh)
    C.skin_to(mesh, arm)
    C.proximity_weights(mesh, arm, "garment", ("Hips", "LeftUpperLeg", "RightUpperLeg", "LeftLowerLeg", "RightLowerLeg"))
    print(name, "triangles", C.triangles(mesh))
    C.export(os.path.join(out, name + ".glb"), [arm])


# ---------------------------------------------------------------------------------------------
# Variants


def shared_textures(name, seed, blood):
    cache = {}

    def get(kind):
        key = "cloth" if kind not in ("skin", "dark") else kind
        if key == "dark":
            return None
        if key not in cache:
            cache[key] = C.surface_set(name + "_" + key, seed + (0 if key == "skin" else 11), size=256,
                                       grime=0.8 if key == "skin" else 0.6, blood=blood, bump=1.2 if key == "skin" else 0.6,
                                       detail_size=128)
        return cache[key]

    return get


def head(p):
    return p.y > 1.52


def face_front(p, n):
    return head(p) and p.y < 1.72 and n.z > 0.35


def hands(p):
    return p.y < 0.95 and abs(p.x) > 0.16 and p.y > 0.7


def feet(p):
    return p.y < 0.1


def shell(name, mat, y_top, y_bottom, r_top, r_bottom, seed, ragged=0.04, verts=20, open_front=False, z_off=0.0):
    """A flared tube (gown hem, coat skirt) between two heights, its lower edge ragged."""
    import bmesh

    me = bpy.data.meshes.new(name)
    bm = bmesh.new()
    rings = 4
    grid = []
    for r in range(rings + 1):
        t = r / rings
        y = y_top + (y_bottom - y_top) * t
        rad = (r_top[0] + (r_bottom[0] - r_top[0]) * t, r_top[1] + (r_bottom[1] - r_top[1]) * t)
        row = []
        for i in range(verts):
            a = 2 * math.pi * i / verts
            if open_front and abs(math.sin(a / 2)) < 0.12:
                a += 0.0
            x = math.sin(a) * rad[0]
            z = math.cos(a) * rad[1] + z_off
            yy = y
            if r == rings:
                yy += ragged * (math.sin(a * 7 + seed) * 0.6 + math.sin(a * 11 + seed * 1.7) * 0.4)
            row.append(bm.verts.new(C.E2B((x, yy, z))))
        grid.append(row)
    for r in range(rings):
        for i in range(verts):
            j = (i + 1) % verts
            if open_front and (i == 0):
                continue
            bm.faces.new([grid[r][i], grid[r][j], grid[r + 1][j], grid[r + 1][i]])
    bm.to_mesh(me)
    bm.free()
    obj = C.link(bpy.data.objects.new(name, me))
    sol = obj.modifiers.new("thick", "SOLIDIFY")
    sol.thickness = 0.012
    C.apply_modifiers(obj)
    C.smooth(obj)
    obj.data.materials.append(mat)
    obj.vertex_groups.new(name="garment").add(list(range(len(obj.data.vertices))), 1.0, "REPLACE")
    return obj


def cap(name, mat, y, size, z=0.0):
    return C.box(name, (size[0], size[2], size[1]), C.E2B((0, y, z)), bevel=0.01, mat=mat)


def zombie_gown():
    blood = 0.8
    return {
        "colors": {"skin": (0.55, 0.6, 0.5), "cloth": (0.55, 0.68, 0.66), "dark": (0.05, 0.02, 0.02)},
        "textures_for": shared_textures("zombie_gown", 101, blood),
        "regions": [("skin", lambda p, n: head(p) or hands(p) or feet(p) or p.y < 0.6 or abs(p.x) > 0.2),
                    ("cloth", lambda p, n: True)],
        "extras": [lambda name, m, r: [shell(name + "_hem", m["cloth"], 0.92, 0.6, (0.2, 0.14), (0.25, 0.19), 3)],
                   lambda name, m, r: eyes(name, socket_mat=m["dark"], skin_mat=m["skin"])],
        "build": 0.95, "gaunt": 0.85, "lean": 0.0, "bumps": 0.016, "seed": 1,
    }


def zombie_street():
    blood = 0.6
    return {
        "colors": {"skin": (0.5, 0.52, 0.44), "shirt": (0.42, 0.2, 0.16), "jeans": (0.17, 0.2, 0.28),
                   "shoes": (0.08, 0.07, 0.06), "dark": (0.05, 0.02, 0.02)},
        "textures_for": shared_textures("zombie_street", 202, blood),
        "textured": ("skin", "shirt", "jeans"),
        "regions": [("shoes", lambda p, n: p.y < 0.12),
                    ("skin", lambda p, n: head(p) or hands(p) or (p.y < 1.0 and abs(p.x) > 0.17 and p.y > 0.5)),
                    ("skin", lambda p, n: p.y > 0.95 and torn(p, 1.0)),
                    ("shirt", lambda p, n: p.y > 0.86 + noise_edge(p, 2.0) and not (abs(p.x) > 0.2 and p.y < 1.25 + noise_edge(p, 5.0, 0.06))),
                    ("skin", lambda p, n: abs(p.x) > 0.2 and p.y > 0.7),
                    ("jeans", lambda p, n: True)],
        "extras": [lambda name, m, r: eyes(name, socket_mat=m["dark"], skin_mat=m["skin"])],
        "build": 1.05, "gaunt": 1.0, "lean": 0.0, "bumps": 0.013, "seed": 2,
    }


def zombie_nurse():
    blood = 0.7
    return {
        "colors": {"skin": (0.62, 0.6, 0.55), "dress": (0.78, 0.8, 0.82), "shoes": (0.85, 0.85, 0.85),
                   "dark": (0.05, 0.02, 0.02), "hair": (0.12, 0.09, 0.07)},
        "textures_for": shared_textures("zombie_nurse", 303, blood),
        "textured": ("skin", "dress"),
        "regions": [("shoes", lambda p, n: p.y < 0.12),
                    ("hair", lambda p, n: p.y > 1.62 and n.z < 0.3),
                    ("skin", lambda p, n: head(p) or hands(p) or p.y < 0.62 or (abs(p.x) > 0.2 and p.y < 1.32)),
                    ("dress", lambda p, n: True)],
        "extras": [lambda name, m, r: [shell(name + "_skirt", m["dress"], 0.95, 0.58, (0.19, 0.13), (0.25, 0.19), 5, 0.02),
                                       cap(name + "_cap", m["dress"], 1.79, (0.16, 0.05, 0.12))],
                   lambda name, m, r: eyes(name, socket_mat=m["dark"], skin_mat=m["skin"])],
        "build": 0.9, "gaunt": 0.9, "lean": 0.0, "bumps": 0.012, "seed": 3,
    }


def doctor():
    return {
        "colors": {"skin": (0.72, 0.58, 0.48), "coat": (0.86, 0.87, 0.86), "mask": (0.55, 0.72, 0.78),
                   "gloves": (0.35, 0.45, 0.75), "trousers": (0.16, 0.17, 0.2), "shoes": (0.06, 0.05, 0.05),
                   "hair": (0.2, 0.18, 0.16), "dark": (0.03, 0.03, 0.03)},
        "textures_for": shared_textures("doctor", 404, 0.06),
        "textured": ("skin", "coat"),
        "regions": [("shoes", lambda p, n: p.y < 0.12),
                    ("gloves", lambda p, n: hands(p)),
                    ("mask", lambda p, n: head(p) and p.y < 1.65 and n.z > 0.2),
                    ("hair", lambda p, n: p.y > 1.66 and n.z < 0.5),
                    ("skin", lambda p, n: head(p)),
                    ("coat", lambda p, n: p.y > 0.5),
                    ("trousers", lambda p, n: True)],
        "extras": [lambda name, m, r: [shell(name + "_coat", m["coat"], 1.0, 0.5, (0.19, 0.13), (0.22, 0.16), 7, 0.01)],
                   lambda name, m, r: eyes(name, socket_mat=m["dark"], skin_mat=m["mask"], mouth=False)],
        "build": 1.0, "gaunt": 1.0, "lean": 0.0, "bumps": 0.006, "seed": 4,
    }


def scare_figure():
    return {
        "colors": {"skin": (0.78, 0.78, 0.74), "dark": (0.0, 0.0, 0.0), "rags": (0.2, 0.19, 0.18)},
        "textures_for": shared_textures("scare_figure", 505, 1.0),
        "textured": ("skin", "rags"),
        "regions": [("rags", lambda p, n: 0.55 < p.y < 1.0 + noise_edge(p, 1.0, 0.05) and abs(p.x) < 0.2),
                    ("skin", lambda p, n: True)],
        "extras": [lambda name, m, r: eyes(name, socket_mat=m["dark"], skin_mat=m["skin"], mouth=False),
                   lambda name, m, r: [C.sphere(name + "_mouth", 0.03, head_point(0, 1.6, 0.1), scale=(1, 0.4, 1.6),
                                                segments=10, rings=6, mat=m["dark"])]],
        "build": 0.85, "gaunt": 0.7, "lean": 0.0, "bumps": 0.02, "seed": 5,
    }


def scare_screamer():
    """The scream scare: a tall, starved figure with a gaping mouth and long arms."""
    return {
        "colors": {"skin": (0.66, 0.68, 0.62), "dark": (0.0, 0.0, 0.0), "rags": (0.3, 0.28, 0.26)},
        "textures_for": shared_textures("scare_screamer", 515, 0.9),
        "textured": ("skin", "rags"),
        "regions": [("rags", lambda p, n: 0.7 < p.y < 1.45 + noise_edge(p, 4.0, 0.08) and abs(p.x) < 0.21),
                    ("skin", lambda p, n: True)],
        "extras": [lambda name, m, r: eyes(name, socket_mat=m["dark"], skin_mat=m["skin"], size=0.024, mouth=False),
                   lambda name, m, r: [C.sphere(name + "_mouth", 0.04, head_point(0, 1.595, 0.095), scale=(0.9, 0.5, 1.9),
                                                segments=10, rings=6, mat=m["dark"])]],
        "build": 0.8, "gaunt": 0.65, "lean": 0.0, "bumps": 0.022, "seed": 7,
    }


def droid():
    return {
        "colors": {"plate": (0.45, 0.48, 0.52), "joint": (0.12, 0.12, 0.13), "eye": (1.0, 0.2, 0.1)},
        "metal": {"plate": 0.8, "joint": 0.5},
        "rough": {"plate": 0.45, "joint": 0.6},
        "emit": {"eye": (1.0, 0.15, 0.05)},
        "textured": ("plate",),
        "textures_for": shared_textures("droid", 606, 0.0),
        "regions": [("joint", lambda p, n: abs(p.x) > 0.16 and p.y < 1.35), ("plate", lambda p, n: True)],
        "extras": [lambda name, m, r: droid_parts(name, m)],
        "build": 1.1, "gaunt": 0.9, "lean": 0.0, "bumps": 0.002, "seed": 6,
    }


def droid_parts(name, m):
    parts = [C.box(name + "_visor", (0.16, 0.03, 0.05), C.E2B((0, 1.69, 0.105)), bevel=0.008, mat=m["eye"]),
             C.box(name + "_chestplate", (0.3, 0.06, 0.24), C.E2B((0, 1.3, 0.09)), bevel=0.02, mat=m["plate"]),
             C.cylinder(name + "_antenna", 0.008, 0.16, C.E2B((0.06, 1.84, 0)), mat=m["joint"]),
             C.box(name + "_pack", (0.26, 0.1, 0.3), C.E2B((0, 1.3, -0.14)), bevel=0.02, mat=m["joint"]),
             C.box(name + "_belt", (0.34, 0.22, 0.06), C.E2B((0, 0.95, 0)), bevel=0.01, mat=m["joint"])]
    for side in (-1, 1):
        parts += [C.box(name + "_pauldron", (0.13, 0.14, 0.07), C.E2B((side * 0.21, 1.46, 0)), bevel=0.02, mat=m["plate"]),
                  C.box(name + "_kneeplate", (0.1, 0.03, 0.1), C.E2B((side * 0.1, 0.49, 0.06)), bevel=0.01, mat=m["plate"]),
                  C.box(name + "_lamp", (0.02, 0.01, 0.02), C.E2B((side * 0.08, 1.38, 0.13)), mat=m["eye"])]
    return parts


VARIANTS = {"zombie_gown": zombie_gown, "zombie_street": zombie_street, "zombie_nurse": zombie_nurse,
            "doctor": doctor, "scare_figure": scare_figure, "scare_screamer": scare_screamer, "droid": droid}

if __name__ == "__main__":
    out, only = C.args()
    for name, make in VARIANTS.items():
        if only and only != name:
            continue
        figure(out, name, make())
