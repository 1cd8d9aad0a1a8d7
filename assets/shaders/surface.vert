#version 330 core
// Shared vertex stage of the surface shaders: world-space position, normal and uv for lighting.
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 2) in vec2 a_Uv;

uniform mat4 u_Model;
uniform mat3 u_NormalMatrix;
// The view (binding 0, "View"), filled once per view: the camera's, or the flashlight's in the
// shadow pass.
layout(std140) uniform View {
    mat4 u_ViewProj;
};

out vec3 v_WorldPos;
out vec3 v_Normal;
out vec2 v_Uv;
// The depth pre-pass and the lit pass place every vertex exactly alike.
invariant gl_Position;

void main()
{
    vec4 world = u_Model * vec4(a_Position, 1.0);
    v_WorldPos = world.xyz;
    v_Normal = u_NormalMatrix * a_Normal;
    v_Uv = a_Uv;
    gl_Position = u_ViewProj * world;
}
