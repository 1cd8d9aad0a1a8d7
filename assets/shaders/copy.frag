#version 330 core
// The default post pass: the camera's image as it is.
in vec2 v_Uv;
uniform sampler2D _MainTex;
out vec4 o_Colour;

void main() { o_Colour = vec4(texture(_MainTex, v_Uv).rgb, 1.0); }
