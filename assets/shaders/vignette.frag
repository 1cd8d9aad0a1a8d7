#version 330 core
// Through another creature's eyes: the picture tinted, its edges falling into darkness, the
// bright middle breathing in and out with a slow heartbeat.
in vec2 v_Uv;

uniform sampler2D _MainTex;
uniform vec2 _ScreenSize; // pixels of the view
uniform float _Time;      // seconds

uniform vec4 _Tint = vec4(1.0, 0.22, 0.16, 1.0); // multiplies the picture
uniform float _Radius = 0.55;   // where darkening starts: distance from the centre, 1 = half the short side
uniform float _Softness = 0.6;  // how far past the radius the picture reaches black, > 0
uniform float _Pulse = 0.08;    // how much the radius breathes

out vec4 o_Colour;

void main()
{
    vec3 colour = texture(_MainTex, v_Uv).rgb;
    // Distances in units of half the short side, so the dark ring is round on any screen.
    vec2 p = (v_Uv - 0.5) * _ScreenSize / (0.5 * min(_ScreenSize.x, _ScreenSize.y));
    float beat = pow(0.5 + 0.5 * sin(_Time * 6.2831853), 6.0);
    float radius = _Radius * (1.0 + _Pulse * (beat - 0.5));
    float fade = 1.0 - smoothstep(radius, radius + max(_Softness, 0.001), length(p));
    // Light and dark keep apart, but everything takes the blood colour: a tint over the
    // brightness, with a little of the picture's own colour left.
    float luma = dot(colour, vec3(0.299, 0.587, 0.114));
    vec3 tinted = mix(vec3(luma), colour, 0.25) * _Tint.rgb * 1.25 + 0.02 * _Tint.rgb;
    o_Colour = vec4(clamp(tinted * fade, 0.0, 1.0), 1.0);
}
