#pragma once
// Hand-built levels for navigation tests and the agents benchmark: boxes turned into triangles,
// as static colliders would hand them over.
#include <cmath>
#include <string>
#include <vector>

#include "engine/base/Math.h"

namespace nw::navtest {

struct Geometry {
    std::vector<Vector3> vertices;
    std::vector<int> indices;

    // An axis-aligned box, twelve triangles (counter-clockwise seen from outside, right-handed).
    void AddBox(Vector3 center, Vector3 size) {
        const Vector3 h = size * 0.5f;
        const int base = static_cast<int>(vertices.size());
        for (int i = 0; i < 8; ++i)
            vertices.push_back({center.x + ((i & 1) ? h.x : -h.x), center.y + ((i & 2) ? h.y : -h.y),
                                center.z + ((i & 4) ? h.z : -h.z)});
        const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (auto& q : quads) {
            for (int k : {q[0], q[1], q[2], q[0], q[2], q[3]}) indices.push_back(base + k);
        }
    }
    // A slab whose top is at y = top.
    void AddFloor(float minX, float minZ, float maxX, float maxZ, float top = 0.0f) {
        AddBox({(minX + maxX) * 0.5f, top - 0.1f, (minZ + maxZ) * 0.5f}, {maxX - minX, 0.2f, maxZ - minZ});
    }
    // A 3 m high wall from (x0, z0) to (x1, z1) along one axis.
    void AddWall(float x0, float z0, float x1, float z1, float thickness = 0.2f) {
        const float sx = x1 - x0 != 0 ? std::abs(x1 - x0) : thickness;
        const float sz = z1 - z0 != 0 ? std::abs(z1 - z0) : thickness;
        AddBox({(x0 + x1) * 0.5f, 1.5f, (z0 + z1) * 0.5f}, {sx, 3.0f, sz});
    }
};

// A 20 x 20 m floor with a 10 m wall across the middle (x in [-5, 5], z in [-0.2, 0.2]).
inline Geometry FloorWithWall() {
    Geometry g;
    g.AddFloor(-10, -10, 10, 10);
    g.AddBox({0, 1.5f, 0}, {10, 3, 0.4f});
    return g;
}

// A corridor along x, `width` wide, `length` long, centred on the origin.
inline Geometry Corridor(float length, float width) {
    Geometry g;
    g.AddFloor(-length * 0.5f, -width * 0.5f - 0.5f, length * 0.5f, width * 0.5f + 0.5f);
    g.AddWall(-length * 0.5f, -width * 0.5f - 0.1f, length * 0.5f, -width * 0.5f - 0.1f);
    g.AddWall(-length * 0.5f, width * 0.5f + 0.1f, length * 0.5f, width * 0.5f + 0.1f);
    return g;
}

// A hospital floor: nx by nz rooms of `room` metres, walls 0.2 m thick with a `door` wide gap
// in the middle of every inner wall, closed all round.
inline Geometry Rooms(int nx, int nz, float room = 8.0f, float door = 1.6f) {
    Geometry g;
    const float w = nx * room, d = nz * room;
    g.AddFloor(0, 0, w, d);
    // Outer walls.
    g.AddWall(0, 0, w, 0);
    g.AddWall(0, d, w, d);
    g.AddWall(0, 0, 0, d);
    g.AddWall(w, 0, w, d);
    // Inner walls along z (between columns of rooms), a door in each room's stretch.
    for (int i = 1; i < nx; ++i)
        for (int j = 0; j < nz; ++j) {
            const float x = i * room, z0 = j * room, z1 = (j + 1) * room, mid = (z0 + z1) * 0.5f;
            g.AddWall(x, z0, x, mid - door * 0.5f);
            g.AddWall(x, mid + door * 0.5f, x, z1);
        }
    for (int j = 1; j < nz; ++j)
        for (int i = 0; i < nx; ++i) {
            const float z = j * room, x0 = i * room, x1 = (i + 1) * room, mid = (x0 + x1) * 0.5f;
            g.AddWall(x0, z, mid - door * 0.5f, z);
            g.AddWall(mid + door * 0.5f, z, x1, z);
        }
    return g;
}

// Centre of room (i, j) of a Rooms level.
inline Vector3 RoomCentre(int i, int j, float room = 8.0f) { return {(i + 0.5f) * room, 0, (j + 0.5f) * room}; }

}  // namespace nw::navtest
