#version 330 core
// Shared vertex stage of the post passes: one triangle covering the viewport, no attributes.
out vec2 v_Uv;

void main()
{
    // gl_VertexID 0, 1, 2 -> (0,0), (2,0), (0,2): the triangle's inside covers uv 0..1.
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_Uv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
