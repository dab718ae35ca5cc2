# Hospital props, hard-surface parts with bevels. Origins sit on the floor at the middle of the
# footprint; +z is the front. Moving parts are their own nodes, placed at their pivot:
#   cabinet   Body + Drawer0..2 (slide along +z)          locker   Body + Door (turns on its
#   hinge at x = -0.25, z = +0.25)                          door     Frame + Leaf (hinge at x = -0.55) + Handle
#   loop_machine_on / _off: the machine with its Keypad node and a lit or dark screen
#   blender -b --factory-startup --python content/art/props.py -- --out content/models
import math
import os
import sys

import bpy
from mathutils import Vector

sys.path.insert(0, os.path.dirname(__file__))
import common as C  # noqa: E402


def mats():
    metal = C.surface_set("metal", 951, size=128, grime=0.4, stains=0.5, bump=0.4, rough=(0.35, 0.7))
    cloth = C.surface_set("cloth", 952, size=128, grime=0.7, blood=0.5, bump=0.8)
    wood = C.surface_set("wood", 953, size=128, grime=0.5, stains=0.4, bump=0.5)
    return {
        "steel": C.material("steel", (0.55, 0.57, 0.58), metal, metallic=0.8),
        "paint": C.material("painted_metal", (0.5, 0.58, 0.55), metal, metallic=0.3),
        "dark": C.material("dark_metal", (0.15, 0.15, 0.16), metallic=0.6, roughness=0.5),
        "sheet": C.material("sheet", (0.78, 0.78, 0.74), cloth),
        "mattress": C.material("mattress", (0.55, 0.62, 0.66), cloth),
        "rubber": C.material("rubber", (0.05, 0.05, 0.05), roughness=0.9),
        "wood": C.material("wood", (0.42, 0.3, 0.2), wood),
        "laminate": C.material("laminate", (0.7, 0.68, 0.62), wood),
        "card": C.material("card", (0.62, 0.52, 0.36), wood),
        "paper": C.material("paper", (0.85, 0.84, 0.78), roughness=0.9),
        "bag": C.material("iv_bag", (0.75, 0.55, 0.5), roughness=0.2),
        "lamp": C.material("lamp_glow", (1.0, 0.95, 0.85), roughness=0.3, emission=(1.0, 0.93, 0.8)),
        "screen_on": C.material("screen_on", (0.1, 0.6, 0.3), roughness=0.2, emission=(0.15, 0.9, 0.4)),
        "screen_off": C.material("screen_off", (0.02, 0.03, 0.03), roughness=0.15),
        "led": C.material("led", (1.0, 0.2, 0.1), emission=(1.0, 0.15, 0.05)),
        "button": C.material("button", (0.7, 0.7, 0.68), roughness=0.5),
    }


def B(name, size, center, m, bevel=0.006):
    """A box given in engine metres: size (x, y, z) and centre."""
    return C.box(name, (size[0], size[2], size[1]), C.E2B(center), bevel=bevel, segments=1, mat=m)


def Cyl(name, r, length, center, axis, m, verts=12):
    ax = {"x": "X", "y": "Z", "z": "Y"}[axis]
    return C.cylinder(name, r, length, C.E2B(center), axis=ax, verts=verts, mat=m)


def part(name, objs, pivot=(0, 0, 0), parent=None):
    """Joins objs into one node whose origin is `pivot` (engine space)."""
    o = C.join(objs, name)
    p = C.E2B(pivot)
    for v in o.data.vertices:
        v.co -= p
    o.location = p
    if parent:
        o.parent = parent
        o.location = p - parent.location
    C.box_unwrap(o, 2.0)
    return o


def root(name):
    o = bpy.data.objects.new(name, None)
    C.link(o)
    return o


def save(out, name):
    C.export(os.path.join(out, name + ".glb"))
    tris = sum(C.triangles(o) for o in bpy.context.scene.objects if o.type == "MESH")
    print(name, "triangles", tris)


def bed(out, m):
    C.reset()
    m = mats()
    r = root("Bed")
    frame = [B("rail", (0.05, 0.05, 2.0), (x, 0.45, 0), m["steel"]) for x in (-0.45, 0.45)]
    frame += [B("cross", (0.9, 0.04, 0.05), (0, 0.45, z), m["steel"]) for z in (-0.95, 0, 0.95)]
    for x in (-0.42, 0.42):
        for z in (-0.92, 0.92):
            frame.append(Cyl("leg", 0.02, 0.4, (x, 0.25, z), "y", m["steel"], 8))
            frame.append(Cyl("wheel", 0.045, 0.03, (x, 0.05, z), "x", m["rubber"], 12))
    frame += [B("head", (0.95, 0.55, 0.04), (0, 0.75, -1.0), m["paint"], 0.015),
              B("foot", (0.95, 0.35, 0.04), (0, 0.65, 1.0), m["paint"], 0.015)]
    for z in (-0.6, 0.6):
        frame.append(Cyl("siderail", 0.012, 0.7, (0.47, 0.7, z * 0.5), "z", m["steel"], 8))
    part("Frame", frame, parent=r)
    mat = B("mattress", (0.86, 0.14, 1.9), (0, 0.54, 0), m["mattress"], 0.04)
    sheet = B("sheet", (0.9, 0.03, 1.3), (0, 0.62, 0.3), m["sheet"], 0.01)
    pillow = B("pillow", (0.6, 0.1, 0.35), (0, 0.66, -0.75), m["sheet"], 0.04)
    part("Mattress", [mat, sheet, pillow], parent=r)
    save(out, "bed")


def trolley(out, m):
    C.reset()
    m = mats()
    r = root("Trolley")
    objs = [B("top", (0.55, 0.03, 0.9), (0, 0.9, 0), m["steel"]),
            B("shelf", (0.55, 0.03, 0.9), (0, 0.35, 0), m["steel"]),
            B("lip", (0.57, 0.05, 0.02), (0, 0.93, 0.45), m["steel"])]
    for x in (-0.26, 0.26):
        for z in (-0.43, 0.43):
            objs.append(Cyl("post", 0.013, 0.85, (x, 0.5, z), "y", m["steel"], 8))
            objs.append(Cyl("caster", 0.035, 0.025, (x, 0.04, z), "x", m["rubber"], 10))
    objs.append(Cyl("handle", 0.012, 0.5, (0, 0.98, -0.47), "x", m["steel"], 8))
    # a tray of bottles and a kidney dish
    for i in range(4):
        objs.append(Cyl("bottle", 0.025, 0.12, (-0.15 + i * 0.08, 0.98, 0.2), "y", m["bag"], 8))
    objs.append(B("tray", (0.3, 0.02, 0.2), (0.05, 0.93, -0.15), m["steel"], 0.005))
    part("Trolley_body", objs, parent=r)
    save(out, "trolley")


def wheelchair(out, m):
    C.reset()
    m = mats()
    r = root("Wheelchair")
    objs = [B("seat", (0.45, 0.04, 0.42), (0, 0.5, 0), m["mattress"], 0.01),
            B("back", (0.45, 0.45, 0.03), (0, 0.8, -0.22), m["mattress"], 0.01)]
    for x in (-0.25, 0.25):
        objs.append(Cyl("wheel", 0.3, 0.03, (x, 0.3, -0.05), "x", m["rubber"], 20))
        objs.append(Cyl("rim", 0.27, 0.036, (x * 1.04, 0.3, -0.05), "x", m["steel"], 20))
        objs.append(Cyl("front", 0.06, 0.03, (x * 0.8, 0.06, 0.3), "x", m["rubber"], 10))
        objs.append(Cyl("upright", 0.012, 0.6, (x * 0.95, 0.75, -0.24), "y", m["steel"], 8))
        objs.append(Cyl("arm", 0.012, 0.4, (x * 0.95, 0.68, 0.0), "z", m["steel"], 8))
        objs.append(Cyl("strut", 0.012, 0.4, (x * 0.85, 0.3, 0.2), "y", m["steel"], 8))
    objs.append(B("footrest", (0.4, 0.02, 0.12), (0, 0.12, 0.35), m["dark"], 0.004))
    part("Wheelchair_body", objs, parent=r)
    save(out, "wheelchair")


def iv_stand(out, m):
    C.reset()
    m = mats()
    r = root("IVStand")
    objs = [Cyl("pole", 0.012, 1.9, (0, 1.0, 0), "y", m["steel"], 8)]
    for a in range(5):
        ang = a * 2 * math.pi / 5
        objs.append(B("foot", (0.3, 0.02, 0.03), (math.cos(ang) * 0.15, 0.06, math.sin(ang) * 0.15), m["steel"], 0.004))
        objs.append(Cyl("caster", 0.025, 0.02, (math.cos(ang) * 0.28, 0.03, math.sin(ang) * 0.28), "x", m["rubber"], 8))
    objs.append(Cyl("hook", 0.006, 0.3, (0, 1.93, 0), "x", m["steel"], 6))
    objs.append(B("bag", (0.12, 0.2, 0.04), (0.1, 1.75, 0), m["bag"], 0.02))
    objs.append(Cyl("line", 0.003, 0.9, (0.1, 1.2, 0.01), "y", m["bag"], 6))
    part("IVStand_body", objs, parent=r)
    save(out, "iv_stand")


def cabinet(out, m):
    C.reset()
    m = mats()
    r = root("Cabinet")
    body = [B("carcass", (1.0, 1.1, 0.6), (0, 0.55, -0.02), m["paint"], 0.01),
            B("plinth", (0.96, 0.06, 0.56), (0, 0.03, 0), m["dark"], 0.004)]
    part("Body", body, parent=r)
    for i in range(3):
        y = 0.25 + i * 0.33
        front = B("front", (0.94, 0.3, 0.03), (0, y, 0.295), m["paint"], 0.008)
        handle = B("handle", (0.24, 0.025, 0.03), (0, y + 0.08, 0.325), m["steel"], 0.006)
        label = B("label", (0.1, 0.05, 0.005), (-0.3, y + 0.08, 0.312), m["paper"], 0.0)
        box = B("tray", (0.9, 0.24, 0.55), (0, y - 0.02, 0.0), m["steel"], 0.0)
        part("Drawer%d" % i, [front, handle, label, box], pivot=(0, y, 0.0), parent=r)
    save(out, "cabinet")


def locker(out, m):
    C.reset()
    m = mats()
    r = root("Locker")
    body = [B("back", (0.5, 2.0, 0.03), (0, 1.0, -0.235), m["paint"]),
            B("sideL", (0.03, 2.0, 0.5), (-0.235, 1.0, 0), m["paint"]),
            B("sideR", (0.03, 2.0, 0.5), (0.235, 1.0, 0), m["paint"]),
            B("top", (0.5, 0.03, 0.5), (0, 1.985, 0), m["paint"]),
            B("bottom", (0.5, 0.08, 0.5), (0, 0.04, 0), m["dark"]),
            B("shelf", (0.44, 0.02, 0.44), (0, 1.6, 0), m["paint"])]
    part("Body", body, parent=r)
    door = [B("leaf", (0.48, 1.9, 0.02), (0, 1.03, 0.245), m["paint"], 0.004),
            B("handle", (0.03, 0.12, 0.03), (0.18, 1.05, 0.27), m["steel"], 0.006)]
    for i in range(5):
        door.append(B("vent", (0.3, 0.012, 0.01), (0, 1.75 - i * 0.03, 0.258), m["dark"], 0.0))
    part("Door", door, pivot=(-0.24, 0, 0.25), parent=r)
    save(out, "locker")


def desk(out, m):
    C.reset()
    m = mats()
    r = root("Desk")
    objs = [B("top", (1.4, 0.04, 0.7), (0, 0.74, 0), m["laminate"], 0.008),
            B("pedestal", (0.4, 0.7, 0.62), (0.45, 0.36, 0), m["paint"]),
            B("modesty", (1.3, 0.4, 0.02), (0, 0.5, -0.3), m["paint"])]
    for x in (-0.65,):
        for z in (-0.3, 0.3):
            objs.append(Cyl("leg", 0.02, 0.72, (x, 0.36, z), "y", m["steel"], 8))
    for i in range(3):
        objs.append(B("drawer", (0.36, 0.2, 0.01), (0.45, 0.15 + i * 0.22, 0.315), m["paint"], 0.004))
        objs.append(B("pull", (0.1, 0.015, 0.015), (0.45, 0.2 + i * 0.22, 0.325), m["steel"], 0.003))
    objs += [B("monitor", (0.45, 0.3, 0.04), (-0.2, 1.0, -0.15), m["dark"], 0.01),
             B("stand", (0.05, 0.12, 0.05), (-0.2, 0.8, -0.17), m["dark"]),
             B("screen", (0.42, 0.26, 0.005), (-0.2, 1.0, -0.128), m["screen_off"], 0.0)]
    for i in range(6):
        objs.append(B("paper", (0.21, 0.003, 0.29), (0.3 + 0.01 * i, 0.762 + 0.003 * i, 0.05 - 0.01 * i), m["paper"], 0.0))
    part("Desk_body", objs, parent=r)
    save(out, "desk")


def reception(out, m):
    C.reset()
    m = mats()
    r = root("Reception")
    objs = [B("front", (3.0, 1.1, 0.06), (0, 0.55, 0.37), m["laminate"], 0.01),
            B("sideL", (0.06, 1.1, 0.8), (-1.47, 0.55, 0), m["laminate"], 0.01),
            B("sideR", (0.06, 1.1, 0.8), (1.47, 0.55, 0), m["laminate"], 0.01),
            B("counter", (3.1, 0.05, 0.35), (0, 1.12, 0.3), m["wood"], 0.01),
            B("desk", (3.0, 0.04, 0.6), (0, 0.74, -0.05), m["laminate"], 0.006),
            B("kick", (3.0, 0.1, 0.04), (0, 0.05, 0.41), m["dark"]),
            B("sign", (0.8, 0.2, 0.02), (0, 1.3, 0.42), m["paper"], 0.004)]
    objs += [B("monitor", (0.45, 0.3, 0.04), (-0.8, 1.0, -0.1), m["dark"], 0.01),
             B("phone", (0.2, 0.06, 0.18), (0.6, 0.79, -0.1), m["dark"], 0.01)]
    for i in range(8):
        objs.append(B("paper", (0.21, 0.003, 0.29), (0.1 + 0.02 * i, 0.762 + 0.003 * i, -0.1 + 0.01 * i), m["paper"], 0.0))
    part("Reception_body", objs, parent=r)
    save(out, "reception")


def shelves(out, m):
    C.reset()
    m = mats()
    r = root("Shelves")
    objs = []
    for x in (-0.6, 0.6):
        objs.append(B("upright", (0.04, 2.0, 0.4), (x, 1.0, 0), m["steel"], 0.004))
    for i in range(5):
        y = 0.1 + i * 0.45
        objs.append(B("shelf", (1.24, 0.025, 0.4), (0, y, 0), m["steel"], 0.004))
        if i < 4:
            count = 4 - (i % 2)
            for k in range(count):
                tilt = 0.0
                objs.append(B("box", (0.26, 0.3, 0.36), (-0.45 + k * 0.3, y + 0.165, 0.0), m["card"], 0.008))
                objs.append(B("label", (0.12, 0.06, 0.004), (-0.45 + k * 0.3, y + 0.2, 0.182), m["paper"], 0.0))
    part("Shelves_body", objs, parent=r)
    save(out, "shelves")


def loop_machine(out, m, running):
    C.reset()
    m = mats()
    name = "loop_machine_on" if running else "loop_machine_off"
    r = root("LoopMachine")
    body = [B("cabinet", (0.8, 1.5, 0.6), (0, 0.75, 0), m["paint"], 0.02),
            B("hood", (0.84, 0.12, 0.64), (0, 1.54, 0), m["dark"], 0.02),
            B("bezel", (0.56, 0.4, 0.03), (0, 1.15, 0.3), m["dark"], 0.01),
            B("screen", (0.5, 0.34, 0.01), (0, 1.15, 0.318), m["screen_on" if running else "screen_off"], 0.0),
            B("vent", (0.6, 0.2, 0.01), (0, 0.3, 0.302), m["dark"], 0.0)]
    for i in range(3):
        body.append(Cyl("dial", 0.03, 0.03, (-0.2 + i * 0.2, 0.85, 0.31), "z", m["steel"], 12))
    for i in range(4):
        lit = running and i != 2
        body.append(B("lamp", (0.03, 0.03, 0.01), (-0.25 + i * 0.08, 0.7, 0.302), m["led"] if lit else m["dark"], 0.0))
    body.append(Cyl("cable", 0.02, 1.0, (0.3, 0.5, -0.35), "y", m["rubber"], 8))
    part("Machine", body, parent=r)
    keys = [B("plate", (0.22, 0.26, 0.03), (0.0, 0.0, 0.0), m["dark"], 0.006)]
    for row in range(4):
        for col in range(3):
            keys.append(B("key", (0.05, 0.045, 0.02), (-0.065 + col * 0.065, 0.085 - row * 0.058, 0.02), m["button"], 0.004))
    kp = part("Keypad", [k for k in keys], parent=r)
    # the keypad sits on a bracket at the machine's right, at hand height
    kp.location = C.E2B((0.5, 1.05, 0.25)) - r.location
    save(out, name)


def ceiling_lamp(out, m):
    C.reset()
    m = mats()
    r = root("CeilingLamp")
    objs = [B("housing", (0.6, 0.08, 1.2), (0, -0.04, 0), m["paint"], 0.01),
            B("diffuser", (0.5, 0.01, 1.1), (0, -0.085, 0), m["lamp"], 0.0)]
    for x in (-0.15, 0.15):
        objs.append(Cyl("tube", 0.013, 1.05, (x, -0.07, 0), "z", m["lamp"], 8))
    part("Lamp", objs, parent=r)
    save(out, "ceiling_lamp")


def door(out, m):
    C.reset()
    m = mats()
    r = root("Door")
    frame = [B("jambL", (0.06, 2.2, 0.24), (-0.58, 1.1, 0), m["frame"] if "frame" in m else m["steel"]),
             B("jambR", (0.06, 2.2, 0.24), (0.58, 1.1, 0), m["steel"]),
             B("head", (1.22, 0.06, 0.24), (0, 2.23, 0), m["steel"])]
    part("Frame", frame, parent=r)
    leaf = [B("leaf", (1.08, 2.15, 0.045), (0, 1.08, 0), m["paint"], 0.006),
            B("kick", (1.0, 0.25, 0.05), (0, 0.14, 0.0), m["steel"], 0.0),
            B("window", (0.3, 0.45, 0.05), (0.1, 1.55, 0), m["screen_off"], 0.004)]
    lf = part("Leaf", leaf, pivot=(-0.55, 0, 0), parent=r)
    handle = [Cyl("rose", 0.03, 0.1, (0.42, 1.0, 0), "z", m["steel"], 12),
              B("lever", (0.14, 0.02, 0.02), (0.37, 1.0, 0.06), m["steel"], 0.005),
              B("lever", (0.14, 0.02, 0.02), (0.37, 1.0, -0.06), m["steel"], 0.005)]
    hd = part("Handle", handle, pivot=(0.42, 1.0, 0))
    hd.parent = lf
    hd.location = C.E2B((0.42, 1.0, 0)) - C.E2B((-0.55, 0, 0))
    save(out, "door")


def papers(out, m):
    C.reset()
    m = mats()
    r = root("Papers")
    import random

    rng = random.Random(77)
    objs = []
    for i in range(9):
        p = B("sheet", (0.21, 0.002, 0.297), (rng.uniform(-0.3, 0.3), 0.001 + 0.002 * i, rng.uniform(-0.25, 0.25)),
              m["paper"], 0.0)
        p.rotation_euler.z = rng.uniform(0, math.tau)
        objs.append(p)
    select = objs
    for o in select:
        C.select_only(o)
        bpy.ops.object.transform_apply(rotation=True)
    objs.append(B("folder", (0.24, 0.01, 0.32), (0.1, 0.005, -0.05), m["card"], 0.002))
    part("Papers_body", objs, parent=r)
    save(out, "papers")


PROPS = {"bed": bed, "trolley": trolley, "wheelchair": wheelchair, "iv_stand": iv_stand, "cabinet": cabinet,
         "locker": locker, "desk": desk, "reception": reception, "shelves": shelves,
         "loop_machine_on": lambda out, m: loop_machine(out, m, True),
         "loop_machine_off": lambda out, m: loop_machine(out, m, False),
         "ceiling_lamp": ceiling_lamp, "door": door, "papers": papers}

if __name__ == "__main__":
    out, only = C.args()
    for name, make in PROPS.items():
        if not only or only == name:
            make(out, None)
