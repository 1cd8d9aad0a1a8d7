#version 330 core
// Colour times texture (white for plain rectangles, glyph coverage in alpha for text), with the
// radial fill cut: the pie from 12 o'clock clockwise covering `amount` of the turn is kept.
in vec2 v_Uv;
in vec4 v_Colour;
in vec4 v_Fill;

uniform sampler2D _MainTex;

out vec4 o_Colour;

void main()
{
    if (v_Fill.x > 0.5) {
        vec2 d = v_Fill.zw - vec2(0.5);
        float turn = atan(d.x, d.y) / 6.28318530718; // 0 at 12 o'clock, +0.25 at 3 o'clock
        if (turn < 0.0) turn += 1.0;
        if (turn > v_Fill.y) discard;
    }
    o_Colour = v_Colour * texture(_MainTex, v_Uv);
}
