#version 330 core
// The default post pass: the camera's image on its way to the screen, through the player's
// brightness curve (_Brightness 1 leaves it as it is; the renderer always sets it).
in vec2 v_Uv;
uniform sampler2D _MainTex;
uniform float _Brightness;
out vec4 o_Colour;

void main()
{
    vec3 c = texture(_MainTex, v_Uv).rgb;
#ifndef STRAIGHT
    // Compiled with STRAIGHT, the plain copy the renderer uses while the curve is 1 (a software
    // rasterizer would pay for the pow on every pixel, branch or not).
    if (_Brightness != 1.0) c = pow(max(c, vec3(0.0)), vec3(1.0 / max(_Brightness, 0.1)));
#endif
    o_Colour = vec4(c, 1.0);
}
