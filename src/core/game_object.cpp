/*
 * Keeps each transform's local and world values consistent through a parent-child tree.
 * UpdateWorldMatrix works from the top down: a root is built from its world values, a child from
 * its local values and its parent's finished world values. The rotation setters change only angles
 * and quaternions, so the matrices and axes stay old until UpdateWorldMatrix runs. Links are plain
 * pointers that own nothing, and the destructor cuts them in both directions.
 */
#include "core/game_object.h"

namespace {

Math::Vector4 Add(const Math::Vector4& a, const Math::Vector4& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}

Math::Vector4 MultiplyEach(const Math::Vector4& a, const Math::Vector4& b)
{
    return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
}

Math::Vector4 Column(const Math::Matrix4& m, int j)
{
    return {m.m[0][j], m.m[1][j], m.m[2][j], 0.0f};
}

}  // namespace

Transform::~Transform()
{
    if (m_parent != nullptr) {
        m_parent->RemoveChild(this);
    }
    // Children outlive this transform as roots; a parent pointer left behind would dangle.
    for (Transform* child : m_children) {
        child->m_parent = nullptr;
    }
}

Math::Matrix4 Transform::Compose(const Math::Vector4& position, const Math::Quaternion& rotation,
                                 const Math::Vector4& euler, const Math::Vector4& scale) const
{
    using namespace Math;
    Matrix4 r;
    if (m_useQuaternion != 0) {
        QuaternionToMatrix(r, rotation);
    } else {
        const Matrix4 axes[3] = {RotationX(euler.x), RotationY(euler.y), RotationZ(euler.z)};
        // The first axis in m_eulerOrder ends up rightmost: the default order 0, 1, 2 gives Z * Y
        // * X.
        r = axes[m_eulerOrder[2]] * axes[m_eulerOrder[1]] * axes[m_eulerOrder[0]];
    }
    return Translation(position) * r * Scaling(scale);
}

void Transform::UpdateWorldMatrix()
{
    using namespace Math;
    // With a parent, the world values are overwritten here, so a child has to be moved through its
    // local fields. Without one, the local position, rotation and scale are not read.
    if (m_parent != nullptr) {
        const Transform& p = *m_parent;
        m_localMatrix = Compose(m_localPosition, m_localRotation, m_localEuler, m_localScale);
        // Position and matrix can disagree: under an unrotated parent at x = 10 with scale 2, a
        // child at local x = 1 gets m_worldPosition.x = 11, while its matrix places it at 12.
        m_worldPosition = Add(p.m_worldPosition, m_localPosition);
        // Adding two positions whose w is 1 gives 2, so w is set back.
        m_worldPosition.w = 1.0f;
        if (m_useQuaternion != 0) {
            m_worldRotation = QuaternionMultiply(p.m_worldRotation, m_localRotation);
            QuaternionToEuler(m_worldRotation, m_worldEuler);
        } else {
            m_worldEuler = Add(m_localEuler, p.m_worldEuler);
            EulerToQuaternion(m_worldRotation, m_worldEuler);
        }
        m_worldScale = MultiplyEach(p.m_worldScale, m_localScale);
        m_worldMatrix = p.m_worldMatrix * m_localMatrix;
    } else {
        m_worldMatrix = Compose(m_worldPosition, m_worldRotation, m_worldEuler, m_worldScale);
        m_localMatrix = m_worldMatrix;
    }
    // Taken from the full matrix, so these axes carry its scale and are not unit length when the
    // scale is not 1.
    m_right = Column(m_worldMatrix, 0);
    m_up = Column(m_worldMatrix, 1);
    m_forward = Column(m_worldMatrix, 2);
    // Last, because each child reads the world values and matrix just written here.
    for (Transform* child : m_children) {
        child->UpdateWorldMatrix();
    }
}

void Transform::DeriveLocalRotation()
{
    if (m_parent == nullptr) {
        m_localEuler = m_worldEuler;
        m_localRotation = m_worldRotation;
        return;
    }
    const Transform& p = *m_parent;
    // For a unit quaternion the conjugate is the inverse, so this removes the parent's rotation
    // from the world one.
    m_localRotation = Math::QuaternionMultiply(Math::QuaternionConjugate(p.m_worldRotation), m_worldRotation);
    m_worldRotation = Math::QuaternionMultiply(p.m_worldRotation, m_localRotation);
    Math::QuaternionToEuler(m_worldRotation, m_worldEuler);
    Math::QuaternionToEuler(m_localRotation, m_localEuler);
}

void Transform::SetWorldRotation(const Math::Vector4& euler)
{
    m_worldEuler = euler;
    Math::EulerToQuaternion(m_worldRotation, euler);
    DeriveLocalRotation();
}

void Transform::SetWorldRotationQuat(const Math::Quaternion& q)
{
    m_worldRotation = q;
    Math::QuaternionToEuler(q, m_worldEuler);
    DeriveLocalRotation();
}

void Transform::AddChild(Transform* pChild)
{
    // Leaving the old parent first keeps a child in one list, and adding it again to the same
    // parent cannot duplicate it.
    if (pChild->m_parent != nullptr) {
        pChild->m_parent->RemoveChild(pChild);
    }
    pChild->m_parent = this;
    m_children.push_front(pChild);
}

void Transform::RemoveChild(Transform* pChild)
{
    m_children.remove(pChild);
    // A transform that belongs to another parent keeps that link.
    if (pChild->m_parent == this) {
        pChild->m_parent = nullptr;
    }
}

CGameObject::CGameObject()
{
    m_transform.UpdateWorldMatrix();
}

const Math::Vector4* CGameObject::GetVelocity() const
{
    static const Math::Vector4 kZero = Math::kVecZero;
    return &kZero;
}
