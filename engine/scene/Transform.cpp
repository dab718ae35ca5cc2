/*
 * Placement is stored as local values, and world values are derived from them on demand by going
 * up the parent chain. World setters convert their argument into the parent's space, store the
 * local result and end in MarkDirty. MarkDirty stamps the node and its subtree from one shared
 * counter, and a matrix is rebuilt when its cached stamp differs, so a write to a placement field
 * or the parent link must be followed by that call. Reparenting and reordering also report to
 * World, which handles root lists, object order and active state.
 */
#include "engine/scene/Transform.h"

#include <algorithm>
#include <atomic>

#include "engine/base/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace nw {

namespace {
uint64_t gTransformVersion = 1;
}

// Descendants are stamped before this node's hook runs, so OnTransformChanged never reads a child
// matrix left over from the old placement. One setter call therefore costs a visit to the whole
// subtree.
void Transform::MarkDirty() {
    localVersion_ = ++gTransformVersion;
    version_ = localVersion_;
    for (Transform* c : children_) c->MarkDirty();
    OnTransformChanged();
}

uint64_t Transform::version() const { return version_; }
uint64_t Transform::globalVersion() { return gTransformVersion; }

void Transform::SetLocalPosition(Vector3 p) {
    localPosition_ = p;
    MarkDirty();
}
void Transform::SetLocalRotation(Quaternion q) {
    localRotation_ = Quaternion::Normalize(q);
    MarkDirty();
}
void Transform::SetLocalScale(Vector3 s) {
    localScale_ = s;
    MarkDirty();
}

// version_ starts at 1 and cachedVersion_ at 0, so the first call computes. Comparing only this
// node's stamp is enough, because a MarkDirty on an ancestor restamps this node as well.
Matrix4x4 Transform::localToWorldMatrix() const {
    if (cachedVersion_ != version_) {
        const Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
        cachedMatrix_ = parent_ ? parent_->localToWorldMatrix() * local : local;
        cachedVersion_ = version_;
    }
    return cachedMatrix_;
}

Vector3 Transform::position() const {
    if (!parent_) return localPosition_;
    return parent_->localToWorldMatrix().MultiplyPoint3x4(localPosition_);
}
void Transform::SetPosition(Vector3 p) {
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}
// Multiplies each ancestor's local rotation on the left, so scale in the chain has no influence.
// Nothing is cached here, and the cost grows with depth.
Quaternion Transform::rotation() const {
    Quaternion q = localRotation_;
    for (const Transform* t = parent_; t; t = t->parent_) q = t->localRotation_ * q;
    return q;
}
void Transform::SetRotation(Quaternion q) {
    SetLocalRotation(parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q);
}
// Both values are converted against the parent and then share one MarkDirty; calling the two
// setters would walk the subtree twice.
void Transform::SetPositionAndRotation(Vector3 p, Quaternion q) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    localRotation_ = Quaternion::Normalize(parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q);
    MarkDirty();
}
// A per-axis product that ignores rotation between levels: local (3, 1, 1) under a parent scaled
// (2, 1, 1) gives (6, 1, 1) even when the child is turned.
Vector3 Transform::lossyScale() const {
    Vector3 s = localScale_;
    for (const Transform* t = parent_; t; t = t->parent_) s = Vector3::Scale(s, t->localScale_);
    return s;
}

Vector3 Transform::TransformPoint(Vector3 p) const { return localToWorldMatrix().MultiplyPoint3x4(p); }
Vector3 Transform::InverseTransformPoint(Vector3 p) const { return worldToLocalMatrix().MultiplyPoint3x4(p); }
Vector3 Transform::TransformVector(Vector3 v) const { return localToWorldMatrix().MultiplyVector(v); }

void Transform::Translate(Vector3 delta, Space relativeTo) {
    SetPosition(position() + (relativeTo == Space::Self ? TransformDirection(delta) : delta));
}
void Transform::Rotate(Vector3 eulers, Space relativeTo) {
    const Quaternion r = Quaternion::Euler(eulers);
    // A Self turn goes on the right of the local rotation and so uses the node's own axes. A World
    // turn goes on the left of the world rotation, and SetRotation converts the result back to
    // local.
    if (relativeTo == Space::Self)
        SetLocalRotation(localRotation_ * r);
    else
        SetRotation(r * rotation());
}
void Transform::RotateAround(Vector3 point, Vector3 axis, float degrees) {
    const Quaternion q = Quaternion::AngleAxis(degrees, axis);
    // The offset from the pivot and the orientation get the same turn: a node at (1, 0, 0) turned
    // 180 degrees about the y axis through the origin ends at (-1, 0, 0).
    SetPositionAndRotation(point + q * (position() - point), q * rotation());
}
void Transform::LookAt(Vector3 worldPosition, Vector3 worldUp) {
    const Vector3 dir = worldPosition - position();
    // Within 1e-6 units of the target there is no usable direction, so the current rotation stays.
    if (dir.sqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(dir, worldUp));
}
void Transform::LookAt(const Transform* target, Vector3 worldUp) {
    if (target) LookAt(target->position(), worldUp);
}

Transform* Transform::root() const {
    const Transform* t = this;
    while (t->parent_) t = t->parent_;
    return const_cast<Transform*>(t);
}
Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) {
        Log::Error("Transform.GetChild: index " + std::to_string(index) + " out of range on " + GetName());
        return nullptr;
    }
    return children_[static_cast<size_t>(index)];
}
Transform* Transform::Find(std::string_view path) const {
    const Transform* t = this;
    // "Arm/Hand" first matches "Arm", drops four characters, then matches "Hand" among that node's
    // direct children. The first child with a matching name is taken without backtracking, and an
    // empty path gives null.
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : t->children_)
            if (c->gameObject()->name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        t = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return t == this ? nullptr : const_cast<Transform*>(t);
}
bool Transform::IsChildOf(const Transform* other) const {
    // The walk starts at this node, so a transform counts as a child of itself; SetParent relies
    // on that to refuse a node as its own parent.
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

int Transform::GetSiblingIndex() const {
    if (parent_) {
        auto& v = parent_->children_;
        return static_cast<int>(std::find(v.begin(), v.end(), this) - v.begin());
    }
    if (Scene* s = gameObject()->scene()) {
        auto& v = s->rootObjects();
        return static_cast<int>(std::find(v.begin(), v.end(), gameObject()) - v.begin());
    }
    return 0;
}
void Transform::SetSiblingIndex(int index) {
    if (parent_) {
        auto& v = parent_->children_;
        v.erase(std::find(v.begin(), v.end(), this));
        // The index counts positions after removal: with three siblings two remain, so the huge
        // value from SetAsLastSibling becomes 2, the end.
        index = std::clamp(index, 0, static_cast<int>(v.size()));
        v.insert(v.begin() + index, this);
        World::NoteHierarchyChanged();
    } else if (gameObject()->scene()) {
        World::Current().AttachRoot(gameObject(), gameObject()->scene(), index);
    }
}
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }
void Transform::SetAsFirstSibling() { SetSiblingIndex(0); }

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    if (newParent && newParent->IsChildOf(this)) {
        Log::Error("Transform.SetParent: cannot parent " + GetName() + " under its own child " + newParent->GetName());
        return;
    }
    // World values must be read while the old parent link is in place, since they are derived
    // through it.
    const Vector3 worldPos = position();
    const Quaternion worldRot = rotation();
    const Vector3 worldScale = lossyScale();
    GameObject* go = gameObject();
    const bool wasActive = go->activeInHierarchy();
    World& world = World::Current();
    if (parent_) {
        auto& v = parent_->children_;
        v.erase(std::find(v.begin(), v.end(), this));
    } else {
        world.DetachRoot(go);
    }
    parent_ = newParent;
    World::NoteHierarchyChanged();
    if (newParent) {
        newParent->children_.push_back(this);
        if (go->scene() != newParent->gameObject()->scene()) {
            Scene* target = newParent->gameObject()->scene();
            go->VisitHierarchy(true, [&](const GameObject* g) {
                const_cast<GameObject*>(g)->scene_ = target;
                return true;
            });
        }
    } else {
        world.AttachRoot(go, go->scene() ? go->scene() : world.activeScene());
    }
    if (worldPositionStays) {
        localPosition_ = parent_ ? parent_->InverseTransformPoint(worldPos) : worldPos;
        localRotation_ = parent_ ? Quaternion::Normalize(Quaternion::Inverse(parent_->rotation()) * worldRot) : worldRot;
        const Vector3 ps = parent_ ? parent_->lossyScale() : Vector3::one();
        // Divides the old world scale by the new parent's: 6 under a parent scaled 2 becomes 3. A
        // parent axis of zero gives 0 instead of a division by zero.
        localScale_ = {ps.x != 0 ? worldScale.x / ps.x : 0, ps.y != 0 ? worldScale.y / ps.y : 0,
                       ps.z != 0 ? worldScale.z / ps.z : 0};
    }
    MarkDirty();
    // Comes last because it can run activation hooks, which then see the finished links and
    // placement.
    world.OnParentChanged(go, wasActive);
}

// Each SetParent call removes the child from children_, which is what ends the loop. World
// placement is kept through the default argument.
void Transform::DetachChildren() {
    while (!children_.empty()) children_.back()->SetParent(nullptr);
}

void Transform::CopyPlacementFrom(const Transform& other) {
    localPosition_ = other.localPosition_;
    localRotation_ = other.localRotation_;
    localScale_ = other.localScale_;
    MarkDirty();
}

}  // namespace nw
