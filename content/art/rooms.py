# Modular hospital rooms on a 1 m grid, 3 m floor to ceiling. Every piece has its origin at
# the middle of its footprint on the floor (y = 0), spans whole metres, and meets its
# neighbours edge to edge when placed on the grid:
#   wall_2m            2 m wide, 3 m high, 0.2 m thick (x -1..1, z -0.1..0.1), skirting on both faces
#   wall_2m_window     the same with a 1.2 x 1.0 m window (frame, sill, dark glass)
#   wall_2m_door       the same with a 1.4 x 2.2 m opening and its frame
#   wall_corner        a 0.2 x 0.2 m post closing a corner
#   floor_2m           2 x 2 m of worn tiles, top at y = 0, 0.2 m deep
#   ceiling_2m         2 x 2 m of ceiling panels, underside at y = 3
#   stairs             2 m wide, 3 m rise over 5 m run (z 0..5), with a handrail
#   blender -b --factory-startup --python content/art/rooms.py -- --out content/models
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import common as C  # noqa: E402

H = 3.0
T = 0.2


def surfaces():
    wall = C.surface_set("wall", 901, size=256, grime=0.6, stains=1.0, blood=0.05, bump=0.5, rough=(0.7, 0.95))
    tile = C.surface_set("tile", 902, size=256, grime=0.6, stains=0.5, blood=0.1, tiles=4, bump=1.0, rough=(0.3, 0.7))
    return {
        "paint": C.material("wall_paint", (0.62, 0.66, 0.6), wall),
        "lower": C.material("wall_lower", (0.36, 0.44, 0.42), wall),
        "skirt": C.material("skirting", (0.2, 0.2, 0.2), roughness=0.5),
        "frame": C.material("frame", (0.5, 0.5, 0.48), metallic=0.6, roughness=0.45),
        "glass": C.material("glass", (0.04, 0.05, 0.06), roughness=0.05),
        "tile": C.material("floor_tile", (0.7, 0.7, 0.66), tile),
        "ceiling": C.material("ceiling_panel", (0.75, 0.75, 0.72), wall),
        "grid": C.material("ceiling_grid", (0.45, 0.45, 0.43), metallic=0.5, roughness=0.5),
        "step": C.material("stair_step", (0.45, 0.44, 0.42), tile),
        "rail": C.material("handrail", (0.3, 0.3, 0.32), metallic=0.8, roughness=0.4),
    }


def wall_block(name, x0, x1, y0, y1, m):
    """A slab of wall between x0..x1 and y0..y1 (engine metres), the lower band in the darker paint."""
    parts = []
    band = 1.1
    if y0 < band:
        parts.append(C.box(name + "_low", (x1 - x0, T, min(y1, band) - y0), C.E2B(((x0 + x1) / 2, (y0 + min(y1, band)) / 2, 0)),
                           mat=m["lower"]))
    if y1 > band:
        lo = max(y0, band)
        parts.append(C.box(name + "_up", (x1 - x0, T, y1 - lo), C.E2B(((x0 + x1) / 2, (lo + y1) / 2, 0)), mat=m["paint"]))
    return parts


def skirting(x0, x1, m):
    return [C.box("skirt", (x1 - x0, 0.02, 0.1), C.E2B(((x0 + x1) / 2, 0.05, side * (T / 2 + 0.01))), bevel=0.004,
                  mat=m["skirt"]) for side in (-1, 1)]


def finish(name, parts, out, scale=1.0):
    obj = C.join(parts, name)
    C.box_unwrap(obj, scale)
    C.export(os.path.join(out, name + ".glb"))
    print(name, "triangles", C.triangles(obj))


def wall(out):
    C.reset()
    m = surfaces()
    finish("wall_2m", wall_block("w", -1, 1, 0, H, m) + skirting(-1, 1, m), out, 0.5)


def wall_window(out):
    C.reset()
    m = surfaces()
    wx, wy0, wy1 = 0.6, 1.0, 2.0
    parts = wall_block("l", -1, -wx, 0, H, m) + wall_block("r", wx, 1, 0, H, m)
    parts += wall_block("b", -wx, wx, 0, wy0, m) + wall_block("t", -wx, wx, wy1, H, m)
    parts += skirting(-1, 1, m)
    f = 0.05
    parts += [C.box("sill", (2 * wx + 0.1, T + 0.08, 0.04), C.E2B((0, wy0 - 0.02, 0)), bevel=0.005, mat=m["frame"]),
              C.box("head", (2 * wx, T + 0.02, f), C.E2B((0, wy1 - f / 2, 0)), mat=m["frame"]),
              C.box("jambL", (f, T + 0.02, wy1 - wy0), C.E2B((-wx + f / 2, (wy0 + wy1) / 2, 0)), mat=m["frame"]),
              C.box("jambR", (f, T + 0.02, wy1 - wy0), C.E2B((wx - f / 2, (wy0 + wy1) / 2, 0)), mat=m["frame"]),
              C.box("mullion", (0.03, 0.04, wy1 - wy0), C.E2B((0, (wy0 + wy1) / 2, 0)), mat=m["frame"]),
              C.box("glass", (2 * wx, 0.01, wy1 - wy0), C.E2B((0, (wy0 + wy1) / 2, 0)), mat=m["glass"])]
    finish("wall_2m_window", parts, out, 0.5)


def wall_door(out):
    C.reset()
    m = surfaces()
    dx, dy = 0.7, 2.2
    parts = wall_block("l", -1, -dx, 0, H, m) + wall_block("r", dx, 1, 0, H, m) + wall_block("t", -dx, dx, dy, H, m)
    parts += skirting(-1, -dx, m) + skirting(dx, 1, m)
    f = 0.06
    parts += [C.box("head", (2 * dx + 2 * f, T + 0.04, f), C.E2B((0, dy + f / 2, 0)), bevel=0.006, mat=m["frame"]),
              C.box("jambL", (f, T + 0.04, dy), C.E2B((-dx - f / 2 + f, dy / 2, 0)), bevel=0.006, mat=m["frame"]),
              C.box("jambR", (f, T + 0.04, dy), C.E2B((dx + f / 2 - f, dy / 2, 0)), bevel=0.006, mat=m["frame"])]
    finish("wall_2m_door", parts, out, 0.5)


def corner(out):
    C.reset()
    m = surfaces()
    parts = [C.box("post", (T, T, H), C.E2B((0, H / 2, 0)), mat=m["paint"])]
    finish("wall_corner", parts, out, 0.5)


def floor(out):
    C.reset()
    m = surfaces()
    top = C.box("floor", (2, 2, T), C.E2B((0, -T / 2, 0)), mat=m["tile"])
    finish("floor_2m", [top], out, 0.5)


def ceiling(out):
    C.reset()
    m = surfaces()
    parts = [C.box("ceiling", (2, 2, T), C.E2B((0, H + T / 2, 0)), mat=m["ceiling"])]
    # the suspended grid: two bars each way under the panels
    for i in (-1, 0, 1):
        parts.append(C.box("gx", (2, 0.03, 0.02), C.E2B((0, H - 0.01, i * 0.999)), mat=m["grid"]))
        parts.append(C.box("gz", (0.03, 2, 0.02), C.E2B((i * 0.999, H - 0.01, 0)), mat=m["grid"]))
    finish("ceiling_2m", parts, out, 0.5)


def stairs(out):
    C.reset()
    m = surfaces()
    steps = 16
    rise, run = H / steps, 5.0 / steps
    parts = []
    for i in range(steps):
        y = rise * (i + 1)
        parts.append(C.box("step", (2, run, y), C.E2B((0, y / 2, run * (i + 0.5))), mat=m["step"]))
        parts.append(C.box("nosing", (2, 0.03, 0.02), C.E2B((0, y + 0.01, run * i + 0.015)), mat=m["rail"]))
    # the handrail on posts along the west side
    import math

    ang = math.degrees(math.atan2(H, 5.0))
    for i in range(0, steps, 5):
        y = rise * (i + 1)
        parts.append(C.cylinder("post", 0.02, 0.9, C.E2B((-0.92, y + 0.45, run * (i + 0.5))), axis="Z", verts=8,
                                mat=m["rail"]))
    rail = C.cylinder("rail", 0.025, 5.9, C.E2B((-0.92, H / 2 + 0.95, 2.5)), axis="Y", verts=8, mat=m["rail"])
    from mathutils import Matrix

    rail.data.transform(Matrix.Translation(C.E2B((-0.92, H / 2 + 0.95, 2.5))) @ Matrix.Rotation(math.radians(-ang), 4, "X")
                        @ Matrix.Translation(-C.E2B((-0.92, H / 2 + 0.95, 2.5))))
    parts.append(rail)
    finish("stairs", parts, out, 0.5)


PIECES = {"wall_2m": wall, "wall_2m_window": wall_window, "wall_2m_door": wall_door, "wall_corner": corner,
          "floor_2m": floor, "ceiling_2m": ceiling, "stairs": stairs}

if __name__ == "__main__":
    out, only = C.args()
    for name, make in PIECES.items():
        if not only or only == name:
            make(out)
