# The player's car: an old saloon, 4.4 m long (front at +z), origin on the ground under the
# middle, left-hand drive. The cabin is hollow so the driver's view shows the dashboard, the
# gauges, the steering wheel and the seats. Nodes: Body, Interior, Glass (blended), SteeringWheel
# (turns about its column), WheelFL/FR/RL/RR (origins at the hubs, roll about x),
# HeadlightL/R and TailLights (emissive, for the renderer's lamp glow).
#   blender -b --factory-startup --python content/art/car.py -- --out content/models
import math
import os
import sys

import bpy
from mathutils import Matrix

sys.path.insert(0, os.path.dirname(__file__))
import common as C  # noqa: E402
from props import B, Cyl, part, root  # noqa: E402


def car(out):
    C.reset()
    paint_s = C.surface_set("car_paint", 1001, size=256, grime=0.8, stains=0.7, bump=0.3, rough=(0.35, 0.75),
                            detail_size=128)
    trim_s = C.surface_set("car_trim", 1002, size=128, grime=0.5, bump=0.6, rough=(0.6, 0.9))
    paint = C.material("car_paint", (0.25, 0.3, 0.34), paint_s, metallic=0.5)
    chrome = C.material("car_chrome", (0.7, 0.7, 0.72), metallic=1.0, roughness=0.25)
    black = C.material("car_black", (0.04, 0.04, 0.045), roughness=0.7)
    seat = C.material("car_seat", (0.3, 0.22, 0.16), trim_s)
    dash = C.material("car_dash", (0.12, 0.11, 0.1), trim_s)
    gauge = C.material("car_gauge", (0.9, 0.6, 0.25), roughness=0.3, emission=(0.8, 0.45, 0.12))
    head = C.material("car_headlight", (1.0, 0.96, 0.85), roughness=0.1, emission=(1.0, 0.95, 0.8))
    tail = C.material("car_taillight", (0.8, 0.05, 0.03), roughness=0.2, emission=(0.7, 0.03, 0.02))
    rubber = C.material("car_tyre", (0.05, 0.05, 0.05), trim_s)
    glass = C.material("car_glass", (0.08, 0.1, 0.12), roughness=0.05)
    glass.blend_method = "BLEND"
    glass.node_tree.nodes["Principled BSDF"].inputs["Alpha"].default_value = 0.35

    r = root("Car")
    W, L = 1.76, 4.4
    body = [
        B("floor", (W - 0.1, 0.08, L - 0.3), (0, 0.3, 0), paint, 0.02),
        B("sill_L", (0.08, 0.35, 2.4), (-W / 2 + 0.04, 0.48, -0.1), paint, 0.02),
        B("sill_R", (0.08, 0.35, 2.4), (W / 2 - 0.04, 0.48, -0.1), paint, 0.02),
        B("door_L", (0.06, 0.42, 2.3), (-W / 2 + 0.03, 0.86, -0.1), paint, 0.02),
        B("door_R", (0.06, 0.42, 2.3), (W / 2 - 0.03, 0.86, -0.1), paint, 0.02),
        B("hood", (W, 0.3, 1.2), (0, 0.8, 1.55), paint, 0.06),
        B("nose", (W, 0.45, 0.25), (0, 0.6, 2.05), paint, 0.06),
        B("trunk", (W, 0.35, 0.9), (0, 0.85, -1.7), paint, 0.06),
        B("tail", (W, 0.45, 0.2), (0, 0.62, -2.12), paint, 0.05),
        B("roof", (W - 0.16, 0.05, 1.5), (0, 1.42, -0.35), paint, 0.02),
        B("bumper_f", (W + 0.04, 0.12, 0.1), (0, 0.42, 2.2), chrome, 0.03),
        B("bumper_r", (W + 0.04, 0.12, 0.1), (0, 0.42, -2.22), chrome, 0.03),
        B("grille", (0.8, 0.18, 0.02), (0, 0.68, 2.18), black, 0.0),
        B("firewall", (W - 0.1, 0.5, 0.06), (0, 0.65, 0.95), dash, 0.0),
        B("parcel", (W - 0.12, 0.04, 0.5), (0, 1.02, -1.15), dash, 0.0),
    ]
    # pillars: A (leaning back from the windscreen), B, C
    for x in (-W / 2 + 0.1, W / 2 - 0.1):
        a = B("pillarA", (0.06, 0.5, 0.06), (x, 1.2, 0.72), paint, 0.01)
        a.data.transform(Matrix.Translation(C.E2B((x, 1.2, 0.72))) @ Matrix.Rotation(math.radians(-35), 4, "X")
                         @ Matrix.Translation(-C.E2B((x, 1.2, 0.72))))
        body.append(a)
        body.append(B("pillarB", (0.06, 0.38, 0.08), (x, 1.23, -0.3), paint, 0.01))
        c = B("pillarC", (0.06, 0.5, 0.1), (x, 1.2, -1.1), paint, 0.01)
        c.data.transform(Matrix.Translation(C.E2B((x, 1.2, -1.1))) @ Matrix.Rotation(math.radians(30), 4, "X")
                         @ Matrix.Translation(-C.E2B((x, 1.2, -1.1))))
        body.append(c)
        for z in (1.6, -1.6):
            body.append(B("arch", (0.1, 0.3, 0.85), (x * 1.03, 0.78, z), paint, 0.04))
    part("Body", body, parent=r)

    glass_parts = [B("windscreen", (W - 0.24, 0.55, 0.01), (0, 1.18, 0.72), glass, 0.0),
                   B("rear_window", (W - 0.24, 0.45, 0.01), (0, 1.2, -1.12), glass, 0.0)]
    glass_parts[0].data.transform(Matrix.Translation(C.E2B((0, 1.18, 0.72))) @ Matrix.Rotation(math.radians(-55), 4, "X")
                                  @ Matrix.Translation(-C.E2B((0, 1.18, 0.72))))
    glass_parts[1].data.transform(Matrix.Translation(C.E2B((0, 1.2, -1.12))) @ Matrix.Rotation(math.radians(60), 4, "X")
                                  @ Matrix.Translation(-C.E2B((0, 1.2, -1.12))))
    for x in (-W / 2 + 0.06, W / 2 - 0.06):
        glass_parts.append(B("side_window", (0.01, 0.36, 1.7), (x, 1.23, -0.2), glass, 0.0))
    part("Glass", glass_parts, parent=r)

    inside = [B("dashboard", (W - 0.14, 0.22, 0.4), (0, 0.98, 0.75), dash, 0.04),
              B("cluster", (0.42, 0.14, 0.06), (-0.37, 1.05, 0.55), dash, 0.02),
              B("console", (0.22, 0.25, 0.7), (0, 0.5, 0.3), dash, 0.02),
              Cyl("gear", 0.012, 0.2, (0, 0.7, 0.25), "y", chrome, 8),
              B("radio", (0.2, 0.06, 0.02), (0, 0.88, 0.55), black, 0.005)]
    for i, x in enumerate((-0.45, -0.29)):
        inside.append(Cyl("gauge%d" % i, 0.055, 0.01, (x, 1.06, 0.52), "z", gauge, 16))
    for x in (-0.37, 0.37):
        inside += [B("seat", (0.5, 0.14, 0.5), (x, 0.45, -0.2), seat, 0.05),
                   B("seatback", (0.5, 0.6, 0.12), (x, 0.8, -0.48), seat, 0.05),
                   B("headrest", (0.26, 0.16, 0.08), (x, 1.17, -0.52), seat, 0.03)]
    inside += [B("bench", (W - 0.2, 0.14, 0.5), (0, 0.45, -1.0), seat, 0.05),
               B("benchback", (W - 0.2, 0.55, 0.12), (0, 0.78, -1.25), seat, 0.05),
               B("lining", (W - 0.2, 0.02, 1.5), (0, 1.39, -0.35), seat, 0.0),
               B("mirror", (0.2, 0.06, 0.02), (0, 1.3, 0.5), black, 0.01)]
    for x in (-W / 2 + 0.08, W / 2 - 0.08):
        inside.append(B("doorcard", (0.02, 0.4, 2.2), (x, 0.86, -0.1), seat, 0.0))
    part("Interior", inside, parent=r)

    # the steering wheel leans toward the driver on its column
    col = (-0.37, 0.98, 0.42)
    rim = []
    for i in range(12):
        a = i * 2 * math.pi / 12
        rim.append(B("rim", (0.07, 0.025, 0.025), (col[0] + math.cos(a) * 0.18, col[1] + math.sin(a) * 0.18, col[2]),
                     black, 0.008))
        rim[-1].data.transform(Matrix.Translation(C.E2B((col[0] + math.cos(a) * 0.18, col[1] + math.sin(a) * 0.18, col[2])))
                               @ Matrix.Rotation(-a + math.pi / 2, 4, "Y")
                               @ Matrix.Translation(-C.E2B((col[0] + math.cos(a) * 0.18, col[1] + math.sin(a) * 0.18,
                                                            col[2]))))
    rim += [B("spoke", (0.34, 0.03, 0.015), col, black, 0.005), B("hub", (0.08, 0.08, 0.04), col, dash, 0.01),
            Cyl("column", 0.025, 0.35, (col[0], col[1] - 0.05, col[2] + 0.17), "z", dash, 10)]
    sw = part("SteeringWheel", rim, pivot=col, parent=r)
    sw.rotation_euler.x = math.radians(-20)

    for name, x, z in (("WheelFL", -0.78, 1.45), ("WheelFR", 0.78, 1.45), ("WheelRL", -0.78, -1.45),
                       ("WheelRR", 0.78, -1.45)):
        wheel = [Cyl("tyre", 0.33, 0.2, (x, 0.33, z), "x", rubber, 20),
                 Cyl("hubcap", 0.2, 0.21, (x, 0.33, z), "x", chrome, 16),
                 Cyl("nut", 0.04, 0.23, (x, 0.33, z), "x", black, 8)]
        part(name, wheel, pivot=(x, 0.33, z), parent=r)
    for name, x in (("HeadlightL", -0.62), ("HeadlightR", 0.62)):
        part(name, [Cyl("lamp", 0.09, 0.05, (x, 0.72, 2.17), "z", head, 16),
                    Cyl("bezel", 0.105, 0.04, (x, 0.72, 2.15), "z", chrome, 16)], pivot=(x, 0.72, 2.19), parent=r)
    part("TailLights", [B("tail_L", (0.3, 0.12, 0.03), (-0.62, 0.78, -2.22), tail, 0.01),
                        B("tail_R", (0.3, 0.12, 0.03), (0.62, 0.78, -2.22), tail, 0.01)], parent=r)
    C.export(os.path.join(out, "car.glb"))
    print("car triangles", sum(C.triangles(o) for o in bpy.context.scene.objects if o.type == "MESH"))


if __name__ == "__main__":
    out, only = C.args()
    if not only or only == "car":
        car(out)
