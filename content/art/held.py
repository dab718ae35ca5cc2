# First-person arms on the hands rig, and the five held items (torch, fists, knife, axe,
# handgun), each modelled in the frame of its item object (the template's *Model node) so the
# model replaces the boxes in place. Moving parts are their own nodes (the handgun's Slide and
# Magazine).
#   blender -b --factory-startup --python content/art/held.py -- --out content/models
import math
import os
import sys

import bpy
from mathutils import Vector

sys.path.insert(0, os.path.dirname(__file__))
import common as C  # noqa: E402

RIG = "content/anim/hands.rig.json"


def arms(out):
    C.reset()
    arm, rest = C.armature("arms_rig", RIG, skip=("WeaponPivot",))
    P = lambda bone, local: C.bone_point(rest, bone, local)  # noqa: E731
    pts, edges, radii = {}, [], {}
    for side in ("Left", "Right"):
        s = side[0]
        pts.update({s + "sh": P(side + "UpperArm", (0, 0, -0.06)), s + "el": P(side + "LowerArm", (0, 0, 0)),
                    s + "wr": P(side + "Hand", (0, 0, -0.01)), s + "pa": P(side + "Hand", (0, 0, 0.05)),
                    s + "kn": P(side + "Hand", (0, -0.005, 0.095))})
        edges += [(s + "sh", s + "el"), (s + "el", s + "wr"), (s + "wr", s + "pa"), (s + "pa", s + "kn")]
        radii.update({s + "sh": (0.052, 0.052), s + "el": (0.045, 0.045), s + "wr": (0.033, 0.028),
                      s + "pa": (0.042, 0.02), s + "kn": (0.042, 0.018)})
        # fingers curled under the knuckles, the thumb along the side
        sign = -1 if side == "Left" else 1
        for f in range(4):
            x = sign * (-0.03 + 0.02 * f)
            k = "%sf%d" % (s, f)
            pts[k + "a"] = P(side + "Hand", (x, -0.005, 0.1))
            pts[k + "b"] = P(side + "Hand", (x, -0.02, 0.125))
            pts[k + "c"] = P(side + "Hand", (x, -0.04, 0.115))
            edges += [(s + "kn", k + "a"), (k + "a", k + "b"), (k + "b", k + "c")]
            radii.update({k + "a": (0.009, 0.009), k + "b": (0.0085, 0.0085), k + "c": (0.008, 0.008)})
        pts[s + "th1"] = P(side + "Hand", (sign * -0.04, -0.01, 0.04))
        pts[s + "th2"] = P(side + "Hand", (sign * -0.035, -0.03, 0.085))
        edges += [(s + "pa", s + "th1"), (s + "th1", s + "th2")]
        radii.update({s + "th1": (0.012, 0.012), s + "th2": (0.01, 0.01)})
    # the two arms are separate skin trees; build each on its own and join
    parts = []
    for s in "LR":
        names = [n for n in pts if n.startswith(s)]
        parts.append(C.skin_body("arm" + s, {n: pts[n] for n in names}, [e for e in edges if e[0] in names],
                                 {n: radii[n] for n in names}, s + "sh", bumps=0.004, noise=0.03, keep=0.7))
    mesh = C.join(parts, "arms")
    surf = C.surface_set("arms", 808, size=256, grime=0.5, blood=0.15, bump=0.35, detail_size=128)
    skin = C.material("arms_skin", (0.7, 0.55, 0.45), surf)
    sleeve = C.material("arms_sleeve", (0.22, 0.25, 0.2), surf)
    mesh.data.materials.append(skin)
    mesh.data.materials.append(sleeve)
    wrists = [P(side + "Hand", (0, 0, -0.03)) for side in ("Left", "Right")]
    hand_dir = [rest[side + "Hand"]["rot"] @ Vector((0, 0, 1)) for side in ("Left", "Right")]

    def in_sleeve(p):
        side = 0 if p.x < 0 else 1  # the left arm lies at -x
        return (p - wrists[side]).dot(hand_dir[side]) < 0

    C.assign_regions(mesh, [(1, lambda p, n: in_sleeve(p)), (0, lambda p, n: True)])
    C.unwrap(mesh)
    C.skin_to(mesh, arm)
    print("arms triangles", C.triangles(mesh))
    C.export(os.path.join(out, "arms.glb"), [arm])


def node(obj, name):
    obj.name = name
    return obj


def torch(out):
    C.reset()
    surf = C.surface_set("torch", 811, size=128, grime=0.4, bump=0.5, rough=(0.3, 0.6))
    rubber = C.material("torch_body", (0.12, 0.12, 0.13), surf, roughness=0.8)
    metal = C.material("torch_head", (0.45, 0.45, 0.48), surf, metallic=0.9)
    lens = C.material("torch_lens", (1.0, 0.97, 0.85), roughness=0.1, emission=(1.0, 0.95, 0.8))
    parts = [C.cylinder("body", 0.018, 0.17, C.E2B((0, 0, 0.05)), axis="Y", verts=16, bevel=0.003, mat=rubber),
             C.cylinder("head", 0.026, 0.044, C.E2B((0, 0, 0.15)), axis="Y", verts=20, bevel=0.003, mat=metal,
                        radius2=0.022),
             C.cylinder("lens", 0.022, 0.004, C.E2B((0, 0, 0.173)), axis="Y", verts=20, mat=lens),
             C.box("switch", (0.008, 0.016, 0.006), C.E2B((0, 0.019, 0.09)), bevel=0.002, mat=metal)]
    for r in range(5):
        parts.append(C.cylinder("grip", 0.0195, 0.004, C.E2B((0, 0, 0.0 + r * 0.012)), axis="Y", verts=16, mat=rubber))
    obj = C.join(parts, "Torch")
    C.box_unwrap(obj, 8)
    C.export(os.path.join(out, "torch.glb"))


def knife(out):
    C.reset()
    surf = C.surface_set("knife", 812, size=128, grime=0.3, blood=0.4, bump=0.4, rough=(0.2, 0.5))
    steel = C.material("knife_blade", (0.7, 0.72, 0.75), surf, metallic=1.0)
    wood = C.material("knife_handle", (0.2, 0.12, 0.07), surf)
    blade = C.box("blade", (0.005, 0.15, 0.03), C.E2B((0, 0.004, 0.15)), mat=steel)
    # the edge rises to the spine over the last third: a point
    for v in blade.data.vertices:
        e = Vector((-v.co.x, v.co.z, -v.co.y))
        if e.z > 0.2 and e.y < 0.004:
            v.co.z = 0.017
    parts = [blade,
             C.box("guard", (0.03, 0.008, 0.05), C.E2B((0, 0, 0.075)), bevel=0.002, mat=steel),
             C.box("handle", (0.022, 0.1, 0.028), C.E2B((0, 0, 0.02)), bevel=0.006, segments=2, mat=wood),
             C.cylinder("pommel", 0.014, 0.01, C.E2B((0, 0, -0.035)), axis="Y", verts=12, mat=steel)]
    obj = C.join(parts, "Knife")
    C.box_unwrap(obj, 6)
    C.export(os.path.join(out, "knife.glb"))


def axe(out):
    C.reset()
    surf = C.surface_set("axe", 813, size=128, grime=0.6, blood=0.5, bump=0.8)
    wood = C.material("axe_haft", (0.36, 0.22, 0.12), surf)
    iron = C.material("axe_head", (0.4, 0.41, 0.43), surf, metallic=0.9)
    edge = C.material("axe_edge", (0.78, 0.79, 0.8), metallic=1.0, roughness=0.25)
    haft = C.cylinder("haft", 0.013, 0.4, C.E2B((0, 0, 0.12)), axis="Y", verts=10, mat=wood)
    head = C.box("head", (0.016, 0.07, 0.1), C.E2B((0, 0.04, 0.3)), bevel=0.004, mat=iron)
    blade = C.box("edge", (0.006, 0.09, 0.035), C.E2B((0, 0.1, 0.3)), bevel=0.002, mat=edge)
    butt = C.box("butt", (0.022, 0.04, 0.03), C.E2B((0, -0.005, 0.3)), bevel=0.004, mat=iron)
    obj = C.join([haft, head, blade, butt], "Axe")
    C.box_unwrap(obj, 6)
    C.export(os.path.join(out, "axe.glb"))


def handgun(out):
    C.reset()
    surf = C.surface_set("handgun", 814, size=128, grime=0.4, bump=0.4, rough=(0.35, 0.6))
    black = C.material("gun_frame", (0.1, 0.1, 0.11), surf, metallic=0.6)
    slide_m = C.material("gun_slide", (0.16, 0.16, 0.17), surf, metallic=0.85)
    grip_m = C.material("gun_grip", (0.07, 0.07, 0.07), surf, roughness=0.9)
    frame = C.join([C.box("frame", (0.028, 0.15, 0.026), C.E2B((0, 0.0, 0.04)), bevel=0.003, mat=black),
                    C.box("guard", (0.016, 0.05, 0.006), C.E2B((0, -0.035, 0.045)), bevel=0.002, mat=black),
                    C.box("guard_front", (0.016, 0.006, 0.028), C.E2B((0, -0.022, 0.07)), bevel=0.002, mat=black),
                    C.box("trigger", (0.006, 0.006, 0.018), C.E2B((0, -0.02, 0.045)), mat=slide_m),
                    C.box("grip", (0.028, 0.04, 0.1), C.E2B((0, -0.05, -0.03)), bevel=0.005, mat=grip_m)], "Frame")
    # the grip leans back
    for v in frame.data.vertices:
        e = Vector((-v.co.x, v.co.z, -v.co.y))
        if e.y < -0.01:
            v.co.y -= (e.y + 0.01) * math.tan(math.radians(15))  # lower is further back (+y in Blender)
    slide = C.join([C.box("slide", (0.032, 0.16, 0.026), C.E2B((0, 0, 0.03)), bevel=0.003, mat=slide_m),
                    C.box("sight", (0.006, 0.01, 0.008), C.E2B((0, 0.016, 0.1)), mat=black)], "Slide")
    for i in range(6):
        C.box("serration", (0.034, 0.003, 0.018), C.E2B((0, -0.002, -0.03 + i * 0.006)), mat=black)
    ser = [o for o in bpy.context.scene.objects if o.name.startswith("serration")]
    slide = C.join([slide] + ser, "Slide")
    slide.location = C.E2B((0, 0.028, 0.01))
    for v in slide.data.vertices:
        v.co -= C.E2B((0, 0.028, 0.01))
    mag = C.box("Magazine", (0.02, 0.03, 0.09), C.E2B((0, -0.05, -0.02)), bevel=0.002, mat=slide_m)
    mag.location = C.E2B((0, -0.03, -0.01))
    for v in mag.data.vertices:
        v.co -= C.E2B((0, -0.03, -0.01))
    gun = bpy.data.objects.new("HandGun", None)
    C.link(gun)
    for o in (frame, slide, mag):
        C.box_unwrap(o, 8)
        o.parent = gun
    C.export(os.path.join(out, "handgun.glb"))


def fists(out):
    """Bandage wraps around the right hand's knuckles and palm (the fists item has no weapon)."""
    C.reset()
    surf = C.surface_set("fists", 815, size=128, grime=0.7, blood=0.6, bump=0.6)
    cloth = C.material("fists_wrap", (0.75, 0.7, 0.6), surf)
    parts = []
    for i in range(4):
        band = C.cylinder("wrap", 0.05, 0.016, C.E2B((0, -0.01, 0.0 + i * 0.018)), axis="Y", verts=16, mat=cloth,
                          caps=False)
        sol = band.modifiers.new("thick", "SOLIDIFY")
        sol.thickness = 0.004
        C.apply_modifiers(band)
        parts.append(band)
    obj = C.join(parts, "Fists")
    for v in obj.data.vertices:  # flattened to the hand's section, a little skewed like a real wrap
        v.co.z = v.co.z * 0.5 + v.co.x * 0.1
    C.box_unwrap(obj, 8)
    C.export(os.path.join(out, "fists.glb"))


ASSETS = {"arms": arms, "torch": torch, "knife": knife, "axe": axe, "handgun": handgun, "fists": fists}

if __name__ == "__main__":
    out, only = C.args()
    for name, make in ASSETS.items():
        if not only or only == name:
            make(out)
