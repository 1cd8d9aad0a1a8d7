#version 330 core
// Colour times texture, no lighting (markers, debug shapes, things that glow in the dark).
in vec3 v_WorldPos;
in vec3 v_Normal;
in vec2 v_Uv;

uniform vec4 _Color = vec4(1.0);
uniform vec4 _MainTex_ST = vec4(1.0, 1.0, 0.0, 0.0);
uniform sampler2D _MainTex;

out vec4 o_Colour;

void main() { o_Colour = _Color * texture(_MainTex, v_Uv * _MainTex_ST.xy + _MainTex_ST.zw); }
