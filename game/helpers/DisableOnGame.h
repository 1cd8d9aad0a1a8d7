#pragma once
// Hides its object's mesh as soon as the object is created (editor-only helpers, markers);
// the object and its other components stay active.
#include "engine/core/Component.h"

namespace dr {

class MeshRenderer;

class DisableOnGame : public Component {
public:
    MeshRenderer* m_meshRenderer = nullptr; // found on creation, on the same object

    void OnCreate() override;
};

} // namespace dr
