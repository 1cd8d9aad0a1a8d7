#version 330 core
// Vertex stage of skinned meshes: the same outputs as surface.vert (world-space position,
// normal and uv), after blending the vertex by up to four joints of its skin.
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 2) in vec2 a_Uv;
layout(location = 5) in uvec4 a_Joints;
layout(location = 6) in vec4 a_Weights;

uniform mat4 u_Model;
uniform mat3 u_NormalMatrix;
// The view (binding 0, "View"), filled once per view: the camera's, or the flashlight's in the
// shadow pass.
layout(std140) uniform View {
    mat4 u_ViewProj;
};
// Model space of the item: joint = node's posed transform * inverse bind matrix.
uniform mat4 u_Joints[64];

out vec3 v_WorldPos;
out vec3 v_Normal;
out vec2 v_Uv;
// The depth pre-pass and the lit pass place every vertex exactly alike.
invariant gl_Position;

void main()
{
    mat4 skin = a_Weights.x * u_Joints[a_Joints.x] + a_Weights.y * u_Joints[a_Joints.y] +
                a_Weights.z * u_Joints[a_Joints.z] + a_Weights.w * u_Joints[a_Joints.w];
    vec4 world = u_Model * (skin * vec4(a_Position, 1.0));
    v_WorldPos = world.xyz;
    v_Normal = u_NormalMatrix * (mat3(skin) * a_Normal);
    v_Uv = a_Uv;
    gl_Position = u_ViewProj * world;
}
