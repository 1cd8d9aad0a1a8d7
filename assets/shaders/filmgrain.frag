#version 330 core
// A cheap security camera's feed: the picture nearly grey, washed into a tint, with grain that
// changes every frame and a faint brightness flicker of the camera's gain.
in vec2 v_Uv;

uniform sampler2D _MainTex;
uniform vec2 _ScreenSize; // pixels of the view
uniform float _Time;      // seconds

uniform float _Grain = 0.18;                       // noise amplitude, 0..1
uniform vec4 _Tint = vec4(0.62, 0.86, 0.7, 1.0);   // what grey turns into
uniform float _Saturation = 0.15;                  // 0 grey .. 1 the picture's own colours
uniform float _Flicker = 0.06;                     // brightness wobble, 0..1

out vec4 o_Colour;

// A hash of a pixel and a frame: cheap, and without the banding of sin-based ones on llvmpipe.
float Hash(vec3 p)
{
    p = fract(p * vec3(0.1031, 0.1030, 0.0973));
    p += dot(p, p.yxz + 33.33);
    return fract((p.x + p.y) * p.z);
}

void main()
{
    vec3 colour = texture(_MainTex, v_Uv).rgb;
    float luma = dot(colour, vec3(0.299, 0.587, 0.114));
    vec3 washed = mix(vec3(luma), colour, clamp(_Saturation, 0.0, 1.0)) * _Tint.rgb;
    // The sensor's black level never quite reaches black: a dark room still shows its noise.
    washed = washed * 0.92 + 0.03 * _Tint.rgb;
    float frame = floor(_Time * 24.0);
    float n = Hash(vec3(floor(v_Uv * _ScreenSize), frame)) - 0.5;
    float gain = 1.0 + _Flicker * sin(_Time * 37.0) * sin(_Time * 3.1);
    vec3 result = washed * gain + _Grain * n * (0.35 + 0.65 * _Tint.rgb);
    o_Colour = vec4(clamp(result, 0.0, 1.0), 1.0);
}
