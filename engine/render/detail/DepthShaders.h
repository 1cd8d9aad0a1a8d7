#pragma once
// Private to engine/render: the depth-only shaders (the flashlight's shadow map, a view's depth
// pre-pass) for plain and skinned meshes, and drawing one item's depth with them.
#include <algorithm>
#include <memory>

#include <glm/gtc/type_ptr.hpp>

#include "engine/render/Renderer.h"
#include "engine/render/detail/Gl.h"

namespace dr::detail {

struct DepthShaders {
    std::shared_ptr<Shader> plain, skinned;

    // A depth pass is only drawn with the real depth shader (its fallback would write colour).
    bool Usable() const { return plain && !plain->IsFallback(); }
    // The shader an item's depth is drawn with: a skinned item's pose through the skinned stage.
    const Shader& For(const DrawItem& item) const
    {
        const bool isSkinned = item.joints && item.jointCount > 0;
        return isSkinned && skinned && !skinned->IsFallback() ? *skinned : *plain;
    }
    // Draws an item's depth with `d` (bound): its model matrix and pose; `count` indices from
    // `first` (-1: all).
    static void Draw(const Shader& d, const DrawItem& item, int first = 0, int count = -1)
    {
        if (int loc = d.Location("u_Model"); loc >= 0) glUniformMatrix4fv(loc, 1, GL_FALSE, glm::value_ptr(item.model));
        if (item.joints && item.jointCount > 0)
            if (int loc = d.Location("u_Joints[0]"); loc >= 0)
                glUniformMatrix4fv(loc, std::min(item.jointCount, kMaxSkinJoints), GL_FALSE, glm::value_ptr(item.joints[0]));
        glBindVertexArray(item.mesh->VertexArray());
        glDrawElements(GL_TRIANGLES, count < 0 ? item.mesh->IndexCount() : count, GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(size_t(first) * sizeof(uint32_t)));
    }
};

} // namespace dr::detail
