#version 330 core
// A monitor / camcorder look: dark horizontal lines rolling slowly over the image.
in vec2 v_Uv;

uniform sampler2D _MainTex;
uniform vec2 _ScreenSize; // pixels of the view
uniform float _Time;      // seconds

uniform float _LineWidth = 2.0; // pixels of one dark line (and of the bright gap after it), >= 0.5
uniform float _Hardness = 0.9;  // 0 = soft sine bands .. 1 = hard-edged lines
uniform float _Speed = 0.1;     // line periods (a line and its gap) per second the lines roll downward
                                // (negative: upward)
uniform float _Darkness = 0.35; // how much a line darkens the image, 0..1

out vec4 o_Colour;

void main()
{
    vec3 colour = texture(_MainTex, v_Uv).rgb;
    float period = 2.0 * max(_LineWidth, 0.5);
    float y = v_Uv.y * _ScreenSize.y + _Time * _Speed * period;
    float wave = 0.5 + 0.5 * cos(6.28318530718 * y / period); // 1 in the middle of a line
    float edge = 0.5 * (1.0 - clamp(_Hardness, 0.0, 1.0)) + 0.001;
    float line = smoothstep(0.5 - edge, 0.5 + edge, wave);
    o_Colour = vec4(colour * (1.0 - clamp(_Darkness, 0.0, 1.0) * line), 1.0);
}
