# Shared helpers for the asset scripts in this folder. Each script runs headless:
#   blender -b --factory-startup --python content/art/figures.py -- --out content/models
# and writes its family's .glb files. Everything is deterministic: fixed seeds, no clocks, no
# file names from the environment, textures painted with numpy from seeded noise.
#
# Space: the engine is left-handed, +y up, +z forward; Blender is right-handed, +z up, figures
# facing -y. A point (x, y, z) in engine space is (-x, -z, y) in Blender (see E2B); the engine's
# glTF reader undoes the exporter's y-up turn and the mirror, so a figure modelled here facing
# -y with its left hand at +x faces +z in the engine with its left hand at -x.
import json
import math
import os
import sys

import bmesh
import bpy
import numpy as np
from mathutils import Matrix, Quaternion, Vector

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def args():
    argv = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    out = os.path.join(REPO, "content", "models")
    only = None
    i = 0
    while i < len(argv):
        if argv[i] == "--out":
            out = argv[i + 1]
            i += 1
        elif argv[i] == "--only":
            only = argv[i + 1]
            i += 1
        i += 1
    os.makedirs(out, exist_ok=True)
    return out, only


def E2B(v):
    return Vector((-v[0], -v[2], v[1]))


def reset():
    bpy.ops.wm.read_factory_settings(use_empty=True)
    scene = bpy.context.scene
    scene.render.engine = "CYCLES"
    scene.cycles.device = "CPU"
    scene.cycles.use_denoising = False
    scene.cycles.samples = 16
    scene.unit_settings.system = "METRIC"


# ------------------------------------------------------------------------------------------
# Textures painted with numpy


def _value_noise(rng, size, cells):
    """Tileable smooth noise in 0..1 on a size x size grid with `cells` lattice cells."""
    lattice = rng.random((cells, cells))
    coords = np.arange(size) * cells / size
    i0 = np.floor(coords).astype(int)
    f = coords - i0
    f = f * f * (3 - 2 * f)
    i1 = (i0 + 1) % cells
    a = lattice[np.ix_(i0, i0)]
    b = lattice[np.ix_(i0, i1)]
    c = lattice[np.ix_(i1, i0)]
    d = lattice[np.ix_(i1, i1)]
    fy = f[:, None]
    fx = f[None, :]
    return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy


def fbm(seed, size, base=4, octaves=4, gain=0.5):
    rng = np.random.default_rng(seed)
    total = np.zeros((size, size))
    amp = 1.0
    norm = 0.0
    cells = base
    for _ in range(octaves):
        total += amp * _value_noise(rng, size, min(cells, size))
        norm += amp
        amp *= gain
        cells *= 2
    return total / norm


def normal_from_height(h, strength=2.0):
    k = strength * h.shape[0] / 64.0  # slopes per texel, so the map reads the same at any size
    dx = (np.roll(h, -1, axis=1) - np.roll(h, 1, axis=1)) * k
    dy = (np.roll(h, -1, axis=0) - np.roll(h, 1, axis=0)) * k
    n = np.stack([-dx, -dy, np.ones_like(h)], axis=-1)
    n /= np.linalg.norm(n, axis=-1, keepdims=True)
    return n * 0.5 + 0.5


def quantise(a, levels=32):
    """Fewer distinct values, so the PNG stays small."""
    return np.round(np.clip(a, 0, 1) * (levels - 1)) / (levels - 1)


def image(name, rgb, non_color=False):
    """A packed Blender image from an HxWx3 array in 0..1 (row 0 at the bottom)."""
    h, w = rgb.shape[:2]
    img = bpy.data.images.new(name, width=w, height=h, alpha=False)
    if non_color:
        img.colorspace_settings.name = "Non-Color"
    rgba = np.ones((h, w, 4), dtype=np.float32)
    rgba[..., :3] = rgb
    img.pixels.foreach_set(rgba.ravel())
    img.file_format = "PNG"
    img.pack()
    return img


def surface_set(name, seed, size=256, grime=0.5, blood=0.0, bump=1.0, tiles=0, rough=(0.55, 0.9), stains=0.0,
                detail_size=None):
    """Albedo detail (grey, tinted per material), normal map and ORM map for one model.

    grime darkens in blotches, blood adds dark red splashes (the albedo is then coloured),
    tiles draws a grid of `tiles` x `tiles` with grout, stains adds brown water marks;
    detail_size, when smaller than size, shrinks the normal and ORM maps to save space.
    """
    n1 = fbm(seed, size, 4, 5)
    n2 = fbm(seed + 1, size, 16, 3)
    height = 0.6 * n1 + 0.4 * n2
    shade = 0.78 + 0.22 * (n2 - 0.5) * 2 - grime * np.clip(n1 - 0.45, 0, 1) * 1.2
    albedo = np.stack([shade, shade, shade], axis=-1)
    if tiles:
        u = (np.arange(size) * tiles / size) % 1.0
        grout_u = (u < 0.04) | (u > 0.96)
        grout = grout_u[None, :] | grout_u[:, None]
        albedo[grout] *= 0.55
        height = np.where(grout, height * 0.3, height * 0.4 + 0.6)
        # every tile a slightly different shade
        rng = np.random.default_rng(seed + 7)
        tile_shade = rng.random((tiles, tiles)) * 0.12 + 0.94
        ti = (np.arange(size) * tiles // size)
        albedo *= tile_shade[np.ix_(ti, ti)][..., None]
    if stains > 0:
        s = fbm(seed + 3, size, 3, 4)
        mark = np.clip((s - (0.62 - 0.1 * stains)) * 6, 0, 1) * stains
        brown = np.array([0.45, 0.33, 0.2])
        albedo = albedo * (1 - mark[..., None]) + albedo * brown * mark[..., None]
    if blood > 0:
        b = fbm(seed + 5, size, 6, 4)
        splash = np.clip((b - (0.8 - 0.22 * blood)) * 8, 0, 1)  # more blood, more and larger splashes
        red = np.array([0.35, 0.03, 0.02])
        albedo = albedo * (1 - splash[..., None]) + red * splash[..., None]
        height = height - splash * 0.1
    albedo = quantise(albedo, 48)
    normal = quantise(normal_from_height(height, 3.0 * bump), 64)
    r0, r1 = rough
    roughness = r0 + (r1 - r0) * fbm(seed + 2, size, 8, 3)
    if blood > 0:
        roughness = roughness * (1 - 0.6 * splash)
    ao = 0.75 + 0.25 * np.clip(height * 1.4, 0, 1)
    orm = np.stack([ao, roughness, np.zeros_like(ao)], axis=-1)
    orm = quantise(orm, 32)
    if detail_size and detail_size < size:
        step = size // detail_size
        normal = normal[::step, ::step]
        orm = orm[::step, ::step]
    return Surface(name, albedo, image(name + "_normal", normal, True), image(name + "_orm", orm, True))


class Surface:
    """One model's painted detail: a grey albedo tinted per material (the exporter keeps no
    colour factor next to a texture, so each tint is its own small image), with a shared
    normal map and ORM map."""

    def __init__(self, name, albedo, normal, orm):
        self.name = name
        self.albedo = albedo
        self.normal = normal
        self.orm = orm
        self.tints = {}

    def tinted(self, color):
        key = tuple(round(c, 3) for c in color[:3])
        if key not in self.tints:
            rgb = quantise(self.albedo * np.array(key), 48)
            self.tints[key] = image("%s_albedo_%d" % (self.name, len(self.tints)), rgb)
        return self.tints[key]


# ------------------------------------------------------------------------------------------
# Materials


def material(name, color, textures=None, metallic=0.0, roughness=0.7, emission=None, uv_scale=1.0):
    """A Principled material the glTF exporter understands: albedo image x colour factor, the
    normal map, roughness (green) and metallic (blue) from the ORM image."""
    mat = bpy.data.materials.new(name)
    mat.use_nodes = True
    nt = mat.node_tree
    for n in list(nt.nodes):
        nt.nodes.remove(n)
    out = nt.nodes.new("ShaderNodeOutputMaterial")
    bsdf = nt.nodes.new("ShaderNodeBsdfPrincipled")
    nt.links.new(bsdf.outputs["BSDF"], out.inputs["Surface"])
    col = (color[0], color[1], color[2], 1.0)
    bsdf.inputs["Base Color"].default_value = col
    bsdf.inputs["Metallic"].default_value = metallic
    bsdf.inputs["Roughness"].default_value = roughness
    if emission:
        bsdf.inputs["Emission"].default_value = (emission[0], emission[1], emission[2], 1.0)
        bsdf.inputs["Emission Strength"].default_value = 1.0
    if textures:
        albedo, normal, orm = textures.tinted(color), textures.normal, textures.orm
        uv = None
        if uv_scale != 1.0:
            coord = nt.nodes.new("ShaderNodeTexCoord")
            mapping = nt.nodes.new("ShaderNodeMapping")
            mapping.inputs["Scale"].default_value = (uv_scale, uv_scale, 1)
            nt.links.new(coord.outputs["UV"], mapping.inputs["Vector"])
            uv = mapping.outputs["Vector"]

        def tex(img):
            t = nt.nodes.new("ShaderNodeTexImage")
            t.image = img
            if uv is not None:
                nt.links.new(uv, t.inputs["Vector"])
            return t

        ta = tex(albedo)
        nt.links.new(ta.outputs["Color"], bsdf.inputs["Base Color"])
        tn = tex(normal)
        nm = nt.nodes.new("ShaderNodeNormalMap")
        nt.links.new(tn.outputs["Color"], nm.inputs["Color"])
        nt.links.new(nm.outputs["Normal"], bsdf.inputs["Normal"])
        to = tex(orm)
        sep = nt.nodes.new("ShaderNodeSeparateColor")
        nt.links.new(to.outputs["Color"], sep.inputs["Color"])
        nt.links.new(sep.outputs["Green"], bsdf.inputs["Roughness"])
        nt.links.new(sep.outputs["Blue"], bsdf.inputs["Metallic"])
    return mat


# ------------------------------------------------------------------------------------------
# Meshes


def link(obj):
    bpy.context.scene.collection.objects.link(obj)
    return obj


def select_only(obj):
    bpy.ops.object.select_all(action="DESELECT")
    obj.select_set(True)
    bpy.context.view_layer.objects.active = obj


def apply_modifiers(obj):
    select_only(obj)
    for m in list(obj.modifiers):
        bpy.ops.object.modifier_apply(modifier=m.name)


def box(name, size, center=(0, 0, 0), bevel=0.0, segments=2, mat=None):
    """An axis-aligned box in Blender space, optionally bevelled."""
    me = bpy.data.meshes.new(name)
    bm = bmesh.new()
    bmesh.ops.create_cube(bm, size=1.0)
    for v in bm.verts:
        v.co = Vector((v.co.x * size[0], v.co.y * size[1], v.co.z * size[2])) + Vector(center)
    bm.to_mesh(me)
    bm.free()
    obj = link(bpy.data.objects.new(name, me))
    if bevel > 0:
        m = obj.modifiers.new("bevel", "BEVEL")
        m.width = bevel
        m.segments = segments
        m.limit_method = "ANGLE"
        apply_modifiers(obj)
    if mat:
        obj.data.materials.append(mat)
    return obj


def cylinder(name, radius, depth, center=(0, 0, 0), axis="Z", verts=16, bevel=0.0, mat=None, radius2=None, caps=True):
    me = bpy.data.meshes.new(name)
    bm = bmesh.new()
    bmesh.ops.create_cone(bm, cap_ends=caps, cap_tris=False, segments=verts, radius1=radius,
                          radius2=radius if radius2 is None else radius2, depth=depth)
    rot = {"X": Matrix.Rotation(math.pi / 2, 4, "Y"), "Y": Matrix.Rotation(math.pi / 2, 4, "X"), "Z": Matrix()}[axis]
    bmesh.ops.transform(bm, matrix=Matrix.Translation(Vector(center)) @ rot, verts=bm.verts)
    bm.to_mesh(me)
    bm.free()
    obj = link(bpy.data.objects.new(name, me))
    if bevel > 0:
        m = obj.modifiers.new("bevel", "BEVEL")
        m.width = bevel
        m.segments = 1
        m.limit_method = "ANGLE"
        apply_modifiers(obj)
    # round sides, flat caps: smoothing across the rim would shade the sides dark
    direction = {"X": Vector((1, 0, 0)), "Y": Vector((0, 1, 0)), "Z": Vector((0, 0, 1))}[axis]
    for p in obj.data.polygons:
        p.use_smooth = abs(p.normal.dot(direction)) < 0.5
    if mat:
        obj.data.materials.append(mat)
    return obj


def sphere(name, radius, center=(0, 0, 0), scale=(1, 1, 1), segments=12, rings=8, mat=None):
    me = bpy.data.meshes.new(name)
    bm = bmesh.new()
    bmesh.ops.create_uvsphere(bm, u_segments=segments, v_segments=rings, radius=radius)
    for v in bm.verts:
        v.co = Vector((v.co.x * scale[0], v.co.y * scale[1], v.co.z * scale[2])) + Vector(center)
    bm.to_mesh(me)
    bm.free()
    obj = link(bpy.data.objects.new(name, me))
    for p in obj.data.polygons:
        p.use_smooth = True
    if mat:
        obj.data.materials.append(mat)
    return obj


def join(objs, name):
    objs = [o for o in objs if o is not None]
    select_only(objs[0])
    for o in objs[1:]:
        o.select_set(True)
    bpy.ops.object.join()
    obj = bpy.context.view_layer.objects.active
    obj.name = name
    canonical_faces(obj)
    obj.data.name = name
    return obj


def unwrap(obj, scale=2.0):
    """UVs for organic bodies: the world-aligned cube projection below. (Blender's smart UV
    project packs its islands differently from run to run, which would break the promise that
    the same script writes the same file; the painted textures are seamless noise, so the
    projection's seams do not show.)"""
    box_unwrap(obj, scale)


def box_unwrap(obj, scale=1.0):
    """World-aligned cube projection: texel density stays even across room pieces and props."""
    me = obj.data
    if not me.uv_layers:
        me.uv_layers.new()
    uv = me.uv_layers.active.data
    mw = obj.matrix_world
    for poly in me.polygons:
        n = poly.normal
        ax = max(range(3), key=lambda i: abs(n[i]))
        for li in poly.loop_indices:
            co = mw @ me.vertices[me.loops[li].vertex_index].co
            if ax == 0:
                u, v = co.y, co.z
            elif ax == 1:
                u, v = co.x, co.z
            else:
                u, v = co.x, co.y
            uv[li].uv = (u * scale, v * scale)


def smooth(obj, on=True):
    for p in obj.data.polygons:
        p.use_smooth = on


def triangles(obj):
    return sum(len(p.vertices) - 2 for p in obj.data.polygons)


# ------------------------------------------------------------------------------------------
# Rigs: armatures built from the engine's rig files so bone names and rest placement match


def _euler_engine(deg):
    """The engine's Euler order: z first, then x, then y (q = qy * qx * qz)."""
    x, y, z = (math.radians(a) for a in deg)
    qx = Quaternion((1, 0, 0), x)
    qy = Quaternion((0, 1, 0), y)
    qz = Quaternion((0, 0, 1), z)
    return qy @ qx @ qz


def rig_rest(rig_file):
    """Bone name -> (parent name, head in engine space, rest rotation, box size, box centre)."""
    with open(os.path.join(REPO, rig_file)) as f:
        rig = json.load(f)
    out = {}
    order = []
    for b in rig["bones"]:
        parent = b.get("parent")
        pos = Vector(b.get("position", [0, 0, 0]))
        rot = _euler_engine(b.get("rotation", [0, 0, 0]))
        if parent:
            p = out[parent]
            head = p["head"] + p["rot"] @ pos
            wrot = p["rot"] @ rot
        else:
            head = pos
            wrot = rot
        out[b["name"]] = {"parent": parent, "head": head, "rot": wrot, "box": Vector(b.get("box", [0.1, 0.1, 0.1])),
                          "center": Vector(b.get("boxCenter", [0, 0, 0]))}
        order.append(b["name"])
    return out, order


def bone_point(rest, name, local):
    """A point given in a bone's rest space (engine units), in engine space."""
    b = rest[name]
    return b["head"] + b["rot"] @ Vector(local)


def armature(name, rig_file, skip=()):
    rest, order = rig_rest(rig_file)
    arm = bpy.data.armatures.new(name)
    obj = link(bpy.data.objects.new(name, arm))
    select_only(obj)
    bpy.ops.object.mode_set(mode="EDIT")
    children = {n: [c for c in order if rest[c]["parent"] == n] for n in order}
    for n in order:
        if n in skip:
            continue
        b = rest[n]
        eb = arm.edit_bones.new(n)
        eb.head = E2B(b["head"])
        kids = [c for c in children[n] if c not in skip]
        if b["center"].length > 1e-4:
            tail = bone_point(rest, n, b["center"] * 2)
        elif len(kids) == 1 and (rest[kids[0]]["head"] - b["head"]).length > 0.03:
            tail = rest[kids[0]]["head"]
        else:
            tail = b["head"] + b["rot"] @ Vector((0, 0.08, 0))
        if (tail - b["head"]).length < 0.02:
            tail = b["head"] + b["rot"] @ Vector((0, 0, 0.05))
        eb.tail = E2B(tail)
        if b["parent"] and b["parent"] not in skip:
            eb.parent = arm.edit_bones[b["parent"]]
    bpy.ops.object.mode_set(mode="OBJECT")
    return obj, rest


def skin_to(mesh, arm):
    """Automatic (heat) weights; vertices the heat solve leaves bare go to the nearest bone."""
    select_only(mesh)
    arm.select_set(True)
    bpy.context.view_layer.objects.active = arm
    bpy.ops.object.parent_set(type="ARMATURE_AUTO")
    bones = [(b.name, b.head_local.copy(), b.tail_local.copy()) for b in arm.data.bones]
    groups = {g.name: g for g in mesh.vertex_groups}
    for name, _, _ in bones:
        if name not in groups:
            groups[name] = mesh.vertex_groups.new(name=name)
    for v in mesh.data.vertices:
        if sum(g.weight for g in v.groups) > 1e-4:
            continue
        best, bd = None, 1e9
        for name, h, t in bones:
            seg = t - h
            k = max(0.0, min(1.0, (v.co - h).dot(seg) / max(seg.length_squared, 1e-9)))
            d = (v.co - (h + seg * k)).length
            if d < bd:
                best, bd = name, d
        groups[best].add([v.index], 1.0, "REPLACE")
    # at most four influences, as the engine reads them
    select_only(mesh)
    bpy.ops.object.vertex_group_limit_total(limit=4)
    bpy.ops.object.vertex_group_normalize_all(lock_active=False)


def proximity_weights(mesh, arm, group, bones):
    """Re-weights the vertices of vertex group `group` (loose garments such as a coat skirt,
    where heat weights wander) to the two nearest of `bones`, by inverse square distance to
    each bone's segment, then drops the group."""
    if group not in mesh.vertex_groups:
        return
    marker = mesh.vertex_groups[group].index
    segs = [(b.name, b.head_local.copy(), b.tail_local.copy()) for b in arm.data.bones if b.name in bones]
    groups = {g.name: g for g in mesh.vertex_groups}
    for name, _, _ in segs:
        if name not in groups:
            groups[name] = mesh.vertex_groups.new(name=name)
    for v in mesh.data.vertices:
        if not any(g.group == marker for g in v.groups):
            continue
        d = []
        for name, h, t in segs:
            seg = t - h
            k = max(0.0, min(1.0, (v.co - h).dot(seg) / max(seg.length_squared, 1e-9)))
            d.append(((v.co - (h + seg * k)).length, name))
        d.sort()
        w = [1.0 / (x * x + 1e-4) for x, _ in d[:2]]
        total = sum(w)
        for g in list(mesh.vertex_groups):
            if g.index != marker:
                g.remove([v.index])
        for (x, name), wi in zip(d[:2], w):
            groups[name].add([v.index], wi / total, "REPLACE")
    mesh.vertex_groups.remove(mesh.vertex_groups[group])


# ------------------------------------------------------------------------------------------
# Export


def export(path, objects=None):
    """Writes the scene (or the given objects and their children) as .glb, Y up, with skins,
    tangents and PNG textures, no animations (the engine's rigs carry the clips)."""
    for o in bpy.context.scene.objects:
        if o.type == "MESH" and not any(m.type == "TRIANGULATE" for m in o.modifiers):
            o.modifiers.new("triangulate", "TRIANGULATE")  # tangents need triangles; applied on export
    bpy.ops.object.select_all(action="DESELECT")
    if objects:
        for o in objects:
            o.select_set(True)
            for c in o.children_recursive:
                c.select_set(True)
    bpy.ops.export_scene.gltf(
        filepath=path,
        export_format="GLB",
        use_selection=bool(objects),
        export_yup=True,
        export_apply=True,
        export_texcoords=True,
        export_normals=True,
        export_tangents=True,
        export_materials="EXPORT",
        export_image_format="AUTO",
        export_skins=True,
        export_all_influences=False,
        export_animations=False,
        export_morph=False,
        export_cameras=False,
        export_lights=False,
        export_extras=False,
    )
    print("wrote", path, os.path.getsize(path), "bytes")


# ------------------------------------------------------------------------------------------
# Organic bodies


def skin_body(name, points, edges, radii, root, levels=2, keep=0.6, bumps=0.012, noise=0.06):
    """A skin-modifier body: `points` name -> engine position, `edges` pairs of names, `radii`
    name -> (side, front) radius. Subdivided, displaced with cloud noise, decimated to `keep`."""
    names = list(points.keys())
    me = bpy.data.meshes.new(name)
    me.from_pydata([E2B(points[n]) for n in names], [(names.index(a), names.index(b)) for a, b in edges], [])
    obj = link(bpy.data.objects.new(name, me))
    skin = obj.modifiers.new("skin", "SKIN")
    skin.branch_smoothing = 0.6
    skin.use_smooth_shade = True
    for i, n in enumerate(names):
        me.skin_vertices[0].data[i].radius = radii[n]
    me.skin_vertices[0].data[names.index(root)].use_root = True
    sub = obj.modifiers.new("sub", "SUBSURF")
    sub.levels = levels
    sub.render_levels = levels
    tex = bpy.data.textures.new(name + "_lumps", "CLOUDS")
    tex.noise_scale = noise
    tex.noise_depth = 2
    disp = obj.modifiers.new("lumps", "DISPLACE")
    disp.texture = tex
    disp.texture_coords = "LOCAL"
    disp.strength = bumps
    disp.mid_level = 0.5
    if keep < 1.0:
        dec = obj.modifiers.new("budget", "DECIMATE")
        dec.ratio = keep
    apply_modifiers(obj)
    canonical_faces(obj)
    smooth(obj)
    return obj


def canonical_faces(obj):
    """Rebuilds the mesh with its faces in a fixed order (each starting at its lowest vertex,
    then sorted), keeping each face's material and smoothing. Some of Blender's operators
    (Decimate, Join) keep the same vertices from run to run but not the same face order."""
    me = obj.data
    verts = [v.co.copy() for v in me.vertices]
    faces = []
    for p in me.polygons:
        vs = list(p.vertices)
        k = vs.index(min(vs))
        faces.append((tuple(vs[k:] + vs[:k]), p.material_index, p.use_smooth))
    faces.sort()
    new = bpy.data.meshes.new(me.name)
    new.from_pydata(verts, [], [f[0] for f in faces])
    for m in me.materials:
        new.materials.append(m)
    for p, f in zip(new.polygons, faces):
        p.material_index = f[1]
        p.use_smooth = f[2]
    obj.data = new
    bpy.data.meshes.remove(me)


def engine_point(obj, co):
    w = obj.matrix_world @ co
    return Vector((-w.x, w.z, -w.y))


def assign_regions(obj, rules):
    """rules: (material index, predicate(engine point, engine normal)); the first that holds wins."""
    for poly in obj.data.polygons:
        p = engine_point(obj, poly.center)
        n = Vector((-poly.normal.x, poly.normal.z, -poly.normal.y))
        for idx, pred in rules:
            if pred(p, n):
                poly.material_index = idx
                break
