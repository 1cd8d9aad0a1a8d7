#version 330 core
// User interface quads in pixels (origin bottom-left).
layout(location = 0) in vec2 a_Position;
layout(location = 2) in vec2 a_Uv;
layout(location = 3) in vec4 a_Colour;
layout(location = 4) in vec4 a_Fill; // x: 1 = radial fill, y: amount 0..1, zw: 0..1 inside the rect

uniform mat4 u_Proj;

out vec2 v_Uv;
out vec4 v_Colour;
out vec4 v_Fill;

void main()
{
    v_Uv = a_Uv;
    v_Colour = a_Colour;
    v_Fill = a_Fill;
    gl_Position = u_Proj * vec4(a_Position, 0.0, 1.0);
}
