#pragma once
// An engine object with a place in the 3-D world: a transform in a parent-child hierarchy.
//
// A child's world position is its parent's world position plus its local position, not rotated or scaled by the
// parent, while its world matrix is the parent's world matrix times its local matrix. Transforms carry no lock: the
// thread that owns the object writes them.

#include <forward_list>

#include "core/math_rotation.h"
#include "core/math_types.h"
#include "core/object.h"

struct Transform {
    Transform() = default;
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;
    ~Transform();

    // Recompute both matrices and the derived world values, then update every child, newest first.
    void UpdateWorldMatrix();
    void SetWorldRotation(const Math::Vector4& euler);
    void SetWorldRotationQuat(const Math::Quaternion& q);
    // Attach a child: it takes this transform as parent and goes to the front of the child list.
    void AddChild(Transform* pChild);
    // Detach a child that goes away before its parent; unknown children are ignored.
    void RemoveChild(Transform* pChild);

    unsigned char m_useQuaternion = 0;
    int m_eulerOrder[3] = {0, 1, 2};
    Math::Vector4 m_right = Math::kVecRight;
    Math::Vector4 m_up = Math::kVecUp;
    Math::Vector4 m_forward = Math::kVecForward;
    Math::Vector4 m_worldPosition{0.0f, 0.0f, 0.0f, 1.0f};
    Math::Vector4 m_localPosition{0.0f, 0.0f, 0.0f, 1.0f};
    Math::Vector4 m_worldScale = Math::kVecOne;
    Math::Vector4 m_localScale = Math::kVecOne;
    Math::Vector4 m_worldEuler = Math::kVecZero;
    Math::Vector4 m_localEuler = Math::kVecZero;
    Math::Quaternion m_worldRotation = Math::kQuatIdentity;
    Math::Quaternion m_localRotation = Math::kQuatIdentity;
    Math::Matrix4 m_localMatrix = Math::kMatIdentity;
    Math::Matrix4 m_worldMatrix = Math::kMatIdentity;
    Transform* m_parent = nullptr;
    std::forward_list<Transform*> m_children;

private:
    // With the world rotation just set, derive the local rotation against the parent's (or copy it without one).
    void DeriveLocalRotation();
    // T(position) * R * S with R from the quaternion or the Euler angles in m_eulerOrder.
    Math::Matrix4 Compose(const Math::Vector4& position, const Math::Quaternion& rotation, const Math::Vector4& euler,
                          const Math::Vector4& scale) const;
};

class CGameObject : public IObject {
public:
    CGameObject();
    ~CGameObject() override = default;

    // The object's velocity; the default is a shared zero vector.
    virtual const Math::Vector4* GetVelocity() const;

    void UpdateWorldMatrix() { m_transform.UpdateWorldMatrix(); }
    void SetWorldRotation(const Math::Vector4& euler) { m_transform.SetWorldRotation(euler); }
    void SetWorldRotationQuat(const Math::Quaternion& q) { m_transform.SetWorldRotationQuat(q); }

    Transform m_transform;
};
