"""Builds the game's glTF models procedurally and writes them into assets/models/.

Run inside Blender (a tool only; the .glb files it writes are committed, so the game never needs
Blender):

    blender --background --factory-startup --python tools/make_models.py [-- OUTPUT_FOLDER]

Enemies (skinned, animated):
    Stalker.glb  a tall, stooped man in a long stained coat; a bald grey skull of a head with deep
                 dark sockets, pale glinting eyes, a hole for a nose and an open mouth of teeth
    Twin.glb     a thin barefoot girl in a dirty white nightgown, black eyes, long black hair over
                 one side of her face, her head askew (both twins use it)
    PlayerBody.glb  the player as the enemies and the security cameras see them: jacket, jeans;
                 clips Idle, Walk, WalkBack, Run, StrafeLeft, StrafeRight, CrouchIdle, CrouchWalk,
                 CrouchBack (a second a stride, 1.2 s crouched, two for the idles), the same skeleton
Both share one skeleton (Hips, Spine, Chest, Neck, Head, arms down to Hand.L / Hand.R, legs down
to Foot.L / Foot.R) and these clips:
    Idle, Walk, Run            loops of one second each (Walk and Run stay in step when blended)
    Kill                       the lunge and grab at the player (plays once, holds its end)
    Folder                     leafing through a folder held at a desk (loop)
    Radio                      reaching out and turning a radio's switch (loop)
    LookAround                 standing and turning the head and chest to both sides (loop)
Hand props (unskinned): Torch.glb, Folder.glb, modelled around their grip at the origin so an
object under an enemy's "Hand" holds them.
Furniture (unskinned, standing on its origin, its front toward the figures' front): Desk,
Chair, Shelf, Box, FilingCabinet, KitchenCounter, Monitor, Table, Locker, Generator, Fridge
(desk and table tops at 0.78, where the level's spawn places at 0.8 put papers). One primitive per material, few
materials each, so every piece costs a draw call or two and all copies of it share one mesh.
Props (unskinned), each round the point its level object's collider is centred on: Tin, Vase and
the StandTall / StandLow they wait on, Key, SmallKey, PowerSwitch, PillBottle, PaperStack, Radio,
Kettle, WallCabinet and its CabinetDoor, and PictureCard (a sheet with a photograph quad of
material "Photo" carrying texture coordinates: a ModelRenderer's `sprite` is drawn on it). Room
clutter, standing like the furniture: Papers, ChairFallen, BoxPlain, Bucket, PosterSafety,
PosterMap, PosterRota, Calendar, SignVoltage, WallCables, CableCoil. They reuse the furniture's
material names and colours where they can, so in the static batches they cost few extra draw
calls.

Blender's frame: Z up, a figure faces -Y; its left side is +X (".L"). The exporter turns this into
glTF's Y up, +Z forward.

Every part is bound rigidly to one bone: low-poly pieces that read well in a torch beam and skin
cheaply. Colour comes from materials only (the game's models carry no textures): skin, cloth and
the face vary by material over their faces (bruised and grimy skin round the eyes and cheeks, worn
patches and stains on the cloth), and the darks of the face are balls sunk into its hollows.
"""

import math
import os
import sys

import bmesh
import bpy
from mathutils import Euler, Matrix, Vector

FPS = 30


def out_folder():
    argv = sys.argv
    if "--" in argv and len(argv) > argv.index("--") + 1:
        return os.path.abspath(argv[argv.index("--") + 1])
    here = os.path.dirname(os.path.abspath(__file__))
    return os.path.join(os.path.dirname(here), "assets", "models")


def reset():
    bpy.ops.wm.read_factory_settings(use_empty=True)
    scene = bpy.context.scene
    scene.render.fps = FPS
    return scene


def material(name, colour, emission=(0.0, 0.0, 0.0), roughness=0.8):
    mat = bpy.data.materials.new(name)
    mat.use_nodes = True
    bsdf = mat.node_tree.nodes.get("Principled BSDF")
    bsdf.inputs["Base Color"].default_value = (*colour, 1.0)
    bsdf.inputs["Roughness"].default_value = roughness
    bsdf.inputs["Emission"].default_value = (*emission, 1.0)
    bsdf.inputs["Emission Strength"].default_value = 1.0
    return mat


class Builder:
    """Collects primitive parts into one bmesh; each part is weighted fully to one bone."""

    def __init__(self, materials):
        self.bm = bmesh.new()
        self.deform = self.bm.verts.layers.deform.verify()
        self.groups = []
        self.materials = materials  # name -> index

    def group(self, bone):
        if bone not in self.groups:
            self.groups.append(bone)
        return self.groups.index(bone)

    def _finish(self, verts, bone, mat, smooth):
        g = self.group(bone) if bone else None
        faces = set()
        for v in verts:
            if g is not None:
                v[self.deform][g] = 1.0
            faces.update(v.link_faces)
        for f in faces:
            f.material_index = self.materials[mat]
            f.smooth = smooth

    def box(self, centre, size, bone, mat, rot=(0, 0, 0), smooth=False):
        m = Matrix.Translation(Vector(centre)) @ Euler([math.radians(a) for a in rot]).to_matrix().to_4x4()
        m = m @ Matrix.Diagonal((size[0], size[1], size[2], 1.0))
        r = bmesh.ops.create_cube(self.bm, size=1.0, matrix=m)
        self._finish(r["verts"], bone, mat, smooth)

    def tube(self, a, b, r1, r2, bone, mat, segments=8, smooth=True):
        """A tapered cylinder from point a (radius r1) to point b (radius r2)."""
        a, b = Vector(a), Vector(b)
        d = b - a
        rot = d.to_track_quat("Z", "Y").to_matrix().to_4x4()
        m = Matrix.Translation((a + b) * 0.5) @ rot
        r = bmesh.ops.create_cone(self.bm, cap_ends=True, cap_tris=False, segments=segments,
                                  radius1=r1, radius2=r2, depth=d.length, matrix=m)
        self._finish(r["verts"], bone, mat, smooth)

    def ball(self, centre, radii, bone, mat, segments=10, rings=7, smooth=True):
        m = Matrix.Translation(Vector(centre)) @ Matrix.Diagonal((radii[0], radii[1], radii[2], 1.0))
        r = bmesh.ops.create_uvsphere(self.bm, u_segments=segments, v_segments=rings, radius=1.0, matrix=m)
        self._finish(r["verts"], bone, mat, smooth)

    def to_object(self, name, mats):
        mesh = bpy.data.meshes.new(name)
        self.bm.normal_update()
        self.bm.to_mesh(mesh)
        self.bm.free()
        for m in mats:
            mesh.materials.append(m)
        ob = bpy.data.objects.new(name, mesh)
        bpy.context.scene.collection.objects.link(ob)
        for g in self.groups:
            ob.vertex_groups.new(name=g)
        return ob


# ---------------------------------------------------------------------------------------------
# Enemies


def skeleton_points(p):
    """Joint positions (Blender frame) of a figure with proportions p."""
    h = p["height"]
    s = h / 1.9
    sh = p["shoulder"]
    hip = p["hip"]
    pts = {
        "hips": (0, 0, 0.98 * s),
        "spine": (0, 0, 1.12 * s),
        "chest": (0, 0, 1.30 * s),
        "neck": (0, 0, 1.50 * s),
        "head": (0, 0, 1.60 * s),
        "top": (0, 0, 1.90 * s),
    }
    for side, x in (("L", 1), ("R", -1)):
        pts["shoulder." + side] = (x * sh, 0, 1.47 * s)
        pts["elbow." + side] = (x * (sh + 0.03 * s), 0, 1.16 * s)
        pts["wrist." + side] = (x * (sh + 0.05 * s), 0, 0.90 * s)
        pts["fingers." + side] = (x * (sh + 0.05 * s), 0, 0.76 * s)
        pts["hip." + side] = (x * hip, 0, 0.95 * s)
        pts["knee." + side] = (x * hip, 0, 0.52 * s)
        pts["ankle." + side] = (x * hip, 0, 0.09 * s)
        pts["toe." + side] = (x * hip, -0.16 * s, 0.03 * s)
    return pts


BONES = [
    # name, head, tail, parent
    ("Hips", "hips", "spine", None),
    ("Spine", "spine", "chest", "Hips"),
    ("Chest", "chest", "neck", "Spine"),
    ("Neck", "neck", "head", "Chest"),
    ("Head", "head", "top", "Neck"),
    ("UpperArm.L", "shoulder.L", "elbow.L", "Chest"),
    ("Forearm.L", "elbow.L", "wrist.L", "UpperArm.L"),
    ("Hand.L", "wrist.L", "fingers.L", "Forearm.L"),
    ("UpperArm.R", "shoulder.R", "elbow.R", "Chest"),
    ("Forearm.R", "elbow.R", "wrist.R", "UpperArm.R"),
    ("Hand.R", "wrist.R", "fingers.R", "Forearm.R"),
    ("Thigh.L", "hip.L", "knee.L", "Hips"),
    ("Shin.L", "knee.L", "ankle.L", "Thigh.L"),
    ("Foot.L", "ankle.L", "toe.L", "Shin.L"),
    ("Thigh.R", "hip.R", "knee.R", "Hips"),
    ("Shin.R", "knee.R", "ankle.R", "Thigh.R"),
    ("Foot.R", "ankle.R", "toe.R", "Shin.R"),
]


def make_armature(name, pts):
    arm = bpy.data.armatures.new(name)
    ob = bpy.data.objects.new(name, arm)
    bpy.context.scene.collection.objects.link(ob)
    bpy.context.view_layer.objects.active = ob
    bpy.ops.object.mode_set(mode="EDIT")
    for bone, head, tail, parent in BONES:
        b = arm.edit_bones.new(bone)
        b.head = pts[head]
        b.tail = pts[tail]
        b.roll = 0.0
        if parent:
            b.parent = arm.edit_bones[parent]
    bpy.ops.object.mode_set(mode="OBJECT")
    return ob


def noise(v, seed=0.0):
    """A cheap repeatable value noise in 0..1 of a point: mottles skin and wears cloth by faces."""
    x, y, z = v
    n = math.sin(x * 12.9898 + y * 78.233 + z * 37.719 + seed * 4.1) * 43758.5453
    return n - math.floor(n)


def blotch(v, scale, seed=0.0):
    """Smooth patches (0..1) a few centimetres across: stains and bruises that are not noise."""
    x, y, z = (c * scale for c in v)
    return 0.5 + 0.5 * math.sin(x * 1.7 + seed) * math.sin(y * 2.3 + 1.3 * seed) * math.sin(z * 1.9 + 0.7 * seed + x)


def gauss(d2, width):
    return math.exp(-d2 / (width * width))


def head(b, hc, s, face, mats):
    """A skull of 48 x 34 faces shaped by the face's features (in the unit sphere's frame: x
    right, -y forward, z up): deep eye sockets under a brow, hollow cheeks, a long jaw and an open
    mouth. The dark of the sockets, the mouth and the nose is not painted on the skull's faces
    (their edges would step along its grid) but is a flattened ball sunk into each hollow: where
    it comes through the skin the depth test draws a smooth edge at any distance."""
    eyes = [Vector((x * face["eyeX"], -0.86, face["eyeZ"])).normalized() for x in (-1, 1)]
    mouth = Vector((0.0, -0.8, face["mouthZ"])).normalized()
    nose = Vector((0, -0.95, -0.18)).normalized()

    def shape(u):
        """How far out the skull's surface lies along the unit direction u (1: the sphere)."""
        k = 1.0
        for e in eyes:
            k -= face["socket"] * gauss((u - e).length_squared, 0.2)         # the socket, deep
            k += 0.07 * gauss((u - e - Vector((0, 0, 0.2))).length_squared, 0.14)  # the brow over it
        # Hollow cheeks under the cheekbones, and the bones themselves.
        for x in (-1, 1):
            k -= 0.1 * gauss((u - Vector((x * 0.55, -0.72, -0.35))).length_squared, 0.22)
            k += 0.05 * gauss((u - Vector((x * 0.6, -0.7, -0.02))).length_squared, 0.15)
        # The mouth: a wide slot pushed in, open.
        dm = u - mouth
        if u.y < 0:
            k -= face["mouthDepth"] * math.exp(-(dm.x * dm.x) / (face["mouthWidth"] ** 2) - (dm.z * dm.z) / (face["mouthOpen"] ** 2))
        # The nose: a ridge out of the face, or for the Stalker a hollow where it was.
        k += face["nose"] * gauss((u - Vector((0, -0.95, -0.14))).length_squared, 0.12)
        return k

    def squeeze(u):
        """Sunken temples and a top a little flat (not an egg); a long jaw pinched in."""
        u = u.copy()
        u.x *= 1.0 - 0.12 * gauss((u.z - 0.35) ** 2, 0.25) * (1 if u.y < 0.3 else 0.3)
        if u.z > 0.6:
            u.z = 0.6 + (u.z - 0.6) * 0.8
        if u.z < 0:
            u.z *= face["jaw"]
            u.x *= 1.0 - 0.3 * min(1.0, -u.z)
        return u

    def place(u):
        """A point of the unit frame (already pushed in or out) to the head's place in the model."""
        q = squeeze(u)
        return Vector((q.x * 0.105 * s, q.y * 0.12 * s, q.z * 0.135 * s)) + hc

    def scale_at(u):
        """The model-space size of one unit of the frame at u, per axis."""
        q1, q0 = place(u + Vector((0.01, 0.01, 0.01))), place(u)
        return Vector(((q1.x - q0.x) / 0.01, (q1.y - q0.y) / 0.01, (q1.z - q0.z) / 0.01))

    def pool(centre, rise, rx, rz, mat, spread=1.5):
        """A dark ball sunk in the hollow at the unit direction `centre`: wide and shallow, its
        front about `rise` above the hollow's bottom, so the dark shows wherever the hollow lies
        deeper than that, with the skin's slope round it. rx and rz (unit frame) bound how far
        the hollow reaches across and up and down. Returns the level of the dark's front."""
        level = shape(centre) + rise
        dd = 0.06
        k = scale_at(centre * level)
        b.ball(place(centre * (level - dd)), (abs(k.x) * rx * spread, abs(k.y) * dd, abs(k.z) * rz * spread), "Head", mat, 16, 10)
        return level

    r = bmesh.ops.create_uvsphere(b.bm, u_segments=48, v_segments=34, radius=1.0)
    verts = r["verts"]
    for v in verts:
        u = v.co.normalized()
        v.co = place(u * shape(u))
    g = b.group("Head")
    faces = set()
    for v in verts:
        v[b.deform][g] = 1.0
        faces.update(v.link_faces)
    for f in faces:
        # The face's direction on the unit sphere, from its corners' original directions.
        c = f.calc_center_median() - hc
        un = Vector((c.x / (0.105 * s), c.y / (0.12 * s), c.z / (0.135 * s * (face["jaw"] if c.z < 0 else 1.0)))).normalized()
        de = min((un - e).length for e in eyes)
        if de < face["socketSize"] + 0.1 or (un.y < -0.3 and abs(un.x) > 0.4 and -0.6 < un.z < -0.15) \
                or (abs(un.x) > 0.75 and 0.1 < un.z < 0.55) or un.z < -0.8:
            m = "bruise"  # round the eyes, the hollow cheeks, the temples, under the jaw
        else:
            m = "skin"
        f.material_index = b.materials[m]
        f.smooth = True
    # The sockets' dark, and the eyes set back in them: small wet balls catching the torch.
    for e in eyes:
        level = pool(e, face["socket"] * 0.4, face["socketSize"], face["socketSize"] * 0.85, "dark")
        ec = place(e * (level - 0.035))
        b.ball(ec, (face["eyeSize"] * s, 0.8 * face["eyeSize"] * s, 0.9 * face["eyeSize"] * s), "Head", "eye", 10, 7)
        if face["pupil"]:
            b.ball(ec + Vector((0, -0.8 * face["eyeSize"] * s, 0)), (0.35 * face["eyeSize"] * s, 0.2 * face["eyeSize"] * s, 0.35 * face["eyeSize"] * s),
                   "Head", "dark", 6, 4)
    if face["noseHole"]:
        pool(nose, 0.02, 0.08, 0.07, "dark")
    # The open mouth and the teeth along it: uneven, some missing, a few broken short.
    wx, oz = face["mouthWidth"] * 0.8, face["mouthOpen"] * 0.7
    level = pool(mouth, face["mouthDepth"] * 0.45, wx, oz, "mouth", 1.15)
    mc = place(mouth * level)
    k = scale_at(mouth * level)
    n = face["teeth"]
    for i in range(n):
        t = (i + 0.5) / n - 0.5
        x = t * 2.0 * wx * abs(k.x) * 0.85
        y = (abs(t) ** 2) * 0.05 * s  # the row curves back at the corners
        for top in (1, -1):
            if noise((i, top, 1.0), 3.0) < 0.18:
                continue
            h = (0.012 + 0.012 * noise((i, top, 2.0))) * s
            z = top * oz * abs(k.z) * (0.95 - 0.4 * (2 * abs(t)) ** 2) - top * h * 0.5
            b.box(mc + Vector((x, y, z)), (0.0085 * s, 0.007 * s, h), "Head", "teeth", rot=(0, 0, 14 * (noise((i, top, 0.0)) - 0.5)))


def wear(b, first_face, centre_fn):
    """Re-assigns the cloth faces made since `first_face`: worn patches and stains, so a coat is
    not one flat colour under the torch."""
    b.bm.faces.ensure_lookup_table()
    cloth, worn, stain = b.materials["cloth"], b.materials["worn"], b.materials["stain"]
    for f in b.bm.faces[first_face:]:
        if f.material_index != cloth:
            continue
        c = f.calc_center_median()
        kind = centre_fn(c)
        if kind:
            f.material_index = b.materials[kind]
        elif blotch(c, 7.0, 1.0) > 0.86:
            f.material_index = worn


def tube_rings(b, points, bone, mat, segments=10, jag=0.0):
    """A tube through rings [(centre, radius x, radius y)] bottom to top, open at both ends; `jag`
    frays the bottom ring (a torn hem)."""
    rings = []
    for i, (c, rx, ry) in enumerate(points):
        ring = []
        for k in range(segments):
            a = 2 * math.pi * k / segments
            dz = -jag * noise((k, i, 3.0)) if i == 0 else 0.0
            ring.append(b.bm.verts.new(Vector(c) + Vector((rx * math.cos(a), ry * math.sin(a), dz))))
        rings.append(ring)
    for lo, hi in zip(rings, rings[1:]):
        for k in range(segments):
            k2 = (k + 1) % segments
            # Outward facing: counter-clockwise seen from outside in Blender's right-handed frame.
            b.bm.faces.new((lo[k], lo[k2], hi[k2], hi[k]))
    verts = [v for ring in rings for v in ring]
    b._finish(verts, bone, mat, True)


def hand(b, w, side, s, p):
    """A bony hand hanging from the wrist: a palm and four long fingers with dark nails."""
    x = 1 if side == "L" else -1
    bone = "Hand." + side
    palm = w - Vector((0, 0, 0.055 * s))
    b.box(palm, (0.03 * s, 0.08 * s, 0.1 * s), bone, "skin")
    for i in range(4):
        fy = (-0.03 + 0.02 * i) * s
        length = p["finger"] * s * (1.0 - 0.12 * abs(i - 1.5))
        base = palm + Vector((0, fy, -0.05 * s))
        mid = base + Vector((-x * 0.004 * s, -0.012 * s, -length * 0.55))
        tip = mid + Vector((0, -0.02 * s, -length * 0.45))
        b.tube(base, mid, 0.008 * s, 0.007 * s, bone, "skin", 6)
        b.tube(mid, tip, 0.007 * s, 0.004 * s, bone, "skin", 6)
        b.ball(tip, (0.005 * s, 0.006 * s, 0.008 * s), bone, "dark", 6, 4)
    # The thumb, forward and in.
    t0 = palm + Vector((x * -0.01 * s, -0.045 * s, 0.0))
    b.tube(t0, t0 + Vector((x * -0.01 * s, -0.03 * s, -0.05 * s)), 0.009 * s, 0.005 * s, bone, "skin", 6)


def build_body(p, pts, mats):
    b = Builder({"skin": 0, "cloth": 1, "dark": 2, "eye": 3, "hair": 4, "bruise": 5, "mouth": 6,
                 "teeth": 7, "worn": 8, "stain": 9})
    s = p["height"] / 1.9
    P = lambda k: Vector(pts[k])
    hc = P("head") + Vector((0, 0, 0.13 * s))
    head(b, hc, s, p["face"], mats)
    if p["hair"]:
        # Long straight hair: a cap over the skull, a curtain down the back and strands hanging
        # over the face, parted just enough for one eye.
        b.ball(hc + Vector((0, 0.035 * s, 0.045 * s)), (0.113 * s, 0.12 * s, 0.125 * s), "Head", "hair", 16, 10)
        b.box(hc + Vector((0, 0.07 * s, -0.17 * s)), (0.22 * s, 0.05 * s, 0.36 * s), "Head", "hair")
        for i in range(11):
            x = (-0.1 + 0.02 * i) * s
            if x > -0.045 * s:
                continue  # parted to one side: one eye and the mouth show
            length = (0.2 + 0.14 * noise((i, 7.0, 0.0))) * s
            top = hc + Vector((x * 0.95, -0.085 * s - 0.02 * s * (1 - abs(x) / (0.1 * s)), 0.1 * s))
            b.box(top + Vector((0, 0, -length * 0.5)), (0.024 * s, 0.012 * s, length), "Head", "hair",
                  rot=(6, 0, 4 * (noise((i, 8.0, 0.0)) - 0.5)))
    # Neck: thin.
    b.tube(P("neck") - Vector((0, 0, 0.02 * s)), P("head") + Vector((0, 0, 0.05 * s)), 0.04 * s, 0.034 * s, "Neck", "skin")
    first = len(b.bm.faces)
    sh = p["shoulder"]
    b.tube(P("chest"), P("neck"), p["waist"] * 1.15, sh * 0.8, "Chest", "cloth", 12)
    b.ball(P("neck") - Vector((0, 0, 0.05 * s)), (sh * 1.08, 0.1 * s, 0.06 * s), "Chest", "cloth", 14, 7)
    b.tube(P("spine"), P("chest"), p["waist"], p["waist"] * 1.15, "Spine", "cloth", 12)
    b.tube(P("hips") - Vector((0, 0, 0.08 * s)), P("spine"), p["hip"] + 0.07 * s, p["waist"], "Hips", "cloth", 12)
    if p["collar"]:
        # A coat collar turned up round the neck, and its lapels down the chest.
        for x in (-1, 1):
            b.box(P("chest") + Vector((x * 0.045 * s, -p["waist"] * 1.1, 0.08 * s)), (0.04 * s, 0.01 * s, 0.24 * s), "Chest", "worn",
                  rot=(0, 0, x * 14))
        for z in (0.02, -0.1, -0.22):
            b.ball(P("chest") + Vector((0.0, -p["waist"] * 1.12, z * s)), (0.012 * s, 0.006 * s, 0.012 * s), "Chest", "dark", 6, 4)
    # The coat or smock hangs from the hips to a torn hem, where the legs show.
    hem = p["hem"] * s
    hip = P("hips") - Vector((0, 0, 0.06 * s))
    top_r = (p["hip"] + 0.08 * s, p["hip"] + 0.07 * s)
    rings = []
    for i in range(7):
        f = i / 6.0  # 0 at the hem, 1 at the hips; the coat flares toward the hem
        z = hem + (hip.z - hem) * f
        rx = p["skirt"] + (top_r[0] - p["skirt"]) * (f ** 0.7)
        ry = p["skirt"] * 0.9 + (top_r[1] - p["skirt"] * 0.9) * (f ** 0.7)
        rings.append(((0, 0.02 * s * (1 - f), z), rx, ry))
    tube_rings(b, rings, "Hips", "cloth", 16, jag=0.06 * s)
    # Arms: sleeves (or bare arms) and long hands.
    for side in ("L", "R"):
        b.tube(P("shoulder." + side), P("elbow." + side), 0.05 * s, 0.042 * s, "UpperArm." + side, p["arms"])
        b.tube(P("elbow." + side), P("wrist." + side), 0.042 * s, 0.034 * s, "Forearm." + side, p["arms"])
        if p["arms"] == "cloth":
            b.tube(P("wrist." + side) + Vector((0, 0, 0.03 * s)), P("wrist." + side) - Vector((0, 0, 0.005 * s)), 0.04 * s, 0.042 * s,
                   "Forearm." + side, "worn")
        hand(b, P("wrist." + side), side, s, p)
        b.tube(P("hip." + side), P("knee." + side), 0.07 * s, 0.055 * s, "Thigh." + side, "cloth")
        b.tube(P("knee." + side), P("ankle." + side), 0.055 * s, 0.04 * s, "Shin." + side, p["legs"])
        a = P("ankle." + side)
        b.box(a + Vector((0, -0.05 * s, -0.04 * s)), (0.08 * s, 0.24 * s, 0.08 * s), "Foot." + side, p["feet"])
    # Worn patches all over; stains down the front, the sleeves' ends and the hem.
    front = -p["waist"]
    def stain(c):
        if c.z < hem + 0.08 * s and noise(c, 9.0) > 0.6:
            return "stain"
        return None
    wear(b, first, stain)
    return b.to_object(p["name"] + "Body", mats)


# Poses: bone -> Euler degrees (X swings a hanging limb back, + bends the spine forward; Y twists
# along the bone; Z tilts sideways). "loc" moves the hips (Blender units, -Y forward).

def pose_idle(t):
    w = math.sin(t * 2 * math.pi)
    return {
        "Chest": (4 + 2 * w, 0, 0), "Spine": (3, 0, 0), "Neck": (6, 0, 0),
        "Head": (4 - 2 * w, 3 * math.sin(t * math.pi * 2), 0),
        "UpperArm.L": (2, 0, 4), "UpperArm.R": (2, 0, -4),
        "Forearm.L": (-8 - 2 * w, 0, 0), "Forearm.R": (-8 - 2 * w, 0, 0),
        "loc": (0, 0, -0.005 * w),
    }


def gait(t, stride, knee, lean, arm, bounce, bend=15):
    c = math.cos(t * 2 * math.pi)
    s2 = math.cos(t * 4 * math.pi)
    lk = max(0.0, math.sin(t * 2 * math.pi))
    rk = max(0.0, -math.sin(t * 2 * math.pi))
    return {
        "Hips": (0, 6 * c, 0), "Spine": (lean * 0.5, -3 * c, 0), "Chest": (lean, -4 * c, 0),
        "Neck": (4, 0, 0), "Head": (-lean * 0.5, 3 * c, 0),
        "Thigh.L": (-stride * c, 0, 0), "Thigh.R": (stride * c, 0, 0),
        "Shin.L": (knee * lk + 5, 0, 0), "Shin.R": (knee * rk + 5, 0, 0),
        "Foot.L": (8 * c, 0, 0), "Foot.R": (-8 * c, 0, 0),
        # The arms swing against the legs, the forearm bending more on the forward swing and the
        # hand trailing a little behind.
        # Swinging forward each arm also comes in across the body, so the swing reads from the
        # front too, as the figure comes down a corridor at the player.
        "UpperArm.L": (arm * c, 0, 6 + 0.4 * arm * max(0, -c)), "UpperArm.R": (-arm * c, 0, -6 - 0.4 * arm * max(0, c)),
        "Forearm.L": (-bend - arm * 0.7 * max(0, -c), 0, 0), "Forearm.R": (-bend - arm * 0.7 * max(0, c), 0, 0),
        "Hand.L": (arm * 0.3 * math.sin(t * 2 * math.pi - 0.6), 0, 0), "Hand.R": (-arm * 0.3 * math.sin(t * 2 * math.pi - 0.6), 0, 0),
        "loc": (0, 0, -bounce * s2),
    }


def pose_walk(t):
    return gait(t, 24, 40, 8, 32, 0.02)


def pose_run(t):
    return gait(t, 40, 80, 22, 55, 0.05, bend=45)


def pose_kill(t):
    # Rear up (0 .. 0.35), lunge and grab (.. 0.6), hold the grip and lean in (.. 1).
    rise = min(1.0, t / 0.35)
    lunge = min(1.0, max(0.0, (t - 0.35) / 0.25))
    shake = math.sin(t * 40) * 2 * lunge
    # Leaning in, the head tips back so the face stays turned up at the player's, and the hands
    # come in at both sides of the view.
    return {
        "Spine": (-10 * rise + 30 * lunge, 0, 0), "Chest": (-8 * rise + 20 * lunge, 0, 0),
        "Neck": (-10 * rise + 6 * lunge, 0, 0), "Head": (-15 * rise + 2 * lunge + shake, 0, 0),
        "UpperArm.L": (-70 * rise - 35 * lunge, 0, 20 * rise - 32 * lunge),
        "UpperArm.R": (-70 * rise - 35 * lunge, 0, -20 * rise + 32 * lunge),
        "Forearm.L": (-40 * rise + 5 * lunge, 0, 0), "Forearm.R": (-40 * rise + 5 * lunge, 0, 0),
        "Hand.L": (-20 * lunge, 0, 0), "Hand.R": (-20 * lunge, 0, 0),
        "Thigh.L": (-10 * lunge, 0, 0), "Thigh.R": (15 * lunge, 0, 0),
        "Shin.L": (15 * lunge, 0, 0), "Shin.R": (10 * lunge, 0, 0),
        "loc": (0, -0.25 * lunge, -0.05 * lunge),
    }


def pose_folder(t):
    # The right hand holds the folder up in front; the left hand turns a page now and then.
    turn = max(0.0, math.sin(t * 2 * math.pi * 2)) if t > 0.5 else 0.0
    return {
        "Spine": (8, 0, 0), "Chest": (6, 0, 0), "Neck": (14, 0, 0), "Head": (16 + 3 * turn, 4 * turn, 0),
        "UpperArm.R": (-25, 0, 10), "Forearm.R": (-75, 10, 0), "Hand.R": (0, 0, 0),
        "UpperArm.L": (-20 - 10 * turn, 0, -10 * turn), "Forearm.L": (-70 - 10 * turn, 0, 20 * turn),
        "Hand.L": (0, 0, 10 * turn),
    }


def pose_radio(t):
    # Reach out (0 .. 0.3), turn the switch (.. 0.6), pull the hand back and listen (.. 1).
    reach = min(1.0, t / 0.3) if t < 0.6 else max(0.0, 1.0 - (t - 0.6) / 0.2)
    twist = 40 * min(1.0, max(0.0, (t - 0.3) / 0.3))
    return {
        "Spine": (10 * reach, 0, 0), "Chest": (8 * reach, -5 * reach, 0), "Neck": (8, 0, 0),
        "Head": (10 * reach, 10 * (1 - reach) * math.sin(t * 8), 0),
        "UpperArm.R": (-55 * reach, 0, -5), "Forearm.R": (-25 * reach, twist * reach, 0),
        "Hand.R": (0, 0, 0), "UpperArm.L": (2, 0, 4), "Forearm.L": (-8, 0, 0),
    }


def pose_look(t):
    turn = math.sin(t * 2 * math.pi)
    return {
        "Spine": (3, 10 * turn, 0), "Chest": (4, 15 * turn, 0), "Neck": (4, 15 * turn, 0),
        "Head": (2 + 5 * abs(turn), 30 * turn, 0),
        "UpperArm.L": (2, 0, 4), "UpperArm.R": (2, 0, -4), "Forearm.L": (-10, 0, 0), "Forearm.R": (-10, 0, 0),
    }


CLIPS = [
    # name, seconds, pose function of the fraction 0..1, key count (one key a frame at 30 fps)
    ("Idle", 2.0, pose_idle),
    ("Walk", 1.0, pose_walk),
    ("Run", 1.0, pose_run),
    ("Kill", 1.5, pose_kill),
    ("Folder", 4.0, pose_folder),
    ("Radio", 3.0, pose_radio),
    ("LookAround", 4.0, pose_look),
]


def animate(ob, clips, stance=None):
    """One NLA track per clip; `stance` (bone -> Euler degrees) is added to every pose, so two
    figures on one set of clips carry themselves differently."""
    ob.animation_data_create()
    bones = [b[0] for b in BONES]
    for pb in ob.pose.bones:
        pb.rotation_mode = "XYZ"
    stance = stance or {}
    for name, seconds, fn in clips:
        action = bpy.data.actions.new(name)
        action.use_fake_user = True
        ob.animation_data.action = action
        frames = int(round(seconds * FPS))
        step = 2
        for f in list(range(0, frames, step)) + [frames]:
            t = f / frames
            pose = fn(t)
            for bone in bones:
                pb = ob.pose.bones[bone]
                rot = pose.get(bone, (0, 0, 0))
                if bone in stance:
                    rot = tuple(a + d for a, d in zip(rot, stance[bone]))
                pb.rotation_euler = Euler([math.radians(a) for a in rot], "XYZ")
                pb.keyframe_insert("rotation_euler", frame=f + 1)
                pb.location = pose.get("loc", (0, 0, 0)) if bone == "Hips" else (0, 0, 0)
                # The hips bone points up: its own axes are X = +X, Y = +Z (up), Z = -Y (forward).
                if bone == "Hips":
                    lx, ly, lz = pose.get("loc", (0, 0, 0))
                    pb.location = (lx, lz, -ly)
                pb.keyframe_insert("location", frame=f + 1)
        for fc in action.fcurves:
            for k in fc.keyframe_points:
                k.interpolation = "LINEAR"
        track = ob.animation_data.nla_tracks.new()
        track.name = name
        track.strips.new(name, 1, action)
        ob.animation_data.action = None


STALKER_FACE = {
    # Pale pinpoints deep in wide sockets, no nose, a slack open mouth full of teeth.
    "eyeX": 0.4, "eyeZ": 0.16, "socket": 0.3, "socketSize": 0.3, "pupil": False, "eyeSize": 0.019,
    "mouthZ": -0.5, "mouthWidth": 0.42, "mouthOpen": 0.34, "mouthDepth": 0.26, "teeth": 9,
    "nose": -0.06, "noseHole": True, "jaw": 1.22,
}
TWIN_FACE = {
    # A child's face gone wrong: black eyes without whites, a small round mouth, a little nose.
    "eyeX": 0.36, "eyeZ": 0.12, "socket": 0.22, "socketSize": 0.26, "pupil": False, "eyeSize": 0.019,
    "mouthZ": -0.46, "mouthWidth": 0.16, "mouthOpen": 0.2, "mouthDepth": 0.3, "teeth": 0,
    "nose": 0.07, "noseHole": False, "jaw": 1.05,
}

LOOKS = {
    "Stalker": {
        # A tall, stooped man in a long stained coat, bald and grey.
        "name": "Stalker", "height": 1.92, "shoulder": 0.22, "hip": 0.1, "waist": 0.15,
        "skirt": 0.28, "hem": 0.38, "hair": False, "collar": True, "legs": "cloth", "arms": "cloth",
        "feet": "dark", "finger": 0.09, "face": STALKER_FACE,
        "skin": (0.32, 0.31, 0.27), "bruise": (0.2, 0.17, 0.16), "cloth": (0.25, 0.225, 0.19),
        "worn": (0.28, 0.25, 0.21), "stain": (0.1, 0.035, 0.025), "dark": (0.01, 0.007, 0.007),
        "mouth": (0.035, 0.006, 0.007), "teeth": (0.3, 0.28, 0.23),
        "eye": (0.95, 0.9, 0.7), "eyeGlow": (0.55, 0.5, 0.3), "hairColour": (0.02, 0.02, 0.02),
        # Carried a little differently from the twins: head pushed forward, shoulders hunched.
        "stance": {"Neck": (10, 0, 0), "Head": (-4, 0, 0), "UpperArm.L": (0, 0, -3), "UpperArm.R": (0, 0, 3)},
    },
    "Twin": {
        # A thin girl in a dirty white nightgown, barefoot, black hair over her face, head askew.
        "name": "Twin", "height": 1.68, "shoulder": 0.16, "hip": 0.085, "waist": 0.11,
        "skirt": 0.19, "hem": 0.5, "hair": True, "collar": False, "legs": "skin", "arms": "skin",
        "feet": "skin", "finger": 0.075, "face": TWIN_FACE,
        "skin": (0.44, 0.44, 0.46), "bruise": (0.37, 0.35, 0.39), "cloth": (0.42, 0.4, 0.35),
        "worn": (0.33, 0.3, 0.25), "stain": (0.3, 0.07, 0.05), "dark": (0.005, 0.004, 0.005),
        "mouth": (0.05, 0.01, 0.015), "teeth": (0.6, 0.58, 0.5),
        "eye": (0.01, 0.01, 0.012), "eyeGlow": (0.0, 0.0, 0.0), "hairColour": (0.012, 0.01, 0.01),
        "stance": {"Neck": (4, 0, 8), "Head": (6, -6, 7), "Chest": (0, 0, -3)},
    },
}


def export(path, selection=False):
    bpy.ops.export_scene.gltf(
        filepath=path, export_format="GLB", export_yup=True, export_apply=False,
        export_texcoords=True, export_normals=True, export_materials="EXPORT", export_colors=False,
        export_cameras=False, export_lights=False, export_extras=False, export_skins=True,
        export_all_influences=False, export_def_bones=False, export_animations=True,
        export_nla_strips=True, export_force_sampling=True, export_frame_step=1,
        export_current_frame=False, use_selection=selection)


def make_enemy(look, folder):
    reset()
    p = LOOKS[look]
    pts = skeleton_points(p)
    mats = [
        material(look + "Skin", p["skin"], roughness=0.6),
        material(look + "Cloth", p["cloth"]),
        material(look + "Dark", p["dark"]),
        material(look + "Eye", p["eye"], emission=p["eyeGlow"], roughness=0.1),
        material(look + "Hair", p["hairColour"], roughness=0.5),
        material(look + "Bruise", p["bruise"], roughness=0.6),
        material(look + "Mouth", p["mouth"], roughness=0.3),
        material(look + "Teeth", p["teeth"], roughness=0.4),
        material(look + "Worn", p["worn"]),
        material(look + "Stain", p["stain"], roughness=0.4),
    ]
    arm = make_armature(look, pts)
    body = build_body(p, pts, mats)
    body.parent = arm
    mod = body.modifiers.new("Skin", "ARMATURE")
    mod.object = arm
    animate(arm, CLIPS, p["stance"])
    export(os.path.join(folder, look + ".glb"))


# ---------------------------------------------------------------------------------------------
# The player's body: what the enemies' eyes and the security cameras see of the player (the
# player's own camera leaves it out). The same skeleton as the enemies; its clips follow the
# player controller's parameters: forward speed ("DirectionX") blends WalkBack, Idle, Walk and
# Run, sideways speed ("DirectionY") picks StrafeLeft / StrafeRight, "Crouch" the crouched set.

PLAYER = {
    "name": "Player", "height": 1.78, "shoulder": 0.2, "hip": 0.1, "waist": 0.14,
    "skin": (0.55, 0.42, 0.33), "jacket": (0.26, 0.3, 0.25), "jeans": (0.2, 0.24, 0.34),
    "shoe": (0.05, 0.04, 0.035), "hair": (0.09, 0.06, 0.04), "trim": (0.3, 0.3, 0.27),
}


def build_player(p, pts, mats):
    b = Builder({"skin": 0, "jacket": 1, "jeans": 2, "shoe": 3, "hair": 4, "trim": 5})
    s = p["height"] / 1.9
    P = lambda k: Vector(pts[k])
    hc = P("head") + Vector((0, 0, 0.13 * s))
    b.ball(hc, (0.095 * s, 0.11 * s, 0.125 * s), "Head", "skin", 14, 10)
    b.ball(hc + Vector((0, 0.015 * s, 0.04 * s)), (0.1 * s, 0.112 * s, 0.11 * s), "Head", "hair", 14, 9)
    b.box(hc + Vector((0, -0.108 * s, -0.01 * s)), (0.02 * s, 0.025 * s, 0.045 * s), "Head", "skin", rot=(-12, 0, 0))
    for x in (-1, 1):
        b.ball(hc + Vector((x * 0.038 * s, -0.096 * s, 0.02 * s)), (0.012 * s, 0.008 * s, 0.008 * s), "Head", "shoe", 6, 4)
        b.ball(hc + Vector((x * 0.096 * s, 0.0, 0.0)), (0.012 * s, 0.025 * s, 0.03 * s), "Head", "skin", 6, 4)
    b.tube(P("neck") - Vector((0, 0, 0.02 * s)), P("head") + Vector((0, 0, 0.05 * s)), 0.045 * s, 0.042 * s, "Neck", "skin")
    sh = p["shoulder"]
    # A zipped jacket with a collar, over jeans.
    b.tube(P("chest"), P("neck"), p["waist"] * 1.18, sh * 0.8, "Chest", "jacket", 12)
    b.ball(P("neck") - Vector((0, 0, 0.05 * s)), (sh * 1.08, 0.1 * s, 0.06 * s), "Chest", "jacket", 14, 7)
    b.tube(P("neck") - Vector((0, 0, 0.03 * s)), P("neck") + Vector((0, 0, 0.04 * s)), 0.07 * s, 0.075 * s, "Chest", "jacket", 12)
    b.tube(P("spine"), P("chest"), p["waist"] * 1.05, p["waist"] * 1.18, "Spine", "jacket", 12)
    b.tube(P("hips") - Vector((0, 0, 0.02 * s)), P("spine"), p["hip"] + 0.06 * s, p["waist"] * 1.05, "Spine", "jacket", 12)
    b.box(P("chest") + Vector((0, -p["waist"] * 1.12, -0.05 * s)), (0.012 * s, 0.01 * s, 0.45 * s), "Chest", "trim")
    b.tube(P("hips") - Vector((0, 0, 0.1 * s)), P("hips") + Vector((0, 0, 0.02 * s)), p["hip"] + 0.06 * s, p["hip"] + 0.06 * s, "Hips", "jeans", 12)
    for side in ("L", "R"):
        b.tube(P("shoulder." + side), P("elbow." + side), 0.052 * s, 0.045 * s, "UpperArm." + side, "jacket")
        b.tube(P("elbow." + side), P("wrist." + side), 0.045 * s, 0.038 * s, "Forearm." + side, "jacket")
        w = P("wrist." + side)
        b.box(w - Vector((0, 0, 0.06 * s)), (0.04 * s, 0.085 * s, 0.12 * s), "Hand." + side, "skin")
        b.tube(P("hip." + side), P("knee." + side), 0.068 * s, 0.055 * s, "Thigh." + side, "jeans")
        b.tube(P("knee." + side), P("ankle." + side), 0.055 * s, 0.045 * s, "Shin." + side, "jeans")
        a = P("ankle." + side)
        b.box(a + Vector((0, -0.05 * s, -0.045 * s)), (0.09 * s, 0.26 * s, 0.09 * s), "Foot." + side, "shoe")
    return b.to_object("PlayerBody", mats)


def player_walk(t):
    return gait(t, 26, 40, 4, 24, 0.02)


def player_back(t):
    # Walking backwards: the walk played in reverse, leaning back a little.
    pose = gait(1.0 - t, 18, 30, -4, 14, 0.015)
    pose["Spine"] = (-3, pose["Spine"][1], 0)
    return pose


def player_run(t):
    return gait(t, 42, 85, 14, 50, 0.05, bend=55)


def player_strafe(direction):
    def pose(t):
        c = math.cos(t * 2 * math.pi)
        lift = max(0.0, math.sin(t * 2 * math.pi))
        return {
            # Side steps: the legs open and close across the body, the lead leg lifting.
            "Thigh.L": (-8 * lift, 0, -direction * 14 * c), "Thigh.R": (-8 * (1 - lift), 0, -direction * 14 * c),
            "Shin.L": (16 * lift + 5, 0, 0), "Shin.R": (16 * (1 - lift) + 5, 0, 0),
            "Chest": (4, direction * 6, 0), "Neck": (4, 0, 0), "Head": (0, -direction * 12, 0),
            "UpperArm.L": (4, 0, 8 + 4 * c), "UpperArm.R": (4, 0, -8 + 4 * c),
            "Forearm.L": (-20, 0, 0), "Forearm.R": (-20, 0, 0),
            "loc": (0, 0, -0.015 * abs(c)),
        }
    return pose


def crouched(pose, drop=0.42):
    """A pose of the legs and arms lowered into a crouch: hips down, thighs up, the back bent."""
    out = dict(pose)
    for side, sgn in (("L", 1), ("R", -1)):
        tx, ty, tz = pose.get("Thigh." + side, (0, 0, 0))
        sx, sy, sz = pose.get("Shin." + side, (0, 0, 0))
        fx, fy, fz = pose.get("Foot." + side, (0, 0, 0))
        out["Thigh." + side] = (tx * 0.6 - 75, ty, tz + sgn * 6)
        out["Shin." + side] = (sx * 0.6 + 105, sy, sz)
        out["Foot." + side] = (fx * 0.5 - 30, fy, fz)
        ux, uy, uz = pose.get("UpperArm." + side, (0, 0, 0))
        out["UpperArm." + side] = (ux * 0.5 - 25, uy, uz)
        out["Forearm." + side] = (-45, 0, 0)
    sx, sy, sz = pose.get("Spine", (0, 0, 0))
    out["Spine"] = (sx + 22, sy, sz)
    cx, cy, cz = pose.get("Chest", (0, 0, 0))
    out["Chest"] = (cx + 12, cy, cz)
    out["Neck"] = (-18, 0, 0)
    out["Head"] = (-12, pose.get("Head", (0, 0, 0))[1], 0)
    lx, ly, lz = pose.get("loc", (0, 0, 0))
    out["loc"] = (lx, ly + 0.05, lz - drop)
    return out


PLAYER_CLIPS = [
    ("Idle", 2.0, pose_idle),
    ("Walk", 1.0, player_walk),
    ("WalkBack", 1.0, player_back),
    ("Run", 1.0, player_run),
    ("StrafeLeft", 1.0, player_strafe(-1)),
    ("StrafeRight", 1.0, player_strafe(1)),
    ("CrouchIdle", 2.0, lambda t: crouched(pose_idle(t))),
    ("CrouchWalk", 1.2, lambda t: crouched(gait(t, 18, 20, 0, 10, 0.01))),
    ("CrouchBack", 1.2, lambda t: crouched(gait(1.0 - t, 14, 16, 0, 8, 0.01))),
]


def make_player_body(folder):
    reset()
    p = PLAYER
    pts = skeleton_points(p)
    mats = [
        material("PlayerSkin", p["skin"], roughness=0.6),
        material("PlayerJacket", p["jacket"], roughness=0.7),
        material("PlayerJeans", p["jeans"], roughness=0.9),
        material("PlayerShoe", p["shoe"], roughness=0.5),
        material("PlayerHair", p["hair"], roughness=0.6),
        material("PlayerTrim", p["trim"], roughness=0.3),
    ]
    arm = make_armature("Player", pts)
    body = build_player(p, pts, mats)
    body.parent = arm
    mod = body.modifiers.new("Skin", "ARMATURE")
    mod.object = arm
    animate(arm, PLAYER_CLIPS)
    export(os.path.join(folder, "PlayerBody.glb"))


# ---------------------------------------------------------------------------------------------
# Hand props: the grip at the origin, the prop pointing along -Y (the hand's front).

def make_prop(name, build):
    reset()
    mats, parts = build()
    b = Builder({m.name: i for i, m in enumerate(mats)})
    for part in parts:
        getattr(b, part[0])(*part[1:])
    b.to_object(name, mats)
    export(os.path.join(folder_global, name + ".glb"))


def torch_parts():
    body = material("TorchBody", (0.08, 0.08, 0.09), roughness=0.4)
    lens = material("TorchLens", (0.7, 0.7, 0.6), emission=(0.05, 0.05, 0.04), roughness=0.1)
    return [body, lens], [
        ("tube", (0, 0.06, 0), (0, -0.1, 0), 0.018, 0.018, None, "TorchBody"),
        ("tube", (0, -0.1, 0), (0, -0.16, 0), 0.022, 0.03, None, "TorchBody"),
        ("tube", (0, -0.16, 0), (0, -0.165, 0), 0.028, 0.028, None, "TorchLens"),
    ]


def folder_parts():
    cover = material("FolderCover", (0.55, 0.42, 0.2))
    paper = material("FolderPaper", (0.85, 0.83, 0.76))
    return [cover, paper], [
        ("box", (0, -0.1, 0), (0.24, 0.32, 0.012), None, "FolderCover"),
        ("box", (0, -0.1, 0.009), (0.22, 0.3, 0.006), None, "FolderPaper"),
    ]


# ---------------------------------------------------------------------------------------------
# Furniture: sizes in metres, the front toward -Y, standing on z = 0.

def wood():
    return material("Wood", (0.34, 0.24, 0.15), roughness=0.7)


def metal():
    return material("Metal", (0.28, 0.29, 0.29), roughness=0.4)


def dark():
    return material("DarkPlastic", (0.05, 0.05, 0.055), roughness=0.5)


def desk_parts():
    w, m = wood(), metal()
    # The top at 0.78: papers left on a desk lie on it (the level's spawn places at 0.8).
    parts = [("box", (0, 0, 0.76), (1.4, 0.7, 0.04), None, "Wood"),
             ("box", (0, 0.3, 0.42), (1.3, 0.02, 0.5), None, "Wood")]
    for x in (-0.65, 0.65):
        for y in (-0.3, 0.3):
            parts.append(("box", (x, y, 0.37), (0.05, 0.05, 0.74), None, "Metal"))
    # A drawer block under the right side.
    parts.append(("box", (0.45, 0, 0.45), (0.4, 0.6, 0.5), None, "Wood"))
    parts.append(("box", (0.45, -0.305, 0.55), (0.12, 0.01, 0.02), None, "Metal"))
    parts.append(("box", (0.45, -0.305, 0.35), (0.12, 0.01, 0.02), None, "Metal"))
    return [w, m], parts


def chair_parts():
    m = metal()
    f = material("Fabric", (0.13, 0.14, 0.17), roughness=0.9)
    parts = [("box", (0, 0, 0.46), (0.46, 0.46, 0.06), None, "Fabric"),
             ("box", (0, 0.22, 0.75), (0.44, 0.05, 0.45), None, "Fabric")]
    for x in (-0.2, 0.2):
        for y in (-0.2, 0.2):
            parts.append(("box", (x, y, 0.22), (0.03, 0.03, 0.44), None, "Metal"))
        parts.append(("box", (x, 0.22, 0.5), (0.03, 0.03, 0.2), None, "Metal"))
    return [m, f], parts


def shelf_parts():
    w = wood()
    c = material("Cardboard", (0.45, 0.33, 0.2))
    parts = [("box", (-0.44, 0, 0.9), (0.03, 0.36, 1.8), None, "Wood"),
             ("box", (0.44, 0, 0.9), (0.03, 0.36, 1.8), None, "Wood"),
             ("box", (0, 0.17, 0.9), (0.86, 0.02, 1.8), None, "Wood")]
    for i, z in enumerate((0.05, 0.45, 0.85, 1.25, 1.65)):
        parts.append(("box", (0, 0, z), (0.86, 0.34, 0.03), None, "Wood"))
        if i < 4:
            # Archive boxes on every board but the top one, a gap here and there.
            for k, x in enumerate((-0.28, 0.0, 0.28)):
                if (i + k) % 4 != 3:
                    parts.append(("box", (x, 0, z + 0.15), (0.25, 0.3, 0.27), None, "Cardboard"))
    return [w, c], parts


def box_parts():
    c = material("Cardboard", (0.45, 0.33, 0.2))
    t = material("Tape", (0.6, 0.55, 0.4), roughness=0.3)
    return [c, t], [("box", (0, 0, 0.18), (0.55, 0.4, 0.36), None, "Cardboard"),
                    ("box", (0, 0, 0.361), (0.56, 0.06, 0.004), None, "Tape")]


def cabinet_parts():
    m = material("CabinetMetal", (0.3, 0.33, 0.31), roughness=0.4)
    d = dark()
    parts = [("box", (0, 0, 0.66), (0.46, 0.62, 1.32), None, "CabinetMetal")]
    for z in (0.18, 0.5, 0.82, 1.14):
        parts.append(("box", (0, -0.315, z), (0.42, 0.01, 0.28), None, "CabinetMetal"))
        parts.append(("box", (0, -0.325, z + 0.06), (0.14, 0.02, 0.025), None, "DarkPlastic"))
        parts.append(("box", (0, -0.322, z + 0.11), (0.08, 0.01, 0.03), None, "DarkPlastic"))
    return [m, d], parts


def counter_parts():
    w = wood()
    top = material("CounterTop", (0.5, 0.5, 0.47), roughness=0.3)
    m = metal()
    parts = [("box", (0, 0, 0.43), (1.8, 0.58, 0.86), None, "Wood"),
             ("box", (0, -0.01, 0.88), (1.84, 0.64, 0.04), None, "CounterTop"),
             ("box", (0.45, -0.02, 0.895), (0.5, 0.38, 0.01), None, "Metal"),
             ("box", (0.45, 0.2, 1.0), (0.03, 0.03, 0.22), None, "Metal")]
    for x in (-0.6, 0.0, 0.6):
        parts.append(("box", (x, -0.295, 0.44), (0.56, 0.01, 0.76), None, "Wood"))
        parts.append(("box", (x + 0.2, -0.305, 0.7), (0.1, 0.015, 0.02), None, "Metal"))
    return [w, top, m], parts


def monitor_parts():
    d = dark()
    screen = material("Screen", (0.02, 0.03, 0.035), emission=(0.01, 0.015, 0.02), roughness=0.1)
    return [d, screen], [("box", (0, 0, 0.01), (0.22, 0.16, 0.02), None, "DarkPlastic"),
                         ("box", (0, 0.02, 0.12), (0.04, 0.03, 0.2), None, "DarkPlastic"),
                         ("box", (0, 0, 0.33), (0.52, 0.05, 0.34), None, "DarkPlastic"),
                         ("box", (0, -0.026, 0.335), (0.48, 0.002, 0.3), None, "Screen")]


def table_parts():
    # A plain table, its top at 0.78 like the desk's.
    w, m = wood(), metal()
    parts = [("box", (0, 0, 0.76), (1.2, 0.8, 0.04), None, "Wood"),
             ("box", (0, -0.36, 0.7), (1.1, 0.02, 0.08), None, "Wood"),
             ("box", (0, 0.36, 0.7), (1.1, 0.02, 0.08), None, "Wood")]
    for x in (-0.55, 0.55):
        for y in (-0.35, 0.35):
            parts.append(("box", (x, y, 0.37), (0.05, 0.05, 0.74), None, "Metal"))
    return [w, m], parts


def locker_parts():
    # A tall steel locker of two doors, vents at the top of each.
    m = material("LockerMetal", (0.27, 0.31, 0.34), roughness=0.45)
    d = dark()
    parts = [("box", (0, 0, 0.95), (0.8, 0.5, 1.9), None, "LockerMetal")]
    for x in (-0.2, 0.2):
        parts.append(("box", (x, -0.255, 0.95), (0.37, 0.01, 1.8), None, "LockerMetal"))
        parts.append(("box", (x + (0.14 if x < 0 else -0.14), -0.265, 1.0), (0.02, 0.02, 0.12), None, "DarkPlastic"))
        for z in (1.6, 1.66, 1.72):
            parts.append(("box", (x, -0.262, z), (0.24, 0.006, 0.02), None, "DarkPlastic"))
    return [m, d], parts


def generator_parts():
    # The building's emergency generator: an engine block on a skid, a fuel tank, a control box.
    body = material("GeneratorPaint", (0.42, 0.34, 0.1), roughness=0.5)
    m, d = metal(), dark()
    lamp = material("GeneratorLamp", (0.5, 0.08, 0.05), emission=(0.25, 0.02, 0.01), roughness=0.2)
    parts = [("box", (0, 0, 0.06), (1.8, 0.9, 0.12), None, "Metal"),
             ("box", (-0.3, 0, 0.55), (1.0, 0.75, 0.85), None, "GeneratorPaint"),
             ("tube", (0.35, -0.3, 0.45), (0.35, 0.3, 0.45), 0.3, 0.3, None, "GeneratorPaint", 12),
             ("box", (0.62, 0, 0.9), (0.4, 0.5, 0.6), None, "DarkPlastic"),
             ("box", (0.62, -0.255, 1.05), (0.06, 0.01, 0.06), None, "GeneratorLamp"),
             ("tube", (-0.6, 0.25, 0.98), (-0.6, 0.25, 1.5), 0.06, 0.06, None, "Metal", 8)]
    for y in (-0.2, 0.0, 0.2):
        parts.append(("box", (-0.3, y, 0.985), (0.9, 0.04, 0.02), None, "Metal"))
    return [body, m, d, lamp], parts


def fridge_parts():
    white = material("Enamel", (0.7, 0.7, 0.66), roughness=0.35)
    m = metal()
    return [white, m], [("box", (0, 0, 0.9), (0.7, 0.66, 1.8), None, "Enamel"),
                        ("box", (0, -0.335, 1.35), (0.68, 0.01, 0.002), None, "Metal"),
                        ("box", (0.27, -0.35, 1.55), (0.03, 0.03, 0.3), None, "Metal"),
                        ("box", (0.27, -0.35, 1.0), (0.03, 0.03, 0.3), None, "Metal")]


FURNITURE = [
    ("Desk", desk_parts), ("Chair", chair_parts), ("Shelf", shelf_parts), ("Box", box_parts),
    ("FilingCabinet", cabinet_parts), ("KitchenCounter", counter_parts), ("Monitor", monitor_parts),
    ("Table", table_parts), ("Locker", locker_parts), ("Generator", generator_parts), ("Fridge", fridge_parts),
]


# ---------------------------------------------------------------------------------------------
# Props a player takes, uses or knocks over, and the clutter that furnishes the rooms.
#
# Loose props are modelled round the point their object's collider is centred on (the level's
# objects keep their colliders; the model only replaces the look). Clutter stands on z = 0 like
# the furniture, its front toward -Y; wall pieces (posters, signs, the calendar, the cables' box)
# have their back on y = 0 so a plan's `wall SIDE` puts them flat on the wall.
#
# Materials of the same name and colour in different models batch together when they are static
# (Paper, Ink, Metal, ...), so the clutter of a room costs few draw calls.


def make_textured_prop(name, build):
    """As make_prop, and each ("uvquad", ...) part becomes one quad carrying texture coordinates:
    the face a ModelRenderer's `sprite` is drawn on (the picture card's photograph)."""
    reset()
    mats, parts = build()
    b = Builder({m.name: i for i, m in enumerate(mats)})
    uv = b.bm.loops.layers.uv.verify()
    for part in parts:
        if part[0] == "uvquad":
            _, corners, mat = part
            verts = [b.bm.verts.new(c) for c in corners]
            face = b.bm.faces.new(verts)
            face.material_index = b.materials[mat]
            # Corners listed bottom-left, bottom-right, top-right, top-left of the picture. The
            # game reads glTF's texture coordinates with the image's first row at v = 0, where
            # Blender's v = 0 is the image's bottom: v is given turned over here.
            for loop, (u, v) in zip(face.loops, ((0, 1), (1, 1), (1, 0), (0, 0))):
                loop[uv].uv = (u, v)
        else:
            getattr(b, part[0])(*part[1:])
    b.to_object(name, mats)
    export(os.path.join(folder_global, name + ".glb"))


def paper():
    return material("Paper", (0.8, 0.77, 0.68), roughness=0.9)


def hazard():
    return material("HazardYellow", (0.75, 0.6, 0.05), roughness=0.5)


def ink():
    # The furniture's dark plastic: printed and written lines batch with the monitors and knobs.
    return dark()


def tin_parts():
    # A dented paint tin, 0.26 across and 0.24 high round its centre, in faded red paint, its rims
    # standing proud (one material: a moving prop costs a draw call a material).
    paint = material("TinPaint", (0.42, 0.08, 0.06), roughness=0.45)
    return [paint], [
        ("tube", (0, 0, -0.12), (0, 0, 0.12), 0.125, 0.125, None, "TinPaint", 16),
        ("tube", (0, 0, -0.12), (0, 0, -0.105), 0.13, 0.13, None, "TinPaint", 16),
        ("tube", (0, 0, 0.09), (0, 0, 0.12), 0.13, 0.13, None, "TinPaint", 16),
        ("tube", (0, 0, 0.12), (0, 0, 0.126), 0.1, 0.1, None, "TinPaint", 16),
        ("tube", (0.1, 0, 0.1), (0.05, 0, 0.2), 0.004, 0.004, None, "TinPaint", 4),
        ("tube", (0.05, 0, 0.2), (-0.05, 0, 0.2), 0.004, 0.004, None, "TinPaint", 4),
        ("tube", (-0.05, 0, 0.2), (-0.1, 0, 0.1), 0.004, 0.004, None, "TinPaint", 4),
    ]


def vase_parts():
    # A glazed green vase, 0.3 high round its centre, with stems standing in it (in the glaze's
    # material too: one draw call).
    glaze = material("VaseGlaze", (0.12, 0.28, 0.2), roughness=0.15)
    profile = [(-0.15, 0.06), (-0.13, 0.09), (-0.06, 0.12), (0.02, 0.11), (0.08, 0.06),
               (0.12, 0.045), (0.15, 0.065)]
    parts = []
    for (z0, r0), (z1, r1) in zip(profile, profile[1:]):
        parts.append(("tube", (0, 0, z0), (0, 0, z1), r0, r1, None, "VaseGlaze", 14))
    for dx, dy, h in ((0.015, 0.0, 0.26), (-0.02, 0.01, 0.22), (0.0, -0.02, 0.3)):
        parts.append(("tube", (0, 0, 0.05), (dx * 4, dy * 4, 0.05 + h), 0.004, 0.003, None, "VaseGlaze", 4))
    return [glaze], parts


def stand_parts(height):
    # A thin wooden stand the tin or the vase waits on, `height` tall round its centre: a round
    # foot, a turned post and a small top.
    w = wood()
    half = height / 2
    return [w], [
        ("tube", (0, 0, -half), (0, 0, -half + 0.03), 0.13, 0.12, None, "Wood", 12),
        ("tube", (0, 0, -half + 0.03), (0, 0, half - 0.03), 0.025, 0.02, None, "Wood", 8),
        ("tube", (0, 0, half - 0.12), (0, 0, half - 0.09), 0.035, 0.035, None, "Wood", 8),
        ("tube", (0, 0, half - 0.03), (0, 0, half), 0.12, 0.12, None, "Wood", 12),
    ]


def key_parts(length, brass):
    # A key lying flat, its bow at -X: a ring, a shank and a bit; `length` from bow to tip,
    # 0.006 thick, centred on the origin.
    name = "KeyBrass" if brass else "KeySteel"
    colour = (0.78, 0.58, 0.2) if brass else (0.62, 0.64, 0.67)
    # A faint glint, so a key on a dark floor catches the torch.
    m = material(name, colour, emission=tuple(c * 0.06 for c in colour), roughness=0.25)
    bow = length * 0.2
    x0 = -length / 2 + bow
    parts = [("tube", (x0, 0, -0.003), (x0, 0, 0.003), bow, bow, None, name, 14),
             ("box", (x0 + length * 0.38, 0, 0), (length * 0.62, length * 0.07, 0.006), None, name),
             ("box", (length / 2 - length * 0.12, -length * 0.09, 0), (length * 0.07, length * 0.14, 0.006), None, name),
             ("box", (length / 2 - length * 0.27, -length * 0.07, 0), (length * 0.05, length * 0.1, 0.006), None, name)]
    return [m], parts


def switch_parts():
    # The generator room's power switch: a grey box on the wall (back at y = 0, 0.4 wide, 0.5
    # high round its centre) with a red lever down, a hazard stripe and a warning plate.
    box = material("CabinetMetal", (0.3, 0.33, 0.31), roughness=0.4)
    red = material("MarkRed", (0.6, 0.05, 0.04), roughness=0.5)
    yellow = hazard()
    d = dark()
    parts = [("box", (0, -0.06, 0), (0.34, 0.12, 0.46), None, "CabinetMetal"),
             ("box", (0, -0.121, 0.17), (0.3, 0.002, 0.08), None, "HazardYellow"),
             ("box", (0.0, -0.13, -0.02), (0.1, 0.02, 0.2), None, "DarkPlastic"),
             ("box", (0.0, -0.16, -0.02), (0.03, 0.06, 0.03), None, "MarkRed"),
             ("box", (0.0, -0.19, -0.1), (0.05, 0.05, 0.16), None, "MarkRed", (-20, 0, 0)),
             ("tube", (0, -0.06, -0.23), (0, -0.06, -0.45), 0.025, 0.025, None, "DarkPlastic", 8)]
    for x in (-0.1, 0.0, 0.1):
        parts.append(("box", (x, -0.122, 0.17), (0.035, 0.003, 0.09), None, "DarkPlastic", (0, 30, 0)))
    return [box, red, yellow, d], parts


def pills_parts():
    # A small bottle of eye pills standing on its origin: amber plastic, a ribbed cap, a foot ring.
    # One material (the bottle is picked up and moves: each material would cost a draw call
    # wherever it is in view); its shape says what it is.
    amber = material("PillAmber", (0.55, 0.25, 0.05), roughness=0.2)
    return [amber], [
        ("tube", (0, 0, 0), (0, 0, 0.09), 0.03, 0.03, None, "PillAmber", 14),
        ("tube", (0, 0, 0.09), (0, 0, 0.1), 0.03, 0.022, None, "PillAmber", 14),
        ("tube", (0, 0, 0.1), (0, 0, 0.125), 0.026, 0.026, None, "PillAmber", 14),
        ("tube", (0, 0, 0.0), (0, 0, 0.006), 0.032, 0.032, None, "PillAmber", 14),
    ]


def stack_parts():
    # A folder with a loose stack of papers on it, 0.03 high round its centre.
    cover = material("Cardboard", (0.45, 0.33, 0.2))
    pa, i = paper(), ink()
    parts = [("box", (0, 0, -0.012), (0.25, 0.32, 0.006), None, "Cardboard")]
    for k, turn in enumerate((0, 4, -3, 7, -6)):
        parts.append(("box", (0.004 * k, -0.003 * k, -0.007 + 0.0045 * k), (0.21, 0.297, 0.003), None, "Paper", (0, 0, turn)))
    for k in range(5):
        parts.append(("box", (-0.02 + 0.0 * k, 0.1 - 0.035 * k, 0.0145), (0.15 - 0.02 * (k % 2), 0.006, 0.001), None, "DarkPlastic", (0, 0, -6)))
    return [cover, pa, i], parts


def card_parts():
    # A picture paper: a sheet 0.3 x 0.4 round its centre, 0.01 thick, and a photograph on its
    # top face near the front edge (the quad a ModelRenderer's sprite goes on; material "Photo").
    pa = paper()
    photo = material("Photo", (1.0, 1.0, 1.0), roughness=0.5)
    parts = [("box", (0, 0, 0), (0.3, 0.4, 0.01), None, "Paper")]
    # The photo, 0.24 x 0.18, its top edge toward -Y (the card's front, away from the reader).
    x0, x1, y0, y1, z = -0.12, 0.12, -0.15, 0.03, 0.0052
    parts.append(("uvquad", [(x1, y1, z), (x0, y1, z), (x0, y0, z), (x1, y0, z)], "Photo"))
    return [pa, photo], parts


# Clutter, standing on z = 0 (props of a level plan).

def papers_parts():
    # Sheets spilled over the floor, one material (a room's spills cost one draw call).
    pa = paper()
    parts = []
    for k, (x, y, t) in enumerate(((-0.3, -0.1, 10), (-0.05, 0.15, -35), (0.1, -0.2, 60),
                                   (-0.35, 0.22, 80), (0.35, -0.15, -15), (0.0, -0.05, 5))):
        parts.append(("box", (x, y, 0.002 + 0.0015 * k), (0.21, 0.297, 0.002), None, "Paper", (0, 0, t)))
    return [pa], parts


def fallen_chair_parts():
    # The chair of chair_parts() knocked over onto its side (turned 90 degrees about Y, then
    # lifted so it lies on the floor).
    mats, parts = chair_parts()
    out = []
    for kind, c, size, bone, mat in parts:
        x, y, z = c
        out.append((kind, (z - 0.55, y, 0.23 - x), size, bone, mat, (0, 90, 0)))
    return mats, out


def poster_parts(kind):
    # A poster on the wall, back at y = 0, its lower edge at z = 0 (the plan's height lifts it).
    pa, i = paper(), ink()
    if kind == "safety":
        # A staff safety notice: a yellow hazard band, a big pictogram block, lines of text.
        band = hazard()
        parts = [("box", (0, -0.005, 0.4), (0.6, 0.01, 0.8), None, "Paper"),
                 ("box", (0, -0.0105, 0.7), (0.56, 0.001, 0.12), None, "HazardYellow"),
                 ("box", (0, -0.0108, 0.7), (0.5, 0.001, 0.04), None, "DarkPlastic"),
                 ("box", (0, -0.0105, 0.43), (0.3, 0.001, 0.3), None, "DarkPlastic")]
        for k in range(5):
            parts.append(("box", (0, -0.0105, 0.22 - 0.035 * k), (0.46 - 0.06 * (k % 2), 0.001, 0.012), None, "DarkPlastic"))
        return [pa, i, band], parts
    if kind == "map":
        # The building's fire-escape plan: a pale sheet with the rooms as dark outlines.
        parts = [("box", (0, -0.005, 0.3), (0.7, 0.01, 0.6), None, "Paper")]
        for x, z, w, h in ((-0.2, 0.4, 0.2, 0.18), (0.05, 0.4, 0.22, 0.18), (0.22, 0.38, 0.1, 0.22),
                           (-0.2, 0.15, 0.2, 0.16), (0.1, 0.15, 0.3, 0.16)):
            for dx, dz, ww, hh in ((0, h / 2, w, 0.008), (0, -h / 2, w, 0.008), (-w / 2, 0, 0.008, h), (w / 2, 0, 0.008, h)):
                parts.append(("box", (x + dx, -0.0105, z + dz), (ww, 0.001, hh), None, "DarkPlastic"))
        parts.append(("box", (0.0, -0.011, 0.27), (0.6, 0.001, 0.02), None, "DarkPlastic"))
        # "You are here": a black dot (the room's inks in one material keep it one draw call).
        parts.append(("tube", (-0.15, -0.0105, 0.13), (-0.15, -0.013, 0.13), 0.02, 0.02, None, "DarkPlastic", 10))
        return [pa, i], parts
    # "menu": the kitchen's notice of whose turn it is to wash up, a rota grid.
    parts = [("box", (0, -0.005, 0.3), (0.42, 0.01, 0.6), None, "Paper"),
             ("box", (0, -0.0105, 0.53), (0.34, 0.001, 0.05), None, "DarkPlastic")]
    for r in range(6):
        parts.append(("box", (0, -0.0105, 0.45 - r * 0.07), (0.36, 0.001, 0.005), None, "DarkPlastic"))
    for c in (-0.09, 0.05):
        parts.append(("box", (c, -0.0105, 0.27), (0.005, 0.001, 0.36), None, "DarkPlastic"))
    return [pa, i], parts


def calendar_parts():
    # The office's wall calendar, stopped on the month the building closed: a picture on top,
    # the month's grid below, one day ringed in red, the days before it crossed out.
    pa, i = paper(), ink()
    red = material("MarkRed", (0.6, 0.05, 0.04), roughness=0.5)
    pic = material("Cardboard", (0.45, 0.33, 0.2))
    parts = [("box", (0, -0.005, 0.3), (0.36, 0.01, 0.6), None, "Paper"),
             ("box", (0, -0.0105, 0.46), (0.32, 0.001, 0.22), None, "Cardboard"),
             ("box", (0, -0.0105, 0.325), (0.2, 0.001, 0.025), None, "MarkRed"),
             ("tube", (0, -0.01, 0.595), (0, -0.02, 0.595), 0.006, 0.006, None, "DarkPlastic", 6)]
    for r in range(5):
        for c in range(7):
            x, z = -0.15 + c * 0.05, 0.27 - r * 0.05
            day = r * 7 + c
            if day < 17:
                parts.append(("box", (x, -0.0105, z), (0.035, 0.001, 0.004), None, "DarkPlastic", (0, 45, 0)))
                parts.append(("box", (x, -0.0105, z), (0.035, 0.001, 0.004), None, "DarkPlastic", (0, -45, 0)))
            elif day == 17:
                for a in range(0, 360, 45):
                    ax, az = 0.022 * math.cos(math.radians(a)), 0.022 * math.sin(math.radians(a))
                    parts.append(("box", (x + ax, -0.011, z + az), (0.004, 0.001, 0.018), None, "MarkRed", (0, -a, 0)))
            else:
                parts.append(("box", (x, -0.0105, z), (0.012, 0.001, 0.012), None, "DarkPlastic"))
    return [pa, i, red, pic], parts


def voltage_sign_parts():
    # A yellow danger plate with a black lightning bolt, for the generator room's walls.
    yellow = hazard()
    i = ink()
    parts = [("box", (0, -0.005, 0.2), (0.34, 0.01, 0.4), None, "HazardYellow"),
             ("box", (0, -0.0105, 0.36), (0.3, 0.001, 0.04), None, "DarkPlastic"),
             ("box", (0.02, -0.0105, 0.24), (0.04, 0.001, 0.13), None, "DarkPlastic", (0, -25, 0)),
             ("box", (-0.005, -0.0105, 0.18), (0.09, 0.001, 0.03), None, "DarkPlastic", (0, 15, 0)),
             ("box", (-0.03, -0.0105, 0.11), (0.04, 0.001, 0.13), None, "DarkPlastic", (0, -25, 0))]
    for k in range(3):
        parts.append(("box", (0, -0.0105, 0.045 - k * 0.0), (0.26, 0.001, 0.01), None, "DarkPlastic"))
    return [yellow, i], parts


def wall_cables_parts():
    # Cables from the generator up the wall to a junction box, 1.2 wide, stapled to the wall.
    rubber = dark()
    yellow = hazard()
    box = material("CabinetMetal", (0.3, 0.33, 0.31), roughness=0.4)
    parts = [("box", (0.35, -0.06, 1.7), (0.36, 0.12, 0.4), None, "CabinetMetal"),
             ("box", (0.35, -0.121, 1.82), (0.2, 0.002, 0.06), None, "HazardYellow")]
    for k, (x, mat) in enumerate(((0.25, "DarkPlastic"), (0.32, "DarkPlastic"), (0.4, "HazardYellow"), (0.46, "DarkPlastic"))):
        y = -0.02 - 0.012 * (k % 2)
        parts.append(("tube", (x, y, 1.5), (x, y, 0.08), 0.012, 0.012, None, mat, 6))
        # Along the floor's edge toward the generator, then bending out.
        parts.append(("tube", (x, y, 0.08), (x - 0.1, y - 0.05, 0.015), 0.012, 0.012, None, mat, 6))
        parts.append(("tube", (x - 0.1, y - 0.05, 0.015), (-0.6, y - 0.06 - 0.02 * k, 0.015), 0.012, 0.012, None, mat, 6))
    for z in (0.4, 0.8, 1.2):
        parts.append(("box", (0.355, -0.035, z), (0.26, 0.01, 0.02), None, "CabinetMetal"))
    return [rubber, yellow, box], parts


def cable_coil_parts():
    # A coil of heavy cable on the floor, its end trailing off.
    rubber = dark()
    yellow = hazard()
    parts = []
    for ring in range(3):
        r, z = 0.22 - 0.035 * ring, 0.015 + 0.025 * ring
        n = 14
        for k in range(n):
            a0, a1 = 2 * math.pi * k / n, 2 * math.pi * (k + 1) / n
            parts.append(("tube", (r * math.cos(a0), r * math.sin(a0), z), (r * math.cos(a1), r * math.sin(a1), z),
                          0.014, 0.014, None, "DarkPlastic", 6))
    parts.append(("tube", (0.22, 0, 0.015), (0.5, -0.25, 0.015), 0.014, 0.014, None, "DarkPlastic", 6))
    parts.append(("box", (0.52, -0.26, 0.03), (0.08, 0.05, 0.05), None, "HazardYellow", (0, 0, -40)))
    return [rubber, yellow], parts


def bucket_parts():
    # A galvanised mop bucket with its mop.
    m, w = metal(), wood()
    return [m, w], [("tube", (0, 0, 0), (0, 0, 0.3), 0.14, 0.17, None, "Metal", 12),
                       ("tube", (0.05, 0.0, 0.1), (0.2, 0.05, 1.1), 0.012, 0.012, None, "Wood", 6)]


def radio_parts():
    # A mains radio, 0.4 wide, 0.3 high and 0.2 deep round its centre: a wooden case, a cloth
    # speaker grille, a dial and two knobs on the front (-Y), an aerial.
    # (The furniture's and the papers' materials: drawn with them when the radio stands still.)
    case, cloth, dial = wood(), material("Fabric", (0.13, 0.14, 0.17), roughness=0.9), paper()
    d, m = dark(), metal()
    parts = [("box", (0, 0, 0), (0.4, 0.2, 0.3), None, "Wood"),
             ("box", (-0.07, -0.101, 0.0), (0.2, 0.002, 0.2), None, "Fabric"),
             ("box", (0.12, -0.101, 0.06), (0.1, 0.002, 0.05), None, "Paper"),
             ("tube", (0.09, -0.1, -0.06), (0.09, -0.12, -0.06), 0.02, 0.018, None, "DarkPlastic", 10),
             ("tube", (0.15, -0.1, -0.06), (0.15, -0.12, -0.06), 0.02, 0.018, None, "DarkPlastic", 10),
             ("tube", (0.15, 0.05, 0.15), (0.05, 0.08, 0.45), 0.004, 0.003, None, "Metal", 5)]
    for k in range(4):
        parts.append(("box", (-0.07, -0.1025, 0.075 - 0.05 * k), (0.19, 0.002, 0.006), None, "Wood"))
    return [case, cloth, dial, d, m], parts


def kettle_parts():
    # A steel kettle, 0.2 high round its centre: a tapered body, a lid and knob, a spout and a
    # handle over the top.
    steel = metal()
    d = dark()
    return [steel, d], [
        ("tube", (0, 0, -0.1), (0, 0, 0.04), 0.1, 0.075, None, "Metal", 14),
        ("tube", (0, 0, 0.04), (0, 0, 0.055), 0.06, 0.05, None, "Metal", 14),
        ("tube", (0, 0, 0.055), (0, 0, 0.07), 0.015, 0.012, None, "DarkPlastic", 8),
        ("tube", (0, -0.07, -0.06), (0, -0.15, 0.02), 0.02, 0.01, None, "Metal", 8),
        ("tube", (0, 0.06, 0.02), (0, 0.04, 0.1), 0.012, 0.012, None, "DarkPlastic", 6),
        ("tube", (0, 0.04, 0.1), (0, -0.04, 0.1), 0.012, 0.012, None, "DarkPlastic", 6),
        ("tube", (0, -0.04, 0.1), (0, -0.05, 0.04), 0.012, 0.012, None, "DarkPlastic", 6),
    ]


def wall_cabinet_parts():
    # The generator room's medicine cabinet on the wall: an open steel box 0.9 wide, 1.2 high
    # round its centre, reaching from its back (0.15 behind the centre) to 0.35 in front, with a
    # shelf the eye pills stand on (0.1 below the centre) and a red cross on the back.
    m = material("CabinetMetal", (0.3, 0.33, 0.31), roughness=0.4)
    inside = material("Enamel", (0.7, 0.7, 0.66), roughness=0.35)
    red = material("MarkRed", (0.6, 0.05, 0.04), roughness=0.5)
    depth, back, front = 0.5, 0.15, -0.35  # Blender y: the front toward -Y
    mid = (back + front) / 2
    parts = [("box", (0, back - 0.01, 0), (0.9, 0.02, 1.2), None, "CabinetMetal"),
             ("box", (0, back - 0.021, 0), (0.84, 0.002, 1.14), None, "Enamel"),
             ("box", (-0.435, mid, 0), (0.03, depth, 1.2), None, "CabinetMetal"),
             ("box", (0.435, mid, 0), (0.03, depth, 1.2), None, "CabinetMetal"),
             ("box", (0, mid, 0.585), (0.9, depth, 0.03), None, "CabinetMetal"),
             ("box", (0, mid, -0.585), (0.9, depth, 0.03), None, "CabinetMetal"),
             ("box", (0, mid, -0.11), (0.84, depth - 0.02, 0.02), None, "Enamel"),
             ("box", (0, mid, 0.25), (0.84, depth - 0.02, 0.02), None, "Enamel"),
             ("box", (0, back - 0.023, 0.42), (0.16, 0.002, 0.05), None, "MarkRed"),
             ("box", (0, back - 0.023, 0.42), (0.05, 0.002, 0.16), None, "MarkRed")]
    return [m, inside, red], parts


def cabinet_door_parts():
    # The cabinet's locked door, 0.86 x 1.16 x 0.02 round its centre: a handle and a keyhole
    # plate on its front (-Y), a red cross.
    m = material("CabinetMetal", (0.3, 0.33, 0.31), roughness=0.4)
    red = material("MarkRed", (0.6, 0.05, 0.04), roughness=0.5)
    steel, hole = metal(), dark()
    return [m, red, steel, hole], [
        ("box", (0, 0, 0), (0.86, 0.02, 1.16), None, "CabinetMetal"),
        ("box", (0, -0.011, 0.3), (0.24, 0.002, 0.07), None, "MarkRed"),
        ("box", (0, -0.011, 0.3), (0.07, 0.002, 0.24), None, "MarkRed"),
        ("box", (-0.33, -0.03, 0.0), (0.025, 0.02, 0.18), None, "Metal"),
        ("box", (-0.33, -0.012, 0.14), (0.05, 0.004, 0.07), None, "Metal"),
        ("box", (-0.33, -0.015, 0.145), (0.008, 0.003, 0.025), None, "DarkPlastic"),
    ]


def plain_box_parts():
    # A cardboard box of the same size as the furniture's Box, its flaps folded in rather than
    # taped (one material: boxes added about the rooms batch with the shelves' cardboard).
    c = material("Cardboard", (0.45, 0.33, 0.2))
    return [c], [("box", (0, 0, 0.18), (0.55, 0.4, 0.36), None, "Cardboard"),
                 ("box", (0, -0.1, 0.362), (0.5, 0.16, 0.006), None, "Cardboard", (4, 0, 0)),
                 ("box", (0, 0.1, 0.362), (0.5, 0.16, 0.006), None, "Cardboard", (-4, 0, 0))]


PROPS = [
    ("Tin", tin_parts), ("Vase", vase_parts),
    ("StandTall", lambda: stand_parts(1.0)), ("StandLow", lambda: stand_parts(0.7)),
    ("Key", lambda: key_parts(0.14, True)), ("SmallKey", lambda: key_parts(0.09, False)),
    ("PowerSwitch", switch_parts), ("PillBottle", pills_parts), ("PaperStack", stack_parts),
    ("Papers", papers_parts), ("ChairFallen", fallen_chair_parts),
    ("PosterSafety", lambda: poster_parts("safety")), ("PosterMap", lambda: poster_parts("map")),
    ("PosterRota", lambda: poster_parts("menu")), ("Calendar", calendar_parts),
    ("SignVoltage", voltage_sign_parts), ("WallCables", wall_cables_parts), ("CableCoil", cable_coil_parts),
    ("Bucket", bucket_parts), ("Radio", radio_parts), ("Kettle", kettle_parts),
    ("WallCabinet", wall_cabinet_parts), ("CabinetDoor", cabinet_door_parts), ("BoxPlain", plain_box_parts),
]


folder_global = out_folder()


def main():
    os.makedirs(folder_global, exist_ok=True)
    for look in LOOKS:
        make_enemy(look, folder_global)
    make_player_body(folder_global)
    make_prop("Torch", torch_parts)
    make_prop("Folder", folder_parts)
    for name, parts in FURNITURE:
        make_prop(name, parts)
    for name, parts in PROPS:
        make_prop(name, parts)
    make_textured_prop("PictureCard", card_parts)
    print("make_models: wrote", ", ".join(sorted(os.listdir(folder_global))), "to", folder_global)


main()
