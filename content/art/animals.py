# The guard dog on the dog rig: a lean, mangy skin-modifier body with a bared jaw.
#   blender -b --factory-startup --python content/art/animals.py -- --out content/models
import os
import sys

from mathutils import Vector

sys.path.insert(0, os.path.dirname(__file__))
import common as C  # noqa: E402

RIG = "content/anim/dog.rig.json"


def dog(out):
    C.reset()
    arm, rest = C.armature("dog_rig", RIG)
    P = lambda bone, local: C.bone_point(rest, bone, local)  # noqa: E731
    pts = {
        "rump": P("Body", (0, 0.03, -0.3)), "waist": P("Body", (0, 0.02, -0.08)), "ribs": P("Body", (0, 0.04, 0.15)),
        "withers": P("Body", (0, 0.07, 0.3)), "neck": P("Head", (0, -0.02, -0.02)), "skull": P("Head", (0, 0.04, 0.08)),
        "muzzle": P("Snout", (0, 0, 0.08)), "nose": P("Snout", (0, 0.0, 0.15)),
        "jaw": P("Jaw", (0, 0, 0.02)), "chin": P("Jaw", (0, 0, 0.13)),
        "tail1": P("Tail", (0, 0, -0.1)), "tail2": P("Tail", (0, 0, -0.3)),
    }
    edges = [("rump", "waist"), ("waist", "ribs"), ("ribs", "withers"), ("withers", "neck"), ("neck", "skull"),
             ("skull", "muzzle"), ("muzzle", "nose"), ("neck", "jaw"), ("jaw", "chin"), ("rump", "tail1"),
             ("tail1", "tail2")]
    radii = {"rump": (0.11, 0.1), "waist": (0.085, 0.09), "ribs": (0.11, 0.12), "withers": (0.12, 0.12),
             "neck": (0.08, 0.08), "skull": (0.085, 0.08), "muzzle": (0.05, 0.045), "nose": (0.035, 0.03),
             "jaw": (0.04, 0.03), "chin": (0.028, 0.018), "tail1": (0.03, 0.03), "tail2": (0.012, 0.012)}
    for leg, top in (("FrontLeftLeg", "withers"), ("FrontRightLeg", "withers"), ("BackLeftLeg", "rump"),
                     ("BackRightLeg", "rump")):
        front = leg.startswith("Front")
        k = leg
        pts[k + "_top"] = P(leg, (0, 0.02, 0))
        pts[k + "_knee"] = P(leg, (0, -0.17, 0.02 if front else -0.05))
        pts[k + "_hock"] = P(leg, (0, -0.33, 0.0 if front else 0.02))
        pts[k + "_paw"] = P(leg, (0, -0.39, 0.06))
        edges += [(top, k + "_top"), (k + "_top", k + "_knee"), (k + "_knee", k + "_hock"), (k + "_hock", k + "_paw")]
        radii.update({k + "_top": (0.055, 0.07), k + "_knee": (0.035, 0.04), k + "_hock": (0.022, 0.025),
                      k + "_paw": (0.03, 0.025)})
    body = C.skin_body("dog", pts, edges, radii, "ribs", bumps=0.014, noise=0.04, keep=0.65)
    surf = C.surface_set("dog_fur", 707, size=256, grime=0.9, blood=0.5, bump=1.5, rough=(0.7, 0.95))
    fur = C.material("dog_fur", (0.34, 0.26, 0.19), surf)
    gum = C.material("dog_mouth", (0.35, 0.08, 0.08), roughness=0.4)
    eye = C.material("dog_eye", (0.6, 0.45, 0.1), roughness=0.2, emission=(0.35, 0.22, 0.02))
    bone = C.material("dog_teeth", (0.8, 0.76, 0.62), roughness=0.4)
    body.data.materials.append(fur)
    body.data.materials.append(gum)
    jaw_c = P("Jaw", (0, 0, 0.07))
    C.assign_regions(body, [(1, lambda p, n: (p - jaw_c).length < 0.05 and n.y > 0.3), (0, lambda p, n: True)])
    ears = [C.sphere("dog_ear", 0.04, C.E2B(P("Head", (side * 0.05, 0.1, 0.06))), scale=(0.45, 0.35, 1.1), segments=8,
                     rings=6, mat=fur) for side in (-1, 1)]
    eyes = [C.sphere("dog_eye", 0.014, C.E2B(P("Head", (side * 0.047, 0.07, 0.15))), segments=8, rings=6, mat=eye)
            for side in (-1, 1)]
    teeth = [C.box("dog_teeth", (0.05, 0.1, 0.012), C.E2B(P("Jaw", (0, 0.03, 0.08))), mat=bone)]
    mesh = C.join([body] + ears + eyes + teeth, "dog")
    C.unwrap(mesh)
    C.skin_to(mesh, arm)
    print("dog triangles", C.triangles(mesh))
    C.export(os.path.join(out, "dog.glb"), [arm])


if __name__ == "__main__":
    out, only = C.args()
    if not only or only == "dog":
        dog(out)
